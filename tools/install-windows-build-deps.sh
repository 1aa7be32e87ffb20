#!/usr/bin/env bash
# Installs what the Windows build and its tests need on a Debian machine:
# the MinGW-w64 cross compiler, Wine, tmux, and apt's view of source
# packages, from which OpenSSL is built for MinGW. Does nothing that is
# already done; needs root for anything it has to do.
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix wine64 wine tmux)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

has_deb_src() {
  grep -Eqs '^[[:space:]]*Types:.*deb-src|^[[:space:]]*deb-src[[:space:]]' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}

# A deb-src twin of every binary source the machine already uses, so that
# source packages come from where its binary packages come from.
add_deb_src() {
  local source
  for source in /etc/apt/sources.list.d/*.sources; do
    [ -e "$source" ] || continue
    sed -E 's/^([[:space:]]*Types:).*/\1 deb-src/' "$source" \
      >"/etc/apt/sources.list.d/flagcheck-src-$(basename "$source")"
  done
  for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$source" ] || continue
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$source" \
      >"/etc/apt/sources.list.d/flagcheck-src-$(basename "$source")"
  done
}

missing=()
for package in "${packages[@]}"; do installed "$package" || missing+=("$package"); done
need_update=false
if ! has_deb_src; then
  add_deb_src
  need_update=true
fi
[ ${#missing[@]} -eq 0 ] || need_update=true
if $need_update; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
