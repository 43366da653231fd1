#!/usr/bin/env bash
# Fuzzes the version-resource reader for a short, bounded time with libFuzzer (clang), starting
# from the real images of the tests. Only the fuzz target and the core it needs are built.
# Environment: SUMVERA_FUZZ_SECONDS (default 30).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build_dir=$root/build-fuzz
seconds=${SUMVERA_FUZZ_SECONDS:-30}

# Coverage for the whole core, not only for the fuzz target's own file.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$instrument" \
  -DSUMVERA_BUILD_FUZZ=ON -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target version_fuzz -j"$(nproc)" -- --no-print-directory

# The corpus grows in a scratch folder; the committed fixtures are only read.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build_dir/fuzz/version_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$build_dir/" \
  "$corpus" "$root/tests/fixtures/version"
