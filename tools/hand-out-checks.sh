# shellcheck shell=bash
# tools/hand-out's checks of what it built for the answer: each artifact,
# on its own runtime (natively, under qemu, in a Wine console, under Node's
# WASI, in Chromium), must win with the answer and lose with a
# one-character change, and must not hold the answer's text; the link map
# must show no sealing code. They run as a step, in the copy's tree, where
# the project's own checks of those runtimes are. Sourced by tools/hand-out.

# Checks one program (its runner's command, then the program) with the
# answer and with the changed one, and that it does not hold the answer.
wins_and_loses() {
  local program=${*: -1} verdict
  verdict=$("$@" <"$copy/answer.txt" | tail -n 1)
  [[ $verdict == *"$success_words" ]] || { echo "FAIL: $program does not take the answer: $verdict"; return 1; }
  verdict=$("$@" <"$copy/wrong.txt" | tail -n 1)
  [[ $verdict == *"$failure_words" ]] || { echo "FAIL: $program takes a changed answer: $verdict"; return 1; }
  no_answer_in "$program"
}
no_answer_in() {
  if grep -qaF -f "$copy/answer-text" -- "$1"; then echo "FAIL: $1 holds the answer"; return 1; fi
}
# One target's artifacts, checked as above.
check_target() {
  local build maps
  build=$copy/src/build/${target_preset[$1]}
  maps=("$build/flagcheck.map")
  [ "${target_runner[$1]}" != node-wasi ] || maps+=("$build/web/flagcheck_page_program.map")
  bash tests/sealing_code_test.sh "${maps[@]}" || return 1
  case ${target_runner[$1]} in
    native) wins_and_loses "$build/flagcheck" ;;
    qemu-*) wins_and_loses "${target_runner[$1]}" "$build/flagcheck" ;;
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
