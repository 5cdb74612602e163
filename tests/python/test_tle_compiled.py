"""The element set and its states through the library's compiled parser and SGP4/SDP4.

The parser's refusals by line, field and columns; the elements and states against python3-sgp4
(an oracle only: called, never needed by the package) for a low, a half-day resonant and a
geostationary orbit; the Earth-fixed states bit for bit whatever the threads, dask chunks and
Earth orientations per time; the first failing time named whatever the blocks; and the package,
a TLE granule's making and its campaign run in a process where python3-sgp4 cannot be imported.
"""

import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import geonav

sgp4_api = pytest.importorskip("sgp4.api")


def with_checksum(line):
    total = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(total % 10)


# A sun-synchronous orbit about 830 km up; a Molniya orbit (half-day resonance) and a
# geostationary one (one-day resonance), both deep space.  Epochs 2024-06-01 12:00 UTC.
LOW = ("1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998",
       "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280")
MOLNIYA = (with_checksum("1 40296U 14069A   24153.50000000  .00000120  00000-0  10000-3 0  9990"),
           with_checksum("2 40296  63.4012 312.5044 7104221 270.1234  15.6789  2.00612345 70000"))
GEOSTATIONARY = (
    with_checksum("1 26038U 00011A   24153.50000000 -.00000120  00000-0  00000+0 0  9990"),
    with_checksum("2 26038   0.0321 266.1230 0002345 121.4567 238.9876  1.00271234 89010"))
ORBITS = {"low": LOW, "molniya": MOLNIYA, "geostationary": GEOSTATIONARY}
EPOCH = np.datetime64("2024-06-01T12:00:00", "us")
# A drag term that brings the low orbit down within hours.
DECAYING = (with_checksum(LOW[0].replace("41233-4", "90000+0")),
            with_checksum(LOW[1].replace("14.21612345", "15.90000000")))
ORIENTATION = {"dut1": -0.153, "xp": 0.0127, "yp": 0.3811}


def julian(times):
    days = times.astype("datetime64[D]")
    return ((days.astype(np.int64) + 2440587.5).astype(float),
            (times - days) / np.timedelta64(1, "D"))


def spread_times(n, days=3.0):
    """n times over `days` around the epoch, not on round seconds."""
    offsets = np.linspace(-days, days, n) * 86400e6 + 0.37
    return EPOCH + offsets.astype(np.int64).astype("timedelta64[us]")


# ---------------------------------------------------------------------------
# The parser's refusals
# ---------------------------------------------------------------------------

L1, L2 = LOW
# One fault a row: the lines, then what the message must say.
FAULTS = [
    ("short line", L1, L2[:60], r"^line2 is not line 2 of a TLE .*it has 60 characters"),
    ("line number", L1, "3" + L2[1:], r"^line2 is not line 2 of a TLE .*column 1 holds '3'"),
    ("separator", with_checksum(L1[:8] + "X" + L1[9:]), L2,
     r"^line1 has a separator \(a column that must be blank\) of 'X' in column 9"),
    ("epoch day", with_checksum(L1[:20] + "x" + L1[21:]), L2,
     r"^line1 has an epoch day of 'x53.50000000' in columns 21-32"),
    ("inclination beyond 180", L1, with_checksum(L2[:8] + "180.5000" + L2[16:]),
     r"^line2 has an inclination of '180.5000' in columns 9-16"),
    ("not ASCII", L1, with_checksum(L2[:27] + "\u00e9" + L2[28:]),
     r"^line2 has an eccentricity of '0\?01384' in columns 27-33"),
    ("checksum", L1, L2[:68] + "1", r"^line2 fails its checksum \(last digit '1', .* give 0"),
    ("two satellites", L1, with_checksum(L2[:2] + "59052" + L2[7:]),
     r"^line1 and line2 are of different satellites \(59051 and 59052\)"),
]


