#!/usr/bin/env bash
# Runs one Windows program under Wine in a private prefix, for the cross build (which runs its
# asset-table generator this way) and for its tests:
#   wine-run.sh --prefix <dir> [--timeout <seconds>] program.exe [arguments...]
#   wine-run.sh --prefix <dir> --create       (only makes sure the prefix exists)
# The prefix is created in a step of its own, under a lock, before the first program runs in it:
# creating it and running a program in one go is where Wine is slow and flaky. The exit status
# and the standard streams of the program are passed on (the streams once it has ended); 124
# means it ran out of time.
set -euo pipefail

prefix=""
limit=120
create_only=false
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --timeout) limit="$2"; shift 2 ;;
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
run_once() {
  status=0
  started=$SECONDS
  timeout --kill-after=10 "$limit" wine "$@" >"$out" 2>"$err" || status=$?
}
run_once "$@"
# Now and then, with many programs starting at once, Wine gives up on one before it runs a line
# of it: a failure within moments and not a byte written. That one gets a second start.
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ $((SECONDS - started)) -lt 5 ]    && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run.sh: $1 ended with status $status before writing anything; starting it again" >&2
  run_once "$@"
fi
cat "$out"
cat "$err" >&2
exit "$status"
