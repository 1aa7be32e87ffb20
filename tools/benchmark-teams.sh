#!/usr/bin/env bash
# How long tools/hand-out --teams takes a team once the cache is warm: hands
# out one team (which builds and tests the sample puzzles if this tree's are
# not kept yet), then TEAMS teams (default 100) whose answers it draws from
# the default format, and prints the time of each part and per team. What
# it hands out goes to a directory of its own, removed at the end.
#
#   tools/benchmark-teams.sh [--cpus LIST] [--targets LIST] [TEAMS]
#
# --cpus pins the timed hand-out to those CPUs (taskset's LIST), as on a
# smaller machine; --targets is hand-out's (default: every target).
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tools/benchmark-teams.sh [--cpus LIST] [--targets LIST] [TEAMS]"
pin=() targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --cpus) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; pin=(taskset -c "$2"); shift 2 ;;
    --targets) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; targets=(--targets "$2"); shift 2 ;;
    --help) echo "$usage"; exit 0 ;;
    -*) echo "benchmark-teams: unknown option $1; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
teams=${1:-100}
[[ $teams =~ ^[1-9][0-9]*$ ]] || { echo "benchmark-teams: TEAMS is a count of teams; $usage" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Hands out the teams of $1, with the time it took in seconds.
hand_out() {
  local start
  start=$(date +%s%N)
  "${@:2}" "$here/hand-out" "${targets[@]}" --teams "$scratch/$1.txt" --answers-out "$scratch/$1.csv" \
    "$scratch/$1" >"$scratch/$1.log" 2>&1 || { cat "$scratch/$1.log" >&2; exit 1; }
  took=$(($(date +%s%N) - start))
  printf '%d.%03d' $((took / 1000000000)) $((took / 1000000 % 1000))
}
echo warm-up >"$scratch/warm.txt"
echo "benchmark-teams: the warm-up's one team took $(hand_out warm) s"
for ((i = 1; i <= teams; i++)); do printf 'team-%03d\n' "$i"; done >"$scratch/timed.txt"
total=$(hand_out timed "${pin[@]}")
echo "benchmark-teams: $teams teams took $total s${pin:+ on CPUs ${pin[2]}}: $(
  awk -v total="$total" -v teams="$teams" 'BEGIN { printf "%.2f", total / teams }') s a team"
# Where the time went: the steps' starts, as the hand-out printed them.
grep '^hand-out: \[' "$scratch/timed.log" | sed -n '1,3p;$p'
