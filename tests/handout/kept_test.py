"""Which changes of a tree make its kept work stale: the files that the kept
builds and checks read, and none of the docs or the author's tool."""

import shutil
import subprocess
from pathlib import Path

import pytest

from handout import kept, targets

TABLE = targets.load()


@pytest.fixture
def tree(tmp_path: Path) -> Path:
    tree = tmp_path / "tree"
    for name in ("src/main.cpp", "README.md", "doc/hand-out.md", "tools/handout/run.py", "tests/handout/kept_test.py",
                 "tools/wine.sh", "build/static/flagcheck", "web/node_modules/x/index.js", "dist/README.txt"):
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        (tree / name).write_text(f"{name}\n")
    return tree


def key_of(tree: Path) -> str:
    return kept.key(tree, kept.tree_files(tree), TABLE)


def test_a_tree_that_is_no_checkout_is_its_files_but_builds_and_dependencies(tree: Path) -> None:
    assert kept.tree_files(tree) == sorted(["src/main.cpp", "README.md", "doc/hand-out.md", "tools/handout/run.py",
                                            "tests/handout/kept_test.py", "tools/wine.sh"])


def test_a_checkout_is_the_files_that_git_tracks(tree: Path) -> None:
    subprocess.run(["git", "init", "-q", tree], check=True)
    subprocess.run(["git", "-C", tree, "add", "src", "tools"], check=True)
    (tree / "tools" / "wine.sh").unlink()
    assert kept.tree_files(tree) == ["src/main.cpp", "tools/handout/run.py"]


@pytest.mark.parametrize(("changed", "stale"), [
    ("README.md", False), ("doc/hand-out.md", False), ("tools/handout/run.py", False),
    ("tests/handout/kept_test.py", False), ("src/main.cpp", True), ("tools/wine.sh", True),
])
def test_only_what_the_kept_work_reads_makes_it_stale(tree: Path, changed: str, stale: bool) -> None:
    before = key_of(tree)
    (tree / changed).write_text("changed\n")
    assert (key_of(tree) != before) is stale


def test_a_file_moved_makes_it_stale(tree: Path) -> None:
    before = key_of(tree)
    shutil.move(tree / "tools" / "wine.sh", tree / "tools" / "wine2.sh")
    assert key_of(tree) != before
