#!/usr/bin/env bash
# Compiles every input of a fuzz_glsl corpus (a folder, or the seeds in tests/shaders/data/corpus
# when none is named) and hands each module that comes out to spirv-val for Vulkan 1.0. Prints
# every module spirv-val refuses with the input it came from; exits 1 when there is one.
# Usage: bash fuzz/glsl_modules.sh [CORPUS_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
mkdir -p "$out/obj"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root/src")
objs=()
for m in $(python3 "$root/scripts/check_layering.py" --closure shaders); do
  for src in "$root"/src/$m/*.cpp; do
    obj="$out/obj/plain_${m}_$(basename "$src" .cpp).o"
    [[ -f "$obj" && ! "$src" -nt "$obj" ]] || clang++ "${flags[@]}" -c "$src" -o "$obj"
    objs+=("$obj")
  done
done
clang++ "${flags[@]}" "$root/fuzz/glsl_modules.cpp" "${objs[@]}" -o "$out/glsl_modules"

inputs=()
if [[ $# -ge 1 ]]; then
  while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$1" -type f -print0)
else
  # The seeds as fuzz_glsl takes them: a first byte that picks the stage, then the text.
  seeds="$(mktemp -d)"
  for f in "$root"/tests/shaders/data/corpus/*; do
    if [[ "$f" == *.frag ]]; then printf '\001' > "$seeds/$(basename "$f")"; else printf '\000' > "$seeds/$(basename "$f")"; fi
    cat "$f" >> "$seeds/$(basename "$f")"
    inputs+=("$seeds/$(basename "$f")")
  done
fi
modules="$(mktemp -d)"
list="$("$out/glsl_modules" "$modules" "${inputs[@]}")"
bad=0
total=0
while read -r stem input; do
  [[ -n "$stem" ]] || continue
  for spv in "$stem.vert.spv" "$stem.frag.spv"; do
    total=$((total + 1))
    if ! log="$(spirv-val --target-env vulkan1.0 "$spv" 2>&1)"; then
      echo "refused by spirv-val: $input ($(basename "$spv"))"
      echo "$log"
      bad=$((bad + 1))
    fi
  done
done <<< "$list"
echo "$total modules checked, $bad refused"
rm -rf "$modules" "${seeds:-}"
[[ $bad -eq 0 ]]
