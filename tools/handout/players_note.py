"""The note for players, README.txt, made from tools/players-note.txt for
the files handed out: a paragraph that names a file of another target is
left out, and so is one whose first line, "targets: LIST", names none of
the targets handed out (that line itself is never shown), and so is one
whose first line is "if signed" when the files are not signed.
"""

from __future__ import annotations

import re
import textwrap
from pathlib import Path

from .targets import Target

TEMPLATE = Path(__file__).resolve().parent.parent / "players-note.txt"
TAG = "targets: "
# A paragraph's first line when it is for signed files alone.
SIGNED = "if signed"
WIDTH = 72


def machines(handed_out: list[Target]) -> str:
    """What `uname -m` says on the machines of the files handed out, as a
    sentence lists them."""
    named = [target.machine for target in handed_out if target.machine]
    return " or ".join([", ".join(named[:-1]), named[-1]] if len(named) > 1 else named)


def players_note(template: str, name: str, version: str, length: int, table: tuple[Target, ...],
                 handed_out: list[Target], public_key: str | None = None) -> str:
    """The note; public_key, the signer's, where the files are signed."""
    text = template.replace("@NAME@", name).replace("@VERSION@", version).replace("@LENGTH@", str(length))
    text = text.replace("@PUBLIC_KEY@", public_key or "")
    # The list of machines has a length of its own: its paragraph is filled
    # again to the note's width.
    text = re.sub(r"[^\n]*@MACHINES@[^\n]*",
                  lambda line: textwrap.fill(line[0].replace("@MACHINES@", machines(handed_out)), WIDTH), text)
    chosen = {target.name for target in handed_out}
    files = {artifact.name(name, version): target.name in chosen for target in table for artifact in target.artifacts}
    kept = []
    for paragraph in re.split(r"\n\n+", text.strip("\n")):
        if paragraph.startswith(SIGNED + "\n"):
            if public_key is None:
                continue
            paragraph = paragraph.partition("\n")[2]
        if paragraph.startswith(TAG):
            tag, _, paragraph = paragraph.partition("\n")
            if not chosen.intersection(tag[len(TAG):].split(",")):
                continue
        if any(file in paragraph and not ours for file, ours in files.items()):
            continue
        kept.append(paragraph)
    return "\n\n".join(kept) + "\n"
