#!/usr/bin/env bash
# Configures (once) and builds the suite into build/ (KB_JOBS jobs at once,
# every core by default; KB_TARGETS a list of targets, all by default).
# Arguments are cmake options (-DNAME=VALUE) set in the build's cache before
# building.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KB_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake -S "$root" -B "$build" "$@" > /dev/null
fi
# KB_TARGETS names what to build (every target when empty).
targets=()
for t in ${KB_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "${KB_JOBS:-$(nproc)}" "${targets[@]}"
