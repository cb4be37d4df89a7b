#!/usr/bin/env bash
# Runs a command on a private X display with a window manager and a private D-Bus session, then
# stops them. Usage: with_desktop.sh COMMAND [ARGS...]
set -euo pipefail
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY="$display"
openbox >/dev/null 2>&1 &
wm=$!
dbus-run-session -- "$@"
