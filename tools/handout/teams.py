"""--teams: a puzzle for every team of an event, each with an answer of its
own. The teams file, checked before anything is made: each line a team's
name, then a tab and its answer, or the name alone for an answer drawn from
--flag-format; and the list of who got which answer, for --answers-out."""

import csv
import io
import os
import re
import secrets
import stat
import string
import unicodedata
from dataclasses import dataclass

from .answer_rule import ANSWER_RULE, BYTE_ORDER_MARK, answer_from_bytes, cannot_read, not_regular
from .refusal import Refusal

# Each * of a format is one of 63 characters: 16 of them make two equal
# answers among a million teams less likely than one in 10^16.
LEAST_STARS = 16
STAR = "*"
DRAWN_FROM = string.ascii_letters + string.digits + "_"
DEFAULT_FORMAT = "flag{" + STAR * 42 + "}"
FORMAT_RULE = "a format is 48 printable ASCII characters"
# A team's name is a folder's name on every system (--help says the rule).
NAME_RULE = "a folder's name everywhere (see tools/hand-out --help)"
# At most 40 characters: a name and an answer with spaces between them, as
# an editor may turn the tab, are more, so an answer never becomes a name.
LONGEST_NAME = 40
# The C0 and C1 controls, and the line and paragraph separators, which end
# a line as a control may.
CONTROLS = frozenset({"Cc", "Zl", "Zp"})
NOT_IN_FOLDER_NAMES = re.compile(r'[/\\:*?"<>|]')
NOT_FIRST = ". -"
NOT_LAST = ". "
WINDOWS_DEVICE = re.compile(r"CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]")
# What shows as nothing or turns the text around it (a zero-width space, a
# second byte order mark, a direction mark), and every space but the space:
# either would make two names that look alike.
UNSEEN = frozenset({"Cf", "Co", "Cn", "Zl", "Zp"})
SPACE = " "


@dataclass(frozen=True)
class Team:
    """A team of the teams file, with the answer it gets."""

    name: str
    answer: str
    line: int  # where the teams file names it


def check_format(fmt: str) -> None:
    """Refuses a --flag-format that is no answer, or has too few *s."""
    try:
        answer = answer_from_bytes("--flag-format", os.fsencode(fmt))
    except Refusal as refusal:
        raise Refusal(str(refusal).replace(ANSWER_RULE, FORMAT_RULE)) from None
    # An answer file's line end is none of the answer; in a format it
    # would be part of every answer drawn.
    if answer.text != fmt:
        raise Refusal(f"--flag-format has a line end after it; {FORMAT_RULE}")
    stars = fmt.count(STAR)
    if stars < LEAST_STARS:
        raise Refusal(
            f"--flag-format has {stars} '{STAR}'; it takes at least {LEAST_STARS}, each one of "
            f"{len(DRAWN_FROM)} characters, to keep two teams from drawing one answer"
        )


def _read(name: str) -> bytes:
    try:
        # Not blocking: a FIFO, refused below, would wait for a writer.
        descriptor = os.open(name, os.O_RDONLY | os.O_NONBLOCK)
    except OSError as error:
        raise cannot_read(name, error) from None
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise not_regular(name)
        with open(descriptor, "rb", closefd=False) as file:
            return file.read()
    except OSError as error:
        raise cannot_read(name, error) from None
    finally:
        os.close(descriptor)


def _lines(data: bytes) -> list[tuple[int, bytes]]:
    """Each line that is not blank, with its number; a CR before its LF,
    as a spreadsheet saves it, is no part of it."""
    lines = []
    for number, line in enumerate(data.split(b"\n"), start=1):
        line = line.removesuffix(b"\r")
        if number == 1:
            line = line.removeprefix(BYTE_ORDER_MARK)
        if line:
            lines.append((number, line))
    return lines


def _why_unsafe(name: str) -> str | None:
    """Why a team's name is no safe folder name, if it is not."""
    if any(unicodedata.category(character) in CONTROLS for character in name):
        return "has a control character"
    if forbidden := NOT_IN_FOLDER_NAMES.search(name):
        return f"has '{forbidden.group()}'"
    if name[0] in NOT_FIRST:
        return f"starts with '{name[0]}'"
    if name[-1] in NOT_LAST:
        return f"ends in '{name[-1]}'"
    if len(name) > LONGEST_NAME and SPACE in name:
        return f"has {len(name)} characters (a tab, not spaces, goes between a name and its answer)"
    if len(name) > LONGEST_NAME:
        return f"has {len(name)} characters"
    if WINDOWS_DEVICE.fullmatch(name.split(".", 1)[0].upper()):
        return "is a Windows device's name"
    return None


