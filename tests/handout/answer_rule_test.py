"""handout.answer_rule against the cases that the sealing tool's test reads
too (tests/data/answer_file_cases.txt says how they are written); then what
only a file, not its bytes, can be."""

import os
from pathlib import Path

import pytest

from handout.answer_rule import Answer, read_answer_file, space_warning
from handout.refusal import Refusal

CASES = Path(__file__).resolve().parents[1] / "data" / "answer_file_cases.txt"
NAMED_BYTES = {"LF": b"\n", "CR": b"\r"}
LF_ONLY = "accepted for LF Enter only"
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def bytes_of(pieces: str) -> bytes:
    """The bytes that the pieces of a case stand for."""
    data = b""
    for piece in pieces.split():
        base, _, count = piece.partition("*")
        if base in NAMED_BYTES:
            byte = NAMED_BYTES[base]
        elif base.startswith("0x"):
            byte = bytes([int(base, 16)])
        else:
            assert len(base) == 1, f"no such piece: {piece}"
            byte = base.encode("ascii")
        data += byte * int(count or 1)
    return data


def cases() -> list[tuple[str, str]]:
    found = []
    for line in CASES.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            pieces, bar, outcome = line.partition("|")
            assert bar, f"no outcome: {line}"
            found.append((pieces.strip(), outcome.strip()))
    assert found, f"no case in {CASES}"
    return found


@pytest.mark.parametrize(("pieces", "outcome"), cases())
def test_each_case_as_the_sealing_tool_takes_it(tmp_path: Path, pieces: str, outcome: str) -> None:
    path = tmp_path / "answer"
    data = bytes_of(pieces)
    path.write_bytes(data)
    if outcome.startswith("accepted"):
        typed = 47 if outcome == LF_ONLY else 48
        text = data.removeprefix(BYTE_ORDER_MARK)[:typed].decode("ascii")
        assert read_answer_file(str(path)) == Answer(text, typed)
    else:
        with pytest.raises(Refusal) as refusal:
            read_answer_file(str(path))
        assert str(refusal.value) == f"{path} {outcome}"


@pytest.fixture
def in_scratch(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    """tmp_path as the current directory, with what no answer file is."""
    monkeypatch.chdir(tmp_path)
    os.mkfifo("fifo")
    os.mkdir("directory")
    Path("file").write_text("a")
    os.symlink("missing", "dangling")
    return tmp_path


@pytest.mark.parametrize(
    ("name", "refusal"),
    [
        ("directory", "directory is not a regular file"),
        ("fifo", "fifo is not a regular file"),
        ("/dev/null", "/dev/null is not a regular file"),
        ("missing", "cannot read missing: No such file or directory"),
        ("dangling", "cannot read dangling: No such file or directory"),
        ("file/answer", "cannot read file/answer: Not a directory"),
        ("-missing", "cannot read -missing: No such file or directory"),
    ],
)
def test_what_is_no_regular_file_or_cannot_be_reached(in_scratch: Path, name: str, refusal: str) -> None:
    with pytest.raises(Refusal) as caught:
        read_answer_file(name)
    assert str(caught.value) == refusal


def test_a_name_that_starts_with_a_dash_is_a_name(in_scratch: Path) -> None:
    answer = "-" * 48
    Path("-answer").write_text(answer + "\n")
    assert read_answer_file("-answer") == Answer(answer, 48)


TRIMMED = "a scoreboard that trims answers will never match it"


@pytest.mark.parametrize(
    ("answer", "warning"),
    [
        (Answer(" " + "a" * 47, 48), f"answer.txt begins with a space: {TRIMMED}"),
        (Answer("a" * 46 + " ", 47), f"answer.txt ends with a space: {TRIMMED}"),
        (Answer(" " + "a" * 46 + " ", 48), f"answer.txt begins and ends with a space: {TRIMMED}"),
        (Answer("a" * 20 + "  " + "a" * 26, 48), None),
        (Answer("a" * 48, 48), None),
    ],
)
def test_a_space_at_either_end_is_warned_of(answer: Answer, warning: str | None) -> None:
    assert space_warning("answer.txt", answer) == warning
