"""handout.teams: every refusal of a teams file or a format, word for word
and in the order in which they are checked; the teams it reads, the answers
it draws, and the list of answers."""

import os
import re
import string
from collections.abc import Callable
from pathlib import Path

import pytest

from handout import teams
from handout.refusal import Refusal
from handout.teams import Team, answers_csv, read_teams

ANSWER = "flag{given_answer_of_gamma_is_48_characters_lon}"
OTHER = "flag{another_team_s_answer_of_forty-eight_chars}"
FORMAT = "flag{team_*************************************}"
ANSWER_RULE = "an answer is 48 printable ASCII characters, with or without a line end after them"
FORMAT_RULE = "a format is 48 printable ASCII characters"
DRAWN_FROM = set(string.ascii_letters + string.digits + "_")


def unsafe(line: int, why: str) -> str:
    return (
        f"teams.txt line {line}: the team name {why}; "
        "a team's name must be a folder's name everywhere (see tools/hand-out --help)"
    )


def unseen(line: int, code_point: str) -> str:
    return unsafe(line, f"has U+{code_point}, which shows as no letter")


def folded(line: int, name: str, first: int) -> str:
    return (
        f"teams.txt line {line}: the team name {name} is line {first}'s but for case or accents' spelling: "
        "the two would be one folder on Windows and macOS"
    )


def bad_answer(line: int, why: str) -> str:
    return f"teams.txt line {line}'s answer {why}"


def too_few_stars(stars: int) -> str:
    return (
        f"--flag-format has {stars} '*'; it takes at least 16, each one of 63 characters, "
        "to keep two teams from drawing one answer"
    )


