#!/usr/bin/env bash
# Installs what is missing, builds, and starts Sumvera. Arguments go to the program:
#   ./run.sh FILE    analyses FILE
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" run
SUMVERA_BUILD_DIR=${SUMVERA_BUILD_DIR:-$root/build} "$root/scripts/build.sh" \
  -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF >/dev/null
exec "${SUMVERA_BUILD_DIR:-$root/build}/app/sumvera" "$@"
