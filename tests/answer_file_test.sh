#!/usr/bin/env bash
# tools/hand-out's check of the answer file (tools/answer-file.sh) against
# the cases that the sealing tool's test reads too; then what only a file,
# not its bytes, can be.
#
#   answer_file_test.sh ANSWER_FILE_SH CASES
set -euo pipefail
export LC_ALL=C
# shellcheck source=tools/answer-file.sh
source "$1"
cases=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Writes the bytes that the pieces of a case stand for to $scratch/answer.
write_bytes() {
  local piece base count hex i format=''
  for piece in "$@"; do
    base=${piece%\**} count=1
    [ "$base" = "$piece" ] || count=${piece##*\*}
    case $base in
      LF) hex=0a ;;
      CR) hex=0d ;;
      0x??) hex=${base#0x} ;;
      ?) hex=$(printf '%02x' "'$base") ;;
      *) echo "no such piece: $piece" >&2; exit 2 ;;
    esac
    for ((i = 0; i < count; i++)); do format+="\\x$hex"; done
  done
  printf "$format" >"$scratch/answer"
}

# outcome FILE: what check_answer_file makes of it, as the cases write it.
outcome() {
  if check_answer_file "$1"; then
    [ "$answer_typed" -eq 48 ] && echo accepted || echo "accepted for LF Enter only"
  else
    echo "$answer_refusal"
  fi
}

count=0
while IFS= read -r line; do
  [ -n "$line" ] && [ "${line:0:1}" != "#" ] || continue
  spelled=${line%% | *} expected=${line#* | }
  [ "$spelled" != "$line" ] || spelled='' expected=${line#| }
  read -r -a pieces <<<"$spelled"
  write_bytes "${pieces[@]}"
  [[ $spelled != "0xef 0xbb 0xbf"* ]] || expected="has 0xef at byte 1, which is not a printable ASCII character"
  [ "$expected" = accepted ] || [ "$expected" = "accepted for LF Enter only" ] ||
    expected="$scratch/answer $expected"
  got=$(outcome "$scratch/answer")
  [ "$got" = "$expected" ] || fail "$spelled: said \"$got\", not \"$expected\""
  count=$((count + 1))
done <"$cases"
[ "$count" -gt 0 ] || fail "no case in $cases"

mkdir "$scratch/directory"
mkfifo "$scratch/fifo"
touch "$scratch/file"
for case in "$scratch/directory|$scratch/directory is not a regular file" \
            "$scratch/fifo|$scratch/fifo is not a regular file" \
            "/dev/null|/dev/null is not a regular file" \
            "$scratch/missing|cannot read $scratch/missing: No such file or directory" \
            "$scratch/file/answer|cannot read $scratch/file/answer: Not a directory"; do
  got=$(outcome "${case%%|*}")
  [ "$got" = "${case#*|}" ] || fail "${case%%|*}: said \"$got\", not \"${case#*|}\""
done

[ "$failures" -eq 0 ] || exit 1
echo "answer-file.sh agrees with every case"
