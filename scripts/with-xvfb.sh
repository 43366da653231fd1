#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb) and stops the display afterwards. The
# command's exit status is returned.
# Usage: scripts/with-xvfb.sh COMMAND [ARG]...
# Environment: SUMVERA_XVFB_SCREEN (default 1024x768x24).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG]..." >&2; exit 2; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing (package xvfb)" >&2; exit 1; }

scratch=$(mktemp -d)
xvfb_pid=
# shellcheck disable=SC2317  # run by the trap
stop() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop EXIT

# A display number picked at random above those that desktops and xvfb-run use; a number in use
# makes the server exit at once, and another one is tried. Until it has exited, a client that
# connects to that number reaches the other server: the display counts as ours only once our
# server has written the number (-displayfd), which it does once it listens. -noreset: the server
# would otherwise reset whenever its last client leaves, and refuse a client that connects
# meanwhile.
start_server() {
  display=:$((200 + RANDOM % 800))
  : >"$scratch/listens"
  Xvfb "$display" -displayfd 3 -screen 0 "${SUMVERA_XVFB_SCREEN:-1024x768x24}" -dpi 96 \
    -nolisten tcp -noreset 3>"$scratch/listens" 2>"$scratch/log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    [ "$(cat "$scratch/listens")" = "${display#:}" ] && return 0
    sleep 0.1
  done
  return 1
}
display=
for attempt in $(seq 5); do
  start_server && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  [ "$attempt" -lt 5 ] || { cat "$scratch/log" >&2; echo "Xvfb did not start" >&2; exit 1; }
done

status=0
DISPLAY=$display "$@" || status=$?
exit "$status"
