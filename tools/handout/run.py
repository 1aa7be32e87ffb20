"""One run of the hand-out, in its order: the checks, then the kept sample
puzzles, the answer's (or each team's) builds and checks, OUT_DIR; and,
however it ends, the clean-up."""

from __future__ import annotations

import os
import re
import shutil
import time
from pathlib import Path

from . import (answer_rule, archive, command_line, ending, note, patching, players_note, signing, targets, teams,
               whose)
from .command_line import SOURCE_DIR, Plan
from .ending import Ended, say, show, warn
from .kept import Kept
from .mask import mask
from .private_copy import Inputs, PrivateCopy, remove_left_copies
from .refusal import Refusal
from .runners import PAGE, Checks, PageRunner, driver_verdicts
from .steps import COMMANDS, Log, StepFailed, Steps, clock, side_by_side
from .write_out import SUMS, buildinfo, place_answers, stage_files, sync, write_answers

TAIL_LINES = 40
FIRST_ERROR_LINES = 20
# Where Ninja's report of a failed command ends: its next progress line.
NINJA_LINES = (b"[", b"ninja: ")
# A line of the sealed source at least this long is not shown.
SEALED_PIECE = 16
FAILED_TESTS = re.compile(r"^\s*[0-9]* - (\S+) ", re.MULTILINE)


class Making:
    """What the run makes, so that its clean-up takes away exactly that:
    OUT_DIR if it made it, what it put there unless it finished, the list
    of answers, and always the private copy."""

    def __init__(self, plan: Plan) -> None:
        self.plan = plan
        self.out = Path(plan.request.out)
        self.out_was_there = self.out.is_dir()
        self.staging = Path(os.path.realpath(self.out)) / f".hand-out.{os.getpid()}"
        answers_out = plan.request.get("--answers-out")
        self.answers_out = answers_out
        self.answers_staging = (Path(os.path.dirname(answers_out) or ".") / f".hand-out.{os.getpid()}.csv"
                                if answers_out else None)
        self.answers_placed = False
        self.placed: list[str] = []
        self.copy: PrivateCopy | None = None
        self.page_runner: PageRunner | None = None
        self.finished = False

    def start(self) -> None:
        """OUT_DIR made first if it is new, and seen to take files."""
        if not self.out_was_there:
            try:
                self.out.mkdir()
            except OSError:
                raise Refusal(f"cannot make {self.out}") from None
        try:
            self.staging.mkdir()
            self.staging.rmdir()
        except OSError:
            raise Refusal(f"cannot write to {self.out}") from None

    def clean_up(self, interrupted: bool) -> None:
        if self.page_runner:
            self.page_runner.stop()
        COMMANDS.stop()
        if self.copy:
            self.copy.remove()
        if self.answers_staging:
            if not self.finished and self.answers_placed and not self.answers_staging.exists():
                Path(self.answers_out or "").unlink(missing_ok=True)
            self.answers_staging.unlink(missing_ok=True)
        if self.finished:
            return
        shutil.rmtree(self.staging, ignore_errors=True)
        for name in self.placed:
            placed = self.out / name
            shutil.rmtree(placed, ignore_errors=True) if placed.is_dir() else placed.unlink(missing_ok=True)
        if not self.out_was_there:
            try:
                self.out.rmdir()
            except OSError:
                pass
        if interrupted:
            warn(interrupted_line(self.plan.request))


def interrupted_line(request: command_line.Request | None) -> str:
    where = f" to {request.out}" if request else ""
    if request and request.get("--answers-out"):
        where += f" or {request.values['--answers-out']}"
    return f"interrupted; nothing was written{where}"


def tell_whose(file: str, answers: str) -> int:
    """--whose: which team of the list of answers a file is; 1 for none,
    and 2 where it cannot tell, so that a script tells the three apart."""
    try:
        team = whose.whose(file, answers)
    except Refusal as refusal:
        warn(str(refusal))
        return whose.CANNOT_TELL
    if team is None:
        show(f"{file} is no team's of {answers}\n", fd=1)
        return 1
    show(f"{file} is {team}'s\n", fd=1)
    return 0


