#!/usr/bin/env bash
# Measures what CI pays: the README's test command (scripts/test.sh) in a fresh clone, on two pinned
# cores, without the compiler cache. Prints the build and test seconds, elapsed and CPU (user +
# system of every child), the slowest compile and link steps and the slowest tests.
#
#   bash scripts/measure-build.sh [revision] [--cores LIST] [--program] [--keep]
#
#   revision   what to clone and check out (default: HEAD of this repository)
#   --cores    the CPUs to pin to (default 0,1; taskset's list form)
#   --program  also time the optimised program build (scripts/run.sh's configuration), which the
#              test build's levers must not slow down
#   --keep     leave the clone in place (its path is printed)
#   --costs    keep each test's measured time as scripts/test-costs.txt, the order the test command
#              starts the tests in on a fresh build tree
#
# The elapsed seconds depend on what else the machine runs; the CPU seconds much less so.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
rev=HEAD cores=0,1 program=0 keep=0 costs=0
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift ;;
    --program) program=1 ;;
    --keep) keep=1 ;;
    --costs) costs=1 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) rev=$1 ;;
  esac
  shift
done
rev=$(git -C "$repo" rev-parse "$rev")
work=$(mktemp -d "${TMPDIR:-/tmp}/mirsel-measure.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
git clone -q --no-local "$repo" "$work/src"
git -C "$work/src" checkout -q "$rev"
# The clone stands where CI's does: the shared folder (the Grbl sources the link tests build) beside it.
[ -d "$repo/../shared" ] && ln -s "$(cd "$repo/../shared" && pwd)" "$work/shared"
echo "revision $rev, cores $cores, clone $work/src"

export CCACHE_DISABLE=1
# The packages first, so that an install does not count as build time.
bash "$work/src/scripts/ensure-packages.sh" "$work/src/scripts/build-packages.txt" \
  "$work/src/scripts/test-packages.txt"

# Each test's processor time, its children's included (scripts/test-cpu.sh).
export MIRSEL_TEST_LAUNCHER="bash;$work/src/scripts/test-cpu.sh;$work/test-cpu.log"
status=0
( cd "$work/src" && taskset -c "$cores" bash scripts/test.sh ) >"$work/test.log" 2>&1 || status=$?
grep -E '^(build:|[0-9]+% tests passed)' "$work/test.log" || true
# The failed tests by name: the clone and its log are gone once this script ends.
sed -n '/^The following tests FAILED/,/^[^[:space:]]/p' "$work/test.log" | grep -v '^Errors while running' || true
echo "compiler warnings: $(grep -ciE 'warning:' "$work/test.log" || true)"

build="$work/src/build/test"
echo "slowest build steps (s):"
# .ninja_log: start ms, end ms, mtime, output, command hash
awk -F'\t' 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$build/.ninja_log" | sort -rn | head -25 || true  # head ends the pipe early
awk -F'\t' 'NR > 1 { t += ($2 - $1) / 1000; n++ } END { printf "%d steps, %.0f s in all\n", n, t }' \
  "$build/.ninja_log"
echo "tests taking the most processor time (user + system s, elapsed s):"
if [ -f "$work/test-cpu.log" ]; then
  awk 'NF >= 4 && $1 ~ /^[0-9.]+$/ { printf "%8.1f %8.1f  %s\n", $1 + $2, $3, $4 }' "$work/test-cpu.log" |
    sort -rn | head -25 || true  # head ends the pipe early
  awk 'NF >= 4 && $1 ~ /^[0-9.]+$/ { n++; t += $1 + $2 } END { printf "%d tests, %.0f CPU s in all\n", n, t }' \
    "$work/test-cpu.log"
fi

if [ "$costs" = 1 ]; then
  # CTest's own record, without the list of failed tests after its "---" line.
  sed '/^---$/,$d' "$build/Testing/Temporary/CTestCostData.txt" >"$repo/scripts/test-costs.txt"
fi

if [ "$program" = 1 ]; then
  p0=$(date +%s)
  ( cd "$work/src" && taskset -c "$cores" /usr/bin/time -f "%U %S" -o "$work/program.cpu" \
      bash -c 'cmake -S . -B build/program -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRSEL_TESTS=OFF \
        -DMIRSEL_BENCH=OFF >/dev/null && cmake --build build/program -j "$(nproc)" --target mirsel' ) \
    >"$work/program.log" 2>&1 || status=$?
  p1=$(date +%s)
  echo "program build: $((p1 - p0)) s (CPU: $(awk '{ printf "%.0f", $1 + $2 }' "$work/program.cpu") s)," \
    "warnings: $(grep -ci 'warning:' "$work/program.log" || true)"
fi
exit $status
