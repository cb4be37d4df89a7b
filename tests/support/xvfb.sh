# Sourced by the scripts that run a test on a private X display.
#   start_xvfb SIZE   starts Xvfb, sets $xvfb to its pid and exports DISPLAY
#   start_openbox     starts openbox on it, sets $wm to its pid, and returns once it manages the
#                     screen (a window mapped before that would be placed and framed later, under
#                     the test's feet)
# The server picks a free display number itself and reports it once it accepts connections, so
# scripts started at the same moment never share, or kill, one another's display.
start_xvfb() {
  local report
  report=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$report" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 400); do
    [ -s "$report" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$report" ]; then
    rm -f "$report"
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$report")"
  rm -f "$report"
}

start_openbox() {
  openbox >/dev/null 2>&1 &
  wm=$!
  # A window manager says it manages the screen by naming its check window on the root.
  for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  echo "openbox did not take the screen" >&2
  return 1
}
