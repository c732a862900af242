#!/usr/bin/env bash
# Writes sha2_digests.txt: for each length n, the SHA-256 and SHA-512 digests that coreutils'
# sha256sum and sha512sum give for the message of n bytes whose byte i is (i * 31 + n * 7 + 1) mod 256.
# Lengths cover every block boundary of both digests (0-300) and a few long messages.
set -euo pipefail
cd "$(dirname "$0")"
out=sha2_digests.txt
: > "$out"
for n in $(seq 0 300) 447 448 1000 4095 4096 4097 65536 100003; do
  msg() { /usr/bin/python3 -c "import sys; n=$n; sys.stdout.buffer.write(bytes((i*31+n*7+1)&255 for i in range(n)))"; }
  s256=$(msg | sha256sum | cut -d' ' -f1)
  s512=$(msg | sha512sum | cut -d' ' -f1)
  echo "$n $s256 $s512" >> "$out"
done
