"""What runs each kind of file handed out, and the checks made on it there.

Each artifact must win with its answer and lose with a one-character change
(and a team's, with another team's answer) on its own runtime: natively,
under qemu with the CPU that the tests run on, in Wine, under Node's WASI,
in Chromium; it must hold no answer's text, and the link maps must show no
sealing code. The runners are the kept tree's own scripts, those that its
tests use.
"""

from __future__ import annotations

import json
import subprocess
import sys
import threading
from dataclasses import dataclass
from pathlib import Path

from .private_copy import WINESERVER, Inputs, PrivateCopy
from .steps import COMMANDS, Log, StepFailed
from .targets import Artifact, Target, load

PAGE = "flagcheck.html"
TOOLS = Path(__file__).resolve().parent.parent
# The page's runner is the browser that the run keeps, not a command.
PAGE_RUNNER = ["page"]


@dataclass(frozen=True)
class Verdicts:
    """The words after the emoji of the run's verdict lines (a Wine console
    draws the emoji as something else)."""

    success: str
    failure: str


def driver_verdicts(kept_tree: Path) -> Verdicts:
    """The words of the verdict lines, as the kept x86-64 build wrote the
    driver's texts out."""
    texts = json.loads((kept_tree / "build" / "static" / "driver_texts.json").read_text(encoding="utf-8"))
    return Verdicts(*(texts[name].partition(" ")[2] for name in ("kSuccessLine", "kFailureLine")))


