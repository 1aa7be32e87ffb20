# shellcheck shell=bash
# Reads tools/targets.json, the table of the targets that are handed out,
# into the caller's shell; sourced, not run. After it, target_names lists
# the targets in the table's order, and target_COLUMN[TARGET] holds a key
# of a target (a list comma-separated, "-" when empty, an artifact
# BUILT:HANDED_OUT). Python's json module reads the table, through
# tools/handout/targets.py, so that no bash parses JSON.
read_targets() {
  local declarations
  command -v python3 >/dev/null || { echo "tools/targets.sh: needs python3 (tools/install-deps.sh)" >&2; return 1; }
  declarations=$(python3 "$(dirname "${BASH_SOURCE[0]}")/handout/targets.py" --bash) || return
  eval "$declarations"
}

# The CMake targets that build a target's artifacts, as Target.builds() gives them.
target_builds() {
  # shellcheck disable=SC2154 # read_targets fills it
  echo "${target_cmake_targets[$1]}"
}

# The name that an artifact of the table (BUILT:HANDED_OUT) is handed out
# under, for a puzzle NAME and a VERSION: handed_out_name ARTIFACT NAME VERSION.
handed_out_name() {
  local name=${1#*:}
  name=${name//VERSION/$3}
  echo "${name//NAME/$2}"
}

read_targets || return
