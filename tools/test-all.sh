#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh --tests --wine --bench
# The end-to-end tests stand in for the community site on loopback, so no test reaches the
# internet. The icon font is the program's own; its host is a loopback port on which the tests
# listen for any request that should never come. The benchmarks are built beside the tests.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVI_COMMUNITY_URL=http://127.0.0.1:47831 \
  -DQORVI_ICONFONT_HOST=127.0.0.1:47832 -DQORVI_BUILD_BENCH=ON
cmake --build build -j"$(nproc)"
# Every run counts: no test gets a second try. The tests that drive the web engine take turns
# (tests/CMakeLists.txt) and wait for what they need, not for the clock.
ctest --test-dir build --output-on-failure -j"$(nproc)"
# Every benchmark once, briefly: that each still runs and prints its figures, never how fast.
bench/smoke.sh build

# The Windows program, cross-built, with its tests under Wine.
tools/build-windows.sh
# Then the fuzz targets for a bounded time, and everything again under the sanitizers.
tools/fuzz.sh --bounded
tools/sanitize.sh
# The unit tests and the task pool under the thread checker.
tools/tsan.sh
# Last, the packages users install (reusing the Windows build above), checked with the real tools.
tools/package.sh --test