@pytest.mark.parametrize("what, line1, line2, message", FAULTS, ids=[f[0] for f in FAULTS])
def test_a_tle_is_refused_by_its_line_field_and_columns(what, line1, line2, message):
    with pytest.raises(ValueError, match=message):
        geonav.orbit.Tle(line1, line2)


def test_a_file_names_the_line_of_a_field_fault(tmp_path):
    path = tmp_path / "sets.tle"
    path.write_text(f"SAT\n{L1}\n{with_checksum(L2[:8] + '180.5000' + L2[16:])}\n")
    with pytest.raises(ValueError, match=r"sets.tle:3: line2 has an inclination"):
        geonav.orbit.Tle.read(path)


# ---------------------------------------------------------------------------
# Elements and states against python3-sgp4
# ---------------------------------------------------------------------------


@pytest.mark.parametrize("orbit", list(ORBITS) + ["alpha-5"])
def test_the_elements_are_those_python3_sgp4_reads(orbit):
    lines = ORBITS.get(orbit) or (with_checksum(L1[:2] + "E1234" + L1[7:]),
                                  with_checksum(L2[:2] + "E1234" + L2[7:]))
    tle = geonav.orbit.Tle(*lines)
    theirs = sgp4_api.Satrec.twoline2rv(*lines)
    assert tle.satellite == theirs.satnum
    assert tle.epoch_jd == (theirs.jdsatepoch, theirs.jdsatepochF)
    degrees = np.degrees([theirs.inclo, theirs.nodeo, theirs.argpo, theirs.mo])
    ours = [tle.inclination, tle.raan, tle.argument_of_perigee, tle.mean_anomaly]
    assert ours == pytest.approx(degrees, rel=1e-14, abs=1e-12)
    assert tle.eccentricity == theirs.ecco and tle.bstar == theirs.bstar
    assert tle.deep_space == (orbit in ("molniya", "geostationary"))


@pytest.mark.parametrize("orbit", list(ORBITS))
def test_teme_states_agree_with_python3_sgp4_within_a_millimetre(orbit):
    tle = geonav.orbit.Tle(*ORBITS[orbit])
    times = spread_times(500, days=10.0)
    ours = tle.propagate(times)
    whole, fraction = julian(times)
    errors, r, v = sgp4_api.SatrecArray([sgp4_api.Satrec.twoline2rv(*ORBITS[orbit])]).sgp4(
        whole, fraction)
    assert not errors.any()
    assert np.abs(ours.pos - r[0]).max() < 1e-6
    assert np.abs(ours.vel - v[0]).max() < 1e-9
    assert ours.pos.dtype == np.float64 and ours.pos.shape == (500, 3)


def test_earth_fixed_states_are_the_teme_ones_turned_bit_for_bit():
    tle = geonav.orbit.Tle(*MOLNIYA)
    times = spread_times(200)
    teme = tle.propagate(times)
    turned = geonav.orbit.teme_to_ecef(times, teme.pos, teme.vel, **ORIENTATION)
    states = tle.states(times, **ORIENTATION)
    near = times[np.abs(times - EPOCH) < np.timedelta64(7, "D")]
    located = geonav.orbit.from_tle(tle, near, **ORIENTATION)
    for got, want in ((states, turned), (located, tle.states(near, **ORIENTATION))):
        assert got.pos.tobytes() == want.pos.tobytes()
        assert got.vel.tobytes() == want.vel.tobytes()


# ---------------------------------------------------------------------------
# The same bits whatever the threads, chunks and orientations per time
# ---------------------------------------------------------------------------


