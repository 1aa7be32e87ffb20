#!/usr/bin/env bash
# Checks that tools/hand-out refuses what it must in one line, in a moment,
# making nothing, and that --check refuses each of them with the
# same line: bad answer files, OUT_DIRs, options, keys and notes (one that
# holds an answer), and with --teams, bad teams files (naming the line), formats,
# CSVs and earlier lists of answers (a kept team given another answer, a
# new team given a kept one's). A name that starts with "-" is a name, an
# empty one names nothing, and a link to a directory is looked into. A
# --check that passes says so in one line, and makes and removes nothing,
# not even what a killed run staged. Nothing is built, so it runs in
# seconds.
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

# --- Refusals: one line each, in a moment, and nothing made. A refusal takes
# a fraction of a second, one after any build minutes: the limit leaves room
# for a machine that is busy with other tests.
printf '%s' "${answer:0:40}" >short.txt
printf '%s\177\n' "${answer:0:47}" >del.txt
printf '%s\r\n' "${answer:0:47}" >crlf47.txt
mkdir directory ./-used empty
echo "an earlier puzzle's page" >-used/flagcheck-1.0.0.html
ln -s -- -used full-link
# Teams files, each bad in one line but the first.
teams_file() { printf "$2" >"$1"; }
teams_file teams.txt 'alpha\nbeta\r\n\ngamma\tflag{given_answer_of_gamma_is_48_characters_lon}\n'
teams_file slash.txt 'alpha\na/b\n'
teams_file backslash.txt 'alpha\na\\b\n'
teams_file dotdot.txt 'alpha\n..\n'
teams_file dash.txt 'alpha\n-rf\n'
teams_file control.txt 'alpha\nbe\033[2Jta\n'
teams_file space.txt 'alpha\nbeta \n'
teams_file latin1.txt 'alpha\ncaf\351\n'
teams_file long.txt "alpha\n$(printf 'x%.0s' {1..41})\n"
teams_file spaces.txt "alpha\nbeta    $answer\n"
teams_file device.txt 'alpha\nnul.txt\n'
teams_file case.txt 'Alpha\nbeta\nALPHA\n'
teams_file accents.txt 'Caf\303\251\nCafe\314\201\n'
teams_file twice.txt '\357\273\277alpha\nalpha\n'
teams_file unseen.txt 'alpha\nbeta\nbe\342\200\213ta\n'
teams_file no-name.txt 'alpha\n\tflag{given_answer_of_gamma_is_48_characters_lon}\n'
teams_file short.tsv "alpha\nbeta\t${answer:0:47}\n"
teams_file same.tsv "alpha\t$answer\nbeta\n\ngamma\t$answer\n"
teams_file none.txt '\n\r\n'
echo "an earlier event's answers" >answers-before.csv
# An earlier list of answers, with gamma of teams.txt and another answer,
# and with delta, whose answer teams.txt gives gamma.
printf 'team,answer\ngamma,%s\n' "$answer" >kept-gamma.csv
printf 'team,answer\ndelta,flag{given_answer_of_gamma_is_48_characters_lon}\n' >kept-delta.csv
echo "Good luck! It begins ${answer:0:12}" >note-answer.txt
echo "Good luck! Not ...answer_of_gamma..." >note-team.txt
# A public key, as minisign -G writes one beside the secret key.
printf 'untrusted comment: minisign public key 0706050403020100\n%s\n' \
  "$(printf 'Ed\0\1\2\3\4\5\6\7%032d' 0 | base64 -w0)" >author.pub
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
  "--keep-logs -used answer.txt|out|--keep-logs -used is not empty"
  "--fast answer.txt|out|unknown option --fast"
  "--name=../up answer.txt|out|--name ../up is no safe file name"
  "--name .hidden answer.txt|out|--name .hidden is no safe file name"
  "--teams slash.txt --answers-out answers.csv|out|slash.txt line 2: the team name has '/'"
  "--teams backslash.txt --answers-out answers.csv|out|backslash.txt line 2: the team name has '\\'"
  "--teams dotdot.txt --answers-out answers.csv|out|dotdot.txt line 2: the team name starts with '.'"
  "--teams dash.txt --answers-out answers.csv|out|dash.txt line 2: the team name starts with '-'"
  "--teams control.txt --answers-out answers.csv|out|control.txt line 2: the team name has a control character"
  "--teams space.txt --answers-out answers.csv|out|space.txt line 2: the team name ends in ' '"
  "--teams latin1.txt --answers-out answers.csv|out|latin1.txt line 2: the team name is not UTF-8"
  "--teams long.txt --answers-out answers.csv|out|long.txt line 2: the team name has 41 characters;"
  "--teams spaces.txt --answers-out answers.csv|out|spaces.txt line 2: the team name has 56 characters (a tab, not spaces"
  "--teams device.txt --answers-out answers.csv|out|device.txt line 2: the team name is a Windows device's name"
  "--teams case.txt --answers-out answers.csv|out|case.txt line 3: the team name ALPHA is line 1's but for case"
  "--teams accents.txt --answers-out answers.csv|out|line 2: the team name Cafe"$'\314\201'" is line 1's but for case or accents"
  # The byte order mark that Notepad puts first is no part of the name.
  "--teams twice.txt --answers-out answers.csv|out|twice.txt line 2: the team name alpha is line 1's too"
  "--teams unseen.txt --answers-out answers.csv|out|unseen.txt line 3: the team name has U+200B, which shows as no letter"
  "--teams no-name.txt --answers-out answers.csv|out|no-name.txt line 2 has no team name"
  "--teams short.tsv --answers-out answers.csv|out|short.tsv line 2's answer has 47 characters; an answer is 48"
  "--teams same.tsv --answers-out answers.csv|out|same.tsv line 4 has line 1's answer"
  "--teams none.txt --answers-out answers.csv|out|none.txt names no team"
  "--teams missing.txt --answers-out answers.csv|out|cannot read missing.txt"
  "--teams teams.txt --answers-out answers.csv --flag-format=flag{***************}|out|--flag-format has 21 characters"
  "--teams teams.txt --answers-out answers.csv --flag-format=flag{***************___________________________}|out|--flag-format has 15 '*'; it takes at least 16"
  "--teams teams.txt --answers-out answers-before.csv|out|answers-before.csv exists"
  "--teams teams.txt --answers-out empty/answers.csv|empty|--answers-out empty/answers.csv is inside OUT_DIR"
  "--teams teams.txt --answers-out nowhere/answers.csv|out|cannot make nowhere/answers.csv"
  "--teams teams.txt --answers-out /proc/flagcheck-answers.csv|out|cannot make /proc/flagcheck-answers.csv"
  "--teams teams.txt|out|--teams needs --answers-out"
  "--teams teams.txt --answers-out answers.csv out|out|with --teams, the one operand is OUT_DIR"
  "--answers-out answers.csv answer.txt|out|--answers-out is for --teams only"
  "--flag-format=flag{*} answer.txt|out|--flag-format is for --teams only"
  "--teams teams.txt --keep-answers kept-gamma.csv --answers-out answers.csv|out|teams.txt line 4 gives team gamma another answer than kept-gamma.csv line 2's"
  "--teams teams.txt --keep-answers kept-delta.csv --answers-out answers.csv|out|teams.txt line 4 has kept-delta.csv line 2's answer, team delta's"
  "--note note-answer.txt answer.txt|out|--note note-answer.txt holds 12 characters in a row of the answer"
  "--note note-team.txt --teams teams.txt --answers-out answers.csv|out|--note note-team.txt holds 12 characters in a row of team gamma's answer"
  "--sign author.pub answer.txt|out|--sign author.pub is a public key: give the secret key"
  "--sign missing.key answer.txt|out|cannot read missing.key"
)
# Each is refused by a run and, with the same line, by --check.
for refusal in "${refusals[@]}"; do
  IFS='|' read -r arguments out_dir expected <<<"$refusal"
  read -r -a arguments <<<"$arguments"
  for checking in '' --check; do
    arguments=(${checking:+"$checking"} "${arguments[@]}")
    start=$(date +%s%N)
    if "$hand_out" "${arguments[@]}" "$out_dir" >out.log 2>err; then fail "handed out ${arguments[*]} to $out_dir"; fi
    took_ms=$((($(date +%s%N) - start) / 1000000))
    [ "$(wc -l <err)" -eq 1 ] && [ ! -s out.log ] ||
      fail "refusing ${arguments[*]} to $out_dir took more than one line: $(cat out.log err)"
    grep -qF -- "$expected" err ||
      fail "refusing ${arguments[*]} to $out_dir: \"$(cat err)\" says nothing of \"$expected\""
    if [ -n "$checking" ] && [ "$(cat err)" != "$refused" ]; then
      fail "--check refused ${arguments[*]} to $out_dir with \"$(cat err)\", a run with \"$refused\""
    fi
    refused=$(cat err)
    [ "$took_ms" -lt 3000 ] || fail "refusing ${arguments[*]} to $out_dir took $took_ms ms"
    [ ! -e out ] && [ ! -e answers.csv ] && [ -z "$(ls -A empty)" ] && [ "$(ls -A -- -used)" = flagcheck-1.0.0.html ] &&
      [ "$(cat answers-before.csv)" = "an earlier event's answers" ] || fail "refusing ${arguments[*]} still made something"
    nothing_left "refusing ${arguments[*]}"
  done
