#!/usr/bin/env bash
# Installs what building and testing flagcheck needs on Debian 12 or later,
# and nothing that is already there: when every package is installed it
# returns at once, without asking apt for anything.
#
#   tools/install-deps.sh [EXTRA...]
#
# With no EXTRA: the compiler, CMake, Ninja, OpenSSL's headers, GoogleTest and
# valgrind, which the `release` and `ci` presets need. Each EXTRA adds what
# another preset or check needs:
#
#   static          the fully static Linux binary (OpenSSL from source)
#   windows         flagcheck.exe: MinGW-w64, Wine, tmux
#   aarch64         the ARM64 Linux binary: the cross compiler and qemu-user
#   wasm            flagcheck.wasm and the web page: clang 16 for WASI, Node, Chromium, Firefox, WebKit
#   fuzz            libFuzzer's runtime
#   bench           Google Benchmark
#   fresh-machine   mmdebstrap, for the check that the README works on a new Debian
#   all             all of the above
#
# Uses sudo only when not run as root. An OpenSSL built from source comes
# from Debian's source package: apt is then let see source packages, from
# the same places as the machine's own binary packages.
set -euo pipefail

base=(g++ cmake ninja-build libssl-dev libgtest-dev valgrind)
openssl_source=(make perl)
declare -A extra=(
  [static]="${openssl_source[*]}"
  [windows]="${openssl_source[*]} g++-mingw-w64-x86-64-posix wine64 wine tmux"
  [aarch64]="${openssl_source[*]} g++-aarch64-linux-gnu qemu-user"
  [wasm]="${openssl_source[*]} clang-16 lld-16 llvm-16 wasi-libc libc++-16-dev-wasm32 libc++abi-16-dev-wasm32
          libclang-rt-16-dev-wasm32 binaryen chromium firefox-esr webkit2gtk-driver xvfb"
  [fuzz]="libclang-rt-14-dev"
  [bench]="libbenchmark-dev"
  [fresh-machine]="mmdebstrap"
)
# Node.js may come from elsewhere than Debian, with npm inside it: what
# counts is that the commands are there. COMMAND:PACKAGE.
declare -A commands=([wasm]="node:nodejs npm:npm")
declare -A from_source=([static]=1 [windows]=1 [aarch64]=1 [wasm]=1)

usage() { echo "usage: tools/install-deps.sh [static|windows|aarch64|wasm|fuzz|bench|fresh-machine|all]..." >&2; exit 2; }

wanted=("${base[@]}")
wanted_commands=()
need_sources=false
names=("$@")
for name in "$@"; do
  [ "$name" = all ] && names=(static windows aarch64 wasm fuzz bench fresh-machine)
done
for name in "${names[@]}"; do
  [ -n "${extra[$name]+set}" ] || usage
  # shellcheck disable=SC2206 # package names: split on any blank
  wanted+=(${extra[$name]})
  # shellcheck disable=SC2206
  wanted_commands+=(${commands[$name]:-})
  [ -z "${from_source[$name]:-}" ] || need_sources=true
done

has_deb_src() {
  grep -Eqs '^[[:space:]]*Types:.*deb-src|^[[:space:]]*deb-src[[:space:]]' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}

# A deb-src twin of every binary source the machine already uses.
add_deb_src() {
  local source
  for source in /etc/apt/sources.list.d/*.sources; do
    [ -e "$source" ] || continue
    sed -E 's/^([[:space:]]*Types:).*/\1 deb-src/' "$source" |
      $as_root tee "/etc/apt/sources.list.d/flagcheck-src-$(basename "$source")" >/dev/null
  done
  for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$source" ] || continue
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$source" |
      $as_root tee "/etc/apt/sources.list.d/flagcheck-src-$(basename "$source")" >/dev/null
  done
}

# One dpkg-query for every package: a call each would cost a second.
declare -A have=()
while read -r status package; do
  [ "$status" != ii ] || have[$package]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for package in "${wanted[@]}"; do
  [ -n "${have[$package]:-}" ] || [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
done
for entry in "${wanted_commands[@]}"; do
  command -v "${entry%%:*}" >/dev/null || [[ " ${missing[*]} " == *" ${entry#*:} "* ]] || missing+=("${entry#*:}")
done
add_sources=false
if $need_sources && ! has_deb_src; then add_sources=true; fi
if [ ${#missing[@]} -eq 0 ] && ! $add_sources; then exit 0; fi

command -v apt-get >/dev/null ||
  { echo "install-deps: needs apt (Debian or Ubuntu); otherwise install by hand: ${missing[*]}" >&2; exit 1; }
as_root=
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root, or install sudo" >&2; exit 1; }
  as_root=sudo
fi
if $add_sources; then
  echo "install-deps: letting apt see source packages from the machine's own sources"
  add_deb_src
fi
# Standard input stays with whatever runs after this script, such as a
# flagcheck reading its answer.
$as_root apt-get update -qq </dev/null
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
fi
