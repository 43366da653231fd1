#!/usr/bin/env bash
# Installs the Debian packages that Sumvera needs and that are missing; installs nothing when all
# are there. The program's uses include the publishers' keyrings that it reads, those that the
# release has. Usage: scripts/install-deps.sh run|test|smoke|package|screenshot|windows|packages NAME...
#   run         build and start the program
#   test        run: and the test suites, benchmarks and fuzzers
#   smoke       start the program on a virtual display and close it (scripts/smoke-start.sh)
#   package     run: and build the Debian package, validate it and its desktop files (lintian
#               among others) and start it
#   screenshot  run: and take the README's screenshot under Xvfb
#   windows     cross-build for Windows with MinGW-w64 and run its tests under Wine on Xvfb
#               (scripts/build-windows.sh); NSIS and zip for its installer and archive
#   packages NAME...  the packages named (for scripts that keep their own list)
set -euo pipefail

# OpenSSL's libcrypto computes the SHA digests (libssl-dev brings its headers and libssl3 with it);
# gpgv checks OpenPGP signatures.
run_packages=(cmake make g++ pkg-config qt6-base-dev libgl-dev libssl-dev fonts-ipafont-gothic
              gpgv)
# libclang-rt-dev is the sanitizer runtime of the release's default clang (14 on Debian 12, 19 on 13).
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev)
# A FUSE file system whose files fail or hang, and a virtual display, for the tests of failing media.
test_packages+=(fuse3 python3-fusepy python3-xlib xvfb)
# The whole-program benchmark gives the program a session bus, as a desktop session has, and
# watches its X server for the window (libxcb).
test_packages+=(dbus-daemon libxcb1-dev)
# A headless Wayland compositor with its Xwayland, Qt's Wayland platform, and the accessibility
# interface through which the Wayland test reads the window as a screen reader does.
test_packages+=(weston xwayland qt6-wayland at-spi2-core python3-gi gir1.2-atspi-2.0)
# Locale sources, for the names test in real EUC-JP, Shift_JIS and ISO-8859-1 locales.
test_packages+=(locales)
# GnuPG's gpg makes the signature tests' keys and signatures; its gpgv checks them.
test_packages+=(gnupg)
# The publishers' keyrings that the program reads (the .deb recommends them), where this release
# of Debian has them: distribution-gpg-keys and ubuntu-keyring came with Debian 13.
keyring_packages=(debian-keyring ubuntu-keyring distribution-gpg-keys archlinux-keyring gpgconf)
smoke_packages=(xvfb x11-utils xdotool)
package_packages=(dpkg-dev desktop-file-utils appstream man-db librsvg2-bin imagemagick icoutils
                  xvfb x11-utils xdotool lintian)
screenshot_packages=(xvfb x11-utils xdotool imagemagick openbox)
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xdotool x11-utils xclip
                  fonts-noto-cjk nsis zip googletest cmake make)
# Driving the program from outside (python3-xlib), and the FUSE file system whose calls hang.
windows_packages+=(python3-xlib fuse3 python3-fusepy)
# GnuPG, for the signature tests' keys and signatures (made on the host).
windows_packages+=(gnupg)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  smoke) wanted=("${smoke_packages[@]}") ;;
  package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
  screenshot) wanted=("${run_packages[@]}" "${screenshot_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  packages) shift; wanted=("$@") ;;
  *) echo "usage: $0 run|test|smoke|package|screenshot|windows|packages NAME..." >&2; exit 2 ;;
esac

# Those keyrings of the release's that apt can install; the others are passed over, as apt passes
# over a recommended package that the release lacks.
available_keyrings() {
  local package candidate
  for package in "${keyring_packages[@]}"; do
    candidate=$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^  Candidate: //p')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && echo "$package"
  done
  return 0
}
case "${1:-run}" in
  run | test | package | screenshot) mapfile -t -O "${#wanted[@]}" wanted < <(available_keyrings) ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
