# shellcheck shell=bash
# tools/hand-out's checks of what it built for the answer: each artifact,
# on its own runtime (natively, under qemu, in a Wine console, under Node's
# WASI, in Chromium), must win with the answer and lose with a
# one-character change (and a team's, with another team's answer), and must
# not hold the answer's text (nor any team's); the link map must show no
# sealing code. They run as a step, in the copy's tree, where the project's
# own checks of those runtimes are. Sourced by tools/hand-out.

# Checks one program (its runner's command, then the program) with the
# answer_input and each of other_inputs, and that it holds no answer.
wins_and_loses() {
  local program=${*: -1} verdict input
  verdict=$("$@" <"$answer_input" | tail -n 1)
  [[ $verdict == *"$success_words" ]] || { echo "FAIL: $program does not take the answer: $verdict"; return 1; }
  for input in "${other_inputs[@]}"; do
    verdict=$("$@" <"$input" | tail -n 1)
    [[ $verdict == *"$failure_words" ]] || { echo "FAIL: $program takes ${input##*/}: $verdict"; return 1; }
  done
  no_answer_in "$program"
}
# The verdict of a page (its file) for the line on standard input, from the
# browser that start_page_runner started.
page_verdict() {
  local text verdict
  IFS= read -r text
  printf '%s\t%s\n' "$1" "${text%$'\r'}" >&5
  IFS= read -r verdict <&6 || verdict="error: the browser has ended: $(tail -n 3 "$copy/logs/pages.log")"
  echo "$verdict"
}
no_answer_in() {
  if grep -qaF -f "$copy/answer-text" -- "$1"; then echo "FAIL: $1 holds the answer"; return 1; fi
}
# A target's link maps in the copy show no sealing code.
no_sealing_code() {
  local build=$copy/src/build/${target_preset[$1]} maps
  maps=("$build/flagcheck.map")
  [ "${target_runner[$1]}" != node-wasi ] || maps+=("$build/web/flagcheck_page_program.map")
  bash tests/sealing_code_test.sh "${maps[@]}"
}
# The browser that page_verdict asks, started once for the run, in a
# process group of its own as a step is, and stopped with it.
page_runner=''
start_page_runner() {
  mkfifo "$copy/pages.in" "$copy/pages.out"
  set -m
  (cd "$copy/src" && TMPDIR=$copy/tmp exec node tools/page-verdicts.mjs) <"$copy/pages.in" >"$copy/pages.out" \
    2>"$copy/logs/pages.log" 8>&- 9>&- &
  page_runner=$!
  set +m
  exec 5>"$copy/pages.in" 6<"$copy/pages.out"
}
stop_page_runner() {
  [ -n "$page_runner" ] || return 0
  exec 5>&- 6<&-
  end_job "$page_runner" TERM
  wait "$page_runner" 2>/dev/null || true
  page_runner=
}

# One team's files of a target, staged in a folder ($2): each on its
# runtime, the page in the browser that the run keeps; Wine's server too
# stays for the next team.
check_team_target() {
  local build=$copy/src/build/${target_preset[$1]} artifact file runner
  no_sealing_code "$1" || return 1
  for artifact in ${target_artifacts[$1]//,/ }; do
    file=$2/$(handed_out_name "$artifact" "$puzzle_name" "$version")
    case ${target_runner[$1]}/${artifact%%:*} in
      */flagcheck.html) runner=(page_verdict) ;;
      native/*) runner=() ;;
      qemu-*/*) mapfile -t runner <"$build/emulator.txt" ;;
      # Wine reads a Unix file name, such as a team's folder, in the locale's
      # encoding.
      wine/*) runner=(env LC_ALL=C.UTF-8 tools/wine.sh "$copy/wine") ;;
      node-wasi/*) runner=(tools/wasi.mjs) ;;
    esac
    wins_and_loses "${runner[@]}" "$file" || return 1
  done
}
# One target's artifacts, checked as above, and in full: the Windows
# console and the page as a player meets them.
check_target() {
  local build=$copy/src/build/${target_preset[$1]}
  no_sealing_code "$1" || return 1
  case ${target_runner[$1]} in
    native) wins_and_loses "$build/flagcheck" ;;
    qemu-*)
      local emulator
      mapfile -t emulator <"$build/emulator.txt"
      wins_and_loses "${emulator[@]}" "$build/flagcheck" ;;
    wine)
      local status=0
      { bash tests/wine_console_test.sh tools/wine.sh "$copy/wine" "$build/flagcheck.exe" "$copy/answer.txt" \
          "$kept/src/build/windows/tests/run_in_console_mode.exe" \
          "$kept/src/build/windows/tests/exhaust_memory.exe" &&
          wins_and_loses tools/wine.sh "$copy/wine" "$build/flagcheck.exe"; } || status=$?
      WINEPREFIX=$copy/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
      return "$status" ;;
    node-wasi)
      wins_and_loses tools/wasi.mjs "$build/flagcheck.wasm" && no_answer_in "$build/flagcheck.html" &&
        FLAGCHECK_PAGE=$build/flagcheck.html FLAGCHECK_PROGRAM=$build/flagcheck.wasm \
        FLAGCHECK_ANSWER=$copy/answer.txt node --test web/test/page_test.mjs ;;
  esac
}
