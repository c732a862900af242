#!/usr/bin/env bash
# Builds every module and test under AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# all tests. The benchmarks are compiled and linked too, unoptimised, but not run: scripts/bench.sh
# builds them optimised. Installs what is missing first. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# The benchmarks' peer libraries too: the test build compiles every benchmark (never runs them).
bash scripts/ensure-packages.sh scripts/build-packages.txt scripts/test-packages.txt scripts/bench-packages.txt
# The number text tests also run under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "could not generate de_DE.UTF-8" >&2
fi

jobs=$(nproc)
# CPU seconds (user + system) of every child so far, from the shell's own getrusage of children: on
# a shared machine a steadier figure than the elapsed seconds.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
# Called as a plain command, never inside $(...): a subshell's `times` counts only its own children.
child_cpu() {
  times >"$cpu_file"  # a builtin with a redirection runs in this shell, which a pipe would not
  cpu_now=$(tail -1 "$cpu_file" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split($i, a, /[ms]/); n += a[1] * 60 + a[2] } printf "%.0f", n }')
}
# MIRSEL_TEST_LAUNCHER: a command put before every test's (see CMakeLists.txt), e.g. the one
# scripts/measure-build.sh gives to record each test's processor time.
# ccache may reuse objects built with the precompiled test headers.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
build=build/test
t0=$(date +%s)
child_cpu
c0=$cpu_now
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRSEL_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DMIRSEL_BENCH=ON \
  -DMIRSEL_TEST_LAUNCHER="${MIRSEL_TEST_LAUNCHER:-}" >/dev/null
cmake --build "$build" -j "$jobs"
t1=$(date +%s)
child_cpu
c1=$cpu_now
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/testtmp"
status=0
# The long property sweeps (label "sweep") run only when asked for: bash scripts/test.sh -L sweep
labels=(-LE sweep)
for a in "$@"; do
  case $a in -L | --label-regex | -L*) labels=() ;; esac
done
# CTest starts the longest tests first when it knows what each took; a fresh build tree does not, so
# it starts from the times of a measured run (scripts/test-costs.txt, from scripts/measure-build.sh
# --costs), which keeps every core busy to the end instead of leaving one long test for last.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -s "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp scripts/test-costs.txt "$costs"
fi
# Two test jobs more than cores, as ninja compiles: some long tests spend most of their time waiting
# (on the real-time machine link, the X server, the processes they start), and two more jobs fill
# it. On 2 cores the tests took 952 s with 2 jobs, 842 s with 3 and 807 s with 4; on 8 cores 387 s
# with 8, 399 s with 10 and 475 s with 16, where the jobs only contend. At most one job per
# GiB of free memory: a sanitized test takes up to about 1 GB.
mem_gib=$(awk '/^MemAvailable:/ { printf "%d", $2 / 1048576 }' /proc/meminfo)
test_jobs=$((jobs + 2))
if [ "$test_jobs" -gt "$mem_gib" ]; then test_jobs=$mem_gib; fi
if [ "$test_jobs" -lt 1 ]; then test_jobs=1; fi
ctest --test-dir "$build" -j "$test_jobs" --output-on-failure --timeout 900 "${labels[@]}" "$@" || status=$?
t2=$(date +%s)
child_cpu
c2=$cpu_now
echo "build: $((t1 - t0)) s, tests: $((t2 - t1)) s (CPU: build $((c1 - c0)) s, tests $((c2 - c1)) s)"
exit $status
