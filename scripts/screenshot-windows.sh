#!/usr/bin/env bash
# Takes the README's Windows screenshot from a real run of the Windows program under Wine: it
# builds the program when needed, makes a sample file with a checksum file beside it, starts
# sumvera.exe on it on a virtual display (Xvfb, with the openbox window manager for the frame),
# waits for the comparison's message box, closes it with Enter and captures the window.
#
# Usage: scripts/screenshot-windows.sh [--output FILE]   (default: docs/screenshot-windows.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$root/docs/screenshot-windows.png
case "${1:-}" in
  --output) output=$(realpath -m "$2") ;;
  "") ;;
  *) echo "usage: $0 [--output FILE]" >&2; exit 2 ;;
esac
build_dir=${SUMVERA_WINDOWS_BUILD_DIR:-$root/build-windows}
program=$build_dir/dist/sumvera.exe
fail() { echo "screenshot-windows: $*" >&2; exit 1; }

if [ -z "${SUMVERA_ON_XVFB:-}" ]; then
  "$root/scripts/install-deps.sh" screenshot
  [ -f "$program" ] || "$root/scripts/build-windows.sh"
  SUMVERA_ON_XVFB=1 exec "$root/scripts/with-xvfb.sh" "$0" --output "$output"
fi

workdir=$(mktemp -d)
wm_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then kill "$wm_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

# A prefix of its own, in which Wine leaves the frame to the window manager as on a desktop.
export SUMVERA_WINEPREFIX=$build_dir/screenshot-prefix
# shellcheck source=../tests/windows/wine-env.sh
source "$root/tests/windows/wine-env.sh"
sumvera_wine_prepare
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null 2>&1

# The sample: 3 MiB of fixed text with a fixed date, as in the Linux screenshot.
sample_dir=$workdir/files
mkdir "$sample_dir"
sample=$sample_dir/sample-data.bin
{ yes 'Sumvera screenshot sample' || true; } | head -c 3145728 >"$sample"
touch -d '2026-11-20 09:04:08' "$sample"
(cd "$sample_dir" && md5sum sample-data.bin >sample-data.bin.md5)

cat >"$workdir/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><titleLayout>NLIC</titleLayout></theme>
  <focus><focusNew>yes</focusNew></focus>
</openbox_config>
XML
openbox --sm-disable --config-file "$workdir/openbox.xml" >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

wine "$program" "Z:${sample//\//\\}" >/dev/null 2>&1 &
window=
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --name '^Sumvera' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window of the program appeared within 30 seconds"

box=
for _ in $(seq 300); do
  box=$(xdotool search --onlyvisible --name '^(情報|警告)$' 2>/dev/null | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || fail "no comparison box within 60 seconds"
xdotool windowactivate --sync "$box" key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^(情報|警告)$' >/dev/null 2>&1 || break
  sleep 0.2
done

# The window with its frame.
read -r x y w h < <(xwininfo -id "$window" | awk '
  /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
  /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
  sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p' | grep . || echo 0 0 0 0)
crop=$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))
capture() { import -window root -crop "$crop" +repage -strip "$1"; }
capture "$workdir/shot-0.png"
for attempt in $(seq 1 20); do
  sleep 0.3
  capture "$workdir/shot-$attempt.png"
  differing=$(compare -metric AE "$workdir/shot-$((attempt - 1)).png" "$workdir/shot-$attempt.png" null: 2>&1 || true)
  [ "$differing" = 0 ] && break
done
mkdir -p "$(dirname "$output")"
cp "$workdir/shot-$attempt.png" "$output"
echo "Wrote ${output#"$root"/} (${crop%%+*})"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+o || true
