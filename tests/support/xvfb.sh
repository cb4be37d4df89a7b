# Sourced by the scripts that run a test on a private X display.
#   start_xvfb SIZE   starts Xvfb, sets $xvfb to its pid and exports DISPLAY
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
