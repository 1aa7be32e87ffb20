#!/usr/bin/env bash
# Checks the note handed out to players (tools/players-note.sh) for each
# target alone and for all of them: it names every file handed out and no
# other, shows no tag or placeholder, and a note for Windows alone speaks of
# no other machine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/targets.sh
source "$repo/tools/targets.sh"
# shellcheck source=tools/players-note.sh
source "$repo/tools/players-note.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

files_of() {
  local artifact
  for artifact in ${target_artifacts[$1]//,/ }; do handed_out_name "$artifact" puzzle-1 9.8.7; done
}

for handed in "${target_names[@]}" "${target_names[*]}"; do
  # shellcheck disable=SC2086 # a list of targets
  note=$(players_note puzzle-1 9.8.7 48 $handed)
  for target in "${target_names[@]}"; do
    for file in $(files_of "$target"); do
      if [[ " $handed " == *" $target "* ]]; then
        grep -qF -- "$file" <<<"$note" || fail "the note for $handed does not name $file"
      elif grep -qF -- "$file" <<<"$note"; then
        fail "the note for $handed names $file, which is not handed out"
      fi
    done
  done
  if grep -E '^targets: |@' <<<"$note"; then fail "the note for $handed shows a tag or a placeholder"; fi
done
note=$(players_note puzzle-1 9.8.7 48 windows-x86_64)
if grep -Ei 'linux|uname|android|termux|mac\b|wasm|browser' <<<"$note"; then
  fail "the note for Windows alone speaks of other machines"
fi
echo "players' note: the files of each target alone and of all, and nothing else"
