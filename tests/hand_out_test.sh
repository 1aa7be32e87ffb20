#!/usr/bin/env bash
# Checks tools/hand-out as an author meets it. What it must refuse (a bad
# answer file, an OUT_DIR that is not empty, not a directory or not
# writable) it refuses in one line, in under a second, building and writing
# nothing. An interrupted run leaves neither its copy nor OUT_DIR behind. A
# failing test stops it, and its last lines name the step and the test; that
# run has an answer of 47 characters and LF, and says before it builds that
# it makes no flagcheck.exe for it. Then one whole hand-out, of an answer
# saved with CR LF: the checksums hold, each binary wins with that answer
# and loses with another, the answer is in no file handed out, the players'
# note is there and in SHA256SUMS, and the checkout is as it was. (The other
# forms of answer file go through tests/answer_file_test.cpp and
# tests/seal_main_test.sh, which read and seal them as the hand-out does.)
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The hand-out's private copies go here, to be seen.
mkdir "$scratch/tmp"
export TMPDIR=$scratch/tmp

answer='flag{a_sample_answer_for_the_hand_out_test_0001}'
printf '%s\r\n' "$answer" >"$scratch/answer.txt"
wrong=${answer/0001/0002}

snapshot() {
  (cd "$repo" && git status --porcelain --untracked-files=all --ignored=no && git ls-files -z | xargs -0 sha256sum)
}
before=$(snapshot)

