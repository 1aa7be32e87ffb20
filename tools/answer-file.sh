# shellcheck shell=bash disable=SC2034 # answer_typed and answer_refusal are for the caller
# The answer file's rule in bash, its refusals of a file's content word for
# word as flagcheck-seal gives them (tools/answer_file.cpp), so that
# tools/hand-out can refuse a file before anything is built;
# tests/data/answer_file_cases.txt holds both to it.
# Sourced: it defines answer_rule, check_answer_file and check_answer_bytes
# and nothing else.
#
#   check_answer_file FILE
#
# Status 0 when FILE holds an answer, with answer_typed set to how many of
# its characters a player types: 48, or 47 for 47 characters and LF. Status
# 1 otherwise, with answer_refusal set to one line that names FILE.
answer_rule="an answer is 48 printable ASCII characters, with or without a line end after them"
check_answer_file() {
  local file=$1 reason size bytes=()
  answer_typed='' answer_refusal=''
  # Why a file cannot be reached or opened is the system's word for it, as
  # the shell reports it after the file's name.
  if [ ! -e "$file" ]; then
    reason=$( { : <"$file"; } 2>&1) || true
    answer_refusal="cannot read $file: ${reason##*: }"
    return 1
  fi
  if [ ! -f "$file" ]; then answer_refusal="$file is not a regular file"; return 1; fi
  size=$(stat -L -c %s -- "$file")
  if [ "$size" -gt 4096 ]; then answer_refusal="$file has $size bytes; $answer_rule"; return 1; fi
  if ! reason=$( { : <"$file"; } 2>&1); then answer_refusal="cannot read $file: ${reason##*: }"; return 1; fi
  if [ "$size" -eq 0 ]; then answer_refusal="$file is empty; $answer_rule"; return 1; fi
  read -r -a bytes < <(od -An -v -tu1 -w4096 -- "$file")
  check_answer_bytes "$file" "${bytes[@]}"
}

# check_answer_bytes WHAT BYTE...: the same rule for the bytes (decimal)
# of an answer that is not a file of its own, its refusal naming WHAT.
check_answer_bytes() {
  local what=$1 one_line="only one line end, at the end of the file, may follow the answer"
  local length line_end='' i byte
  shift
  local bytes=("$@")
  answer_typed='' answer_refusal=''
  length=${#bytes[@]}
  if [ "$length" -ge 2 ] && [ "${bytes[length - 2]}" -eq 13 ] && [ "${bytes[length - 1]}" -eq 10 ]; then
    line_end="CR LF" length=$((length - 2))
  elif [ "$length" -ge 1 ] && [ "${bytes[length - 1]}" -eq 10 ]; then
    line_end=LF length=$((length - 1))
  fi
  for ((i = 0; i < length; i++)); do
    byte=${bytes[i]}
    [ "$byte" -lt 32 ] || [ "$byte" -gt 126 ] || continue
    if [ "$byte" -eq 10 ] || { [ "$byte" -eq 13 ] && [ "${bytes[i + 1]:-0}" -eq 10 ]; }; then
      answer_refusal="$what has more than one line (the first ends at byte $((i + 1))); $one_line"
    elif [ "$byte" -eq 13 ]; then
      answer_refusal="$what has a carriage return without a line feed at byte $((i + 1)); a line ends in LF or CR LF"
    else
      answer_refusal="$what has $(printf '0x%02x' "$byte") at byte $((i + 1)), which is not a printable ASCII character"
    fi
    return 1
  done
  case $length/$line_end in
    48/*) answer_typed=48 ;;
    47/LF) answer_typed=47 ;;
    "47/CR LF") answer_refusal="$what has 47 characters and CR LF; 47 characters must end in LF alone"; return 1 ;;
    *)
      answer_refusal="$what has $length characters"
      # Spaces past the 48th character are named: they show as nothing.
      local spaces=0
      for ((i = 48; i < length; i++)); do [ "${bytes[i]}" -ne 32 ] || spaces=$((spaces + 1)); done
      if [ "$length" -gt 48 ] && [ "$spaces" -eq $((length - 48)) ]; then
        answer_refusal+=", the last"
        if [ "$spaces" -eq 1 ]; then answer_refusal+=" one a space"; else answer_refusal+=" $spaces spaces"; fi
        answer_refusal+=" past the 48th"
        [ -z "$line_end" ] || answer_refusal+=", before the line end"
      fi
      answer_refusal+="; $answer_rule"
      return 1
      ;;
  esac
}
