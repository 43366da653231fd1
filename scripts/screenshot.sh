#!/usr/bin/env bash
# Takes the README's screenshot from a real run. It builds the program when needed, makes a
# sample file with a checksum file beside it, starts the program on that file on a virtual display
# (Xvfb, with the openbox window manager for a title bar), waits for the comparison's message box,
# closes the box with Enter and captures the window with its finished report.
#
# Usage: scripts/screenshot.sh [OPTION]... [BUILD_DIR]
#   BUILD_DIR             the build folder (default: build); app/sumvera in it is run
#   --output FILE         where the picture goes (default: docs/screenshot.png)
#   --companion KIND      the checksum file beside the sample: match (default) holds its digest,
#                         mismatch another one, none means no checksum file and so no comparison
#   --keep-box            capture while the comparison's message box is still open
#   --timeout SECONDS     how long to wait for the comparison (default: 60)
#   --allow-unfinished    when no comparison box appears in time, capture the window as it is
#                         instead of failing (needed with --companion none)
#   --no-window-manager   no openbox: the window is captured without a title bar
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
build_dir=$root/build
output=$root/docs/screenshot.png
companion=match
keep_box=0
timeout=60
allow_unfinished=0
window_manager=1
while [ $# -gt 0 ]; do
  case "$1" in
    --output) output=$(realpath -m "$2"); shift 2 ;;
    --companion) companion=$2; shift 2 ;;
    --keep-box) keep_box=1; shift ;;
    --timeout) timeout=$2; shift 2 ;;
    --allow-unfinished) allow_unfinished=1; shift ;;
    --no-window-manager) window_manager=0; shift ;;
    -h | --help) usage ;;
    -*) echo "unknown option: $1" >&2; usage ;;
    *) build_dir=$(realpath -m "$1"); shift ;;
  esac
done
case "$companion" in match | mismatch | none) ;; *) usage ;; esac
[[ "$timeout" =~ ^[0-9]+$ ]] || usage

fail() { echo "screenshot: $*" >&2; exit 1; }

# First pass: packages, the build, then the rest again on a display of our own.
if [ -z "${SUMVERA_ON_XVFB:-}" ]; then
  "$root/scripts/install-deps.sh" screenshot
  SUMVERA_BUILD_DIR=$build_dir "$root/scripts/build.sh" \
    -DSUMVERA_BUILD_TESTS=OFF -DSUMVERA_BUILD_BENCH=OFF >/dev/null
  args=(--output "$output" --companion "$companion" --timeout "$timeout")
  [ "$keep_box" -eq 1 ] && args+=(--keep-box)
  [ "$allow_unfinished" -eq 1 ] && args+=(--allow-unfinished)
  [ "$window_manager" -eq 0 ] && args+=(--no-window-manager)
  SUMVERA_ON_XVFB=1 exec "$root/scripts/with-xvfb.sh" "$0" "${args[@]}" "$build_dir"
fi

program=$build_dir/app/sumvera
[ -x "$program" ] || fail "no program at $program"
mkdir -p "$(dirname "$output")"

workdir=$(mktemp -d)
pid=
wm_pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then kill "$wm_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

# The sample: 3 MiB of fixed text with a fixed date, so that a new run shows the same report
# (the system line aside).
sample_dir=$workdir/files
mkdir "$sample_dir"
sample=$sample_dir/sample-data.bin
{ yes 'Sumvera screenshot sample' || true; } | head -c 3145728 >"$sample"
touch -d '2026-11-20 09:04:08' "$sample"
case "$companion" in
  match) (cd "$sample_dir" && md5sum sample-data.bin >sample-data.bin.md5) ;;
  mismatch) printf '%s  sample-data.bin\n' 0123456789abcdef0123456789abcdef >"$sample".md5 ;;
  none) ;;
esac

if [ "$window_manager" -eq 1 ]; then
  command -v openbox >/dev/null 2>&1 || fail "openbox is not installed (or use --no-window-manager)"
  # The title bar shows the buttons that the window asks for: minimise and close, no maximise.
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
    kill -0 "$wm_pid" 2>/dev/null || { cat "$workdir/openbox.log" >&2; fail "openbox did not start"; }
    sleep 0.1
  done
