"""An answer's files made from the kept sample puzzle's builds, by writing
the answer's sealed block over theirs (handout.patch) rather than building
again; and the proof, once per kept tree and preset, that this gives the
very bytes that a full build for another answer gives. Where the proof
fails, that preset's answers are built in full, as before.
"""

from __future__ import annotations

import shutil
from pathlib import Path

from .patch import BlockError, block_of, difference_outside_block, write_block
from .private_copy import copy_tree, full_build, seal
from .steps import Log, StepFailed
from .targets import Target

PAGE = "flagcheck.html"
# The page's program, which web/build.mjs wraps into the page.
PAGE_PROGRAM = Path("web") / "flagcheck-page.wasm"
SAME = "same"


def sealed_block(log: Log, tree: Path) -> bytes:
    """The block of a tree's sealed puzzle data, as every target's build
    holds it: its source compiled for this machine, which lays out data as
    every target does."""
    source = tree / "src" / "util" / "puzzle_data.cpp"
    built = tree / "build" / "puzzle_data.o"
    built.parent.mkdir(exist_ok=True)
    log.run(["g++", "-std=c++23", "-c", f"-I{tree / 'src'}", source, "-o", built], tree)
    try:
        return block_of(built.read_bytes(), str(source))
    except BlockError as error:
        raise StepFailed(str(error)) from None


def patch_target(log: Log, kept_tree: Path, target: Target, block: bytes, out: Path) -> None:
    """A target's artifacts, made from the kept builds with the block, in
    out/build/PRESET/ as a build there would leave them; the page is made
    again around its patched program by the page's own build step."""
    kept = kept_tree / "build" / target.preset
    built = out / "build" / target.preset
    for artifact in target.artifacts:
        made = built / artifact.built
        made.parent.mkdir(parents=True, exist_ok=True)
        try:
            if artifact.built == PAGE:
                program = built / PAGE_PROGRAM
                program.parent.mkdir(parents=True, exist_ok=True)
                write_block(kept / PAGE_PROGRAM, block, program)
                log.run(["node", kept_tree / "web" / "build.mjs", program, made], kept_tree / "web")
            else:
                write_block(kept / artifact.built, block, made)
        except BlockError as error:
            raise StepFailed(str(error)) from None


def compare(patched: Path, built: Path) -> str | None:
    """Why a patched file is not the full build's, or None when it is."""
    first, second = patched.read_bytes(), built.read_bytes()
    if first == second:
        return None
    return difference_outside_block(first, second) or f"{built.name} differs inside the block"


def proof_result(kept_dir: Path, preset: str) -> Path:
    return kept_dir / f"{preset}.patching"


def prove(log: Log, kept_dir: Path, kept_tree: Path, preset: str, targets: list[Target]) -> str:
    """Builds a second sample puzzle, with other sealed data, in full for
    the preset's targets, and compares it with the kept builds patched with
    its block; keeps and returns SAME or why they differ."""
    proof = kept_dir / f"{preset}.proof"
    shutil.rmtree(proof, ignore_errors=True)
    try:
        tree = proof / "src"
        copy_tree(kept_tree, tree)
        # The same answer sealed again draws another remap table.
        seal(log, kept_tree, tree, kept_tree / "tests" / "data" / "answer.txt")
        for target in targets:
            full_build(log, kept_tree, tree, target)
        block = sealed_block(log, tree)
        why = None
        for target in targets:
            patch_target(log, kept_tree, target, block, proof / "patched")
            for artifact in target.artifacts:
                why = why or compare(proof / "patched" / "build" / preset / artifact.built,
                                     tree / "build" / preset / artifact.built)
        result = SAME if why is None else why
    finally:
        shutil.rmtree(proof, ignore_errors=True)
    proof_result(kept_dir, preset).write_text(result + "\n")
    return result
