#!/usr/bin/env bash
# Installs what the build and the running program need, builds the optimised program into
# build/program and starts it with the given files:  bash scripts/run.sh [files]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/ensure-packages.sh" "$root/scripts/build-packages.txt" "$root/scripts/run-packages.txt"
cmake -S "$root" -B "$root/build/program" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRSEL_TESTS=OFF \
  -DMIRSEL_BENCH=OFF >/dev/null
cmake --build "$root/build/program" -j "$(nproc)" --target mirsel
exec "$root/build/program/mirsel" "$@"
