"""The table of the targets that are handed out, tools/targets.json, read
for every language that needs it: tools/hand-out's Python port imports
load(), and tools/targets.sh runs this file with --bash, so that the bash
scripts get the same table without parsing JSON in bash. What each key
means is in doc/development.md, "Adding a target".

    python3 tools/handout/targets.py --bash
"""

import json
import re
import shlex
import sys
from dataclasses import dataclass, fields
from pathlib import Path
from typing import Any, Callable

TABLE = Path(__file__).resolve().parent.parent / "targets.json"


@dataclass(frozen=True)
class Artifact:
    """A file that a target's build makes below build/PRESET/, and the
    name it is handed out under, with NAME and VERSION to fill in."""

    built: str
    handed_out: str

    def name(self, puzzle: str, version: str) -> str:
        """The handed-out name for a puzzle's name and the project's
        version: in one pass, so that a puzzle named NAME or VERSION is
        not filled in again."""
        filling = {"NAME": puzzle, "VERSION": version}
        return re.sub("NAME|VERSION", lambda placeholder: filling[placeholder[0]], self.handed_out)


@dataclass(frozen=True)
class Target:
    """One object of the table, its lists as tuples."""

    name: str
    preset: str
    artifacts: tuple[Artifact, ...]
    openssl: tuple[str, ...]
    group: str
    packages: tuple[str, ...]
    compiler: str
    runner: str
    needs: tuple[str, ...]
    missing: str
    # What `uname -m` says where its files run, for the players' note; ""
    # for none.
    machine: str

    def builds(self) -> tuple[str, ...]:
        """The CMake targets that build its artifacts: the page has its own."""
        if any(artifact.built == "flagcheck.html" for artifact in self.artifacts):
            return ("flagcheck", "flagcheck_page")
        return ("flagcheck",)


def _string(value: Any, where: str) -> str:
    if not isinstance(value, str):
        raise ValueError(f"{where} is not a string")
    return value


def _strings(value: Any, where: str) -> tuple[str, ...]:
    if not isinstance(value, list):
        raise ValueError(f"{where} is not a list")
    return tuple(_string(item, f"{where}[{index}]") for index, item in enumerate(value))


def _object(value: Any, keys: list[str], where: str) -> dict[str, Any]:
    if not isinstance(value, dict):
        raise ValueError(f"{where} is not an object")
    if sorted(value) != sorted(keys):
        raise ValueError(f"{where} has the keys {', '.join(value)}, not {', '.join(keys)}")
    return value


def _artifacts(value: Any, where: str) -> tuple[Artifact, ...]:
    if not isinstance(value, list):
        raise ValueError(f"{where} is not a list")
    keys = [field.name for field in fields(Artifact)]
    artifacts = []
    for index, item in enumerate(value):
        item = _object(item, keys, f"{where}[{index}]")
        artifacts.append(Artifact(**{key: _string(item[key], f"{where}[{index}].{key}") for key in keys}))
    return tuple(artifacts)


_READERS: dict[Any, Callable[[Any, str], Any]] = {
    str: _string,
    tuple[str, ...]: _strings,
    tuple[Artifact, ...]: _artifacts,
}


def load(path: Path | None = None) -> tuple[Target, ...]:
    """The targets of the table at path (default: tools/targets.json), in
    its order. A table that is not of the documented shape, or that names
    a target twice, raises ValueError naming the place."""
    path = path or TABLE
    table = _object(json.loads(path.read_text(encoding="utf-8")), ["targets"], str(path))
    entries = table["targets"]
    if not isinstance(entries, list):
        raise ValueError(f"{path}: targets is not a list")
    keys = [field.name for field in fields(Target)]
    targets: list[Target] = []
    for index, entry in enumerate(entries):
        where = f"{path}: targets[{index}]"
        entry = _object(entry, keys, where)
        target = Target(**{field.name: _READERS[field.type](entry[field.name], f"{where}.{field.name}")
                           for field in fields(Target)})
        if any(other.name == target.name for other in targets):
            raise ValueError(f"{where}: {target.name} is a target already")
        targets.append(target)
    return tuple(targets)


def _bash_value(value: str | tuple[str, ...] | tuple[Artifact, ...], where: str) -> str:
    """A value as tools/targets.sh gives it: a list comma-separated, "-"
    when empty, an artifact BUILT:HANDED_OUT. The bash scripts split a list
    on commas and blanks and an artifact at its first colon, so an item
    that would split otherwise is refused."""
    if isinstance(value, str):
        return value
    items = []
    for item in value:
        if isinstance(item, Artifact) and ":" in item.built:
            raise ValueError(f"{where}: {item.built} holds a colon")
        text = f"{item.built}:{item.handed_out}" if isinstance(item, Artifact) else item
        if not text or re.search(r"[,\s]", text):
            raise ValueError(f"{where}: {text!r} is empty or holds a comma or a blank")
        items.append(text)
    return ",".join(items) or "-"


def bash_declarations(targets: tuple[Target, ...]) -> str:
    """The bash lines that tools/targets.sh evaluates: target_names, in the
    table's order; target_FIELD[NAME] for each field; and
    target_cmake_targets[NAME], what builds() gives, blank-separated."""
    def assoc(array: str, values: dict[str, str]) -> str:
        pairs = " ".join(f"[{shlex.quote(name)}]={shlex.quote(value)}" for name, value in values.items())
        return f"declare -gA {array}=({pairs})"

    lines = [f"declare -ga target_names=({' '.join(shlex.quote(target.name) for target in targets)})"]
    for field in fields(Target):
        if field.name != "name":
            lines.append(assoc(f"target_{field.name}", {
                target.name: _bash_value(getattr(target, field.name), f"{target.name}: {field.name}")
                for target in targets}))
    lines.append(assoc("target_cmake_targets", {target.name: " ".join(target.builds()) for target in targets}))
    return "\n".join(lines) + "\n"


def main(arguments: list[str]) -> int:
    if arguments != ["--bash"]:
        print("usage: tools/handout/targets.py --bash", file=sys.stderr)
        return 2
    try:
        sys.stdout.write(bash_declarations(load()))
    except (OSError, ValueError) as error:
        print(f"targets: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
