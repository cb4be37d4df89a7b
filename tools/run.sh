#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVI_BUILD_TESTS=OFF
cmake --build build-run -j"$(nproc)" --target qorvi
exec build-run/shell/qorvi
