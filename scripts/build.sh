#!/usr/bin/env bash
# Configures and builds Sumvera incrementally.
# Usage: scripts/build.sh [--target NAME] [-DNAME=VALUE ...] [--new-tree -DNAME=VALUE ...]
#   --target NAME   builds NAME alone (default: everything the tree is configured to build)
#   -DNAME=VALUE    an option the tree must be built with: the tree is configured again when its
#                   cache holds another value, whichever script configured it before
#   --new-tree ...  options that apply only when the tree is made, and are kept as they are
#                   otherwise (./run.sh makes a quick tree without tests, and builds the program
#                   in a tree that ./test.sh made)
# Environment: SUMVERA_BUILD_DIR (default: build), SUMVERA_CMAKE_ARGS (extra configure options,
# which win over the others and configure the tree every time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${SUMVERA_BUILD_DIR:-$root/build}
target=()
required=()
new_tree=()
into=required
while [ $# -gt 0 ]; do
  case "$1" in
    --target) target=(--target "$2"); shift 2 ;;
    --new-tree) into=new_tree; shift ;;
    -D*) if [ "$into" = required ]; then required+=("$1"); else new_tree+=("$1"); fi; shift ;;
    *) echo "usage: $0 [--target NAME] [-DNAME=VALUE ...] [--new-tree -DNAME=VALUE ...]" >&2
       exit 2 ;;
  esac
done
# shellcheck disable=SC2206
extra=(${SUMVERA_CMAKE_ARGS:-})

cache=$build_dir/CMakeCache.txt
# Whether the tree's cache holds each required option with the value asked for.
configured_as_required() {
  local option name value
  for option in "${required[@]}"; do
    name=${option#-D}
    value=${name#*=}
    name=${name%%=*}
    name=${name%%:*}
    grep -qxE "${name}(:[A-Z]+)?=${value}" "$cache" || return 1
  done
}

if [ ! -f "$cache" ]; then
  cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" "${new_tree[@]}" "${required[@]}" \
    "${extra[@]}" >/dev/null
elif [ ${#extra[@]} -gt 0 ] || ! configured_as_required; then
  cmake -S "$root" -B "$build_dir" "${required[@]}" "${extra[@]}" >/dev/null
fi
cmake --build "$build_dir" "${target[@]}" -j"$(nproc)" -- --no-print-directory
