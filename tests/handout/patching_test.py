"""Whether a preset's answers are patched: a patched file that is the full
build's, byte for byte, proves it; one that differs, inside the block or
outside it, makes that preset's answers built in full."""

from pathlib import Path

import pytest

from handout import patching
from handout.patch import CLOSING_MARK, OPENING_MARK

BLOCK = OPENING_MARK + b"table and text" + CLOSING_MARK


@pytest.mark.parametrize(("built", "why"), [
    (b"code" + BLOCK + b"data", None),
    (b"code" + BLOCK + b"date", "differ"),
    (b"code" + BLOCK.replace(b"text", b"tent") + b"data", "differs inside the block"),
])
def test_a_patched_file_is_compared_with_the_full_build(tmp_path: Path, built: bytes, why: str | None) -> None:
    (tmp_path / "patched").write_bytes(b"code" + BLOCK + b"data")
    (tmp_path / "built").write_bytes(built)
    said = patching.compare(tmp_path / "patched", tmp_path / "built")
    assert said is None if why is None else why in said