# The teams file's text (in UTF-8 unless bytes; None: no file) and the
# format given, if any.
REFUSALS = {
    "missing": (None, None, "cannot read teams.txt: No such file or directory"),
    "slash": ("alpha\na/b\n", None, unsafe(2, "has '/'")),
    "backslash": ("alpha\na\\b\n", None, unsafe(2, "has '\\'")),
    "the first of two": ('alpha\na|b:c"d\n', None, unsafe(2, "has '|'")),
    "dot dot": ("alpha\n..\n", None, unsafe(2, "starts with '.'")),
    "dash": ("alpha\n-rf\n", None, unsafe(2, "starts with '-'")),
    "leading space": ("alpha\n beta\n", None, unsafe(2, "starts with ' '")),
    "escape": ("alpha\nbe\033[2Jta\n", None, unsafe(2, "has a control character")),
    "NUL": ("alpha\nbe\0ta\n", None, unsafe(2, "has a control character")),
    "DEL": ("alpha\nbe\177ta\n", None, unsafe(2, "has a control character")),
    "C1 control": ("alpha\nbe\u0085ta\n", None, unsafe(2, "has a control character")),
    "line separator": ("alpha\nbe\u2028ta\n", None, unsafe(2, "has a control character")),
    "trailing space": ("alpha\nbeta \n", None, unsafe(2, "ends in ' '")),
    "trailing dot": ("alpha\nbeta.\n", None, unsafe(2, "ends in '.'")),
    "Latin-1": (b"alpha\ncaf\xe9\n", None, unsafe(2, "is not UTF-8")),
    "41 characters": (f"alpha\n{'x' * 41}\n", None, unsafe(2, "has 41 characters")),
    "41 letters in 82 bytes": (f"alpha\n{'é' * 41}\n", None, unsafe(2, "has 41 characters")),
    "spaces for the tab": (
        f"alpha\nbeta    {ANSWER}\n",
        None,
        unsafe(2, "has 56 characters (a tab, not spaces, goes between a name and its answer)"),
    ),
    "device with an extension": ("alpha\nnul.txt\n", None, unsafe(2, "is a Windows device's name")),
    "device in upper case": ("alpha\nCOM1\n", None, unsafe(2, "is a Windows device's name")),
    "device with two extensions": ("alpha\nlpt9.tar.gz\n", None, unsafe(2, "is a Windows device's name")),
    "zero-width space": ("alpha\nbeta\nbe\u200bta\n", None, unseen(3, "200B")),
    "no-break space": ("alpha\nbe\u00a0ta\n", None, unseen(2, "00A0")),
    "direction mark": ("alpha\nbeta\u200e\n", None, unseen(2, "200E")),
    "byte order mark after the first line": ("alpha\n\ufeffbeta\n", None, unseen(2, "FEFF")),
    "private use": ("alpha\nbe\ue000ta\n", None, unseen(2, "E000")),
    "unassigned": ("alpha\nbe\u0378ta\n", None, unseen(2, "0378")),
    "the same name": ("\ufeffalpha\nalpha\n", None, "teams.txt line 2: the team name alpha is line 1's too"),
    "case": ("Alpha\nbeta\nALPHA\n", None, folded(3, "ALPHA", 1)),
    "case folded in full": ("Straße\nSTRASSE\n", None, folded(2, "STRASSE", 1)),
    "accents spelt apart": ("Caf\u00e9\nCafe\u0301\n", None, folded(2, "Cafe\u0301", 1)),
    "no name": (f"alpha\n\t{ANSWER}\n", None, "teams.txt line 2 has no team name before its tab"),
    "short answer": (f"alpha\nbeta\t{ANSWER[:47]}\n", None, bad_answer(2, f"has 47 characters; {ANSWER_RULE}")),
    "no answer after the tab": ("alpha\t\n", None, bad_answer(1, f"has 0 characters; {ANSWER_RULE}")),
    "a space past the 48th": (
        f"alpha\t{ANSWER} \n",
        None,
        bad_answer(1, f"has 49 characters, the last one a space past the 48th; {ANSWER_RULE}"),
    ),
    "a second tab": (
        f"alpha\t{ANSWER[:24]}\t{ANSWER[25:]}\n",
        None,
        bad_answer(1, "has 0x09 at byte 25, which is not a printable ASCII character"),
    ),
    "lone CR": (
        f"alpha\t{ANSWER[:20]}\r{ANSWER[21:]}\n",
        None,
        bad_answer(1, "has a carriage return without a line feed at byte 21; a line ends in LF or CR LF"),
    ),
    "two CRs before LF": (
        f"alpha\t{ANSWER}\r\r\n",
        None,
        bad_answer(1, "has a carriage return without a line feed at byte 49; a line ends in LF or CR LF"),
    ),
    "not ASCII": (
        f"alpha\t{ANSWER[:46]}é\n",
        None,
        bad_answer(1, "has 0xc3 at byte 47, which is not a printable ASCII character"),
    ),
    "one answer twice": (
        f"alpha\t{ANSWER}\nbeta\n\ngamma\t{ANSWER}\n",
        None,
        "teams.txt line 4 has line 1's answer: each team needs its own",
    ),
    "blank lines": ("\n\r\n", None, "teams.txt names no team"),
    "a byte order mark alone": ("\ufeff\r\n", None, "teams.txt names no team"),
    "empty": ("", None, "teams.txt names no team"),
    "a list of answers": ("\ufeffteam,answer\r\nRed,flag{x}\r\n", None,
                          "teams.txt line 1 is a list of answers' header: give the teams a line each, or the list "
                          "with --keep-answers"),
    "short format": ("alpha\n", "flag{***************}", f"--flag-format has 21 characters; {FORMAT_RULE}"),
    "format with 15 stars": ("alpha\n", "flag{" + "*" * 15 + "_" * 27 + "}", too_few_stars(15)),
    "format not ASCII": (
        "alpha\n",
        FORMAT[:46] + "é",
        "--flag-format has 0xc3 at byte 47, which is not a printable ASCII character",
    ),
    "format with a line end": (
        "alpha\n",
        FORMAT[:47] + "\n",
        f"--flag-format has a line end after it; {FORMAT_RULE}",
    ),
    "format of 48 with a line end": (
        "alpha\n",
        FORMAT + "\n",
        f"--flag-format has a line end after it; {FORMAT_RULE}",
    ),
    # Then the order: the file, the format, each line (its name, then its
    # answer), every name, every answer.
    "the file before the format": (None, "*", "cannot read teams.txt: No such file or directory"),
    "the format before the lines": ("a/b\n", "*", f"--flag-format has 1 characters; {FORMAT_RULE}"),
    "each line before all names": ("alpha\nALPHA\nbe\u200bta\na/b\n", None, unsafe(4, "has '/'")),
    "the name before its answer": ("a/b\tshort\n", None, unsafe(1, "has '/'")),
    "unseen before folded": ("alpha\nALPHA\nbe\u200bta\n", None, unseen(3, "200B")),
    "names before answers": (f"alpha\t{ANSWER}\nbeta\t{ANSWER}\nALPHA\n", None, folded(3, "ALPHA", 1)),
}


