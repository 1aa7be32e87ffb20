#!/usr/bin/env bash
# Runs a binary alone in an empty root directory: no libraries, no /dev, no
# OpenSSL configuration, with the caller's standard streams. As root it uses
# chroot; otherwise a user namespace in which the caller is root.
#
#   empty_root.sh [EMULATOR [ARGS...]] BINARY
#
# A binary for another machine runs through EMULATOR (qemu-aarch64,
# qemu-arm), which then goes into the root too, with the shared libraries
# that it needs itself: none of them is a library for the binary's own
# machine.
set -euo pipefail
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
binary=${*: -1}
emulator=("${@:1:$#-1}")
cp "$binary" "$root/flagcheck"
if [ ${#emulator[@]} -gt 0 ]; then
  program=$(command -v "${emulator[0]}")
  for file in "$program" $(ldd "$program" | grep -oE '/[^ ]+'); do
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
  done
  emulator[0]=$program
fi
command=("${emulator[@]}" /flagcheck)
status=0
if [ "$(id -u)" -eq 0 ]; then
  chroot "$root" "${command[@]}" || status=$?
else
  unshare --user --map-root-user chroot "$root" "${command[@]}" || status=$?
fi
exit "$status"
