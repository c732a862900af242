#!/usr/bin/env bash
# Builds Grbl's simulator for the tests from a copy of the shared firmware sources with
# realtime-lock.patch applied (the shared sources stay as they are), into OUT.
#   build-locked.sh GRBL_DIR OUT
# Rebuilds only when OUT lacks the programs or holds a build of another patch.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$1
out=$2
patch_file=$here/realtime-lock.patch
stamp=$out/patch.sha256
want=$(sha256sum "$patch_file" | cut -d' ' -f1)
if [ -x "$out/grbl-sim" ] && [ -x "$out/grbl-validate" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
  exit 0
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp -r "$src/." "$work/"
(cd "$work/src" && git apply -p1 "$patch_file")
rm -f "$out/grbl-sim" "$out/grbl-validate"
bash "$work/build.sh" "$out"
echo "$want" > "$stamp"
