"""The answer-independent work of the hand-out, done once per source tree and
kept in ~/.cache/flagcheck/hand-out/KEY/: a copy of the tree, its sample
puzzle built with each target's preset and passing that preset's tests.
KEY is made from the content of the tree's files, the compilers and build
tools, and so (the pin is one of the files) the OpenSSL source.
"""

from __future__ import annotations

import fcntl
import fnmatch
import hashlib
import os
import shutil
import subprocess
from collections.abc import Iterable
from pathlib import Path

from .ending import say
from .steps import Steps
from .targets import Target

# The only directories of a tree that is no checkout which are not its files.
NOT_FILES = ("build", "dist", "web/node_modules")
# The files that neither the kept builds nor the checks made from the kept
# tree read: a change to them alone reuses the kept work. The tests that read
# them carry the label checkout, which the kept tree's suites skip.
UNKEYED = ("README.md", "doc/*", "tools/hand-out", "tools/handout/*", "tools/players-note.txt",
           "tools/benchmark-teams.sh", "tests/handout/*", "tests/hand_out_test.sh", "tests/hand_out_refusals_test.sh",
           "tests/hand_out_ends_test.py")


def tree_files(source: Path) -> list[str]:
    """The tree's files, relative to it: in a checkout the files that git
    tracks, as they are now, and nothing untracked (an answer file, OUT_DIR
    or logs kept inside the checkout never reach the cache); a file deleted
    but not yet committed is not one of them."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached"], capture_output=True, check=False)
    if listed.returncode == 0:
        names = [name.decode("utf-8", "surrogateescape") for name in listed.stdout.split(b"\0") if name]
    else:
        names = []
        for root, directories, files in os.walk(source):
            relative = Path(root).relative_to(source)
            directories[:] = [d for d in directories if (relative / d).as_posix() not in NOT_FILES]
            names += [(relative / name).as_posix() for name in files]
    return sorted(name for name in names if (source / name).is_file())


def _versions(targets: Iterable[Target]) -> list[str]:
    tools = ["cmake", "ninja", *sorted({target.compiler for target in targets}), "wasm-opt", "node"]
    lines = []
    for tool in tools:
        if shutil.which(tool) is None:
            continue
        shown = subprocess.run([tool, "--version"], capture_output=True, text=True, check=False)
        lines.append(f"{tool}: {(shown.stdout + shown.stderr).splitlines()[0] if shown.stdout or shown.stderr else ''}")
    return lines


def cache_root() -> Path:
    return Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "flagcheck" / "hand-out"


def key(source: Path, files: list[str], table: Iterable[Target]) -> str:
    digest = hashlib.sha256()
    for name in files:
        if any(fnmatch.fnmatchcase(name, pattern) for pattern in UNKEYED):
            continue
        digest.update(hashlib.sha256((source / name).read_bytes()).hexdigest().encode() + b"  " +
                      name.encode("utf-8", "surrogateescape") + b"\n")
    for line in _versions(table):
        digest.update(line.encode() + b"\n")
    return digest.hexdigest()[:16]


class Kept:
    """One tree's place in the cache, locked while a run prepares or uses it."""

    def __init__(self, source: Path, table: tuple[Target, ...]) -> None:
        self.source = source
        self.files = tree_files(source)
        self.path = cache_root() / key(source, self.files, table)
        self._lock: int | None = None

    @property
    def tree(self) -> Path:
        return self.path / "src"

    def tested(self, preset: str) -> bool:
        return (self.path / f"{preset}.tested").exists()

    def keep_tree(self) -> None:
        """The copy of the tree in the cache. One run at a time prepares a
        tree; another waits for it (the lock is held until the run ends)."""
        self.path.mkdir(parents=True, exist_ok=True)
        self._lock = os.open(f"{self.path}.lock", os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
        try:
            fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            say("waiting for another hand-out of this tree")
            fcntl.flock(self._lock, fcntl.LOCK_EX)
        if self.tree.is_dir():
            return
        # What an interrupted first hand-out of this tree left half copied.
        new = self.path / "src.new"
        shutil.rmtree(new, ignore_errors=True)
        new.mkdir()
        for name in self.files:
            (new / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(self.source / name, new / name, follow_symlinks=False)
        modules = self.source / "web" / "node_modules"
        if modules.is_dir():
            shutil.copytree(modules, new / "web" / "node_modules", symlinks=True)
        new.rename(self.tree)

    def prepare(self, steps: Steps, preset: str, reused: set[str]) -> None:
        """A preset's sample puzzle: configured, built and tested once."""
        if preset in reused:
            say(f"{preset}: the sample puzzle's build and tests are reused from {self.path}")
            reused.discard(preset)
            return
        if self.tested(preset):
            return
        for name, argv in ((f"{preset}: configure the sample puzzle", ["cmake", "--preset", preset]),
                           (f"{preset}: build the sample puzzle", ["cmake", "--build", "--preset", preset]),
                           (f"{preset}: test", ["ctest", "--preset", preset, "--label-exclude", "checkout"])):
            steps.run(name, lambda log, argv=argv: log.run(argv, self.tree) and None)
        # The Wine prefix is most of the disk, and the copy makes its own.
        shutil.rmtree(self.tree / "build" / preset / "wine", ignore_errors=True)
        (self.path / f"{preset}.tested").touch()

    def forget_other_trees(self) -> None:
        """The work of other trees is not needed again by this one."""
        for other in cache_root().iterdir():
            if not other.is_dir() or other == self.path:
                continue
            lock = os.open(f"{other}.lock", os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o644)
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                shutil.rmtree(other, ignore_errors=True)
                os.unlink(f"{other}.lock")
            except OSError:
                pass
            finally:
                os.close(lock)
