#!/usr/bin/env bash
# Checks that tools/mask.sh hides every run of 12 characters of an answer
# however a test printed it (as it is, regex-escaped, quoted, as UTF-16,
# changed in one character), and of another team's answer, one a line of the
# secrets, and leaves the rest of each line as it was.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/mask.sh
source "$repo/tools/mask.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Characters that escaping and quoting change, among others.
answer='flag{mask.me"if\you(can)*see+this?[it]^leaks|$}!'
other='flag{another_team_s_answer_of_forty-eight_chars}'
printf '%s\n%s' "$other" "$answer" >"$scratch/secret"
escaped=$(printf '%s' "$answer" | sed 's/[][\\.*+?^${}()|"]/\\&/g')
changed=${answer:0:20}X${answer:21}
{
  printf 'before %s after\n' "$answer"
  printf 'pattern: %s\n' "$escaped"
  printf 'json: "%s"\n' "$(printf '%s' "$answer" | sed 's/[\\"]/\\&/g')"
  printf 'wide: '; printf '%s' "$answer" | iconv -f ASCII -t UTF-16LE; printf '\n'
  printf 'changed: %s\n' "$changed"
  printf 'other: %s\n' "$other"
  printf 'nothing of it here\n'
} >"$scratch/log"
mask "$scratch/secret" "$scratch/log" >"$scratch/masked"

# No run of 12 of the answer's characters is left, whatever stood between them.
bare=$(tr -d '\\\000' <"$scratch/masked")
for secret in "$answer" "$other"; do
  plain=$(printf '%s' "$secret" | tr -d '\\')
  for ((i = 0; i + 12 <= ${#plain}; i++)); do
    piece=${plain:i:12}
    if grep -qF -- "$piece" <<<"$bare"; then fail "'$piece' of an answer is left: $bare"; fi
  done
done
# The rest of every line is as it was.
mapfile -t lines <"$scratch/masked"
[[ ${lines[0]} == "before "*" after" ]] || fail "the text around the answer changed: ${lines[0]}"
[[ ${lines[1]} == "pattern: "* && ${lines[2]} == 'json: "'*'"' ]] || fail "the labels changed: ${lines[1]} ${lines[2]}"
[ "${lines[-1]}" = 'nothing of it here' ] || fail "a line without the answer changed: ${lines[-1]}"
echo "mask: the answers hidden as they are, escaped, quoted, as UTF-16 and changed in one character"
