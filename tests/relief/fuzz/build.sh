#!/usr/bin/env bash
# Builds the relief JSON fuzz target into build/fuzz (clang, ASan + UBSan, libFuzzer).
# Usage: bash tests/relief/fuzz/build.sh   (from anywhere)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
out="$root/build/fuzz"
mkdir -p "$out/obj-relief"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root/src")
objs=()
for src in "$root"/src/{base,geometry,relief}/*.cpp; do
  obj="$out/obj-relief/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  if [[ ! -f "$obj" || "$src" -nt "$obj" ]]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    while (( $(jobs -r | wc -l) >= 4 )); do wait -n; done
  fi
  objs+=("$obj")
done
wait
for t in "$root"/tests/relief/fuzz/fuzz_*.cpp; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$t" "${objs[@]}" -o "$out/$(basename "$t" .cpp)"
done
ls "$out"/fuzz_relief* "$out"/fuzz_clip*
