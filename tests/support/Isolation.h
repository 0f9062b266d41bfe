#pragma once
// Where installIsolation() put this test process's own surroundings.
#include <QString>

namespace testsupport {

// The folder made for this process alone at its start: the home, the
// configuration and the run-time folder (XDG_RUNTIME_DIR, where programs
// listen for close requests) as the shared main set them lie in it, and
// every program the process starts inherits them.
QString isolationFolder();

} // namespace testsupport
