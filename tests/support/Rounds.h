#pragma once
// How many rounds a long test loop takes (defined in TestSupport.cpp).

namespace testsupport {

// The whole-program shuffled runs set KB_SHORT_RUN: they are there to catch a
// test that leans on another's leftovers, which a few rounds of a long loop
// show as well as all of them, so loops that repeat one check many times
// (kills at random moments, a write ended at each statement) take a few
// rounds there.
bool shortRun();

// Kills per write for the crash tests: KB_CRASH_KILLS when set, else 10,
// or 1 in a short run.
int killsPerWrite();

// The tests that end a write at each of its statements in turn try every one
// by hand; under CI (CI set) and in a short run they try a fixed sample: the
// first twenty, then every fifth, so each step of a long write is still ended
// somewhere inside it.
bool tryStatement(int n);

} // namespace testsupport
