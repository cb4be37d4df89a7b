#!/usr/bin/env bash
# Installs what is needed, builds the program with its benchmarks and prints the table. The
# program is pointed at the loopback test site for the community; its icon font is its own. The
# site's port is one the tests use too: the run gets a network namespace of its own (needs root,
# or a user namespace, unshare -r, where the system allows one).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh --tests --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQORVI_BUILD_TESTS=OFF -DQORVI_BUILD_BENCH=ON \
  -DQORVI_COMMUNITY_URL=http://127.0.0.1:47832
cmake --build build-bench -j"$(nproc)"
root=()
[ "$(id -u)" -eq 0 ] || root=(-r)
# QORVI_BENCH_CPUS=0,1 puts the desktop and the contenders on those processors only (bench/run.py).
exec unshare "${root[@]}" -n -- sh -c 'ip link set lo up &&
  exec ${QORVI_BENCH_CPUS:+taskset -c "$QORVI_BENCH_CPUS"} tests/e2e/with_desktop.sh \
    /usr/bin/python3 bench/run.py build-bench'
