#!/usr/bin/env bash
# Builds GnuPG's gpgv.exe for 64-bit Windows from the release's own GnuPG source package (with the
# changes in scripts/gnupg/ that its version needs), for shipping
# beside sumvera.exe as a separate program that Sumvera runs to check OpenPGP signatures. Writes:
#   OUTDIR/gpgv.exe        stripped; libgpg-error, libgcrypt and the MinGW runtime linked in, so
#                          that it imports nothing but Windows' own DLLs
#   OUTDIR/COPYING         GnuPG's licence (GPL-3) from that source
#   OUTDIR/COPYING.LGPL21  the licence of libgcrypt and libgpg-error, which are linked into it
#   OUTDIR/SOURCE.txt      which Debian source packages and versions it was built from
# Installs the Debian packages it needs when they are missing (as root, or through sudo), then
# fetches the source with apt-get source through a source list and package lists of its own (the
# matching deb-src entries of the machine's Debian archives): the machine's apt configuration and
# state are left as they were. Only what gpgv needs is configured and compiled.
#
# Usage: scripts/build-gpgv-windows.sh OUTDIR
# Environment:
#   SUMVERA_GPGV_BUILD_DIR       the build's cache: source, objects, apt lists
#                                (default: OUTDIR/../gpgv-build)
#   SUMVERA_GPGV_DEBIAN_VERSION  build exactly this version of the source package (default: the
#                                newest revision of the release's GnuPG version that the archive has)
#   SUMVERA_GPGV_REFRESH=1       ask the archive for its newest revision even when the output is up
#                                to date, and rebuild if it is newer than the one built
# A second run with the output present and unchanged, built by this same script with the same
# compiler and libraries, does nothing and asks no server. The source is kept in the build folder
# and is built again from there when the archive cannot be reached.
# tests/windows/gpgv_test.sh OUTDIR/gpgv.exe checks the program under Wine.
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
build=${SUMVERA_GPGV_BUILD_DIR:-$(dirname "$out")/gpgv-build}
mkdir -p "$build"
build=$(cd "$build" && pwd)

source_package=gnupg2
# The GnuPG of the release that builds it: on Debian 12, 2.2.40 with this project's changes that
# hash a detached signature's data in blocks (as 2.2.41 and later do themselves; 2.2.40 hashes it
# byte by byte, three times slower than Sumvera reads) and read input in 1 MiB blocks (2.2.40
# reads 8 KiB at a time, and under Wine each read of the program's input is a round trip), on
# Debian 13, 2.4.7 as it is.
# shellcheck disable=SC1091
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
case "$release" in
  12) upstream_version=2.2.40
      patches=("$(dirname "$script")/gnupg/2.2.40-hash-in-blocks.patch"
               "$(dirname "$script")/gnupg/2.2.40-read-in-large-blocks.patch") ;;
  13) upstream_version=2.4.7
      patches=() ;;
  *) echo "$0: no GnuPG version is chosen for Debian release '$release' (12 or 13)" >&2
     exit 1 ;;
esac
host=x86_64-w64-mingw32
mingw_prefix=/usr/$host
cc=$host-gcc-posix
# gpgv itself links only libgcrypt and libgpg-error; GnuPG's configure will not run without
# libassuan, libksba and npth, so their MinGW builds are needed too (they are not linked in).
library_packages=(libgpg-error-mingw-w64-dev libgcrypt-mingw-w64-dev libassuan-mingw-w64-dev
                  libksba-mingw-w64-dev libnpth-mingw-w64-dev)
# dpkg-dev unpacks the source package (dpkg-source) and brings make, patch, bzip2 and xz-utils.
packages=(gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 "${library_packages[@]}"
          dpkg-dev make debian-archive-keyring)
outputs=(gpgv.exe COPYING COPYING.LGPL21 SOURCE.txt)

# One build at a time in a build folder.
exec {lock}>"$build/.lock"
flock "$lock"

installed_versions() {
  dpkg-query -W -f='${Package}=${Version} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$NF == "installed" { print $1 }' | sort
}

