#!/usr/bin/env bash
# Installs into a scratch prefix and packs a package with the generator
# given: both must hold exactly the files given, and so never the sealing
# tool. A Linux binary must then run from where it was installed, through
# the command in FLAGCHECK_LAUNCHER (one word a line) if one is set (an
# emulator).
#
#   install_test.sh BUILD_DIR GENERATOR FILE...
set -euo pipefail
build=$1 generator=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf './%s\n' "$@" | sort >"$scratch/expected"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f | sort) >"$scratch/installed"
(cd "$build" && cpack -G "$generator" -B "$scratch/package" >/dev/null)
package=$(find "$scratch/package" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.zip' \))
mkdir "$scratch/unpacked"
# By a name relative to here: in the C locale, cmake -E tar takes a path
# with a letter beyond ASCII for no file, and says nothing.
(cd "$scratch/unpacked" && cmake -E tar xf "../package/${package##*/}")
(cd "$scratch/unpacked"/* && find . -type f | sort) >"$scratch/packed"

for listing in installed packed; do
  diff -u "$scratch/expected" "$scratch/$listing" >&2 || { echo "$listing: not the expected files" >&2; exit 1; }
done
if [ -x "$scratch/prefix/bin/flagcheck" ]; then
  launcher=()
  [ -z "${FLAGCHECK_LAUNCHER:-}" ] || mapfile -t launcher <<<"$FLAGCHECK_LAUNCHER"
  "${launcher[@]}" "$scratch/prefix/bin/flagcheck" </dev/null >/dev/null 2>&1 || [ $? -eq 1 ]
fi
echo "installed and packed as $(basename "$package"): $*"
