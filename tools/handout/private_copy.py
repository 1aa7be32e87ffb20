"""The answer's part of the hand-out: a private copy of the tree (mode 0700,
in TMPDIR), where flagcheck-seal seals the puzzle data for the answer and
each target builds flagcheck, and the page, against the kept flagcheck_core.
Nothing of the answer leaves the copy, and however a run ends but by
SIGKILL, the copy goes with it; what SIGKILL left, the next run removes.
"""

from __future__ import annotations

import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from .ending import say
from .steps import Log
from .targets import Target

PREFIX = "flagcheck-hand-out."
WINESERVER = "/usr/lib/wine/wineserver"
# A copy that no run has locked yet is a killed run's once it is this old.
UNLOCKED_GRACE_SECONDS = 60


@dataclass(frozen=True)
class Inputs:
    """What the checks type into one puzzle's files: its answer, which wins,
    and the inputs that lose."""

    answer: Path
    others: tuple[Path, ...]


def _processes_in(directory: Path) -> list[int]:
    """The processes at work in a directory (a killed run's step goes on
    without it, and CMake would make the copy's directories again)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            cwd = os.readlink(entry / "cwd")
        except OSError:
            continue
        if cwd == str(directory) or cwd.startswith(f"{directory}/"):
            found.append(int(entry.name))
    return found


def remove_copy(copy: Path) -> None:
    """Removes a private copy, with the servers that its tests started:
    tmux's, whose panes held typed input, and Wine's."""
    for socket in copy.glob("tmp/tmux-*/*"):
        if socket.is_socket():
            subprocess.run(["tmux", "-S", socket, "kill-server"], capture_output=True, check=False)
    if (copy / "wine").is_dir():
        try:
            subprocess.run([WINESERVER, "-k"], env={**os.environ, "TMPDIR": str(copy / "tmp"),
                                                     "WINEPREFIX": str(copy / "wine")},
                           capture_output=True, timeout=1, check=False)
        except (OSError, subprocess.TimeoutExpired):
            pass
    shutil.rmtree(copy, ignore_errors=True)


def remove_left_copies(tmp_root: Path) -> None:
    """Copies that killed runs left: a live run holds the lock in its copy."""
    for old in tmp_root.glob(PREFIX + "*"):
        if not old.is_dir() or old.is_symlink() or old.stat().st_uid != os.getuid():
            continue
        lock = old / "lock"
        if lock.exists():
            with lock.open("rb") as held:
                try:
                    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except BlockingIOError:
                    continue
        elif time.time() - old.stat().st_mtime < UNLOCKED_GRACE_SECONDS:
            continue  # just made by a run that has not locked it yet
        for pid in _processes_in(old):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        remove_copy(old)
        say(f"removed what a killed hand-out left: {old}")


def one_changed(text: str) -> str:
    """The answer with its first character changed, which must lose."""
    return ("b" if text[0] == "a" else "a") + text[1:]


def copy_tree(kept_tree: Path, tree: Path) -> None:
    """The kept tree in another, without its builds."""
    shutil.copytree(kept_tree, tree, symlinks=True, dirs_exist_ok=True,
                    ignore=lambda directory, _: ["build"] if Path(directory) == kept_tree else [])
    # Newer than the lock file, so that the page's build installs nothing.
    stamp = tree / "web" / "node_modules" / ".package-lock.json"
    if stamp.exists():
        os.utime(stamp)


def seal(log: Log, kept_tree: Path, tree: Path, answer: Path) -> None:
    """A tree's puzzle data sealed for the answer in a file."""
    sealed = tree / "tests" / "data" / "answer.txt"
    shutil.copyfile(answer, sealed)
    log.run([kept_tree / "build" / "static" / "flagcheck-seal", sealed, tree / "src" / "util" / "puzzle_data.cpp"],
            tree)


def full_build(log: Log, kept_tree: Path, tree: Path, target: Target) -> None:
    """A target's files built in a tree against its kept flagcheck_core;
    the first build configures."""
    preset = target.preset
    if not (tree / "build" / preset / "build.ninja").exists():
        log.run(["cmake", "--preset", preset, "-DBUILD_TESTING=OFF",
                 f"-DFLAGCHECK_CORE_LIBRARY={kept_tree / 'build' / preset / 'libflagcheck_core.a'}"], tree)
    log.run(["cmake", "--build", "--preset", preset, "--target", *target.builds()], tree)


class PrivateCopy:
    """The run's copy, locked while the run lasts: the answers, the logs,
    the steps' temporary files and the tree that is sealed and built."""

    def __init__(self, tmp_root: Path) -> None:
        self.path = Path(tempfile.mkdtemp(prefix=PREFIX, dir=tmp_root))
        self._lock = os.open(self.path / "lock", os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o600)
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        for name in ("logs", "tmp", "src", "home"):
            (self.path / name).mkdir()
        self.answers: list[str] = []

    @property
    def tree(self) -> Path:
        return self.path / "src"

    @property
    def logs(self) -> Path:
        return self.path / "logs"

    @property
    def tmp(self) -> Path:
        return self.path / "tmp"

    @property
    def home(self) -> Path:
        return self.path / "home"

    def env(self) -> dict[str, str]:
        """The steps' environment: their temporary files and a home of their
        own in the copy, where the browsers that the checks start keep their
        profiles, the OpenSSL builds still in the author's cache."""
        cache = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
        return {**os.environ, "TMPDIR": str(self.tmp), "TMUX_TMPDIR": str(self.tmp), "HOME": str(self.home),
                "XDG_CACHE_HOME": os.path.abspath(cache)}

    def add_answer(self, stem: str, text: str, line_end: str = "\n") -> Inputs:
        """An answer's files for the checks: STEM.txt, typed as a player
        types it, and STEM.wrong.txt, one character changed."""
        self.answers.append(text)
        answer = self.path / f"{stem}.txt"
        wrong = self.path / f"{stem}.wrong.txt"
        answer.write_text(text + line_end, encoding="ascii", newline="")
        wrong.write_text(one_changed(text) + "\n", encoding="ascii", newline="")
        return Inputs(answer, (wrong,))

    def copy_tree(self, kept_tree: Path) -> None:
        copy_tree(kept_tree, self.tree)

    def seal(self, log: Log, kept_tree: Path, answer: Path) -> None:
        seal(log, kept_tree, self.tree, answer)

    def build(self, log: Log, kept_tree: Path, target: Target) -> None:
        full_build(log, kept_tree, self.tree, target)

    def remove(self) -> None:
        os.close(self._lock)
        remove_copy(self.path)
