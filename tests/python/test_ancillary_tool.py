"""geonav ephemeris FILE: the tool's states of OEM and SP3 files agree with geonav.ancillary's,
under the record rules, and its refusals name the file, the keyword and the value."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

from geonav import _core, ancillary

from test_ancillary import RECORDS, sgp4, write_sp3

SOURCE = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR", SOURCE / "build"))
TOOL = BUILD / "tools" / "geonav" / "geonav"


def tool(*args, stdin=""):
    return subprocess.run([str(TOOL), "ephemeris", *map(str, args)], input=stdin,
                          capture_output=True, text=True, timeout=60)


def iso(t):
    return str(t.astype("datetime64[us]")) + "Z"


def states_of(output):
    return np.array([[float(v) for v in line.split()] for line in output.splitlines()])


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    directory = tmp_path_factory.mktemp("tool")
    truth = sgp4(RECORDS)
    pos, vel = ancillary._from_itrs(_core.FRAME_J2000, RECORDS, truth.pos, truth.vel)
    oem = directory / "j2000.oem"
    ancillary.write_oem(oem, RECORDS, pos, vel, frame="EME2000", time_system="TAI")
    sp3 = directory / "orbit.sp3"
    epochs = RECORDS[::5]
    write_sp3(sp3, epochs + np.timedelta64(18, "s"), sgp4(epochs).pos)
    return {"oem": oem, "sp3": sp3, "dir": directory}


@pytest.mark.parametrize("kind", ["oem", "sp3"])
def test_the_tool_gives_the_states_the_package_gives(files, kind):
    times = RECORDS[11:20] + np.timedelta64(7_250, "ms")
    records = "\n".join(iso(t) for t in times) + "\n"
    run = tool(files[kind], "-p", 9, stdin=records)
    assert run.returncode == 0 and run.stderr == "", run.stderr
    got = states_of(run.stdout)
    if kind == "oem":
        expected = ancillary.read_oem(files[kind]).states(times)
    else:
        expected = ancillary.read_sp3(files[kind]).states("G01", times)
    # The package turns many times at once, its precession-nutation interpolated between knots
    # (within 3e-12 rad: 0.02 mm); the tool turns one time at a time, at a knot of its own.
    tolerance = 1e-7 if kind == "oem" else 1e-9
    assert np.abs(got[:, :3] - expected.pos).max() < tolerance
    assert np.abs(got[:, 3:] - expected.vel).max() < 1e-9


def test_records_follow_the_record_rules(files):
    inside = iso(RECORDS[3])
    text = f"# a comment\n\n{inside}\n2024 153 43210.5\n{iso(RECORDS[-1] + np.timedelta64(1, 's'))}\n"
    run = tool(files["oem"], stdin=text)
    lines = run.stdout.splitlines()
    assert run.returncode == 1
    assert lines[:2] == ["# a comment", ""]
    assert len(lines[2].split()) == 6 and len(lines[3].split()) == 6
    assert lines[4].startswith("ERROR: field 1 (time): outside the file's records")
    assert len(lines) == 5


REFUSALS = [
    ("REF_FRAME = EME2000", "REF_FRAME = RTN", "REF_FRAME: 'RTN'"),
    ("TIME_SYSTEM = TAI", "TIME_SYSTEM = TDB", "TIME_SYSTEM: 'TDB'"),
    ("CENTER_NAME = EARTH", "CENTER_NAME = MARS", "CENTER_NAME: 'MARS'"),
    ("META_STOP", "META_STOP\nNOT A RECORD", ":"),
]


@pytest.mark.parametrize("old, new, message", REFUSALS)
def test_a_file_that_cannot_be_used_is_refused_before_any_record(files, tmp_path, old, new,
                                                                  message):
    bad = tmp_path / "bad.oem"
    bad.write_text(files["oem"].read_text().replace(old, new, 1))
    run = tool(bad, "--input-string", iso(RECORDS[3]))
    assert run.returncode == 2 and run.stdout == ""
    assert run.stderr.startswith(f"geonav ephemeris: {bad}") and message in run.stderr, \
        run.stderr


def test_options_of_the_command_are_checked(files):
    run = tool(files["sp3"], "--satellite", "G09", "--input-string", iso(RECORDS[3]))
    assert run.returncode == 2 and "option --satellite: G09 is not in" in run.stderr
    run = tool(files["sp3"], "--degree", 40, "--input-string", iso(RECORDS[3]))
    assert run.returncode == 2 and "option --degree" in run.stderr
    run = tool()
    assert run.returncode == 2 and "FILE" in run.stderr