def test_states_are_bit_identical_across_workers_chunks_and_dask_threads():
    da = pytest.importorskip("dask.array")
    dask = pytest.importorskip("dask")
    tle = geonav.orbit.Tle(*LOW)
    # Enough times for the compiled loop to split them among threads.
    times = spread_times(50000, days=0.5)
    reference = tle.states(times, **ORIENTATION)
    for workers in (2, 3, -1):
        other = tle.states(times, workers=workers, **ORIENTATION)
        assert other.pos.tobytes() == reference.pos.tobytes()
        assert tle.propagate(times, workers=workers).vel.tobytes() == \
            tle.propagate(times).vel.tobytes()
    granule = times[:2030]
    eager = geonav.orbit.from_tle(tle, granule, **ORIENTATION)
    for chunks, threads in ((1, 4), (7, 1), (500, 8), (2030, 2)):
        with dask.config.set(scheduler="threads", num_workers=threads):
            lazy = geonav.orbit.from_tle(tle, da.from_array(granule, chunks=chunks),
                                         **ORIENTATION)
            pos, vel = dask.compute(lazy.pos, lazy.vel)
        assert pos.tobytes() == eager.pos.tobytes() and vel.tobytes() == eager.vel.tobytes()


def test_an_orientation_per_time_gives_the_bits_of_one_call_per_time():
    tle = geonav.orbit.Tle(*LOW)
    times = spread_times(12, days=0.2)
    # Runs of one orientation, a change inside a run, and -0.0 beside 0.0.
    dut1 = np.array([0.1, 0.1, 0.1, -0.2, -0.2, 0.0, -0.0, 0.0, 0.3, 0.3, 0.3, 0.3])
    xp = np.array([0.0] * 9 + [0.2, 0.2, 0.0])
    states = tle.states(times, dut1=dut1, xp=xp, yp=0.3)
    for k in range(times.size):
        one = tle.states(times[k:k + 1], dut1=dut1[k], xp=xp[k], yp=0.3)
        assert states.pos[k].tobytes() == one.pos[0].tobytes(), k
        assert states.vel[k].tobytes() == one.vel[0].tobytes(), k


# ---------------------------------------------------------------------------
# Failures
# ---------------------------------------------------------------------------


def test_the_first_time_that_fails_is_named_whatever_the_blocks():
    tle = geonav.orbit.Tle(*DECAYING)
    times = EPOCH + np.arange(0, 40000) * np.timedelta64(1, "s")
    whole, fraction = julian(times)
    (errors,), _, _ = sgp4_api.SatrecArray([sgp4_api.Satrec.twoline2rv(*DECAYING)]).sgp4(
        whole, fraction)
    first = int(np.flatnonzero(errors)[0])
    for call in (lambda **k: tle.propagate(times, **k), lambda **k: tle.states(times, **k)):
        for workers in (1, 4):
            with pytest.raises(ValueError, match=rf"SGP4 failed at times\[{first}\] = "
                               rf"{times[first]}, the first time that failed: .*"
                               rf"\(SGP4 error {int(errors[first])}\)"):
                call(workers=workers)
    before = tle.propagate(times[:first])
    assert np.isfinite(before.pos).all()
    with pytest.raises(ValueError, match=r"Tle.states: times\[1\] is NaT"):
        tle.states(np.array([EPOCH, "NaT"], dtype="datetime64[us]"))
    with pytest.raises(ValueError, match=r"Tle.states: dut1"):
        tle.states(times[:3], dut1=5.0)


# ---------------------------------------------------------------------------
# Without python3-sgp4
# ---------------------------------------------------------------------------

# Installed first on the path of every process started with it (the campaign's Dask workers
# among them): `import sgp4` fails as it would where python3-sgp4 is not installed.
HIDE_SGP4 = textwrap.dedent("""\
    import sys

    class _NoSgp4:
        def find_spec(self, name, path=None, target=None):
            if name == "sgp4" or name.startswith("sgp4."):
                raise ModuleNotFoundError(f"No module named {name!r}", name=name)
            return None

    sys.meta_path.insert(0, _NoSgp4())
    """)

