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
# One dpkg-query for the whole list: a dpkg call per package cost seconds on every test run.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  case $status in *" installed") installed[$name]=1 ;; esac
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${want[@]}" 2>/dev/null || true)
missing=()
for p in "${want[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
