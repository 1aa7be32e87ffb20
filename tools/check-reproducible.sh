#!/usr/bin/env bash
# Builds flagcheck from the current commit twice, in two directories of
# different names and depths, and fails unless both builds give the same
# bytes: then anyone can tell which source a handed-out binary is.
#
#   tools/check-reproducible.sh [PRESET...]
#
# PRESET is release (flagcheck) or the preset of a target in tools/targets,
# whose artifacts are compared; without one, every target's preset.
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
presets=("$@")
[ $# -gt 0 ] || for target in "${target_names[@]}"; do presets+=("${target_preset[$target]}"); done
for preset in "${presets[@]}"; do
  [ -n "${builds_of[$preset]:-}" ] ||
    { echo "check-reproducible: $preset is neither release nor the preset of a target in tools/targets" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for dir in one elsewhere/two; do
  git clone -q "$repo" "$scratch/$dir"
  git -C "$scratch/$dir" checkout -q "$commit"
done
for preset in "${presets[@]}"; do
  read -r -a targets <<<"${builds_of[$preset]}"
  read -r -a files <<<"${files_of[$preset]}"
  for dir in one elsewhere/two; do
    (cd "$scratch/$dir" && cmake --preset "$preset" >/dev/null &&
       cmake --build --preset "$preset" --target "${targets[@]}" >/dev/null)
  done
  for file in "${files[@]}"; do
    if ! cmp "$scratch"/{one,elsewhere/two}/build/"$preset/$file"; then
      echo "two $preset builds of $commit differ" >&2
      exit 1
    fi
    echo "reproducible: $(sha256sum <"$scratch/one/build/$preset/$file" | cut -d' ' -f1)  $file ($preset) at $commit"
  done
done
