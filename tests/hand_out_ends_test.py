#!/usr/bin/env python3
"""Checks how tools/hand-out ends when its player goes away, once the
sample puzzle's work is kept (tests/hand_out_test.sh runs it then, with its
cache): its terminal closed mid-run (a pseudo-terminal whose master is
closed), its output a pipe closed after the first line (status 141, as any
tool), and its own files edited while it runs, which changes nothing of that
run. After each, nothing of the answer is left in TMPDIR, the cache or OUT_DIR.

    hand_out_ends_test.py TREE ANSWER_FILE SCRATCH
"""

import os
import pty
import select
import shutil
import subprocess
import sys
import time
from pathlib import Path

TIMEOUT = 600


def fail(message: str) -> None:
    sys.exit(f"FAIL: {message}")


def nothing_left(what: str, scratch: Path, answer: str, out: Path) -> None:
    left = list((scratch / "tmp").glob("flagcheck-hand-out.*"))
    if left:
        fail(f"{what} left {left}")
    if out.exists():
        fail(f"{what} left OUT_DIR {out}")
    piece = answer[5:45].encode()
    for root in (scratch / "tmp", scratch / "cache"):
        for path in root.rglob("*"):
            if path.is_file() and not path.is_symlink() and piece in path.read_bytes():
                fail(f"{what} left the answer in {path}")


def read_until(fd: int, wanted: bytes) -> bytes:
    seen = b""
    deadline = time.monotonic() + TIMEOUT
    while wanted not in seen:
        if time.monotonic() > deadline or not select.select([fd], [], [], deadline - time.monotonic())[0]:
            fail(f"the run never printed {wanted!r}: {seen.decode(errors='replace')}")
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            chunk = b""
        if not chunk:
            fail(f"the run ended before it printed {wanted!r}: {seen.decode(errors='replace')}")
        seen += chunk
    return seen


def closed_terminal(tree: Path, answer_file: Path, scratch: Path, answer: str) -> None:
    out = scratch / "out-terminal"
    pid, master = pty.fork()
    if pid == 0:
        os.execv(tree / "tools" / "hand-out",
                 [str(tree / "tools" / "hand-out"), "--targets", "linux-x86_64", str(answer_file), str(out)])
    read_until(master, b"linux-x86_64: check with the answer")
    os.close(master)
    _, status = os.waitpid(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) == 0:
        fail(f"a run whose terminal closed ended with {status:#x}")
    nothing_left("a run whose terminal closed", scratch, answer, out)


def closed_pipe(tree: Path, answer_file: Path, scratch: Path, answer: str) -> None:
    out = scratch / "out-pipe"
    run = subprocess.Popen([tree / "tools" / "hand-out", "--targets", "linux-x86_64", answer_file, out],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    assert run.stdout
    run.stdout.readline()
    run.stdout.close()
    if run.wait(TIMEOUT) != 141:
        fail(f"a run whose output pipe closed ended with status {run.returncode}, not 141")
    nothing_left("a run whose output pipe closed", scratch, answer, out)


def edited_meanwhile(tree: Path, answer_file: Path, scratch: Path) -> None:
    edited = scratch / "edited"
    listed = subprocess.run(["git", "-C", tree, "ls-files", "-z"], capture_output=True, check=True).stdout
    for name in filter(None, listed.decode().split("\0")):
        (edited / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(tree / name, edited / name, follow_symlinks=False)
    # A change to nothing but the docs and the tool reuses the kept builds.
    for changed in ("README.md", "doc/hand-out.md", "tools/handout/run.py"):
        with (edited / changed).open("a") as file:
            file.write("\n# changed\n" if changed.endswith(".py") else "\nChanged.\n")
    out = scratch / "out-edited"
    run = subprocess.Popen([edited / "tools" / "hand-out", "--targets", "linux-x86_64", answer_file, out],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    assert run.stdout
    seen = read_until(run.stdout.fileno(), b"] seal the puzzle data")
    if b"static: the sample puzzle's build and tests are reused" not in seen:
        fail(f"a tree changed only in its docs and tool built the sample puzzle again: {seen.decode(errors='replace')}")
    for path in [edited / "tools" / "hand-out", edited / "tools" / "players-note.txt",
                 *(edited / "tools" / "handout").glob("*.py")]:
        path.write_text('raise SystemExit("edited")\n')
    seen += run.stdout.read()
    if run.wait(TIMEOUT) != 0:
        fail(f"a run whose files were edited meanwhile failed: {seen.decode(errors='replace')}")
    if "flagcheck-1.0.0-linux-x86_64" not in (out / "README.txt").read_text():
        fail("a run whose files were edited meanwhile wrote another note")
    shutil.rmtree(out)


def main() -> None:
    tree, answer_file, scratch = (Path(argument).resolve() for argument in sys.argv[1:4])
    answer = answer_file.read_text()[:48]
    closed_terminal(tree, answer_file, scratch, answer)
    closed_pipe(tree, answer_file, scratch, answer)
    edited_meanwhile(tree, answer_file, scratch)
    print("hand-out: a closed terminal and a closed pipe leave nothing; edits meanwhile change nothing")


if __name__ == "__main__":
    main()
