#!/usr/bin/env bash
# Builds the benchmarks optimised, without sanitizers, into build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh scripts/build-packages.txt scripts/bench-packages.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRSEL_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
find build/release/bench -maxdepth 2 -type f -executable -name 'bench_*' | sort
