#!/usr/bin/env bash
# Cross-builds the Windows program into build-win/ and, when Wine is installed, runs its tests
# under Wine:
#   tools/build-windows.sh [--no-tests]
# Installs the build's own needs with apt-get (as root, or through sudo); Wine is not one of them
# (tools/setup/install-deps.sh --wine adds it). Brotli and PCRE2 are built from Debian's source
# packages inside build-win/; nothing else of the machine's apt setup changes.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=true
[ "${1:-}" = "--no-tests" ] && run_tests=false

build=build-win
tools/setup/install-deps.sh --windows

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release
# Everything the build runs (the asset-table generator) is a program of this machine.
cmake --build "$build" -j"$(nproc)"

$run_tests || exit 0
if ! command -v wine >/dev/null 2>&1 || ! command -v wineserver >/dev/null 2>&1; then
  echo "build-windows: Wine is not installed, so the Windows tests are skipped" \
    "(tools/setup/install-deps.sh --wine installs it)"
  exit 0
fi

# The tests' prefix comes first, in a step of its own.
prefix="$PWD/$build/wine-prefix"
tools/win/wine-run.sh --prefix "$prefix" --create

# One Wine server for the whole run instead of one per program; stopped however the run ends.
WINEPREFIX="$prefix" wineserver --persistent </dev/null >/dev/null 2>&1
trap 'WINEPREFIX="$prefix" wineserver --kill >/dev/null 2>&1 || true' EXIT

# No second try here either: a program Wine itself failed to start gets one in wine-run.sh, and
# says so.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
