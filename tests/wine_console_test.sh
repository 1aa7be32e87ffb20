#!/usr/bin/env bash
# Types at flagcheck.exe in a real Wine console, inside a tmux pane, and reads
# the pane.
#
# Started through cmd, flagcheck.exe shares the console as it does when a
# player starts it from a shell: the answer wins, Ctrl-Z alone ends the
# input, emoji arrive as surrogate pairs and count four bytes each, a line
# that leaves the input short waits for more without a second prompt, the
# run ends at its verdict, and nothing of the answer's line is left for cmd
# to read after it. cmd first switches the console to code page 437,
# a Western Windows console's, where text written as bytes rather than as
# UTF-16 would show each emoji as code page characters ("≡ƒ" and two more).
#
# Started straight from the pane, flagcheck.exe is alone at its console, as
# after a double-click in Explorer: after the verdict or the error it asks
# for Enter and keeps running until it gets a new one, a second Enter typed
# with the answer not counting, then ends with the run's status. With its
# answer piped in, it ends at its verdict: no one would read the closing
# line.
#
# Started by run_in_console_mode.exe, flagcheck.exe finds the console's input
# mode as a program before it left it, without line input and echo and with
# virtual-terminal input: it reads a line that shows and can be fixed with
# Backspace, and the mode is back when it ends, with a verdict, an error or a
# fatal failure.
#
# At an interactive cmd, the rest of a line longer than one console read
# goes with the run, and cmd does not run a command at its end. Out of
# memory, the console's input mode is put back too. (Text typed after a
# Ctrl-Z on the same line is not staged here: Wine's console ends the read at
# the Ctrl-Z even with standard output redirected, so a read never holds
# anything after one.)
#
# Ctrl-C at the prompt ends the run, with no error and no verdict.
#
# Wine draws emoji as replacement characters, so only words and exit
# statuses are read off the pane.
#
# BUILD_DIR, when given, is the build whose dump of the driver's texts tells
# the verdicts apart; the hand-out's check, which has none at hand, leaves it
# out, and tools/driver-texts.sh then writes the texts out itself.
#
#   wine_console_test.sh WINE_SH PREFIX EXE ANSWER_FILE RUN_IN_CONSOLE_MODE EXHAUST_MEMORY [BUILD_DIR]
set -euo pipefail
wine_sh=$(realpath "$1") prefix=$(realpath "$2") exe=$(realpath "$3")
answer=$(head -c 48 "$4")
runner=$(realpath "$5")
socket=flagcheck-console-$$
# shellcheck source=tools/driver-texts.sh
driver_texts_build=${7:-} source "$(dirname "$0")/../tools/driver-texts.sh"
# The prompt as the pane shows it before anything is typed after it.
prompt=${prompt_words% }
scratch=$(mktemp -d)
tmux_() { tmux -u -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Types text that holds the answer, or part of it, as one paste through a
# private file, so that it is never on a command line (send-keys' would be).
type_text() {
  printf '%s' "$1" >"$scratch/typed"
  tmux_ load-buffer -b typed "$scratch/typed"
  tmux_ paste-buffer -d -b typed
  rm -f "$scratch/typed"
}

fail() {
  echo "FAIL: $1" >&2
  echo "--- pane ---" >&2
  tmux_ capture-pane -p -J >&2 || true
  exit 1
}

pane() { tmux_ capture-pane -p -J; }

# Waits up to 120 s for the pane to show a line matching $1: Wine and the
# key derivation share two cores with whatever else is building.
wait_for() {
  for _ in $(seq 1200); do
    pane | grep -Eq "$1" && return 0
    sleep 0.1
  done
  fail "no line matching '$1'"
}

# The scripts below name files in words quoted for bash, and Windows' names
# for them (Z:\...), quoted for cmd by Wine: a path may hold a space or a
# letter beyond ASCII. cmd /c takes the words after it as a command line as
# typed at its prompt, and Wine quotes one of them only where it holds a
# space, as a program's name must be there.
windows_name() { local name=Z:$1; printf '%s' "${name//\//\\}"; }
printf -v pid_file %q "$scratch/pid"
printf -v wine '%q %q' "$wine_sh" "$prefix"
printf -v exe_unix %q "$exe"
printf -v exe_windows %q "$(windows_name "$exe")"

# The two ways to start a run, as scripts for the pane. Each leaves its
# process id behind, which exec hands on to Wine's process: cmd's, which
# lives as long as flagcheck.exe, or flagcheck.exe's own.
cat >"$scratch/shared" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine cmd /c chcp 437 '>nul' '&' $exe_windows
EOF
cat >"$scratch/alone" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine $exe_unix
EOF
# Through cmd as above, which then reads a line itself (set /p) and shows it.
cat >"$scratch/shared_then_read" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine cmd /v:on /c chcp 437 '>nul' '&' $exe_windows '&' set /p rest=next: '&' echo 'rest=[!rest!]'
EOF
# Alone at its console, with the answer and CR LF piped in.
printf '%s\r\n' "$answer" >"$scratch/answer"
cat >"$scratch/piped" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine $exe_unix < <(cat $(printf %q "$scratch/answer"))
EOF
# Through run_in_console_mode.exe, with the arguments that follow MODE.
cat >"$scratch/moded" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine $(printf %q "$runner") "\$1" $exe_windows \${2:+"\$2"}
EOF
chmod +x "$scratch/shared" "$scratch/shared_then_read" "$scratch/alone" "$scratch/piped" "$scratch/moded"

# Starts a fresh run in a cleared pane, by one of the scripts above ($1, with
# the arguments after it). The pane is known to be clear once it shows the
# run's number, which the typed command line does not.
runs=0
run_in_clear_pane() {
  runs=$((runs + 1))
  rm -f "$scratch/pid"
  tmux_ send-keys "clear; echo \"run \$(($runs))\"" Enter
  wait_for "^run $runs\$"
  tmux_ clear-history
  local script
  printf -v script %q "$scratch/$1"
  tmux_ send-keys "$script ${*:2}; echo \"status=\$?\"" Enter
}

# As run_in_clear_pane, then waits for the run's prompt.
start_run() {
  run_in_clear_pane "$@"
  wait_for "$prompt"
}

# The run is still there: it printed no status and its process lives.
still_running() {
  pane | grep -q '^status=' && fail "$1"
  kill -0 "$(cat "$scratch/pid")" 2>/dev/null || fail "the run is gone, though it printed no status"
}

finished_with() {
  wait_for '^status=[0-9]+'
  pane | grep -q "^status=$1\$" || fail "expected status $1"
}

# Nothing of the text the run wrote reached the console as bytes.
no_code_page_text() {
  pane | grep -qF '≡ƒ' && fail "emoji reached the console as UTF-8 bytes, shown in its code page"
  return 0
}

# Ctrl-Z must reach Wine, not suspend it.
tmux_ new-session -d -x 220 -y 50 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 "bash --norc --noprofile"
tmux_ send-keys 'stty susp undef; PS1="$ "' Enter

# --- Through cmd, sharing the console as from a shell.

# The answer, typed and sent with Enter: the CR LF falls after the 48th
# byte, and the run ends with its verdict, waiting for nothing more.
start_run shared
no_code_page_text
type_text "$answer"
tmux_ send-keys Enter
finished_with 0
pane | grep -qF "$success_words" || fail "the answer did not win"
pane | grep -q 'close this window' && fail "a run from a shell asked to close its window"
no_code_page_text

# The answer with more text on its line: the run takes the whole line, so
# none of it is left for the shell, which reads only what is typed later.
start_run shared_then_read
type_text "$answer & echo INJECTED"
tmux_ send-keys Enter
wait_for 'next:'
pane | grep -qF "$success_words" || fail "the answer with more text on its line did not win"
sleep 3
pane | grep -q 'rest=' && fail "the rest of the answer's line was left for the shell"
tmux_ send-keys -l 'typed later'
tmux_ send-keys Enter
finished_with 0
pane | grep -qF 'rest=[typed later]' || fail "the shell did not read what was typed after the run"

# Ctrl-Z on its own is the end of the input.
start_run shared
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
  # Time for a wrong run to get as far as its verdict; the right one, still
  # reading, shows nothing new however long this is.
  sleep 3
  pane | grep -Eq "$failure_words|$success_words" && fail "$2"
  still_running "$2"
  [ "$(pane | grep -c "$prompt")" -eq 1 ] || fail "the prompt was printed again"
  tmux_ send-keys -l 'b'
  tmux_ send-keys Enter
  finished_with 0
  pane | grep -qF "$failure_words" || fail "$3"
}

