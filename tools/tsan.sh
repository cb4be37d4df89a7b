#!/usr/bin/env bash
# Builds the portable core and its unit tests in build-tsan with the thread checker and runs them:
# the task pool's own tests are the ones with threads of their own.
# The live tests stay out of this run: the toolkit and the web engine are not instrumented, and
# GLib hands work between threads through its own futex-based locks, which the checker cannot
# see. Every hand-over from the pool to the UI thread would be reported as a race, and
# suppressing those would hide real ones in our code as well.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVI_PLATFORM=none \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target qorvi_unit_tests

# The huge-text parsing case is single-threaded and slow under the checker; the plain and the
# address-checked runs keep it.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  "$build/tests/qorvi_unit_tests" --gtest_brief=1 \
  --gtest_filter='-BadInput.HugeAndDeeplyNestedTextsAreReadOrRejected'
