"""handout.mask: every run of 12 characters of an answer hidden however a
test printed it (as it is, regex-escaped, quoted, as UTF-16, changed in one
character), and of another team's answer, and the rest left as it was."""

import re

import pytest

from handout.mask import mask

SECRET = "abcdefghijklmnop"
HIDDEN = b"*" * len(SECRET)

CASES = {
    "as it is": (b"x abcdefghijklmnop y", b"x " + HIDDEN + b" y"),
    "twice, run into each other": (b"abcdefghijklmnopabcdefghijklmnop", HIDDEN * 2),
    "a run of 12": (b"<cdefghijklmn>", b"<" + b"*" * 12 + b">"),
    "a run of 11": (b"<defghijklmn>", b"<defghijklmn>"),
    "changed near its end": (b"abcdefghijklXnop", b"*" * 12 + b"Xnop"),
    "changed in its middle": (b"abcdefgXijklmnop", b"abcdefgXijklmnop"),
    "escaped": (b"abc\\defghijklmnop", b"*" * 17),
    "as UTF-16": (SECRET.encode("utf-16-le"), b"*" * 31 + b"\0"),
    "over two lines": (b"abcdefgh\nijklmnop", b"abcdefgh\nijklmnop"),
    "among bytes that are no text": (b"\xff\\abcdefghijklmnop\\\xfe", b"\xff\\" + HIDDEN + b"\\\xfe"),
}


@pytest.mark.parametrize(("log", "masked"), CASES.values(), ids=CASES.keys())
def test_each_way_a_log_shows_it(log: bytes, masked: bytes) -> None:
    assert mask([SECRET], log) == masked


def test_a_secret_with_a_backslash_or_shorter_than_a_run() -> None:
    assert mask(["abc\\defghijklmnop", "short"], b"abcdefghijklmnop short") == HIDDEN + b" short"


def test_no_secret_leaves_the_log() -> None:
    assert mask([], b"abcdefghijklmnop\n") == b"abcdefghijklmnop\n"


def test_a_log_as_tests_print_two_answers() -> None:
    # Characters that escaping and quoting change, among others.
    answer = 'flag{mask.me"if\\you(can)*see+this?[it]^leaks|$}!'
    other = "flag{another_team_s_answer_of_forty-eight_chars}"
    changed = answer[:20] + "X" + answer[21:]
    lines = [
        f"before {answer} after\n".encode(),
        b"pattern: " + re.sub(r'([][\\.*+?^${}()|"])', r"\\\1", answer).encode() + b"\n",
        b'json: "' + re.sub(r'([\\"])', r"\\\1", answer).encode() + b'"\n',
        b"wide: " + answer.encode("utf-16-le") + b"\n",
        f"changed: {changed}\n".encode(),
        f"other: {other}\n".encode(),
        b"nothing of it here\n",
    ]
    masked = mask([other, answer], b"".join(lines)).splitlines(keepends=True)
    bare = re.sub(rb"[\\\0]", b"", b"".join(masked))
    for secret in (answer, other):
        plain = secret.replace("\\", "").encode()
        for start in range(len(plain) - 11):
            assert plain[start : start + 12] not in bare
    # The rest of every line is as it was.
    for line, masked_line in zip(lines, masked, strict=True):
        assert len(masked_line) == len(line)
        assert all(new in (old, ord("*")) for old, new in zip(line, masked_line))
        assert masked_line.startswith(line[: line.index(b" ") + 1])
    assert masked[0].endswith(b" after\n") and masked[-1] == lines[-1]
