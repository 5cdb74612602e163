"""Granules that carry their orbit as a TLE: propagated when read, refused by name when wrong.

The campaign's outputs of TLE granules are checked bit for bit against geonav.orbit.from_tle and
geonav.locate run in this process on the file's own line times; each refusal against its reason.
Small granules (40 lines of 30 samples) on a LocalCluster of two worker processes on 127.0.0.1.
"""

import os
import subprocess
import sys

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
pytest.importorskip("netCDF4")
pytest.importorskip("distributed")

import geonav  # noqa: E402
from geonav import campaign, granules  # noqa: E402
from geonav._schema import LOCATION_OUTPUTS  # noqa: E402

# A sun-synchronous orbit, 98.7 degrees, about 830 km up; epoch 2024-06-01 12:00 UTC.
LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"
EPOCH = np.datetime64("2024-06-01T12:00:00", "us")
LINES, SAMPLES, CHUNK = 40, 30, 16
CLI_TIMEOUT = 180
CAMPAIGN_TIMEOUT = 120
# UT1 - UTC and polar motion of 2024-03-19 (IERS): 70 m and 12 m on the ground.
ORIENTATION = {"dut1": -0.153, "xp": 0.0127, "yp": 0.3811}


def with_checksum(line):
    total = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(total % 10)


# A drag term that brings the orbit down within hours: SGP4 fails an hour after the epoch.
DECAYING = (with_checksum(LINE1.replace("41233-4", "90000+0")),
            with_checksum(LINE2.replace("14.21612345", "15.90000000")))


def run_cli(*args):
    return subprocess.run([sys.executable, "-m", "geonav", *map(str, args)],
                          capture_output=True, text=True, timeout=CLI_TIMEOUT)


def assert_same_bits(actual, expected, what):
    actual = np.asarray(actual)
    expected = np.asarray(expected, dtype=np.float32)
    assert actual.dtype == np.float32 and actual.shape == expected.shape, what
    missing = np.isnan(expected)
    assert np.array_equal(np.isnan(actual), missing), what
    assert np.array_equal(actual.view(np.uint32)[~missing], expected.view(np.uint32)[~missing]), \
        what


def tle_granule(path, start=EPOCH, lines=(LINE1, LINE2), attrs=None):
    times = start + np.arange(LINES) * np.timedelta64(147783, "us")
    ds = granules.tle_granule_dataset(times, lines[0], lines[1], np.zeros((LINES, 3)),
                                      granules.demo_view_vectors(SAMPLES), attrs)
    granules.write_granule(ds, path)
    return str(path)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """A TLE granule made by make_granules, one with UT1 - UTC and polar motion, a demo granule
    with position and velocity, and a TLE granule that SGP4 cannot propagate."""
    directory = tmp_path_factory.mktemp("granules")
    made = granules.make_granules(1, directory, lines=LINES, samples=SAMPLES, tle=(LINE1, LINE2))
    oriented = tle_granule(directory / "oriented.nc", start=EPOCH + np.timedelta64(7, "h"),
                           attrs=ORIENTATION)
    demo = granules.make_granules(1, directory / "demo", lines=LINES, samples=SAMPLES)
    decayed = tle_granule(directory / "decayed.nc", start=EPOCH + np.timedelta64(2, "h"),
                          lines=DECAYING)
    return {"made": made[0], "oriented": oriented, "demo": demo[0], "decayed": decayed}


def test_campaign_geolocates_tle_granules_as_from_tle_and_locate(inputs, tmp_path):
    paths = [inputs[name] for name in ("made", "oriented", "demo", "decayed")]
    result = geonav.geolocate_files(paths, tmp_path, workers=2, chunk_lines=CHUNK,
                                    timeout=CAMPAIGN_TIMEOUT)
    assert [r["status"] for r in result.records] == ["done", "done", "done", "failed"]
    reason = result.records[3]["reason"]
    assert reason.startswith(inputs["decayed"] + ": cannot propagate the TLE"), reason
    assert "SGP4 failed at scan line 0 = 2024-06-01T14:00:00" in reason
    assert not os.path.exists(campaign.output_path(inputs["decayed"], tmp_path))

    for name, orientation in (("made", {}), ("oriented", ORIENTATION)):
        # The reference reads the file as written, not through geonav's reader.
        with xr.open_dataset(inputs[name]) as raw:
            times, view = raw.time.values, raw.view.values
            attitude = raw.attitude.values
        state = geonav.orbit.from_tle(LINE1, LINE2, times, **orientation)
        expected = geonav.locate(state.pos, state.vel, attitude, view, time=times)
        with xr.open_dataset(campaign.output_path(inputs[name], tmp_path)) as out:
            assert out.attrs["tle_line1"] == LINE1 and out.attrs["tle_line2"] == LINE2
            assert "position" not in out.variables
            for variable, values in zip(LOCATION_OUTPUTS, expected):
                assert_same_bits(out[variable.name].values, values, f"{variable.name} of {name}")


