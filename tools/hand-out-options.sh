# shellcheck shell=bash disable=SC2034 # the settings are for tools/hand-out
# tools/hand-out's command line and the checks made before anything is:
# the options, the answer file, OUT_DIR and --keep-logs' DIR, the tools, and
# which targets this machine can build. Each refuses in one line. Sourced by
# tools/hand-out, after tools/targets.sh and tools/answer-file.sh.

usage="usage: tools/hand-out [--name NAME] [--targets LIST] [--keep-logs DIR] ANSWER_FILE [OUT_DIR]"
teams_usage="tools/hand-out --teams FILE --answers-out CSV [--flag-format FORMAT] [--name NAME] [--targets LIST]"
teams_usage+=" [--keep-logs DIR] [OUT_DIR]"
all_targets="${target_names[*]}"

show_help() {
  cat <<EOF
$usage
       $teams_usage

Seals the puzzle for the answer in ANSWER_FILE (48 printable ASCII
characters, with or without a line end after them), builds flagcheck for
each target, checks each build with the answer, and writes what players get
to OUT_DIR (default dist/), which must be empty or new.

With --teams, hands out a puzzle of its own to each team of FILE, in
OUT_DIR/TEAM/. FILE has a team a line: its name, a tab and its answer (48
printable ASCII characters), or its name alone, for an answer drawn from
FORMAT. CSV, which must be new, gets the list of who got which answer.

  --name NAME      the puzzle's name, which every file handed out is named
                   after (default: flagcheck)
  --targets LIST   comma-separated, among: ${all_targets// /, }
                   (wasm is the module and its web page); default: every
                   target whose tools are installed
  --keep-logs DIR  keep the run's logs in DIR (empty or new), the answer
                   masked in them
  --teams FILE     the teams, a line each: a name, then a tab and its
                   answer, or the name alone for an answer drawn from FORMAT;
                   a name, a folder's name everywhere, is up to 40
                   characters of UTF-8 with no control character, no
                   character that shows as nothing (a zero-width or other
                   space than the space, a direction mark) and none
                   of / \\ : * ? " < > |, starts with no dot, dash or space,
                   ends in no dot or space, is no Windows device (CON, PRN,
                   AUX, NUL, COM1-9, LPT1-9, with or without an extension),
                   and differs from the others in more than case or
                   accents' spelling
  --answers-out CSV  where the list of teams and answers goes (mode 0600)
  --flag-format FORMAT  48 printable ASCII characters, each * of them drawn
                   from A-Za-z0-9_ for each team without an answer; at least
                   $least_stars *s (default: $default_format)
  --help           show this

The sample puzzle's builds and tests of this source tree are kept in
\${XDG_CACHE_HOME:-~/.cache}/flagcheck/hand-out and reused by the next
hand-out of the same tree.
EOF
}

# Every tool below then takes them as names, whatever they start with.
as_path() { case $1 in -*) echo "./$1" ;; *) echo "$1" ;; esac; }

# One option with its value: sets what it names.
take_option() {
  case $1 in
    --name) puzzle_name=$2 ;;
    --targets) wanted=$2 targets_given=true ;;
    --keep-logs) keep_logs=$2 keep_logs_given=true ;;
    --teams) teams=$2 teams_given=true ;;
    --answers-out) answers_out=$2 answers_out_given=true ;;
    --flag-format) flag_format=$2 flag_format_given=true ;;
  esac
}

