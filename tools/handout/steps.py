"""The numbered steps of a run, and the commands that each runs.

Every command runs in a process group of its own, its output in its step's
log in the private copy, its standard input /dev/null unless it is given one.
A Ctrl-C at the terminal reaches the tool alone; the tool then ends the
command's group with SIGINT, so that its scripts clean up after themselves,
and with SIGKILL if it lingers. While a step is at work a line a minute shows
that it is alive.
"""

from __future__ import annotations

import os
import re
import shlex
import signal
import subprocess
import threading
import time
from collections.abc import Callable, Mapping, Sequence
from concurrent import futures
from dataclasses import dataclass, field
from pathlib import Path
from typing import IO

from .ending import say

HEARTBEAT_SECONDS = 60
# How long a command's group has to end after SIGINT before SIGKILL.
GRACE_SECONDS = 1.0


class StepFailed(Exception):
    """A step's command failed, or a check found what must not be; the
    message is for the step's log, which the step names once it has
    written it there."""

    step = ""
    log: "Log | None" = None


def clock(seconds: float) -> str:
    whole = int(seconds)
    return f"{whole // 60}:{whole % 60:02d}"


def _end_group(process: subprocess.Popen[bytes]) -> None:
    """Ends a command's whole group: SIGINT first, SIGKILL after a grace, and
    SIGKILL for what outlives its first process."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGINT)
            process.wait(GRACE_SECONDS)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class Commands:
    """The commands at work, from any thread, so that an ending run can end
    them all; none starts once it is stopping."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._running: set[subprocess.Popen[bytes]] = set()
        self._stopping = False

    def start(self, argv: Sequence[str | os.PathLike[str]], **options: object) -> subprocess.Popen[bytes]:
        with self._lock:
            if self._stopping:
                raise StepFailed("the run is ending")
            process = subprocess.Popen(argv, process_group=0, **options)  # type: ignore[call-overload]
            self._running.add(process)
            return process

    def done(self, process: subprocess.Popen[bytes]) -> None:
        with self._lock:
            self._running.discard(process)

    def stop_one(self, process: subprocess.Popen[bytes]) -> None:
        _end_group(process)
        self.done(process)

    def stop(self) -> None:
        with self._lock:
            self._stopping = True
            running = list(self._running)
        for process in running:
            _end_group(process)


COMMANDS = Commands()


@dataclass
class Log:
    """Where one step (or one of the jobs a step runs side by side) writes."""

    path: Path
    env: Mapping[str, str]
    heartbeat: Callable[[], None] = field(default=lambda: None)

    def write(self, line: str) -> None:
        with self.path.open("a", encoding="utf-8", errors="surrogateescape") as log:
            log.write(line + "\n")

    def run(self, argv: Sequence[str | os.PathLike[str]], cwd: Path, *, stdin: Path | None = None,
            input: bytes | None = None, env: Mapping[str, str] | None = None, capture: bool = False,
            check: bool = True) -> tuple[int, bytes]:
        """Runs a command in cwd, its standard input a file or else the bytes
        input through a pipe; returns its status and, with capture, its
        standard output. A failure with check is a StepFailed."""
        with self.path.open("ab") as log, _input(stdin) as given, _Feed(input) as feed:
            process = COMMANDS.start(
                [os.fspath(arg) for arg in argv], cwd=cwd, env={**self.env, **(env or {})},
                stdin=given if input is None else feed.read_end,
                stdout=subprocess.PIPE if capture else log, stderr=log)
            feed.start()
            try:
                output = self._wait(process)
            finally:
                _end_group(process)
                COMMANDS.done(process)
        if check and process.returncode != 0:
            raise StepFailed(f"{shlex.join(os.fspath(arg) for arg in argv)} ended with status {process.returncode}")
        return process.returncode, output

    def _wait(self, process: subprocess.Popen[bytes]) -> bytes:
        while True:
            try:
                # A call again after a timeout loses none of the output.
                output, _ = process.communicate(timeout=HEARTBEAT_SECONDS / 4)
                return output or b""
            except subprocess.TimeoutExpired:
                self.heartbeat()


