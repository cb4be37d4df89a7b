#!/usr/bin/env bash
# Runs a command on a private X display with a window manager and a private D-Bus session, then
# stops them. Usage: with_desktop.sh COMMAND [ARGS...]
set -euo pipefail
. "$(dirname "$0")/../support/xvfb.sh"
wm=""
xvfb=""
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
start_xvfb 1920x1080x24
start_openbox
dbus-run-session -- "$@"
