"""Another answer's puzzle data written over a built file's, in place of a
build. The remap table and the sealed expected text, all that one answer's
build has that another's has not, lie in one block of fixed size between
two marks (src/util/puzzle_data.h); the block's bytes are the same on every
target, and each file handed out holds each mark exactly once. A PE image
also carries a checksum of the whole file, made again here; the ELF and
WebAssembly files carry none, and the page is made again from its patched
module by web/build.mjs.

Where a toolchain makes files that differ elsewhere too (a file hash, debug
information), difference_outside_block says where, and the file is to be
built instead.
"""

import array
import shutil
import struct
import sys
from pathlib import Path

# The marks of src/util/puzzle_data.h (kBlockOpening, kBlockClosing).
OPENING_MARK = bytes.fromhex("c3c9d7a0fc1eadd7")
CLOSING_MARK = bytes.fromhex("549b94badbdfdb7e")

# Where a PE image's header lies (e_lfanew in the DOS header), what begins
# it, and where its CheckSum is from there: after the signature, the COFF
# header (20 bytes) and 64 bytes of the optional header, in PE32 and PE32+.
_PE_HEADER_OFFSET = 0x3C
_PE_SIGNATURE = b"PE\0\0"
_PE_CHECKSUM_FROM_HEADER = 4 + 20 + 64
_PE_CHECKSUM = struct.Struct("<I")
# Compared a piece at a time, so that only a piece that differs is walked
# byte by byte.
_PIECE = 1 << 16


class BlockError(Exception):
    """Why a file's block cannot be found, read or written over, in one
    line that names the file."""


def _only(data: bytes, mark: bytes, what: str, name: str) -> int:
    first = data.find(mark)
    if first < 0:
        raise BlockError(f"{what} has no {name} mark")
    second = data.find(mark, first + 1)
    if second >= 0:
        raise BlockError(f"{what} has the {name} mark twice, at 0x{first:x} and 0x{second:x}")
    return first


def block_place(data: bytes, what: str) -> slice:
    """Where the block lies in data, its marks included; what names data in
    the error that says why there is none."""
    opening = _only(data, OPENING_MARK, what, "opening")
    closing = _only(data, CLOSING_MARK, what, "closing")
    if closing < opening + len(OPENING_MARK):
        raise BlockError(f"{what} has its closing mark (0x{closing:x}) before the end of the opening one (0x{opening:x})")
    return slice(opening, closing + len(CLOSING_MARK))


def pe_checksum_offset(data: bytes) -> int | None:
    """Where the CheckSum field of a PE image's optional header lies; None
    for a file that is no PE image."""
    if not data.startswith(b"MZ") or len(data) < _PE_HEADER_OFFSET + 4:
        return None
    (header,) = struct.unpack_from("<I", data, _PE_HEADER_OFFSET)
    if data[header : header + len(_PE_SIGNATURE)] != _PE_SIGNATURE:
        return None
    field = header + _PE_CHECKSUM_FROM_HEADER
    return field if field + _PE_CHECKSUM.size <= len(data) else None


def pe_checksum(data: bytes, field: int) -> int:
    """The checksum of a PE image by its definition: the file's 16-bit
    little-endian words, the field at `field` taken as zero and an odd last
    byte padded with a zero byte, added with the carries folded back in,
    plus the file's length in bytes."""
    image = bytearray(data)
    image[field : field + _PE_CHECKSUM.size] = bytes(_PE_CHECKSUM.size)
    if len(image) % 2:
        image.append(0)
    words = array.array("H", image)
    if sys.byteorder == "big":
        words.byteswap()
    # Folding once at the end gives what folding after every word does.
    total = sum(words)
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def _first_difference(first: bytes, second: bytes, start: int, end: int) -> int | None:
    for piece in range(start, end, _PIECE):
        stop = min(piece + _PIECE, end)
        if first[piece:stop] != second[piece:stop]:
            return next(at for at in range(piece, stop) if first[at] != second[at])
    return None


def difference_outside_block(first: bytes, second: bytes) -> str | None:
    """Where two files differ other than in the block and a PE image's
    checksum, in words; None where they do not, as two builds of one tree
    for two answers should. Each must hold a block (BlockError otherwise)."""
    if len(first) != len(second):
        return f"they are {len(first)} and {len(second)} bytes long"
    place = block_place(first, "the first file")
    if block_place(second, "the second file") != place:
        return f"the block lies at 0x{place.start:x} in the first file, elsewhere in the second"
    ignored = [(place.start, place.stop)]
    if (field := pe_checksum_offset(first)) is not None:
        ignored.append((field, field + _PE_CHECKSUM.size))
    start = 0
    for skip_from, skip_to in sorted(ignored) + [(len(first), len(first))]:
        if (at := _first_difference(first, second, start, skip_from)) is not None:
            return f"they differ at 0x{at:x}, outside the block (0x{place.start:x} to 0x{place.stop:x})"
        start = max(start, skip_to)
    return None


def block_of(data: bytes, what: str) -> bytes:
    """The block in data, its marks included."""
    return data[block_place(data, what)]


def written_over(data: bytes, block: bytes, what: str) -> bytes:
    """data with block written over its own, and a PE image's checksum made
    again (a checksum of 0, which a linker writes for none, stays 0)."""
    if block_place(block, "the block to write") != slice(0, len(block)):
        raise BlockError("the block to write does not begin and end with the marks")
    place = block_place(data, what)
    if place.stop - place.start != len(block):
        raise BlockError(f"{what} has a block of {place.stop - place.start} bytes, not {len(block)}")
    patched = bytearray(data)
    patched[place] = block
    if (field := pe_checksum_offset(data)) is not None:
        (stored,) = _PE_CHECKSUM.unpack_from(data, field)
        if stored != 0:
            if stored != (own := pe_checksum(data, field)):
                raise BlockError(f"{what} has the checksum 0x{stored:08x} in its header, not its own 0x{own:08x}")
            _PE_CHECKSUM.pack_into(patched, field, pe_checksum(patched, field))
    if (difference := difference_outside_block(data, patched)) is not None:
        raise BlockError(f"{what}, written over: {difference}")
    return bytes(patched)


def read_block(path: Path) -> bytes:
    """The block of a built file, to write over another's."""
    return block_of(path.read_bytes(), str(path))


def write_block(built: Path, block: bytes, out: Path) -> None:
    """Writes to out the built file with block written over its own, with
    the built file's mode (out may be built itself)."""
    patched = written_over(built.read_bytes(), block, str(built))
    out.write_bytes(patched)
    if out != built:
        shutil.copymode(built, out)