class _input:
    """A command's standard input: a file, or /dev/null."""

    def __init__(self, path: Path | None) -> None:
        self._path = path or Path(os.devnull)

    def __enter__(self) -> IO[bytes]:
        self._file = self._path.open("rb")
        return self._file

    def __exit__(self, *_: object) -> None:
        self._file.close()


class _Feed:
    """Bytes for a command's standard input, written into a pipe by a thread
    of their own while the command runs and reads them when it will (which
    communicate(), once it has timed out, would no longer do)."""

    def __init__(self, data: bytes | None) -> None:
        self._data = data
        self.read_end, self._write_end = os.pipe() if data is not None else (-1, -1)

    def __enter__(self) -> "_Feed":
        return self

    def start(self) -> None:
        """Once the command has the pipe: it alone reads it, so that a
        command that ends unread ends the writing too."""
        if self._data is None:
            return
        os.close(self.read_end)
        self.read_end = -1
        threading.Thread(target=self._write, args=(self._write_end, self._data), daemon=True).start()
        self._write_end = -1

    @staticmethod
    def _write(descriptor: int, data: bytes) -> None:
        try:
            left = memoryview(data)
            while left:
                left = left[os.write(descriptor, left):]
        except OSError:
            pass
        finally:
            os.close(descriptor)

    def __exit__(self, *_: object) -> None:
        # Not started: the command never ran.
        for descriptor in (self.read_end, self._write_end):
            if descriptor >= 0:
                os.close(descriptor)


class Steps:
    """The run's steps, numbered among all of them, with the time so far."""

    def __init__(self, logs: Path, env: Mapping[str, str]) -> None:
        self.logs = logs
        self.env = env
        self.total = 0
        self.done = 0
        self._start = time.monotonic()
        self._lock = threading.Lock()

    def elapsed(self) -> float:
        return time.monotonic() - self._start

    def line(self, text: str) -> None:
        say(f"[{self.done}/{self.total} {clock(self.elapsed())}] {text}")

    def announce(self, name: str) -> None:
        self.done += 1
        self.line(name)

    def log_for(self, name: str) -> Log:
        """The log of the step about to be announced."""
        slug = re.sub(r"[^A-Za-z0-9]", "-", name)[:60]
        return Log(self.logs / f"{self.done + 1:02d}-{slug}.log", self.env)

    def run(self, name: str, work: Callable[[Log], None]) -> Log:
        """Runs one step; its StepFailed, written to its log, goes on up."""
        log = self.log_for(name)
        self.announce(name)
        next_beat = time.monotonic() + HEARTBEAT_SECONDS

        def heartbeat() -> None:
            nonlocal next_beat
            with self._lock:
                if time.monotonic() >= next_beat:
                    next_beat += HEARTBEAT_SECONDS
                    self.line(f"{name}: still at it")

        log.heartbeat = heartbeat
        log.path.touch()
        try:
            work(log)
        except StepFailed as failure:
            log.write(f"FAIL: {failure}")
            failure.step, failure.log = name, log
            raise
        return log


def side_by_side(log: Log, jobs: Sequence[tuple[str, Callable[[Log], None]]]) -> None:
    """Runs named jobs at once, each with a log of its own, then appends each
    job's log to this one in the jobs' order; fails if one did."""
    # The line a minute comes from this thread alone.
    logs = [Log(log.path.with_name(f"{log.path.stem}.{index}.log"), log.env) for index in range(len(jobs))]
    failed: list[str] = []
    with futures.ThreadPoolExecutor(max_workers=len(jobs)) as pool:
        running = [pool.submit(job, job_log) for (_, job), job_log in zip(jobs, logs)]
        try:
            pending = set(running)
            while pending:
                _, pending = futures.wait(pending, timeout=HEARTBEAT_SECONDS / 4)
                log.heartbeat()
        except BaseException:
            COMMANDS.stop()
            raise
        for (name, _), job_log, job in zip(jobs, logs, running):
            with log.path.open("ab") as whole:
                if job_log.path.exists():
                    whole.write(job_log.path.read_bytes())
                    job_log.path.unlink()
            error = job.exception()
            if error is not None:
                log.write(f"{name}: {error}")
                failed.append(name)
    if failed:
        raise StepFailed(f"{', '.join(failed)} failed")
