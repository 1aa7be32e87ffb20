#!/usr/bin/env bash
# Checks tools/hand-out as an author meets it, with a cache of its own (the
# OpenSSL builds shared with the caller's).
#
# (What it must refuse, hand_out_refusals_test.sh checks in seconds.) A
# first hand-out interrupted while it copies the tree leaves nothing that
# stops the next. A first hand-out of every target, whose tools must all be
# here (answer saved with CR LF, a relative TMPDIR, an OUT_DIR named
# "-dist", an untracked answer file inside the checkout) builds and tests
# the sample puzzle, then hands out files that pass their checksums and
# BUILDINFO (against the files and apt's OpenSSL tarball), win with the
# answer and lose with another, hold no answer; the cache holds no answer
# either, its builds are reproducible (tools/check-reproducible.sh against
# them), and the checkout is as it was. A teams file hands out a puzzle a
# team, each checked against its own answer and another team's, their
# answers in the list alone. Two teams added late to that list
# (--keep-answers), with one of the three again, get files that lose with
# every earlier answer while the one keeps its answer, a list of all five,
# the author's note atop README.txt, zips that hold their folders, modes
# included, and are the same bytes when the folder is archived again, and
# SHA256SUMS signed with the author's key (its password given through a
# pipe and left nowhere) as README.txt says to check it. --whose names the
# team of every file and zip handed out to one, from copies that nothing
# here could run, and a file of another puzzle as no team's. Ctrl-C,
# at the start or in a step (a team's too), ends a run within 2 seconds,
# saying so, leaving nothing; a killed run's copy is removed by the next
# run. A second answer, of 47 characters and LF, reuses the sample puzzle's
# work (--targets linux-x86_64,wasm), the page's checks included, its zip
# beside its files. A failing test of another tree stops it, naming the step
# and the test, and --keep-logs keeps its logs. Its scratch directory, which
# holds its TMPDIR, its cache, its OUT_DIRs and its copies of the checkout,
# has a space and a letter beyond ASCII in its name, as an author's paths
# may.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d -t $'hand out \303\251.XXXXXX')
# An answer file kept inside the checkout, untracked, as an author might:
# nothing of it may reach the cache.
inside=$repo/untracked-answer-$$.txt
trap 'rm -rf "$scratch" "$inside"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$scratch"
mkdir tmp runs cache cache/flagcheck
# A relative TMPDIR, where the hand-out's private copies are seen. The
# runners of the files handed out, which run in other directories (Wine's
# server among them), have a TMPDIR of their own.
export TMPDIR=tmp
runs_tmp=$scratch/runs
openssl_cache=${XDG_CACHE_HOME:-$HOME/.cache}/flagcheck/openssl
mkdir -p "$openssl_cache"
ln -s "$openssl_cache" cache/flagcheck/openssl
export XDG_CACHE_HOME=$scratch/cache
kept=$scratch/cache/flagcheck/hand-out
hand_out=$repo/tools/hand-out
# shellcheck source=tools/driver-texts.sh
source "$repo/tools/driver-texts.sh"

# Drawn afresh, so that no file of the tree holds it: the cache, which holds
# a copy of the tree, must not.
answer="flag{$(od -An -N21 -tx1 /dev/urandom | tr -d ' \n')}"
printf '%s\r\n' "$answer" >answer.txt
# The second answer is 47 characters and LF, which the page is checked with.
second="${answer:0:45}$([ "${answer:45:1}" = 0 ] && echo 1 || echo 0)}"
printf '%s\n' "$second" >-second.txt
printf '%s\n' "$answer" >"$inside"

snapshot() {
  (cd "$repo" && git status --porcelain --untracked-files=all --ignored=no && git ls-files -z | xargs -0 sha256sum)
}
before=$(snapshot)
nothing_left() { [ -z "$(ls -A tmp)" ] || fail "$1 left $(ls -A tmp) in TMPDIR"; }

# --- Ctrl-C while a first hand-out copies the tree into the cache: the next
# hand-out takes over what it left.
set -m
"$hand_out" answer.txt -dist >out.log 2>&1 &
run=$!
set +m
for _ in $(seq 500); do compgen -G "$kept/*/src.new" >/dev/null && break; sleep 0.01; done
kill -INT -- "-$run"
wait "$run" || true
rm -rf -- -dist

