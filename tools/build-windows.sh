#!/usr/bin/env bash
# Cross-builds the Windows program into build-win/ and runs its tests under Wine:
#   tools/build-windows.sh [--no-tests]
# Installs what it needs with apt-get (as root, or through sudo). Brotli and PCRE2 are built from
# Debian's source packages inside build-win/; nothing else of the machine's apt setup changes.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=true
[ "${1:-}" = "--no-tests" ] && run_tests=false

build=build-win
tools/setup/install-deps.sh --windows

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release

# The build itself runs the asset-table generator under Wine, so the prefix comes first, in a
# step of its own.
prefix="$PWD/$build/wine-prefix"
tools/win/wine-run.sh --prefix "$prefix" --create

# One Wine server for the whole run instead of one per program; stopped however the run ends.
WINEPREFIX="$prefix" wineserver --persistent </dev/null >/dev/null 2>&1
trap 'WINEPREFIX="$prefix" wineserver --kill >/dev/null 2>&1 || true' EXIT

cmake --build "$build" -j"$(nproc)"

if $run_tests; then
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
fi
