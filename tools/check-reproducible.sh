#!/usr/bin/env bash
# Builds flagcheck from the current commit twice, in two directories of
# different names and depths, and fails unless both builds give the same
# bytes: then anyone can tell which source a handed-out binary is.
#
#   tools/check-reproducible.sh [PRESET...]    (default: release)
#
# PRESET is release, static, aarch64, windows (flagcheck.exe) or wasm
# (flagcheck.wasm and the page flagcheck.html).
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
  targets=(flagcheck) files=(flagcheck)
  case $preset in
    windows) files=(flagcheck.exe) ;;
    wasm) targets+=(flagcheck_page) files=(flagcheck.wasm flagcheck.html) ;;
  esac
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
