"""Hides answers in what the tool shows or keeps of a log: every run of 12
or more characters of one in a row, so that a change of one character shows
no more, wherever a test printed it: as it is, escaped or quoted (a
backslash before some characters), or as UTF-16 (a NUL beside each
character)."""

import bisect
import re
from collections.abc import Sequence

RUN = 12
# What escaping, quoting and UTF-16 put among an answer's characters.
BETWEEN = re.compile(rb"[\\\0]")
MASK = b"*"
LINE_END = b"\n"


def _pieces(secrets: Sequence[str]) -> set[bytes]:
    """Every run of RUN characters of each secret."""
    pieces = set()
    for secret in secrets:
        # Without a line end, no piece is found across two lines of a log.
        bare = BETWEEN.sub(b"", secret.encode()).replace(LINE_END, b"")
        pieces.update(bare[start : start + RUN] for start in range(len(bare) - RUN + 1))
    return pieces


def mask(secrets: Sequence[str], data: bytes) -> bytes:
    """data with each run of RUN characters of a secret, and whatever
    stands among them, shown as *s."""
    pieces = _pieces(secrets)
    if not pieces:
        return data
    bare = BETWEEN.sub(b"", data)
    # Where each byte left out of bare would stand in it, in order.
    left_out = [match.start() - count for count, match in enumerate(BETWEEN.finditer(data))]

    def in_data(at: int) -> int:
        return at + bisect.bisect_right(left_out, at)

    masked = bytearray(data)
    for piece in pieces:
        at = bare.find(piece)
        while at >= 0:
            start, end = in_data(at), in_data(at + RUN - 1) + 1
            masked[start:end] = MASK * (end - start)
            at = bare.find(piece, at + 1)
    return bytes(masked)
