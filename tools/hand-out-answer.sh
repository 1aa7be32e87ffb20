# shellcheck shell=bash
# The answer's part of tools/hand-out: a private copy of the tree (mode
# 0700, in TMPDIR), where flagcheck-seal seals the puzzle data for the
# answer and each target builds flagcheck, and the page, against the kept
# flagcheck_core. Nothing of the answer leaves the copy. Sourced by
# tools/hand-out, after tools/hand-out-kept.sh.

# Copies that killed runs left: a live run holds the lock in its copy.
remove_left_copies() {
  local old process
  for old in "$tmp_root"/flagcheck-hand-out.*; do
    [ -d "$old" ] && [ -O "$old" ] || continue
    if [ -e "$old/lock" ]; then
      flock -n "$old/lock" true 2>/dev/null || continue
    elif [ -z "$(find "$old" -maxdepth 0 -mmin +1)" ]; then
      continue # just made by a run that has not locked it yet
    fi
    # The killed run's step goes on without it, and CMake would make the
    # copy's directories again.
    for process in /proc/[0-9]*; do
      case $(readlink "$process/cwd" 2>/dev/null) in
        "$old" | "$old"/*) kill -s KILL "${process#/proc/}" 2>/dev/null || true ;;
      esac
    done
    remove_copy "$old"
  done
}

# Writes an answer's files for the checks, as FILE.txt, FILE.wrong.txt
# (one character changed) and a line of answer-text, which the logs are
# masked with (builtins only: nothing of it on a command line).
write_answer() {
  local file=$1 text=$2 changed
  printf '%s\n' "$text" >>"$copy/answer-text"
  changed=${text:0:1}
  [ "$changed" = a ] && changed=b || changed=a
  printf '%s\n' "$changed${text:1}" >"$file.wrong.txt"
  [ -n "$teams" ] || return 0
  printf '%s\n' "$text" >"$file.txt"
}
# Sets copy, locked while the run lasts, with the answer file, or every
# team's answer (answers/I.txt for the I-th team); the checks' inputs are
# answer_input, which wins, and other_inputs, which lose.
make_copy() {
  copy=$(mktemp -d -- "$tmp_root/flagcheck-hand-out.XXXXXX")
  exec 8>"$copy/lock"
  flock 8
  mkdir "$copy/logs" "$copy/tmp" "$copy/src"
  if [ -n "$teams" ]; then
    local i
    mkdir "$copy/answers"
    for i in "${!team_answers[@]}"; do write_answer "$copy/answers/$i" "${team_answers[i]}"; done
  else
    local text
    IFS= read -r -n "$typed" text <"$(as_path "$answer")"
    write_answer "$copy/answer" "$text"
    cp -- "$(as_path "$answer")" "$copy/answer.txt"
    answer_input=$copy/answer.txt other_inputs=("$copy/answer.wrong.txt")
  fi
}

# The kept tree in the copy, without its builds.
copy_tree() {
  tar -C "$kept/src" --exclude=./build -cf - . | tar -C "$copy/src" -xf -
  # Newer than the lock file, so that the page's build installs nothing.
  if [ -d "$copy/src/web/node_modules" ]; then touch "$copy/src/web/node_modules/.package-lock.json"; fi
}
# The copy's puzzle data sealed for the answer in a file.
seal() {
  cp "$1" "$copy/src/tests/data/answer.txt"
  "$kept/src/build/static/flagcheck-seal" "$copy/src/tests/data/answer.txt" "$copy/src/src/util/puzzle_data.cpp"
}
seal_answer() {
  announce "seal the puzzle data"
  copy_tree
  # In a subshell: were the run interrupted while the shell itself wrote
  # to the log, its line would go there too.
  (seal "$copy/answer.txt") >"$copy/logs/seal.log" 2>&1 ||
    { mask "$copy/answer-text" "$copy/logs/seal.log" >&2; refuse "sealing the puzzle data failed"; }
}

# A target's files built in the copy, against its kept flagcheck_core; the
# first build configures.
build_target() {
  local preset=${target_preset[$1]} build_targets
  read -r -a build_targets <<<"$(target_builds "$1")"
  [ -e "build/$preset/build.ninja" ] ||
    cmake --preset "$preset" -DBUILD_TESTING=OFF -DFLAGCHECK_CORE_LIBRARY="$kept/src/build/$preset/libflagcheck_core.a"
  cmake --build --preset "$preset" --target "${build_targets[@]}"
}
build_with_answer() { step "$1: build with the answer" "$copy/src" build_target "$1"; }
