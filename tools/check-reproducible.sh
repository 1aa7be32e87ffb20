#!/usr/bin/env bash
# Builds flagcheck from the current commit twice, in two directories of
# different names and depths, and fails unless both builds give the same
# bytes: then anyone can tell which source a handed-out binary is.
#
#   tools/check-reproducible.sh [--against TREE] [PRESET...]
#
# PRESET is release (flagcheck) or the preset of a target in tools/targets.json,
# whose artifacts are compared; without one, every target's preset. With
# --against, the first build is the one already made in TREE/build/PRESET,
# a tree that holds the commit's files (as tools/hand-out keeps one), and
# only the second is built.
set -euo pipefail
# shellcheck source=tools/targets.sh
source "$(dirname "$0")/targets.sh"
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
# Each preset's CMake targets and the files they make.
declare -A builds_of=([release]=flagcheck) files_of=([release]=flagcheck)
for target in "${target_names[@]}"; do
  preset=${target_preset[$target]}
  builds_of[$preset]=$(target_builds "$target")
  for artifact in ${target_artifacts[$target]//,/ }; do files_of[$preset]+=" ${artifact%%:*}"; done
done
refuse() { echo "check-reproducible: $*" >&2; exit 2; }
usage="usage: tools/check-reproducible.sh [--against TREE] [PRESET...]"
[ "${1:-}" != --help ] || { echo "$usage"; exit 0; }
against=''
if [ "${1:-}" = --against ]; then
  [ $# -ge 2 ] && [ -d "$2" ] || refuse "--against needs a tree"
  against=$(cd "$2" && pwd)
  shift 2
fi
presets=("$@")
[ $# -gt 0 ] || for target in "${target_names[@]}"; do presets+=("${target_preset[$target]}"); done
for preset in "${presets[@]}"; do
  [[ $preset != -* ]] || refuse "unknown option $preset; $usage"
  [ -n "${builds_of[$preset]:-}" ] || refuse "$preset is neither release nor the preset of a target in tools/targets.json"
done
scratch=$(cd "$(mktemp -d)" && pwd)
trap 'rm -rf "$scratch"' EXIT

# The two trees, of which this builds the clones: the first is TREE, or a
# clone too.
second=$scratch/elsewhere/two
if [ -n "$against" ]; then first=$against clones=("$second"); else first=$scratch/one clones=("$first" "$second"); fi
for tree in "${clones[@]}"; do
  git clone -q "$repo" "$tree"
  git -C "$tree" checkout -q "$commit"
done
if [ -n "$against" ]; then
  (cd "$second" && git ls-files -z | xargs -0 sha256sum) | (cd "$against" && sha256sum --check --quiet --strict) \
    >/dev/null 2>&1 || refuse "$against does not hold the files of $commit"
fi
for preset in "${presets[@]}"; do
  read -r -a targets <<<"${builds_of[$preset]}"
  read -r -a files <<<"${files_of[$preset]}"
  for tree in "${clones[@]}"; do
    (cd "$tree" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target "${targets[@]}" >/dev/null)
  done
  for file in "${files[@]}"; do
    if ! cmp "$first/build/$preset/$file" "$second/build/$preset/$file"; then
      echo "two $preset builds of $commit differ" >&2
      exit 1
    fi
    echo "reproducible: $(sha256sum <"$second/build/$preset/$file" | cut -d' ' -f1)  $file ($preset) at $commit"
  done
done
