# shellcheck shell=bash
# players_note NAME VERSION LENGTH TARGET...: prints the note for players
# (tools/players-note.txt) that goes with the files of the TARGETs, named
# after the puzzle NAME, for an answer of LENGTH characters: a paragraph
# that names a file of another target is left out, and so is one whose
# first line, "targets: LIST", names none of the TARGETs (that line itself
# is never shown). Sourced after tools/targets.sh.
players_note() {
  local name=$1 version=$2 length=$3 target artifact handed_out=() every_name=()
  shift 3
  for target in "${target_names[@]}"; do
    for artifact in ${target_artifacts[$target]//,/ }; do
      artifact=$(handed_out_name "$artifact" "$name" "$version")
      every_name+=("$artifact")
      [[ " $* " != *" $target "* ]] || handed_out+=("$artifact")
    done
  done
  sed -e "s/@NAME@/$name/g" -e "s/@VERSION@/$version/g" -e "s/@LENGTH@/$length/g" \
    "$(dirname "${BASH_SOURCE[0]}")/players-note.txt" |
    awk -v RS= -v targets=" $* " -v handed_out=" ${handed_out[*]} " -v every_name="${every_name[*]}" '
      {
        if (substr($0, 1, 9) == "targets: ") {
          end = index($0, "\n")
          n = split(substr($0, 10, end - 10), wanted, ",")
          for (i = 1; i <= n && !index(targets, " " wanted[i] " "); i++) {}
          if (i > n) next
          $0 = substr($0, end + 1)
        }
        n = split(every_name, kinds, " ")
        for (i = 1; i <= n; i++)
          if (index($0, kinds[i]) && !index(handed_out, " " kinds[i] " ")) next
        printf "%s%s\n", (printed ? "\n" : ""), $0
        printed = 1
      }'
}
