"""The answer file's rule, its refusals word for word as flagcheck-seal
gives them (tools/answer_file.cpp), so that the tool refuses a file before
anything is built; tests/data/answer_file_cases.txt holds both to it."""

import os
import re
import stat
from dataclasses import dataclass

from .refusal import Refusal

ANSWER_RULE = "an answer is 48 printable ASCII characters, with or without a line end after them"
INPUT_LENGTH = 48
# Far more than any answer file, little enough to read whole.
LONGEST_FILE = 4096
ONE_LINE = "only one line end, at the end of the file, may follow the answer"
LINE_ENDS = ((b"\r\n", "CR LF"), (b"\n", "LF"))
# Notepad may begin a file in UTF-8 with one: it is no part of what the
# file holds.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"
UNPRINTABLE = re.compile(rb"[^\x20-\x7e]")
SPACE = " "
TRIMMED = "a scoreboard that trims answers will never match it"


@dataclass(frozen=True)
class Answer:
    """An answer as a player types it and presses Enter."""

    text: str  # the characters a player types
    typed: int  # 48, or 47 for 47 characters and LF


def _without_line_end(data: bytes) -> tuple[bytes, str | None]:
    for line_end, name in LINE_ENDS:
        if data.endswith(line_end):
            return data[: -len(line_end)], name
    return data, None


def _unprintable(data: bytes, index: int) -> str:
    """What is wrong with data[index], the first byte that is no printable
    character, in words that follow what has it."""
    byte, where = data[index], f"byte {index + 1}"
    if data[index : index + 1] == b"\n" or data[index : index + 2] == b"\r\n":
        return f"has more than one line (the first ends at {where}); {ONE_LINE}"
    if byte == ord("\r"):
        return f"has a carriage return without a line feed at {where}; a line ends in LF or CR LF"
    return f"has 0x{byte:02x} at {where}, which is not a printable ASCII character"


def answer_from_bytes(what: str, data: bytes) -> Answer:
    """The answer in data, the bytes of an answer file or of an answer
    given elsewhere; a refusal names it as what."""
    text, line_end = _without_line_end(data)
    if bad := UNPRINTABLE.search(text):
        raise Refusal(f"{what} {_unprintable(data, bad.start())}")
    if len(text) == INPUT_LENGTH:
        return Answer(text.decode("ascii"), INPUT_LENGTH)
    if len(text) == INPUT_LENGTH - 1 and line_end == "LF":
        return Answer(text.decode("ascii"), INPUT_LENGTH - 1)
    if len(text) == INPUT_LENGTH - 1 and line_end == "CR LF":
        raise Refusal(f"{what} has 47 characters and CR LF; 47 characters must end in LF alone")
    raise Refusal(f"{what} has {len(text)} characters{_past_the_answer(text, line_end)}; {ANSWER_RULE}")


def _past_the_answer(text: bytes, line_end: str | None) -> str:
    """Spaces past the 48th character, named: they show as nothing."""
    past = text[INPUT_LENGTH:]
    if not past or past.strip(SPACE.encode()):
        return ""
    spaces = "one a space" if len(past) == 1 else f"{len(past)} spaces"
    return f", the last {spaces} past the 48th" + (", before the line end" if line_end else "")


def space_warning(what: str, answer: Answer) -> str | None:
    """The warning for an answer that begins or ends with a space, naming
    it as what, for the tool to print; None for any other."""
    begins, ends = answer.text.startswith(SPACE), answer.text.endswith(SPACE)
    if not (begins or ends):
        return None
    edge = "begins and ends" if begins and ends else "begins" if begins else "ends"
    return f"{what} {edge} with a space: {TRIMMED}"


def cannot_read(name: str, error: OSError) -> Refusal:
    """The refusal of a file that cannot be reached or read, in the
    system's words."""
    return Refusal(f"cannot read {name}: {error.strerror}")


def not_regular(name: str) -> Refusal:
    return Refusal(f"{name} is not a regular file")

def read_regular(name: str, most: int = -1) -> bytes:
    """A regular file's bytes (at most most of them), or the refusal of one
    that cannot be read or is none; not blocking, so that a FIFO is refused
    rather than waited on for a writer."""
    try:
        descriptor = os.open(name, os.O_RDONLY | os.O_NONBLOCK)
    except OSError as error:
        raise cannot_read(name, error) from None
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise not_regular(name)
        with open(descriptor, "rb", closefd=False) as file:
            return file.read(most)
    except OSError as error:
        raise cannot_read(name, error) from None
    finally:
        os.close(descriptor)


def read_answer_file(name: str) -> Answer:
    """The answer in the file called name, as the command line names it."""
    try:
        status = os.stat(name)
    except OSError as error:
        raise cannot_read(name, error) from None
    # Opening a FIFO would wait for a writer; a device is no answer either.
    if not stat.S_ISREG(status.st_mode):
        raise not_regular(name)
    if status.st_size > LONGEST_FILE:
        raise Refusal(f"{name} has {status.st_size} bytes; {ANSWER_RULE}")
    try:
        with open(name, "rb") as file:
            data = file.read(LONGEST_FILE + 1)
    except OSError as error:
        raise cannot_read(name, error) from None
    if not data:
        raise Refusal(f"{name} is empty; {ANSWER_RULE}")
    return answer_from_bytes(name, data.removeprefix(BYTE_ORDER_MARK))
