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
    assert not re.search(r"^targets: |^if signed$|@", note, re.MULTILINE)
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


def test_a_signed_hand_out_gives_its_public_key_and_an_unsigned_one_no_word_of_signing() -> None:
    key = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"
    for handed_out in [[target] for target in TABLE]:
        signed = players_note.players_note(TEMPLATE, "puzzle-1", "9.8.7", 48, TABLE, handed_out, key)
        unsigned = players_note.players_note(TEMPLATE, "puzzle-1", "9.8.7", 48, TABLE, handed_out)
        assert signed.count(key) == 2 and f"minisign -Vm SHA256SUMS -P {key}" in signed
        assert signed.startswith(unsigned.rstrip("\n")) and not re.search(r"^if signed$|@", signed, re.MULTILINE)
        assert not re.search("minisig|signed", unsigned)