# Sets answer (or teams, answers_out and flag_format), out, puzzle_name,
# wanted (and targets_given) and keep_logs. A name may start with "-": only
# --help and the options of the usage are options, and "--" ends them.
read_command_line() {
  local operands=() keep_logs_given=false teams_given=false answers_out_given=false flag_format_given=false target
  wanted='' targets_given=false keep_logs='' puzzle_name=flagcheck teams='' answers_out='' flag_format=''
  while [ $# -gt 0 ]; do
    case $1 in
      --help) show_help; exit 0 ;;
      --name | --targets | --keep-logs | --teams | --answers-out | --flag-format)
        [ $# -ge 2 ] || refuse "$1 needs a value; $usage"
        take_option "$1" "$2"
        shift 2 ;;
      --name=* | --targets=* | --keep-logs=* | --teams=* | --answers-out=* | --flag-format=*)
        take_option "${1%%=*}" "${1#*=}"
        shift ;;
      --) shift; operands+=("$@"); break ;;
      --*) refuse "unknown option $1; $usage" ;;
      *) operands+=("$1"); shift ;;
    esac
  done
  for target in ${wanted//,/ }; do
    [[ " $all_targets " == *" $target "* ]] || refuse "no target $target; the targets are ${all_targets// /, }"
  done
  if $teams_given; then
    [ ${#operands[@]} -le 1 ] || refuse "with --teams, the one operand is OUT_DIR; usage: $teams_usage"
    $answers_out_given || refuse "--teams needs --answers-out CSV, the list of who gets which answer"
    [ -n "$teams" ] || refuse "--teams is an empty name; usage: $teams_usage"
    [ -n "$answers_out" ] || refuse "--answers-out is an empty name; usage: $teams_usage"
    ! $flag_format_given || [ -n "$flag_format" ] || refuse "--flag-format is empty; usage: $teams_usage"
    answer=''
    out=${operands[0]-dist}
  else
    ! $answers_out_given || refuse "--answers-out is for --teams only; usage: $teams_usage"
    ! $flag_format_given || refuse "--flag-format is for --teams only; usage: $teams_usage"
    [ ${#operands[@]} -ge 1 ] && [ ${#operands[@]} -le 2 ] || refuse "$usage"
    answer=${operands[0]}
    out=${operands[1]-dist}
  fi
  # A file name on every system that players download to, that no tool
  # takes for an option; refused quoted as the shell would, so that it is
  # one line.
  [[ $puzzle_name =~ ^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$ ]] ||
    refuse "--name $(printf %q "$puzzle_name") is no safe file name: up to 64 letters, digits," \
      "'.', '_' and '-', the first a letter or digit"
  # An empty name, as from an unset variable in a script, names nothing.
  [ -n "$teams" ] || [ -n "$answer" ] || refuse "ANSWER_FILE is an empty name; $usage"
  [ -n "$out" ] || refuse "OUT_DIR is an empty name; $usage"
  ! $keep_logs_given || [ -n "$keep_logs" ] || refuse "--keep-logs is an empty name; $usage"
}

# What a killed run staged in a directory ($1), named after its process,
# which is gone: its files would otherwise stay, hidden, for good.
remove_dead_staging() {
  local left
  for left in "$1"/.hand-out.*; do
    [[ $left =~ /\.hand-out\.([0-9]+)(\.csv)?$ ]] || continue
    kill -0 "${BASH_REMATCH[1]}" 2>/dev/null || rm -rf -- "$left"
  done
}
# A directory to write to that is empty or can be made.
check_new_dir() {
  local dir path
  dir=$1 path=$(as_path "$1")
  if [ -e "$path" ] || [ -L "$path" ]; then
    [ -d "$path" ] || refuse "$dir is not a directory"
    [ -r "$path" ] && [ -x "$path" ] || refuse "cannot read the directory $dir"
    remove_dead_staging "$path"
    # The slash makes find look inside a link to a directory too.
    local held
    held=$(find "$path/" -mindepth 1 -maxdepth 1 -printf '%f\n' -quit)
    [ -z "$held" ] || refuse "$dir is not empty (it holds $held): give an empty or new directory, so that" \
      "nothing of an earlier run is mixed in"
    [ -w "$path" ] || refuse "cannot write to $dir"
  else
    local parent
    parent=$(dirname -- "$path")
    [ -e "$parent" ] || refuse "cannot make $dir: $parent does not exist"
    [ -d "$parent" ] || refuse "cannot make $dir: $parent is not a directory"
    [ -w "$parent" ] || refuse "cannot make $dir: cannot write to $parent"
  fi
}

# The answer file, with flagcheck-seal's rules and words (sets typed, the
# characters that a player types), or the teams file and CSV; then OUT_DIR
# and DIR.
check_answer_and_dirs() {
  if [ -n "$teams" ]; then
    read_teams
    typed=48
    check_answers_out
  else
    check_answer_file "$answer" || refuse "$answer_refusal"
    typed=$answer_typed
  fi
  check_new_dir "$out"
  [ -z "$keep_logs" ] || check_new_dir "$keep_logs"
  [ -z "$keep_logs" ] || [ "$(realpath -m -- "$(as_path "$keep_logs")")" != "$(realpath -m -- "$(as_path "$out")")" ] ||
    refuse "--keep-logs $keep_logs is OUT_DIR: the logs must not be handed out"
}

# A file of answers inside the checkout is one "git add" away from a
# commit: the kept tree never takes it, but the author is told.
warn_if_in_checkout() {
  git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  [[ $(realpath -m -- "$(as_path "$1")") == "$(realpath -- "$source_dir")"/* ]] || return 0
  echo "hand-out: warning: $1 is inside the checkout, $source_dir: keep it out of every commit" >&2
}

# TMPDIR, made absolute as tmp_root: the steps run in other directories.
check_tmpdir() {
  tmp_root=${TMPDIR:-/tmp}
  tmp_root=$(cd -- "$(as_path "$tmp_root")" 2>/dev/null && pwd) || refuse "TMPDIR $TMPDIR is not a directory"
  [ -w "$tmp_root" ] || refuse "cannot write to TMPDIR $tmp_root"
}

# Every hand-out needs what tools/install-deps.sh static installs (the
# x86-64 build makes the sealing tool); each target its own. Sets version.
check_tools() {
  local missing=() tool major minor
  for tool in cmake ninja g++ make perl flock apt-get tar sha256sum; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [ -f /usr/include/gtest/gtest.h ] || missing+=("GoogleTest")
  [ -f /usr/include/openssl/evp.h ] || missing+=("OpenSSL's headers")
  [ ${#missing[@]} -eq 0 ] || refuse "missing ${missing[*]}: run tools/install-deps.sh static"
  read -r major minor <<<"$(cmake --version | sed -n '1s/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')"
  [ "${major:-0}" -gt 3 ] || { [ "${major:-0}" -eq 3 ] && [ "${minor:-0}" -ge 25 ]; } ||
    refuse "CMake ${major:-?}.${minor:-?} is too old: the presets need 3.25"
  [ "$(g++ -dumpversion | cut -d. -f1)" -ge 12 ] || refuse "g++ $(g++ -dumpversion) is too old: C++23 needs g++ 12"
  version=$(sed -n 's/^project(flagcheck VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
  [ -n "$version" ] || refuse "cannot find the version in CMakeLists.txt"
}

# Why a target cannot be built here, if it cannot.
unbuildable() {
  local need
  if [ "${target_runner[$1]}" = wine ] && [ "$typed" -eq 47 ]; then
    echo "a Windows console cannot type an answer of 47 characters and LF"
    return
  fi
  for need in ${target_needs[$1]//,/ }; do
    case $need in
      -) ;;
      /*) [ -e "$need" ] || break ;;
      *) command -v "$need" >/dev/null || break ;;
    esac
    need=
  done
  [ -z "$need" ] || echo "${target_missing[$1]} is missing (tools/install-deps.sh ${target_group[$1]})"
}

# Sets targets, the ones to hand out, skipped, a line for each that is not
# (when no --targets chose them), and presets, those that build them.
choose_targets() {
  local target why preset
  targets=() skipped=()
  if $targets_given; then
    for target in ${wanted//,/ }; do
      [[ " ${targets[*]} " != *" $target "* ]] || continue
      why=$(unbuildable "$target")
      [ -z "$why" ] || refuse "cannot build $target: $why"
      targets+=("$target")
    done
    [ ${#targets[@]} -gt 0 ] || refuse "--targets names no target; the targets are ${all_targets// /, }"
  else
    for target in $all_targets; do
      why=$(unbuildable "$target")
      if [ -z "$why" ]; then targets+=("$target"); else skipped+=("no $target: $why"); fi
    done
  fi
  # The sealing tool comes from the x86-64 build, whether or not that
  # binary is handed out.
  presets=(static)
  for target in "${targets[@]}"; do
    preset=${target_preset[$target]}
    [[ " ${presets[*]} " == *" $preset "* ]] || presets+=("$preset")
  done
}
