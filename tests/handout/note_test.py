"""--note: the author's words at the top of README.txt, taken as the teams
file takes its text, and refused, naming the file, where they could not be
shown as written or would give an answer away."""

from pathlib import Path

import pytest

from handout import command_line, note, targets
from handout.mask import RUN
from handout.refusal import Refusal

ANSWER = "flag{the_answer_that_a_note_must_never_give_a}"[:47] + "}"
TEAM_ANSWER = "flag{" + "b" * 21 + "c" * 21 + "}"
BOM = b"\xef\xbb\xbf"

# Each: the note file's bytes, and the text taken (str) or what the refusal says.
CASES = [
    (b"Good luck!\n", "Good luck!\n"),
    (b"Good luck!", "Good luck!\n"),
    (BOM + b"Bonne chance\xc2\xa0!\r\n\tsee you\r\n\r\n\n", "Bonne chance\u00a0!\n\tsee you\n"),
    (b"x" * note.LONGEST, "x" * note.LONGEST + "\n"),
    (BOM + b"x" * note.LONGEST, "x" * note.LONGEST + "\n"),
    (b"x" * (note.LONGEST + 1), "has more than 4096 bytes; a note is at most 4 KiB"),
    (b"caf\xe9\n", "is not UTF-8 (byte 4)"),
    (b"one\ntwo\x1b[2J\n", "has the control character U+001B on line 2"),
    (b"one\rtwo\n", "has the control character U+000D on line 1"),
    (b"a\xc2\x85b\n", "has the control character U+0085"),
    (b"\r\n\n", "is empty"),
    (b"The flag: " + ANSWER.encode() + b"\n", f"holds {RUN} characters in a row of the answer"),
    (b"Hint: ..." + ANSWER[20:20 + RUN].encode() + b"...\n", f"holds {RUN} characters in a row of the answer"),
    (ANSWER[20:20 + RUN - 1].encode() + b"\n", ANSWER[20:20 + RUN - 1] + "\n"),
    (ANSWER.upper().encode() + b"\n", ANSWER.upper() + "\n"),
    (b"b" * 12 + b"\n", "holds 12 characters in a row of team Red's answer"),
]


@pytest.mark.parametrize(("data", "expected"), CASES, ids=[repr(data[:24]) for data, _ in CASES])
def test_a_note_is_taken_as_written_or_refused_naming_the_file(tmp_path: Path, data: bytes, expected: str) -> None:
    (tmp_path / "note.txt").write_bytes(data)
    answers = [("the answer", ANSWER), ("team Red's answer", TEAM_ANSWER), ("team Blue's answer", "")]
    if expected.endswith("\n"):
        assert note.read_note(str(tmp_path / "note.txt"), answers) == expected
        return
    with pytest.raises(Refusal) as refusal:
        note.read_note(str(tmp_path / "note.txt"), answers)
    assert str(refusal.value).startswith(f"--note {tmp_path / 'note.txt'} {expected}")
    assert "\n" not in str(refusal.value) and ANSWER[20:20 + RUN] not in str(refusal.value)


def test_the_authors_note_comes_first_then_a_blank_line_then_the_tools() -> None:
    assert note.with_note("Good luck!\n", "How to run it.\n") == "Good luck!\n\nHow to run it.\n"
    assert note.with_note(None, "How to run it.\n") == "How to run it.\n"


def test_the_note_is_checked_with_the_rest_against_each_answer(tmp_path: Path,
                                                               monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    Path("answer.txt").write_text(ANSWER + "\n")
    Path("teams.txt").write_text(f"Red\t{TEAM_ANSWER}\nBlue\n")
    Path("note.txt").write_text("Good luck!\n")
    Path("bad.txt").write_text(f"psst: {TEAM_ANSWER[3:3 + RUN]}\n")
    table = targets.load()
    names = [target.name for target in table]

    def plan(argv: list[str]) -> command_line.Plan:
        request = command_line.read_command_line(argv, names)
        assert request is not None
        return command_line.check(request, table)

    assert plan(["--note", "note.txt", "answer.txt", "out"]).note == "Good luck!\n"
    assert plan(["--note", "bad.txt", "answer.txt", "out"]).note == f"psst: {TEAM_ANSWER[3:3 + RUN]}\n"
    with pytest.raises(Refusal, match="^--note bad.txt holds 12 characters in a row of team Red's answer"):
        plan(["--teams", "teams.txt", "--answers-out", "a.csv", "--note", "bad.txt", "out"])
    # The format's fixed part, which every drawn answer holds, is for the
    # players to know; a run and --check take it alike.
    fixed = "flag{finals_of_the_year_"
    Path("format.txt").write_text(f"Flags look like {fixed}... and end in }}.\n")
    flag_format = fixed + "*" * 23 + "}"
    given = fixed + "x" * 23 + "}"
    Path("format-teams.txt").write_text(f"Red\t{given}\nBlue\n")
    Path("kept.csv").write_text(f"team,answer\nGreen,{fixed}{'k' * 23}}}\n")
    for checking in ([], ["--check"]):
        assert plan([*checking, "--teams", "format-teams.txt", "--keep-answers", "kept.csv", "--answers-out", "a.csv",
                     "--flag-format", flag_format, "--note", "format.txt", "out"]).note.startswith("Flags")
    # What lies beyond it is a given answer's own.
    Path("beyond.txt").write_text(f"Flags look like {fixed}xx...\n")
    with pytest.raises(Refusal, match="^--note beyond.txt holds 12 characters in a row of team Red's answer beyond "
                                      "the flag format's fixed part"):
        plan(["--teams", "format-teams.txt", "--answers-out", "a.csv", "--flag-format", flag_format,
              "--note", "beyond.txt", "out"])
    with pytest.raises(Refusal, match="^--note is an empty name"):
        plan(["--note=", "answer.txt", "out"])
    with pytest.raises(Refusal, match="^cannot read missing.txt"):
        plan(["--note", "missing.txt", "answer.txt", "out"])
