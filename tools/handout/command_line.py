"""The hand-out's command line, and every check made before anything is:
the options, the answer file or the teams file and the list of answers,
OUT_DIR and --keep-logs' DIR, TMPDIR, the tools, and which targets this
machine can build. Each refuses in one line; none makes anything but what
a killed run left to be removed.
"""

from __future__ import annotations

import os
import re
import shutil
import signal
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from . import answer_rule, archive, ending, kept, note, signing, teams, whose
from .refusal import Refusal
from .targets import Target

SOURCE_DIR = Path(__file__).resolve().parent.parent.parent
DEFAULT_OUT = "dist"
SAFE_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]{0,63}")
# What every hand-out builds with (the x86-64 build makes the sealing tool).
TOOLS = ("cmake", "ninja", "g++", "make", "perl", "flock", "apt-get", "tar", "sha256sum")
# The static build's tests of this tool take it, as CMake finds it.
PYTEST = ("pytest-3", "pytest")
HEADERS = {"GoogleTest": "/usr/include/gtest/gtest.h", "OpenSSL's headers": "/usr/include/openssl/evp.h"}
UNBUILDABLE = re.compile(r"[;\x00-\x1f\x7f]")
STAGING = re.compile(r"\.hand-out\.([0-9]+)(\.csv)?")


@dataclass(frozen=True)
class Option:
    """An option of the command line, with its value's name (none for a
    flag) and its help."""

    name: str
    value: str
    help: str
    # "both", "teams" for --teams' own, which are required there unless
    # optional is set, or "whose" for --whose, which takes no other.
    mode: str = "both"
    optional: bool = False


OPTIONS = (
    Option("--teams", "FILE", """the teams, a line each: a name, then a tab and its
answer, or the name alone for an answer drawn from FORMAT;
a name, a folder's name everywhere, is up to 40
characters of UTF-8 with no control character, no
character that shows as nothing (a zero-width or other
space than the space, a direction mark) and none
of / \\ : * ? " < > |, starts with no dot, dash or space,
ends in no dot or space, is no Windows device (CON, PRN,
AUX, NUL, COM1-9, LPT1-9, with or without an extension),
and differs from the others in more than case or
accents' spelling""", "teams"),
    Option("--answers-out", "CSV", "where the list of teams and answers goes (mode 0600)", "teams"),
    Option("--flag-format", "FORMAT", f"""48 printable ASCII characters, each * of them drawn
from A-Za-z0-9_ for each team without an answer; at least
{teams.LEAST_STARS} *s (default: {teams.DEFAULT_FORMAT})""", "teams", optional=True),
    Option("--keep-answers", "OLD_CSV", """an earlier list of answers: its teams keep their
answers (and are listed in CSV), a new team gets none
of them, and only FILE's teams get files""", "teams", optional=True),
    Option("--name", "NAME", """the puzzle's name, which every file handed out is named
after (default: flagcheck)"""),
    Option("--targets", "LIST", """comma-separated, among: {targets}
(wasm is the module and its web page); default: every
target whose tools are installed"""),
    Option("--keep-logs", "DIR", """keep the run's logs in DIR (empty or new), the answer
masked in them"""),
    Option("--note", "FILE", f"""the author's words for the players (UTF-8, up to
{note.LONGEST // 1024} KiB, no answer), at the top of README.txt"""),
    Option("--archive", "", """also write each puzzle's folder as a zip beside it,
OUT_DIR/TEAM.zip (or OUT_DIR/NAME.zip), reproducible"""),
    Option("--sign", "KEY", """sign each SHA256SUMS with minisign's secret key KEY,
as SHA256SUMS.minisig; a password is asked once, at the
start (or read from standard input if it is no
terminal), and README.txt gives the public key"""),
    Option("--whose", "FILE", """say which team of CSV, a list of answers as
--answers-out writes it, a file handed out belongs to,
read from its sealed data (status 0), or that it
belongs to none (status 1), or why it cannot tell
(status 2); FILE may be a zip that --archive wrote;
makes nothing""", "whose"),
    Option("--check", "", """make every check made before the long work, say in one
line that all is well or what is wrong, and stop:
nothing is drawn, made or removed"""),
)
_BY_NAME = {option.name: option for option in OPTIONS}


def _shown(option: Option) -> str:
    return f"{option.name} {option.value}" if option.value else option.name