# The changes made to the source, as one sum; an unpacked source is marked with the sum of those
# applied to it.
patches_sum=$(for patch in "${patches[@]}"; do sha256sum <"$patch"; done | sha256sum | cut -d' ' -f1)

# What the output depends on, besides the source: this script and its apt helper, the changes it
# makes to the source and the packages that build it.
local_key() {
  {
    sha256sum <"$script"
    sha256sum <"$apt_helper"
    echo "$patches_sum"
    installed_versions
  } | sha256sum | cut -d' ' -f1
}

outputs_sum() {
  (cd "$out" && sha256sum "${outputs[@]}" 2>/dev/null) | sha256sum | cut -d' ' -f1
}

stamp=$build/done
stamp_value() { sed -n "s/^$1=//p" "$stamp" 2>/dev/null; }

up_to_date() {
  [ -f "$stamp" ] || return 1
  local file
  for file in "${outputs[@]}"; do [ -f "$out/$file" ] || return 1; done
  [ "$(stamp_value key)" = "$(local_key)" ] && [ "$(stamp_value outputs)" = "$(outputs_sum)" ]
}

if [ "${SUMVERA_GPGV_REFRESH:-0}" != 1 ] && [ -z "${SUMVERA_GPGV_DEBIAN_VERSION:-}" ] &&
   up_to_date; then
  echo "gpgv.exe in $out is up to date (Debian $source_package $(stamp_value version))"
  exit 0
fi

# --- The packages that the build needs ---
"$(dirname "$script")/install-deps.sh" packages "${packages[@]}"

# --- The source, from Debian's archive ---
# apt works here on a source list, a package-list folder and caches of its own: the deb-src twin of
# every Debian archive that the machine's apt uses for binary packages.
private_apt_init "$build/apt"
# shellcheck disable=SC2016 # apt's own format fields, not the shell's
archives=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
             'Created-By: Packages' | grep -E '/debian(-security)?/ ' | sort -u || true)
if [ -z "$archives" ]; then
  # No Debian archive configured that looks like one: Debian's own, for this release.
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  archives="http://deb.debian.org/debian/ $codename main
http://deb.debian.org/debian/ $codename-updates main
http://deb.debian.org/debian-security/ $codename-security main"
fi
private_apt_sources deb-src <<<"$archives"

echo "Looking up Debian's $source_package source package"
version=
if private_apt_update; then
  if [ -n "${SUMVERA_GPGV_DEBIAN_VERSION:-}" ]; then
    version=$SUMVERA_GPGV_DEBIAN_VERSION
  else
    for candidate in $(apt-cache "${apt_options[@]}" showsrc "$source_package" |
                       sed -n 's/^Version: //p'); do
      case "$candidate" in "$upstream_version"-*) ;; *) continue ;; esac
      if [ -z "$version" ] || dpkg --compare-versions "$candidate" gt "$version"; then
        version=$candidate
      fi
    done
    if [ -z "$version" ]; then
      echo "Debian's archive has no $source_package $upstream_version source package" >&2
      exit 1
    fi
  fi
