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

# Sets copy, locked while the run lasts, with the answer file, its text
# and a one-character change of it for the checks (builtins only: nothing
# of it on a command line).
make_copy() {
  copy=$(mktemp -d -- "$tmp_root/flagcheck-hand-out.XXXXXX")
  exec 8>"$copy/lock"
  flock 8
  mkdir "$copy/logs" "$copy/tmp" "$copy/src"
  local text changed
  IFS= read -r -n "$typed" text <"$(as_path "$answer")"
  printf '%s' "$text" >"$copy/answer-text"
  changed=${text:0:1}
  [ "$changed" = a ] && changed=b || changed=a
  printf '%s\n' "$changed${text:1}" >"$copy/wrong.txt"
  cp -- "$(as_path "$answer")" "$copy/answer.txt"
}

# The kept tree in the copy, its puzzle data sealed for the answer.
seal_answer() {
  announce "seal the puzzle data"
  tar -C "$kept/src" --exclude=./build -cf - . | tar -C "$copy/src" -xf -
  # Newer than the lock file, so that the page's build installs nothing.
  if [ -d "$copy/src/web/node_modules" ]; then touch "$copy/src/web/node_modules/.package-lock.json"; fi
  cp "$copy/answer.txt" "$copy/src/tests/data/answer.txt"
  "$kept/src/build/static/flagcheck-seal" "$copy/src/tests/data/answer.txt" "$copy/src/src/util/puzzle_data.cpp" \
    >"$copy/logs/seal.log" 2>&1 ||
    { mask "$copy/answer-text" "$copy/logs/seal.log" >&2; refuse "sealing the puzzle data failed"; }
}

# A target's files built in the copy, against its kept flagcheck_core.
build_with_answer() {
  local preset=${target_preset[$1]} build_targets
  read -r -a build_targets <<<"$(target_builds "$1")"
  step "$1: build with the answer" "$copy/src" sh -c 'cmake --preset "$1" -DBUILD_TESTING=OFF \
    -DFLAGCHECK_CORE_LIBRARY="$2" && shift 2 && cmake --build --preset "$0" --target "$@"' \
    "$preset" "$preset" "$kept/src/build/$preset/libflagcheck_core.a" "${build_targets[@]}"
}
