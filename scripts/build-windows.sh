#!/usr/bin/env bash
# Cross-builds Sumvera for 64-bit Windows with MinGW-w64 into build-windows/ (Release), installing
# what is missing first, and leaves sumvera.exe, GnuPG's gpgv.exe beside it, the installer
# Sumvera-<version>-setup.exe and Sumvera-<version>-win64.zip in build-windows/dist/. With --test,
# runs the tests under Wine on a virtual display (Xvfb), in the tests' own Wine prefix
# (tests/windows/wine-env.sh), and stops every Wine process of that prefix before it ends.
# Usage: scripts/build-windows.sh [--test]
# Environment: SUMVERA_WINDOWS_BUILD_DIR (default: build-windows), SUMVERA_CMAKE_ARGS (extra
# configure options, e.g. -DSUMVERA_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${SUMVERA_WINDOWS_BUILD_DIR:-$root/build-windows}
run_tests=false
case "${1:-}" in
  --test) run_tests=true ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" windows
# GnuPG's verifier, shipped beside the program: built from Debian's source into the build tree,
# with its own cache there (gpgv-build/), and left as it is while it is up to date.
"$root/scripts/build-gpgv-windows.sh" "$build_dir/gpgv"
# The publishers' keyrings shipped beside it, from Debian's packages (kept while up to date).
"$root/scripts/fetch-keyrings-windows.sh" "$build_dir/keyrings"

# shellcheck disable=SC2206
extra=(${SUMVERA_CMAKE_ARGS:-})
cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DSUMVERA_GPGV_DIR="$build_dir/gpgv" -DSUMVERA_KEYRINGS_DIR="$build_dir/keyrings" \
  "${extra[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" -- --no-print-directory
# The program as it is shipped: dist/sumvera.exe and gpgv.exe, the installer and the zip.
cmake --build "$build_dir" --target windows_dist -- --no-print-directory
echo "Windows program, verifier, installer and zip in $build_dir/dist:"
ls -l "$build_dir/dist"

if $run_tests; then
  # shellcheck source=../tests/windows/wine-env.sh
  source "$root/tests/windows/wine-env.sh"
  # No Wine process of the tests' prefix outlives the script, whatever happens.
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  "$root/scripts/with-xvfb.sh" bash -c '
    status=0
    ctest --test-dir "$1" --output-on-failure --no-tests=error -j2 || status=$?
    wineserver -k >/dev/null 2>&1 || true
    exit "$status"' run-tests "$build_dir"
fi
