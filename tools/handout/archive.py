"""--archive: a puzzle's folder also as one zip file beside it, the same
files under one top folder, for an event's platform to offer as a single
download. Reproducible: the same folder gives the same bytes, whenever and
wherever it is archived (fixed times, sorted names, fixed modes and the
Unix system's attributes, the executables marked so for Linux's unzip).
"""

from __future__ import annotations

import os
import stat
import zipfile
from pathlib import Path

SUFFIX = ".zip"
# The earliest time a zip file can hold.
TIME = (1980, 1, 1, 0, 0, 0)
UNIX = 3
EXECUTABLE = 0o755
PLAIN = 0o644


def _entry(name: str, mode: int) -> zipfile.ZipInfo:
    info = zipfile.ZipInfo(name, date_time=TIME)
    info.create_system = UNIX
    info.external_attr = mode << 16
    info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
    return info


def archive(folder: Path, names: list[str], top: str, out: Path) -> None:
    """Writes to out (new) a zip of folder's files names, under top/: each
    file executable (0755) if its owner may run it, else 0644."""
    with zipfile.ZipFile(out, "x", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as made:
        made.writestr(_entry(f"{top}/", stat.S_IFDIR | EXECUTABLE), b"")
        for name in sorted(names):
            path = folder / name
            mode = EXECUTABLE if os.stat(path).st_mode & stat.S_IXUSR else PLAIN
            made.writestr(_entry(f"{top}/{name}", stat.S_IFREG | mode), path.read_bytes(),
                          compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