# --- The first hand-out of this tree. What it will not build it says
# before it starts.
# A failure's cause is shown last, next to the verdict, where a log cut to
# its tail still holds it.
"$hand_out" answer.txt -dist >out.log 2>err || { cat out.log err >&2; fail "the first hand-out failed"; }
cat out.log err
[ "$(snapshot)" = "$before" ] || fail "the checkout changed"
nothing_left "the first hand-out"
grep -q '^hand-out: \[1/[0-9]* 0:[0-9][0-9]\] static: configure the sample puzzle$' out.log ||
  fail "the first step was not numbered, or not the sample puzzle's"
# Testing the page in three browsers alone takes minutes.
grep -q '^hand-out: \[[0-9]*/[0-9]* [0-9]*:[0-9][0-9]\] wasm: test: still at it$' out.log ||
  fail "a long step did not show that it was alive"
# The first hand-out's sample puzzle is where CI configures, builds and
# tests each target's preset, so every target must be made.
if grep '^hand-out: no ' out.log; then
  fail "the first hand-out skipped a target: tools/install-deps.sh all installs every target's tools"
fi
if grep -rqaF "${answer:5:40}" "$kept"; then fail "the cache holds the answer"; fi

# The target of a file handed out, from the table of targets.
# shellcheck source=tools/targets.sh
source "$repo/tools/targets.sh"
target_of() {
  local target artifact
  for target in "${target_names[@]}"; do
    for artifact in ${target_artifacts[$target]//,/ }; do
      # shellcheck disable=SC2053 # any name and version
      if [[ $1 == $(handed_out_name "$artifact" '*' '*') ]]; then echo "$target"; return; fi
    done
  done
}

# The command that runs a target's files ($1), in the array runner, as the
# hand-out's checks run them: qemu with the CPU that the kept build's tests
# ran on.
runner_of() {
  local builds=("$kept"/*/src/build/"${target_preset[$1]}")
  mapfile -d '' -t runner < <(cd "$repo/tools" && python3 -B -m handout.runners "$1" "${builds[0]}" "$scratch/wine")
}

# What a folder that a hand-out wrote ($1) must hold: what its SHA256SUMS
# names, SHA256SUMS, and the signature of it if the files are signed.
folder_files() {
  cut -d' ' -f3- "$1/SHA256SUMS"
  echo SHA256SUMS
  if [ -e "$1/SHA256SUMS.minisig" ]; then echo SHA256SUMS.minisig; fi
}

# Checks what a hand-out wrote to OUT_DIR ($1), its files named after $2,
# for an answer ($3), and that it loses with each other answer given after
# it and holds none of them. A signature is checked as README.txt tells
# players to.
check_handed_out() (
  local out=$1 name=$2 answer=$3
  cd -- "$out"
  shift 3
  export TMPDIR=$runs_tmp
  sha256sum --check --quiet SHA256SUMS || fail "$out: the checksums do not match"
  mapfile -t handed_out < <(cut -d' ' -f3- SHA256SUMS)
  [ "$(ls -A | sort)" = "$(folder_files . | sort)" ] || fail "$out holds files that SHA256SUMS does not: $(ls -A)"
  if [ -e SHA256SUMS.minisig ]; then
    verify=$(grep -x '    minisign -Vm SHA256SUMS -P [A-Za-z0-9+/=]*' README.txt) ||
      fail "$out: README.txt does not say how to check the signature"
    read -r -a verify <<<"$verify"
    "${verify[@]}" -q || fail "$out: the signature does not verify as README.txt says"
  fi
  [[ " ${handed_out[*]} " == *" README.txt "* && " ${handed_out[*]} " == *" BUILDINFO "* ]] ||
    fail "$out: no players' note or BUILDINFO in SHA256SUMS"
  artifacts=()
  for file in "${handed_out[@]}"; do [[ $file == "$name"-* ]] && artifacts+=("$file"); done
  [ -n "$(find . -maxdepth 1 -name "$name-*-linux-x86_64")" ] || fail "$out: no Linux binary named after $name"
  # The note and BUILDINFO name every file handed out, and no other.
  for file in "${artifacts[@]}"; do
    grep -qF "$file" README.txt || fail "$out: the players' note does not name $file"
  done
  for file in $(grep -oE "$name-[0-9.]+[-.][a-z0-9_.-]*[a-z0-9]" README.txt | sort -u); do
    [ -e "$file" ] || fail "$out: the players' note names $file, which is not handed out"
  done
  [ "$(sed -n '/^artifacts/,$p' BUILDINFO | tail -n +2)" = "$(sha256sum -- "${artifacts[@]}")" ] ||
    fail "$out: BUILDINFO's artifacts are not the files: $(cat BUILDINFO)"
  grep -qx "commit $(git -C "$repo" rev-parse HEAD)\(, with uncommitted changes\)\?" BUILDINFO ||
    fail "$out: BUILDINFO names another commit"
  for file in "${handed_out[@]}" SHA256SUMS; do
    for held in "$answer" "$@"; do
      if grep -q -a -F "${held:5:40}" "$file"; then fail "$out: $file holds an answer"; fi
    done
  done
  for artifact in "${artifacts[@]}"; do
    # The page is checked in Chromium by the hand-out; its module here.
    [[ $artifact != *.html ]] || continue
    target=$(target_of "$artifact")
    [ -n "$target" ] || fail "$out: $artifact is no target's"
    runner_of "$target"
    [[ "$("${runner[@]}" "./$artifact" <<<"$answer" | tail -n 1)" == *"$success_words" ]] ||
      fail "$out: $artifact rejects the answer"
    for other in "$@"; do
      [[ "$("${runner[@]}" "./$artifact" <<<"$other" | tail -n 1)" == *"$failure_words" ]] ||
        fail "$out: $artifact takes another answer"
    done
  done
)
# Checks that a zip ($1) holds what a hand-out wrote to a folder ($2), and
# nothing else, under one top folder ($3): the same bytes, executable the
# files that are so there (the Linux binaries among them), and the same zip
# again when the folder is archived again, elsewhere and later.
check_zip() (
  local zip=$1 folder=$2 top=$3
  mapfile -t files < <(folder_files "$folder")
  mkdir "$scratch/unzipped"
  python3 -m zipfile -e "$zip" "$scratch/unzipped"
  [ "$(ls -A "$scratch/unzipped")" = "$top" ] &&
    [ "$(ls -A "$scratch/unzipped/$top")" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
    fail "$zip holds $(python3 -m zipfile -l "$zip")"
  for file in "${files[@]}"; do
    cmp -s "$scratch/unzipped/$top/$file" "$folder/$file" || fail "$zip holds another $file than $folder"
  done
  rm -r "$scratch/unzipped"
  zipped=$(python3 -c 'import sys, zipfile
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    print("x" if entry.external_attr >> 16 & 0o100 else "-", entry.filename)' "$zip" | sort)
  [ "$zipped" = "$({ echo "x $top/"; for file in "${files[@]}"; do
    if [ -x "$folder/$file" ]; then echo "x $top/$file"; else echo "- $top/$file"; fi; done; } | sort)" ] ||
    fail "$zip's modes are not those of $folder: $zipped"
  grep -q -- '^x .*-linux-' <<<"$zipped" && ! grep -q -- '^- .*-linux-' <<<"$zipped" ||
    fail "$zip's Linux binaries are not executable: $zipped"
  mkdir -p "$scratch/again/$top"
  for file in "${files[@]}"; do cp -- "$folder/$file" "$scratch/again/$top/"; done
  (cd "$repo/tools" && python3 -B -c 'import os, sys
from pathlib import Path
from handout import archive
folder = Path(sys.argv[1])
archive.archive(folder, sorted(os.listdir(folder)), folder.name, Path(sys.argv[2]))' "$scratch/again/$top" "$scratch/again.zip")
  cmp -s "$scratch/again.zip" "$zip" || fail "$folder archived again is another zip than $zip"
  rm -r "$scratch/again" "$scratch/again.zip"
)
check_handed_out -dist flagcheck "$answer" "$second"
# Each target's build of the sample puzzle, kept, is what a clone of the
# commit elsewhere builds.
kept_trees=("$kept"/*/src)
[ ${#kept_trees[@]} -eq 1 ] || fail "the cache keeps ${#kept_trees[@]} trees"
TMPDIR=$runs_tmp "$repo/tools/check-reproducible.sh" --against "${kept_trees[0]}" || fail "the kept builds are not reproducible"
# OpenSSL is what apt serves, by the hash of its tarball.
mkdir apt
served=$(cd apt && "$repo/tools/pinned-openssl.sh" --download) || fail "apt does not serve the pinned OpenSSL"
tarball=${served%% *}
grep -qx "OpenSSL [0-9.]*, from $tarball, SHA-256 $(sha256sum <"apt/$tarball" | cut -d' ' -f1)" -- -dist/BUILDINFO ||
  fail "BUILDINFO's OpenSSL is not apt's $tarball: $(cat -- -dist/BUILDINFO)"
grep -q '^build tools: cmake version .*, ninja ' -- -dist/BUILDINFO &&
  grep -q '^wasm tools: wasm-opt version .*, Node v.*, esbuild .*, @bjorn3/browser_wasi_shim .*, fflate ' -- -dist/BUILDINFO ||
  fail "BUILDINFO does not name the tools that shaped the files: $(cat -- -dist/BUILDINFO)"

# --- A puzzle for each team, on every target: one team's answer given, two
# drawn from a format; names with a space, a comma and letters beyond ASCII.
format='flag{team_*************************************}'
printf 'first\t%s\r\nsecond team\n\n\303\211quipe, 3\n' "$answer" >teams.txt
"$hand_out" --teams teams.txt --answers-out answers.csv --flag-format "$format" teams >out.log 2>err ||
  { cat out.log err >&2; fail "the teams' hand-out failed"; }
cat out.log err
grep -q '^hand-out: \[[0-9]*/[0-9]* [0-9]*:[0-9][0-9]\] team 3 of 3, [^,]*quipe, 3: 2 done, about [0-9]*:[0-9][0-9] left$' out.log ||
  fail "the teams' progress shows no teams done and time left"
[ "$(stat -c %a answers.csv)" = 600 ] || fail "the list of answers can be read by others: $(stat -c %a answers.csv)"
mapfile -t rows <answers.csv
[ "${#rows[@]}" -eq 4 ] && [ "${rows[0]}" = team,answer ] && [ "${rows[1]}" = "first,$answer" ] &&
  [[ ${rows[2]} == 'second team,'* && ${rows[3]} == $'"\303\211quipe, 3",'* ]] || fail "the list of answers: $(cat answers.csv)"
team_answers=("$answer" "${rows[2]#*,}" "${rows[3]##*,}")
for drawn in "${team_answers[@]:1}"; do
  [[ $drawn =~ ^flag\{team_[A-Za-z0-9_]{37}\}$ ]] || fail "a drawn answer is not of the format: $drawn"
done
[ "${team_answers[1]}" != "${team_answers[2]}" ] || fail "two teams drew one answer"
[ "$(ls teams | sort)" = "$(printf '%s\n' first 'second team' $'\303\211quipe, 3' | sort)" ] ||
  fail "the teams' folders: $(ls teams)"
for i in 0 1 2; do
  team=$(sed -n "$((i + 1))p" <<<"$(printf '%s\n' first 'second team' $'\303\211quipe, 3')")
  check_handed_out "teams/$team" flagcheck "${team_answers[i]}" "${team_answers[(i + 1) % 3]}"
done
# The answers are in the list alone: in no team's files, no log, no cache.
for drawn in "${team_answers[@]}"; do
  if grep -rqaF "${drawn:10:37}" teams "$kept" tmp out.log err; then fail "a team's answer was left outside the list"; fi
done
nothing_left "the teams' hand-out"

# --- Two teams come late, added to the three with the list of answers,
# zipped and signed, with the author's note: one of the three, named again,
# keeps its answer; each new team draws one of its own, and its files lose
# with every earlier team's answer. The key's password comes through a
# pipe, as from a script, and is nowhere after.
late_names=('second team' late $'\303\251quipe 5')
printf '%s\n' "${late_names[@]}" >late.txt
printf 'Good luck, latecomers!\n\tEach team has a puzzle of its own.\n' >note.txt
password="the author's $(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
mkdir key
printf '%s\n%s\n' "$password" "$password" | minisign -G -s "key/author key" -p "key/author key.pub" >/dev/null
public_key=$(sed -n 2p "key/author key.pub")
"$hand_out" --teams late.txt --keep-answers answers.csv --answers-out answers-late.csv --flag-format "$format" \
  --archive --note note.txt --sign "key/author key" late <<<"$password" >out.log 2>err ||
  { cat out.log err >&2; fail "the late teams' hand-out failed"; }
cat out.log err
if grep -rqaF "$password" late tmp "$kept" out.log err; then fail "the key's password was left in a file"; fi
# The three rows as they were, then the new teams'.
mapfile -t late_rows <answers-late.csv
[ "${#late_rows[@]}" -eq 6 ] && [ "$(printf '%s\n' "${late_rows[@]:0:4}")" = "$(cat answers.csv)" ] &&
  [[ ${late_rows[4]} == "${late_names[1]},"* && ${late_rows[5]} == "${late_names[2]},"* ]] ||
  fail "the list of answers with the late teams: $(cat answers-late.csv)"
late_answers=("${team_answers[1]}" "${late_rows[4]#*,}" "${late_rows[5]#*,}")
for drawn in "${late_answers[@]:1}"; do
  [[ $drawn =~ ^flag\{team_[A-Za-z0-9_]{37}\}$ ]] || fail "a late team's answer is not of the format: $drawn"
  [[ " ${team_answers[*]} " != *" $drawn "* ]] || fail "a late team drew an earlier team's answer"
done
[ "${late_answers[1]}" != "${late_answers[2]}" ] || fail "the late teams drew one answer"
[ "$(ls late)" = "$(for team in "${late_names[@]}"; do printf '%s\n' "$team" "$team.zip"; done | sort)" ] ||
  fail "the late teams' folders: $(ls late)"
for i in 0 1 2; do
  team=${late_names[i]}
  if [ "$i" -eq 0 ]; then
    check_handed_out "late/$team" flagcheck "${late_answers[0]}" "${late_answers[@]:1}"
  else
    check_handed_out "late/$team" flagcheck "${late_answers[i]}" "${team_answers[@]}" "${late_answers[3 - i]}"
  fi
  [[ $(cat "late/$team/README.txt") == "$(cat note.txt; echo; cat teams/first/README.txt)"* ]] ||
    fail "late/$team/README.txt is not the note, a blank line and the players' note"
  grep -qxF "    $public_key" "late/$team/README.txt" || fail "late/$team/README.txt gives another public key"
  minisign -V -q -p "key/author key.pub" -x "late/$team/SHA256SUMS.minisig" -m "late/$team/SHA256SUMS" ||
    fail "late/$team's SHA256SUMS is not signed with the author's key"
  check_zip "late/$team.zip" "late/$team" "$team"
done
for drawn in "${late_answers[@]}"; do
  if grep -rqaF "${drawn:10:37}" late "$kept" tmp out.log err; then fail "a team's answer was left outside the list"; fi
done
nothing_left "the late teams' hand-out"

# --- Ctrl-C, to the run's process group as from a terminal: at the start,
# in a step, from the moment it begins (when the line that shows it alive
# is starting too) to when it is at work, and while OUT_DIR is written. It
# ends within 2 seconds, with one line and nothing left, rather than when
# the step would have ended.
interrupt_when() {
  local pattern=$1 after=$2 started status
  shift 2
  set -m
  "$hand_out" --targets linux-x86_64 "$@" out >out.log 2>&1 &
  local run=$!
  set +m
  if [ -n "$pattern" ]; then
    for _ in $(seq 6000); do grep -q -- "$pattern" out.log && break; sleep 0.01; done
    grep -q -- "$pattern" out.log || fail "the run never came to \"$pattern\": $(cat out.log)"
  fi
  sleep "$after"
  started=$(date +%s%N)
  kill -INT -- "-$run"
  status=0
  wait "$run" || status=$?
  took_ms=$((($(date +%s%N) - started) / 1000000))
  if [ "$status" -eq 0 ] && [ -n "${may_finish:-}" ]; then
    echo "hand-out finished before a Ctrl-C $after s into \"$pattern\""
    rm -rf out "${answers:-}"
    return 1
  fi
  [ "$status" -eq 130 ] || fail "an interrupted hand-out ended with status $status: $(cat out.log)"
  echo "hand-out interrupted ${pattern:+$after s into \"$pattern\" }ended in $took_ms ms"
  [ "$took_ms" -le 2000 ] || fail "an interrupted hand-out took $took_ms ms to end: $(cat out.log)"
  [ ! -e out ] || fail "an interrupted hand-out left OUT_DIR"
  [ ! -e answers-2.csv ] || fail "an interrupted hand-out left the list of answers"
  tail -n 1 out.log | grep -qx "hand-out: interrupted; nothing was written to out${answers:+ or $answers}" ||
    fail "an interrupted hand-out did not say so last: $(tail -n 3 out.log)"
  nothing_left "an interrupted hand-out"
}
answers=''
interrupt_when '' 0.5 -- -second.txt
# Patched into the kept build, an answer's files are made and checked in
# well under a second: the interruptions come within it.
for after in 0 0 0 0.05 0.1; do interrupt_when 'linux-x86_64: [a-z]* with the answer' "$after" -- -second.txt; done
for after in 0 0.05; do interrupt_when 'linux-x86_64: check with the answer' "$after" -- -second.txt; done
# Writing OUT_DIR runs many short programs, one of which a Ctrl-C is likely
# to meet.
for after in 0 0 0; do interrupt_when ' write out$' "$after" -- -second.txt; done
# With --teams: amid a team's work, and while the list of answers is written.
answers=answers-2.csv
for after in 0 0.3; do interrupt_when 'team 2 of 3' "$after" --teams teams.txt --answers-out "$answers"; done
# That step may end before the Ctrl-C comes: then the run has finished, and
# is made again.
for _ in 1 2; do
  for try in 1 2 3 4 5; do
    may_finish=1 interrupt_when 'write the list of answers$' 0 --teams teams.txt --answers-out "$answers" && break
    [ "$try" -lt 5 ] || fail "five hand-outs wrote the list of answers before a Ctrl-C came"
  done
done

# --- Killed outright in a step: its copy stays, until the next run.
"$hand_out" --targets linux-x86_64 -- -second.txt out >out.log 2>&1 &
run=$!
for _ in $(seq 600); do grep -q 'linux-x86_64: [a-z]* with the answer' out.log && break; sleep 0.1; done
kill -KILL "$run"
wait "$run" || true
left=$(ls -A tmp)
[ -n "$left" ] || fail "a killed hand-out left no copy to remove"
rm -rf out

# --- A second answer: the sample puzzle's work is reused.
"$hand_out" --name puzzle-2 --targets linux-x86_64,wasm --archive -- -second.txt second >out.log 2>err ||
  { cat out.log err >&2; fail "a second answer failed"; }
cat out.log err
grep -q '^hand-out: static: the sample puzzle.s build and tests are reused' out.log ||
  fail "the second answer reused nothing"
if grep -q 'the sample puzzle$\|: test$' out.log; then
  fail "the second answer built or tested the sample puzzle again"
fi
nothing_left "the second answer, after a killed run,"
# Nothing of the killed run goes on writing, into this run's output or elsewhere.
[ "$(grep -o '^hand-out: \[[0-9]*/[0-9]*' out.log | cut -d/ -f2 | sort -u | wc -l)" -eq 1 ] ||
  fail "lines of another run among the second answer's: $(grep '^hand-out: \[' out.log)"
# Its zip lies beside its files.
check_zip second/puzzle-2.zip second puzzle-2
mv second/puzzle-2.zip .
check_handed_out second puzzle-2 "$second" "$answer"
handed=(second/puzzle-2-*)
[ ${#handed[@]} -eq 3 ] || fail "--targets linux-x86_64,wasm handed out $(ls second)"

# --- --whose names the team of every file handed out to one, and never runs
# it: it is given copies that cannot be run, without execute permission and
# with nothing on PATH but python3 and openssl, out of reach of every
# runtime. The second answer's files are no team's.
mkdir found nobin
ln -s "$(python3 -c 'import sys; print(sys.executable)')" nobin/python3
ln -s "$(command -v openssl)" nobin/openssl
for folder in teams/* late/*/; do
  team=$(basename "$folder")
  mkdir -p "found/$team"
  for file in "$folder"/flagcheck-*; do
    copy=$scratch/found/$team/$(basename "$file")
    cp -- "$file" "$copy"
    chmod a-x -- "$copy"
    said=$(PATH=$scratch/nobin "$hand_out" --whose "$copy" answers-late.csv) || fail "--whose $copy: status $?"
    [ "$said" = "$copy is $team's" ] || fail "--whose $copy said: $said"
    # No runtime could have run it here.
    [[ $copy != *.html ]] || continue
    runner_of "$(target_of "$copy")"
    if PATH=$scratch/nobin "${runner[@]}" "$copy" <<<"$answer" >/dev/null 2>&1; then fail "$copy can be run"; fi
  done
done
# A team's zip, as --archive wrote it, is the team's too.
for zip in late/*.zip; do
  team=$(basename "$zip" .zip)
  said=$(PATH=$scratch/nobin "$hand_out" --whose "$zip" answers-late.csv) || fail "--whose $zip: status $?"
  [ "$said" = "$zip is $team's" ] || fail "--whose $zip said: $said"
done
for file in second/puzzle-2-*; do
  status=0
  said=$("$hand_out" --whose "$file" answers-late.csv) || status=$?
  [ "$status" -eq 1 ] && [ "$said" = "$file is no team's of answers-late.csv" ] ||
    fail "--whose $file, of no team, said \"$said\" with status $status"
done

# --- Its terminal closed, its output a closed pipe, its files edited while
# it runs.
python3 "$repo/tests/hand_out_ends_test.py" "$repo" -second.txt "$scratch" || fail "a hand-out ended badly"

# --- A copy of the checkout in which one test of the static build fails,
# with an answer of 47 characters and LF.
mkdir broken
(cd "$repo" && git ls-files -z | tar --null -T - -cf -) | tar -C broken -xf -
printf '#!/bin/sh\nexit 1\n' >broken/tests/flagcheck_hardening_test.sh
printf '%s\n' "${answer:0:47}" >lf47.txt
if broken/tools/hand-out --keep-logs logs lf47.txt out >out.log 2>err; then fail "handed out with a failing test"; fi
[ ! -e out ] || fail "a failing test still wrote OUT_DIR"
tail -n 2 err | head -n 1 | grep -qx 'hand-out: step "static: test" failed; failing tests: flagcheck_hardening' ||
  fail "a failing test was not named: $(tail -n 2 err)"
tail -n 1 err | grep -q 'the logs are in logs$' || fail "the logs' place was not named: $(tail -n 1 err)"
grep -q '^hand-out: ctest --preset static .*ended with status [1-9]' err || fail "the command that failed was not named"
grep -q flagcheck_hardening logs/*-static--test.log || fail "--keep-logs kept no log of the failing step: $(ls logs)"
grep -q "^hand-out: warning: lf47.txt is 47 characters and LF" err || fail "no warning for 47 characters and LF"
head -n 1 out.log | grep -q '^hand-out: no windows-x86_64: a Windows console cannot type' ||
  fail "the .exe that is not made was not named before the builds: $(head -n 1 out.log)"
nothing_left "a failing test"
if [ -d "$scratch/wine" ]; then TMPDIR=$runs_tmp WINEPREFIX=$scratch/wine /usr/lib/wine/wineserver -k || true; fi
echo "hand-out: first answer, interruptions, a killed run, a second answer and a failing test checked"
