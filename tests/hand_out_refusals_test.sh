#!/usr/bin/env bash
# Checks that tools/hand-out refuses what it must in one line, in under a
# second, making nothing: bad answer files, OUT_DIRs and options. A name
# that starts with "-" is a name, an empty one names nothing, and a link to
# a directory is looked into. Nothing is built, so it runs in seconds.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$scratch"
mkdir tmp
export TMPDIR=tmp
hand_out=$repo/tools/hand-out
nothing_left() { [ -z "$(ls -A tmp)" ] || fail "$1 left $(ls -A tmp) in TMPDIR"; }

answer="flag{$(od -An -N21 -tx1 /dev/urandom | tr -d ' \n')}"
printf '%s\r\n' "$answer" >answer.txt

# --- Refusals: one line each, in under a second, and nothing made.
printf '%s' "${answer:0:40}" >short.txt
printf '%s\177\n' "${answer:0:47}" >del.txt
printf '%s\r\n' "${answer:0:47}" >crlf47.txt
mkdir directory ./-used
echo "an earlier puzzle's page" >-used/flagcheck-1.0.0.html
ln -s -- -used full-link
refusals=(
  "short.txt|out|short.txt has 40 characters"
  "del.txt|out|del.txt has 0x7f at byte 48"
  "crlf47.txt|out|crlf47.txt has 47 characters and CR LF"
  "missing.txt|out|cannot read missing.txt"
  "directory|out|directory is not a regular file"
  "answer.txt|-used|-used is not empty"
  "answer.txt|short.txt|short.txt is not a directory"
  "answer.txt|full-link|full-link is not empty"
  "answer.txt||OUT_DIR is an empty name"
  "--keep-logs= answer.txt|out|--keep-logs is an empty name"
  # No one can make a directory there, root neither.
  "answer.txt|/proc/flagcheck-hand-out-test|cannot make /proc/flagcheck-hand-out-test"
  "--targets=linux-x86_64,mips answer.txt|out|no target mips"
  "--keep-logs out answer.txt|out|is OUT_DIR"
  "--keep-logs -used answer.txt|out|-used is not empty"
  "--fast answer.txt|out|unknown option --fast"
  "--name=../up answer.txt|out|--name ../up is no safe file name"
  "--name .hidden answer.txt|out|--name .hidden is no safe file name"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r arguments out_dir expected <<<"$refusal"
  read -r -a arguments <<<"$arguments"
  start=$(date +%s%N)
  if "$hand_out" "${arguments[@]}" "$out_dir" >out.log 2>err; then fail "handed out ${arguments[*]} to $out_dir"; fi
  took_ms=$((($(date +%s%N) - start) / 1000000))
  [ "$(wc -l <err)" -eq 1 ] && [ ! -s out.log ] ||
    fail "refusing ${arguments[*]} to $out_dir took more than one line: $(cat out.log err)"
  grep -qF -- "$expected" err ||
    fail "refusing ${arguments[*]} to $out_dir: \"$(cat err)\" says nothing of \"$expected\""
  [ "$took_ms" -lt 1000 ] || fail "refusing ${arguments[*]} to $out_dir took $took_ms ms"
  [ ! -e out ] && [ "$(ls -A -- -used)" = flagcheck-1.0.0.html ] || fail "refusing ${arguments[*]} still made something"
  nothing_left "refusing ${arguments[*]}"
done
"$hand_out" --help | head -n 1 | grep -q '^usage: tools/hand-out \[--name NAME\] \[--targets LIST\]' || fail "--help shows no usage"
