"""handout.patch: the block found by its marks and refused where one is
missing or doubled, written over only where it lies, a PE image's checksum
made again as its linker makes it, and two files compared outside the
block. tests/patch_identity_test.sh shows the same on the files handed
out."""

import re
import shutil
import struct
import subprocess
from pathlib import Path

import pytest

from handout.patch import (
    CLOSING_MARK,
    OPENING_MARK,
    BlockError,
    block_of,
    difference_outside_block,
    pe_checksum,
    pe_checksum_offset,
    write_block,
    written_over,
)

HEADER = Path(__file__).resolve().parents[2] / "src" / "util" / "puzzle_data.h"
MINGW_GCC = "x86_64-w64-mingw32-gcc"
MINGW_OBJDUMP = "x86_64-w64-mingw32-objdump"


def block(fill: int, size: int = 16) -> bytes:
    return OPENING_MARK + bytes([fill]) * size + CLOSING_MARK


HEAD, TAIL = b"head", b"tail"
FILE = HEAD + block(1) + TAIL


def test_the_marks_are_the_programs() -> None:
    header = HEADER.read_text(encoding="utf-8")
    for name, mark in (("kBlockOpening", OPENING_MARK), ("kBlockClosing", CLOSING_MARK)):
        found = re.search(name + r" = \{([^}]*)\}", header)
        assert found, f"no {name} in {HEADER}"
        assert bytes(int(value, 16) for value in found.group(1).split(",")) == mark


def test_reads_the_block_and_writes_another_over_it() -> None:
    assert block_of(FILE, "F") == block(1)
    assert written_over(FILE, block(2), "F") == HEAD + block(2) + TAIL


UNFOUND = {
    "no opening mark": (HEAD + bytes(16) + CLOSING_MARK, "F has no opening mark"),
    "no closing mark": (HEAD + OPENING_MARK + bytes(16), "F has no closing mark"),
    "the opening mark twice": (OPENING_MARK + block(1), "F has the opening mark twice, at 0x0 and 0x8"),
    "the closing mark twice": (block(1) + CLOSING_MARK, "F has the closing mark twice, at 0x18 and 0x20"),
    "the closing mark first": (
        CLOSING_MARK + bytes(4) + OPENING_MARK,
        "F has its closing mark (0x0) before the end of the opening one (0xc)",
    ),
}


@pytest.mark.parametrize(("data", "why"), UNFOUND.values(), ids=UNFOUND.keys())
def test_a_file_without_one_block_is_refused(data: bytes, why: str) -> None:
    for attempt in (lambda: block_of(data, "F"), lambda: written_over(data, block(2), "F")):
        with pytest.raises(BlockError) as error:
            attempt()
        assert str(error.value) == why


UNWRITABLE = {
    "another size": (block(2, 17), "F has a block of 32 bytes, not 33"),
    "something before the marks": (b"x" + block(2), "the block to write does not begin and end with the marks"),
    "a mark twice": (block(2) + CLOSING_MARK, "the block to write has the closing mark twice, at 0x18 and 0x20"),
}


@pytest.mark.parametrize(("new", "why"), UNWRITABLE.values(), ids=UNWRITABLE.keys())
def test_a_block_that_does_not_fit_is_refused(new: bytes, why: str) -> None:
    with pytest.raises(BlockError) as error:
        written_over(FILE, new, "F")
    assert str(error.value) == why


COMPARED = {
    "the same": (FILE, None),
    "another block": (HEAD + block(7) + TAIL, None),
    "a byte before it": (b"Head" + block(1) + TAIL, "they differ at 0x0, outside the block (0x4 to 0x24)"),
    "a byte after it": (HEAD + block(1) + b"taiL", "they differ at 0x27, outside the block (0x4 to 0x24)"),
    "a longer file": (FILE + b"\0", "they are 40 and 41 bytes long"),
    "the block elsewhere": (
        b"hea" + block(1) + b"tail!",
        "the block lies at 0x4 in the first file, elsewhere in the second",
    ),
}


