#!/usr/bin/env bash
# Fails when the built binary is not PIE, lacks full RELRO (BIND_NOW with a
# RELRO segment) or has an executable stack.
set -euo pipefail
binary=$1
fail() { echo "$binary: $1" >&2; exit 1; }

header=$(readelf --file-header "$binary")
segments=$(readelf --program-headers --wide "$binary")
dynamic=$(readelf --dynamic "$binary")

grep -q 'Type:[[:space:]]*DYN' <<<"$header" || fail "not position-independent (ELF type is not DYN)"
grep -Eq 'FLAGS_1.*PIE' <<<"$dynamic" || fail "not position-independent (no PIE flag)"
grep -q 'GNU_RELRO' <<<"$segments" || fail "no RELRO segment"
grep -Eq '\(BIND_NOW\)|FLAGS.*[[:space:]]NOW' <<<"$dynamic" || fail "no BIND_NOW: RELRO is only partial"
stack=$(grep 'GNU_STACK' <<<"$segments") || fail "no GNU_STACK header: the stack defaults to executable"
grep -Eq 'RW[[:space:]]+0x' <<<"$stack" || fail "executable stack: $stack"
echo "$binary: PIE, full RELRO, non-executable stack"
