#!/usr/bin/env python3
"""dump_driver_texts writes texts with the characters that JSON and bash
quote (quotes, backslashes, control characters, bash's expansions) so that
Python's json and bash's source read back every byte: the dumper is built
against a header of such texts in place of the driver's.

    dump_driver_texts_test.py CXX SOURCE_DIR
"""
import json
import subprocess
import sys
import tempfile

TEXTS = {
    "kPrompt": "\U0001F449 It's \"quoted\": ",
    "kSuccessLine": "back\\slash \\n, $HOME `true` $(false) !! \\'",
    "kFailureLine": "tab\tline\nend\r\x01\x1f\x7f \u00e9'",
}


def literal(text):
    # One literal a byte, so that no hex escape runs into the next character.
    return " ".join(f'"\\x{byte:02x}"' for byte in text.encode("utf-8"))


def main():
    cxx, source_dir = sys.argv[1:]
    with tempfile.TemporaryDirectory() as scratch:
        with open(f"{scratch}/driver_texts.h", "w", encoding="utf-8") as header:
            header.write("#include <string_view>\nnamespace flagcheck {\n")
            for name, text in TEXTS.items():
                header.write(f"inline constexpr std::string_view {name} = {literal(text)};\n")
            header.write("}\n")
        subprocess.run([cxx, "-std=c++23", "-I", scratch, f"{source_dir}/tools/dump_driver_texts.cpp",
                        "-o", f"{scratch}/dump"], check=True)
        subprocess.run([f"{scratch}/dump", f"{scratch}/texts.json", f"{scratch}/texts.sh"], check=True)
        with open(f"{scratch}/texts.json", encoding="utf-8") as dump:
            from_json = json.load(dump)
        # The file's name as the script's argument: a scratch path may hold spaces.
        script = 'source "$1" && printf "%s\\0" "$kPrompt" "$kSuccessLine" "$kFailureLine"'
        from_sh = subprocess.run(["bash", "-c", script, "bash", f"{scratch}/texts.sh"], stdout=subprocess.PIPE,
                                 check=True).stdout
    failures = [f"JSON: {from_json!r}"] if from_json != TEXTS else []
    expected_sh = b"".join(text.encode("utf-8") + b"\0" for text in TEXTS.values())
    if from_sh != expected_sh:
        failures.append(f"bash: {from_sh!r}")
    if failures:
        sys.exit("dump_driver_texts wrote other texts than its header's:\n" + "\n".join(failures))


main()
