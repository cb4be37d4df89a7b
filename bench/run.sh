#!/usr/bin/env bash
# Installs what is needed, builds the program with its benchmarks and prints the table.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh --tests
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq --no-install-recommends libbenchmark-dev
  else sudo apt-get install -y -qq --no-install-recommends libbenchmark-dev; fi
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQORVI_BUILD_TESTS=OFF -DQORVI_BUILD_BENCH=ON \
  -DQORVI_COMMUNITY_URL=http://127.0.0.1:47832
cmake --build build-bench -j"$(nproc)"
exec tests/e2e/with_desktop.sh /usr/bin/python3 bench/run.py build-bench
