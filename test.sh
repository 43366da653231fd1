#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless: window tests use Qt's
# offscreen platform). A run in which no test ran fails.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build_dir=${SUMVERA_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" test
SUMVERA_BUILD_DIR=$build_dir "$root/scripts/build.sh" -DSUMVERA_BUILD_TESTS=ON -DSUMVERA_BUILD_BENCH=ON
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$(nproc)"