else
  # Without the archive, the source fetched before still builds (unless another was asked for).
  cached=$(find "$build/src" -mindepth 2 -maxdepth 2 -name .complete -printf '%h\n' 2>/dev/null |
           head -n 1)
  if [ -z "$cached" ] || [ -n "${SUMVERA_GPGV_DEBIAN_VERSION:-}" ]; then
    cat "$apt_dir/update.log" >&2
    echo "apt-get update of the source lists failed" >&2
    exit 1
  fi
  version=${cached##*/"$source_package"-}
  echo "Warning: Debian's archive cannot be reached; building the source fetched before" \
       "($source_package $version)" >&2
fi
if [ "$(stamp_value version)" = "$version" ] && up_to_date; then
  echo "gpgv.exe in $out is up to date (Debian $source_package $version)"
  exit 0
fi

src_dir=$build/src/$source_package-$version
if [ "$(cat "$src_dir/.complete" 2>/dev/null)" != "$patches_sum" ]; then
  echo "Fetching Debian's $source_package $version source package"
  rm -rf "$build/src"
  fetch=$build/src.new
  private_apt_download_folder "$fetch"
  (cd "$fetch" && apt-get "${apt_options[@]}" source -q "$source_package=$version") \
    >"$build/source.log" 2>&1 || {
    cat "$build/source.log" >&2
    echo "apt-get source $source_package=$version failed" >&2
    exit 1
  }
  tree=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*")
  if [ -z "$tree" ] || [ ! -x "$tree/configure" ]; then
    echo "apt-get source left no unpacked source in $fetch" >&2
    exit 1
  fi
  for patch in "${patches[@]}"; do
    echo "Applying $(basename "$patch")"
    patch -d "$tree" -p1 --forward --batch --quiet <"$patch" || {
      echo "$(basename "$patch") does not apply to $source_package $version" >&2
      exit 1
    }
  done
  mkdir -p "$build/src"
  mv "$tree" "$src_dir"
  echo "$patches_sum" >"$src_dir/.complete"
  rm -rf "$fetch"
fi

# The versions of the libraries that are linked in, from their source packages.
linked_sources=()
for package in libgpg-error-mingw-w64-dev libgcrypt-mingw-w64-dev; do
  linked_sources+=("$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package")")
done

# --- Configure and compile ---
# Everything but the OpenPGP part is left out; no compression (detached and clear-signed
# signatures need none), no readline, no translations. -static makes the linker take the MinGW
# libraries' static archives, so nothing but Windows' DLLs is imported. The source file names
# that GnuPG's messages carry are given without the build folder, which is no business of the
# program's users, and no time stamp of the build is linked in.
configure_args=(
  --host="$host"
  --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE 2>/dev/null || echo x86_64-linux-gnu)"
  CC="$cc" CFLAGS="-Os -ffile-prefix-map=$src_dir=gnupg-$upstream_version" CPPFLAGS=
  LDFLAGS="-Wl,--no-insert-timestamp -static"
  --prefix="$mingw_prefix"
  --with-libgpg-error-prefix="$mingw_prefix" --with-libgcrypt-prefix="$mingw_prefix"
  --with-libassuan-prefix="$mingw_prefix" --with-ksba-prefix="$mingw_prefix"
  --with-npth-prefix="$mingw_prefix"
  --disable-gpgsm --disable-scdaemon --disable-dirmngr --disable-doc --disable-gpgtar
  --disable-wks-tools --disable-g13 --disable-tofu --disable-exec --disable-photo-viewers
  --disable-ldap --disable-gnutls --disable-ntbtls --disable-sqlite --disable-libdns
  --disable-card-support --disable-ccid-driver --disable-zip --disable-bzip2 --disable-nls
  --without-readline --disable-tests --disable-dependency-tracking
)
obj=$build/obj
# A new compiler or library version configures and compiles afresh.
configured="$src_dir $patches_sum ${configure_args[*]} $(installed_versions | tr '\n' ' ')"
if [ ! -f "$obj/config.status" ] ||
   [ "$(cat "$obj/.configured" 2>/dev/null)" != "$configured" ]; then
  echo "Configuring GnuPG $version for $host"
  rm -rf "$obj"
  mkdir -p "$obj"
  (cd "$obj" && nice -n 10 "$src_dir/configure" "${configure_args[@]}") \
    >"$build/configure.log" 2>&1 || {
    tail -n 40 "$build/configure.log" >&2
    echo "configure failed: see $build/configure.log" >&2
    exit 1
  }
  printf '%s\n' "$configured" >"$obj/.configured"
fi

echo "Compiling gpgv.exe"
jobs=$(nproc)
# The static libgpg-error needs Winsock, which GnuPG names before it on the link line.
make_args=(-j"$jobs" --no-print-directory LIBS=-lws2_32)
# Always linked anew: make does not know when the static libraries were updated.
rm -f "$obj/g10/gpgv.exe"
# GnuPG 2.4's gpgv takes the common code in its threaded build (libcommonpth.a) as well.
common_targets=(libcommon.a libgpgrl.a)
if grep -q '^needed_libs *=.*libcommonpth' "$obj/g10/Makefile"; then
  common_targets+=(libcommonpth.a)