class PageRunner:
    """One headless Chromium for the run, which gives the verdict of a page
    for a line typed into it (tools/page-verdicts.mjs), in a process group
    of its own and stopped with the run."""

    def __init__(self, copy: PrivateCopy) -> None:
        self._log = copy.logs / "pages.log"
        with self._log.open("ab") as log:
            self._process = COMMANDS.start(["node", "tools/page-verdicts.mjs"], cwd=copy.tree, env=copy.env(),
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        self._lock = threading.Lock()

    def verdict(self, page: Path, text: str) -> str:
        assert self._process.stdin and self._process.stdout
        with self._lock:
            try:
                self._process.stdin.write(f"{page}\t{text}\n".encode("utf-8", "surrogateescape"))
                self._process.stdin.flush()
                line = self._process.stdout.readline()
            except BrokenPipeError:
                line = b""
        if not line:
            tail = self._log.read_text(errors="replace").splitlines()[-3:]
            return "error: the browser has ended: " + "\n".join(tail)
        return line.decode("utf-8", "replace").rstrip("\n")

    def stop(self) -> None:
        for stream in (self._process.stdin, self._process.stdout):
            if stream:
                stream.close()
        COMMANDS.stop_one(self._process)


def command(target: Target, build: Path, tools: Path, wine_prefix: Path) -> list[str]:
    """The command that runs a target's program, before the program's name:
    the one place that says which runtime runs what (the table names each
    target's runner). build is the target's build, whose qemu runs with the
    CPU that its tests ran on; tools, the tree's runner scripts."""
    if target.runner == "native":
        return []
    if target.runner.startswith("qemu-"):
        return (build / "emulator.txt").read_text().splitlines()
    if target.runner == "wine":
        return [str(tools / "wine.sh"), str(wine_prefix)]
    if target.runner == "node-wasi":
        return [str(tools / "wasi.mjs")]
    raise StepFailed(f"{target.name} has no runner {target.runner}")


@dataclass
class Checks:
    """The checks of one run: where its runners are, and what they look for."""

    copy: PrivateCopy
    kept_tree: Path
    verdicts: Verdicts
    page_runner: PageRunner | None = None

    def build_dir(self, target: Target) -> Path:
        return self.copy.tree / "build" / target.preset

    def runner(self, target: Target) -> list[str]:
        return command(target, self.kept_build(target), self.copy.tree / "tools", self.copy.path / "wine")

    def kept_build(self, target: Target) -> Path:
        return self.kept_tree / "build" / target.preset

    def verdict(self, log: Log, command: list[str], program: Path, typed: Path) -> str:
        if command == PAGE_RUNNER:
            assert self.page_runner is not None
            return self.page_runner.verdict(program, typed.read_text(encoding="ascii").split("\n")[0].rstrip("\r"))
        _, output = log.run([*command, program], self.copy.tree, stdin=typed, capture=True, check=False)
        lines = output.decode("utf-8", "replace").splitlines()
        return lines[-1] if lines else ""

    def wins_and_loses(self, log: Log, command: list[str], program: Path, inputs: Inputs) -> None:
        verdict = self.verdict(log, command, program, inputs.answer)
        if not verdict.endswith(self.verdicts.success):
            raise StepFailed(f"{program} does not take the answer: {verdict}")
        for other in inputs.others:
            verdict = self.verdict(log, command, program, other)
            if not verdict.endswith(self.verdicts.failure):
                raise StepFailed(f"{program} takes {other.name}: {verdict}")
        self.no_answer_in(program)

    def no_answer_in(self, file: Path) -> None:
        content = file.read_bytes()
        if any(answer.encode("ascii") in content for answer in self.copy.answers):
            raise StepFailed(f"{file} holds the answer")

    def no_sealing_code(self, log: Log, target: Target) -> None:
        """A target's link maps show no sealing code: the copy's where it
        linked the files, the kept builds' where it patched them."""
        build = self.build_dir(target)
        if not (build / "flagcheck.map").exists():
            build = self.kept_build(target)
        maps = [build / "flagcheck.map"]
        if target.runner == "node-wasi":
            maps.append(build / "web" / "flagcheck_page_program.map")
        log.run(["bash", "tests/sealing_code_test.sh", *maps], self.copy.tree)

    def check_target(self, log: Log, target: Target, inputs: Inputs) -> None:
        """One target's artifacts, checked in full: the Windows console and
        the page as a player meets them too."""
        build = self.build_dir(target)
        self.no_sealing_code(log, target)
        if target.runner == "wine":
            try:
                windows = self.kept_tree / "build" / "windows" / "tests"
                log.run(["bash", "tests/wine_console_test.sh", "tools/wine.sh", self.copy.path / "wine",
                         build / "flagcheck.exe", inputs.answer, windows / "run_in_console_mode.exe",
                         windows / "exhaust_memory.exe"], self.copy.tree)
                self.wins_and_loses(log, self.runner(target), build / "flagcheck.exe", inputs)
            finally:
                log.run([WINESERVER, "-k"], self.copy.tree, env={"WINEPREFIX": str(self.copy.path / "wine")},
                        check=False)
            return
        if target.runner == "node-wasi":
            self.wins_and_loses(log, self.runner(target), build / "flagcheck.wasm", inputs)
            self.no_answer_in(build / PAGE)
            log.run(["node", "--test", "web/test/page_test.mjs"], self.copy.tree,
                    env={"FLAGCHECK_PAGE": str(build / PAGE), "FLAGCHECK_PROGRAM": str(build / "flagcheck.wasm"),
                         "FLAGCHECK_ANSWER": str(inputs.answer)})
            return
        self.wins_and_loses(log, self.runner(target), build / "flagcheck", inputs)

    def check_team_target(self, log: Log, target: Target, folder: Path, names: dict[Artifact, str],
                          inputs: Inputs) -> None:
        """One team's files of a target, staged in its folder: each on its
        runtime, the page in the browser that the run keeps; Wine's server
        too stays for the next team. (Their link maps are checked once for
        all teams.)"""
        for artifact in target.artifacts:
            runner = PAGE_RUNNER if artifact.built == PAGE else self.runner(target)
            self.wins_and_loses(log, runner, folder / names[artifact], inputs)



def main(arguments: list[str]) -> int:
    """For scripts: the command that runs a handed-out file of a target,
    NUL-separated. runners.py TARGET BUILD_DIR WINE_PREFIX"""
    name, build, prefix = arguments
    target = next(target for target in load() if target.name == name)
    sys.stdout.write("".join(f"{part}\0" for part in command(target, Path(build), TOOLS, Path(prefix))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
