"""--whose FILE CSV: which team of a list of answers (as --answers-out
writes it) a handed-out file belongs to, read from the file's sealed data
and never by running it.

A file's block (handout.patch) holds the random remap table and the
scrambled expected text. Unfolded as the check unfolds it
(src/util/expected_text.cpp), the text gives the emoji that the right
answer's ciphertext is shown as; each team's answer is enciphered as the
program does it (the key from the seed and round count of the puzzle data,
the SHA-512 chain, SM4-CBC through `openssl enc`, as tests/model.py models
it) and its emoji compared. The page carries its module in base64 of a gzip
(web/build.mjs), which is decoded first; a zip that --archive wrote is read
member by member, and its files must all be one puzzle's.
"""

from __future__ import annotations

import base64
import binascii
import gzip
import hashlib
import io
import re
import subprocess
import zipfile
from dataclasses import dataclass
from pathlib import Path

from .patch import BlockError, block_of
from .refusal import Refusal
from .teams import read_kept

SOURCE_DIR = Path(__file__).resolve().parent.parent.parent
PUZZLE_DATA = SOURCE_DIR / "src" / "util" / "puzzle_data.cpp"
MARK_LENGTH = 8
TABLE_LENGTH = 64
EXPECTED_LENGTH = 88
EMOJI_BASE = 0x1F600
# --whose' status where it cannot tell: a team's is 0, no team's 1.
CANNOT_TELL = 2
PAGE_PROGRAM = re.compile(rb'<script type="application/octet-stream" id="program">([A-Za-z0-9+/=\s]*)</script>')


@dataclass(frozen=True)
class Sealed:
    """What a file's block says: the emoji, each's low six bits, that the
    right answer's ciphertext is shown as."""

    expected: tuple[int, ...]


def unfolded(table: bytes, stored: list[int]) -> tuple[int, ...]:
    """The characters the check hands out, one a step: before step k, the
    whole text re-mapped through the table and k."""
    text = list(stored)
    handed_out = []
    for step in range(len(text)):
        text = [(c & ~63) | ((table[c & 63] + step) & 63) for c in text]
        handed_out.append(text[step])
    return tuple(handed_out)


def sealed_of(data: bytes, what: str) -> Sealed:
    """The sealed data of a handed-out file: a binary or module, or the page
    around its module. Refuses a file that holds none."""
    found = PAGE_PROGRAM.search(data)
    if found:
        try:
            data = gzip.decompress(base64.b64decode(found.group(1), validate=False))
        except (binascii.Error, OSError, EOFError) as error:
            raise Refusal(f"{what}'s page program cannot be decoded: {error}") from None
    try:
        block = block_of(data, what)
    except BlockError:
        raise Refusal(f"{what} holds no sealed puzzle data: give a program or the page that tools/hand-out handed "
                      "out, whole (README.txt, BUILDINFO and SHA256SUMS hold none)") from None
    table = block[MARK_LENGTH:MARK_LENGTH + TABLE_LENGTH]
    text = block[MARK_LENGTH + TABLE_LENGTH:-MARK_LENGTH].rstrip(b"\0")
    try:
        stored = [ord(c) for c in text.decode("utf-8")]
    except UnicodeDecodeError:
        raise Refusal(f"{what}'s sealed text is not UTF-8") from None
    if sorted(table) != list(range(TABLE_LENGTH)) or len(stored) != EXPECTED_LENGTH:
        raise Refusal(f"{what}'s block holds no remap table and expected text")
    return Sealed(unfolded(table, stored))


def _constant(source: str, name: str) -> bytes | int:
    """A constant of the puzzle data's source: its string literal's bytes
    (with the sealing tool's escapes, \\" \\\\ and octal) or its number."""
    found = re.search(r"\b" + name + r' =\s*(?:"((?:[^"\\]|\\.)*)"|(\d+));', source)
    if not found:
        raise Refusal(f"{PUZZLE_DATA} has no {name}")
    if found.group(2) is not None:
        return int(found.group(2))
    raw, out, at = found.group(1).encode(), bytearray(), 0
    while at < len(raw):
        octal = re.match(rb"\\([0-7]{1,3})", raw[at:])
        if octal:
            out.append(int(octal.group(1), 8))
            at += len(octal.group())
        elif raw[at:at + 1] == b"\\":
            out += raw[at + 1:at + 2]
            at += 2
        else:
            out += raw[at:at + 1]
            at += 1
    return bytes(out)


def key(seed: bytes, rounds: int) -> bytes:
    """The key derivation: SHA-512 again and again, each digest folded to
    16 bytes by XOR of each four."""
    work = seed
    for _ in range(rounds):
        digest = hashlib.sha512(work).digest()
        work = bytes(digest[i] ^ digest[i + 1] ^ digest[i + 2] ^ digest[i + 3] for i in range(0, 64, 4))
    return work


def puzzle_key(source: Path = PUZZLE_DATA) -> bytes:
    """The key of every puzzle of this tree: flagcheck-seal keeps the seed
    and the round count."""
    text = source.read_text(encoding="utf-8")
    seed, rounds = _constant(text, "kSeedText"), _constant(text, "kIterationCount")
    assert isinstance(seed, bytes) and isinstance(rounds, int)
    return key(seed, rounds)


def shown_as(typed: bytes, cipher_key: bytes) -> tuple[int, ...]:
    """The emoji of a typed line's ciphertext (SM4-CBC, the IV the key
    reversed), each's low six bits, as many as the check compares. The
    line goes to openssl on its standard input, never its command line."""
    ciphertext = subprocess.run(["openssl", "enc", "-sm4-cbc", "-K", cipher_key.hex(), "-iv", cipher_key[::-1].hex()],
                                input=typed, capture_output=True, check=True).stdout
    values: list[int] = []
    for at in range(0, len(ciphertext), 3):
        b0, b1, b2 = (ciphertext[at:at + 3] + b"\0\0")[:3]
        values += [b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 15) << 2) | (b2 >> 6), b2 & 63]
    return tuple(EMOJI_BASE | value for value in values[:EXPECTED_LENGTH])


def sealed_in_archive(data: bytes, what: str) -> Sealed:
    """The one puzzle's sealed data that the files of a zip hold; refuses a
    zip of none, or of files of two puzzles."""
    found: dict[Sealed, str] = {}
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            for member in archive.infolist():
                if not member.is_dir():
                    inside = archive.read(member)
                    if PAGE_PROGRAM.search(inside) or _holds_block(inside):
                        found.setdefault(sealed_of(inside, f"{what}'s {member.filename}"), member.filename)
    except (zipfile.BadZipFile, OSError, EOFError) as error:
        raise Refusal(f"{what} cannot be read as a zip: {error}") from None
    if len(found) != 1:
        held = "programs or pages of more than one puzzle" if found else "no program or page"
        raise Refusal(f"{what} holds {held} that tools/hand-out hands out" +
                      (f": {', '.join(found.values())}" if found else ""))
    return next(iter(found))


def _holds_block(data: bytes) -> bool:
    try:
        block_of(data, "")
    except BlockError:
        return False
    return True


def whose(file: str, answers_csv: str) -> str | None:
    """The team whose answer the file takes, or None."""
    try:
        data = Path(file).read_bytes()
    except OSError as error:
        raise Refusal(f"cannot read {file}: {error.strerror}") from None
    sealed = sealed_in_archive(data, file) if zipfile.is_zipfile(io.BytesIO(data)) else sealed_of(data, file)
    cipher_key = puzzle_key()
    for team in read_kept(answers_csv).teams:
        if shown_as(team.answer.encode(), cipher_key) == sealed.expected:
            return team.name
    return None
