"""What a failed step shows the author: the first error, which a log's tail
can miss, and no answer nor line of the sealed data's source."""

from pathlib import Path

from handout import run
from handout.private_copy import PrivateCopy

ANSWER = "flag{the_answer_that_must_never_show_in_a_log_}"


def test_the_first_error_is_ninjas_failed_command_and_its_message() -> None:
    lines = [b"[1/9] Building CXX object a.o\n", b"FAILED: flagcheck\n", b"g++ -o flagcheck a.o\n",
             b"ld: cannot find rcrt1.o: No such file or directory\n", b"collect2: error: ld returned 1 exit status\n",
             b"[2/9] Building CXX object b.o\n", b"FAILED: b.o\n", b"ninja: build stopped: subcommand failed.\n"]
    assert run.first_error(lines) == lines[1:5]
    assert run.first_error([b"all is well\n"]) == []
    script = [b"Start 3: wine_console\n", b"FAIL: no line matching 'Enter your flag:'\n", b"FAIL: the second\n"]
    assert run.first_error(script) == script[1:2]


def test_a_log_shown_masks_the_answer_and_hides_the_sealed_source(tmp_path: Path) -> None:
    copy = PrivateCopy(tmp_path)
    try:
        copy.add_answer("answer", ANSWER)
        sealed = copy.tree / "src" / "util" / "puzzle_data.cpp"
        sealed.parent.mkdir(parents=True)
        sealed.write_text('extern constexpr std::string_view kExpectedText =\n    "0123456789abcdef";\n')
        log = (b'puzzle_data.cpp:2:5: error: oops\n    2 |     "0123456789abcdef";\n'
               b"typed " + ANSWER.encode() + b"\n")
        shown = run.shown(copy, log).decode()
        assert "0123456789abcdef" not in shown and ANSWER[5:17] not in shown
        assert shown == ("puzzle_data.cpp:2:5: error: oops\n[a line of the sealed data, not shown]\n"
                         f"typed {'*' * len(ANSWER)}\n")
    finally:
        copy.remove()
