#!/usr/bin/env bash
# Runs one Windows program under Wine on a private X display with a window manager (without one
# every hide waits for an answer that never comes), then stops what it started.
#   with_desktop.sh <wine-run.sh> <prefix> program.exe [arguments...]
#   with_desktop.sh --host command [arguments...]
# The second form runs a host command on that display (a test that starts Wine programs itself,
# in prefixes of its own, and stops their servers itself).
# QORVI_SCREEN sets the display's size (default 1920x1080x24); QORVI_DPI, when set, is written to
# the prefix as its display DPI right after the prefix is made, so give such a run a prefix of its
# own.
set -euo pipefail
if [ "${1:-}" = "--host" ]; then
  shift
  . "$(dirname "$0")/../support/xvfb.sh"
  wm=""
  xvfb=""
  trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
  start_xvfb "${QORVI_SCREEN:-1920x1080x24}"
  start_openbox
  status=0
  "$@" || status=$?
  exit "$status"
fi
wine_run="$1"
prefix="$2"
shift 2
. "$(dirname "$0")/../support/xvfb.sh"
wm=""
xvfb=""
# The prefix's server outlives the program by a few seconds; it must be gone with this display,
# or the next run would find it still bound to a display that no longer exists.
trap 'WINEPREFIX="$prefix" timeout 30 wineserver -w 2>/dev/null || true; kill $wm $xvfb 2>/dev/null || true' EXIT
start_xvfb "${QORVI_SCREEN:-1920x1080x24}"
start_openbox
# The prefix is made on this display, so its desktop belongs to it.
if [ -n "${QORVI_DPI:-}" ] && [ ! -f "$prefix/system.reg" ]; then
  "$wine_run" --prefix "$prefix" --create
  "$wine_run" --prefix "$prefix" --timeout 60 reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d "$QORVI_DPI" /f >/dev/null
  WINEPREFIX="$prefix" timeout 30 wineserver -w || true
fi
"$wine_run" --prefix "$prefix" --create
"$wine_run" --prefix "$prefix" --timeout 240 "$@"