WITHOUT_SGP4 = textwrap.dedent("""\
    import sys
    import numpy as np
    try:
        import sgp4  # noqa: F401
    except ImportError:
        pass
    else:
        sys.exit("sgp4 is importable")
    import geonav
    tle = geonav.orbit.Tle.read(sys.argv[1])[0]
    times = np.datetime64("2024-06-01T13:00:00", "us") + np.arange(3) * np.timedelta64(1, "s")
    state = geonav.orbit.from_tle(tle, times, dut1=-0.153)
    np.save(sys.argv[2], np.concatenate([state.pos, state.vel]))
    assert "sgp4" not in sys.modules
    """)


def test_the_package_granules_and_campaign_run_without_python3_sgp4(tmp_path):
    pytest.importorskip("xarray")
    pytest.importorskip("distributed")
    hook = tmp_path / "hook"
    hook.mkdir()
    (hook / "sitecustomize.py").write_text(HIDE_SGP4)
    tle = tmp_path / "sat.tle"
    tle.write_text("SAT\n" + "\n".join(LOW) + "\n")
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(hook), env.get("PYTHONPATH", "")])

    def run(*args):
        done = subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True,
                              env=env, timeout=300)
        assert done.returncode == 0, done.stderr
        return done

    script = tmp_path / "from_tle.py"
    script.write_text(WITHOUT_SGP4)
    run(script, tle, tmp_path / "states.npy")
    hidden = np.load(tmp_path / "states.npy")
    times = np.datetime64("2024-06-01T13:00:00", "us") + np.arange(3) * np.timedelta64(1, "s")
    here = geonav.orbit.from_tle(geonav.orbit.Tle(*LOW), times, dut1=-0.153)
    assert hidden.tobytes() == np.concatenate([here.pos, here.vel]).tobytes()

    run("-m", "geonav", "make-granules", 1, "--out", tmp_path / "in", "--lines", 12,
        "--samples", 8, "--tle", tle, "--start", "2024-06-01T13:00:00")
    inputs = sorted((tmp_path / "in").iterdir())
    assert len(inputs) == 1
    run("-m", "geonav", "geolocate", *inputs, "--out", tmp_path / "out", "--workers", 1)
    assert len(list((tmp_path / "out").iterdir())) == 1


# ---------------------------------------------------------------------------
# The Fortran example's table, from the package
# ---------------------------------------------------------------------------


def test_the_fortran_examples_table_is_that_of_from_tle_and_locate():
    """examples/tle_scan.f90 prints tests/examples/tle_scan.txt (a CTest test holds it to that);
    the package's from_tle and locate give the same table from the same TLE and times."""
    table = (os.path.join(os.path.dirname(__file__), "..", "examples", "tle_scan.txt"))
    with open(table) as f:
        rows = f.read().splitlines()[2:]
    seconds = 46800.0 + 1.5 * np.arange(5)
    times = np.datetime64("2024-06-01", "us") + (seconds * 1e6).astype(np.int64).astype(
        "timedelta64[us]")
    state = geonav.orbit.from_tle(*LOW, times, **ORIENTATION)
    angles = np.radians(np.linspace(-55.0, 55.0, 11))
    view = np.stack([np.zeros(11), np.sin(angles), np.cos(angles)], -1).astype(np.float32)
    location = geonav.locate(state.pos.astype(np.float32), state.vel.astype(np.float32),
                             np.zeros((5, 3), np.float32), view, time=times)
    pos = state.pos.astype(np.float32)
    ours = []
    for i in range(5):
        for k in range(0, 11, 5):
            ours.append(f"{i:4d} {seconds[i]:8.1f} {pos[i, 0]:12.5f} {pos[i, 1]:12.5f} "
                        f"{pos[i, 2]:12.5f} {k:6d} {location.lon[i, k]:11.5f} "
                        f"{location.lat[i, k]:10.5f} {location.sensor_zenith[i, k]:8.4f} "
                        f"{location.solar_zenith[i, k]:8.4f}")
    assert ours == rows
