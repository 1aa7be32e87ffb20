"""The note for players, README.txt, made from tools/players-note.txt for
the files handed out: a paragraph that names a file of another target is
left out, and so is one whose first line, "targets: LIST", names none of
the targets handed out (that line itself is never shown).
"""

from __future__ import annotations

import re
from pathlib import Path

from .targets import Target

TEMPLATE = Path(__file__).resolve().parent.parent / "players-note.txt"
TAG = "targets: "


def players_note(template: str, name: str, version: str, length: int, table: tuple[Target, ...],
                 handed_out: list[Target]) -> str:
    text = template.replace("@NAME@", name).replace("@VERSION@", version).replace("@LENGTH@", str(length))
    chosen = {target.name for target in handed_out}
    files = {artifact.name(name, version): target.name in chosen for target in table for artifact in target.artifacts}
    kept = []
    for paragraph in re.split(r"\n\n+", text.strip("\n")):
        if paragraph.startswith(TAG):
            tag, _, paragraph = paragraph.partition("\n")
            if not chosen.intersection(tag[len(TAG):].split(",")):
                continue
        if any(file in paragraph and not ours for file, ours in files.items()):
            continue
        kept.append(paragraph)
    return "\n\n".join(kept) + "\n"
