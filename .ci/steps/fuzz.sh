#!/usr/bin/env bash
# Fuzzes, each for a short bounded time, the readers of outside files: the version-resource
# reader (seeded with the test images); checksum files, their first line with the digest taken
# from it and their lines read as a checksum list, and the digest that a list gives for a file;
# signature files' forms and the verifier's status lines; keyring files (keyboxes, binary
# keyrings, armoured keys) and their primary keys; os-release files; text from outside as a part
# of a report line. clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; only
# the fuzz targets and the core they need are built.
# Environment: SUMVERA_FUZZ_SECONDS (default 30 per target).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$root/build-fuzz
seconds=${SUMVERA_FUZZ_SECONDS:-30}

# Coverage for the whole core, not only for the fuzz targets' own files.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$instrument" \
  -DSUMVERA_BUILD_FUZZ=ON -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target version_fuzz checksum_fuzz listed_digest_fuzz signature_fuzz keyring_fuzz os_release_fuzz report_text_fuzz -j"$(nproc)" -- --no-print-directory

# Corpora grow in scratch folders; the committed seeds are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fuzz() {  # target, max input length, seed folder
  mkdir -p "$scratch/$1"
  echo "-- $1 for ${seconds}s"
  "$build_dir/fuzz/$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$2" -print_final_stats=1 -artifact_prefix="$build_dir/$1-" \
    "$scratch/$1" "$3"
}
fuzz version_fuzz 16384 "$root/tests/fixtures/version"
fuzz checksum_fuzz 4096 "$root/fuzz/corpus/checksum"
fuzz listed_digest_fuzz 4096 "$root/fuzz/corpus/checksum"
fuzz signature_fuzz 4096 "$root/fuzz/corpus/signature"
fuzz keyring_fuzz 16384 "$root/fuzz/corpus/keyring"
fuzz os_release_fuzz 4096 "$root/fuzz/corpus/os-release"
fuzz report_text_fuzz 4096 "$root/fuzz/corpus/report-text"
