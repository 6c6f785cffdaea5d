#!/usr/bin/env bash
# Signs an upgrade archive for the online upgrade.
#   tools/sign-upgrade.sh KEY.pem ARCHIVE
# Makes the Ed25519 private key KEY.pem when it is missing (keep it out of the repository), writes
# the detached 64-byte signature ARCHIVE.sig next to the archive (serve both side by side) and
# prints the public key as 64 hex digits: the value of the build's QUORELLA_UPGRADE_KEY or of the
# setting "升级控制" / "签名公钥".
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: $0 KEY.pem ARCHIVE" >&2
  exit 2
fi
key=$1
archive=$2
if [ ! -f "$archive" ]; then
  echo "$0: no archive at $archive" >&2
  exit 1
fi
if [ ! -f "$key" ]; then
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
  echo "made the private key $key" >&2
fi

openssl pkeyutl -sign -rawin -inkey "$key" -in "$archive" -out "$archive.sig"
size=$(wc -c < "$archive.sig")
if [ "$size" -ne 64 ]; then
  echo "$0: the signature has $size bytes, not 64" >&2
  exit 1
fi
# The raw public key is the last 32 bytes of its DER form.
openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
echo
