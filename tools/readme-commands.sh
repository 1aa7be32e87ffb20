#!/usr/bin/env bash
# Prints the commands the documentation gives under a marker comment: the
# lines of the fenced sh block after the `<!-- NAME-command ... -->` line,
# for each NAME in the order given. The README holds the run and test
# commands, doc/development.md the ci block. .ci/run and
# tests/fresh_machine_test.sh run what it prints, so that the documentation
# cannot drift from what works.
#
#   tools/readme-commands.sh NAME...      (NAME: run, test or ci)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: tools/readme-commands.sh NAME..." >&2; exit 2; }
root=$(dirname "$0")/..
pages=("$root/README.md" "$root/doc/development.md")
for name in "$@"; do
  block=$(awk -v marker="<!-- $name-command" '
    index($0, marker) == 1 { armed = 1; next }
    armed && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "${pages[@]}")
  [ -n "$block" ] || { echo "readme-commands: no $name command in README.md or doc/development.md" >&2; exit 1; }
  printf '%s\n' "$block"
done
