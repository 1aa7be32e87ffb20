#!/usr/bin/env bash
# Checks that a new line in tools/targets, the table of targets, is taken by
# every script that reads it, with nothing else changed: the table's reader
# gives each column as written, build-openssl.sh configures its OpenSSL (an
# OpenSSL already built is left alone), install-deps.sh knows its group,
# hand-out offers it and says which of its tools are missing, and the
# players' note is made for it. A copy of the tree holds the new line.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
tree=$scratch/tree
mkdir "$tree"
tar -C "$repo" --exclude=./.git --exclude=./build --exclude=./dist --exclude=./web/node_modules -cf - . |
  tar -C "$tree" -xf -

# A target whose compiler no machine has, its openssl column continued on a
# second line as the table allows.
compiler=$scratch/no-such-compiler
# shellcheck disable=SC2054 # the lists in the columns are comma-separated
columns=(linux-riscv64 riscv64 flagcheck:NAME-VERSION-linux-riscv64
         "linux64-riscv64,--cross-compile-prefix=riscv64-linux-gnu-,-fstack-protector-strong"
         riscv64 g++-riscv64-linux-gnu,qemu-user "$compiler" qemu-riscv64 "$compiler,qemu-riscv64"
         "its cross compiler or qemu")
openssl=${columns[3]}
printf '%s %s %s %s\\\n%s %s %s %s %s %s %s\n' "${columns[@]::3}" "${openssl%%-fstack*}" "-fstack${openssl#*-fstack}" \
  "${columns[@]:4}" >>"$tree/tools/targets"

# shellcheck source=tools/targets.sh
source "$tree/tools/targets.sh"
[ "${target_names[-1]}" = linux-riscv64 ] || fail "the table's reader does not list the new target last: ${target_names[*]}"
read_back=("${target_names[-1]}" "${target_preset[linux-riscv64]}" "${target_artifacts[linux-riscv64]}"
           "${target_openssl[linux-riscv64]}" "${target_group[linux-riscv64]}" "${target_packages[linux-riscv64]}"
           "${target_compiler[linux-riscv64]}" "${target_runner[linux-riscv64]}" "${target_needs[linux-riscv64]}"
           "${target_missing[linux-riscv64]}")
[ "${read_back[*]}" = "${columns[*]}" ] || fail "the table's reader gives ${read_back[*]}"

built=$scratch/openssl
mkdir "$built"
"$tree/tools/build-openssl.sh" linux-riscv64 "$built" || fail "build-openssl.sh refuses the new target"
[ -z "$(ls -A "$built")" ] || fail "build-openssl.sh changed an OpenSSL already built"

if "$tree/tools/install-deps.sh" no-such-group 2>"$scratch/err"; then fail "install-deps.sh took no-such-group"; fi
grep -q '|riscv64|' "$scratch/err" || fail "install-deps.sh does not offer the new group: $(cat "$scratch/err")"

"$tree/tools/hand-out" --help | grep -q 'linux-riscv64' || fail "hand-out --help does not offer the new target"
printf 'flag{%042d}\n' 0 >"$scratch/answer.txt"
if "$tree/tools/hand-out" --targets linux-riscv64 "$scratch/answer.txt" "$scratch/out" 2>"$scratch/err"; then
  fail "hand-out built the new target without its tools"
fi
grep -qx 'hand-out: cannot build linux-riscv64: its cross compiler or qemu is missing (tools/install-deps.sh riscv64)' \
  "$scratch/err" || fail "hand-out does not name the new target's missing tools: $(cat "$scratch/err")"

# shellcheck source=tools/players-note.sh
source "$tree/tools/players-note.sh"
note=$(players_note puzzle 1.2.3 48 linux-riscv64)
[ -n "$note" ] || fail "no players' note for the new target"
if grep -E '^targets: |@' <<<"$note"; then fail "the note for the new target shows a tag or a placeholder"; fi
echo "targets: a new line is taken by the table's reader, build-openssl.sh, install-deps.sh, hand-out and the note"
