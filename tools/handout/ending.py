"""How a run of the hand-out ends early, and the lines it prints.

A signal (Ctrl-C, SIGTERM, SIGHUP from a closed terminal) or output that can
no longer be written (a closed pipe, a terminal that is gone) becomes an
`Ended` raised in the main thread, so that every `finally` on the way out
takes away what the run made. Once the clean-up has begun, the same signals
are ignored and a line that cannot be written is dropped.
"""

from __future__ import annotations

import errno
import os
import signal
from collections.abc import Iterator
from contextlib import contextmanager

PREFIX = "hand-out: "
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# As a shell reports a program ended by the signal.
STATUS_OF_SIGNAL = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}
BROKEN_PIPE_STATUS = 141


class Ended(BaseException):
    """The run ends before its work is done, with `status`. A BaseException,
    so that no `except Exception` on the way takes it for a failure."""

    def __init__(self, status: int, interrupted: bool) -> None:
        super().__init__(status)
        self.status = status
        # Ctrl-C, which the run answers with a line that says so.
        self.interrupted = interrupted


_closed: set[int] = set()
_cleaning = False


def _on_signal(number: int, _frame: object) -> None:
    raise Ended(STATUS_OF_SIGNAL[signal.Signals(number)], number == signal.SIGINT)


def catch_signals() -> None:
    """From here on a signal ends the run through its clean-up."""
    for number in SIGNALS:
        signal.signal(number, _on_signal)


def ignore_signals() -> None:
    for number in SIGNALS:
        signal.signal(number, signal.SIG_IGN)


@contextmanager
def cleaning_up() -> Iterator[None]:
    """What takes things away runs to its end: no signal stops it, and a line
    that cannot be written is dropped."""
    global _cleaning
    ignore_signals()
    _cleaning = True
    try:
        yield
    finally:
        _cleaning = False


def _write(fd: int, text: str) -> None:
    if fd in _closed:
        return
    data = text.encode("utf-8", "surrogateescape")
    try:
        while data:
            data = data[os.write(fd, data):]
    except OSError as error:
        # Nothing more goes there: not the lines of the clean-up, nor
        # Python's own complaint at exit.
        _closed.add(fd)
        if _cleaning:
            return
        if error.errno == errno.EPIPE:
            raise Ended(BROKEN_PIPE_STATUS, False) from None
        raise Ended(STATUS_OF_SIGNAL[signal.SIGHUP], False) from None


def say(line: str) -> None:
    """A line of the run's progress, on standard output."""
    _write(1, PREFIX + line + "\n")


def warn(line: str) -> None:
    """A warning or a failure, on standard error."""
    _write(2, PREFIX + line + "\n")


def show(text: str, fd: int = 2) -> None:
    """Text as it is (a log's tail, --help), without the prefix."""
    _write(fd, text)
