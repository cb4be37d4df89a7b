#!/usr/bin/env bash
# Runs one Windows program under Wine in a private prefix, for the cross build (which runs its
# asset-table generator this way) and for its tests:
#   wine-run.sh --prefix <dir> [--timeout <seconds>] [--trace <channels>] program.exe [arguments...]
#   wine-run.sh --prefix <dir> --create       (only makes sure the prefix exists)
# --trace adds Wine's debug channels (as WINEDEBUG names them, "+shell") to the program's stderr,
# for a test that reads what Wine's own components were asked.
# The prefix is created in a step of its own, under a lock, before the first program runs in it:
# creating it and running a program in one go is where Wine is slow and flaky. The exit status
# and the standard streams of the program are passed on (the streams once it has ended); 124
# means it ran out of time. A program Wine could not start at all gets one more start (below).
set -euo pipefail

prefix=""
limit=120
trace=""
create_only=false
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --timeout) limit="$2"; shift 2 ;;
    --trace) trace=",$2"; shift 2 ;;
    --create) create_only=true; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ -z "$prefix" ] || { [ $# -eq 0 ] && ! $create_only; }; then
  echo "usage: wine-run.sh --prefix <dir> [--timeout <seconds>] program.exe [arguments...]" >&2
  exit 2
fi

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Mono and Gecko are never needed, and their installers would try the network.
export WINEDLLOVERRIDES="mscoree,mshtml=;${WINEDLLOVERRIDES:-}"

create_prefix() {
  local staging="$prefix.new"
  rm -rf "$staging"
  mkdir -p "$(dirname "$prefix")"
  WINEPREFIX="$staging" timeout 300 wineboot --init >/dev/null 2>&1
  # A program that crashes must end, not wait for a debugger that nobody attaches.
  WINEPREFIX="$staging" timeout 60 wine reg add \
    'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
    >/dev/null 2>&1
  WINEPREFIX="$staging" timeout 60 wineserver --wait
  mv "$staging" "$prefix"
}

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  [ -f "$prefix/system.reg" ] || create_prefix
  flock -u 9
  exec 9>&-
fi
$create_only && exit 0

# Wine hands the program's standard streams to its server and to the background services the
# first program of a session starts, and they outlive the program: a caller reading a pipe to its
# end (ninja, ctest) would wait for them. So the program writes to files, passed on afterwards.
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
# Wine's loader names every module it maps (the loaddll channel, on stderr). The program's own
# module among them means Wine did start it: whatever comes after is the program's doing.
export WINEDEBUG="-all,+loaddll$trace"
base="$(basename "$1")"
module="${base%.[eE][xX][eE]}.exe"
loader_lines='^[0-9a-f]{4}:trace:loaddll:'
run_once() {
  status=0
  timeout --kill-after=10 "$limit" wine "$@" >"$out" 2>"$err" || status=$?
}
loaded() {
  # The reader takes all of its input: one that stopped at the first match could leave the
  # writer with a broken pipe, which pipefail would report as "not loaded".
  grep -E "$loader_lines" "$err" | grep -iF "\\$module\"" >/dev/null
}
run_once "$@"
# Now and then, with many programs starting at once, Wine gives up on one before it has even
# mapped it. That one, and only that one, gets a second start, and says so; a program that ends
# early, however early and however quietly, keeps its failure.
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && ! loaded; then
  echo "wine-run.sh: Wine ended with status $status before it loaded $module; starting it again" >&2
  grep -vE "$loader_lines" "$err" >&2 || true
  run_once "$@"
  if [ "$status" -ne 0 ] && ! loaded; then
    echo "wine-run.sh: Wine did not load $module the second time either (status $status)" >&2
  fi
fi
cat "$out"
# The loader's lines are ours, not the program's: its own stream is passed on without them. (A
# line the program leaves unfinished when a module is loaded takes the loader's line with it.)
grep -vE "$loader_lines" "$err" >&2 || true
exit "$status"
