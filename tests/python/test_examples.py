"""The Python example runs against the built package, with its public functions only, and
prints the C++ example's table: the same ground points and sensor angles, to the digits shown."""

import ast
import os
import pathlib
import subprocess
import sys

import pytest

SOURCE = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR", SOURCE / "build"))
EXAMPLE = SOURCE / "examples" / "geolocate_scan.py"
PUBLIC = {"position", "locate", "sun_vector"}


def table(text):
    """The rows of numbers under the header, each a list of floats."""
    lines = text.splitlines()
    assert lines[1].split()[0] == "sample", text[:500]
    return [[float(v) for v in line.split()] for line in lines[2:]]


def test_the_example_calls_only_the_public_functions():
    tree = ast.parse(EXAMPLE.read_text())
    used = {node.attr for node in ast.walk(tree)
            if isinstance(node, ast.Attribute) and isinstance(node.value, ast.Name)
            and node.value.id == "geonav"}
    assert used == PUBLIC


def test_the_python_example_prints_the_cpp_example_table():
    cpp = BUILD / "examples" / "geolocate_scan"
    if not cpp.exists():
        pytest.fail(f"{cpp} is not built (GEONAV_BUILD_EXAMPLES)")
    expected = table(subprocess.run([str(cpp)], capture_output=True, text=True,
                                    check=True).stdout)
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    run = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True,
                         env=env, timeout=120)
    assert run.returncode == 0, run.stderr
    rows = table(run.stdout)
    assert [row[0] for row in rows] == [row[0] for row in expected]
    # One unit of the last digit printed: 1e-5 degrees of lon and lat, 1e-4 of the angles.
    for got, want in zip(rows, expected):
        assert got[1:3] == pytest.approx(want[1:3], abs=1.5e-5), (got, want)
        assert got[3] == pytest.approx(want[3], abs=1.5e-4), (got, want)
        # The package's azimuths run 0..360, the C routine's (the C++ example's) -180..180.
        assert 0.0 <= got[4] <= 360.0, (got, want)
        assert got[4] == pytest.approx(want[4] % 360.0, abs=1.5e-4), (got, want)


def test_the_inertial_example_prints_the_c_examples_table():
    """examples/inertial_scan.py, through geonav.frames and geonav.attitude, prints the table
    the C example prints (tests/examples/inertial_scan.txt), every digit: a GCRS ephemeris and
    star-tracker quaternions geolocated alike by both."""
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    run = subprocess.run([sys.executable, str(SOURCE / "examples" / "inertial_scan.py")],
                         capture_output=True, text=True, env=env, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout == (SOURCE / "tests" / "examples" / "inertial_scan.txt").read_text()
