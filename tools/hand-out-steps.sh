# shellcheck shell=bash
# How tools/hand-out runs its steps and takes away what it made, however
# the run ends: OUT_DIR (when it made it) and what it put there unless it
# finished, and always the private copy. Sourced by tools/hand-out.
#
# A step, and the line a minute that shows it alive, each run in a process
# group of their own: Ctrl-C reaches neither by itself (the line's sleep
# would end with it, as bash runs it, and bash's wait for a child that ends
# just as a trap begins can hang until another child ends), and the run
# ends each in turn.

out_was_there=true staging='' answers_staging='' answers_placed=false copy='' step_job='' heartbeat='' finished=false
placed=() was_interrupted=false
steps_total=0 steps_done=0

# Whether a process is there and not yet a zombie, which a container's
# init may never reap.
at_work() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# Ends the job whose process group is $1 with the signal $2, and if its
# first process lingers a second, its whole group with SIGKILL; stragglers
# that outlive the first go with the group too.
end_job() {
  local _
  kill -s "$2" -- "-$1" 2>/dev/null || return 0
  for _ in {1..20}; do
    at_work "$1" || break
    sleep 0.05
  done
  kill -s KILL -- "-$1" 2>/dev/null || true
}
# A step gets SIGINT, as from Ctrl-C, so that its scripts clean up after
# themselves.
stop_step() {
  [ -n "$step_job" ] || return 0
  end_job "$step_job" INT
  step_job=
}
stop_heartbeat() {
  [ -n "$heartbeat" ] || return 0
  end_job "$heartbeat" TERM
  heartbeat=
}
# Removes a private copy, with the servers that its tests started: tmux's,
# whose panes held typed input, and Wine's.
remove_copy() {
  local socket
  for socket in "$1"/tmp/tmux-*/*; do
    if [ -S "$socket" ]; then tmux -S "$socket" kill-server 2>/dev/null || true; fi
  done
  if [ -d "$1/wine" ]; then
    TMPDIR=$1/tmp WINEPREFIX=$1/wine timeout 1 /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  rm -rf -- "$1"
}
clean_up() {
  # Were job control still on, as a step starts, bash would report the
  # jobs that it ends. What takes things away runs to its end, a Ctrl-C
  # ignored (by the programs that it starts too), and a failure of one
  # part changes neither the rest nor how the run ended.
  set +m +e
  trap '' INT
  stop_heartbeat
  stop_step
  stop_page_runner
  [ -z "$copy" ] || remove_copy "$copy"
  if [ -n "$answers_staging" ]; then
    if ! $finished && $answers_placed && [ ! -e "$answers_staging" ]; then rm -f -- "$(as_path "$answers_out")"; fi
    rm -f -- "$answers_staging"
  fi
  $finished && return
  [ -z "$staging" ] || rm -rf -- "$staging"
  local name
  for name in "${placed[@]}"; do rm -rf -- "${out_path:?}/$name"; done
  # Empty unless this run put something there, which it has just removed.
  $out_was_there || rmdir -- "$out_path" 2>/dev/null || true
  ! $was_interrupted || interrupted
}

# From here on the run makes things, and cleans up however it ends. It
# makes OUT_DIR (out_path) first if it is new, and sees that it can write
# there: files are staged beside their place in OUT_DIR (in staging, named
# before it is made, so that an interruption at any moment finds it) and
# moved in whole, but only at the end, so a run killed before then leaves
# nothing in it.
start_making() {
  out_path=$(as_path "$out")
  # Absolute: the steps that fill it run elsewhere.
  staging=$(realpath -m -- "$out_path")/.hand-out.$$
  if [ -n "$teams" ]; then
    answers_staging=$(dirname -- "$(as_path "$answers_out")")/.hand-out.$$.csv
  fi
  [ -d "$out_path" ] || out_was_there=false
  trap clean_up EXIT
  # Once everything is written, the run has succeeded whatever comes.
  trap '$finished || { was_interrupted=true; exit 130; }' INT
  trap 'exit 143' TERM
  $out_was_there || mkdir -- "$out_path" 2>/dev/null || refuse "cannot make $out"
  mkdir -- "$staging" 2>/dev/null || refuse "cannot write to $out"
  rmdir -- "$staging"
}

# Sets the variable $1 to a time in seconds ($2) as minutes and seconds,
# with no subshell that an interruption could meet.
clock() { printf -v "$1" '%d:%02d' $(($2 / 60)) $(($2 % 60)); }
# A line about the current step: its number among all, the time so far.
step_line() {
  local now
  clock now "$SECONDS"
  printf 'hand-out: [%d/%d %s] %s\n' "$steps_done" "$steps_total" "$now" "$1"
}
announce() {
  steps_done=$((steps_done + 1))
  step_line "$1"
}
keep_the_logs() {
  [ -n "$keep_logs" ] || return 0
  mkdir -p -- "$(as_path "$keep_logs")"
  local log
  for log in "$copy"/logs/*.log; do
    [ -e "$log" ] && mask "$copy/answer-text" "$log" >"$(as_path "$keep_logs")/${log##*/}"
  done
}
# Runs one step in DIR, its output in a log of the copy, its temporary
# files in the copy too. A failure ends with the log's tail, then the step
# and the tests that failed, the answer masked.
step() {
  local name=$1 dir=$2 log status=0
  shift 2
  log=${name//[^A-Za-z0-9]/-}
  log="$copy/logs/$(printf '%02d' $((steps_done + 1)))-${log:0:60}.log"
  announce "$name"
  set -m
  (cd "$dir" && TMPDIR=$copy/tmp TMUX_TMPDIR=$copy/tmp "$@") </dev/null >"$log" 2>&1 8>&- 9>&- &
  step_job=$!
  # A step may take many minutes, OpenSSL's first build among them: a line a
  # minute shows that it is alive. It holds no lock, its sleep not the
  # output either, and it ends within a second of the run, killed outright
  # too (a killed run that its caller has not reaped yet is a zombie, which
  # is no run at work; and the next run stops what is left in this copy).
  (cd "$copy" && while :; do
     for _ in {1..60}; do sleep 1 >/dev/null 2>&1 && at_work "$$" || exit 0; done
     step_line "$name: still at it" || exit
   done) 8>&- 9>&- &
  heartbeat=$!
  set +m
  wait "$step_job" || status=$?
  stop_heartbeat
  step_job=
  [ "$status" -ne 0 ] || return 0
  tail -n 40 "$log" >"$copy/tail"
  mask "$copy/answer-text" "$copy/tail" >&2
  local failed
  failed=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log" | paste -sd ' ')
  echo "hand-out: step \"$name\" failed${failed:+; failing tests: $failed}" >&2
  keep_the_logs
  refuse "nothing was written to $out${keep_logs:+; the logs are in $keep_logs}"
}