# --- Refusals: one line each, in under a second, and nothing made.
printf '%s' "${answer:0:40}" >"$scratch/short.txt"
printf '%s\177\n' "${answer:0:47}" >"$scratch/del.txt"
printf '%s\r\n' "${answer:0:47}" >"$scratch/crlf47.txt"
mkdir "$scratch/directory" "$scratch/used"
echo "an earlier puzzle's page" >"$scratch/used/flagcheck-1.0.0.html"
refusals=(
  "$scratch/short.txt|$scratch/out|short.txt has 40 characters"
  "$scratch/del.txt|$scratch/out|del.txt has 0x7f at byte 48"
  "$scratch/crlf47.txt|$scratch/out|crlf47.txt has 47 characters and CR LF"
  "$scratch/missing.txt|$scratch/out|cannot read $scratch/missing.txt"
  "$scratch/directory|$scratch/out|directory is not a regular file"
  "$scratch/answer.txt|$scratch/used|used is not empty"
  "$scratch/answer.txt|$scratch/short.txt|short.txt is not a directory"
  # No one can make a directory there, root neither.
  "$scratch/answer.txt|/proc/flagcheck-hand-out-test|cannot make /proc/flagcheck-hand-out-test"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r answer_file out_dir expected <<<"$refusal"
  start=$(date +%s%N)
  if "$repo/tools/hand-out" "$answer_file" "$out_dir" >"$scratch/out.log" 2>"$scratch/err"; then
    fail "handed out $answer_file to $out_dir"
  fi
  took_ms=$((($(date +%s%N) - start) / 1000000))
  [ "$(wc -l <"$scratch/err")" -eq 1 ] && [ ! -s "$scratch/out.log" ] ||
    fail "refusing $answer_file to $out_dir took more than one line: $(cat "$scratch/out.log" "$scratch/err")"
  grep -qF "$expected" "$scratch/err" || fail "refusing $answer_file to $out_dir: \"$(cat "$scratch/err")\" says nothing of \"$expected\""
  [ "$took_ms" -lt 1000 ] || fail "refusing $answer_file to $out_dir took $took_ms ms"
  [ ! -e "$scratch/out" ] && [ -z "$(ls -A "$TMPDIR")" ] && [ "$(ls -A "$scratch/used")" = flagcheck-1.0.0.html ] ||
    fail "refusing $answer_file to $out_dir still made something"
done

# --- Interrupted while it builds: nothing stays. (A job of its own, as
# from a shell, so that SIGINT is not ignored in it.)
set -m
"$repo/tools/hand-out" "$scratch/answer.txt" "$scratch/out" >"$scratch/out.log" 2>&1 &
hand_out=$!
set +m
for _ in $(seq 600); do
  grep -q '^hand-out: seal the puzzle data' "$scratch/out.log" && break
  sleep 0.1
done
sleep 2
kill -TERM "$hand_out"
status=0
wait "$hand_out" || status=$?
[ "$status" -eq 143 ] || fail "an interrupted hand-out ended with status $status: $(cat "$scratch/out.log")"
[ ! -e "$scratch/out" ] && [ -z "$(ls -A "$TMPDIR")" ] || fail "an interrupted hand-out left $(ls -A "$scratch/out" "$TMPDIR")"

# --- A copy of the checkout in which one test of the static build fails,
# with an answer of 47 characters and LF.
mkdir "$scratch/broken"
(cd "$repo" && git ls-files -z | tar --null -T - -cf -) | tar -C "$scratch/broken" -xf -
printf '#!/bin/sh\nexit 1\n' >"$scratch/broken/tests/install_test.sh"
printf '%s\n' "${answer:0:47}" >"$scratch/lf47.txt"
if "$scratch/broken/tools/hand-out" "$scratch/lf47.txt" "$scratch/out" >"$scratch/out.log" 2>"$scratch/err"; then
  fail "handed out with a failing test"
fi
[ ! -e "$scratch/out" ] || fail "a failing test still wrote $scratch/out"
tail -n 2 "$scratch/err" | head -n 1 | grep -qx 'hand-out: step "static: test" failed; failing tests: install' ||
  fail "a failing test was not named: $(tail -n 2 "$scratch/err")"
grep -q "^hand-out: warning: $scratch/lf47.txt is 47 characters and LF" "$scratch/err" || fail "no warning for 47 characters and LF"
head -n 1 "$scratch/out.log" | grep -q '^hand-out: no flagcheck.exe: a Windows console cannot type' ||
  fail "the .exe that is not made was not named before the builds: $(head -n 1 "$scratch/out.log")"
rm -rf "$scratch/broken"

# --- The whole hand-out. What it will not build it says before it starts.
"$repo/tools/hand-out" "$scratch/answer.txt" "$scratch/dist" | tee "$scratch/out.log"
[ "$(snapshot)" = "$before" ] || fail "the checkout changed"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the hand-out left $(ls -A "$TMPDIR")"
first_step=$(grep -n '^hand-out: seal the puzzle data' "$scratch/out.log" | cut -d: -f1)
[ "$(head -n "$first_step" "$scratch/out.log" | grep '^hand-out: no ' | sort -u)" = \
  "$(grep '^hand-out: no ' "$scratch/out.log" | sort -u)" ] || fail "a skipped artifact was named only after the builds"

cd "$scratch/dist"
sha256sum --check --quiet SHA256SUMS || fail "the checksums do not match"
mapfile -t handed_out < <(cut -d' ' -f3- SHA256SUMS)
[ "$(ls -A | sort)" = "$(printf '%s\n' "${handed_out[@]}" SHA256SUMS | sort)" ] ||
  fail "OUT_DIR holds files that SHA256SUMS does not: $(ls -A)"
[[ " ${handed_out[*]} " == *" README.txt "* ]] || fail "no players' note in SHA256SUMS"
artifacts=()
for file in "${handed_out[@]}"; do [ "$file" = README.txt ] || artifacts+=("$file"); done
[ -n "$(find . -maxdepth 1 -name 'flagcheck-*-linux-x86_64')" ] || fail "no Linux binary"
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  [ -n "$(find . -maxdepth 1 -name 'flagcheck-*-linux-aarch64')" ] || fail "no ARM64 Linux binary"
fi
# The note names every file handed out, and no other.
for file in "${artifacts[@]}"; do grep -qF "$file" README.txt || fail "the players' note does not name $file"; done
for file in $(grep -oE 'flagcheck-[0-9.]+[-.][a-z0-9_.-]*[a-z0-9]' README.txt | sort -u); do
  [ -e "$file" ] || fail "the players' note names $file, which is not handed out"
done
for file in "${handed_out[@]}" SHA256SUMS; do
  if grep -q -a -F "${answer:5:42}" "$file"; then fail "$file holds the answer"; fi
done

# The page, with the answer and a one-character change of it, in Chromium;
# what piped input gives, from the module handed out beside it.
for artifact in "${artifacts[@]}"; do
  [[ $artifact == *.html ]] || continue
  [ -d "$repo/web/node_modules" ] || (cd "$repo/web" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
  FLAGCHECK_PAGE=$PWD/$artifact FLAGCHECK_PROGRAM=$PWD/${artifact%.html}-wasm32-wasi.wasm \
    FLAGCHECK_ANSWER=$scratch/answer.txt node --test "$repo/web/test/page_test.mjs" \
    >"$scratch/page.log" 2>&1 || { cat "$scratch/page.log" >&2; fail "$artifact failed in Chromium"; }
done

# Runs one binary with an input; prints its last line of output.
verdict() {
  case $1 in
    *.exe) "$repo/tests/wine.sh" "$scratch/wine" "./$1" ;;
    *-linux-aarch64) qemu-aarch64 "./$1" ;;
    *.wasm) "$repo/tests/wasi.mjs" "./$1" ;;
    *) "./$1" ;;
  esac <<<"$2" | tail -n 1
}
for artifact in "${artifacts[@]}"; do
  [[ $artifact != *.html ]] || continue
  [[ "$(verdict "$artifact" "$answer")" == *"You got it!" ]] || fail "$artifact rejects the answer"
  [[ "$(verdict "$artifact" "$wrong")" == *"Try again!" ]] || fail "$artifact accepts a wrong answer"
done
if [ -d "$scratch/wine" ]; then WINEPREFIX=$scratch/wine /usr/lib/wine/wineserver -k || true; fi
echo "hand-out: ${handed_out[*]} checked"