def all_is_well(plan: Plan) -> str:
    """--check's one line: what a run would make, and where."""
    what = ", ".join(target.name for target in plan.targets)
    if plan.teams:
        what += f" for {len(plan.teams)} team{'s' if len(plan.teams) != 1 else ''}"
    skipped = f" ({'; '.join(plan.skipped)})" if plan.skipped else ""
    return f"all is well: tools/hand-out without --check would hand out {what} to {plan.request.out}{skipped}"


def first_error(lines: list[bytes]) -> list[bytes]:
    """The first error, which a log's tail can miss: Ninja's line for the
    first command that failed with the compiler's or linker's message after
    it, or else the first failure that a test script named (FAIL: ...)."""
    for start, line in enumerate(lines):
        if line.startswith(b"FAILED: "):
            end = start + 1
            while end < len(lines) and end - start < FIRST_ERROR_LINES and not lines[end].startswith(NINJA_LINES):
                end += 1
            return lines[start:end]
    return next(([line] for line in lines if line.startswith(b"FAIL: ")), [])


def shown(copy: PrivateCopy, text: bytes) -> bytes:
    """A log as the author may see it: the answer masked, and no line of the
    sealed data's source (a compiler quotes the lines it complains of)."""
    sealed = copy.tree / "src" / "util" / "puzzle_data.cpp"
    pieces = [line.strip() for line in sealed.read_bytes().splitlines()] if sealed.exists() else []
    pieces = [piece for piece in pieces if len(piece) >= SEALED_PIECE]
    lines = [b"[a line of the sealed data, not shown]\n" if any(piece in line for piece in pieces) else line
             for line in text.splitlines(keepends=True)]
    return mask(copy.answers, b"".join(lines))


def report_failure(failure: StepFailed, copy: PrivateCopy, plan: Plan) -> Refusal:
    """A failed step: the first error, the log's tail, then the command, the
    step and the tests that failed."""
    assert failure.log is not None
    lines = failure.log.path.read_bytes().splitlines(keepends=True)
    # A captured screen ends in blank lines, which would push out the rest.
    said = [line for line in lines if line.strip()]
    tail = said[-TAIL_LINES:]
    first = first_error(said[:-TAIL_LINES])
    if first:
        show(shown(copy, b"".join([b"The first error:\n", *first, b"...\n"])).decode("utf-8", "replace"))
    show(shown(copy, b"".join(tail)).decode("utf-8", "replace"))
    warn(str(failure))
    text = b"".join(lines).decode("utf-8", "replace")
    failed = " ".join(FAILED_TESTS.findall(text.partition("The following tests FAILED:")[2]))
    warn(f'step "{failure.step}" failed' + (f"; failing tests: {failed}" if failed else ""))
    keep_the_logs(copy, plan)
    keep_logs = plan.request.get("--keep-logs")
    return Refusal(f"nothing was written to {plan.request.out}" + (f"; the logs are in {keep_logs}" if keep_logs else ""))


def keep_the_logs(copy: PrivateCopy, plan: Plan) -> None:
    keep_logs = plan.request.get("--keep-logs")
    if keep_logs is None:
        return
    os.makedirs(keep_logs, exist_ok=True)
    for log in sorted(copy.logs.glob("*.log")):
        (Path(keep_logs) / log.name).write_bytes(shown(copy, log.read_bytes()))


def spaced(plan: Plan) -> list[tuple[str, answer_rule.Answer]]:
    """The answers to warn of if they begin or end with a space."""
    if plan.answer:
        return [(plan.request.answer, plan.answer)]
    return [(f"{plan.request.values['--teams']} line {team.line}'s answer", answer_rule.Answer(team.answer, 48))
            for team in plan.teams]


def warn_if_in_checkout(name: str) -> None:
    """A file of answers inside the checkout is one "git add" away from a
    commit: the kept tree never takes it, but the author is told."""
    if not (SOURCE_DIR / ".git").exists():
        return
    if os.path.realpath(name).startswith(os.path.realpath(SOURCE_DIR) + os.sep):
        warn(f"warning: {name} is inside the checkout, {SOURCE_DIR}: keep it out of every commit")


