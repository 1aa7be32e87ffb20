#!/usr/bin/env bash
# Fails unless the binary is fully static: no interpreter, no shared library,
# no versioned symbol of a glibc that a player might not have. Then points
# OpenSSL's configuration at a provider module whose loading ends the process
# with status 77: the run must reach its verdict, or fail with an "Error: "
# line from OpenSSL, without ever loading the module. The binary is run
# through the command in FLAGCHECK_LAUNCHER (one word a line) if one is set
# (an emulator). BUILD_DIR is the build whose dump of the driver's texts
# tells a win.
#
#   flagcheck_self_contained_test.sh BINARY MODULE ANSWER_FILE BUILD_DIR
set -euo pipefail
binary=$1 module=$(realpath "$2") answer=$3
fail() { echo "$binary: $1" >&2; exit 1; }
# shellcheck source=tools/driver-texts.sh
driver_texts_build=$4 source "$(dirname "$0")/../tools/driver-texts.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

readelf --program-headers --wide "$binary" | grep -q INTERP && fail "asks for a dynamic loader"
needed=$(readelf --dynamic "$binary" | grep NEEDED) && fail "needs shared libraries: $needed"
versions=$(readelf --version-info --wide "$binary" | grep -E 'GLIBC_|Version needs') && fail "needs versioned symbols: $versions"

cat >"$scratch/openssl.cnf" <<CONF
openssl_conf = openssl_init
[openssl_init]
providers = provider_sect
[provider_sect]
default = default_sect
trap = trap_sect
[default_sect]
activate = 1
[trap_sect]
module = $module
activate = 1
CONF
launcher=()
[ -z "${FLAGCHECK_LAUNCHER:-}" ] || mapfile -t launcher <<<"$FLAGCHECK_LAUNCHER"
status=0
OPENSSL_CONF=$scratch/openssl.cnf "${launcher[@]}" "$binary" <"$answer" >"$scratch/out" 2>"$scratch/err" || status=$?
case $status in
  0) [ ! -s "$scratch/err" ] || fail "wrote to standard error after a verdict: $(cat "$scratch/err")"
     tail -n 1 "$scratch/out" | grep -qF "$success_words" || fail "the answer lost: $(cat "$scratch/out")" ;;
  1) grep -q '^Error: OpenSSL error queue' "$scratch/err" || fail "failed otherwise than in OpenSSL: $(cat "$scratch/err")" ;;
  77) fail "loaded the provider module $module" ;;
  *) fail "ended with status $status: $(cat "$scratch/err")" ;;
esac
echo "$binary: fully static; a provider module in OPENSSL_CONF ends in status $status without being loaded"
