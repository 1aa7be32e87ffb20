# shellcheck shell=bash
# The words of the texts that flagcheck's driver prints, for the scripts that
# look for them in what a run printed: each text after its emoji and the space
# (a Wine console draws the emoji as something else). Sourced; sets
# prompt_words, success_words and failure_words, and the texts themselves as
# the driver's header names them, kPrompt, kSuccessLine and kFailureLine.
#
# The texts come from the program that the build runs to write them out
# (tools/dump_driver_texts.cpp): with driver_texts_build set to a build
# directory (driver_texts_build=DIR source driver-texts.sh), from that build's
# driver_texts.sh; otherwise that program is compiled for this machine and run
# on the spot, as for a script that runs without a build.
driver_texts_words() {
  local dump
  kPrompt='' kSuccessLine='' kFailureLine=''
  if [ -n "${driver_texts_build:-}" ]; then
    dump=$(cat "$driver_texts_build/driver_texts.sh") || return
  else
    # Its scratch directory goes however the subshell ends, at a Ctrl-C too,
    # which the caller's own trap then handles; the signals wait while the
    # directory is made, before the subshell knows its name. A TMPDIR that is
    # not there from here (a relative one, from a caller in another
    # directory) gives way to /tmp.
    dump=$(
      trap '' INT TERM
      scratch=$(mktemp -d 2>/dev/null || mktemp -d -p /tmp) || exit
      trap 'rm -rf "$scratch"' EXIT
      trap 'exit 130' INT TERM
      source_dir=$(dirname "${BASH_SOURCE[0]}")/..
      c++ -std=c++23 -I "$source_dir/src" "$source_dir/tools/dump_driver_texts.cpp" -o "$scratch/dump" &&
        "$scratch/dump" "$scratch/driver_texts.json" "$scratch/driver_texts.sh" && cat "$scratch/driver_texts.sh"
    ) || return
  fi
  eval "$dump"
  prompt_words=${kPrompt#* } success_words=${kSuccessLine#* } failure_words=${kFailureLine#* }
}
driver_texts_words && [ -n "$prompt_words" ] && [ -n "$success_words" ] && [ -n "$failure_words" ] ||
  { echo "driver-texts.sh: could not get the driver's texts" >&2; exit 1; }
unset -f driver_texts_words
