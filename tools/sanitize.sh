#!/usr/bin/env bash
# Builds the whole tree (program, unit and live tests) in build-asan with address and
# undefined-behaviour checks and runs every test under them.
# Only this project's code is instrumented; GTK, WebKitGTK and the web processes they start are
# not, and the checker's settings below do not change how those child processes run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
# Not the vptr check: it instruments inline library templates (shared_ptr's control block) that
# the uninstrumented script engine then runs on its own objects, whose type information the
# check cannot see, and reports them as bad objects.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQORVI_COMMUNITY_URL=http://127.0.0.1:47831 \
  -DQORVI_ICONFONT_HOST=127.0.0.1:47832 -DQORVI_ICONFONT_SCHEME=http \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Leaks are looked for everywhere; allocations the toolkit and the engine keep for the life of
# the process are listed, by their libraries only, in the suppressions file.
# Full unwinding on allocation, so a leak report names its callers past uninstrumented libraries
# and the suppressions can tell third-party leaks from ours.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --repeat until-pass:2
