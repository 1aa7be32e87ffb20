"""--archive: a folder as a zip under one top folder, with the Linux
files executable, and the same bytes each time the same folder is
archived, whatever its files' times."""

import os
import stat
import zipfile
from pathlib import Path

import pytest

from handout import archive, command_line, targets
from handout.refusal import Refusal

FILES = {"flagcheck-1.0.0-linux-x86_64": 0o755, "flagcheck-1.0.0.html": 0o644, "README.txt": 0o600,
         "SHA256SUMS": 0o644}


def folder(at: Path) -> Path:
    at.mkdir()
    for name, mode in FILES.items():
        (at / name).write_bytes(name.encode() * 1000)
        os.chmod(at / name, mode)
    return at


def test_the_same_folder_gives_the_same_bytes_with_the_files_modes(tmp_path: Path) -> None:
    first = folder(tmp_path / "Équipe")
    archive.archive(first, list(FILES), "Équipe", tmp_path / "first.zip")
    os.utime(first / "README.txt", (0, 1_000_000_000))
    os.chmod(first / "README.txt", 0o640)
    archive.archive(first, list(reversed(FILES)), "Équipe", tmp_path / "again.zip")
    assert (tmp_path / "first.zip").read_bytes() == (tmp_path / "again.zip").read_bytes()
    with zipfile.ZipFile(tmp_path / "first.zip") as made:
        assert made.testzip() is None
        entries = made.infolist()
        assert [entry.filename for entry in entries] == ["Équipe/", *(f"Équipe/{name}" for name in sorted(FILES))]
        for entry in entries:
            assert entry.date_time == archive.TIME and entry.create_system == archive.UNIX
            name = entry.filename.removeprefix("Équipe/")
            mode = stat.S_IMODE(entry.external_attr >> 16)
            if name:
                assert mode == (0o755 if FILES[name] & 0o100 else 0o644)
                assert made.read(entry) == (first / name).read_bytes()
            else:
                assert stat.S_ISDIR(entry.external_attr >> 16)
    with pytest.raises(FileExistsError):
        archive.archive(first, list(FILES), "Équipe", tmp_path / "first.zip")


def test_a_teams_zip_may_not_be_another_teams_folder(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    Path("teams.txt").write_text("red\nblue\nRED.Zip\n")
    table = targets.load()
    request = command_line.read_command_line(["--archive", "--teams", "teams.txt", "--answers-out", "a.csv", "out"],
                                             [target.name for target in table])
    assert request is not None
    with pytest.raises(Refusal, match=r"^teams.txt line 3: the team name RED.Zip is line 1's zip with --archive"):
        command_line.check(request, table)
    del request.values["--archive"]
    assert len(command_line.check(request, table).teams) == 3
