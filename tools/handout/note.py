"""--note FILE: the author's words for the players, placed at the top of
README.txt above the tool's own note. Checked before the long work: UTF-8,
at most LONGEST bytes, no control character but a tab and line ends (a byte
order mark first and a CR before each LF taken as the teams file takes
them), and no run of mask.RUN characters of any answer that the author has
given or kept, which a note must never give away, but for a run of the
flag format's fixed part, which is no secret. (An answer drawn by the run
is drawn after the note was written: it shares with it at most that part.)"""

from __future__ import annotations

import unicodedata
from collections.abc import Sequence

from .answer_rule import BYTE_ORDER_MARK, read_regular
from .mask import RUN
from .refusal import Refusal

LONGEST = 4096
ALLOWED_CONTROLS = "\t\n"


def _read(name: str) -> bytes:
    return read_regular(name, LONGEST + len(BYTE_ORDER_MARK) + 1)


def _where(text: str, at: int) -> str:
    return f"line {text.count(chr(10), 0, at) + 1}"


def _run_of(answer: str, text: str, public: str) -> bool:
    runs = (answer[start:start + RUN] for start in range(len(answer) - RUN + 1))
    return any(run in text and run not in public for run in runs)


def read_note(name: str, answers: Sequence[tuple[str, str]], public: str = "") -> str:
    """The note's text, with LF line ends and one at its end; answers are
    (whose, answer), whose as the refusal names it ("the answer", "team
    NAME's answer"). public is the flag format, whose fixed part every
    answer drawn from it shares and players may know: a run of it is no
    answer given away. Refuses in one line naming the file."""
    what = f"--note {name}"
    data = _read(name).removeprefix(BYTE_ORDER_MARK)
    if len(data) > LONGEST:
        raise Refusal(f"{what} has more than {LONGEST} bytes; a note is at most {LONGEST // 1024} KiB")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Refusal(f"{what} is not UTF-8 (byte {error.start + 1})") from None
    text = text.replace("\r\n", "\n")
    for at, character in enumerate(text):
        if unicodedata.category(character) in ("Cc", "Zl", "Zp") and character not in ALLOWED_CONTROLS:
            raise Refusal(f"{what} has the control character U+{ord(character):04X} on {_where(text, at)}; "
                          "a note may hold tabs and line ends, no other")
    if not text.strip():
        raise Refusal(f"{what} is empty")
    for whose, answer in answers:
        if answer and _run_of(answer, text, public):
            shared = " beyond the flag format's fixed part" if public else ""
            raise Refusal(f"{what} holds {RUN} characters in a row of {whose}{shared}: a note must give no answer "
                          "away")
    return text.rstrip("\n") + "\n"


def with_note(note: str | None, players_note: str) -> str:
    """README.txt: the author's note, a blank line, then the tool's."""
    return players_note if note is None else f"{note}\n{players_note}"
