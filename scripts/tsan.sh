#!/usr/bin/env bash
# Builds the project commands' tests under ThreadSanitizer (no AddressSanitizer: the two cannot be
# combined) into build/tsan and runs the stress and race tests of the calculation worker, the
# reach-check worker and the trace worker, then the views' tests of the smoothing worker. By hand,
# not CI: a run takes minutes. Extra arguments go to the project commands' test program (e.g. a
# wider --gtest_filter).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD/..}" CCACHE_NOHASHDIR=1
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRSEL_SANITIZE=OFF -DMIRSEL_UNITY=ON \
  -DMIRSEL_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g1" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
ninja -C build/tsan -j "${JOBS:-3}" mirsel_actions_tests
mkdir -p build/tsan/testtmp
start=$(date +%s)
MIRSEL_TEST_TMP="$PWD/build/tsan/testtmp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/src/actions/mirsel_actions_tests \
  --gtest_filter='CalcWorker*:ModelImportWorker*:StopCalcWorker*:RequestOpenProject*:ReachTest.*:ReachStress.*:TraceTest.*:TraceStress.*:-TraceTest.TracedAreasAgreeWithPotrace' "$@"
echo "tsan: no report; the worker tests ran $(( $(date +%s) - start )) s"
ninja -C build/tsan -j "${JOBS:-3}" mirsel_views_tests
start=$(date +%s)
MIRSEL_TEST_TMP="$PWD/build/tsan/testtmp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/src/views/mirsel_views_tests --gtest_filter='Smoothing*' --gtest_repeat=3
echo "tsan: no report; the smoothing worker tests ran $(( $(date +%s) - start )) s"
# The machine link's controller thread: its tests against the in-process controller and against the
# controller double behind socat (the double is built in the same tree).
ninja -C build/tsan -j "${JOBS:-3}" mirsel_machine_link_tests
start=$(date +%s)
MIRSEL_TEST_TMP="$PWD/build/tsan/testtmp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/src/machine/mirsel_machine_link_tests --gtest_filter='LinkOnFake.*:ControllerLinkCalls.*:OnDouble.*'
echo "tsan: no report; the controller thread tests ran $(( $(date +%s) - start )) s"
# The Inlay Wizard's fit-check worker: its slots, a newer request overtaking a running check, and
# the process ending with a search still on the thread.
ninja -C build/tsan -j "${JOBS:-3}" mirsel_panels_tests
start=$(date +%s)
MIRSEL_TEST_TMP="$PWD/build/tsan/testtmp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/src/panels/mirsel_panels_tests --gtest_filter='InlayWorkerTest.*' --gtest_repeat=3
echo "tsan: no report; the inlay worker tests ran $(( $(date +%s) - start )) s"
# The job builder's worker: builds taken frame by frame, refusals while one runs, and failures of
# every kind published as the build's error; the file worker's requests, refusals and failures.
ninja -C build/tsan -j "${JOBS:-3}" mirsel_machinejobs_tests
start=$(date +%s)
MIRSEL_TEST_TMP="$PWD/build/tsan/testtmp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/src/machinejobs/mirsel_machinejobs_tests --gtest_filter='JobBuilderTest.*:FileWorkerTest.*:StockFitTest.*' --gtest_repeat=3
echo "tsan: no report; the job builder and file worker tests ran $(( $(date +%s) - start )) s"
# The help search thread: queries typed letter by letter, a new corpus, a stale search stopped at
# its checkpoint, and the thread stopped and started again.
ninja -C build/tsan -j "${JOBS:-3}" mirsel_help_tests
start=$(date +%s)
MIRSEL_TEST_TMP="$PWD/build/tsan/testtmp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build/tsan/src/help/mirsel_help_tests --gtest_filter='HelpSearchThread.*' --gtest_repeat=20
echo "tsan: no report; the help search thread tests ran $(( $(date +%s) - start )) s"
