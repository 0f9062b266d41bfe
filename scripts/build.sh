#!/usr/bin/env bash
# Configures (once) and builds the suite into build/ (KB_JOBS jobs at once,
# every core by default). Arguments are cmake
# options (-DNAME=VALUE) set in the build's cache before building.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KB_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake -S "$root" -B "$build" "$@" > /dev/null
fi
cmake --build "$build" --parallel "${KB_JOBS:-$(nproc)}"
