#!/usr/bin/env bash
# Packaging: builds Sumvera in a folder of its own, validates the desktop entry, the AppStream
# metadata, the manual page and the icons as `cmake --install` lays them out, builds the Debian
# package with CPack and checks its contents and control fields, has lintian check it (any error
# or warning fails), then installs it with apt-get, starts the installed program on a virtual
# display and removes the package again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${SUMVERA_PACKAGE_BUILD_DIR:-$root/build-package}

"$root/scripts/install-deps.sh" package

fail() { echo "package: $*" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
scratch=$(mktemp -d)
installed_here=0
cleanup() {
  if [ "$installed_here" -eq 1 ]; then
    echo "-- Removing the package again"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -q sumvera >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "-- Building in ${build_dir#"$root"/}"
cmake -S "$root" -B "$build_dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF -DSUMVERA_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" -- --no-print-directory >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build's cache"

echo "-- Icons"
"$root/scripts/make-icons.sh" --check

echo "-- Installed layout"
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build_dir" --prefix /usr >/dev/null
share=$stage/usr/share
desktop=$share/applications/sumvera.desktop
metainfo=$share/metainfo/io.github.sumvera.sumvera.metainfo.xml
manpage=$share/man/man1/sumvera.1.gz

# desktop-file-validate exits 0 on warnings and hints: any output counts as a failure.
report=$(desktop-file-validate "$desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
echo "desktop-file-validate: no errors, warnings or hints"
# Sumvera has no web site yet: AppStream 1.0 warns that the metadata names no homepage (0.16 does
# not know that finding), and an invented address would be worse. Any other warning fails.
validate_args=(--no-net --pedantic)
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
if dpkg --compare-versions "${appstream_version:-0}" ge 1.0; then
  validate_args+=(--override=url-homepage-missing=info)
fi
appstreamcli validate "${validate_args[@]}" "$metainfo" || fail "appstreamcli validate failed"
# The tree check also cross-checks the metadata with the desktop entry it launches.
appstreamcli validate-tree "${validate_args[@]}" "$stage" || fail "appstreamcli validate-tree failed"

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" 2>&1 >/dev/null) || true
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manpage" 2>/dev/null | grep -q '^NAME' ||
  fail "the manual page does not render"
echo "man: the manual page renders without warnings"

# What the entry and the metadata name must be there, in the version being built.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$stage/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
[ -f "$share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name has no SVG"
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the AppStream metadata has no release entry for version $version"
zcat "$manpage" | grep -q "^\.TH SUMVERA 1 .*\"Sumvera $version\"" ||
  fail "the manual page's header does not name version $version"
zcat "$share/doc/sumvera/changelog.gz" >"$scratch/changelog"
changelog_version=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is for version $changelog_version, not $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$share/doc/sumvera/copyright" || fail "the copyright file is not in the machine-readable format"
echo "Exec, Icon and version $version agree across the installed files and the changelog"

echo "-- Debian package"
(cd "$build_dir" && rm -f sumvera_*.deb && cpack -G DEB >/dev/null)
deb=$build_dir/sumvera_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"

expected=$scratch/expected
{
  echo ./usr/bin/sumvera
  echo ./usr/share/applications/sumvera.desktop
  echo ./usr/share/metainfo/io.github.sumvera.sumvera.metainfo.xml
  echo ./usr/share/man/man1/sumvera.1.gz
  echo ./usr/share/doc/sumvera/copyright
  echo ./usr/share/doc/sumvera/changelog.gz
  # The override of AppStream 1.0's finding, for the lintian that knows it (see data/CMakeLists.txt).
  if dpkg --compare-versions "${appstream_version:-0}" ge 1.0; then
    echo ./usr/share/lintian/overrides/sumvera
  fi
  echo ./usr/share/icons/hicolor/scalable/apps/sumvera.svg
  for size in 16 22 24 32 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/sumvera.png"
  done
} | sort >"$expected"
# Regular files of the package ("-" in the mode column), by path.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $6}' | sort >"$scratch/actual"
diff -u "$expected" "$scratch/actual" >&2 ||
  fail "the package's files differ from the expected list (- expected, + packaged)"
dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/sumvera" && $1 != "-rwxr-xr-x" {bad = 1} END {exit bad}' ||
  fail "/usr/bin/sumvera is not packaged as an executable"
echo "dpkg-deb -c: the $(wc -l <"$expected") expected files, nothing else"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sumvera ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
depends=$(field Depends)
# Debian 13 renamed the libraries whose interface took a 64-bit time_t (libqt6core6t64, libssl3t64):
# either name will do, with or without a version constraint.
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libssl3 'fonts-ipafont-gothic | fonts-noto-cjk' gpgv; do
  case ", $depends," in
    *", $needed "* | *", $needed,"* | *", ${needed}t64 "* | *", ${needed}t64,"*) ;;
    *) fail "Depends lacks $needed: $depends" ;;
  esac
done
echo "Package: sumvera $version, Section: utils"
echo "Depends: $depends"

echo "-- lintian"
# Lintian warns when it runs as root, so root runs it as nobody, in a folder that nobody may use.
lint_dir=$scratch/lintian
mkdir "$lint_dir"
cp "$deb" "$lint_dir/"
chmod 755 "$scratch"
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$lint_dir"
  as_user=(runuser -u nobody --)
else
  as_user=()
fi
# Info and pedantic findings are shown but do not fail the step; errors and warnings do, and so
# does anything lintian writes to its error output.
# It runs from its own folder: the current one (a clone under /root) may be closed to nobody.
lintian_status=0
cd "$lint_dir"
"${as_user[@]}" env HOME="$lint_dir" TMPDIR="$lint_dir" \
  lintian --fail-on error,warning --display-info --pedantic "$lint_dir/$(basename "$deb")" \
  >"$scratch/lintian.out" 2>"$scratch/lintian.err" || lintian_status=$?
cat "$scratch/lintian.out"
if [ "$lintian_status" -ne 0 ] || [ -s "$scratch/lintian.err" ]; then
  cat "$scratch/lintian.err" >&2
  fail "lintian found errors or warnings (status $lintian_status)"
fi
cd /
echo "lintian: no errors or warnings"

echo "-- Installing the package with apt-get"
if dpkg-query -W -f='${Status}' sumvera 2>/dev/null | grep -q 'install ok installed'; then
  echo "A sumvera package is installed already; this build replaces it and stays installed."
else
  installed_here=1
fi
# apt's download user must be able to read the file.
mkdir "$scratch/apt"
chmod 755 "$scratch" "$scratch/apt"
package_file=$scratch/apt/$(basename "$deb")
cp "$deb" "$package_file"
chmod 644 "$package_file"
apt_install() {
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "$package_file"
}
if ! apt_install >"$scratch/apt.log" 2>&1; then
  # Dependencies that the machine lacks may need fresh package lists.
  "${sudo[@]}" apt-get update -q >/dev/null
  apt_install >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get install failed"; }
fi
dpkg-query -W -f='${Status} ${Version}\n' sumvera | grep -qx "install ok installed $version" ||
  fail "the package is not installed after apt-get install"
[ "$(command -v sumvera)" = /usr/bin/sumvera ] || fail "sumvera is not on the PATH as /usr/bin/sumvera"
[ "$(man -w sumvera)" = /usr/share/man/man1/sumvera.1.gz ] || fail "man does not find sumvera(1)"
# desktop-file-utils' trigger registers the entry for the types it lists: "Open With" for any file.
grep -q '^application/octet-stream=.*sumvera\.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the desktop entry is not registered for application/octet-stream"
echo "Installed: /usr/bin/sumvera, man sumvera, and Open With for application/octet-stream"

echo "-- Starting the installed program"
timeout 120 "$root/scripts/smoke-start.sh" /usr/bin/sumvera
