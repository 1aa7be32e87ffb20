#!/usr/bin/env python3
"""What a run of flagcheck writes on standard output for the input on
standard input (48 bytes or more), worked out without any of flagcheck's
code: the key with Python's hashlib, the cipher with `openssl enc`, the
emoji and the check by the rules they follow. The puzzle data is read from
its source, and the driver's texts from the build's dump of them
(driver_texts.json), so that the tests that compare a run with this follow
a change of either.

    model.py SOURCE_DIR DRIVER_TEXTS <INPUT
"""
import hashlib
import json
import re
import subprocess
import sys

INPUT_LENGTH = 48
EMOJI_BASE = 0x1F600


def constant(source, name):
    """The value of `name = ...` in a C++ source, a constant's or a member's
    in an initialiser: its string literals joined as bytes, or the numbers
    between its braces, or its number."""
    found = re.search(r"\b" + name + r' =\s*((?:"(?:[^"\\]|\\.)*"\s*)+|\{[^}]*\}|\d+)', source)
    if not found:
        sys.exit(f"model.py: no {name}")
    value = found.group(1)
    literals = re.findall(r'"((?:[^"\\]|\\.)*)"', value)
    if literals:
        return b"".join(unescape(text.encode("utf-8")) for text in literals)
    if value.startswith("{"):
        return [int(v) for v in re.findall(r"\d+", value)]
    return int(value)


def unescape(raw):
    """The bytes of a C++ string literal's inside, with the escapes that the
    sealing tool writes: \\" \\\\ and octal."""
    out = bytearray()
    i = 0
    while i < len(raw):
        if raw[i] != ord("\\"):
            out.append(raw[i])
            i += 1
            continue
        octal = re.match(rb"[0-7]{1,3}", raw[i + 1:i + 4])
        if octal:
            out.append(int(octal.group(), 8))
            i += 1 + len(octal.group())
        else:
            out += raw[i + 1:i + 2]
            i += 2
    return bytes(out)


def key(seed, rounds):
    work = seed
    for _ in range(rounds):
        d = hashlib.sha512(work).digest()
        work = bytes(d[4 * i] ^ d[4 * i + 1] ^ d[4 * i + 2] ^ d[4 * i + 3] for i in range(16))
    return work


def encrypt(data, key):
    return subprocess.run(["openssl", "enc", "-sm4-cbc", "-K", key.hex(), "-iv", key[::-1].hex()],
                          input=data, stdout=subprocess.PIPE, check=True).stdout


def emoji(data):
    values = []
    for i in range(0, len(data), 3):
        b0, b1, b2 = (data[i:i + 3] + b"\0\0")[:3]
        values += [b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 15) << 2) | (b2 >> 6), b2 & 63]
    return [EMOJI_BASE + v for v in values]


def accepted(line, stored, table):
    text = list(stored)
    for step, given in enumerate(line[:len(stored)]):
        text = [(c & ~63) | ((table[c & 63] + step) & 63) for c in text]
        if text[step] != given:
            return False
    return True


def main():
    source_dir, driver_texts = sys.argv[1:]
    with open(driver_texts, encoding="utf-8") as f:
        texts = {name: text.encode("utf-8") for name, text in json.load(f).items()}
    with open(f"{source_dir}/src/util/puzzle_data.cpp", encoding="utf-8") as f:
        data = f.read()
    given = sys.stdin.buffer.read()[:INPUT_LENGTH]
    if len(given) < INPUT_LENGTH:
        sys.exit("model.py: fewer than 48 bytes of input")
    line = emoji(encrypt(given, key(constant(data, "kSeedText"), constant(data, "kIterationCount"))))
    # The table and the expected text are members of the block that holds them.
    stored = [ord(c) for c in constant(data, "expected_text").decode("utf-8")]
    verdict = "kSuccessLine" if accepted(line, stored, constant(data, "remap_table")) else "kFailureLine"
    out = texts["kPrompt"] + "".join(map(chr, line)).encode("utf-8") + b"\n"
    sys.stdout.buffer.write(out + texts[verdict] + b"\n")


main()