def _team_name(where: str, raw: bytes) -> str:
    try:
        name = raw.decode("utf-8")
    except UnicodeDecodeError:
        why: str | None = "is not UTF-8"
    else:
        why = _why_unsafe(name)
    if why:
        raise Refusal(f"{where}: the team name {why}; a team's name must be {NAME_RULE}")
    return name


def _entry(file: str, number: int, line: bytes) -> tuple[int, str, str | None]:
    """A line's number, its team name and the answer it gives, if any."""
    raw, tab, given = line.partition(b"\t")
    if not raw:
        raise Refusal(f"{file} line {number} has no team name before its tab")
    name = _team_name(f"{file} line {number}", raw)
    if not tab:
        return number, name, None
    return number, name, answer_from_bytes(f"{file} line {number}'s answer", given).text


def _unseen(name: str) -> str | None:
    for character in name:
        category = unicodedata.category(character)
        if category in UNSEEN or (category == "Zs" and character != SPACE):
            return character
    return None


def folded(name: str) -> str:
    """The name as a folder that tells neither case nor the spellings of one
    accented letter apart sees it."""
    return unicodedata.normalize("NFC", name).casefold()


def _check_names_apart(file: str, names: list[tuple[int, str]]) -> None:
    for number, name in names:
        if (unseen := _unseen(name)) is not None:
            raise Refusal(
                f"{file} line {number}: the team name has U+{ord(unseen):04X}, which shows as no letter; "
                f"a team's name must be {NAME_RULE}"
            )
    first_of: dict[str, tuple[int, str]] = {}
    for number, name in names:
        first_number, first_name = first_of.setdefault(folded(name), (number, name))
        if first_number == number:
            continue
        if name == first_name:
            raise Refusal(f"{file} line {number}: the team name {name} is line {first_number}'s too")
        raise Refusal(
            f"{file} line {number}: the team name {name} is line {first_number}'s but for case or accents' "
            "spelling: the two would be one folder on Windows and macOS"
        )


def _draw(fmt: str) -> str:
    return "".join(secrets.choice(DRAWN_FROM) if character == STAR else character for character in fmt)


def _check_answers_apart(file: str, teams: list[Team]) -> None:
    line_of: dict[str, int] = {}
    for team in teams:
        if not team.answer:
            continue  # none drawn yet
        first = line_of.setdefault(team.answer, team.line)
        if first != team.line:
            raise Refusal(f"{file} line {team.line} has line {first}'s answer: each team needs its own")


def read_teams(name: str, flag_format: str | None, draw: bool = True) -> list[Team]:
    """The teams of the teams file called name, each with the answer it
    gives or one drawn from flag_format (DEFAULT_FORMAT if None; without
    draw, none is drawn and the answer is empty); or the refusal, in one
    line that names the line."""
    data = _read(name)
    if flag_format is not None:
        check_format(flag_format)
    entries = [_entry(name, number, line) for number, line in _lines(data)]
    if not entries:
        raise Refusal(f"{name} names no team")
    _check_names_apart(name, [(number, team_name) for number, team_name, _ in entries])
    fmt = DEFAULT_FORMAT if flag_format is None else flag_format
    teams = [
        Team(team_name, given if given is not None else _draw(fmt) if draw else "", number)
        for number, team_name, given in entries
    ]
    _check_answers_apart(name, teams)
    return teams


def _csv_field(text: str) -> str:
    # csv quotes a field with a comma or a quote; one that starts or ends
    # with a space, which an import might take away, is quoted too.
    quoting = csv.QUOTE_ALL if text != text.strip(SPACE) else csv.QUOTE_MINIMAL
    field = io.StringIO()
    csv.writer(field, quoting=quoting, lineterminator="").writerow([text])
    return field.getvalue()


def answers_csv(teams: list[Team]) -> str:
    """The list of who got which answer, as scoring platforms import it."""
    rows = [("team", "answer"), *((team.name, team.answer) for team in teams)]
    return "".join(",".join(map(_csv_field, row)) + "\n" for row in rows)
