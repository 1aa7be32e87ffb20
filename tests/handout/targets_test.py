"""handout.targets: what it refuses of a table, the names and builds it
gives, and its form of a table for bash, read back by bash.
tests/targets_test.sh checks that a target added to the real table reaches
every reader of it."""

import copy
import json
import re
import subprocess
from collections.abc import Callable
from dataclasses import replace
from pathlib import Path
from typing import Any

import pytest

from handout.targets import TABLE, Artifact, Target, bash_declarations, load

# One target of the documented shape, to break one key at a time.
ENTRY = {"name": "linux-riscv64", "preset": "riscv64",
         "artifacts": [{"built": "flagcheck", "handed_out": "NAME-VERSION-linux-riscv64"}],
         "openssl": ["linux64-riscv64", "--cross-compile-prefix=riscv64-linux-gnu-"],
         "group": "riscv64", "packages": ["g++-riscv64-linux-gnu", "qemu:qemu-user"],
         "compiler": "riscv64-linux-gnu-g++", "runner": "qemu-riscv64",
         "needs": ["riscv64-linux-gnu-g++", "qemu-riscv64"], "missing": "its cross compiler or qemu",
         "machine": "riscv64"}


def load_table(tmp_path: Path, table: Any) -> tuple[Target, ...]:
    path = tmp_path / "targets.json"
    path.write_text(table if isinstance(table, str) else json.dumps(table), encoding="utf-8")
    return load(path)


def with_entry(change: Callable[[dict[str, Any]], Any]) -> dict[str, Any]:
    entry = copy.deepcopy(ENTRY)
    change(entry)
    return {"targets": [entry]}


@pytest.fixture
def target(tmp_path: Path) -> Target:
    (target,) = load_table(tmp_path, {"targets": [ENTRY]})
    return target


def test_each_key_is_read_with_lists_as_tuples(target: Target) -> None:
    assert target.openssl == tuple(ENTRY["openssl"])
    assert target.packages == ("g++-riscv64-linux-gnu", "qemu:qemu-user")
    assert target.artifacts == (Artifact("flagcheck", "NAME-VERSION-linux-riscv64"),)
    assert target.missing == ENTRY["missing"]


def test_the_default_table_is_the_repository_s() -> None:
    assert TABLE == Path(__file__).resolve().parents[2] / "tools" / "targets.json"
    assert load() == load(TABLE)


REFUSED = {
    "a list for the table": ([ENTRY], "targets.json is not an object"),
    "targets not a list": ({"targets": ENTRY}, "targets is not a list"),
    "a key missing": (with_entry(lambda entry: entry.pop("missing")), "targets[0] has the keys"),
    "a key of no field": (with_entry(lambda entry: entry.update(arch="riscv64")), "targets[0] has the keys"),
    # A string taken for a list would be a tuple of its characters.
    "a string for a list": (with_entry(lambda entry: entry.update(openssl="linux64-riscv64")),
                            "targets[0].openssl is not a list"),
    "a list for a string": (with_entry(lambda entry: entry.update(compiler=["g++"])),
                            "targets[0].compiler is not a string"),
    "a number in a list": (with_entry(lambda entry: entry["needs"].append(1)), "targets[0].needs[2] is not a string"),
    "an artifact without its name": (with_entry(lambda entry: entry["artifacts"][0].pop("handed_out")),
                                     "targets[0].artifacts[0] has the keys"),
    "a string for an artifact": (with_entry(lambda entry: entry.update(artifacts=["flagcheck"])),
                                 "targets[0].artifacts[0] is not an object"),
    "a target twice": ({"targets": [ENTRY, ENTRY]}, "targets[1]: linux-riscv64 is a target already"),
    "no JSON": ('{"targets": [', "Expecting value"),
}


@pytest.mark.parametrize(("table", "refusal"), REFUSED.values(), ids=REFUSED.keys())
def test_a_table_of_another_shape_is_refused(tmp_path: Path, table: Any, refusal: str) -> None:
    with pytest.raises(ValueError, match=re.escape(refusal)):
        load_table(tmp_path, table)


NAMES = {
    "both filled in": ("NAME-VERSION-linux-x86_64", "puzzle-2", "1.0.0", "puzzle-2-1.0.0-linux-x86_64"),
    # Filled in once: neither name is taken for a placeholder.
    "names like placeholders": ("NAME-VERSION.html", "VERSIONNAME", "NAME", "VERSIONNAME-NAME.html"),
    "no placeholder": ("flagcheck", "puzzle", "1.0.0", "flagcheck"),
}


@pytest.mark.parametrize(("handed_out", "puzzle", "version", "name"), NAMES.values(), ids=NAMES.keys())
def test_an_artifact_s_name(handed_out: str, puzzle: str, version: str, name: str) -> None:
    assert Artifact("flagcheck", handed_out).name(puzzle, version) == name


def test_the_page_has_a_cmake_target_of_its_own(target: Target) -> None:
    module = Artifact("flagcheck.wasm", "NAME-VERSION.wasm")
    page = Artifact("flagcheck.html", "NAME-VERSION.html")
    assert replace(target, artifacts=(module,)).builds() == ("flagcheck",)
    assert replace(target, artifacts=(module, page)).builds() == ("flagcheck", "flagcheck_page")


def test_bash_reads_each_key_as_the_bash_scripts_split_it(target: Target) -> None:
    # Blanks, quotes and what bash would expand are text like any other.
    odd = replace(target, name="odd one", missing="it's `$HOME` \"or\" $(false)",
                  artifacts=target.artifacts + (Artifact("flagcheck.html", "NAME.html"),), needs=())
    read = {
        "${target_names[*]}": "linux-riscv64 odd one",
        "${target_packages[linux-riscv64]}": "g++-riscv64-linux-gnu,qemu:qemu-user",
        "${target_artifacts[odd one]}": "flagcheck:NAME-VERSION-linux-riscv64,flagcheck.html:NAME.html",
        "${target_missing[odd one]}": odd.missing,
        "${target_needs[odd one]}": "-",
        "${target_cmake_targets[odd one]}": "flagcheck flagcheck_page",
    }
    script = bash_declarations((target, odd)) + "".join(f'printf "%s\\n" "{expression}"\n' for expression in read)
    printed = subprocess.run(["bash", "-c", script], check=True, capture_output=True, text=True).stdout
    assert printed.splitlines() == list(read.values())


SPLIT = {
    "a comma": {"openssl": ("linux64-riscv64", "-DA=1,2")},
    "a blank": {"needs": ("riscv64 g++",)},
    "nothing": {"packages": ("",)},
    "a colon in what is built": {"artifacts": (Artifact("c:flagcheck", "NAME"),)},
}


@pytest.mark.parametrize("change", SPLIT.values(), ids=SPLIT.keys())
def test_an_item_that_bash_would_split_is_refused(target: Target, change: dict[str, Any]) -> None:
    with pytest.raises(ValueError, match=f"^linux-riscv64: {next(iter(change))}: "):
        bash_declarations((replace(target, **change),))
