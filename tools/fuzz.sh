#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined-behaviour checks on)
# in build-fuzz and runs each from a copy of its committed corpus.
#   tools/fuzz.sh [--bounded | --seconds N]
# --bounded (what tools/test-all.sh uses) runs each target 45 s, the targets side by side.
# A crash leaves its input in build-fuzz/crashes/<target>/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=45
while [ $# -gt 0 ]; do
  case "$1" in
    --bounded) seconds=45 ;;
    --seconds) seconds="$2"; shift ;;
    *) echo "fuzz: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

targets=(bridge store)
build=build-fuzz
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVI_FUZZ=ON -DQORVI_PLATFORM=none \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/qorvi_fuzz_}"

status=0
pids=()
for t in "${targets[@]}"; do
  # The committed corpus stays as it is; what a run learns goes to the build folder.
  rm -rf "$build/bounded/$t" && mkdir -p "$build/bounded/$t" "$build/crashes/$t"
  cp tests/fuzz/corpus/"$t"/* "$build/bounded/$t/"
  "$build/tests/fuzz/qorvi_fuzz_$t" "$build/bounded/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t/" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' \
      "$build/fuzz-$t.log" | tr '\n' ' ')$(grep -oE 'cov: [0-9]+ ft: [0-9]+' \
      "$build/fuzz-$t.log" | tail -1)"
  else
    status=1
    echo "fuzz $t: FAILED; log in $build/fuzz-$t.log, input in $build/crashes/$t/" >&2
    tail -40 "$build/fuzz-$t.log" >&2
  fi
done
exit "$status"