USAGE = "usage: tools/hand-out " + " ".join(
    f"[{_shown(option)}]" for option in OPTIONS if option.mode == "both") + " ANSWER_FILE [OUT_DIR]"
TEAMS_USAGE = "tools/hand-out " + " ".join(
    f"[{_shown(o)}]" if o.optional or o.mode == "both" else _shown(o) for o in OPTIONS if o.mode != "whose"
) + " [OUT_DIR]"
WHOSE_USAGE = "tools/hand-out --whose FILE CSV"


def help_text(target_names: list[str]) -> str:
    def described(option: Option) -> str:
        head = f"  {_shown(option)}"
        lines = option.help.replace("{targets}", ", ".join(target_names)).splitlines()
        if len(head) > 18:
            return f"{head}  {lines[0]}\n" + "".join(f"{'':19}{line}\n" for line in lines[1:])
        return f"{head:<19}{lines[0]}\n" + "".join(f"{'':19}{line}\n" for line in lines[1:])

    order = [option for option in OPTIONS if option.mode == "both"] + [
        option for option in OPTIONS if option.mode != "both"]
    return f"""{USAGE}
       {TEAMS_USAGE}
       {WHOSE_USAGE}

Seals the puzzle for the answer in ANSWER_FILE (48 printable ASCII
characters, with or without a line end after them), builds flagcheck for
each target, checks each build with the answer, and writes what players get
to OUT_DIR (default dist/), which must be empty or new.

With --teams, hands out a puzzle of its own to each team of FILE, in
OUT_DIR/TEAM/. FILE has a team a line: its name, a tab and its answer (48
printable ASCII characters), or its name alone, for an answer drawn from
FORMAT. CSV, which must be new, gets the list of who got which answer.

{"".join(described(option) for option in order)}  --help           show this

The sample puzzle's builds and tests of this source tree are kept in
${{XDG_CACHE_HOME:-~/.cache}}/flagcheck/hand-out and reused by the next
hand-out of the same tree.
"""


@dataclass
class Request:
    """What the command line asks for."""

    answer: str = ""
    out: str = DEFAULT_OUT
    # --whose' list of answers.
    answers: str = ""
    values: dict[str, str] = field(default_factory=dict)

    def get(self, option: str) -> str | None:
        return self.values.get(option)

    @property
    def checking(self) -> bool:
        """--check: every check, and nothing drawn, made or removed."""
        return "--check" in self.values


def read_command_line(argv: list[str], target_names: list[str]) -> Request | None:
    """The request, or None for --help. A name may start with "-": only
    --help and the options above are options, and "--" ends them."""
    request, operands = Request(), []
    arguments = iter(argv)
    for argument in arguments:
        if argument == "--help":
            return None
        if argument == "--":
            operands.extend(arguments)
            break
        name, equals, value = argument.partition("=")
        if name in _BY_NAME and not _BY_NAME[name].value:
            if equals:
                raise Refusal(f"{name} takes no value; {USAGE}")
            request.values[name] = ""
        elif name in _BY_NAME and (equals or argument == name):
            if not equals:
                value = next(arguments, None)  # type: ignore[assignment]
                if value is None:
                    raise Refusal(f"{name} needs a value; {USAGE}")
            request.values[name] = value
        elif argument.startswith("--"):
            raise Refusal(f"unknown option {argument}; {USAGE}")
        else:
            operands.append(argument)
    for target in (request.get("--targets") or "").replace(",", " ").split():
        if target not in target_names:
            raise Refusal(f"no target {target}; the targets are {', '.join(target_names)}")
    if "--whose" in request.values:
        others = [name for name in request.values if name != "--whose"]
        if others or len(operands) != 1:
            raise Refusal(f"usage: {WHOSE_USAGE}" + (f"; --whose takes no {others[0]}" if others else ""),
                          whose.CANNOT_TELL)
        request.answers = operands[0]
        if not request.values["--whose"] or not request.answers:
            raise Refusal(f"--whose takes a file and a list of answers, not an empty name; usage: {WHOSE_USAGE}",
                          whose.CANNOT_TELL)
        return request
    if "--teams" in request.values:
        _teams_operands(request, operands)
    else:
        for option in OPTIONS:
            if option.mode == "teams" and option.name in request.values:
                raise Refusal(f"{option.name} is for --teams only; usage: {TEAMS_USAGE}")
        if not 1 <= len(operands) <= 2:
            raise Refusal(USAGE)
        request.answer = operands[0]
        request.out = operands[1] if len(operands) == 2 else DEFAULT_OUT
    name = request.get("--name") or "flagcheck"
    if not SAFE_NAME.fullmatch(name):
        raise Refusal(f"--name {_quoted(name)} is no safe file name: up to 64 letters, digits, '.', '_' and '-', "
                      "the first a letter or digit")
    # An empty name, as from an unset variable in a script, names nothing.
    if "--teams" not in request.values and not request.answer:
        raise Refusal(f"ANSWER_FILE is an empty name; {USAGE}")
    if not request.out:
        raise Refusal(f"OUT_DIR is an empty name; {USAGE}")
    for option in ("--keep-logs", "--note", "--sign"):
        if request.get(option) == "":
            raise Refusal(f"{option} is an empty name; {USAGE}")
    return request