# 45 characters and Enter are 47 bytes.
start_run shared
one_byte_short "$(printf 'a%.0s' $(seq 45))" "47 bytes were taken as a whole answer" "no verdict after the 48th byte"

# Eleven emoji and one letter are 45 bytes if every emoji, a surrogate pair
# at the console, counts four: with Enter that is 47.
start_run shared
one_byte_short "$(printf '\xf0\x9f\x98\x80%.0s' $(seq 11))a" "the emoji counted more than four bytes each" \
  "the emoji counted fewer than four bytes each"

# --- At an interactive cmd, a line longer than one console read.

cat >"$scratch/cmd" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine cmd
EOF
chmod +x "$scratch/cmd"
cmd_prompt='^[A-Z]:\\[^>]*>$'

# 4,200 characters, more than one read takes, then a command on the same
# line: the run reads the line to its end, so cmd never sees the command.
# Once cmd has run what is typed after the run, it has read everything
# before it too.
run_in_clear_pane cmd
wait_for "$cmd_prompt"
tmux_ send-keys -l "\"$(windows_name "$exe")\""
tmux_ send-keys Enter
wait_for "$prompt"
tmux_ send-keys -l "$(printf 'a%.0s' $(seq 4200)) & echo INJECTED"
tmux_ send-keys Enter
wait_for "$failure_words"
wait_for "$cmd_prompt"
tmux_ send-keys -l 'echo typed later'
tmux_ send-keys Enter
wait_for '^typed later$'
pane | grep -qx 'INJECTED' && fail "cmd ran the command at the end of the answer's long line"
tmux_ send-keys -l 'exit'
tmux_ send-keys Enter
finished_with 0

