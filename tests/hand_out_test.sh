#!/usr/bin/env bash
# Runs tools/hand-out end to end with a sample answer and checks what it
# hands out: the checksums hold, each binary wins with that answer and loses
# with another, the answer is in no artifact, and the checkout is as it was.
# A bad answer file is refused with one line, before anything is written; a
# failing test stops it, and its last lines name the step and the test.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

answer=flag{a_sample_answer_for_the_hand_out_test_0001}
printf '%s\n' "$answer" >"$scratch/answer.txt"
wrong=${answer/0001/0002}

snapshot() {
  (cd "$repo" && git status --porcelain --untracked-files=all --ignored=no && git ls-files -z | xargs -0 sha256sum)
}
before=$(snapshot)

# Refusals: one line each, and no output directory.
printf '%s' "${answer:0:40}" >"$scratch/short.txt"
printf '%s\177\n' "${answer:0:47}" >"$scratch/del.txt"
for bad in "$scratch/short.txt" "$scratch/del.txt" "$scratch/missing.txt"; do
  if "$repo/tools/hand-out" "$bad" "$scratch/refused" 2>"$scratch/err"; then fail "accepted $bad"; fi
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "refusing $bad took more than one line: $(cat "$scratch/err")"
  [ ! -e "$scratch/refused" ] || fail "refusing $bad still wrote $scratch/refused"
done

# A copy of the checkout in which one test of the static build fails.
mkdir "$scratch/broken"
(cd "$repo" && git ls-files -z | tar --null -T - -cf -) | tar -C "$scratch/broken" -xf -
printf '#!/bin/sh\nexit 1\n' >"$scratch/broken/tests/install_test.sh"
if "$scratch/broken/tools/hand-out" "$scratch/answer.txt" "$scratch/refused" >/dev/null 2>"$scratch/err"; then
  fail "handed out with a failing test"
fi
[ ! -e "$scratch/refused" ] || fail "a failing test still wrote $scratch/refused"
tail -n 2 "$scratch/err" | head -n 1 | grep -qx 'hand-out: step "static: test" failed; failing tests: install' ||
  fail "a failing test was not named: $(tail -n 2 "$scratch/err")"
rm -rf "$scratch/broken"

"$repo/tools/hand-out" "$scratch/answer.txt" "$scratch/dist"
[ "$(snapshot)" = "$before" ] || fail "the checkout changed"

cd "$scratch/dist"
sha256sum --check --quiet SHA256SUMS || fail "the checksums do not match"
mapfile -t artifacts < <(cut -d' ' -f3- SHA256SUMS)
[ -n "$(find . -maxdepth 1 -name 'flagcheck-*-linux-x86_64')" ] || fail "no Linux binary"
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  [ -n "$(find . -maxdepth 1 -name 'flagcheck-*-linux-aarch64')" ] || fail "no ARM64 Linux binary"
fi
for artifact in "${artifacts[@]}" SHA256SUMS; do
  if grep -q -a -F "${answer:5:42}" "$artifact"; then fail "$artifact holds the answer"; fi
done

# The page, with the answer and a one-character change of it, in Chromium.
for artifact in "${artifacts[@]}"; do
  [[ $artifact == *.html ]] || continue
  [ -d "$repo/web/node_modules" ] || (cd "$repo/web" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null)
  FLAGCHECK_PAGE=$PWD/$artifact FLAGCHECK_ANSWER=$scratch/answer.txt node --test "$repo/web/test/page_test.mjs" \
    >"$scratch/page.log" 2>&1 || { cat "$scratch/page.log" >&2; fail "$artifact failed in Chromium"; }
done

# Runs one binary with an input; prints its last line of output.
verdict() {
  case $1 in
    *.exe) "$repo/tests/wine.sh" "$scratch/wine" "./$1" ;;
    *-linux-aarch64) qemu-aarch64 "./$1" ;;
    *.wasm) "$repo/tests/wasi.mjs" "./$1" ;;
    *) "./$1" ;;
  esac <<<"$2" | tail -n 1
}
for artifact in "${artifacts[@]}"; do
  [[ $artifact != *.html ]] || continue
  [[ "$(verdict "$artifact" "$answer")" == *"You got it!" ]] || fail "$artifact rejects the answer"
  [[ "$(verdict "$artifact" "$wrong")" == *"Try again!" ]] || fail "$artifact accepts a wrong answer"
done
if [ -d "$scratch/wine" ]; then WINEPREFIX=$scratch/wine /usr/lib/wine/wineserver -k || true; fi
echo "hand-out: ${artifacts[*]} checked"
