#!/usr/bin/env bash
# Fetches the publishers' keyrings that the Windows program ships in its own folder, keyrings\
# beside sumvera.exe, from Debian's binary packages of the newest release that Debian's archive
# serves (its "stable" suite). Writes:
#   OUTDIR/<keyring files>   as the packages install them (Fedora's keys armoured, one file each)
#   OUTDIR/keyrings.tsv      what the program reads: FILE<TAB>PACKAGE<TAB>VERSION, in the order in
#                            which a key found in several is credited to the first
#   OUTDIR/KEYRINGS.txt      for people: each package, its version, its licence and its keyrings
#   OUTDIR/<package>-copyright.txt  each package's copyright file
# apt works on a source list, package lists and a download folder of its own: the machine's apt
# configuration and state are left as they were. The packages' signatures are checked by apt with
# Debian's archive keyring.
#
# Usage: scripts/fetch-keyrings-windows.sh OUTDIR
# Environment:
#   SUMVERA_KEYRINGS_BUILD_DIR  the fetch's cache: apt lists, packages (default OUTDIR/../keyrings-build)
#   SUMVERA_KEYRINGS_SUITE      the suite to take the packages from (default: stable)
#   SUMVERA_KEYRINGS_REFRESH=1  ask the archive again even when the output is there
# A second run with the output present does nothing and asks no server.
set -euo pipefail

script=$(readlink -f "$0")
apt_helper=$(dirname "$script")/lib/private-apt.sh
# shellcheck source=lib/private-apt.sh
source "$apt_helper"
if [ $# -ne 1 ] || [ -z "$1" ] || [ "${1#-}" != "$1" ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=${SUMVERA_KEYRINGS_BUILD_DIR:-$(dirname "$out")/keyrings-build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
suite=${SUMVERA_KEYRINGS_SUITE:-stable}

# The table: package, then the paths in it (a pattern in the last part for Fedora's keys), in
# the order of the program's own table on Linux.
packages=(debian-keyring ubuntu-keyring distribution-gpg-keys archlinux-keyring gpgconf)
declare -A paths=(
  [debian-keyring]="usr/share/keyrings/debian-role-keys.pgp usr/share/keyrings/debian-role-keys.gpg"
  [ubuntu-keyring]="usr/share/keyrings/ubuntu-archive-keyring.gpg"
  [distribution-gpg-keys]="usr/share/distribution-gpg-keys/fedora/RPM-GPG-KEY-fedora-*-primary"
  [archlinux-keyring]="usr/share/keyrings/archlinux.gpg"
  [gpgconf]="usr/share/gnupg/distsigkey.gpg"
)

exec {lock}>"$build/.lock"
flock "$lock"

# What the output depends on besides the archive: this script and its apt helper, and the suite.
stamp=$build/done
stamp_value="$(cat "$script" "$apt_helper" | sha256sum | cut -d' ' -f1) $suite"
if [ "${SUMVERA_KEYRINGS_REFRESH:-0}" != 1 ] && [ -f "$stamp" ] && [ -f "$out/keyrings.tsv" ] &&
   [ "$(cat "$stamp")" = "$stamp_value" ]; then
  echo "The shipped keyrings in $out are up to date"
  exit 0
fi

"$(dirname "$script")/install-deps.sh" packages debian-archive-keyring dpkg-dev

private_apt_init "$build/apt" -o "APT::Architecture=amd64" -o "APT::Architectures=amd64"
private_apt_sources deb <<<"http://deb.debian.org/debian/ $suite main"
if ! private_apt_update; then
  cat "$apt_dir/update.log" >&2
  echo "apt-get update of the keyrings' package list failed" >&2
  exit 1
fi

fetch=$build/fetch
private_apt_download_folder "$fetch"
rm -rf "$out.new"
mkdir -p "$out.new"

: >"$out.new/keyrings.tsv"
{
  printf 'Publishers'"'"' OpenPGP keyrings shipped with Sumvera\n'
  printf '==========================================\n\n'
  printf 'Sumvera reads these keyrings, after your own GnuPG keyrings, to check the signatures\n'
  printf 'of the publishers that they belong to. They are taken unchanged from Debian'"'"'s\n'
  printf 'packages (suite %s), each under its own licence, given below and in the\n' "$suite"
  printf 'PACKAGE-copyright.txt file beside this one.\n\n'
} >"$out.new/KEYRINGS.txt"

for package in "${packages[@]}"; do
  version=$(apt-cache "${apt_options[@]}" policy "$package" | sed -n 's/^  Candidate: //p')
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "Warning: Debian's $suite suite has no $package: its keyring is not shipped" >&2
    continue
  fi
  (cd "$fetch" && apt-get "${apt_options[@]}" download -q "$package=$version") \
    >"$build/download.log" 2>&1 || {
    cat "$build/download.log" >&2
    echo "apt-get download $package=$version failed" >&2
    exit 1
  }
  deb=$(find "$fetch" -maxdepth 1 -name "${package}_*.deb" | head -n 1)
  tree=$fetch/$package
  dpkg-deb -x "$deb" "$tree"
  files=()
  for pattern in ${paths[$package]}; do
    for file in "$tree"/$pattern; do
      # A name that is a link to another of the same package (Debian 13's .gpg) is taken once.
      [ -e "$file" ] || continue
      [ -L "$file" ] && [ "${#files[@]}" -gt 0 ] && continue
      name=$(basename "$file")
      cp -L "$file" "$out.new/$name"
      files+=("$name")
      printf '%s\t%s\t%s\n' "$name" "$package" "$version" >>"$out.new/keyrings.tsv"
    done
  done
  if [ "${#files[@]}" -eq 0 ]; then
    echo "$package $version holds none of its keyrings (${paths[$package]})" >&2
    exit 1
  fi
  copyright=$tree/usr/share/doc/$package/copyright
  licences=$(sed -n 's/^License: *//p' "$copyright" 2>/dev/null | sort -u | paste -sd, - |
             sed 's/,/, /g')
  cp "$copyright" "$out.new/$package-copyright.txt"
  {
    printf '%s %s\n' "$package" "$version"
    printf '  Licence: %s (%s-copyright.txt)\n' "${licences:-as its copyright file says}" "$package"
    printf '  Keyrings: %s\n\n' "${files[*]}"
  } >>"$out.new/KEYRINGS.txt"
done

rm -rf "$out"
mv "$out.new" "$out"
echo "$stamp_value" >"$stamp"
rm -rf "$fetch"
echo "Shipped keyrings in $out:"
cat "$out/keyrings.tsv"
