#!/usr/bin/env bash
# Times whole runs of flagcheck, from start to verdict with an answer piped
# in, against bare_flagcheck, which makes the same OpenSSL calls the same
# number of times. Prints the medians and their ratio; fails above 1.05.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/bench}
runs=${2:-31}
answer=$(dirname "$0")/../tests/data/answer.txt

elapsed() {  # microseconds for one run of $1
  local start=$EPOCHREALTIME
  "$1" <"$answer" >/dev/null
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours=() bare=()
for run in $(seq "$runs"); do  # interleaved, each first in turn, so drift hits both alike
  if (( run % 2 )); then
    ours+=("$(elapsed "$build/flagcheck")")
    bare+=("$(elapsed "$build/bench/bare_flagcheck")")
  else
    bare+=("$(elapsed "$build/bench/bare_flagcheck")")
    ours+=("$(elapsed "$build/flagcheck")")
  fi
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
bare_median=$(printf '%s\n' "${bare[@]}" | median)
ratio=$(awk -v a="$ours_median" -v b="$bare_median" 'BEGIN { printf "%.3f", a / b }')
printf 'flagcheck      %6.1f ms (median of %d)\n' "$(awk -v v="$ours_median" 'BEGIN { print v / 1000 }')" "$runs"
printf 'bare_flagcheck %6.1f ms (median of %d)\n' "$(awk -v v="$bare_median" 'BEGIN { print v / 1000 }')" "$runs"
echo "ratio          $ratio"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.05) }' || { echo "slower than 1.05 times the bare program" >&2; exit 1; }