def test_make_granules_from_a_tle_starts_at_its_epoch_and_carries_no_state(inputs):
    with xr.open_dataset(inputs["made"]) as raw:
        assert "position" not in raw.variables and "velocity" not in raw.variables
        assert raw.time.values[0] == EPOCH
        assert (raw.attrs["tle_line1"], raw.attrs["tle_line2"]) == (LINE1, LINE2)
    with granules.open_granule(inputs["made"]) as ds:
        state = geonav.orbit.from_tle(LINE1, LINE2, ds.time.values)
        assert ds.position.dtype == np.float64  # as from_tle gives it; locate rounds it
        assert np.array_equal(ds.position.values, state.pos)
        assert np.array_equal(ds.velocity.values, state.vel)
    assert os.path.basename(inputs["made"]) == "geonav_demo_20240601T120000.000.nc"


def without(ds, *names):
    """The dataset without the global attributes ``names``."""
    out = ds.copy()
    out.attrs = {k: v for k, v in ds.attrs.items() if k not in names}
    return out


BAD_TLE_GRANULES = [
    # (what is done to a good TLE granule, reason in the message)
    (lambda ds: without(ds, "tle_line1", "tle_line2"),
     "missing variable(s) position, velocity; a granule without position and velocity carries "
     "a TLE in the global attributes tle_line1 and tle_line2"),
    (lambda ds: without(ds, "tle_line2"),
     "has the attribute tle_line1 but not tle_line2: a TLE needs both lines"),
    (lambda ds: ds.assign(velocity=(("y", "xyz"), np.zeros((LINES, 3)), {"units": "km s-1"})),
     "carries both a TLE (attributes tle_line1, tle_line2) and the variable(s) velocity"),
    (lambda ds: ds.assign_attrs(tle_line2=LINE2[:68] + "1"),
     "cannot propagate the TLE (tle_line1, tle_line2): line2 fails its checksum"),
    (lambda ds: ds.assign_attrs(tle_line1=LINE1[:40]),
     "cannot propagate the TLE (tle_line1, tle_line2): line1 is not line 1 of a TLE"),
    (lambda ds: ds.assign_attrs(tle_line1=59051), "attribute tle_line1 is 59051, expected the text"),
    # UT1 - UTC in milliseconds, polar motion as text or beyond its range.
    (lambda ds: ds.assign_attrs(dut1=-153.0), "attribute dut1 is -153.0, outside -0.9..0.9 s"),
    (lambda ds: ds.assign_attrs(xp="0.1"), "attribute xp is '0.1', expected one number (arcsec)"),
    (lambda ds: ds.assign_attrs(yp=np.nan), "attribute yp is nan, outside -1.0..1.0 arcsec"),
    # Lines 40 days after the epoch: past the span SGP4 is used for.
    (lambda ds: ds.assign_coords(time=ds.time + np.timedelta64(40, "D")),
     "cannot propagate the TLE (tle_line1, tle_line2): from_tle: scan line 0 = "
     "2024-07-11T12:00:00"),
]


@pytest.mark.parametrize("change, reason", BAD_TLE_GRANULES)
def test_tle_granules_that_cannot_give_an_orbit_are_refused_by_name(tmp_path, change, reason):
    good = tle_granule(tmp_path / "good.nc")
    with xr.open_dataset(good) as ds:
        ds = ds.load()
    for var in ds.variables.values():
        var.encoding = {}
    path = tmp_path / "bad.nc"
    change(ds).to_netcdf(path)
    with pytest.raises(granules.GranuleError) as error:
        granules.open_granule(path).close()
    assert str(error.value).startswith(f"{path}: ")
    assert reason in str(error.value)


