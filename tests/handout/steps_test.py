"""How a step's commands run and end: in a process group of their own, ended
whole (stragglers too) when the run ends; the line a minute while one is at
work; a failure that names the command."""

import os
import signal
import threading
import time
from pathlib import Path

import pytest

from handout import ending, steps
from handout.ending import Ended


def gone(pid: int) -> bool:
    """Ended: no process, or a zombie that a container's init may never reap."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0] == "Z"
    except FileNotFoundError:
        return True


@pytest.fixture
def log(tmp_path: Path) -> steps.Log:
    return steps.Log(tmp_path / "step.log", dict(os.environ))


def test_an_ending_run_ends_the_whole_group_of_its_command(tmp_path: Path, log: steps.Log) -> None:
    pids = tmp_path / "pids"
    ending.catch_signals()
    try:
        threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGTERM)).start()
        with pytest.raises(Ended) as ended:
            log.run(["sh", "-c", f'sleep 30 & echo $$ $! >"{pids}"; wait'], tmp_path)
    finally:
        ending.ignore_signals()
        for number in ending.SIGNALS:
            signal.signal(number, signal.SIG_DFL)
    assert (ended.value.status, ended.value.interrupted) == (143, False)
    # SIGKILL takes effect at once, but its end shows a moment later.
    deadline = time.monotonic() + 1
    while not all(map(gone, map(int, pids.read_text().split()))):
        assert time.monotonic() < deadline, "the command's group outlived the run"
        time.sleep(0.01)


def test_a_failed_command_is_named_and_its_output_logged(tmp_path: Path, log: steps.Log) -> None:
    with pytest.raises(steps.StepFailed, match=r"^sh -c 'echo said; exit 3' ended with status 3$"):
        log.run(["sh", "-c", "echo said; exit 3"], tmp_path)
    assert log.path.read_text() == "said\n"
    assert log.run(["sh", "-c", "exit 3"], tmp_path, check=False)[0] == 3
    assert log.run(["echo", "out"], tmp_path, capture=True) == (0, b"out\n")


def test_a_command_given_input_gets_all_of_it_across_the_line_a_minute(tmp_path: Path, log: steps.Log,
                                                                        monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setattr(steps, "HEARTBEAT_SECONDS", 0.4)
    # More than a pipe holds, read only after the first wait has timed out.
    given = os.urandom(1 << 20)
    assert log.run(["sh", "-c", "sleep 0.3; cat"], tmp_path, input=given, capture=True) == (0, given)


def test_a_long_step_says_it_is_alive(tmp_path: Path, monkeypatch: pytest.MonkeyPatch,
                                      capfd: pytest.CaptureFixture[str]) -> None:
    monkeypatch.setattr(steps, "HEARTBEAT_SECONDS", 0.4)
    run = steps.Steps(tmp_path, dict(os.environ))
    run.total = 1
    run.run("wait", lambda log: log.run(["sleep", "1"], tmp_path) and None)
    lines = capfd.readouterr().out.splitlines()
    assert lines[0] == "hand-out: [1/1 0:00] wait"
    assert "hand-out: [1/1 0:00] wait: still at it" in lines[1:]


def test_side_by_side_jobs_keep_their_order_and_a_failure_fails_the_step(tmp_path: Path, log: steps.Log) -> None:
    jobs = [("slow", lambda job: job.run(["sh", "-c", "sleep 0.3; echo slow"], tmp_path) and None),
            ("fails", lambda job: job.run(["sh", "-c", "echo fails; exit 1"], tmp_path) and None)]
    started = time.monotonic()
    with pytest.raises(steps.StepFailed, match="^fails failed$"):
        steps.side_by_side(log, jobs)
    assert time.monotonic() - started < 1.5
    assert log.path.read_text().splitlines()[:2] == ["slow", "fails"]


def test_a_closed_output_ends_the_run_unless_it_is_cleaning_up() -> None:
    read, write = os.pipe()
    os.close(read)
    with pytest.raises(Ended) as ended:
        ending._write(write, "a line\n")
    assert ended.value.status == ending.BROKEN_PIPE_STATUS
    ending._closed.discard(write)
    with ending.cleaning_up():
        ending._write(write, "a line\n")
    os.close(write)
    for number in ending.SIGNALS:
        signal.signal(number, signal.SIG_DFL)
