#!/usr/bin/env bash
# Runs a binary alone in an empty root directory: no libraries, no /dev, no
# OpenSSL configuration, with the caller's standard streams. As root it uses
# chroot; otherwise a user namespace in which the caller is root.
#
#   empty_root.sh BINARY
set -euo pipefail
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$1" "$root/flagcheck"
status=0
if [ "$(id -u)" -eq 0 ]; then
  chroot "$root" /flagcheck || status=$?
else
  unshare --user --map-root-user chroot "$root" /flagcheck || status=$?
fi
exit "$status"
