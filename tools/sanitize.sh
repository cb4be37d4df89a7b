#!/usr/bin/env bash
# Builds the whole tree (program, unit and live tests) in build-asan with address and
# undefined-behaviour checks and runs the tests under them: all of them but the program's
# end-to-end scenarios, of which one representative run (see the end).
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
  -DQORVI_ICONFONT_HOST=127.0.0.1:47832 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Leaks are looked for everywhere; allocations the toolkit and the engine keep for the life of
# the process are listed, by their libraries only, in the suppressions file.
# Full unwinding on allocation, so a leak report names its callers past uninstrumented libraries
# and the suppressions can tell third-party leaks from ours.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# What the checkers look at is our own code, and under them every test takes a few times longer.
# So every test that reaches a part of it runs: the unit tests, the fuzz corpora, the Linux layer
# with the real engine in process (live shell, sealed origin, bridge load), the tray, second
# starts and downloads. The program's own end-to-end scenarios (e2e.program, kept whole in the
# main run) mostly drive the window manager and the engine through the same few paths of ours, so
# here they get one representative run: the first show, the framed site's refused texts, the
# buttons through the bridge, and popups opened and closed; the runs that end with the close
# button or the window manager's close must end with status 0, so the leak checker has read them
# whole. The drags, edge and top-edge resizes, the killed run's cookie and the navigations to the
# browser are left to the main run.
# The Wayland table drives the same paths of ours as the X desktop does, through a compositor that
# makes it the slowest of the suite; it runs in the main run only.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^e2e\.(program|wayland)$'
(cd tests/e2e && QORVI_BIN="$PWD/../../$build/shell/qorvi" PYTHONPATH="$PWD/../support" \
  QORVI_E2E_ARTIFACTS="$PWD/../../$build/e2e-artifacts" timeout 600 /usr/bin/python3 -m unittest \
  test_program.FirstShow test_program.FramedSite test_program.Buttons test_program.NewWindows)
