"""--teams: a puzzle for every team of an event, each with an answer of its
own. The teams file, checked before anything is made: each line a team's
name, then a tab and its answer, or the name alone for an answer drawn from
--flag-format; and the list of who got which answer, for --answers-out."""

import csv
import io
import os
import re
import secrets
import string
import unicodedata
from dataclasses import dataclass

from .answer_rule import ANSWER_RULE, BYTE_ORDER_MARK, answer_from_bytes, read_regular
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
# The first line of a list of answers.
HEADER = ("team", "answer")
LIST_HEADER = ",".join(HEADER).encode()


@dataclass(frozen=True)
class Team:
    """A team of the teams file, with the answer it gets."""

    name: str
    answer: str
    line: int  # where the teams file names it
    # Drawn from the format by this run, and so unknown to the author until
    # the list of answers is written.
    drawn: bool = False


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
    return read_regular(name)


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


def fits(answer: str, fmt: str) -> bool:
    """Whether an answer could have been drawn from a format."""
    return len(answer) == len(fmt) and all(f == STAR or f == a for a, f in zip(answer, fmt))


def _check_answers_apart(file: str, teams: list[Team]) -> None:
    line_of: dict[str, int] = {}
    for team in teams:
        if not team.answer:
            continue  # none drawn yet
        first = line_of.setdefault(team.answer, team.line)
        if first != team.line:
            raise Refusal(f"{file} line {team.line} has line {first}'s answer: each team needs its own")


def read_teams(name: str, flag_format: str | None, draw: bool = True,
               kept: "KeptAnswers | None" = None) -> list[Team]:
    """The teams of the teams file called name, each with the answer it
    gives or one drawn from flag_format (DEFAULT_FORMAT if None; without
    draw, none is drawn and the answer is empty); a team of kept keeps its
    answer there, and a new team gets none that kept holds. Or the refusal,
    in one line that names the line."""
    data = _read(name)
    if flag_format is not None:
        check_format(flag_format)
    lines = _lines(data)
    if lines and lines[0][1] == LIST_HEADER:
        raise Refusal(f"{name} line {lines[0][0]} is a list of answers' header: give the teams a line each, or "
                      "the list with --keep-answers")
    entries = [_entry(name, number, line) for number, line in lines]
    if not entries:
        raise Refusal(f"{name} names no team")
    _check_names_apart(name, [(number, team_name) for number, team_name, _ in entries])
    fmt = DEFAULT_FORMAT if flag_format is None else flag_format
    kept = kept or KeptAnswers("", [])
    old_answers = {team.answer: team for team in kept.teams}
    teams = []
    for number, team_name, given in entries:
        if (old := kept.team(name, number, team_name)) is not None:
            if given is not None and given != old.answer:
                raise Refusal(f"{name} line {number} gives team {team_name} another answer than {kept.file} line "
                              f"{old.line}'s: a team keeps its answer")
            teams.append(Team(team_name, old.answer, number))
            continue
        if given is not None and given in old_answers:
            raise Refusal(f"{name} line {number} has {kept.file} line {old_answers[given].line}'s answer, team "
                          f"{old_answers[given].name}'s: each team needs its own")
        answer = given if given is not None else ""
        while draw and not answer or answer in old_answers:
            answer = _draw(fmt)
        teams.append(Team(team_name, answer, number, drawn=given is None))
    _check_answers_apart(name, teams)
    return teams


@dataclass(frozen=True)
class KeptAnswers:
    """The teams of an earlier list of answers (--keep-answers), each
    keeping its answer; line is the list's line."""

    file: str
    teams: list[Team]

    def team(self, file: str, number: int, name: str) -> Team | None:
        """The kept team of that name, or None for a new team; refuses a
        name that is a kept one's but for case or accents."""
        for team in self.teams:
            if team.name == name:
                return team
            if folded(team.name) == folded(name):
                raise Refusal(f"{file} line {number}: the team name {name} is {self.file} line {team.line}'s "
                              f"{team.name} but for case or accents' spelling: give it as it is there")
        return None

    def listed_with(self, teams: list[Team]) -> list[Team]:
        """Every kept team, then each new team: the list to write."""
        names = {team.name for team in self.teams}
        return [*self.teams, *(team for team in teams if team.name not in names)]


def read_kept(name: str) -> KeptAnswers:
    """An earlier list of answers, as answers_csv writes it, checked as a
    teams file is: its header, its quoting, each name and answer by their
    rules, no name or answer twice."""
    data = _read(name).removeprefix(BYTE_ORDER_MARK)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise Refusal(f"{name} line {line} is not UTF-8 (a spreadsheet may have saved the list in another "
                      "encoding: save it as CSV UTF-8)") from None
    reader = csv.reader(io.StringIO(text, newline=""), strict=True)
    teams: list[Team] = []
    try:
        header = next(reader, None)
        if header != list(HEADER):
            # A spreadsheet set for another language saves with ';'.
            other = next((separator for separator in ";\t" if header and separator in header[0]), None)
            raise Refusal(f"{name} line 1 is not the header {LIST_HEADER.decode()}" + (
                f" (its fields are separated by {other!r}: save the list with commas)" if other else ""))
        start = reader.line_num + 1
        for row in reader:
            number, start = start, reader.line_num + 1
            if row == []:
                continue
            if len(row) != 2:
                raise Refusal(f"{name} line {number} has {len(row)} fields; a row is a team and its answer")
            if not row[0]:
                raise Refusal(f"{name} line {number} has no team name")
            team_name = _team_name(f"{name} line {number}", row[0].encode("utf-8"))
            answer = answer_from_bytes(f"{name} line {number}'s answer", row[1].encode("utf-8", "surrogateescape"))
            if answer.text != row[1]:
                raise Refusal(f"{name} line {number}'s answer has a line end in it; {ANSWER_RULE}")
            teams.append(Team(team_name, answer.text, number))
    except csv.Error as error:
        raise Refusal(f"{name} line {reader.line_num}: {error}") from None
    if not teams:
        raise Refusal(f"{name} names no team")
    _check_names_apart(name, [(team.line, team.name) for team in teams])
    _check_answers_apart(name, teams)
    return KeptAnswers(name, teams)


def _csv_field(text: str) -> str:
    # csv quotes a field with a comma or a quote; one that starts or ends
    # with a space, which an import might take away, is quoted too.
    quoting = csv.QUOTE_ALL if text != text.strip(SPACE) else csv.QUOTE_MINIMAL
    field = io.StringIO()
    csv.writer(field, quoting=quoting, lineterminator="").writerow([text])
    return field.getvalue()


def answers_csv(teams: list[Team]) -> str:
    """The list of who got which answer, as scoring platforms import it."""
    rows = [HEADER, *((team.name, team.answer) for team in teams)]
    return "".join(",".join(map(_csv_field, row)) + "\n" for row in rows)
