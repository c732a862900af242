#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside bytes into build/fuzz (clang, ASan + UBSan).
# Usage: bash fuzz/build.sh   (from anywhere; see fuzz/README.md for running them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
mkdir -p "$out/obj"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root/src"
       # The state module embeds the built-in resources from these places (see src/state/CMakeLists.txt).
       -DMIRSEL_ASSET_SOURCE="\"$root/assets\"" -DMIRSEL_DEJAVU_DIR="\"/usr/share/fonts/truetype/dejavu\""
       -DMIRSEL_DEJAVU_LICENSE="\"/usr/share/doc/fonts-dejavu-core/copyright\"")
# The modules whose headers the targets include, with every module they need, as their CMakeLists.txt
# files name them.
modules=$(python3 "$root/scripts/check_layering.py" --closure \
  $(grep -ho '#include "[a-z]*/' "$root"/fuzz/fuzz_*.cpp | sed 's/#include "//; s,/,,' | sort -u))
objs=()
# At most four compilers at a time: the machine is shared.
jobs=0
for m in $modules; do
 for src in "$root"/src/$m/*.cpp; do
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  if [[ ! -f "$obj" || "$src" -nt "$obj" ]]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    if (( ++jobs % 4 == 0 )); then wait; fi
  fi
  objs+=("$obj")
 done
done
wait
# Through an archive each target takes only the objects it needs (the help's built-in manual, made
# by the build, is in no object here).
rm -f "$out/libmirsel_fuzz.a"
ar rcs "$out/libmirsel_fuzz.a" "${objs[@]}"
for t in "$root"/fuzz/fuzz_*.cpp; do
  name=$(basename "$t" .cpp)
  clang++ "${flags[@]}" -fsanitize=fuzzer "$t" "$out/libmirsel_fuzz.a" -o "$out/$name" &
  if (( ++jobs % 4 == 0 )); then wait; fi
done
wait
ls "$out"/fuzz_*
