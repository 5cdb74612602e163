"""The tool as a newcomer meets it: the README's console examples and each help's example run
as written, with the build tree's tool on PATH as scripts/demo says to put it, and the demo's
progress on a terminal ends before its summary, and the set-up names what it left out in one
line."""

import os
import pathlib
import pty
import re
import select
import subprocess
import time

import pytest

SOURCE = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR", SOURCE / "build"))
TOOL_DIR = BUILD / "tools" / "geonav"
COMMANDS = ["sun", "sunvec", "pos", "look", "locate", "ecef", "ephemeris", "tle", "frame",
            "orient", "inverse", "date", "path", "demo"]


def console_examples(text, prompt):
    """(command, expected output) pairs of a console transcript: a line that starts with
    `prompt` is a command (a line ending in a backslash goes on to the next), the lines up to
    the next command are its output."""
    examples = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if not lines[i].startswith(prompt):
            i += 1
            continue
        command = [lines[i][len(prompt):]]
        while command[-1].endswith("\\") and i + 1 < len(lines):
            i += 1
            command.append(lines[i])
        output = []
        i += 1
        while i < len(lines) and not lines[i].startswith(prompt):
            output.append(lines[i])
            i += 1
        examples.append(("\n".join(command), output))
    return examples


def run_as_written(command):
    """Runs a command line in bash with the build tree's tool first on PATH."""
    env = dict(os.environ)
    env["PATH"] = f"{TOOL_DIR}:{env.get('PATH', '')}"
    run = subprocess.run(["bash", "-c", command], capture_output=True, text=True, env=env,
                         timeout=120)
    return run.stdout.splitlines()


def readme_console_block():
    text = (SOURCE / "README.md").read_text()
    section = text.split("\n## The command-line tool\n", 1)[1].split("\n## ", 1)[0]
    match = re.search(r"```console\n(.*?)```", section, re.S)
    assert match, "the README's tool section has no console block"
    return match.group(1)


def test_the_readme_says_how_to_put_the_tool_on_path():
    text = (SOURCE / "README.md").read_text()
    assert "export PATH=$PWD/build/tools/geonav:$PATH" in text
    demo = (SOURCE / "scripts" / "demo").read_text()
    assert 'export PATH=\\"$PWD/build/tools/geonav:\\$PATH\\"' in demo


def test_the_readme_console_examples_run_as_written():
    examples = console_examples(readme_console_block(), "$ ")
    assert len(examples) >= 5
    for command, output in examples:
        assert run_as_written(command) == output, command


@pytest.mark.parametrize("command", COMMANDS)
def test_each_help_example_runs_as_written(command):
    help_text = subprocess.run([str(TOOL_DIR / "geonav"), command, "--help"],
                               capture_output=True, text=True, check=True).stdout
    if "Example:" not in help_text:
        assert command == "demo"  # writes files; its help has no example
        return
    block = help_text.split("Example:\n", 1)[1]
    # The example is indented by two spaces under its heading.
    block = "\n".join(line[2:] for line in block.splitlines())
    examples = console_examples(block, "$ ")
    assert examples, help_text
    for line, output in examples:
        assert run_as_written(line) == output, line


def screen_lines(raw):
    """The lines a terminal shows for `raw`: a carriage return goes back to the start of the
    line and what follows overwrites it, a line feed starts a new line."""
    lines, line, column = [], [], 0
    for char in raw:
        if char == "\n":
            lines.append("".join(line).rstrip())
            line, column = [], 0
        elif char == "\r":
            column = 0
        else:
            if column < len(line):
                line[column] = char
            else:
                line.append(char)
            column += 1
    if line:
        lines.append("".join(line).rstrip())
    return lines


def test_the_demo_progress_ends_before_the_summary_on_a_terminal(tmp_path):
    # Enough lines for the run to pass the one second after which the percentage shows.
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(str(TOOL_DIR / "geonav"),
                 ["geonav", "demo", "--lines", "2000", "--out", str(tmp_path)])
    chunks = []
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 1.0)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        chunks.append(data)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    raw = b"".join(chunks).decode()
    assert os.WEXITSTATUS(status) == 0, raw
    assert "%" in raw, "the percentage never showed: " + repr(raw)
    shown = [line for line in screen_lines(raw.replace("\r\n", "\n")) if line]
    assert len(shown) == 3, shown
    assert shown[0].startswith("geonav demo: 2000 lines x 1354 samples"), shown
    assert shown[1].startswith("geolocation: "), shown
    assert shown[2].startswith("wrote "), shown


MINIMAL_MACHINE_LOG = """\
-- Could NOT find Python3 (missing: Python3_INCLUDE_DIRS Development NumPy) (found version "3.11.2")
-- Python 3 with numpy not found: the Python package is not built
-- Check for working Fortran compiler - skipped
-- No Fortran compiler: the Fortran caller tests are skipped
-- ERFA (erfa.h) not found: the comparisons with it are left out
-- GeographicLib (GeographicLib/Geodesic.hpp) not found: the comparisons with it are left out
-- libnova (libnova/solar.h) not found: the comparisons with it are left out
-- Doxygen not found: the reference pages and their test are skipped
-- Looking for pthread_create in pthreads - not found
"""


@pytest.mark.parametrize("log, line", [
    (MINIMAL_MACHINE_LOG,
     "the Python package (no Python 3 with numpy); the Fortran caller tests (no Fortran "
     "compiler); the comparisons with ERFA; the comparisons with GeographicLib; the "
     "comparisons with libnova; the reference pages and their test (no Doxygen)\n"),
    ("-- pybind11 not found: the Python package is not built\n",
     "the Python package (no pybind11)\n"),
    # CMake's own probes say nothing about a missing package: nothing to report.
    ("-- Check for working C compiler - skipped\n-- Looking for sincos - not found\n", ""),
    ("", ""),
])
def test_the_set_up_says_what_was_left_out_in_one_line(tmp_path, log, line):
    (tmp_path / "configure.log").write_text(log)
    run = subprocess.run(["bash", "-c", 'source scripts/packages.sh; GEONAV_LOG_DIR="$1"; '
                          "geonav_configure_skips_line", "bash", str(tmp_path)],
                         capture_output=True, text=True, cwd=SOURCE, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout == line
