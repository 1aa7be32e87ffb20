"""--sign KEY: each SHA256SUMS handed out signed with the author's minisign
secret key, as SHA256SUMS.minisig beside it, and the signature verified
before the run ends.

Everything about the key is settled before the long work: that KEY is a
minisign secret key, its password (asked once, at the terminal, or read as
one line from standard input when that is no terminal, as minisign itself
reads it), and its public key, which minisign recreates from it and which
README.txt gives. A wrong password is refused then, not after the builds.
The password reaches minisign through a pipe alone: never a command line,
a file or a log.
"""

from __future__ import annotations

import base64
import binascii
import getpass
import os
import shutil
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

from .answer_rule import read_regular
from .ending import Ended, show
from .refusal import Refusal
from .steps import Log, StepFailed

TOOL = "minisign"
SIGNATURE_SUFFIX = ".minisig"
# A secret key's second line decodes to this many bytes: the signature
# algorithm, the key derivation's, the checksum's, then the key's own.
SECRET_KEY_LENGTH = 158
# A public key's: the algorithm, the key's number and the key.
PUBLIC_KEY_LENGTH = 42
SIGNATURE_ALGORITHM = b"Ed"
# Derived from a password by scrypt, or stored as it is (minisign -G -W).
ENCRYPTED, PLAIN = b"Sc", b"\0\0"
LONGEST_KEY_FILE = 4096


@dataclass(frozen=True)
class Signer:
    """The author's key, ready to sign: its file, its password (None for a
    key without one) and its public key as minisign -P takes it."""

    key: Path
    public_key: str
    password: bytes | None = field(default=None, repr=False)

    def stdin(self) -> bytes | None:
        return None if self.password is None else self.password + b"\n"


def encrypted(name: str) -> bool:
    """Whether the secret key in file name has a password; refuses a file
    that holds no minisign secret key."""
    what = f"--sign {name}"
    lines = read_regular(name, LONGEST_KEY_FILE).decode("ascii", "replace").splitlines() + ["", ""]
    try:
        decoded = base64.b64decode(lines[1].strip(), validate=True)
    except binascii.Error:
        decoded = b""
    if lines[0].startswith("untrusted comment:") and decoded.startswith(SIGNATURE_ALGORITHM):
        if len(decoded) == SECRET_KEY_LENGTH and decoded[2:4] in (ENCRYPTED, PLAIN):
            return decoded[2:4] == ENCRYPTED
        if len(decoded) == PUBLIC_KEY_LENGTH:
            raise Refusal(f"{what} is a public key: give the secret key, which minisign -G wrote beside it")
    raise Refusal(f"{what} is no minisign secret key")


def ask_password(name: str) -> bytes:
    """The key's password: typed at the terminal, unseen, or else the first
    line of standard input."""
    if os.isatty(sys.stdin.fileno()):
        try:
            typed = getpass.getpass(f"hand-out: the password of {name}: ")
        except Ended:
            # The line that says the run ended starts on a line of its own.
            show("\n")
            raise
        except EOFError:
            raise Refusal(f"--sign {name}: no password was typed") from None
        return typed.encode("utf-8", "surrogateescape")
    # As minisign takes it: a last line without its line end too.
    line = sys.stdin.buffer.readline()
    if not line:
        raise Refusal(f"--sign {name}: the key has a password, and there is no terminal to type it at "
                      "(standard input, no terminal, gave nothing)")
    return line.removesuffix(b"\n").removesuffix(b"\r")


def signer(name: str, tmp_root: Path) -> Signer:
    """Checks KEY and its password, and recreates its public key."""
    locked = encrypted(name)
    if shutil.which(TOOL) is None:
        raise Refusal(f"missing {TOOL}, which --sign signs with: run tools/install-deps.sh sign")
    unlocked = Signer(Path(name).resolve(), "", ask_password(name) if locked else None)
    with tempfile.TemporaryDirectory(prefix="hand-out-key.", dir=tmp_root) as scratch:
        log = Log(Path(scratch) / "minisign.log", dict(os.environ))
        public = Path(scratch) / "key.pub"
        status, _ = log.run([TOOL, "-R", "-s", unlocked.key, "-p", public], Path(scratch), input=unlocked.stdin(),
                            check=False)
        if status != 0:
            said = log.path.read_text(errors="replace")
            why = "the password is wrong" if "Wrong password" in said else (
                said.strip().splitlines() or [f"minisign -R ended with status {status}"])[-1]
            raise Refusal(f"--sign {name}: {why}")
        lines = public.read_text().splitlines()
    return Signer(unlocked.key, lines[1].strip(), unlocked.password)


def sign(log: Log, signer: Signer, sums: list[Path]) -> None:
    """Signs every SHA256SUMS at once (the key is unlocked once), then
    verifies each signature with the public key that README.txt gives."""
    log.run([TOOL, "-S", "-s", signer.key, "-m", *sums], sums[0].parent, input=signer.stdin())
    for each in sums:
        try:
            log.run([TOOL, "-V", "-q", "-P", signer.public_key, "-m", each], each.parent)
        except StepFailed:
            raise StepFailed(f"the signature of {each.parent.name}/{each.name} does not verify") from None
