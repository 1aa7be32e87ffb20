"""--sign: the key and its password settled before the long work, refused in
one line when they will not sign; every SHA256SUMS signed at once, each
signature verified; the password asked once, unseen, at a terminal."""

import base64
import os
import pty
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from handout import signing, steps
from handout.refusal import Refusal

PASSWORD = "correct horse, battery staple"
pytestmark = pytest.mark.skipif(shutil.which("minisign") is None, reason="tools/install-deps.sh sign")


def key_pair(folder: Path, password: str | None) -> tuple[Path, str]:
    """A new key pair, as an author makes it; the secret key and the
    public key as minisign -G prints it."""
    folder.mkdir()
    argv = ["minisign", "-G", "-s", folder / "key", "-p", folder / "key.pub"]
    subprocess.run(argv + ([] if password else ["-W"]), cwd=folder, check=True, capture_output=True,
                   input=f"{password}\n{password}\n".encode() if password else None)
    return folder / "key", (folder / "key.pub").read_text().splitlines()[1]


@pytest.fixture(scope="module")
def keys(tmp_path_factory: pytest.TempPathFactory) -> dict[str, tuple[Path, str]]:
    root = tmp_path_factory.mktemp("keys")
    return {"locked": key_pair(root / "locked", PASSWORD), "open": key_pair(root / "open", None),
            "other": key_pair(root / "other", None)}


def on_stdin(monkeypatch: pytest.MonkeyPatch, tmp_path: Path, text: bytes) -> None:
    given = tmp_path / "stdin"
    given.write_bytes(text)
    monkeypatch.setattr(sys, "stdin", open(given, encoding="utf-8"))


def secret_key_file(folder: Path, name: str, second_line: bytes, first_line: str = "untrusted comment: key") -> str:
    path = folder / name
    path.write_text(f"{first_line}\n{base64.b64encode(second_line).decode()}\n")
    return str(path)


def test_what_is_no_secret_key_is_refused_before_any_password_is_asked(tmp_path: Path,
                                                                       keys: dict[str, tuple[Path, str]]) -> None:
    locked, public = keys["locked"]
    assert signing.encrypted(str(locked)) and not signing.encrypted(str(keys["open"][0]))
    secret = base64.b64decode(locked.read_text().splitlines()[1])
    (tmp_path / "empty").write_bytes(b"")
    cases = [
        (str(locked) + ".pub", "is a public key: give the secret key"),
        (secret_key_file(tmp_path, "cut", secret[:-1]), "is no minisign secret key"),
        (secret_key_file(tmp_path, "kdf", secret[:2] + b"Ar" + secret[4:]), "is no minisign secret key"),
        (secret_key_file(tmp_path, "comment", secret, "a comment"), "is no minisign secret key"),
        (str(tmp_path / "empty"), "is no minisign secret key"),
        (str(tmp_path), "is not a regular file"),
        (str(tmp_path / "missing"), "cannot read"),
    ]
    for name, expected in cases:
        with pytest.raises(Refusal, match=expected) as refusal:
            signing.encrypted(name)
        assert str(refusal.value).count("\n") == 0 and name in str(refusal.value), name
    assert public not in open(locked).read()


def test_the_password_from_standard_input_unlocks_the_key_and_gives_its_public_key(
        tmp_path: Path, monkeypatch: pytest.MonkeyPatch, keys: dict[str, tuple[Path, str]]) -> None:
    locked, public = keys["locked"]
    # A line end, Windows' or none, is no part of it.
    for given in (f"{PASSWORD}\r\n", PASSWORD):
        on_stdin(monkeypatch, tmp_path, given.encode())
        signer = signing.signer(str(locked), tmp_path)
        assert (signer.public_key, signer.password) == (public, PASSWORD.encode())
    assert PASSWORD not in repr(signer)
    # A key without a password reads nothing.
    on_stdin(monkeypatch, tmp_path, b"unread\n")
    assert signing.signer(str(keys["open"][0]), tmp_path).public_key == keys["open"][1]
    assert sys.stdin.readline() == "unread\n"
    assert os.listdir(tmp_path) == ["stdin"]


