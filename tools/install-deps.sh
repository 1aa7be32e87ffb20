#!/usr/bin/env bash
# Installs what building and testing flagcheck needs on Debian 12 or later,
# and nothing that is already there: when every package is installed it
# returns at once, without asking apt for anything.
#
#   tools/install-deps.sh [EXTRA...]
#   tools/install-deps.sh --groups
#
# With no EXTRA: the compiler, CMake, Ninja, OpenSSL's headers, GoogleTest,
# valgrind, and Python with pytest (for the tests of tools/handout) and the
# openssl command (for the tests' independent model of a run, tests/model.py),
# which the `release` and `ci` presets need. Each EXTRA adds what
# another preset or check needs: a target's group in tools/targets.json (its
# compiler, the runtime that its tests run in, and what building OpenSSL
# from source takes), or
#
#   sign            minisign, which tools/hand-out --sign signs with
#   fuzz            libFuzzer's runtime
#   bench           Google Benchmark
#   fresh-machine   mmdebstrap, for the check that the README works on a new Debian
#   all             all of them
#
# Uses sudo only when not run as root. An OpenSSL built from source comes
# from Debian's source package: apt is then let see source packages, from
# the same places as the machine's own binary packages.
set -euo pipefail

# The groups of the targets in tools/targets.json, in the table's order, each
# with its targets' packages: GROUP PACKAGE... This runs before Python is
# there to read the table, so the groups are written here too; --groups
# prints them, and targets_test checks them against the table.
target_groups=(
  "static"
  "aarch64 g++-aarch64-linux-gnu qemu-user"
  "armhf g++-arm-linux-gnueabihf qemu-user"
  "windows g++-mingw-w64-x86-64-posix wine64 wine tmux"
  "wasm clang-16 lld-16 llvm-16 wasi-libc libc++-16-dev-wasm32 libc++abi-16-dev-wasm32 libclang-rt-16-dev-wasm32
   binaryen chromium firefox-esr webkit2gtk-driver xvfb node:nodejs npm:npm"
)
base=(g++ cmake ninja-build libssl-dev libgtest-dev valgrind python3 python3-pytest openssl)
declare -A extra=(
  [sign]="minisign"
  [fuzz]="libclang-rt-14-dev"
  [bench]="libbenchmark-dev"
  [fresh-machine]="mmdebstrap"
)
# Node.js may come from elsewhere than Debian, with npm inside it: what
# counts is that the commands are there. COMMAND:PACKAGE.
declare -A commands=()
# Every target links OpenSSL built from source, which takes make and perl.
declare -A from_source=()
groups=()
for entry in "${target_groups[@]}"; do
  read -r -d '' -a words <<<"$entry" || true
  # One line a group, however it is wrapped above.
  [ "$*" != --groups ] || echo "${words[*]}"
  group=${words[0]}
  groups+=("$group")
  from_source[$group]=1
  extra[$group]="make perl"
  for package in "${words[@]:1}"; do
    if [[ $package == *:* ]]; then
      commands[$group]="${commands[$group]:-} $package"
    else
      extra[$group]+=" $package"
    fi
  done
done
[ "$*" != --groups ] || exit 0
groups+=(sign fuzz bench fresh-machine)

usage() { local IFS='|'; echo "usage: tools/install-deps.sh [${groups[*]}|all]..." >&2; exit 2; }

wanted=("${base[@]}")
wanted_commands=()
need_sources=false
names=("$@")
for name in "$@"; do
  [ "$name" = all ] && names=("${groups[@]}")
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
