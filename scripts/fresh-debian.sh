#!/usr/bin/env bash
# Makes a fresh Debian root with debootstrap and, in it, does what a new user of that release would
# do with a copy of this checkout: ./run.sh FILE (on a virtual display, closed once its window is
# up), ./test.sh, and the package check (.ci/steps/package.sh: the .deb built there, lintian, and
# installed with apt-get). It proves that the README's commands need nothing that this machine
# happens to have.
# Usage: scripts/fresh-debian.sh [--test-first] SUITE      SUITE: bookworm (12) or trixie (13)
#   --test-first  ./test.sh before ./run.sh (the README allows either order)
# Environment:
#   SUMVERA_FRESH_DIR      where the root is made (default: sumvera-fresh-SUITE in the temporary
#                          folder, outside the checkout: tools that walk the checkout must not
#                          wander into the root's /proc and /dev)
#   SUMVERA_FRESH_CACHE=1  keep the newly made root as a tarball in that folder and start from
#                          it next time (a root less than a week old); without it the root is
#                          made anew each run, as CI does
#   SUMVERA_FRESH_PACKAGE=0  leave out the package check
# Needs root (debootstrap, chroot and mounts). The Debian archive is the one that this machine's
# apt uses, read from its configuration, with its proxy if it has one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

test_first=0
if [ "${1:-}" = --test-first ]; then test_first=1; shift; fi
[ $# -eq 1 ] || { echo "usage: $0 [--test-first] bookworm|trixie" >&2; exit 2; }
suite=$1
case "$suite" in bookworm | trixie) ;; *) echo "$0: unknown suite $suite" >&2; exit 2 ;; esac
fail() { echo "fresh-debian: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root, for debootstrap, chroot and its mounts"

"$root/scripts/install-deps.sh" packages debootstrap debian-archive-keyring

work=${SUMVERA_FRESH_DIR:-${TMPDIR:-/var/tmp}/sumvera-fresh-$suite}
mkdir -p "$work"
work=$(cd "$work" && pwd)
target=$work/root
base_tar=$work/base.tar

# The machine's Debian archives, as its apt reaches them: the main archive and the security one.
# shellcheck disable=SC2016 # apt's own format fields, not the shell's
uris=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' | sort -u)
mirror=$(grep -E '/debian/?$' <<<"$uris" | head -n 1 || true)
security=$(grep -E '/debian-security/?$' <<<"$uris" | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian/}
security=${security:-http://deb.debian.org/debian-security/}
proxy=
eval "$(apt-config shell proxy Acquire::http::Proxy)"
if [ -n "$proxy" ]; then export http_proxy=$proxy; fi

mounted=()
# Everything mounted in the root is unmounted on every way out; the root itself is removed only
# when nothing is mounted in it any more (a bound /dev must never be deleted through it).
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
remove_root() {
  [ -e "$target" ] || return 0
  if findmnt -rn -o TARGET | grep -q "^$target/"; then
    fail "something is still mounted in $target: not removing it"
  fi
  rm -rf --one-file-system "$target"
}
# shellcheck disable=SC2317  # run by the trap
finish() {
  unmount_all
  # A failed run leaves its root for a look inside; the next run starts afresh.
}
trap finish EXIT
trap 'exit 130' INT TERM

remove_root
started=$SECONDS
if [ "${SUMVERA_FRESH_CACHE:-0}" = 1 ] && [ -f "$base_tar" ] &&
   [ -n "$(find "$base_tar" -mtime -7)" ]; then
  echo "-- A fresh Debian $suite root from $base_tar"
  mkdir -p "$target"
  tar -xpf "$base_tar" -C "$target"
else
  echo "-- Making a fresh Debian $suite root from $mirror"
  timeout 1200 debootstrap --variant=minbase --include=ca-certificates "$suite" "$target" \
    "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 30 "$work/debootstrap.log" >&2
    fail "debootstrap failed: see $work/debootstrap.log"
  }
  # The release's usual archives, and no services started by package installs.
  cat >"$target/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
  printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
  chmod 755 "$target/usr/sbin/policy-rc.d"
  if [ -n "$proxy" ]; then
    printf 'Acquire::http::Proxy "%s";\n' "$proxy" >"$target/etc/apt/apt.conf.d/01proxy"
  fi
  if [ "${SUMVERA_FRESH_CACHE:-0}" = 1 ]; then
    tar -cpf "$base_tar.new" -C "$target" . && mv "$base_tar.new" "$base_tar"
  fi
fi
cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
echo "root ready in $((SECONDS - started)) s"

# What a system gives its programs: processes, devices (FUSE among them), pseudo-terminals and
# shared memory, the kernel's objects.
mount -t proc proc "$target/proc" && mounted+=("$target/proc")
mount --rbind /sys "$target/sys" && mount --make-rslave "$target/sys" && mounted+=("$target/sys")
mount --rbind /dev "$target/dev" && mount --make-rslave "$target/dev" && mounted+=("$target/dev")

# The checkout's files as git knows them (what a clone has), in root's home: a folder that other
# users may not enter.
checkout=/root/sumvera
mkdir -p "$target$checkout"
git -C "$root" ls-files -z | (cd "$root" && tar --null -T - --ignore-failed-read -cf -) |
  tar -xf - -C "$target$checkout"
chmod 700 "$target/root"

step() {  # step NAME SECONDS COMMAND: runs COMMAND in the root, bounded in time
  local name=$1 seconds=$2 command=$3 began=$SECONDS status=0
  echo "-- $name"
  timeout --kill-after=30 "$seconds" chroot "$target" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    /bin/bash -c "cd $checkout && $command" || status=$?
  [ "$status" -eq 0 ] || fail "$name failed in Debian $suite (status $status)"
  echo "$name: passed in $((SECONDS - began)) s"
}
run_step() {
  step "./run.sh LICENSE (Debian $suite)" 2400 \
    "scripts/install-deps.sh smoke && SUMVERA_START_SECONDS=1800 scripts/smoke-start.sh ./run.sh \$PWD/LICENSE"
}
test_step() { step "./test.sh (Debian $suite)" 3600 ./test.sh; }
if [ "$test_first" -eq 1 ]; then test_step; run_step; else run_step; test_step; fi
if [ "${SUMVERA_FRESH_PACKAGE:-1}" != 0 ]; then
  step "the package check (Debian $suite)" 1800 "bash .ci/steps/package.sh"
fi

unmount_all
remove_root
echo "Debian $suite: all passed in $((SECONDS - started)) s"
