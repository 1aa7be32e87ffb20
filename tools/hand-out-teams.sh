# shellcheck shell=bash disable=SC2034 # the settings are for tools/hand-out
# tools/hand-out --teams: a puzzle for every team of an event, each with an
# answer of its own. The teams file, checked before anything is made: each
# line a team's name, then a tab and its answer, or the name alone for an
# answer drawn from --flag-format; and the list of who got which answer,
# written to --answers-out's CSV only when every team's files are. Sourced
# by tools/hand-out, after tools/answer-file.sh.

# Each * of a format is one of 63 characters: 16 of them make two equal
# answers among a million teams less likely than one in 10^16.
least_stars=16
default_format='flag{******************************************}'
# A team's name is a folder's name on every system (--help says the rule).
# At most 40 characters: a name and an answer with spaces between them, as
# an editor may turn the tab, are more, so an answer never becomes a name.
name_rule="a folder's name everywhere (see tools/hand-out --help)"

# Why a team's name is no safe folder name, if it is not.
unsafe_name() {
  local LC_ALL=C.UTF-8 name=$1
  if ! printf '%s' "$name" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then echo "is not UTF-8"
  elif [[ $name == *[[:cntrl:]]* ]]; then echo "has a control character"
  elif [[ $name =~ [/\\:*?\"\<\>|] ]]; then echo "has '${BASH_REMATCH[0]}'"
  elif [[ $name == [.\ -]* ]]; then echo "starts with '${name:0:1}'"
  elif [[ $name == *[.\ ] ]]; then echo "ends in '${name: -1}'"
  elif [ ${#name} -gt 40 ] && [[ $name == *' '* ]]; then
    echo "has ${#name} characters (a tab, not spaces, goes between a name and its answer)"
  elif [ ${#name} -gt 40 ]; then echo "has ${#name} characters"
  else
    local device=${name%%.*}
    case ${device^^} in
      CON | PRN | AUX | NUL | COM[1-9] | LPT[1-9]) echo "is a Windows device's name" ;;
    esac
  fi
}
# The first name ($@, an index and a code point) with a character that
# shows as nothing or turns the text around it (a zero-width space, a
# second byte order mark, a direction mark, a space other than the space),
# which would make two names that look alike.
unseen_in() {
  printf '%s\n' "$@" | perl -CSD -ne '
    if (/([\p{Cf}\p{Co}\p{Cn}\p{Zl}\p{Zp}]|(?! )\p{Zs})/) { printf "%d U+%04X\n", $. - 1, ord $1; exit }'
}
# Each name as a folder that tells neither case nor the spellings of one
# accented letter apart sees it (NFC, case-folded), one a line.
folded_names() {
  printf '%s\n' "$@" | perl -CSD -MUnicode::Normalize -Mfeature=fc -ne 'chomp; print fc(NFC($_)), "\n"'
}

# A file's bytes, or a string's, as check_answer_bytes takes them.
bytes_of() { od -An -v -tu1 -w4096 | tr '\n' ' '; echo; }

# The format's *s, each drawn from A-Za-z0-9_ with the system's random
# source, for each of $2 answers, one a line; nothing if too little came.
draw_answers() {
  local format=$1 count=$2 stars drawn i j k=0 answer
  stars=${format//[^*]/}
  drawn=$(tr -dc 'A-Za-z0-9_' </dev/urandom | head -c $((${#stars} * count)) || true)
  [ ${#drawn} -eq $((${#stars} * count)) ] || return 0
  for ((i = 0; i < count; i++)); do
    answer=''
    for ((j = 0; j < ${#format}; j++)); do
      if [ "${format:j:1}" = '*' ]; then answer+=${drawn:k++:1}; else answer+=${format:j:1}; fi
    done
    echo "$answer"
  done
}

# Sets team_names and team_answers from the teams file, or refuses in one
# line that names the line. Blank lines are skipped; a CR before a line's
# LF is no part of it.
read_teams() {
  local file=$teams path reason line number=0 name given why stars first bytes=() lines=() generated=() drawn=()
  local folded=() i
  local -A index_of_name=() line_of_answer=()
  path=$(as_path "$file")
  team_names=() team_answers=()
  if ! reason=$( { : <"$path"; } 2>&1); then refuse "cannot read $file: ${reason##*: }"; fi
  [ -f "$path" ] || refuse "$file is not a regular file"
  if [ -n "$flag_format" ]; then
    read -r -a bytes < <(printf '%s' "$flag_format" | bytes_of)
    check_answer_bytes "--flag-format" "${bytes[@]}" && [ "$answer_typed" -eq 48 ] ||
      refuse "${answer_refusal/"$answer_rule"/a format is 48 printable ASCII characters}"
    stars=${flag_format//[^*]/}
    [ ${#stars} -ge $least_stars ] ||
      refuse "--flag-format has ${#stars} '*'; it takes at least $least_stars, each one of 63 characters, to keep" \
        "two teams from drawing one answer"
  fi
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%$'\r'}
    # Notepad begins a file in UTF-8 with a byte order mark.
    [ "$number" -gt 1 ] || line=${line#$'\xef\xbb\xbf'}
    [ -n "$line" ] || continue
    name=${line%%$'\t'*}
    [ -n "$name" ] || refuse "$file line $number has no team name before its tab"
    why=$(unsafe_name "$name")
    [ -z "$why" ] || refuse "$file line $number: the team name $why; a team's name must be $name_rule"
    team_names+=("$name") lines+=("$number")
    if [[ $line == *$'\t'* ]]; then
      given=${line#*$'\t'}
      read -r -a bytes < <(printf '%s' "$given" | bytes_of)
      check_answer_bytes "$file line $number's answer" "${bytes[@]}" || refuse "$answer_refusal"
      team_answers+=("$given")
    else
      team_answers+=('')
      generated+=($((${#team_names[@]} - 1)))
    fi
  done <"$path"
  [ ${#team_names[@]} -gt 0 ] || refuse "$file names no team"
  read -r i first <<<"$(unseen_in "${team_names[@]}")"
  [ -z "$i" ] || refuse "$file line ${lines[i]}: the team name has $first, which shows as no letter;" \
    "a team's name must be $name_rule"
  mapfile -t folded < <(folded_names "${team_names[@]}")
  for i in "${!folded[@]}"; do
    first=${index_of_name[${folded[i]}]-}
    if [ -n "$first" ]; then
      [ "${team_names[i]}" != "${team_names[first]}" ] ||
        refuse "$file line ${lines[i]}: the team name ${team_names[i]} is line ${lines[first]}'s too"
      refuse "$file line ${lines[i]}: the team name ${team_names[i]} is line ${lines[first]}'s but for case or" \
        "accents' spelling: the two would be one folder on Windows and macOS"
    fi
    index_of_name[${folded[i]}]=$i
  done
  if [ ${#generated[@]} -gt 0 ]; then
    mapfile -t drawn < <(draw_answers "${flag_format:-$default_format}" ${#generated[@]})
    [ ${#drawn[@]} -eq ${#generated[@]} ] || refuse "cannot draw answers: /dev/urandom gave too little"
    for i in "${!generated[@]}"; do team_answers[generated[i]]=${drawn[i]}; done
  fi
  for i in "${!team_answers[@]}"; do
    given=${team_answers[i]}
    [ -z "${line_of_answer[$given]-}" ] ||
      refuse "$file line ${lines[i]} has line ${line_of_answer[$given]}'s answer: each team needs its own"
    line_of_answer[$given]=${lines[i]}
  done
}

# --answers-out's CSV: a new file, and not one that is handed out. What a
# killed run left beside it, the list it was writing, goes first.
check_answers_out() {
  local path parent
  path=$(as_path "$answers_out")
  [[ $(realpath -m -- "$path") != "$(realpath -m -- "$(as_path "$out")")"/* ]] ||
    refuse "--answers-out $answers_out is inside OUT_DIR: the answers must not be handed out"
  if [ -e "$path" ] || [ -L "$path" ]; then
    refuse "$answers_out exists: --answers-out makes a new file, so that no list of answers is lost"
  fi
  parent=$(dirname -- "$path")
  [ -d "$parent" ] || refuse "cannot make $answers_out: $parent is not a directory"
  [ -w "$parent" ] || refuse "cannot make $answers_out: cannot write to $parent"
  remove_dead_staging "$parent"
}

# A field of the CSV, quoted where it holds a comma or a quote, or starts
# or ends with a space, which an import might take away.
csv_field() {
  case $1 in
    *[,\"]* | ' '* | *' ') printf '"%s"' "${1//\"/\"\"}" ;;
    *) printf '%s' "$1" ;;
  esac
}
# The list of who got which answer, as scoring platforms import it.
answers_csv() {
  local i
  echo team,answer
  for i in "${!team_names[@]}"; do
    printf '%s,%s\n' "$(csv_field "${team_names[i]}")" "$(csv_field "${team_answers[i]}")"
  done
}

# Runs FUNCTION TARGET ARG... for every target side by side, then shows
# what each printed, in the targets' order; fails if one did.
for_each_target() {
  local function=$1 target jobs=() status=0 i
  shift
  for target in "${targets[@]}"; do
    "$function" "$target" "$@" >"$copy/tmp/$target.out" 2>&1 &
    jobs+=($!)
  done
  for i in "${!jobs[@]}"; do
    wait "${jobs[i]}" || { status=1; echo "${targets[i]}: failed"; }
    cat "$copy/tmp/${targets[i]}.out"
  done
  return "$status"
}
# The I-th team's puzzle ($1): its puzzle data sealed, every target built,
# the files staged in the team's folder and checked there, each with the
# team's answer, a one-character change of it and the next team's answer.
team_files() {
  local i=$1 dir=$staging/${team_names[$1]}
  answer_input=$copy/answers/$i.txt other_inputs=("$copy/answers/$i.wrong.txt")
  [ ${#team_names[@]} -eq 1 ] || other_inputs+=("$copy/answers/$(((i + 1) % ${#team_names[@]})).txt")
  seal "$answer_input"
  for_each_target build_target
  [ -d "$staging" ] || mkdir -- "$staging"
  stage_files "$dir"
  for_each_target check_team_target "$dir"
}
# The kept sample puzzles, then a step a team, which says how many are
# done and how long the rest should take.
hand_out_teams() {
  local preset target i count=${#team_names[@]} start left
  for preset in "${presets[@]}"; do prepare "$preset"; done
  step "copy the tree" "$PWD" copy_tree
  for target in "${targets[@]}"; do
    [[ ${target_artifacts[$target]} != *flagcheck.html:* ]] || start_page_runner
  done
  start=$SECONDS
  for i in "${!team_names[@]}"; do
    left=''
    [ "$i" -eq 0 ] || clock left $(((SECONDS - start) * (count - i) / i))
    step "team $((i + 1)) of $count, ${team_names[i]}${left:+: $i done, about $left left}" "$copy/src" team_files "$i"
  done
}