TLE_FILES = [
    # (file text, where and why it is refused: ":line: reason" after the path; None: good)
    (f"{LINE1}\n{LINE2}\n", None),
    (f"METOP-X\n{LINE1}\n\n{LINE2}\n", None),
    (f"{LINE1}\n", ":1: an element set needs two lines; the file ends before its line 2"),
    (f"A\n{LINE1}\n{LINE2}\nB\n{LINE1}\n{LINE2}\n",
     ": expected one element set (two lines, or three with a name line first), got 2"),
    (f"\n{LINE1}\n{LINE2[:68]}1\n", ":3: line2 fails its checksum"),
    (f"{LINE2}\n{LINE1}\n", ":1: line1 is not line 1 of a TLE"),
    ("\n\n", ": holds no element set"),
]


@pytest.mark.parametrize("text, reason", TLE_FILES)
def test_read_tle_file_takes_one_element_set(tmp_path, text, reason):
    path = tmp_path / "orbit.tle"
    path.write_text(text)
    if reason is None:
        tle = granules.read_tle_file(path)
        assert (tle.line1, tle.line2) == (LINE1, LINE2)
    else:
        with pytest.raises(ValueError) as error:
            granules.read_tle_file(path)
        assert str(error.value).startswith(f"{path}{reason}"), str(error.value)


def test_make_granules_command_writes_tle_granules_or_exits_2(tmp_path):
    tle = tmp_path / "orbit.tle"
    tle.write_text(f"{LINE1}\n{LINE2}\n")
    out = tmp_path / "out"
    run = run_cli("make-granules", 2, "--out", out, "--lines", 10, "--samples", 5, "--tle", tle,
                  "--start", "2024-06-01T18:00:00Z")
    assert run.returncode == 0, run.stderr
    written = run.stdout.split()
    assert [os.path.basename(p) for p in written] == [
        "geonav_demo_20240601T180000.000.nc", "geonav_demo_20240601T180001.477.nc"]
    with granules.open_granule(written[1]) as ds:
        assert ds.attrs["tle_line1"] == LINE1 and ds.sizes["x"] == 5

    for text, message in ((f"{LINE1}\n", "an element set needs two lines"),
                          (f"{DECAYING[0]}\n{DECAYING[1]}\n", "SGP4 failed at scan line 0")):
        tle.write_text(text)
        empty = tmp_path / "empty"
        run = run_cli("make-granules", 1, "--out", empty, "--tle", tle, "--start",
                      "2024-06-01T14:00:00")
        assert run.returncode == 2, run.stderr
        assert message in run.stderr and str(tle) in run.stderr, run.stderr
        assert not empty.exists() or not os.listdir(empty)
    missing = run_cli("make-granules", 1, "--out", tmp_path / "x", "--tle", tmp_path / "none.tle")
    assert missing.returncode == 2 and "none.tle: cannot read" in missing.stderr, missing.stderr


def granule_view(path):
    with xr.open_dataset(path) as raw:
        return raw.view.values, raw.attrs["source"]


def test_make_granules_flies_a_scanner_of_ones_own(tmp_path):
    """--scan-angles places the samples evenly from the first angle to the last through
    geonav.scan.cross_track; --views takes the view vectors of a .npy array or a text table as
    the samples; the granules geolocate as locate does on those vectors."""
    tle = tmp_path / "orbit.tle"
    tle.write_text(f"{LINE1}\n{LINE2}\n")
    angles = np.linspace(-40.0, 30.0, 7)
    table = np.array([[0.0, 0.0, 1.0], [0.1, -0.3, 0.9], [-0.05, 0.6, 0.8], [0.0, 0.2, 2.0]])
    np.save(tmp_path / "views.npy", table)
    (tmp_path / "views.txt").write_text(
        "# x, y, z\n" + "\n".join(", ".join(repr(v) for v in row) for row in table) + "\n")
    made = {}
    for name, options in (("angles", ["--samples", 7, "--scan-angles", -40, 30]),
                          ("angles_in_one_word", ["--samples", 7, "--scan-angles=-40,30"]),
                          ("npy", ["--views", tmp_path / "views.npy"]),
                          ("text", ["--views", tmp_path / "views.txt",
                                    "--start", "2024-06-01T12:10:00Z"])):
        run = run_cli("make-granules", 1, "--out", tmp_path / name, "--lines", 6, "--tle", tle,
                      *options)
        assert run.returncode == 0, (name, run.stderr)
        made[name] = run.stdout.splitlines()[0]
    expected = {"angles": geonav.scan.cross_track(angles),
                "angles_in_one_word": geonav.scan.cross_track(angles),
                "npy": table.astype(np.float32), "text": table.astype(np.float32)}
    for name, path in made.items():
        view, source = granule_view(path)
        assert view.dtype == np.float32 and view.tobytes() == expected[name].tobytes(), name
        words = ("cross-track scanner of 7 samples from -40 to 30 degrees" if "angles" in name
                 else "scanner of 4 samples given by their view vectors")
        assert source.endswith(words), (name, source)
    result = geonav.geolocate_files([made["angles"], made["text"]], tmp_path / "geo", workers=2,
                                    chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)
    assert result.ok, result.records
    for path in (made["angles"], made["text"]):
        with xr.open_dataset(path) as raw:
            times, view = raw.time.values, raw.view.values
        state = geonav.orbit.from_tle(LINE1, LINE2, times)
        want = geonav.locate(state.pos, state.vel, np.zeros((6, 3)), view, time=times)
        with xr.open_dataset(campaign.output_path(path, tmp_path / "geo")) as out:
            for variable, values in zip(LOCATION_OUTPUTS, want):
                assert_same_bits(out[variable.name].values, values, variable.name)


