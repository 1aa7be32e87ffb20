"""--whose: a handed-out file's team, read from its sealed data: the sample
puzzle's, sealed for tests/data/answer.txt, in an object file compiled from
its source (where the block lies as in every target's file) and in a page
that carries it as web/build.mjs does, and in zips of them as --archive
writes them."""

import base64
import gzip
import subprocess
import zipfile
from pathlib import Path

import pytest

from handout import archive, patch, whose
from handout.refusal import Refusal

SOURCE = Path(__file__).resolve().parents[2]
SAMPLE_ANSWER = (SOURCE / "tests" / "data" / "answer.txt").read_bytes().decode().rstrip("\r\n")
OTHER = "flag{" + "x" * 42 + "}"
# The sample answer with its 30th character changed.
NEAR = SAMPLE_ANSWER[:29] + ("A" if SAMPLE_ANSWER[29] != "A" else "B") + SAMPLE_ANSWER[30:]


@pytest.fixture(scope="module")
def files(tmp_path_factory: pytest.TempPathFactory) -> dict[str, Path]:
    folder = tmp_path_factory.mktemp("whose")
    built = folder / "flagcheck-1.0.0-linux-x86_64"
    subprocess.run(["g++", "-std=c++23", "-c", f"-I{SOURCE / 'src'}", SOURCE / "src" / "util" / "puzzle_data.cpp",
                    "-o", built], check=True)
    page = folder / "flagcheck-1.0.0.html"
    program64 = base64.b64encode(gzip.compress(built.read_bytes(), mtime=0)).decode()
    page.write_text((SOURCE / "web" / "src" / "page.html").read_text(encoding="utf-8").replace("@PROGRAM@", program64),
                    encoding="utf-8")
    none = folder / "README.txt"
    none.write_text("no block here\n")
    # Another puzzle's: two entries of its remap table swapped.
    data = built.read_bytes()
    at = data.index(patch.block_of(data, "")) + whose.MARK_LENGTH
    other = folder / "other" / built.name
    other.parent.mkdir()
    other.write_bytes(data[:at] + data[at + 1:at + 2] + data[at:at + 1] + data[at + 2:])
    zips = {name: folder / f"{name}.zip" for name in ("zip", "notes", "mixed")}
    archive.archive(folder, [built.name, page.name, none.name], "Team", zips["zip"])
    archive.archive(folder, [none.name], "Team", zips["notes"])
    with zipfile.ZipFile(zips["mixed"], "w") as made:
        for member in (built, other):
            made.write(member, f"Team/{member.parent.name}/{member.name}")
    return {"binary": built, "page": page, "none": none, "other": other, **zips}


def answers(tmp_path: Path, rows: list[tuple[str, str]]) -> str:
    listed = tmp_path / "answers.csv"
    listed.write_text("team,answer\n" + "".join(f'"{team}",{answer}\n' for team, answer in rows), encoding="utf-8")
    return str(listed)


@pytest.mark.parametrize("kind", ["binary", "page", "zip"])
def test_a_file_is_the_team_whose_answer_it_takes_and_no_other(files: dict[str, Path], tmp_path: Path,
                                                               kind: str) -> None:
    file = str(files[kind])
    assert whose.whose(file, answers(tmp_path, [("Red", OTHER), ("Blue, the second", SAMPLE_ANSWER),
                                                ("Green", NEAR)])) == "Blue, the second"
    assert whose.whose(file, answers(tmp_path, [("Red", OTHER), ("Green", NEAR)])) is None
    assert whose.whose(str(files["other"]), answers(tmp_path, [("Blue", SAMPLE_ANSWER)])) is None


def test_the_command_says_whose_and_never_the_answer(files: dict[str, Path], tmp_path: Path) -> None:
    tool = SOURCE / "tools" / "hand-out"
    listed = answers(tmp_path, [("Red", OTHER), ("Été", SAMPLE_ANSWER)])
    done = subprocess.run([tool, "--whose", files["page"], listed], capture_output=True, text=True, check=False)
    assert (done.returncode, done.stdout, done.stderr) == (0, f"{files['page']} is Été's\n", "")
    listed = answers(tmp_path, [("Red", OTHER)])
    done = subprocess.run([tool, "--whose", files["binary"], listed], capture_output=True, text=True, check=False)
    assert (done.returncode, done.stdout) == (1, f"{files['binary']} is no team's of {listed}\n")
    assert SAMPLE_ANSWER[:12] not in done.stdout + done.stderr
    # Where it cannot tell, a status of its own.
    done = subprocess.run([tool, "--whose", files["none"], listed], capture_output=True, text=True, check=False)
    assert (done.returncode, done.stdout, done.stderr.count("\n")) == (2, "", 1)
    done = subprocess.run([tool, "--whose", files["binary"]], capture_output=True, text=True, check=False)
    assert (done.returncode, done.stderr) == (2, "hand-out: usage: tools/hand-out --whose FILE CSV\n")


# Each: the list of answers' text, and what its refusal says.
BAD_LISTS = [
    ("", "line 1 is not the header team,answer"),
    ("name,flag\nRed,x\n", "line 1 is not the header team,answer"),
    ("team,answer\nRed,a,b\n", "line 2 has 3 fields"),
    ('team,answer\n"Red,x\n', "line 2: unexpected end of data"),
]


@pytest.mark.parametrize(("text", "said"), BAD_LISTS)
def test_a_list_that_is_none_is_refused(files: dict[str, Path], tmp_path: Path, text: str, said: str) -> None:
    (tmp_path / "answers.csv").write_text(text)
    with pytest.raises(Refusal, match=said):
        whose.whose(str(files["binary"]), str(tmp_path / "answers.csv"))


@pytest.mark.parametrize(("kind", "said"), [
    ("none", "holds no sealed puzzle data: give a program or the page"),
    ("notes", "holds no program or page that tools/hand-out hands out"),
    ("mixed", "holds programs or pages of more than one puzzle that tools/hand-out hands out: Team/whose"),
])
def test_a_file_or_zip_without_one_puzzles_sealed_data_is_refused(files: dict[str, Path], tmp_path: Path, kind: str,
                                                                  said: str) -> None:
    with pytest.raises(Refusal, match=f"^{files[kind]} {said}"):
        whose.whose(str(files[kind]), answers(tmp_path, [("Red", SAMPLE_ANSWER)]))
