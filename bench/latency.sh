#!/usr/bin/env bash
# Builds the program with its community site at https://music.test and measures the site's first
# frame under set round trips (bench/latency.py), in mount and network namespaces of its own: the
# benchmark's name server, proxy and mounts exist only there and end with it. Needs root, or a
# user namespace (unshare -r) where the system allows one. Arguments: round trips in ms.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${QORVI_BENCH_NO_BUILD:-}" != 1 ]; then
  tools/setup/install-deps.sh --tests --bench
  cmake -S . -B build-bench-tls -DCMAKE_BUILD_TYPE=Release -DQORVI_BUILD_TESTS=OFF \
    -DQORVI_BUILD_BENCH=ON -DQORVI_COMMUNITY_URL=https://music.test \
    -DQORVI_ICONFONT_HOST=127.0.0.1:47832
  cmake --build build-bench-tls -j"$(nproc)"
fi
build=${QORVI_BENCH_BUILD:-build-bench-tls}
root=()
[ "$(id -u)" -eq 0 ] || root=(-r)
QORVI_BENCH_OUTER_NAMESPACES="$(readlink /proc/self/ns/mnt) $(readlink /proc/self/ns/net)"
export QORVI_BENCH_OUTER_NAMESPACES
# A second address on the loopback device: resolvers that ask only for the kinds of address the
# machine has (AI_ADDRCONFIG, the engine's among them) count no family with 127.0.0.1 alone, and
# would fail every look-up without asking.
# QORVI_BENCH_CPUS=0,1 puts the desktop and the contenders on those processors only (bench/run.py).
exec unshare "${root[@]}" -n -m -- bash -c 'ip link set lo up && ip addr add 10.254.0.1/32 dev lo &&
  exec ${QORVI_BENCH_CPUS:+taskset -c "$QORVI_BENCH_CPUS"} tests/e2e/with_desktop.sh \
    /usr/bin/python3 bench/latency.py "$@"' latency "$build" "$@"