class HandOut:
    """The work of one run once every check has passed."""

    def __init__(self, plan: Plan, making: Making, table: tuple[targets.Target, ...], note: str) -> None:
        self.plan, self.making, self.table, self.note_template = plan, making, table, note
        self.copy = making.copy = PrivateCopy(plan.tmp_root)
        self.kept = Kept(SOURCE_DIR, table)
        self.steps = Steps(self.copy.logs, self.copy.env())
        self.reused = {preset for preset in plan.presets if self.kept.tested(preset)}
        untested = len(plan.presets) - len(self.reused)
        per_puzzle = len(plan.teams) + 2 if plan.teams else len(plan.targets) * 2 + 2
        self.handed_out_presets = list(dict.fromkeys(target.preset for target in plan.targets))
        unproved = [preset for preset in self.handed_out_presets
                    if not patching.proof_result(self.kept.path, preset).exists()]
        self.steps.total = per_puzzle + 3 * untested + len(unproved)
        # Whether each preset's answers are patched into the kept builds.
        self.patched: dict[str, bool] = {}
        self.buildinfo = ""
        self.note = ""

    def checks(self) -> Checks:
        return Checks(self.copy, self.kept.tree, driver_verdicts(self.kept.tree))

    def one_answer(self, answer: answer_rule.Answer) -> None:
        inputs = self.copy.add_answer("answer", answer.text)
        self.prepare("static")
        for target in self.plan.targets:
            self.prepare(target.preset)
        self.prove_patching()
        self.steps.announce("seal the puzzle data")
        self.copy.copy_tree(self.kept.tree)
        seal_log = Log(self.copy.logs / "seal.log", self.copy.env())
        try:
            self.copy.seal(seal_log, self.kept.tree, inputs.answer)
        except StepFailed:
            show(shown(self.copy, seal_log.path.read_bytes()).decode("utf-8", "replace"))
            raise Refusal("sealing the puzzle data failed") from None
        checks = self.checks()
        block = self.block(seal_log)
        for target in self.plan.targets:
            self.steps.run(f"{target.name}: {self.verb(target)} with the answer",
                           lambda log, target=target: self.make(log, target, block))
            self.steps.run(f"{target.name}: check with the answer",
                           lambda log, target=target: checks.check_target(log, target, inputs))

    def prove_patching(self) -> None:
        """Whether each preset's kept builds, patched, are what a full build
        gives: proved once per kept tree; where not, answers are built."""
        for preset in self.handed_out_presets:
            result = patching.proof_result(self.kept.path, preset)
            if not result.exists():
                targets = [target for target in self.plan.targets if target.preset == preset]
                self.steps.run(f"{preset}: prove that patching the sample puzzle gives a full build",
                               lambda log, preset=preset, targets=targets: patching.prove(
                                   log, self.kept.path, self.kept.tree, preset, targets) and None)
            why = result.read_text().strip()
            self.patched[preset] = why == patching.SAME
            if not self.patched[preset]:
                say(f"{preset}: a patched file is not a full build here ({why}); each answer is built in full")

    def block(self, log: Log) -> bytes | None:
        """The copy's sealed block, where some preset is patched."""
        return patching.sealed_block(log, self.copy.tree) if any(self.patched.values()) else None

    def verb(self, target: targets.Target) -> str:
        return "patch" if self.patched[target.preset] else "build"

    def make(self, log: Log, target: targets.Target, block: bytes | None) -> None:
        """A target's files for the copy's answer: patched, or built."""
        if self.patched[target.preset]:
            assert block is not None
            patching.patch_target(log, self.kept.tree, target, block, self.copy.tree)
        else:
            self.copy.build(log, self.kept.tree, target)

    def prepare(self, preset: str) -> None:
        self.kept.prepare(self.steps, preset, self.reused)

    def teams(self) -> None:
        team_list = self.plan.teams
        (self.copy.path / "answers").mkdir()
        inputs = [self.copy.add_answer(f"answers/{index}", team.answer) for index, team in enumerate(team_list)]
        if len(team_list) > 1:
            inputs = [Inputs(own.answer, (*own.others, inputs[(index + 1) % len(inputs)].answer))
                      for index, own in enumerate(inputs)]
        if self.plan.kept:
            # A new team's files lose with every earlier team's answer too,
            # and no file may hold one.
            kept = {team.name: team for team in self.plan.kept.teams}
            earlier = [self.copy.add_answer(f"answers/kept.{index}", team.answer).answer
                       for index, team in enumerate(self.plan.kept.teams)]
            inputs = [own if team.name in kept else Inputs(own.answer, (*own.others, *earlier))
                      for team, own in zip(team_list, inputs)]
        for preset in self.plan.presets:
            self.prepare(preset)
        self.prove_patching()
        checks = self.checks()

        def copy_tree(log: Log) -> None:
            self.copy.copy_tree(self.kept.tree)
            # Every team's files run the kept builds' code: their link maps
            # are checked once.
            for target in self.plan.targets:
                checks.no_sealing_code(log, target)

        self.steps.run("copy the tree", copy_tree)
        if any(artifact.built == PAGE for target in self.plan.targets for artifact in target.artifacts):
            checks.page_runner = self.making.page_runner = PageRunner(self.copy)
        start = time.monotonic()
        for index, team in enumerate(team_list):
            left = ""
            if index:
                left = f": {index} done, about {clock((time.monotonic() - start) * (len(team_list) - index) / index)} left"
            self.steps.run(f"team {index + 1} of {len(team_list)}, {team.name}{left}",
                      lambda log, index=index, team=team: self.team_files(log, checks, team, inputs[index]))

    def team_files(self, log: Log, checks: Checks, team: teams.Team, inputs: Inputs) -> None:
        """One team's puzzle: its data sealed, every target built, the files
        staged in the team's folder and checked there."""
        self.copy.seal(log, self.kept.tree, inputs.answer)
        block = self.block(log)
        side_by_side(log, [(target.name, lambda job, target=target: self.make(job, target, block))
                           for target in self.plan.targets])
        self.making.staging.mkdir(exist_ok=True)
        staged = self.stage(self.making.staging / team.name, team.name)
        side_by_side(log, [(target.name, lambda job, target=target: checks.check_team_target(
            job, target, staged.folder, staged.names, inputs)) for target in self.plan.targets])

    def stage(self, folder: Path, team: str | None = None):  # type: ignore[no-untyped-def]
        if not self.buildinfo:
            self.buildinfo = buildinfo(SOURCE_DIR, self.plan.version, self.plan.targets)
            self.note = note.with_note(self.plan.note, players_note.players_note(
                self.note_template, self.plan.puzzle_name, self.plan.version, self.plan.typed, self.table,
                self.plan.targets, self.plan.signer.public_key if self.plan.signer else None))
        return stage_files(folder, self.copy.tree / "build", self.plan.targets, self.plan.puzzle_name,
                           self.plan.version, self.buildinfo, self.note, team)

    def sign(self, log: Log, folders: list[Path]) -> list[str]:
        """With --sign, each folder's SHA256SUMS signed and verified; the
        name of what that adds to each folder."""
        if not self.plan.signer:
            return []
        signing.sign(log, self.plan.signer, [folder / SUMS for folder in folders])
        return [SUMS + signing.SIGNATURE_SUFFIX]

    def write_out(self) -> list[str]:
        """Moves what was staged into OUT_DIR; returns the names put there."""
        making = self.making
        archiving = self.plan.request.get("--archive") is not None
        if self.plan.teams:
            listed = self.plan.kept.listed_with(self.plan.teams) if self.plan.kept else self.plan.teams
            csv_text = teams.answers_csv(listed)
            written = [team.name for team in self.plan.teams]

            def write(log: Log) -> None:
                self.sign(log, [making.staging / team.name for team in self.plan.teams])
                if archiving:
                    for team in self.plan.teams:
                        folder = making.staging / team.name
                        archive.archive(folder, sorted(os.listdir(folder)), team.name,
                                        making.staging / (team.name + archive.SUFFIX))
                        written.append(team.name + archive.SUFFIX)
                sync(making.staging)
                write_answers(making.answers_staging, csv_text)

            self.steps.run("write the list of answers", write)
        else:
            written = []

            def write(log: Log) -> None:
                staged = self.stage(making.staging)
                written.extend([*staged.files(), *self.sign(log, [making.staging])])
                if archiving:
                    zipped = making.staging / (self.plan.puzzle_name + archive.SUFFIX)
                    archive.archive(making.staging, written, self.plan.puzzle_name, zipped)
                sync(making.staging)

            self.steps.run(f"write {self.plan.request.out}", write)
            if archiving:
                written.append(self.plan.puzzle_name + archive.SUFFIX)
        for name in written:
            making.placed.append(name)
            os.rename(making.staging / name, making.out / name)
        making.staging.rmdir()
        sync(making.out, whole=False)
        if self.plan.teams:
            # Once moved, it is taken away with the rest should the run not
            # finish.
            making.answers_placed = True
            place_answers(making.answers_staging, making.answers_out)
        making.finished = True
        # Once everything is written, the run has succeeded whatever comes.
        ending.ignore_signals()
        return written


