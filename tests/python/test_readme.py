"""The README's Python example runs and prints what the README shows."""

import os
import pathlib
import re
import subprocess
import sys

README = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "README.md"


def example_and_output():
    text = README.read_text()
    section = text.split("\n## Python\n", 1)[1].split("\n## ", 1)[0]
    match = re.search(r"```python\n(.*?)```\n+Output:\n+```text\n(.*?)```", section, re.S)
    assert match, "the README's Python section has no example followed by its output"
    return match.group(1), match.group(2)


def test_readme_example_prints_its_documented_output():
    code, output = example_and_output()
    assert len(code.strip().splitlines()) <= 10
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=300, env=dict(os.environ))
    assert run.returncode == 0, run.stderr
    assert run.stdout == output


def test_readme_tle_example_prints_its_documented_output():
    text = README.read_text()
    section = text.split("\n## Python\n", 1)[1].split("\n## ", 1)[0]
    examples = re.findall(r"```python\n(.*?)```\n+Output:\n+```text\n(.*?)```", section, re.S)
    matching = [(code, output) for code, output in examples if "from_tle" in code]
    assert matching, "the README's Python section has no TLE example followed by its output"
    code, output = matching[0]
    assert len(code.strip().splitlines()) <= 10
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=300, env=dict(os.environ))
    assert run.returncode == 0, run.stderr
    assert run.stdout == output