def _teams_operands(request: Request, operands: list[str]) -> None:
    if len(operands) > 1:
        raise Refusal(f"with --teams, the one operand is OUT_DIR; usage: {TEAMS_USAGE}")
    if "--answers-out" not in request.values:
        raise Refusal("--teams needs --answers-out CSV, the list of who gets which answer")
    for option in ("--teams", "--answers-out", "--keep-answers"):
        if request.values.get(option) == "":
            raise Refusal(f"{option} is an empty name; usage: {TEAMS_USAGE}")
    if request.get("--flag-format") == "":
        raise Refusal(f"--flag-format is empty; usage: {TEAMS_USAGE}")
    request.out = operands[0] if operands else DEFAULT_OUT


def _quoted(text: str) -> str:
    """As bash's printf %q would show it, so that it stays one line."""
    if re.fullmatch(r"[A-Za-z0-9._/+=:@%^,-]+", text):
        return text
    if all(" " <= c <= "~" for c in text):
        return "".join("\\" + c if not re.fullmatch(r"[A-Za-z0-9._/+=:@%^,-]", c) else c for c in text)
    return "$'" + "".join(c if " " <= c <= "~" and c not in "'\\" else
                          ("\\" + c if c in "'\\" else f"\\{ord(c):03o}") for c in text) + "'"


@dataclass
class Plan:
    """What the run will do, once every check has passed."""

    request: Request
    answer: answer_rule.Answer | None
    teams: list[teams.Team]
    typed: int
    targets: list[Target]
    skipped: list[str]
    presets: list[str]
    tmp_root: Path
    version: str
    note: str | None = None
    # --keep-answers' teams, which keep their answers.
    kept: teams.KeptAnswers | None = None
    signer: signing.Signer | None = None

    @property
    def puzzle_name(self) -> str:
        return self.request.get("--name") or "flagcheck"


def dead_staging(directory: Path) -> list[Path]:
    """What a killed run staged in a directory, named after its process,
    which is gone: its files would otherwise stay, hidden, for good."""
    dead = []
    for left in sorted(directory.glob(".hand-out.*")):
        found = STAGING.fullmatch(left.name)
        if found and not _alive(int(found.group(1))):
            dead.append(left)
    return dead


def remove_dead_staging(directory: Path) -> None:
    for left in dead_staging(directory):
        if left.is_dir() and not left.is_symlink():
            shutil.rmtree(left, ignore_errors=True)
        else:
            left.unlink(missing_ok=True)


