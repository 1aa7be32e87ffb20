#!/usr/bin/env bash
# Checks that a new target in tools/targets.json, the table of targets, is
# taken by every script that reads it, with nothing else changed: the
# Python reader gives it as written and the bash reader as the bash scripts
# take it, build-openssl.sh configures its OpenSSL (an OpenSSL already
# built is left alone), hand-out offers it and says which of its tools are
# missing, and the players' note is made for it. install-deps.sh, which
# runs before Python is there, writes the groups out itself: they must be
# the table's, and the new target's group once it is added there. A copy of
# the tree holds the new target.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
tree=$scratch/tree
mkdir "$tree"
tar -C "$repo" --exclude=./.git --exclude=./build --exclude=./dist --exclude=./web/node_modules -cf - . |
  tar -C "$tree" -xf -

# The groups of the table in a tree, as install-deps.sh --groups prints them:
# GROUP PACKAGE..., a group's packages those of its targets.
table_groups() {
  python3 -B - "$1/tools" <<'PYTHON'
import sys
sys.path.insert(0, sys.argv[1])
from handout.targets import load
groups: dict[str, list[str]] = {}
for target in load():
    packages = groups.setdefault(target.group, [])
    packages += [package for package in target.packages if package not in packages]
for group, packages in groups.items():
    print(" ".join([group, *packages]))
PYTHON
}
groups_agree() { diff <(table_groups "$1") <("$1/tools/install-deps.sh" --groups); }
groups_agree "$repo" >&2 || fail "install-deps.sh's groups are not the table's"

# A target whose compiler no machine has (no one can make a file in /proc),
# as the bash reader gives it: a path of the table holds no blank, which the
# scratch directory's might.
compiler=/proc/flagcheck-no-such-compiler
# shellcheck disable=SC2054 # the lists in the columns are comma-separated
columns=(linux-riscv64 riscv64 flagcheck:NAME-VERSION-linux-riscv64
         "linux64-riscv64,--cross-compile-prefix=riscv64-linux-gnu-,-fstack-protector-strong"
         riscv64 g++-riscv64-linux-gnu,qemu-user "$compiler" qemu-riscv64 "$compiler,qemu-riscv64"
         "its cross compiler or qemu" "riscv64 (64-bit RISC-V)")
# Added to the copy's table as an author writes it; the Python reader must
# give back what was added.
python3 -B - "$tree/tools" "${columns[@]}" <<'PYTHON' || fail "the Python reader does not give the new target as written"
import json, sys
from pathlib import Path
tools, name, preset, artifacts, openssl, group, packages, compiler, runner, needs, missing, machine = sys.argv[1:]
listed = lambda column: column.split(",")
entry = {"name": name, "preset": preset,
         "artifacts": [dict(zip(("built", "handed_out"), artifact.split(":"))) for artifact in listed(artifacts)],
         "openssl": listed(openssl), "group": group, "packages": listed(packages), "compiler": compiler,
         "runner": runner, "needs": listed(needs), "missing": missing, "machine": machine}
table_file = Path(tools, "targets.json")
table = json.loads(table_file.read_text())
table["targets"].append(entry)
table_file.write_text(json.dumps(table, indent=1))
sys.path.insert(0, tools)
from handout.targets import load
new = load()[-1]
read_back = {key: getattr(new, key) for key in entry}
read_back["artifacts"] = [vars(artifact) for artifact in new.artifacts]
sys.exit(read_back != {key: value if isinstance(value, str) or key == "artifacts" else tuple(value)
                       for key, value in entry.items()})
PYTHON

# shellcheck source=tools/targets.sh
source "$tree/tools/targets.sh"
[ "${target_names[-1]}" = linux-riscv64 ] || fail "the bash reader does not list the new target last: ${target_names[*]}"
read_back=("${target_names[-1]}" "${target_preset[linux-riscv64]}" "${target_artifacts[linux-riscv64]}"
           "${target_openssl[linux-riscv64]}" "${target_group[linux-riscv64]}" "${target_packages[linux-riscv64]}"
           "${target_compiler[linux-riscv64]}" "${target_runner[linux-riscv64]}" "${target_needs[linux-riscv64]}"
           "${target_missing[linux-riscv64]}" "${target_machine[linux-riscv64]}")
[ "${read_back[*]}" = "${columns[*]}" ] || fail "the bash reader gives ${read_back[*]}"
# Each language fills in a handed-out name of its own.
python_name=$(python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); from handout.targets import load
print(load()[-1].artifacts[0].name("NAMEVERSION", "1.2.3"))' "$tree/tools")
[ "$(handed_out_name "${columns[2]}" NAMEVERSION 1.2.3)" = "$python_name" ] ||
  fail "bash and Python hand the new artifact out under two names: $(handed_out_name "${columns[2]}" NAMEVERSION 1.2.3), $python_name"

# Its configure line is its own options and then those of every target.
mapfile -t line < <("$tree/tools/build-openssl.sh" --configure-line linux-riscv64)
mapfile -t other < <("$tree/tools/build-openssl.sh" --configure-line "${target_names[0]}")
IFS=, read -r -a own <<<"${columns[3]}"
IFS=, read -r -a others_own <<<"${target_openssl[${target_names[0]}]}"
[ "${line[*]}" = "${own[*]} ${other[*]:${#others_own[@]}}" ] || fail "build-openssl.sh configures the new target with ${line[*]}"
built=$scratch/openssl
mkdir "$built"
"$tree/tools/build-openssl.sh" linux-riscv64 "$built" || fail "build-openssl.sh refuses the new target"
[ -z "$(ls -A "$built")" ] || fail "build-openssl.sh changed an OpenSSL already built"

groups_agree "$tree" >/dev/null && fail "install-deps.sh's groups agree with a table that has a group more"
sed -i '/^target_groups=(/,/^)/ s/^)$/  "riscv64 g++-riscv64-linux-gnu qemu-user"\n)/' "$tree/tools/install-deps.sh"
groups_agree "$tree" >&2 || fail "install-deps.sh's groups are not the table's once the new group is added"
if "$tree/tools/install-deps.sh" no-such-group 2>"$scratch/err"; then fail "install-deps.sh took no-such-group"; fi
grep -q '|riscv64|' "$scratch/err" || fail "install-deps.sh does not offer the new group: $(cat "$scratch/err")"

"$tree/tools/hand-out" --help | grep -q 'linux-riscv64' || fail "hand-out --help does not offer the new target"
printf 'flag{%042d}\n' 0 >"$scratch/answer.txt"
if "$tree/tools/hand-out" --targets linux-riscv64 "$scratch/answer.txt" "$scratch/out" 2>"$scratch/err"; then
  fail "hand-out built the new target without its tools"
fi
grep -qx 'hand-out: cannot build linux-riscv64: its cross compiler or qemu is missing (tools/install-deps.sh riscv64)' \
  "$scratch/err" || fail "hand-out does not name the new target's missing tools: $(cat "$scratch/err")"

note=$(cd "$tree/tools" && PYTHONDONTWRITEBYTECODE=1 python3 -c '
import sys
from handout import players_note, targets
table = targets.load()
sys.stdout.write(players_note.players_note(players_note.TEMPLATE.read_text(), "puzzle", "1.2.3", 48, table,
                                           [target for target in table if target.name == "linux-riscv64"]))')
[ -n "$note" ] || fail "no players' note for the new target"
if grep -E '^targets: |@' <<<"$note"; then fail "the note for the new target shows a tag or a placeholder"; fi
echo "targets: a new target is taken by the Python and bash readers, build-openssl.sh, install-deps.sh (its groups" \
     "the table's), hand-out and the note"