SCANNER_REFUSALS = [
    # (options, text of a view table file "views.txt" or None, message after "geonav
    #  make-granules: ")
    (["--scan-angles", "-40"], None, "--scan-angles: expected two finite numbers of degrees"),
    (["--scan-angles=-40,nan"], None, "--scan-angles: expected two finite numbers"),
    (["--scan-angles", "-40", "30", "--views", "VIEWS"], "0 0 1\n", "not allowed with"),
    (["--samples", "5", "--views", "VIEWS"], "0 0 1\n",
     "--samples is for the demo's scanner or --scan-angles; the rows of --views are the samples"),
    (["--views", "VIEWS"], "0 0 1\n0 0.5\n", "--views VIEWS:2: expected three numbers (x, y, z "
                                             "of a view vector), got '0 0.5'"),
    (["--views", "VIEWS"], "0 0 1\n0 0 0\n", "--views VIEWS:2: the view vector is zero"),
    (["--views", "VIEWS"], "0 inf 1\n", "--views VIEWS:1: the view vector (0.0, inf, 1.0) is "
                                        "not finite"),
    (["--views", "VIEWS"], "# nothing\n", "--views VIEWS: holds no view vector"),
    (["--views", "MISSING"], None, "--views MISSING: cannot read: No such file or directory"),
]


@pytest.mark.parametrize("options, table, message", SCANNER_REFUSALS)
def test_a_scanner_that_cannot_be_made_exits_2_and_writes_nothing(tmp_path, options, table,
                                                                  message):
    views = tmp_path / "views.txt"
    if table is not None:
        views.write_text(table)
    names = {"VIEWS": str(views), "MISSING": str(tmp_path / "missing.txt")}
    options = [names.get(option, option) for option in options]
    for key, value in names.items():
        message = message.replace(key, value)
    out = tmp_path / "out"
    run = run_cli("make-granules", 1, "--out", out, "--lines", 3, *options)
    assert run.returncode == 2, run.stderr
    assert message in run.stderr, run.stderr
    assert not out.exists()


def test_view_tables_in_npy_are_checked_as_text_tables_are(tmp_path):
    cases = [(np.zeros((3, 2)), "holds an array of shape (3, 2), expected (samples, 3)"),
             (np.array([["a", "b", "c"]]), "holds an array of dtype <U1, expected real numbers"),
             (np.array([[0.0, 0.0, 1.0], [np.nan, 0.0, 1.0]]), "row 1: the view vector"),
             (np.zeros((0, 3)), "holds no view vector")]
    for table, reason in cases:
        path = tmp_path / "views.npy"
        np.save(path, table)
        with pytest.raises(ValueError) as error:
            granules.read_view_table(path)
        assert str(error.value).startswith(f"{path}: {reason}"), str(error.value)
    (tmp_path / "pickled.npy").write_bytes(b"\x93NUMPY not really")
    with pytest.raises(ValueError, match="cannot read as a .npy array"):
        granules.read_view_table(tmp_path / "pickled.npy")
