#!/usr/bin/env bash
# Runs flagcheck-seal on answers and data sources that it must refuse: each
# refusal is one line and status 1, the data source is left as it was, and
# no temporary file stays behind. Then seals the three forms of answer.
# --help shows the usage on standard output.
#
#   seal_main_test.sh FLAGCHECK_SEAL DATA_SOURCE
set -euo pipefail
export LC_ALL=C
seal=$1 data_source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$data_source" "$scratch/puzzle_data.cpp"
original=$(sha256sum <"$data_source")
answer='flag{an_answer_for_the_sealing_tool_test_000001}'

# refused EXPECTED_LINE ANSWER_FILE DATA_SOURCE [COMMAND_PREFIX...]
refused() {
  local expected=$1 answer_file=$2 target=$3 status=0
  shift 3
  "$@" "$seal" "$answer_file" "$target" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$status" -eq 1 ] || fail "$answer_file into $target: status $status, not 1: $(cat "$scratch/err")"
  [ "$(cat "$scratch/err")" = "flagcheck-seal: $expected" ] ||
    fail "$answer_file into $target: said \"$(cat "$scratch/err")\", not \"flagcheck-seal: $expected\""
  [ ! -s "$scratch/out" ] || fail "$answer_file into $target: wrote to standard output"
  [ "$(sha256sum <"$scratch/puzzle_data.cpp")" = "$original" ] || fail "$answer_file into $target: the data source changed"
}

"$seal" --help >"$scratch/out" 2>"$scratch/err" || fail "--help: status $?"
head -n 1 "$scratch/out" | grep -qx 'usage: flagcheck-seal ANSWER_FILE DATA_SOURCE' && [ ! -s "$scratch/err" ] ||
  fail "--help did not show the usage on standard output: $(cat "$scratch/out" "$scratch/err")"

printf '%s\n' "$answer" >"$scratch/answer.txt"
printf '%s\n' "${answer:0:45}" >"$scratch/short.txt"
mkdir "$scratch/directory"
mkfifo "$scratch/fifo"
ln -s puzzle_data.cpp "$scratch/link.cpp"

refused "$scratch/directory is not a regular file" "$scratch/directory" "$scratch/puzzle_data.cpp"
refused "$scratch/fifo is not a regular file" "$scratch/fifo" "$scratch/puzzle_data.cpp"
refused "$scratch/short.txt has 45 characters; an answer is 48 printable ASCII characters, with or without a line end after them" \
  "$scratch/short.txt" "$scratch/puzzle_data.cpp"
refused "$scratch/fifo is not a regular file" "$scratch/answer.txt" "$scratch/fifo"
refused "$scratch/link.cpp is not a regular file" "$scratch/answer.txt" "$scratch/link.cpp"
refused "$scratch/directory is not a regular file" "$scratch/answer.txt" "$scratch/directory"
refused "cannot replace $scratch/missing.cpp: No such file or directory" "$scratch/answer.txt" "$scratch/missing.cpp"
echo '# notes' >"$scratch/notes.md"
refused "$scratch/notes.md is not puzzle data that flagcheck-seal wrote (src/util/puzzle_data.cpp)" \
  "$scratch/answer.txt" "$scratch/notes.md"
[ "$(cat "$scratch/notes.md")" = '# notes' ] || fail "a file that is no puzzle data was changed"
[ ! -e "$scratch/fifo.new" ] && [ ! -e "$scratch/directory.new" ] && [ -p "$scratch/fifo" ] ||
  fail "a refused data source was touched"

# A file of that name is not the tool's to overwrite or remove.
echo keep >"$scratch/puzzle_data.cpp.new"
refused "$scratch/puzzle_data.cpp.new is in the way" "$scratch/answer.txt" "$scratch/puzzle_data.cpp"
[ "$(cat "$scratch/puzzle_data.cpp.new")" = keep ] || fail "the file in the way was changed"
rm "$scratch/puzzle_data.cpp.new"

# A write that fails half way (the file size limit is below the source's).
limited() { (trap '' XFSZ; ulimit -f 1; exec "$@"); }
refused "cannot write $scratch/puzzle_data.cpp.new" "$scratch/answer.txt" "$scratch/puzzle_data.cpp" limited
[ ! -e "$scratch/puzzle_data.cpp.new" ] || fail "a failed write left puzzle_data.cpp.new behind"

# The three forms of answer; only 47 characters and LF warns.
printf '%s' "$answer" >"$scratch/bare.txt"
printf '%s\r\n' "$answer" >"$scratch/crlf.txt"
printf '%s\n' "${answer:0:47}" >"$scratch/lf47.txt"
for form in answer bare crlf lf47; do
  "$seal" "$scratch/$form.txt" "$scratch/puzzle_data.cpp" >"$scratch/out" 2>"$scratch/err" ||
    fail "$form.txt was refused: $(cat "$scratch/err")"
  if [ $form = lf47 ]; then
    grep -q "^flagcheck-seal: warning: $scratch/lf47.txt is 47 characters and LF" "$scratch/err" ||
      fail "no warning for 47 characters and LF: $(cat "$scratch/err")"
  else
    [ ! -s "$scratch/err" ] || fail "$form.txt: $(cat "$scratch/err")"
  fi
  [ "$(sha256sum <"$scratch/puzzle_data.cpp")" != "$original" ] || fail "$form.txt: the data source was not rewritten"
  [ ! -e "$scratch/puzzle_data.cpp.new" ] || fail "$form.txt: puzzle_data.cpp.new was left behind"
  original=$(sha256sum <"$scratch/puzzle_data.cpp")
done
echo "flagcheck-seal: refuses with one line and leaves nothing behind; seals every form of answer"