def _alive(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def check_new_dir(name: str, tidy: bool = True, option: str = "") -> None:
    """A directory to write to that is empty or can be made, named by the
    option that gives it, if any. What a killed run staged there is removed
    (tidy), or else taken as gone."""
    path = Path(name)
    shown = f"{option} {name}" if option else name
    if path.exists() or path.is_symlink():
        if not path.is_dir():
            raise Refusal(f"{shown} is not a directory")
        if not os.access(path, os.R_OK | os.X_OK):
            raise Refusal(f"cannot read the directory {name}")
        dead = {left.name for left in dead_staging(path)}
        if tidy:
            remove_dead_staging(path)
        held = next(iter(sorted(set(os.listdir(path)) - dead)), None)
        if held is not None:
            raise Refusal(f"{shown} is not empty (it holds {held}): give an empty or new directory, so that "
                          "nothing of an earlier run is mixed in")
        if not os.access(path, os.W_OK):
            raise Refusal(f"cannot write to {name}")
        return
    check_makeable(name, directory=True)


def check_makeable(name: str, directory: bool = False) -> Path:
    """A file or directory that can be made where it is named; its parent.
    It is made and removed at once, with the signals that end a run held
    meanwhile: a directory's permissions do not tell (root may write to
    /proc, where nothing can be made), and --check must say what the run
    would meet."""
    parent = Path(os.path.dirname(name) or ".")
    if not parent.exists():
        raise Refusal(f"cannot make {name}: {parent} does not exist")
    if not parent.is_dir():
        raise Refusal(f"cannot make {name}: {parent} is not a directory")
    if not os.access(parent, os.W_OK):
        raise Refusal(f"cannot make {name}: cannot write to {parent}")
    held = signal.pthread_sigmask(signal.SIG_BLOCK, ending.SIGNALS)
    try:
        if directory:
            os.mkdir(name)
            os.rmdir(name)
        else:
            os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
            os.unlink(name)
    except OSError as error:
        raise Refusal(f"cannot make {name}: {error.strerror}") from None
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
    return parent


def _inside(path: str, directory: str, equal: bool = False) -> bool:
    """Whether path lies inside directory (or, with equal, is it)."""
    path, directory = os.path.realpath(path), os.path.realpath(directory)
    return path.startswith(directory + os.sep) or equal and path == directory


def check_answers_out(name: str, out: str, tidy: bool = True) -> None:
    """--answers-out's CSV: a new file, and not one that is handed out. What
    a killed run left beside it, the list it was writing, goes (tidy)."""
    if _inside(name, out, equal=True):
        where = "OUT_DIR" if os.path.realpath(name) == os.path.realpath(out) else "inside OUT_DIR"
        raise Refusal(f"--answers-out {name} is {where}: the answers must not be handed out")
    if os.path.lexists(name):
        raise Refusal(f"{name} exists: --answers-out makes a new file, so that no list of answers is lost")
    parent = check_makeable(name)
    if tidy:
        remove_dead_staging(parent)


def _check_archives_apart(file: str, team_list: list[teams.Team]) -> None:
    """With --archive, no team's zip may be another team's folder, as a
    system that tells no case apart sees names."""
    folders = {teams.folded(team.name): team for team in team_list}
    for team in team_list:
        other = folders.get(teams.folded(team.name + archive.SUFFIX))
        if other is not None:
            raise Refusal(f"{file} line {other.line}: the team name {other.name} is line {team.line}'s zip with "
                          "--archive: give another name")


def check_buildable(what: str, path: Path) -> None:
    """The builds run below TMPDIR and the cache, whose paths CMake takes
    as lists: a ';' would split them, and a line end no build tool takes."""
    found = UNBUILDABLE.search(str(path))
    if found:
        raise Refusal(f"{what} {path} holds {found.group()!r}, which a build cannot take in a path: give another")


def check_tmpdir() -> Path:
    """TMPDIR, made absolute: the steps run in other directories."""
    given = os.environ.get("TMPDIR") or "/tmp"
    if not os.path.isdir(given):
        raise Refusal(f"TMPDIR {given} is not a directory")
    root = Path(given).resolve()
    if not os.access(root, os.W_OK):
        raise Refusal(f"cannot write to TMPDIR {root}")
    check_buildable("TMPDIR", root)
    return root


def _first_number(argv: list[str], pattern: str) -> tuple[int, ...]:
    try:
        output = subprocess.run(argv, capture_output=True, text=True, check=False).stdout
    except OSError:
        return ()
    found = re.search(pattern, output)
    return tuple(int(part) for part in found.groups()) if found else ()


def check_tools() -> str:
    """What every hand-out needs; returns the project's version."""
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    missing += [name for name, header in HEADERS.items() if not os.path.isfile(header)]
    if not any(shutil.which(name) for name in PYTEST):
        missing.append("pytest")
    if missing:
        raise Refusal(f"missing {' '.join(missing)}: run tools/install-deps.sh static")
    cmake = _first_number(["cmake", "--version"], r"cmake version ([0-9]+)\.([0-9]+)")
    if cmake < (3, 25):
        shown = ".".join(map(str, cmake)) if cmake else "?.?"
        raise Refusal(f"CMake {shown} is too old: the presets need 3.25")
    gxx = subprocess.run(["g++", "-dumpversion"], capture_output=True, text=True, check=False).stdout.strip()
    if int(gxx.split(".")[0] or 0) < 12:
        raise Refusal(f"g++ {gxx} is too old: C++23 needs g++ 12")
    found = re.search(r"^project\(flagcheck VERSION ([0-9.]+)", (SOURCE_DIR / "CMakeLists.txt").read_text(),
                      re.MULTILINE)
    if not found:
        raise Refusal("cannot find the version in CMakeLists.txt")
    return found.group(1)


def unbuildable(target: Target, typed: int) -> str | None:
    """Why a target cannot be built here, if it cannot."""
    if target.runner == "wine" and typed == 47:
        return "a Windows console cannot type an answer of 47 characters and LF"
    for need in target.needs:
        if not (os.path.exists(need) if need.startswith("/") else shutil.which(need)):
            return f"{target.missing} is missing (tools/install-deps.sh {target.group})"
    return None


def choose_targets(request: Request, table: tuple[Target, ...], typed: int) -> tuple[list[Target], list[str]]:
    """The targets to hand out, and a line for each that is not (when no
    --targets chose them)."""
    by_name = {target.name: target for target in table}
    chosen: list[Target] = []
    skipped: list[str] = []
    wanted = request.get("--targets")
    if wanted is not None:
        for name in dict.fromkeys(wanted.replace(",", " ").split()):
            why = unbuildable(by_name[name], typed)
            if why:
                raise Refusal(f"cannot build {name}: {why}")
            chosen.append(by_name[name])
        if not chosen:
            raise Refusal(f"--targets names no target; the targets are {', '.join(by_name)}")
    else:
        for target in table:
            why = unbuildable(target, typed)
            if why:
                skipped.append(f"no {target.name}: {why}")
            else:
                chosen.append(target)
    return chosen, skipped


def check(request: Request, table: tuple[Target, ...]) -> Plan:
    """Every check before the long work, in the order an author would fix
    them: what to hand out, where it goes, then the machine."""
    answer = None
    team_list: list[teams.Team] = []
    kept_teams = None
    if request.get("--teams") is not None:
        kept_teams = None
        if request.get("--keep-answers") is not None:
            kept_teams = teams.read_kept(request.values["--keep-answers"])
        team_list = teams.read_teams(request.values["--teams"], request.get("--flag-format"),
                                     draw=not request.checking, kept=kept_teams)
        typed = 48
        check_answers_out(request.values["--answers-out"], request.out, tidy=not request.checking)
    else:
        answer = answer_rule.read_answer_file(request.answer)
        typed = answer.typed
    note_text = None
    if request.get("--note") is not None:
        # A drawn answer shares with a note at most the format's fixed part,
        # which is public: --check, which draws none, says what the run says.
        answers = [("the answer", answer.text)] if answer else [
            (f"team {team.name}'s answer", team.answer)
            for team in (kept_teams.listed_with(team_list) if kept_teams else team_list)]
        public = "" if answer else request.get("--flag-format") or teams.DEFAULT_FORMAT
        note_text = note.read_note(request.values["--note"], answers, public)
    check_new_dir(request.out, tidy=not request.checking)
    keep_logs = request.get("--keep-logs")
    if keep_logs is not None:
        check_new_dir(keep_logs, tidy=not request.checking, option="--keep-logs")
        if os.path.realpath(keep_logs) == os.path.realpath(request.out):
            raise Refusal(f"--keep-logs {keep_logs} is OUT_DIR: the logs must not be handed out")
        answers_out = request.get("--answers-out")
        if answers_out is not None and _inside(answers_out, keep_logs, equal=True):
            raise Refusal(f"--keep-logs {keep_logs} would hold --answers-out {answers_out}: give the logs and the "
                          "list of answers places apart")
    if request.get("--archive") is not None:
        _check_archives_apart(request.get("--teams") or "", team_list)
    tmp_root = check_tmpdir()
    check_buildable("the cache", kept.cache_root())
    version = check_tools()
    targets, skipped = choose_targets(request, table, typed)
    # The sealing tool comes from the x86-64 build, whether or not that
    # binary is handed out.
    presets = list(dict.fromkeys(["static", *(target.preset for target in targets)]))
    # Last, as it may ask for a password: nothing else is left to refuse.
    signer = signing.signer(request.values["--sign"], tmp_root) if request.get("--sign") is not None else None
    return Plan(request, answer, team_list, typed, targets, skipped, presets, tmp_root, version, note_text,
                kept_teams if request.get("--teams") is not None else None, signer)
