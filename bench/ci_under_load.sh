#!/usr/bin/env bash
# Runs the test command as CI does, on a fresh clone of this checkout's HEAD
# (with shared/ beside it), while a busy loop at normal priority occupies
# every core: the machine a developer lands from is often busy with other
# builds, and a test that leans on the machine's pace fails there.
#
#   bench/ci_under_load.sh [loops]        (default: one a core)
#
# The compiler cache stays on, so the build is quick where the cache is warm;
# it is the tests that are under trial. Prints the time of each step, the
# tests that failed and the whole; the full output stays in <tmp>/ci.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
loops="${1:-$(nproc)}"
work="$(mktemp -d "${TMPDIR:-/tmp}/kb-ciload-XXXXXX")"
git clone -q "$root" "$work/main"
git -C "$work/main" checkout -q "$(git -C "$root" rev-parse HEAD)"
[ -d "$root/../shared" ] && cp -r "$root/../shared" "$work/shared"
echo "clone of $(git -C "$root" rev-parse --short HEAD) in $work, $loops busy loops beside it"

busy=()
stop_busy() {
  ((${#busy[@]})) && kill "${busy[@]}" 2> /dev/null || true
  busy=()
}
trap stop_busy EXIT
for ((i = 0; i < loops; i++)); do
  (while :; do :; done) &
  busy+=($!)
done

start=$SECONDS
status=0
(cd "$work/main" && CI=true bash .ci/run) > "$work/ci.log" 2>&1 || status=$?
whole=$((SECONDS - start))
stop_busy
grep -E '^(\[time\]|[0-9]+% tests passed|Total Test time)' "$work/ci.log" || true
# ctest lists what failed after its summary; the lines stay in the log too.
sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$work/ci.log"
printf 'whole run: %d min %02d s, exit %d (log: %s)\n' $((whole / 60)) $((whole % 60)) "$status" "$work/ci.log"
exit "$status"
