#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#
# The tests build on their own, in build-test/, with AddressSanitizer and
# UndefinedBehaviorSanitizer and warnings as errors, so a memory error, any
# undefined behaviour or a new warning fails the run; every test program
# also runs once whole in a shuffled order, where a test that leans on
# another's leftovers fails. run.sh's build/ stays an ordinary build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# Each step says how long it took, so a slow CI shows where its time went.
step=$SECONDS
took() { echo "[time] $1: $((SECONDS - step)) s"; step=$SECONDS; }
build="${KB_TEST_BUILD_DIR:-$root/build-test}"
KB_BUILD_DIR="$build" "$root/scripts/build.sh" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DKB_SANITIZE=ON -DKB_WERROR=ON -DKB_SHUFFLE_SEEDS=1
took build
cd "$build"
# The fuzz step's own build (clang, build-fuzz/) runs beside the tests at idle
# priority: it takes only what the tests leave, as they wait on serial links,
# servers and timers.
fuzzlog="$build/fuzz-build.log"
idle=(nice -n 19)
chrt --idle 0 true 2> /dev/null && idle=(chrt --idle 0 nice -n 19)
KB_FUZZ_BUILD_ONLY=1 setsid "${idle[@]}" "$root/bench/fuzz.sh" > "$fuzzlog" 2>&1 &
fuzzbuild=$!
# A failing test ends the run here; the build beside it ends with it.
trap 'kill -- -"$fuzzbuild" 2> /dev/null || kill "$fuzzbuild" 2> /dev/null || true' EXIT
# The tests that end a long write at each of its statements try a fixed sample
# of them here, as in CI; run such a test program by hand for every statement.
export CI="${CI:-true}"
# fontconfig keeps a cache it never frees when a program ends through exit(),
# and libdbus a connection block of its own at the exit of a program that
# asked the desktop bus: those are the libraries', not ours, and the only
# leaks let through.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
# A hundred "cpus" slots a core: a busy test takes a hundred, a test that
# waits on a serial link, a server or a timer the share of a core it was
# measured to use (see cmake/KeelbookTest.cmake), up to four processes a core
# in all.
cores=$(nproc)
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' \
  "$((100 * cores))" > "$build/cpus.json"
# The waits tests shorten for speed are stretched by this factor: the
# sanitizers slow every program a few times over, and a busy machine more.
export KB_WAIT_SCALE="${KB_WAIT_SCALE:-3}"
# Freed memory is filled: a freed object that Qt's own code reads again (a
# socket deleted under a handler of its own signal), which the sanitizer
# can't see, as Qt is not built with it, then reads the fill and crashes
# rather than passing on memory that still looks whole in quarantine. The
# first 4 KiB of a block hold any object whole; a larger block is a buffer,
# and filling it whole would only make its unused pages resident.
asan="max_free_fill_size=4096:free_fill_byte=190"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$asan" ctest --output-on-failure --parallel $((4 * cores)) \
  --resource-spec-file "$build/cpus.json" "$@"
took tests
if ! wait "$fuzzbuild"; then
  cat "$fuzzlog"
  echo "The fuzz targets' build failed." >&2
  exit 1
fi
trap - EXIT
took "fuzz build (what the tests left it)"
# Every reader of bytes from outside, fuzzed for a few seconds from its seeds;
# a finding fails the run. Each target runs in one process for its seconds,
# so one a core side by side fuzzes as long as one after another.
KB_FUZZ_JOBS="${KB_FUZZ_JOBS:-$cores}" "$root/bench/fuzz.sh" "${KB_FUZZ_SECONDS:-5}"
took fuzz
