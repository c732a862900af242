#!/usr/bin/env bash
# Installs the Debian packages listed in the given files (one a line, '#' comments) when any is missing.
set -euo pipefail
want=()
for f in "$@"; do
  while read -r line; do
    line=${line%%#*}
    for p in $line; do want+=("$p"); done
  done < "$f"
done
missing=()
for p in "${want[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
