#!/usr/bin/env bash
# Builds flagcheck from the current commit twice, in two directories of
# different names and depths, and fails unless both builds give the same
# bytes: then anyone can tell which source a handed-out binary is.
#
#   tools/check-reproducible.sh [PRESET...]    (default: release)
#
# PRESET is release, static, aarch64 or windows (flagcheck.exe).
set -euo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
presets=("${@:-release}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for dir in one elsewhere/two; do
  git clone -q "$repo" "$scratch/$dir"
  git -C "$scratch/$dir" checkout -q "$commit"
done
for preset in "${presets[@]}"; do
  binary=flagcheck
  [ "$preset" = windows ] && binary=flagcheck.exe
  built=()
  for dir in one elsewhere/two; do
    (cd "$scratch/$dir" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target flagcheck >/dev/null)
    built+=("$scratch/$dir/build/$preset/$binary")
  done
  if ! cmp "${built[@]}"; then
    echo "two $preset builds of $commit differ" >&2
    exit 1
  fi
  echo "reproducible: $(sha256sum <"${built[0]}" | cut -d' ' -f1)  $binary ($preset) at $commit"
done