@pytest.mark.parametrize(("other", "difference"), COMPARED.values(), ids=COMPARED.keys())
def test_two_files_compared_outside_the_block(other: bytes, difference: str | None) -> None:
    assert difference_outside_block(FILE, other) == difference


def test_a_file_written_keeps_its_mode(tmp_path: Path) -> None:
    built, out = tmp_path / "built", tmp_path / "out"
    built.write_bytes(FILE)
    built.chmod(0o751)
    write_block(built, block(2), out)
    assert (out.read_bytes(), out.stat().st_mode & 0o777) == (HEAD + block(2) + TAIL, 0o751)
    write_block(built, block(3), built)
    assert (built.read_bytes(), built.stat().st_mode & 0o777) == (HEAD + block(3) + TAIL, 0o751)


def bare_pe(checksum: int) -> bytes:
    """A DOS header that points at a PE header, with the block after it:
    no image that runs, but one whose checksum field is where a PE's is."""
    data = bytearray(b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"PE\0\0" + bytes(0x100) + block(1))
    struct.pack_into("<I", data, 0x40 + 88, checksum)
    return bytes(data)


def test_a_pe_checksum_of_zero_stays_and_a_wrong_one_is_refused() -> None:
    unsummed = bare_pe(0)
    assert pe_checksum_offset(unsummed) == 0x98
    assert written_over(unsummed, block(2), "F") == unsummed.replace(block(1), block(2))
    with pytest.raises(BlockError, match=r"^F has the checksum 0x00000001 in its header, not its own 0x[0-9a-f]{8}$"):
        written_over(bare_pe(1), block(2), "F")


PROGRAM = """
struct block { unsigned char opening[8], payload[16], closing[8]; };
__attribute__((section(".fixed"))) const struct block kBlock = {{OPENING}, {FILL}, {CLOSING}};
int main(int argc, char **argv) { (void)argv; return kBlock.payload[argc + INDEX]; }
"""


def link_exe(directory: Path, fill: int, index: int) -> bytes:
    """A program for Windows with a block in a section of its own, which it
    reads at an index that its compiler cannot know, linked as flagcheck.exe
    is: stripped, without a time stamp."""
    source = PROGRAM
    for name, value in (("OPENING", OPENING_MARK), ("CLOSING", CLOSING_MARK), ("FILL", bytes([fill]) * 16)):
        source = source.replace(name, ",".join(str(byte) for byte in value))
    c = directory / f"program_{fill}_{index}.c"
    c.write_text(source.replace("INDEX", str(index)))
    exe = c.with_suffix(".exe")
    subprocess.run([MINGW_GCC, "-O2", "-s", "-Wl,--no-insert-timestamp", "-o", str(exe), str(c)], check=True)
    return exe.read_bytes()


@pytest.mark.skipif(not shutil.which(MINGW_GCC), reason="MinGW-w64 is not installed")
def test_a_pe_image_with_another_block_is_the_other_build(tmp_path: Path) -> None:
    first, second = link_exe(tmp_path, 1, 3), link_exe(tmp_path, 2, 3)
    field = pe_checksum_offset(first)
    assert field is not None
    stored = [struct.unpack_from("<I", exe, field)[0] for exe in (first, second)]
    assert stored[0] != stored[1], "the linker wrote no checksum, or one that ignores the block"
    assert [pe_checksum(exe, field) for exe in (first, second)] == stored
    if shutil.which(MINGW_OBJDUMP):
        dump = subprocess.run([MINGW_OBJDUMP, "-p", str(tmp_path / "program_1_3.exe")], check=True,
                              capture_output=True, text=True).stdout
        assert re.search(r"^CheckSum\s+([0-9a-f]{8})$", dump, re.M).group(1) == f"{stored[0]:08x}"
    assert difference_outside_block(first, second) is None
    assert written_over(first, block_of(second, "second"), "first") == second
    # Code that reads another byte of the block is no longer the same build.
    other_code = link_exe(tmp_path, 2, 4)
    assert difference_outside_block(first, other_code) is not None