fi
{
  nice -n 10 make -C "$obj/common" "${make_args[@]}" "${common_targets[@]}" &&
  nice -n 10 make -C "$obj/kbx" "${make_args[@]}" libkeybox.a &&
  nice -n 10 make -C "$obj/regexp" "${make_args[@]}" libregexp.a &&
  nice -n 10 make -C "$obj/g10" "${make_args[@]}" gpgv.exe
} >"$build/make.log" 2>&1 || {
  tail -n 40 "$build/make.log" >&2
  echo "the build failed: see $build/make.log" >&2
  exit 1
}

# --- Check and write the output ---
stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage"
# strip gives a Windows program the time it runs as its time stamp unless SOURCE_DATE_EPOCH says
# otherwise: the time of the source package's last change keeps the same build the same.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src_dir/debian/changelog" -STimestamp) \
  $host-strip -o "$stage/gpgv.exe" "$obj/g10/gpgv.exe"

# Nothing but Windows' own DLLs may be imported: a MinGW DLL would be missing beside sumvera.exe.
imports=$($host-objdump -p "$stage/gpgv.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
          tr '[:upper:]' '[:lower:]')
system_dlls=(advapi32.dll bcrypt.dll crypt32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll
             user32.dll ws2_32.dll)
for dll in $imports; do
  known=false
  for system_dll in "${system_dlls[@]}"; do [ "$dll" != "$system_dll" ] || known=true; done
  if ! $known; then
    echo "gpgv.exe imports $dll, which is not one of Windows' own DLLs" >&2
    exit 1
  fi
done
if ! $host-objdump -f "$stage/gpgv.exe" | grep -q 'file format pei-x86-64'; then
  echo "gpgv.exe is not a 64-bit Windows program" >&2
  exit 1
fi
size=$(stat -c %s "$stage/gpgv.exe")
if [ "$size" -ge $((4 * 1024 * 1024)) ]; then
  echo "gpgv.exe is $size bytes, more than 4 MiB" >&2
  exit 1
fi

cp "$src_dir/COPYING" "$stage/COPYING"
cp "$src_dir/COPYING.LGPL21" "$stage/COPYING.LGPL21"
{
  echo "gpgv.exe is GnuPG's gpgv $upstream_version, built for 64-bit Windows from Debian's source"
  echo "package $source_package, version $version (Debian $release), and linked statically with:"
  for linked in "${linked_sources[@]}"; do echo "  ${linked% *}, version ${linked#* }"; done
  for patch in "${patches[@]}"; do
    echo "A change of Sumvera's own is applied to that source: $(basename "$patch"), given in"
    echo "full at the end of this file."
  done
  echo "It is free software under the GNU General Public License, version 3 or later (COPYING);"
  echo "libgcrypt and libgpg-error are under the GNU Lesser General Public License, version 2.1 or"
  echo "later (COPYING.LGPL21). Their complete source is available from Debian's archive as these"
  echo "source packages (apt-get source $source_package=$version, and likewise for the others)."
  echo "gpgv.exe is a separate program: Sumvera runs it and does not link it."
  for patch in "${patches[@]}"; do
    echo
    echo "--- $(basename "$patch") ---"
    cat "$patch"
  done
} >"$stage/SOURCE.txt"

for file in "${outputs[@]}"; do
  cp "$stage/$file" "$out/$file.new"
  mv "$out/$file.new" "$out/$file"
done
{
  echo "key=$(local_key)"
  echo "version=$version"
  echo "outputs=$(outputs_sum)"
} >"$stamp"
echo "Wrote $out/gpgv.exe ($size bytes; imports: $(tr '\n' ' ' <<<"$imports" | sed 's/ $//')),"
echo "COPYING, COPYING.LGPL21 and SOURCE.txt in ${SECONDS}s"