@pytest.fixture
def in_scratch(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    monkeypatch.chdir(tmp_path)
    return tmp_path


@pytest.mark.parametrize(("text", "flag_format", "refusal"), REFUSALS.values(), ids=REFUSALS.keys())
def test_refusals(in_scratch: Path, text: str | bytes | None, flag_format: str | None, refusal: str) -> None:
    if text is not None:
        Path("teams.txt").write_bytes(text if isinstance(text, bytes) else text.encode("utf-8"))
    with pytest.raises(Refusal) as caught:
        read_teams("teams.txt", flag_format)
    assert str(caught.value) == refusal


@pytest.mark.parametrize("make", [os.mkdir, os.mkfifo])
def test_what_is_no_regular_file(in_scratch: Path, make: Callable[[str], None]) -> None:
    make("teams.txt")
    with pytest.raises(Refusal) as caught:
        read_teams("teams.txt", None)
    assert str(caught.value) == "teams.txt is not a regular file"


def test_the_teams_as_the_file_names_them(in_scratch: Path) -> None:
    Path("-teams.txt").write_text(
        f"\ufeffRed Team\t{ANSWER}\r\n\n{'x' * 40}\r\n{'é' * 40}\nCOM0\nCONSOLE\n\r\nnul_team\na.b\n"
        f"Ünïcødé 😀\nalpha,beta\t{OTHER}",
        encoding="utf-8",
    )
    teams = read_teams("-teams.txt", FORMAT)
    assert [(team.name, team.line) for team in teams] == [
        ("Red Team", 1),
        ("x" * 40, 3),
        ("é" * 40, 4),
        ("COM0", 5),
        ("CONSOLE", 6),
        ("nul_team", 8),
        ("a.b", 9),
        ("Ünïcødé 😀", 10),
        ("alpha,beta", 11),
    ]
    assert (teams[0].answer, teams[-1].answer) == (ANSWER, OTHER)
    drawn = [team.answer for team in teams[1:-1]]
    assert all(re.fullmatch(r"flag\{team_\w{37}\}", answer, re.ASCII) for answer in drawn), drawn
    assert len(set(drawn)) == len(drawn)


def test_drawn_answers_take_every_character_of_the_63(in_scratch: Path) -> None:
    Path("teams.txt").write_text("".join(f"team {i}\n" for i in range(100)))
    teams = read_teams("teams.txt", None)
    assert all(len(team.answer) == 48 and team.answer[:5] + team.answer[-1] == "flag{}" for team in teams)
    # 4200 draws, each of 63 characters: one that never comes is as likely
    # as nothing.
    assert set("".join(team.answer[5:-1] for team in teams)) == DRAWN_FROM


def test_the_list_of_answers() -> None:
    teams = [
        Team("Red Team", ANSWER, 1),
        Team("Blue, Green", f'{ANSWER[:10]}"quoted",{ANSWER[20:]}', 2),
        Team("Yellow", f" {ANSWER[1:]}", 3),
        Team("Black", f"{ANSWER[:47]} ", 4),
    ]
    assert answers_csv(teams) == (
        "team,answer\n"
        f"Red Team,{ANSWER}\n"
        f'"Blue, Green","{ANSWER[:10]}""quoted"",{ANSWER[20:]}"\n'
        f'Yellow," {ANSWER[1:]}"\n'
        f'Black,"{ANSWER[:47]} "\n'
    )


# --keep-answers: an earlier list of answers, each of its teams keeping its
# answer. Each: the teams file, and the teams read (name, answer; None for
# one drawn) or the refusal.
THIRD = "flag{a_third_answer_that_is_forty-eight_chars__}"
OLD_LIST = f"team,answer\nRed,{ANSWER}\n\"Blue, too\",{OTHER}\n"
KEEPING = [
    ("Red\nGreen\n", [("Red", ANSWER), ("Green", None)]),
    (f"Green\t{THIRD}\nRed\t{ANSWER}\n", [("Green", THIRD), ("Red", ANSWER)]),
    (f"Red\t{THIRD}\n", "teams.txt line 1 gives team Red another answer than old.csv line 2's: a team keeps its answer"),
    (f"Green\t{OTHER}\n", "teams.txt line 1 has old.csv line 3's answer, team Blue, too's: each team needs its own"),
    ("Green\nRED\n", "teams.txt line 2: the team name RED is old.csv line 2's Red but for case or accents' spelling: give it as it is there"),
]


@pytest.mark.parametrize(("text", "expected"), KEEPING, ids=[text for text, _ in KEEPING])
def test_a_kept_team_keeps_its_answer_and_a_new_one_gets_its_own(tmp_path: Path, text: str,
                                                                  expected: list | str) -> None:
    os.chdir(tmp_path)
    Path("old.csv").write_text(OLD_LIST)
    Path("teams.txt").write_text(text)
    kept = teams.read_kept("old.csv")
    if isinstance(expected, str):
        with pytest.raises(Refusal) as refusal:
            read_teams("teams.txt", None, kept=kept)
        assert str(refusal.value) == expected
        return
    read = read_teams("teams.txt", None, kept=kept)
    assert [team.name for team in read] == [name for name, _ in expected]
    for team, (_, answer) in zip(read, expected):
        assert team.answer == answer if answer else team.answer.startswith("flag{") and team.answer not in (ANSWER, OTHER)
    listed = kept.listed_with(read)
    assert [team.name for team in listed] == ["Red", "Blue, too", *(n for n, _ in expected if n != "Red")]
    assert answers_csv(listed).startswith(OLD_LIST)


def test_an_answer_an_earlier_team_has_is_never_drawn(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    os.chdir(tmp_path)
    Path("old.csv").write_text(OLD_LIST)
    Path("teams.txt").write_text("Green\n")
    draws = iter([OTHER, ANSWER, THIRD])
    monkeypatch.setattr(teams, "_draw", lambda _: next(draws))
    assert read_teams("teams.txt", None, kept=teams.read_kept("old.csv")) == [Team("Green", THIRD, 1, drawn=True)]


# Each: an earlier list's bytes, and its refusal (the list is old.csv).
BAD_OLD_LISTS = [
    (b"", "old.csv line 1 is not the header team,answer"),
    (b"name,answer\nRed," + ANSWER.encode() + b"\n", "old.csv line 1 is not the header team,answer"),
    (b"team,answer\n", "old.csv names no team"),
    (b"team,answer\nRed," + ANSWER.encode() + b",x\n", "old.csv line 2 has 3 fields; a row is a team and its answer"),
    (b'team,answer\n"Red"x,' + ANSWER.encode() + b"\n", "old.csv line 2: ',' expected after '\"'"),
    (b"team,answer\nRed," + ANSWER[:47].encode() + b"\n", f"old.csv line 2's answer has 47 characters; {ANSWER_RULE}"),
    (b"team,answer\n," + ANSWER.encode() + b"\n", "old.csv line 2 has no team name"),
    (b"team,answer\na/b," + ANSWER.encode() + b"\n", "old.csv line 2: the team name has '/'"),
    (b"team,answer\nRed," + ANSWER.encode() + b"\nBlue," + ANSWER.encode() + b"\n",
     "old.csv line 3 has line 2's answer: each team needs its own"),
    (b"team,answer\nRed," + ANSWER.encode() + b"\nred," + OTHER.encode() + b"\n",
     "old.csv line 3: the team name red is line 2's but for case"),
    (b"team,answer\ncaf\xe9," + ANSWER.encode() + b"\n", "old.csv line 2 is not UTF-8"),
    (b"team;answer\r\nRed;" + ANSWER.encode() + b"\r\n",
     "old.csv line 1 is not the header team,answer (its fields are separated by ';': save the list with commas)"),
]


@pytest.mark.parametrize(("data", "said"), BAD_OLD_LISTS, ids=[repr(data[12:30]) for data, _ in BAD_OLD_LISTS])
def test_an_earlier_list_is_checked_as_a_teams_file_is(tmp_path: Path, data: bytes, said: str) -> None:
    (tmp_path / "old.csv").write_bytes(data)
    os.chdir(tmp_path)
    with pytest.raises(Refusal) as refusal:
        teams.read_kept("old.csv")
    assert str(refusal.value).startswith(said)


def test_an_earlier_list_as_the_tool_writes_it_is_read_back(tmp_path: Path) -> None:
    listed = [Team("Red, too", " " + ANSWER[1:], 2), Team("Vert", OTHER, 3), Team("Équipe", THIRD, 4)]
    (tmp_path / "old.csv").write_bytes(b"\xef\xbb\xbf" + answers_csv(listed).replace("\n", "\r\n").encode())
    assert teams.read_kept(str(tmp_path / "old.csv")).teams == listed


@pytest.mark.parametrize(("answer", "fits"), [
    ("flag{team_abc}", True),
    ("flag{TEAM_abc}", False),
    ("flag{team_ab}", False),
    ("flag{team_***}", True),
])
def test_an_answer_fits_a_format_where_it_has_its_fixed_characters(answer: str, fits: bool) -> None:
    assert teams.fits(answer, "flag{team_***}") is fits
