"""The note handed out to players, for each target alone and for all: it
names every file handed out and no other, and no machine of another file;
it shows no tag or placeholder."""

import re

import pytest

from handout import players_note, targets

TABLE = targets.load()
TEMPLATE = players_note.TEMPLATE.read_text(encoding="utf-8")


def files(target: targets.Target) -> list[str]:
    return [artifact.name("puzzle-1", "9.8.7") for artifact in target.artifacts]


@pytest.mark.parametrize("handed_out", [[target] for target in TABLE] + [list(TABLE)],
                         ids=[target.name for target in TABLE] + ["all"])
def test_the_note_names_what_is_handed_out_and_nothing_else(handed_out: list[targets.Target]) -> None:
    note = players_note.players_note(TEMPLATE, "puzzle-1", "9.8.7", 48, TABLE, handed_out)
    for target in TABLE:
        for file in files(target):
            assert (file in note) is (target in handed_out), file
    assert not re.search(r"^targets: |@", note, re.MULTILINE)
    assert "48 characters" in note


def test_the_note_names_only_the_machines_of_what_is_handed_out() -> None:
    linux = [target for target in TABLE if target.machine]
    for target in linux:
        note = players_note.players_note(TEMPLATE, "puzzle-1", "9.8.7", 48, TABLE, [target])
        assert [other.machine for other in linux if other.machine.split()[0] in note] == [target.machine]
    note = players_note.players_note(TEMPLATE, "puzzle-1", "9.8.7", 48, TABLE, linux)
    assert all(target.machine in " ".join(note.split()) for target in linux)


def test_a_note_for_windows_alone_speaks_of_no_other_machine() -> None:
    windows = [target for target in TABLE if target.runner == "wine"]
    note = players_note.players_note(TEMPLATE, "puzzle-1", "9.8.7", 48, TABLE, windows)
    assert not re.search(r"linux|uname|android|termux|mac\b|wasm|browser", note, re.IGNORECASE)
