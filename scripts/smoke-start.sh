#!/usr/bin/env bash
# Starts Sumvera on a virtual X display (Xvfb), waits until its main window is shown, closes it
# with the Close button's accelerator (Alt+O) and checks that the program ends with status 0.
# It proves that a build, or the installed package, starts as a desktop user's would: libraries,
# the X11 platform plugin and the window's own start-up.
# Usage: scripts/smoke-start.sh [PROGRAM [ARG...]]   PROGRAM defaults to build/app/sumvera; it may
#                                                   be a script that builds the program first
#                                                   (./run.sh); ARGs go to it (a file to analyse)
# Environment: SUMVERA_START_SECONDS, how long the window may take to show (default 30).
# Needs xvfb, x11-utils and xdotool (scripts/install-deps.sh smoke installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/app/sumvera}
arguments=("${@:2}")
# A path is made absolute before the working folder changes; a bare name is looked up on PATH.
case "$program" in
  */*) program=$(realpath -m "$program") ;;
  *) program=$(command -v "$program" || echo "$program") ;;
esac

# Run the rest on a display of our own.
if [ -z "${SUMVERA_ON_XVFB:-}" ]; then
  SUMVERA_ON_XVFB=1 exec "$root/scripts/with-xvfb.sh" "$0" "$@"
fi

fail() { echo "smoke-start: $*" >&2; exit 1; }
[ -x "$program" ] || fail "no program at $program"

# A scratch working folder: no developer marker, nothing of ours written anywhere else.
workdir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT
cd "$workdir"

QT_QPA_PLATFORM=xcb "$program" "${arguments[@]}" >"$workdir/output" 2>&1 &
pid=$!
# The program's windows belong to its own process: the started process only waits for it (so that
# a look at a medium that never returns cannot hold up its end), and the program is its one child.
window_pid() {
  local children
  children=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null || true)
  children=${children%% *}
  echo "${children:-$pid}"
}

ended() {  # ended: the program has exited; prints its status and output, then fails
  local status=0
  wait "$pid" || status=$?
  pid=
  echo "--- program output ---" >&2
  cat "$workdir/output" >&2
  fail "$1 (exit status $status)"
}

# Its main window: a visible window of this process whose title starts with the program's name.
window=
start_seconds=${SUMVERA_START_SECONDS:-30}
for _ in $(seq $((start_seconds * 5))); do
  window=$(xdotool search --onlyvisible --pid "$(window_pid)" --name '^Sumvera' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || ended "the program ended before it showed its window"
  sleep 0.2
done
[ -n "$window" ] || fail "no window of the program appeared within $start_seconds seconds"
title=$(xdotool getwindowname "$window")
size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')

# Close it as a user would: keyboard focus to the window, then Alt+O (the Close button).
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+o
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "the program was still running 10 seconds after Alt+O"
fi
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$workdir/output" >&2; fail "the program ended with status $status"; }
echo "Started $program: window \"$title\" ($size) shown, closed with Alt+O, exit status 0"
