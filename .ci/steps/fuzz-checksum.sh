#!/usr/bin/env bash
# Fuzzes the first-line reader and the digest extraction of checksum files for a short, bounded
# time: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
# Environment: SUMVERA_FUZZ_SECONDS (default 30), SUMVERA_FUZZ_BUILD_DIR (default build-fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${SUMVERA_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${SUMVERA_FUZZ_SECONDS:-30}

cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DSUMVERA_SANITIZE=ON -DSUMVERA_BUILD_FUZZ=ON \
  -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target checksum_fuzz -j"$(nproc)" -- --no-print-directory

# The seeds stay as they are; what the run finds goes to a scratch corpus.
corpus=$build_dir/fuzz-corpus/checksum
mkdir -p "$corpus"
cd "$build_dir"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$build_dir/fuzz/checksum_fuzz" "$corpus" "$root/fuzz/corpus/checksum" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
