"""The one registry of runners: every target of the table has one, and each
runs a program as its runtime does."""

from pathlib import Path

import pytest

from handout import runners, targets
from handout.steps import StepFailed

TABLE = targets.load()


def test_every_target_of_the_table_has_a_runner(tmp_path: Path) -> None:
    (tmp_path / "emulator.txt").write_text("/usr/bin/qemu-aarch64\n-cpu\nmax\n")
    for target in TABLE:
        command = runners.command(target, tmp_path, tmp_path / "tools", tmp_path / "a prefix")
        expected = {"native": [], "node-wasi": [str(tmp_path / "tools" / "wasi.mjs")],
                    "wine": [str(tmp_path / "tools" / "wine.sh"), str(tmp_path / "a prefix")]}
        if target.runner.startswith("qemu-"):
            assert command == ["/usr/bin/qemu-aarch64", "-cpu", "max"]
        else:
            assert command == expected[target.runner], target.name


def test_an_unknown_runner_is_a_failure(tmp_path: Path) -> None:
    odd = TABLE[0].__class__(**{**vars(TABLE[0]), "runner": "abacus"})
    with pytest.raises(StepFailed, match="has no runner abacus"):
        runners.command(odd, tmp_path, tmp_path, tmp_path)