def main(argv: list[str]) -> int:
    started = time.monotonic()
    ending.catch_signals()
    table = targets.load()
    names = [target.name for target in table]
    note_template = players_note.TEMPLATE.read_text(encoding="utf-8")
    request = None
    making = None
    status, interrupted = 1, False
    try:
        request = command_line.read_command_line(argv, names)
        if request is None:
            show(command_line.help_text(names), fd=1)
            return 0
        if request.get("--whose") is not None:
            return tell_whose(request.values["--whose"], request.answers)
        plan = command_line.check(request, table)
        if request.checking:
            say(all_is_well(plan))
            return 0
        making = Making(plan)
        making.start()
        remove_left_copies(plan.tmp_root)
        work = HandOut(plan, making, table, note_template)
        if plan.typed != 48:
            warn(f"warning: {request.answer} is 47 characters and LF; in a Windows console Enter sends CR LF, "
                 "so players there cannot type it")
        if plan.kept and any(team.drawn for team in plan.teams):
            fmt = request.get("--flag-format") or teams.DEFAULT_FORMAT
            if not any(teams.fits(team.answer, fmt) for team in plan.kept.teams):
                warn(f"warning: the new teams' answers are drawn from {fmt}, which no answer of "
                     f"{request.values['--keep-answers']} fits: give the --flag-format of the first hand-out")
        for what, answer in spaced(plan):
            warning = answer_rule.space_warning(what, answer)
            if warning:
                warn(f"warning: {warning}")
        warn_if_in_checkout(request.answer or request.values["--answers-out"])
        for line in plan.skipped:
            say(line)
        work.kept.keep_tree()
        if plan.teams:
            work.teams()
        else:
            assert plan.answer is not None
            work.one_answer(plan.answer)
        written = work.write_out()
        keep_the_logs(work.copy, plan)
        work.kept.forget_other_trees()
        took = clock(time.monotonic() - started)
        if plan.teams:
            count = f"{len(plan.teams)} team{'s' if len(plan.teams) != 1 else ''}"
            listed = (f"the answers of all {len(plan.kept.listed_with(plan.teams))} teams" if plan.kept
                      else "their answers")
            say(f"wrote the files of {count} to {request.out}, and {listed} to {request.values['--answers-out']}, "
                f"in {took}")
        else:
            say(f"wrote {' '.join(written)} to {request.out} in {took}")
        for line in plan.skipped:
            say(line)
        status = 0
    except StepFailed as failure:
        assert making and making.copy
        warn(str(report_failure(failure, making.copy, making.plan)))
    except Refusal as refusal:
        warn(str(refusal))
        status = refusal.status
    except Ended as ended:
        status, interrupted = ended.status, ended.interrupted
    finally:
        with ending.cleaning_up():
            if making:
                making.clean_up(interrupted)
            elif interrupted:
                warn(interrupted_line(request))
    return status
