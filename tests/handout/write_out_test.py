"""What a puzzle's folder holds, and how the list of answers is written:
readable by its owner alone from the start, and never put over a file that
another program made meanwhile."""

import hashlib
import os
import stat
from pathlib import Path

import pytest

from handout import targets, write_out
from handout.refusal import Refusal

TABLE = targets.load()


def test_a_folder_holds_the_files_their_sums_and_what_they_were_built_from(tmp_path: Path) -> None:
    wasm = next(target for target in TABLE if any(a.built == "flagcheck.html" for a in target.artifacts))
    for artifact in wasm.artifacts:
        (tmp_path / "build" / wasm.preset).mkdir(parents=True, exist_ok=True)
        (tmp_path / "build" / wasm.preset / artifact.built).write_text(artifact.built)
    staged = write_out.stage_files(tmp_path / "out", tmp_path / "build", [wasm], "pz", "1.2.3", "built from\n",
                                   "a note\n", "Équipe 1")
    folder = staged.folder
    assert sorted(os.listdir(folder)) == sorted(staged.files())
    sums = {name: digest for digest, name in (line.split("  ") for line in (folder / "SHA256SUMS").read_text()
                                              .splitlines())}
    assert sorted(sums) == sorted(name for name in staged.files() if name != "SHA256SUMS")
    for name, digest in sums.items():
        assert hashlib.sha256((folder / name).read_bytes()).hexdigest() == digest
    assert (folder / "BUILDINFO").read_text(encoding="utf-8").startswith(
        "built from\nteam Équipe 1\nartifacts (SHA-256, name):\n")
    assert (folder / "README.txt").read_text() == "a note\n"


def test_the_list_of_answers_is_the_owners_alone_and_placed_over_nothing(tmp_path: Path) -> None:
    staging, final = tmp_path / ".staging.csv", tmp_path / "answers.csv"
    write_out.write_answers(staging, "team,answer\n")
    assert stat.S_IMODE(staging.stat().st_mode) == 0o600
    final.write_text("made meanwhile\n")
    with pytest.raises(Refusal, match="made by another program meanwhile; it is left as it was"):
        write_out.place_answers(staging, str(final))
    assert final.read_text() == "made meanwhile\n"
    final.unlink()
    write_out.place_answers(staging, str(final))
    assert final.read_text() == "team,answer\n" and not staging.exists()
