"""The tool's inverse against geonav's Swath on the same swath table and the same granule file:
the same bits for points found and not, with a view table and with scan angles and attitude,
and the refusals of a bad table and of a TLE granule.  Run by CTest with the tool's path as the argument."""

import os
import subprocess
import sys
import tempfile

import numpy as np

import geonav
from geonav import orbit

TOOL = sys.argv[1]
LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"


def run(table, records, *options):
    return subprocess.run([TOOL, "inverse", "--granule", table, *options], input=records,
                          capture_output=True, text=True, timeout=60)


def swaths(lines=120, samples=90):
    times = np.datetime64("2024-06-01T12:30:00", "us") + \
        (np.arange(lines) * 147783).astype("timedelta64[us]")
    state = orbit.from_tle(LINE1, LINE2, times)
    angles = np.linspace(-55.0, 55.0, samples).astype(np.float32)
    # Attitude that drifts smoothly along the granule, as a platform's does.
    phase = np.linspace(0.0, 2.0 * np.pi, lines)[:, None]
    attitude = 0.05 * np.sin(phase + np.array([0.0, 1.0, 2.0]))
    yield geonav.Swath(pos=state.pos, vel=state.vel, attitude=attitude, scan_angles=angles,
                       along_track=1.5, times=times)
    yield geonav.Swath(pos=state.pos, vel=state.vel, view=geonav.scan.cross_track(angles),
                       times=times)


def check_bits_equal_python(work):
    rng = np.random.default_rng(9)
    for k, swath in enumerate(swaths()):
        table = os.path.join(work, f"swath{k}.txt")
        swath.write_table(table)
        # Points of the swath at heights, points off its scan, and the antipodes of some.
        line = rng.uniform(0.0, swath.lines - 1, 300)
        sample = rng.uniform(0.0, swath.samples - 1, 300)
        height = rng.uniform(0.0, 3000.0, 300)
        lon, lat = swath.locate(line, sample, height)
        lon = np.concatenate([lon, lon[:20] + 180.0, lon[20:40] + 40.0])
        lat = np.concatenate([lat, -lat[:20], lat[20:40]])
        height = np.concatenate([height, height[:40]])
        lon = np.where(lon > 180.0, lon - 360.0, lon)
        records = "".join(f"{x!r} {y!r} {h!r}\n" for x, y, h in zip(lon, lat, height))
        tool = run(table, records, "--exact")
        assert tool.returncode == 0, tool.stderr
        expected = swath.inverse(lon, lat, height)
        got = [row.split() for row in tool.stdout.splitlines()]
        assert len(got) == lon.size
        got_line = np.array([float(r[0]) for r in got])
        got_sample = np.array([float(r[1]) for r in got])
        got_status = np.array([int(r[2]) for r in got], dtype=np.int8)
        for printed, value in ((got_line, expected.line), (got_sample, expected.sample)):
            # nan prints as nan whatever its sign bit; every other value to the bit.
            assert (np.isnan(printed) == np.isnan(value)).all()
            answered = ~np.isnan(value)
            assert printed[answered].tobytes() == value[answered].tobytes()
        assert got_status.tobytes() == expected.status.tobytes()
        assert geonav.Inverse.FOUND in got_status and len(set(got_status)) >= 2


def check_bad_tables_are_refused_with_the_line(work):
    good = ["line 0 7000 -7.5 0 0 7.5 0", "line 2 7000 7.5 0 0 7.5 0", "scan -9", "scan 9"]
    cases = [
        (good[:1] + good[2:], "the swath needs at least 2 'line' entries"),
        ([good[1], good[0]] + good[2:], "the swath needs at least 2 'line' entries"),
        (good[:2] + ["scan 9", "scan -9", "scan 9"], "the scan needs at least 2"),
        (good + ["view 0 0 1"], "line 5: a swath has 'view' or 'scan' entries, not both"),
        (good + ["line 3 7000 8 0 0 7.5 0 0 0 0"], "line 5: every 'line' entry has the attitude"),
        (["line 0 7000 x 0 0 7.5 0"] + good[1:], "line 1: field 4 (y): 'x' is not a number"),
        (good + ["swath 1"], "line 5: field 1 (entry): 'swath' is none of line, view, scan"),
        (good[:2] + ["view 0 0 1", "view 0 0 -1"], "the scan needs at least 2"),
        (good + ["tilt 1", "tilt 2"], "line 6: the tilt is given twice"),
    ]
    for k, (rows, words) in enumerate(cases):
        table = os.path.join(work, f"bad{k}.txt")
        with open(table, "w") as out:
            out.write("\n".join(rows) + "\n")
        tool = run(table, "0 0\n")
        assert tool.returncode == 2 and tool.stdout == "", (rows, tool.stdout)
        assert f"geonav inverse: option --granule: {table}: " in tool.stderr, tool.stderr
        assert words in tool.stderr, (words, tool.stderr)
    missing = run(os.path.join(work, "none.txt"), "0 0\n")
    assert missing.returncode == 2 and "none.txt: cannot be read" in missing.stderr
    # A bad record is answered in its place; the records around it still are.
    table = os.path.join(work, "good.txt")
    with open(table, "w") as out:
        out.write("\n".join(good) + "\n")
    tool = run(table, "0 0\n0 91\n0 0 1\n")
    assert tool.returncode == 1
    assert tool.stdout.splitlines() == ["0.5000 0.5000 0",
                                        "ERROR: field 2 (latitude): 91 is outside -90..90",
                                        "0.5000 0.5000 0"]


def check_granule_files_equal_python(work):
    from geonav import granules

    demo = granules.make_granules(1, os.path.join(work, "demo"), lines=80, samples=60)[0]
    swath = geonav.Swath.from_granule(demo)
    rng = np.random.default_rng(12)
    lon, lat = swath.locate(rng.uniform(0, 79, 200), rng.uniform(0, 59, 200))
    lon = np.concatenate([lon, lon[:10] + 25.0])
    lat = np.concatenate([lat, lat[:10]])
    records = "".join(f"{x!r} {y!r}\n" for x, y in zip(lon, lat))
    tool = run(demo, records, "--exact")
    assert tool.returncode == 0, tool.stderr
    expected = swath.inverse(lon, lat)
    got = [row.split() for row in tool.stdout.splitlines()]
    for column, value in ((0, expected.line), (1, expected.sample)):
        printed = np.array([float(r[column]) for r in got])
        assert (np.isnan(printed) == np.isnan(value)).all()
        assert printed[~np.isnan(value)].tobytes() == value[~np.isnan(value)].tobytes()
    assert [int(r[2]) for r in got] == expected.status.tolist()
    # A granule that carries a TLE is refused with the way to its table.
    tle = granules.make_granules(1, os.path.join(work, "tle"), lines=10, samples=5,
                                 tle=(LINE1, LINE2),
                                 start=np.datetime64("2024-06-01T13:00"))[0]
    refused = run(tle, "0 0\n")
    assert refused.returncode == 2 and "carries its orbit as a TLE" in refused.stderr


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        check_bits_equal_python(work)
        check_bad_tables_are_refused_with_the_line(work)
        check_granule_files_equal_python(work)
    print("inverse: the tool's answers are the package's, bit for bit, from tables and granule "
          "files; bad tables refused")
