#!/usr/bin/env bash
# Configures (once) and builds Sumvera incrementally.
# Environment: SUMVERA_BUILD_DIR (default: build), SUMVERA_CMAKE_ARGS (extra configure options).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${SUMVERA_BUILD_DIR:-$root/build}
# shellcheck disable=SC2206
extra=(${SUMVERA_CMAKE_ARGS:-})
if [ ! -f "$build_dir/CMakeCache.txt" ] || [ ${#extra[@]} -gt 0 ]; then
  cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" "$@" "${extra[@]}" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" -- --no-print-directory
