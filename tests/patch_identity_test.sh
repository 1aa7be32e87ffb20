#!/usr/bin/env bash
# Shows, for the files that a preset hands out, that writing another
# answer's puzzle data over a built file is the same as building for that
# answer: two copies of the tree (its tracked files as they are now) are
# sealed for two answers and built in full; the first's files with the
# second's block written over them (tools/handout/patch.py) must be the
# second's, byte for byte, and the two must differ nowhere else. The page is
# made again, by web/build.mjs, from its program with the block written
# over. Each first configure of a target builds its OpenSSL, unless the
# user's cache holds it.
#
#   tests/patch_identity_test.sh PRESET
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/targets.sh
source "$repo/tools/targets.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -eq 1 ] || fail "usage: tests/patch_identity_test.sh PRESET"
preset=$1 target=''
for name in "${target_names[@]}"; do [ "${target_preset[$name]}" != "$preset" ] || target=$name; done
[ -n "$target" ] || fail "$preset is the preset of no target in tools/targets"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run LOG COMMAND...: its output in LOG, shown when it fails.
run() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 30 "$log" >&2; fail "$* (in $PWD) failed; its log's end is above"; }
}

for tree in one two; do
  mkdir "$scratch/$tree"
  (cd "$repo" && git ls-files -z --cached | while IFS= read -r -d '' file; do
    if [ -f "$file" ]; then printf '%s\0' "$file"; fi
  done | tar --null -T - -cf -) | tar -C "$scratch/$tree" -xf -
  if [ -d "$repo/web/node_modules" ]; then cp -a "$repo/web/node_modules" "$scratch/$tree/web/"; fi
done

# The sealing tool, built for this machine from the first copy, keeps the
# seed and the round count of the tree; each copy gets an answer of its own.
(cd "$scratch/one" && run "$scratch/seal.log" cmake --preset release &&
  run "$scratch/seal.log" cmake --build --preset release --target flagcheck-seal)
(umask 077 && printf '%s\n' 'flag{the_first_of_two_answers_that_are_patched!}' >"$scratch/one.txt" &&
  printf '%s\n' 'flag{the_other_answer_whose_block_is_written!!!}' >"$scratch/two.txt")
read -r -a builds <<<"$(target_builds "$target")"
for tree in one two; do
  run "$scratch/seal.log" "$scratch/one/build/release/flagcheck-seal" "$scratch/$tree.txt" \
    "$scratch/$tree/src/util/puzzle_data.cpp"
  (cd "$scratch/$tree" && run "$scratch/$tree.log" cmake --preset "$preset" &&
    run "$scratch/$tree.log" cmake --build --preset "$preset" --target "${builds[@]}")
done

# patched BUILT: the first copy's BUILT with the second's block, as
# $scratch/patched/BUILT, checked against the second's.
mkdir "$scratch/patched" "$scratch/patched/web"
patched() {
  local first=$scratch/one/build/$preset/$1 second=$scratch/two/build/$preset/$1
  ! cmp -s "$first" "$second" || fail "$1: the two answers' builds are the same"
  PYTHONDONTWRITEBYTECODE=1 python3 - "$repo/tools" "$first" "$second" "$scratch/patched/$1" <<'EOF' ||
import sys
from pathlib import Path
sys.path.insert(0, sys.argv[1])
from handout.patch import difference_outside_block, read_block, write_block
first, second, out = map(Path, sys.argv[2:])
if (difference := difference_outside_block(first.read_bytes(), second.read_bytes())) is not None:
    sys.exit(f"{first} and {second}: {difference}")
write_block(first, read_block(second), out)
EOF
    fail "$1: the two builds differ outside the block, or it could not be written over (above)"
  cmp "$scratch/patched/$1" "$second" || fail "$1 with the other answer's block is not that answer's build"
  echo "patch identity: $1 ($preset): with the other answer's block, that answer's build"
}
for artifact in ${target_artifacts[$target]//,/ }; do
  built=${artifact%%:*}
  if [ "$built" = flagcheck.html ]; then
    patched web/flagcheck-page.wasm
    (cd "$scratch/one/web" && run "$scratch/page.log" node build.mjs "$scratch/patched/web/flagcheck-page.wasm" \
      "$scratch/patched/$built")
    cmp "$scratch/patched/$built" "$scratch/two/build/$preset/$built" ||
      fail "$built made from the patched program is not the other answer's"
    echo "patch identity: $built ($preset): made from the patched program, that answer's build"
  else
    patched "$built"
  fi
done
