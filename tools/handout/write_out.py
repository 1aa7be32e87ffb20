"""The end of the hand-out: what players get, written to OUT_DIR only once
every check passed, and the list of who got which answer. The artifacts,
README.txt for players, BUILDINFO and SHA256SUMS of them all (with --teams,
in a folder a team) are staged beside their place and moved in whole; the
list of answers is made readable by its owner alone and moved in last,
never over a file that is there.
"""

from __future__ import annotations

import hashlib
import json
import os
import shutil
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from .refusal import Refusal
from .targets import Artifact, Target

PAGE_PACKAGES = ("esbuild", "@bjorn3/browser_wasi_shim", "fflate")
# The checksums of every file of a folder.
SUMS = "SHA256SUMS"


def _first_line(argv: list[str]) -> str:
    shown = subprocess.run(argv, capture_output=True, text=True, check=False)
    return (shown.stdout or shown.stderr).split("\n")[0]


def buildinfo(source: Path, version: str, targets: list[Target]) -> str:
    """What was built from what: nothing of the answer."""
    lines = [f"flagcheck {version}"]
    head = subprocess.run(["git", "-C", source, "rev-parse", "HEAD"], capture_output=True, text=True, check=False)
    if head.returncode == 0:
        changes = subprocess.run(["git", "-C", source, "status", "--porcelain", "--untracked-files=no"],
                                 capture_output=True, text=True, check=False).stdout
        lines.append(f"commit {head.stdout.strip()}{', with uncommitted changes' if changes else ''}")
    else:
        lines.append("commit unknown: the source tree is not a git checkout")
    for entry in (source / "tools" / "openssl-source").read_text().splitlines():
        if entry.startswith("openssl_"):
            tarball, _, digest = entry.split()[:3]
            release = tarball.removeprefix("openssl_").removesuffix(".orig.tar.gz")
            lines.append(f"OpenSSL {release}, from {tarball}, SHA-256 {digest.removeprefix('SHA256:')}")
    for target in targets:
        lines.append(f"{target.name} compiler: {_first_line([target.compiler, '--version'])}")
    lines.append(f"build tools: {_first_line(['cmake', '--version'])}, ninja {_first_line(['ninja', '--version'])}")
    # The page is also shaped by binaryen's optimiser, and by Node and the
    # packages that bundle its scripts, stand in for WASI and compress its
    # program, as web/package-lock.json pins them.
    if any(target.name == "wasm" for target in targets):
        lock = json.loads((source / "web" / "package-lock.json").read_text())
        packages = ", ".join(f"{name} {lock['packages'][f'node_modules/{name}']['version']}" for name in PAGE_PACKAGES)
        lines.append(f"wasm tools: {_first_line(['wasm-opt', '--version'])}, Node {_first_line(['node', '--version'])}, "
                     f"{packages}")
    return "\n".join(lines) + "\n"


def _sums(folder: Path, names: list[str]) -> str:
    return "".join(f"{hashlib.sha256((folder / name).read_bytes()).hexdigest()}  {name}\n" for name in names)


@dataclass
class Staged:
    """What one puzzle's folder holds, made in its staging place."""

    folder: Path
    names: dict[Artifact, str] = field(default_factory=dict)

    def files(self) -> list[str]:
        return [*self.names.values(), "README.txt", "BUILDINFO", SUMS]


def stage_files(folder: Path, builds: Path, targets: list[Target], puzzle: str, version: str, buildinfo_text: str,
                note: str, team: str | None = None) -> Staged:
    """Stages in a new folder what players get of the copy's builds; a
    team's BUILDINFO names the team."""
    folder.mkdir()
    staged = Staged(folder)
    for target in targets:
        for artifact in target.artifacts:
            name = artifact.name(puzzle, version)
            shutil.copyfile(builds / target.preset / artifact.built, folder / name)
            shutil.copymode(builds / target.preset / artifact.built, folder / name)
            staged.names[artifact] = name
    artifacts = list(staged.names.values())
    whose = f"team {team}\n" if team is not None else ""
    (folder / "BUILDINFO").write_text(buildinfo_text + whose + "artifacts (SHA-256, name):\n" + _sums(folder, artifacts),
                                      encoding="utf-8")
    (folder / "README.txt").write_text(note, encoding="utf-8")
    (folder / SUMS).write_text(_sums(folder, [*artifacts, "README.txt", "BUILDINFO"]))
    return staged


def sync(path: Path, whole: bool = True) -> None:
    """A file, or a folder and (whole) all it holds, on the disk: what is
    moved into place is whole there, whatever happens to the machine after
    the move."""
    paths = [path]
    if whole and path.is_dir():
        paths = [Path(root) / name for root, folders, files in os.walk(path) for name in [*files, *folders]] + paths
    for each in paths:
        descriptor = os.open(each, os.O_RDONLY)
        try:
            os.fsync(descriptor)
        finally:
            os.close(descriptor)


def write_answers(staging: Path, csv_text: str) -> None:
    """The list of answers, readable by its owner alone from the start."""
    descriptor = os.open(staging, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8", newline="") as csv_file:
        csv_file.write(csv_text)
        csv_file.flush()
        os.fsync(csv_file.fileno())


def place_answers(staging: Path, name: str) -> None:
    """Moves the list into place, never over a file that another program
    made meanwhile."""
    try:
        os.link(staging, name)
    except FileExistsError:
        raise Refusal(f"{name} was made by another program meanwhile; it is left as it was") from None
    os.unlink(staging)
    sync(Path(os.path.dirname(name) or "."), whole=False)
