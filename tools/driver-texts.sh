# shellcheck shell=bash
# The words of the texts that flagcheck's driver prints, read from its
# source, for the scripts that look for them in what a run printed: each
# text after its emoji and the space (a Wine console draws the emoji as
# something else). Sourced; sets prompt_words, success_words and
# failure_words.
driver_words() {
  sed -n "s/^.*\\b$1 = \"[^ ]* \\(.*\\)\";\$/\\1/p" "$(dirname "${BASH_SOURCE[0]}")/../src/main.cpp"
}
prompt_words=$(driver_words kPrompt)
success_words=$(driver_words kSuccessLine)
failure_words=$(driver_words kFailureLine)
[ -n "$prompt_words" ] && [ -n "$success_words" ] && [ -n "$failure_words" ] ||
  { echo "driver-texts.sh: src/main.cpp has not the texts it should" >&2; exit 1; }
