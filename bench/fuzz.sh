#!/usr/bin/env bash
# Runs the decoders' fuzz target for as many seconds as asked (default 60):
#
#   bench/fuzz.sh [SECONDS]
#
# It builds the target with clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own (KB_FUZZ_BUILD_DIR,
# default build-fuzz), starts from the seed corpus the image builder writes
# and keeps what it finds in build-fuzz/corpus. Any failure ends it non-zero.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KB_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
# The build's own tools run instrumented; their leaks at exit are no finding.
export ASAN_OPTIONS="detect_leaks=0"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKB_SANITIZE=ON -DKB_FUZZ=ON > /dev/null
fi
cmake --build "$build" --parallel 4 --target decoder_fuzz decoder_fuzz_corpus > "$build/fuzz-build.log" 2>&1 \
  || { tail -30 "$build/fuzz-build.log"; exit 1; }
mkdir -p "$build/corpus"
export QT_QPA_PLATFORM=offscreen
"$build/bin/decoder_fuzz" -max_total_time="$seconds" -max_len=70000 -timeout=60 -print_final_stats=1 -artifact_prefix="$build/" \
  "$build/corpus" "$build/tests/decoders/fuzz/seeds"
