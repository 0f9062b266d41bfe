#!/usr/bin/env bash
# Times the test command as CI runs it on the smallest machine CI may get:
# a fresh clone of this checkout's HEAD (with shared/ beside it, as CI lays
# it), pinned to two cores, with the compiler cache off.
#
#   bench/ci_two_cores.sh [cpu list]        (default 0,1)
#
# Prints the time of the build, the tests and the fuzz step apart (the test
# command prints each as it ends) and the whole; the full output stays in
# <tmp>/ci.log. The run must end green and well inside CI's 90 minutes;
# the target is 45 minutes or less.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cpus="${1:-0,1}"
work="$(mktemp -d "${TMPDIR:-/tmp}/kb-ci2-XXXXXX")"
git clone -q "$root" "$work/main"
git -C "$work/main" checkout -q "$(git -C "$root" rev-parse HEAD)"
[ -d "$root/../shared" ] && cp -r "$root/../shared" "$work/shared"
echo "clone of $(git -C "$root" rev-parse --short HEAD) in $work, cores $cpus, ccache off"
start=$SECONDS
status=0
(cd "$work/main" && CI=true CCACHE_DISABLE=1 taskset -c "$cpus" bash .ci/run) > "$work/ci.log" 2>&1 || status=$?
whole=$((SECONDS - start))
grep -E '^(\[time\]|[0-9]+% tests passed|Total Test time)' "$work/ci.log" || true
printf 'whole run: %d min %02d s, exit %d (log: %s)\n' $((whole / 60)) $((whole % 60)) "$status" "$work/ci.log"
exit "$status"
