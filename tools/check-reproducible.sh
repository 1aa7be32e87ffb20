#!/usr/bin/env bash
# Builds the release preset of the current commit twice, in two directories
# of different names and depths, and fails unless both flagcheck binaries are
# byte-identical: then anyone can tell which source a handed-out binary is.
set -euo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

binaries=()
for dir in one elsewhere/two; do
  git clone -q "$repo" "$scratch/$dir"
  git -C "$scratch/$dir" checkout -q "$commit"
  (cd "$scratch/$dir" && cmake --workflow --preset release >/dev/null)
  binaries+=("$scratch/$dir/build/release/flagcheck")
done
if ! cmp "${binaries[@]}"; then
  echo "two builds of $commit differ" >&2
  exit 1
fi
echo "reproducible: $(sha256sum <"${binaries[0]}" | cut -d' ' -f1)  flagcheck at $commit"
