#!/usr/bin/env bash
# Collects every (help prefix, label) the program draws in the manual's scenes and writes them to
# tests/help/help-labels.txt, one "prefix<TAB>label" line each, sorted:
#   bash scripts/help-labels.sh [BUILD_DIR]
# BUILD_DIR (default build/rel) is configured when it is new and its manualshots is built; the
# scenes run on a private Xvfb server. tests/help/helplabels_test.cpp compares the committed list
# with a fresh harvest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/rel}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRSEL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target manualshots
xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX -nolisten tcp" \
  env XDG_SESSION_TYPE=x11 WAYLAND_DISPLAY= "$build/manualshots" --labels "$root/tests/help/help-labels.txt"
