#!/usr/bin/env bash
# Whatever reads the driver's texts takes them from a compiler, not from how
# their declarations are laid out. A copy of the tree whose declarations of
# them each span two lines, their literals cut in two, writes the same dumps
# of the texts as this build; its end-to-end harness passes, which compares
# every run with the texts as the C++ tests include them and as the model
# reads them from the dump; and tools/driver-texts.sh, without a build, finds
# the same words in it.
#
#   driver_texts_layout_test.sh SOURCE_DIR BUILD_DIR WORK_DIR BUILD_TYPE
#
# WORK_DIR keeps the copy's build between runs, so that a run builds again
# only what the header reaches.
set -euo pipefail
source_dir=$1 build=$2 work=$3 build_type=${4:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
shown() { cat "$1" >&2; fail "$2"; }

rm -rf "$work/src"
mkdir -p "$work/src"
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude=./web/node_modules -cf - . | tar -C "$work/src" -xf -
header=$work/src/src/driver_texts.h
declarations=$(grep -c ' = "' "$header") || fail "found no declaration of a text in src/driver_texts.h"
perl -pi -e 's/^(.*\bk\w+) = "([^" ]* )(.*)";$/$1 =\n    "$2" "$3";/' "$header"
[ "$(grep -c '^    "[^"]*" "[^"]*";$' "$header")" = "$declarations" ] && ! grep -q ' = "' "$header" ||
  shown "$header" "not every declaration was laid out anew"

cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  >"$work/configure.log" 2>&1 || shown "$work/configure.log" "the copy did not configure"
cmake --build "$work/build" --target flagcheck_test >"$work/build.log" 2>&1 ||
  shown "$work/build.log" "the copy did not build"

for dump in driver_texts.json driver_texts.sh; do
  cmp "$build/$dump" "$work/build/$dump" || fail "the copy's $dump differs from this build's"
done
"$work/build/tests/flagcheck_test" --gtest_brief=1 >"$work/harness.log" 2>&1 ||
  shown "$work/harness.log" "the copy's harness failed"

words() {
  bash -c 'set -euo pipefail; driver_texts_build=$2 source "$1/tools/driver-texts.sh"
           printf "%s|" "$prompt_words" "$success_words" "$failure_words"' - "$@"
}
[ "$(words "$work/src" "")" = "$(words "$source_dir" "$build")" ] ||
  fail "tools/driver-texts.sh reads other words in the copy"
echo "the copy with its texts laid out anew writes the same dumps and passes its harness"
