#!/usr/bin/env bash
# Runs one Windows program under Wine on a private X display with a window manager (without one
# every hide waits for an answer that never comes), then stops what it started.
#   with_desktop.sh <wine-run.sh> <prefix> program.exe [arguments...]
set -euo pipefail
wine_run="$1"
prefix="$2"
shift 2
for n in $(seq 150 250); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
trap 'kill $wm "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY="$display"
openbox >/dev/null 2>&1 &
wm=$!
# The prefix is made on this display, so its desktop belongs to it.
"$wine_run" --prefix "$prefix" --create
"$wine_run" --prefix "$prefix" --timeout 240 "$@"
