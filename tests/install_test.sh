#!/usr/bin/env bash
# Installs into a scratch prefix and packs a TGZ: both must hold the binary,
# the man page and the README, and neither the sealing tool.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f | sort) >"$scratch/installed"
(cd "$build" && cpack -G TGZ -B "$scratch/package" >/dev/null)
tar -tzf "$scratch"/package/*.tar.gz | sed 's|^[^/]*/|./|' | grep -v '/$' | sort >"$scratch/packed"

for listing in installed packed; do
  for file in ./bin/flagcheck ./share/man/man1/flagcheck.1 ./share/doc/flagcheck/README.md; do
    grep -qx "$file" "$scratch/$listing" || { echo "$listing: $file is missing" >&2; cat "$scratch/$listing" >&2; exit 1; }
  done
  if grep -q seal "$scratch/$listing"; then echo "$listing: the sealing tool must not ship" >&2; exit 1; fi
done
"$scratch/prefix/bin/flagcheck" </dev/null >/dev/null 2>&1 || [ $? -eq 1 ]
echo "installed and packed: $(tr '\n' ' ' <"$scratch/installed")"
