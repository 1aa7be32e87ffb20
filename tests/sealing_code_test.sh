#!/usr/bin/env bash
# Fails when the link of a file that players get kept any of the author's
# sealing code (tools/seal.cpp and the library it is in): the file itself is
# stripped, so the linker's map of that same link says what is in it.
#
#   sealing_code_test.sh MAP...
set -euo pipefail
for map in "$@"; do
  [ -s "$map" ] || { echo "FAIL: no link map $map" >&2; exit 1; }
  # GNU ld lists what it dropped first; what it kept follows this line.
  # wasm-ld lists only what it kept.
  kept=$(sed -n '/^Linker script and memory map/,$p' "$map")
  [ -n "$kept" ] || kept=$(cat "$map")
  if found=$(grep -m 3 -E 'seal_expected_text|puzzle_data_source|random_remap_table|flagcheck_seal' <<<"$kept"); then
    echo "FAIL: $map: the link kept the sealing code:" >&2
    echo "$found" >&2
    exit 1
  fi
  echo "$map: no sealing code"
done
