#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs each for as long
# as asked, from its seed corpus and what earlier runs kept:
#
#   bench/fuzz.sh [seconds] [target...]      (default 60 s, every target)
#
# KB_FUZZ_RUNS=<n> ends each target after n executions instead, if that
# comes first (a by-hand run: KB_FUZZ_RUNS=10000000 bench/fuzz.sh 86400).
#
# A target that runs for hours slows down several times over (a fresh run on
# the corpus it kept goes at its first pace again): for a long by-hand count,
# run it in spells of under an hour, with KB_FUZZ_WORKERS, and with
# ASAN_OPTIONS=malloc_context_size=0 (a third faster; a finding's input is
# then run again alone for the report with its allocation stacks).
#
# Prints the executions of each target and its findings; a finding (a crash,
# a sanitizer report, a broken check, a leak, a timeout) is kept as
# build-fuzz/findings/<target>/crash-* and the script ends with status 1.
# KB_FUZZ_BUILD_DIR names another build folder; KB_FUZZ_JOBS runs that many
# targets side by side (default 1); KB_FUZZ_WORKERS=<n> runs each target in n
# processes that share its corpus (KB_FUZZ_RUNS and the executions printed
# then count over all n); KB_FUZZ_BUILD_JOBS is the build's parallelism
# (default: every core); KB_FUZZ_BUILD_ONLY=1 builds the targets and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
(($#)) && shift
build="${KB_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${KB_FUZZ_JOBS:-1}"
workers="${KB_FUZZ_WORKERS:-1}"
runs="${KB_FUZZ_RUNS:--1}"
all=(fuzz_decoders fuzz_divestore fuzz_dl7 fuzz_dl7import fuzz_firmware fuzz_settings fuzz_kindler fuzz_texts fuzz_templates fuzz_older fuzz_mdbcopy)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" -DKB_FUZZ=ON > /dev/null
fi
# Only the targets and the libraries they link. The build's own tools run
# instrumented; what they leave unfreed at exit is no finding.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --parallel "${KB_FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
[ "${KB_FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0

export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The targets write a file or a log per input: in memory where the machine has it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
run_one() {
  local t="$1" corpus="$build/fuzz-kept/$1" out="$build/findings/$1"
  mkdir -p "$corpus" "$out"
  local log="$out/last-run.log" status=0 stamp="$out/.started"
  touch "$stamp"
  # -rss_limit_mb: a log in SQLite and Qt's libraries take more than the default.
  # -detect_leaks=0: a leak search after every input that grew a cache takes
  # most of the time; the search at the end of the run still reports leaks.
  local spread=() each="$runs"
  if ((workers > 1)); then
    # Each worker logs to fuzz-<n>.log in the findings folder.
    rm -f "$out"/fuzz-*.log
    spread=(-jobs="$workers" -workers="$workers")
    ((runs > 0)) && each=$(((runs + workers - 1) / workers))
  fi
  (cd "$out" && "$build/bin/$t" "${spread[@]}" -max_total_time="$seconds" -runs="$each" -timeout=30 -rss_limit_mb=4096 -detect_leaks=0 \
      -print_final_stats=1 -artifact_prefix="$out/" "$corpus" "$build/fuzz-corpus/$t") > "$log" 2>&1 || status=$?
  local executed rate logs=("$log")
  ((workers > 1)) && logs=("$out"/fuzz-*.log)
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{n += $1} END {if (NR) print n}')
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "${logs[@]}" | awk '{n += $1} END {if (NR) print n}')
  local found
  found=$(find "$out" -maxdepth 1 -newer "$stamp" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
          -o -name 'oom-*' \) | wc -l)
  printf '%-16s %12s executions %8s/s  %s findings%s\n' "$t" "${executed:-?}" "${rate:-?}" "$found" \
    "$( ((status)) && echo "  (exit $status, see $log)")"
  ((status == 0 && found == 0))
}
export -f run_one
export build seconds runs workers

failed=0
if ((jobs > 1)); then
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || failed=1
else
  for t in "${targets[@]}"; do run_one "$t" || failed=1; done
fi
exit "$failed"
