#!/usr/bin/env bash
# The Windows program: cross-compiled with MinGW-w64, its installer and zip built, and its tests
# (core, window, resources, installer, end to end) run under Wine on a virtual display, by the same
# command a developer uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/build-windows.sh" --test