fi

# The program, in a folder without the developer marker, with a UTF-8 locale.
cd "$workdir"
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" "$sample" >"$workdir/output" 2>&1 &
pid=$!
# The program's windows belong to its own process: the started process only waits for it (so that
# a look at a medium that never returns cannot hold up its end), and the program is its one child.
window_pid() {
  local children
  children=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null || true)
  children=${children%% *}
  echo "${children:-$pid}"
}
running() { kill -0 "$pid" 2>/dev/null; }
ended() {
  echo "--- program output ---" >&2
  cat "$workdir/output" >&2
  fail "$1"
}

window=
for _ in $(seq 150); do
  window=$(xdotool search --onlyvisible --pid "$(window_pid)" --name '^Sumvera' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  running || ended "the program ended before it showed its window"
  sleep 0.2
done
[ -n "$window" ] || ended "no window of the program appeared within 30 seconds"
# The analysis of the file starts when the window is first activated.
if [ "$window_manager" -eq 1 ]; then
  xdotool windowactivate --sync "$window"
else
  xdotool windowfocus --sync "$window"
fi

# The comparison's message box: another visible window of the program.
box=
for _ in $(seq $((timeout * 5))); do
  box=$(xdotool search --onlyvisible --pid "$(window_pid)" 2>/dev/null | grep -vx "$window" | head -n 1 || true)
  [ -n "$box" ] && break
  running || ended "the program ended before its comparison was shown"
  sleep 0.2
done
if [ -n "$box" ]; then
  box_title=$(xdotool getwindowname "$box")
  case "$box_title" in
    情報 | 警告) echo "The comparison box \"$box_title\" appeared" ;;
    *) ended "the program showed a box \"$box_title\" instead of the comparison" ;;
  esac
  if [ "$keep_box" -eq 0 ]; then
    if [ "$window_manager" -eq 1 ]; then
      xdotool windowactivate --sync "$box"
    else
      xdotool windowfocus --sync "$box"
    fi
    xdotool key Return
    for _ in $(seq 50); do
      xdotool search --onlyvisible --pid "$(window_pid)" 2>/dev/null | grep -qx "$box" || break
      sleep 0.2
    done
    xdotool search --onlyvisible --pid "$(window_pid)" 2>/dev/null | grep -qx "$box" &&
      fail "the comparison box did not close on Enter"
  fi
elif [ "$allow_unfinished" -eq 1 ]; then
  echo "No comparison box within $timeout seconds: capturing the window as it is"
else
  fail "no comparison box within $timeout seconds (is the analysis finished? see --allow-unfinished)"
fi

# The window with its frame: the client area widened by the frame's extents.
read -r x y w h < <(xwininfo -id "$window" | awk '
  /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
  /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
  sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p' | grep . || echo 0 0 0 0)
crop=$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))

# Capture once the picture has settled: two captures a moment apart that are the same.
capture() { import -window root -crop "$crop" +repage -strip "$1"; }
capture "$workdir/shot-0.png"
for attempt in $(seq 1 20); do
  sleep 0.3
  capture "$workdir/shot-$attempt.png"
  differing=$(compare -metric AE "$workdir/shot-$((attempt - 1)).png" "$workdir/shot-$attempt.png" null: 2>&1 || true)
  [ "$differing" = 0 ] && break
done
cp "$workdir/shot-$attempt.png" "$output"
echo "Wrote ${output#"$root"/} (${crop%%+*}, window \"$(xdotool getwindowname "$window")\")"

# Leave as a user would; a box still open (--keep-box) is closed first.
if [ -n "$box" ] && [ "$keep_box" -eq 1 ]; then
  xdotool windowfocus --sync "$box" key Return || true
  sleep 0.5
fi
if running; then
  xdotool windowfocus --sync "$window" key --clearmodifiers alt+o || true
  for _ in $(seq 50); do running || break; sleep 0.1; done
fi
