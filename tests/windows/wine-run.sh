#!/usr/bin/env bash
# Runs a Windows program under the tests' own Wine prefix: `wine-run.sh PROGRAM.exe ARGS...`.
# ctest uses it as the cross-compiling emulator. Exits 77 (skipped) when Wine is missing.
set -euo pipefail
# shellcheck source=wine-env.sh
source "$(dirname "$0")/wine-env.sh"
sumvera_wine_prepare || exit 77
exec wine "$@"
