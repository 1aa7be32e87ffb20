#!/usr/bin/env bash
# Fails when the binary still needs OpenSSL's shared libraries at run time.
set -euo pipefail
binary=$1
needed=$(ldd "$binary")
if grep -E 'lib(ssl|crypto)\.so' <<<"$needed"; then
  echo "$binary needs OpenSSL's shared libraries" >&2
  exit 1
fi
echo "$binary needs only:"
echo "$needed"