# --- Alone at its console, as after a double-click.

# Waits for the closing line after the line matching $1, then checks that the
# run is still there a few seconds later, until Enter ends it with status $2.
keeps_window_until_enter() {
  wait_for 'Press Enter to close this window\.'
  local outcome closing
  outcome=$(pane | grep -nE "$1" | head -n 1 | cut -d: -f1)
  closing=$(pane | grep -n 'Press Enter to close this window\.' | head -n 1 | cut -d: -f1)
  [ -n "$outcome" ] && [ "$outcome" -lt "$closing" ] || fail "no line matching '$1' before the closing line"
  sleep 3
  still_running "the run ended without waiting for Enter"
  tmux_ send-keys Enter
  finished_with "$2"
}

start_run alone
type_text "$answer"
tmux_ send-keys Enter
keeps_window_until_enter "$success_words" 0

start_run alone
tmux_ send-keys C-z
keeps_window_until_enter 'Error: unexpected end of input: failed to fill whole buffer' 1

# The answer and Enter pressed twice at once: the second Enter is still
# queued when the closing line asks for one, and must not end the wait.
start_run alone
type_text "$answer"
tmux_ send-keys Enter Enter
keeps_window_until_enter "$success_words" 0

# Alone at its console, but with the answer piped in: no one types there,
# so the run ends at its verdict.
start_run piped
finished_with 0
pane | grep -qF "$success_words" || fail "the piped answer did not win"
pane | grep -q 'close this window' && fail "a run whose input is piped asked to close its window"

# --- After a program that left the console without line input and echo and
# with virtual-terminal input (processed input alone, 0x201): the run reads
# a line that the player sees and can fix, and the mode is back afterwards.
# (Not after Ctrl-C: Windows ends the process through ExitProcess, whose
# detach puts the mode back, but Wine ends it with no detach at all.)

mode_back() {
  pane | grep -q '^console mode after the run: 0x201$' || fail "the console's input mode was not put back"
}

# A typo fixed with Backspace: without line input the Backspace would be a
# byte of the answer, and Enter would come a key too early.
start_run moded 0x201
type_text "${answer:0:47}x"
tmux_ send-keys BSpace
type_text "${answer:47}"
tmux_ send-keys Enter
finished_with 0
pane | grep -qF "$answer" || fail "the answer did not show as it was typed"
pane | grep -qF "$success_words" || fail "the answer fixed with Backspace did not win"
mode_back

# The run ends with an error.
start_run moded 0x201
tmux_ send-keys C-z
finished_with 1
pane | grep -q 'Error: unexpected end of input' || fail "Ctrl-Z did not end the input"
mode_back

# The run ends with a fatal failure: its output closes after the prompt.
start_run moded 0x201 22
type_text "$answer"
tmux_ send-keys Enter
finished_with 101
pane | grep -q 'printing to standard output failed' || fail "no fatal failure"
mode_back

# Out of memory: the process aborts, which passes by the exit handlers.
exhaust_memory=$(realpath "$6")
cat >"$scratch/moded_out_of_memory" <<EOF
#!/usr/bin/env bash
echo \$\$ >$pid_file
exec $wine $(printf %q "$runner") 0x201 $(printf %q "$(windows_name "$exhaust_memory")")
EOF
chmod +x "$scratch/moded_out_of_memory"
run_in_clear_pane moded_out_of_memory
wait_for '^status=[0-9]+'
pane | grep -q 'out of memory allocating' || fail "no out-of-memory diagnostic"
mode_back

# Ctrl-C at the prompt: the console's handler ends the run, and nothing
# takes the interrupted read for the end of the input ("Error: ...") or goes
# on to a verdict or the closing line. Windows aborts the pending read, which
# the run repeats until the handler has ended it; Wine lets the read go on
# instead, so only the outcome shows here, and Wine ends the process with
# status 0 where Windows gives STATUS_CONTROL_C_EXIT.
start_run alone
tmux_ send-keys C-c
wait_for 'status=[0-9]+'
pane | grep -Eq "Error|$failure_words|$success_words|close this window" && fail "Ctrl-C did not simply end the run"

echo "Wine console: from cmd at code page 437 the answer wins, Ctrl-Z ends the input, emoji count four bytes," \
  "short lines wait; alone at its console the run keeps its window until a new Enter, and ends at its verdict" \
  "when its input is piped; after a program that left line input off, the answer is read as a line and the" \
  "console's mode is put back however the run ends, out of memory too; at an interactive cmd the rest of a long" \
  "line goes with the run; Ctrl-C ends the run"
