#!/usr/bin/env bash
# Every benchmark once, briefly, as CI runs them: each contender once on the loopback site
# (bench/run.py), and the latency benchmark at one round trip in each of its settings
# (bench/latency.py). Fails when a benchmark cannot run or prints no figures; the figures of so
# short a run say nothing about speed, and nothing here judges them.
#
# Usage: bench/smoke.sh [BUILD_DIR]
# BUILD_DIR (default build) holds a build made with -DQORVI_BUILD_BENCH=ON whose community
# address is http://127.0.0.1:PORT, as tools/test-all.sh makes it. The latency benchmark needs the
# program with its community at https://music.test: that is built here, in build-bench-tls.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tls=build-bench-tls
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Every line of the pattern must be in the output, with a figure where the pattern asks for one.
expect() {
  local name=$1 file=$2
  shift 2
  for pattern in "$@"; do
    if ! grep -Eq "$pattern" "$file"; then
      echo "smoke: $name printed no line matching: $pattern" >&2
      return 1
    fi
  done
  if grep -Eq '(^|[^a-z])nan([^a-z]|$)' "$file"; then
    echo "smoke: $name printed a figure it could not measure (nan):" >&2
    grep -E '(^|[^a-z])nan([^a-z]|$)' "$file" >&2
    return 1
  fi
}

figure='[0-9]+(\.[0-9]+)? (\(|µs|ms|MiB)'
# Its loopback ports are those the tests use: a network of its own.
QORVI_BENCH_SMOKE=1 unshare -n sh -c \
  'ip link set lo up && exec tests/e2e/with_desktop.sh /usr/bin/python3 bench/run.py "$0"' \
  "$build" >"$out/run.txt"
cat "$out/run.txt"
expect bench/run.py "$out/run.txt" \
  "^\| page store /index.html \| $figure" \
  "^\| page store /index.html, instructions per request \| [0-9]" \
  "^\| rendering choice at start-up .*\| $figure" \
  "^\| cold start to first page script .*\| $figure.*\| $figure" \
  "^\| bridge sequential, per request .*\| median $figure" \
  "^\| first frame of the site, on screen( \| $figure[^|]*){4}" \
  "^\| the site's own report of its first frame( \| $figure[^|]*){4}" \
  "^\| memory, whole tree, pages counted once( \| $figure[^|]*){4}"

cmake -S . -B "$tls" -DCMAKE_BUILD_TYPE=Release -DQORVI_BUILD_TESTS=OFF -DQORVI_BUILD_BENCH=ON \
  -DQORVI_COMMUNITY_URL=https://music.test -DQORVI_ICONFONT_HOST=127.0.0.1:47832 >/dev/null
cmake --build "$tls" -j"$(nproc)" --target qorvi qorvi_bare_window qorvi_screen_probe >/dev/null
QORVI_BENCH_SMOKE=1 QORVI_BENCH_NO_BUILD=1 QORVI_BENCH_BUILD="$tls" bench/latency.sh \
  >"$out/latency.txt"
cat "$out/latency.txt"
rows=()
for setting in "HTTP/2, caching resolver" "HTTP/2, no cache" "HTTP/1.1, caching resolver" \
  "HTTP/1.1, no cache"; do
  rows+=("^\| 40 ms \| $setting( \| $figure[^|]*){3}")
done
expect bench/latency.py "$out/latency.txt" "${rows[@]}" \
  "^\| site's document served over \| HTTP/2 ×1 \| HTTP/2 ×1 \| HTTP/2 ×1" \
  "^\| memory, whole tree, pages counted once( \| $figure[^|]*){3}"
echo "smoke: every benchmark ran and printed its figures"
