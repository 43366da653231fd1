#!/usr/bin/env bash
# Installs what is missing, builds, and starts Sumvera. Arguments go to the program:
#   ./run.sh FILE    analyses FILE
# Builds the program alone, in the tree that ./test.sh uses too: a new tree is made without the
# tests, and ./test.sh adds them later.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build_dir=${SUMVERA_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" run
SUMVERA_BUILD_DIR=$build_dir "$root/scripts/build.sh" --target sumvera \
  --new-tree -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF >/dev/null
exec "$build_dir/app/sumvera" "$@"
