# shellcheck shell=bash disable=SC2034 # the arrays are for the scripts that source this
# Reads tools/targets, the table of the targets that are handed out, into
# the caller's shell; sourced, not run. After it, target_names lists the
# targets in the table's order, and target_COLUMN[TARGET] holds a column
# (lists still comma-separated, "-" still none).
declare -a target_names=()
declare -A target_preset=() target_artifacts=() target_openssl=() target_group=() target_packages=() \
  target_compiler=() target_runner=() target_needs=() target_missing=()
read_targets() {
  local name preset artifacts openssl group packages compiler runner needs missing
  # Without -r, read joins a line that ends in \ to the next.
  # shellcheck disable=SC2162
  while read name preset artifacts openssl group packages compiler runner needs missing; do
    case $name in '' | '#'*) continue ;; esac
    target_names+=("$name")
    target_preset[$name]=$preset target_artifacts[$name]=$artifacts target_openssl[$name]=$openssl
    target_group[$name]=$group target_packages[$name]=$packages target_compiler[$name]=$compiler
    target_runner[$name]=$runner target_needs[$name]=$needs target_missing[$name]=$missing
  done <"$(dirname "${BASH_SOURCE[0]}")/targets"
}
read_targets

# The CMake targets that build a target's artifacts: the page has its own.
target_builds() {
  local artifact builds=(flagcheck)
  for artifact in ${target_artifacts[$1]//,/ }; do
    [ "${artifact%%:*}" != flagcheck.html ] || builds+=(flagcheck_page)
  done
  echo "${builds[*]}"
}

# The name that an artifact of the table (BUILT:HANDED_OUT) is handed out
# under, for a puzzle NAME and a VERSION: handed_out_name ARTIFACT NAME VERSION.
handed_out_name() {
  local name=${1#*:}
  name=${name//VERSION/$3}
  echo "${name//NAME/$2}"
}
