#!/usr/bin/env bash
# Fails when the built binary is not PIE, lacks full RELRO (BIND_NOW with a
# RELRO segment) or has an executable stack. With "fixed", for a fully static
# binary of a C library built without static PIE: it must then be linked at
# fixed addresses with nothing left to bind, and still have the RELRO segment
# that the C library protects at start-up and a stack that cannot execute.
#
#   flagcheck_hardening_test.sh BINARY [fixed]
set -euo pipefail
binary=$1 layout=${2:-pie}
fail() { echo "$binary: $1" >&2; exit 1; }

header=$(readelf --file-header "$binary")
segments=$(readelf --program-headers --wide "$binary")
dynamic=$(readelf --dynamic "$binary")

if [ "$layout" = fixed ]; then
  grep -q 'Type:[[:space:]]*EXEC' <<<"$header" || fail "not linked at fixed addresses (ELF type is not EXEC)"
  if grep -q 'DYNAMIC' <<<"$segments"; then fail "has a dynamic section: it is not fully static"; fi
  grep -q 'GNU_RELRO' <<<"$segments" || fail "no RELRO segment"
  layout="fixed addresses, RELRO"
else
  grep -q 'Type:[[:space:]]*DYN' <<<"$header" || fail "not position-independent (ELF type is not DYN)"
  grep -Eq 'FLAGS_1.*PIE' <<<"$dynamic" || fail "not position-independent (no PIE flag)"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "no RELRO segment"
  grep -Eq '\(BIND_NOW\)|FLAGS.*[[:space:]]NOW' <<<"$dynamic" || fail "no BIND_NOW: RELRO is only partial"
  layout="PIE, full RELRO"
fi
stack=$(grep 'GNU_STACK' <<<"$segments") || fail "no GNU_STACK header: the stack defaults to executable"
grep -Eq 'RW[[:space:]]+0x' <<<"$stack" || fail "executable stack: $stack"
echo "$binary: $layout, non-executable stack"
