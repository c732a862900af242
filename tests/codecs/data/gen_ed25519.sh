#!/usr/bin/env bash
# Writes ed25519_openssl.txt: signatures made by openssl with fresh keys, one per line as
# "<public key hex> <signature hex> <message hex>".
# openssl 3.0 cannot sign an empty file with -rawin, so the empty message is left to the typed vectors.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
hex() { od -An -tx1 -v | tr -d ' \n'; }
out=ed25519_openssl.txt
: > "$out"
for len in 1 3 32 63 64 65 127 128 129 1000 5000; do
  openssl genpkey -algorithm ed25519 -out "$tmp/key.pem" 2>/dev/null
  openssl rand -out "$tmp/msg" "$len"
  openssl pkeyutl -sign -rawin -inkey "$tmp/key.pem" -in "$tmp/msg" -out "$tmp/sig"
  pub=$(openssl pkey -in "$tmp/key.pem" -pubout -outform DER | tail -c 32 | hex)
  echo "$pub $(hex < "$tmp/sig") $(hex < "$tmp/msg")" >> "$out"
done
# A text message, as release manifests are.
printf 'version 1.2.3\nsha256 0123abcd\n' > "$tmp/msg"
openssl genpkey -algorithm ed25519 -out "$tmp/key.pem" 2>/dev/null
openssl pkeyutl -sign -rawin -inkey "$tmp/key.pem" -in "$tmp/msg" -out "$tmp/sig"
pub=$(openssl pkey -in "$tmp/key.pem" -pubout -outform DER | tail -c 32 | hex)
echo "$pub $(hex < "$tmp/sig") $(hex < "$tmp/msg")" >> "$out"
