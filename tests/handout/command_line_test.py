"""What the hand-out refuses before it makes anything: its command line,
OUT_DIR and --keep-logs' DIR, the list of answers, TMPDIR and the targets;
each in one line, leaving every directory as it was. (The answer file's
and the teams file's own rules have tests of their own.)"""

import os
import subprocess
from pathlib import Path

import pytest

from handout import command_line, targets, teams
from handout.refusal import Refusal

TABLE = targets.load()
NAMES = [target.name for target in TABLE]
ANSWER = "flag{" + "a" * 42 + "}"


@pytest.fixture
def scratch(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    Path("answer.txt").write_text(ANSWER + "\n")
    Path("teams.txt").write_text("alpha\nbeta\n")
    Path("-used").mkdir()
    Path("-used/flagcheck-1.0.0.html").write_text("an earlier puzzle's page\n")
    Path("full-link").symlink_to("-used")
    Path("empty").mkdir()
    Path("answers-before.csv").write_text("an earlier event's answers\n")
    return tmp_path


def plan(argv: list[str]) -> command_line.Plan | None:
    request = command_line.read_command_line(argv, NAMES)
    return request and command_line.check(request, TABLE)


# Each: the command line, and what the one line of its refusal says.
REFUSALS = [
    (["answer.txt", "-used"], "-used is not empty (it holds flagcheck-1.0.0.html)"),
    (["answer.txt", "answer.txt"], "answer.txt is not a directory"),
    (["answer.txt", "full-link"], "full-link is not empty"),
    (["answer.txt", ""], "OUT_DIR is an empty name"),
    (["", "out"], "ANSWER_FILE is an empty name"),
    (["answer.txt", "nowhere/out"], "cannot make nowhere/out: nowhere does not exist"),
    (["answer.txt", "answer.txt/out"], "cannot make answer.txt/out: answer.txt is not a directory"),
    (["--keep-logs=", "answer.txt", "out"], "--keep-logs is an empty name"),
    (["--sign=", "answer.txt", "out"], "--sign is an empty name"),
    (["--keep-logs", "out", "answer.txt", "out"], "--keep-logs out is OUT_DIR"),
    (["--keep-logs", "-used", "answer.txt", "out"], "--keep-logs -used is not empty"),
    (["--targets=linux-x86_64,mips", "answer.txt", "out"], "no target mips; the targets are linux-x86_64, "),
    (["--targets=,", "answer.txt", "out"], "--targets names no target"),
    (["--fast", "answer.txt", "out"], "unknown option --fast"),
    (["--name"], "--name needs a value"),
    (["--name=../up", "answer.txt", "out"], "--name ../up is no safe file name"),
    (["--name", ".hidden", "answer.txt", "out"], "--name .hidden is no safe file name"),
    (["--name", "two words", "answer.txt", "out"], r"--name two\ words is no safe file name"),
    (["answer.txt", "out", "more"], "usage: tools/hand-out [--name NAME]"),
    ([], "usage: tools/hand-out [--name NAME]"),
    (["--teams", "teams.txt"], "--teams needs --answers-out"),
    (["--teams", "teams.txt", "--answers-out", "a.csv", "out", "more"], "with --teams, the one operand is OUT_DIR"),
    (["--teams=", "--answers-out", "a.csv"], "--teams is an empty name"),
    (["--teams", "teams.txt", "--answers-out="], "--answers-out is an empty name"),
    (["--teams", "teams.txt", "--answers-out", "a.csv", "--flag-format="], "--flag-format is empty"),
    (["--answers-out", "a.csv", "answer.txt"], "--answers-out is for --teams only"),
    (["--flag-format=flag{*}", "answer.txt"], "--flag-format is for --teams only"),
    (["--teams", "teams.txt", "--answers-out", "answers-before.csv"], "answers-before.csv exists"),
    (["--teams", "teams.txt", "--answers-out", "empty/a.csv", "empty"], "--answers-out empty/a.csv is inside OUT_DIR"),
    (["--teams", "teams.txt", "--answers-out", "new", "new"], "--answers-out new is OUT_DIR: the answers must not"),
    (["--teams", "teams.txt", "--answers-out", "logs", "--keep-logs", "logs", "out"],
     "--keep-logs logs would hold --answers-out logs"),
    (["--teams", "teams.txt", "--answers-out", "empty/a.csv", "--keep-logs", "empty", "out"],
     "--keep-logs empty would hold --answers-out empty/a.csv"),
    (["--teams", "teams.txt", "--answers-out", "nowhere/a.csv"], "cannot make nowhere/a.csv: nowhere does not exist"),
    (["--teams", "teams.txt", "--answers-out", "answer.txt/a.csv"], "answer.txt/a.csv: answer.txt is not a dir"),
    (["--teams", "missing.txt", "--answers-out", "a.csv"], "cannot read missing.txt"),
    (["missing.txt", "out"], "cannot read missing.txt: No such file or directory"),
]


@pytest.mark.parametrize(("argv", "said"), REFUSALS, ids=[" ".join(argv) or "nothing" for argv, _ in REFUSALS])
def test_refuses_in_one_line_making_nothing(scratch: Path, argv: list[str], said: str) -> None:
    before = sorted(p.relative_to(scratch) for p in scratch.rglob("*"))
    with pytest.raises(Refusal) as refusal:
        plan(argv)
    assert said in str(refusal.value)
    assert "\n" not in str(refusal.value)
    assert sorted(p.relative_to(scratch) for p in scratch.rglob("*")) == before


def test_a_name_may_start_with_a_dash_and_options_end_at_two_dashes(scratch: Path) -> None:
    Path("--odd").write_text(ANSWER)
    request = command_line.read_command_line(["--", "--odd", "-out"], NAMES)
    assert request is not None and (request.answer, request.out) == ("--odd", "-out")
    assert command_line.read_command_line(["--help", "--no-such"], NAMES) is None


def test_what_a_killed_run_staged_goes_and_the_rest_is_named(scratch: Path) -> None:
    dead = os.fork()
    if dead == 0:
        os._exit(0)
    os.waitpid(dead, 0)
    Path(f"stale/.hand-out.{dead}/team").mkdir(parents=True)
    Path(f".hand-out.{dead}.csv").write_text("team,answer\n")
    Path(f"stale/.hand-out.{os.getpid()}").mkdir()
    Path("stale/README.txt").write_text("an earlier puzzle's note\n")
    with pytest.raises(Refusal, match=r"stale is not empty \(it holds \.hand-out\.\d+\)"):
        plan(["answer.txt", "stale"])
    assert sorted(os.listdir("stale")) == [f".hand-out.{os.getpid()}", "README.txt"]
    Path(f"stale/.hand-out.{os.getpid()}").rmdir()
    with pytest.raises(Refusal, match=r"stale is not empty \(it holds README\.txt\)"):
        plan(["answer.txt", "stale"])
    with pytest.raises(Refusal):
        plan(["--teams", "teams.txt", "--answers-out", "a.csv", "stale"])
    assert not Path(f".hand-out.{dead}.csv").exists()


def test_tmpdir_must_be_a_directory(scratch: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("TMPDIR", "answer.txt")
    with pytest.raises(Refusal, match="^TMPDIR answer.txt is not a directory$"):
        plan(["answer.txt", "out"])


@pytest.mark.parametrize("variable", ["TMPDIR", "XDG_CACHE_HOME"])
def test_a_path_that_a_build_cannot_take_is_refused(scratch: Path, monkeypatch: pytest.MonkeyPatch,
                                                     variable: str) -> None:
    odd = scratch / "a;b"
    odd.mkdir()
    monkeypatch.setenv(variable, str(odd))
    with pytest.raises(Refusal, match=r"holds ';', which a build cannot take in a path"):
        plan(["answer.txt", "out"])
    spaced = scratch / "with space é"
    spaced.mkdir()
    monkeypatch.setenv(variable, str(spaced))
    assert plan(["answer.txt", "out"]) is not None


def test_a_target_without_its_tools_is_refused_or_skipped(scratch: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("PATH", os.environ["PATH"] + ":" + str(scratch))
    absent = targets.Target("linux-riscv64", "riscv64", (targets.Artifact("flagcheck", "NAME-VERSION-riscv64"),),
                            (), "riscv64", (), str(scratch / "no-cc"), "qemu-riscv64", (str(scratch / "no-cc"),),
                            "its cross compiler", "riscv64")
    request = command_line.read_command_line(["answer.txt", "out"], NAMES)
    assert request is not None
    request.values["--targets"] = "linux-riscv64"
    with pytest.raises(Refusal, match=r"^cannot build linux-riscv64: its cross compiler is missing "
                                      r"\(tools/install-deps.sh riscv64\)$"):
        command_line.choose_targets(request, (absent,), 48)
    del request.values["--targets"]
    assert command_line.choose_targets(request, (absent,), 48) == (
        [], ["no linux-riscv64: its cross compiler is missing (tools/install-deps.sh riscv64)"])


def test_a_windows_console_cannot_type_47_characters_and_lf(scratch: Path) -> None:
    windows = next(target for target in TABLE if target.runner == "wine")
    assert command_line.unbuildable(windows, 47) == "a Windows console cannot type an answer of 47 characters and LF"


def test_help_names_every_option_and_target() -> None:
    text = command_line.help_text(NAMES)
    assert text.startswith(command_line.USAGE + "\n")
    for option in command_line.OPTIONS:
        assert f"{option.name} {option.value}" in text
    assert ", ".join(NAMES) in text


@pytest.mark.parametrize(("argv", "said"), REFUSALS, ids=[" ".join(argv) or "nothing" for argv, _ in REFUSALS])
def test_check_refuses_the_same(scratch: Path, argv: list[str], said: str) -> None:
    with pytest.raises(Refusal) as without:
        plan(argv)
    before = sorted(p.relative_to(scratch) for p in scratch.rglob("*"))
    with pytest.raises(Refusal) as checked:
        plan(["--check", *argv])
    assert str(checked.value).replace(" [--check]", "") == str(without.value).replace(" [--check]", "")
    assert sorted(p.relative_to(scratch) for p in scratch.rglob("*")) == before


def dead_pid() -> int:
    dead = os.fork()
    if dead == 0:
        os._exit(0)
    os.waitpid(dead, 0)
    return dead


def test_check_draws_nothing_and_leaves_what_a_killed_run_staged(scratch: Path,
                                                                   monkeypatch: pytest.MonkeyPatch) -> None:
    dead = dead_pid()
    Path(f"empty/.hand-out.{dead}/team").mkdir(parents=True)
    Path(f".hand-out.{dead}.csv").write_text("team,answer\n")
    before = sorted(p.relative_to(scratch) for p in scratch.rglob("*"))
    monkeypatch.setattr(teams.secrets, "choice", lambda _: pytest.fail("an answer was drawn"))
    checked = plan(["--check", "--teams", "teams.txt", "--answers-out", "a.csv", "empty"])
    assert checked is not None and [team.answer for team in checked.teams] == ["", ""]
    assert sorted(p.relative_to(scratch) for p in scratch.rglob("*")) == before
    # A given answer is still checked against the others.
    Path("same.txt").write_text(f"alpha\t{ANSWER}\nbeta\ngamma\t{ANSWER}\n")
    with pytest.raises(Refusal, match="same.txt line 3 has line 1's answer"):
        plan(["--check", "--teams", "same.txt", "--answers-out", "a.csv", "empty"])


def test_check_says_all_is_well_in_one_line_and_makes_nothing(scratch: Path) -> None:
    before = sorted(p.relative_to(scratch) for p in scratch.rglob("*"))
    tool = Path(__file__).resolve().parents[2] / "tools" / "hand-out"
    for argv in (["answer.txt", "out"], ["--teams", "teams.txt", "--answers-out", "a.csv", "out"]):
        done = subprocess.run([tool, "--check", "--targets", "linux-x86_64", *argv], capture_output=True, text=True,
                              check=False)
        assert (done.returncode, done.stderr) == (0, "")
        assert done.stdout.startswith("hand-out: all is well: ") and done.stdout.count("\n") == 1
        assert "linux-x86_64" in done.stdout and ANSWER not in done.stdout
    refused = subprocess.run([tool, "--check", "answer.txt", "-used"], capture_output=True, text=True, check=False)
    assert (refused.returncode, refused.stdout, refused.stderr.count("\n")) == (1, "", 1)
    assert sorted(p.relative_to(scratch) for p in scratch.rglob("*")) == before