done
# What a killed run staged in OUT_DIR, hidden, is taken away; what else is
# there is named.
true &
dead=$!
wait "$dead"
mkdir -p "stale/.hand-out.$dead/team"
echo "an earlier puzzle's note" >stale/README.txt
if "$hand_out" answer.txt stale >out.log 2>err; then fail "handed out to a directory that is not empty"; fi
grep -qx 'hand-out: stale is not empty (it holds README.txt): .*' err || fail "refusing stale: $(cat err)"
[ "$(ls -A stale)" = README.txt ] || fail "a killed run's staging was left in OUT_DIR: $(ls -A stale)"
# A --check that passes draws, makes and removes nothing: what a killed run
# staged, in OUT_DIR and beside the list of answers, is left for the run.
mkdir -p "staged/.hand-out.$dead/team"
: >".hand-out.$dead.csv"
listing() { find . ! -name out.log ! -name err -printf '%p %y %s\n' | sort; }
before=$(listing)
"$hand_out" --check --teams teams.txt --answers-out answers.csv staged >out.log 2>err ||
  fail "--check refused a good teams file: $(cat out.log err)"
[ "$(cat out.log err | wc -l)" -eq 1 ] && grep -q '^hand-out: all is well: .* for 3 teams to staged' out.log ||
  fail "--check did not say in one line that all is well: $(cat out.log err)"
[ "$(listing)" = "$before" ] || fail "--check made or removed something: $(diff <(echo "$before") <(listing))"
"$hand_out" --help | head -n 1 | grep -q '^usage: tools/hand-out \[--name NAME\] \[--targets LIST\]' || fail "--help shows no usage"
"$hand_out" --help | grep -q -- '--teams FILE --answers-out CSV' || fail "--help shows no usage of --teams"
