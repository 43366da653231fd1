#!/usr/bin/env bash
# Debian 13: a fresh root made with debootstrap, in which the README's two commands and the
# package check run as a new user of that release would run them (scripts/fresh-debian.sh). The
# rest of CI runs on Debian 12, so this shows that both releases build, test and package Sumvera.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "debian13: skipped: making and entering a Debian root needs root (CI runs as root)"
  exit 0
fi
exec "$root/scripts/fresh-debian.sh" trixie
