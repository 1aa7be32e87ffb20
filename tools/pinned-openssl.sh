#!/usr/bin/env bash
# Asks apt for the upstream tarball of Debian's openssl source package and
# prints its line of apt's signed Sources index (file name, size, SHA-256)
# when that is the tarball pinned in tools/openssl-source; otherwise refuses
# in one line, which names the line that would accept what apt serves.
#
#   tools/pinned-openssl.sh [--download]
#
# With --download it also downloads the tarball into the current directory.
# apt checks what it downloads against the signed index, but stops at the
# first file it cannot fetch; for a security update that is sometimes the
# .dsc, while the tarball, all that is needed, is there. So the tarball is
# checked here again against the index's own hash.
set -euo pipefail
export LC_ALL=C
[ $# -eq 0 ] || [ "$*" = --download ] || { echo "usage: tools/pinned-openssl.sh [--download]" >&2; exit 2; }

pinned=$(grep '^openssl_' "$(dirname "$0")/openssl-source")
served=$(apt-get source --print-uris -qq openssl 2>/dev/null |
         grep -oE "openssl_[^ ']+\.orig\.tar\.gz [0-9]+ SHA256:[0-9a-f]{64}" | head -n 1) || true
if [ -z "$served" ]; then
  echo "apt lists no OpenSSL source package; run tools/install-deps.sh static" >&2
  exit 1
fi
if [ "$served" != "$pinned" ]; then
  echo "apt serves $served, not the OpenSSL source pinned in tools/openssl-source;" \
       "to accept it, put that line in tools/openssl-source in place of $pinned" >&2
  exit 1
fi
if [ $# -eq 1 ]; then
  read -r name _ hash <<<"$served"
  apt-get source --download-only -qq openssl >/dev/null 2>&1 || true
  echo "${hash#SHA256:}  $name" | sha256sum --check --quiet
fi
echo "$served"
