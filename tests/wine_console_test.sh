#!/usr/bin/env bash
# Types at flagcheck.exe in a real Wine console, inside a tmux pane, and reads
# the pane: the answer wins, Ctrl-Z alone ends the input, emoji arrive as
# surrogate pairs and count four bytes each, and a line that leaves the input
# short waits for more without a second prompt. Wine draws emoji as
# replacement characters, so only words and exit statuses are read off the
# pane.
#
#   wine_console_test.sh WINE_SH PREFIX EXE ANSWER_FILE
set -euo pipefail
wine_sh=$1 prefix=$2 exe=$3
answer=$(head -c 48 "$4")
socket=flagcheck-console-$$
tmux_() { tmux -u -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $1" >&2
  echo "--- pane ---" >&2
  tmux_ capture-pane -p -J >&2 || true
  exit 1
}

# Waits up to 60 s for the pane to show a line matching $1.
wait_for() {
  for _ in $(seq 600); do
    tmux_ capture-pane -p -J | grep -Eq "$1" && return 0
    sleep 0.1
  done
  fail "no line matching '$1'"
}

pane() { tmux_ capture-pane -p -J; }

# Starts a fresh run of flagcheck.exe in a cleared pane and waits for its prompt.
start_run() {
  tmux_ send-keys 'clear' Enter
  sleep 0.3
  tmux_ clear-history
  tmux_ send-keys "'$wine_sh' '$prefix' '$exe'; echo \"status=\$?\"" Enter
  wait_for 'Enter your flag'
}

finished_with() {
  wait_for '^status=[0-9]+'
  pane | grep -q "^status=$1\$" || fail "expected status $1"
}

# Ctrl-Z must reach Wine, not suspend it.
tmux_ new-session -d -x 220 -y 50 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 "bash --norc --noprofile"
tmux_ send-keys 'stty susp undef; PS1="$ "' Enter

# The answer, typed and sent with Enter: the CR LF falls after the 48th byte.
start_run
tmux_ send-keys -l "$answer"
tmux_ send-keys Enter
finished_with 0
pane | grep -q 'You got it!' || fail "the answer did not win"

# Ctrl-Z on its own is the end of the input.
start_run
tmux_ send-keys C-z
finished_with 1
pane | grep -q 'Error: unexpected end of input: failed to fill whole buffer' || fail "Ctrl-Z did not end the input"

# Types $1 and Enter, which must leave the input one byte short of 48: the
# run waits, without a second prompt, until one more character and Enter
# complete it. $2 and $3 say what it means when it does not wait, or does
# not finish.
one_byte_short() {
  tmux_ send-keys -l "$1"
  tmux_ send-keys Enter
  sleep 2
  pane | grep -Eq '^status=|Try again|You got it' && fail "$2"
  [ "$(pane | grep -c 'Enter your flag')" -eq 1 ] || fail "the prompt was printed again"
  tmux_ send-keys -l 'b'
  tmux_ send-keys Enter
  finished_with 0
  pane | grep -q 'Try again!' || fail "$3"
}

# 45 characters and Enter are 47 bytes.
start_run
one_byte_short "$(printf 'a%.0s' $(seq 45))" "47 bytes were taken as a whole answer" "no verdict after the 48th byte"

# Eleven emoji and one letter are 45 bytes if every emoji, a surrogate pair
# at the console, counts four: with Enter that is 47.
start_run
one_byte_short "$(printf '\xf0\x9f\x98\x80%.0s' $(seq 11))a" "the emoji counted more than four bytes each" \
  "the emoji counted fewer than four bytes each"

echo "Wine console: the answer wins, Ctrl-Z ends the input, emoji count four bytes, short lines wait"