@pytest.mark.parametrize(("given", "expected"), [
    (b"wrong\n", "the password is wrong"),
    (b"", "no terminal to type it at"),
    (PASSWORD.encode() + b"!", "the password is wrong"),
])
def test_a_password_that_does_not_unlock_the_key_is_refused(tmp_path: Path, monkeypatch: pytest.MonkeyPatch,
                                                              keys: dict[str, tuple[Path, str]], given: bytes,
                                                              expected: str) -> None:
    on_stdin(monkeypatch, tmp_path, given)
    with pytest.raises(Refusal, match=f"^--sign {keys['locked'][0]}: .*{expected}") as refusal:
        signing.signer(str(keys["locked"][0]), tmp_path)
    assert "\n" not in str(refusal.value)
    assert os.listdir(tmp_path) == ["stdin"]


def test_without_minisign_sign_is_refused(tmp_path: Path, monkeypatch: pytest.MonkeyPatch,
                                          keys: dict[str, tuple[Path, str]]) -> None:
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(Refusal, match="^missing minisign, .*tools/install-deps.sh sign$"):
        signing.signer(str(keys["open"][0]), tmp_path)


def test_every_sums_file_is_signed_with_the_key_and_verified(tmp_path: Path, monkeypatch: pytest.MonkeyPatch,
                                                            keys: dict[str, tuple[Path, str]]) -> None:
    locked, public = keys["locked"]
    on_stdin(monkeypatch, tmp_path, f"{PASSWORD}\n".encode())
    signer = signing.signer(str(locked), tmp_path)
    sums = []
    for team in ("Red", "Blue team"):
        (tmp_path / team).mkdir()
        sums.append(tmp_path / team / "SHA256SUMS")
        sums[-1].write_text(f"{team}'s sums\n")
    log = steps.Log(tmp_path / "sign.log", dict(os.environ))
    signing.sign(log, signer, sums)
    # One derivation of the key for all of them.
    assert log.path.read_text().count("Deriving a key") == 1
    for each in sums:
        verified = subprocess.run(["minisign", "-V", "-p", f"{locked}.pub", "-m", each], capture_output=True)
        assert verified.returncode == 0, verified.stderr
        assert os.listdir(each.parent) == ["SHA256SUMS", "SHA256SUMS.minisig"] or sorted(
            os.listdir(each.parent)) == ["SHA256SUMS", "SHA256SUMS.minisig"]
    assert PASSWORD not in log.path.read_text()
    wrong = signing.Signer(keys["open"][0], keys["other"][1])
    with pytest.raises(steps.StepFailed, match="^the signature of Red/SHA256SUMS does not verify$"):
        signing.sign(log, wrong, sums)


def at_a_terminal(program: str, typed: bytes) -> bytes:
    """What a terminal shows of a program of the tool's that asks for the
    password, where typed is typed at the prompt."""
    tools = Path(__file__).resolve().parents[2] / "tools"
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(sys.executable, [sys.executable, "-B", "-c", f"import sys; sys.path.insert(0, {str(tools)!r}); "
                                  "import termios; from handout import ending, signing\n" + program])
    seen = b""
    while b"author.key: " not in seen:
        seen += os.read(terminal, 1024)
    assert seen.endswith(b"hand-out: the password of author.key: ")
    os.write(terminal, typed)
    while True:
        try:
            read = os.read(terminal, 1024)
        except OSError:
            break
        if not read:
            break
        seen += read
    os.waitpid(pid, 0)
    return seen.replace(b"\r\n", b"\n")


def test_at_a_terminal_the_password_is_asked_once_and_not_shown() -> None:
    seen = at_a_terminal("print('got', signing.ask_password('author.key').decode())", f"{PASSWORD}\n".encode())
    assert seen.count(PASSWORD.encode()) == 1 and seen.endswith(f"author.key: \ngot {PASSWORD}\n".encode())


def test_ctrl_c_at_the_prompt_ends_the_run_on_a_line_of_its_own_and_the_terminal_echoes_again() -> None:
    program = """ending.catch_signals()
try:
    signing.ask_password('author.key')
except ending.Ended as ended:
    print('ended', ended.status, 'echo', bool(termios.tcgetattr(0)[3] & termios.ECHO))
"""
    assert at_a_terminal(program, b"half a pass\x03").endswith(b"author.key: \nended 130 echo True\n")
