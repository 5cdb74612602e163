"""The package refuses what the tool refuses, and passes NaN as a mask.

Each refusal is checked by its message (the function, the argument and the
value, a position by its length) and against the tool on the same record;
NaN, which the tool cannot be given, gives NaN in the package.  Then the
shape guard of locate: n scattered points given with a view of (n, 3) would
make an (n, n) result, refused before anything is allocated, while
``view[:, None, :]`` gives the one sample per line meant.
"""

import os
import pathlib
import subprocess

import numpy as np
import pytest

import geonav

TOOL = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR", "build")) / "tools" / "geonav" / "geonav"
T0 = np.datetime64("2024-06-01T10:00:00")
POS = np.array([7000.0, 0.0, 0.0])
VEL = np.array([0.0, 1.0, 7.4])
UP = np.array([[0.0, 0.0, 1.0]])


def state(pos=POS, vel=VEL, view=UP):
    return geonav.locate(pos, vel, [0, 0, 0], view, time=T0)


# The call, the message it must raise, and the tool's command and record refused alike
# (None where the tool has no such input).
# clang-format off
REFUSED = [
    (lambda: geonav.position(0.0, 91.0), r"^position: lat holds 91\.0, outside -90 to 90",
     ("pos", "0 91 0")),
    (lambda: geonav.position(-181.0, 0.0), r"^position: lon holds -181\.0, outside -180 to 360",
     ("pos", "-181 0 0")),
    (lambda: geonav.position(0.0, 0.0, 2e6), r"^position: alt holds 2000000\.0, outside",
     ("pos", "0 0 2e6")),
    (lambda: geonav.view_angles(POS, 0.0, [0.0, -91.0]),
     r"^view_angles: lat holds -91\.0 at index 1, outside -90 to 90", ("look", "7000 0 0 0 -91")),
    (lambda: geonav.view_angles(POS * 1e3, 0.0, 0.0),
     r"^view_angles: pos is \(7e\+06, 0, 0\), 7e\+06 km long: .* in metres",
     ("look", "7000000 0 0 0 0")),
    (lambda: geonav.view_angles(POS, 0.0, 0.0, height=-2e6), r"^view_angles: height holds",
     None),
    (lambda: geonav.sun_angles(T0, 400.0, 0.0), r"^sun_angles: lon holds 400\.0, outside",
     ("sun", "2024-06-01T10:00:00Z 400 0")),
    (lambda: geonav.sun_angles(T0, 0.0, np.inf), r"^sun_angles: lat holds inf, outside",
     ("sun", "2024-06-01T10:00:00Z 0 inf")),
    (lambda: state(pos=[[7000.0, 0, 0], [7e6, 0, 0]]),
     r"^locate: pos at index 1 is \(7e\+06, 0, 0\), 7e\+06 km long", None),
    (lambda: state(vel=VEL * 1e3), r"^locate: vel is \(0, 1000, 7400\): .* m/s", None),
    (lambda: state(view=[[0.0, 0.0, 2e6]]), r"^locate: view at index 0 is \(0, 0, 2e\+06\)",
     ("locate", "0 0 2e6")),
]
# clang-format on


@pytest.mark.parametrize("call, message, tool", REFUSED, ids=[m for _, m, _ in REFUSED])
def test_refusals_name_the_value_as_the_tool_refuses_it(call, message, tool):
    with pytest.raises(ValueError, match=message):
        call()
    if tool is None:
        return
    command, record = tool
    options = []
    if command == "locate":
        options = ["--pos", "7000,0,0", "--vel", "0,1,7.4", "--time", "2024-06-01T10:00:00Z"]
    run = subprocess.run([str(TOOL), command, *options], input=record + "\n",
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 1 and run.stdout.startswith("ERROR:"), (run.stdout, run.stderr)


def test_the_tool_refuses_a_spacecraft_inside_the_ellipsoid_that_locate_masks():
    run = subprocess.run([str(TOOL), "locate", "--pos", "1000,0,2000", "--vel", "0,1,7.4",
                          "--time", "2024-06-01T10:00:00Z"], input="0 0 1\n",
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 2 and "inside the Earth's ellipsoid" in run.stderr


def test_the_edges_of_each_range_are_served():
    assert np.isfinite(geonav.position([-180.0, 360.0], [-90.0, 90.0], [-1e6, 1e6])).all()
    assert np.isfinite(geonav.view_angles([1e6, -1e6, 1e6], 360.0, -90.0).zenith)
    assert np.isfinite(geonav.sun_angles(T0, -180.0, 90.0).zenith)
    assert np.isfinite(state(vel=[0.0, 0.0, 1e3], view=[[0.0, 0.0, 1e6]]).lon).all()


NAN = float("nan")
MASKS = [
    ("position lat", lambda: geonav.position(0.0, NAN)),
    ("position alt", lambda: geonav.position(0.0, 0.0, NAN)),
    ("view_angles pos", lambda: geonav.view_angles([NAN, 0.0, 7000.0], 0.0, 0.0)),
    ("view_angles lat", lambda: geonav.view_angles(POS, 0.0, NAN)),
    ("view_angles height", lambda: geonav.view_angles(POS, 0.0, 0.0, NAN)),
    ("sun_angles lon", lambda: geonav.sun_angles(T0, NAN, 0.0)),
    ("sun_angles height", lambda: geonav.sun_angles(T0, 0.0, 0.0, NAN)),
    ("locate pos", lambda: state(pos=[NAN, 0.0, 7000.0])),
    ("locate vel", lambda: state(vel=[NAN, 1.0, 7.4])),
    ("locate view", lambda: state(view=[[NAN, 0.0, 1.0]])),
    # Masks over arrays that the tool, answering one record, refuses.
    ("locate pos inside the ellipsoid", lambda: state(pos=[1000.0, 0.0, 2000.0])),
    ("locate zero view", lambda: state(view=[[0.0, 0.0, 0.0]])),
]


@pytest.mark.parametrize("call", [c for _, c in MASKS], ids=[n for n, _ in MASKS])
def test_nan_is_a_mask_not_an_error(call):
    outputs = call()
    values = [outputs] if isinstance(outputs, np.ndarray) else list(outputs)
    assert all(np.isnan(v).all() for v in values)


# Arrays of many points are checked in one compiled pass (on the call's threads) before the
# value outside is looked for and named: the value at either end, or inside the last of the
# chunks a thread takes, of float32 and float64 arrays; just past each limit, and NaN where it
# is no mask.
MANY = 300_001
# clang-format off
REFUSED_AMONG_MANY = [
    ("lon", 0, 360.00002, np.float64, r"lon holds 360\.00002 at index 0, outside -180 to 360"),
    ("lon", MANY - 1, -180.5, np.float32, r"lon holds -180\.5 at index 300000, outside"),
    ("lat", 294_913, 90.000001, np.float64, r"lat holds 90\.000001 at index 294913, outside"),
    ("lat", 150_000, -np.inf, np.float32, r"lat holds -inf at index 150000, outside"),
    ("height", 7, np.nan, np.float64, None),  # NaN is a mask: no error
    ("height", 200_000, -1.5e6, np.float64, r"height holds -1500000\.0 at index 200000"),
]
# clang-format on


@pytest.mark.parametrize("workers", [1, 4])
@pytest.mark.parametrize("name, index, value, dtype, message", REFUSED_AMONG_MANY)
def test_a_value_outside_among_many_points_is_named(name, index, value, dtype, message,
                                                     workers):
    arrays = {"lon": np.linspace(-180.0, 360.0, MANY, dtype=dtype),
              "lat": np.linspace(-90.0, 90.0, MANY, dtype=dtype),
              "height": np.linspace(-1e6, 1e6, MANY, dtype=dtype)}
    arrays[name][index] = value
    for exact in (True, False):
        def call():
            return geonav.sun_angles(T0, arrays["lon"], arrays["lat"], arrays["height"],
                                     exact=exact, workers=workers)
        if message is None:
            zenith, azimuth = call()
            assert np.isnan(zenith[index]) and np.isnan(azimuth[index])
            assert not np.isnan(np.delete(zenith, index)).any()
        else:
            with pytest.raises(ValueError, match="^sun_angles: " + message):
                call()


def test_a_dask_block_is_refused_when_computed_and_a_numpy_argument_at_once():
    da = pytest.importorskip("dask.array")
    lazy = geonav.view_angles(da.from_array(np.array([POS, POS * 1e3]), chunks=(1, 3)), 0.0, 0.0)
    # (the index is the block's own)
    with pytest.raises(ValueError, match=r"view_angles: pos at index 0 is \(7e\+06, 0, 0\)"):
        lazy.zenith.compute()
    with pytest.raises(ValueError, match=r"view_angles: lat holds 95\.0"):
        geonav.view_angles(da.from_array(np.array([POS]), chunks=(1, 3)), 0.0, 95.0)


# ---------------------------------------------------------------------------
# One sample per line
# ---------------------------------------------------------------------------


def scattered(n):
    rng = np.random.default_rng(7)
    angle = rng.uniform(0, 2 * np.pi, n)
    pos = np.stack([7078.0 * np.cos(angle), 7078.0 * np.sin(angle), np.zeros(n)], axis=-1)
    vel = np.stack([-np.sin(angle), np.cos(angle), np.full(n, 7.4)], axis=-1)
    view = np.stack([rng.uniform(-0.5, 0.5, n), rng.uniform(-0.5, 0.5, n), np.ones(n)], axis=-1)
    times = T0 + np.arange(n) * np.timedelta64(100, "ms")
    return pos, vel, view, times


def test_one_sample_per_line_is_the_diagonal_of_the_outer_product():
    pos, vel, view, times = scattered(40)
    outer = geonav.locate(pos, vel, [0, 0, 0], view, time=times)
    points = geonav.locate(pos, vel, [0, 0, 0], view[:, None, :], time=times)
    for a, b in zip(points, outer):
        assert a.shape == (40, 1)
        assert np.array_equal(a[:, 0], np.diagonal(b), equal_nan=True)


@pytest.mark.parametrize("exact", [True, False])
def test_an_outer_product_beyond_the_memory_is_refused_naming_the_shapes(exact):
    n = 400_000  # 6 x n x n float32: 3.8 TB
    pos, vel, view, times = scattered(n)
    with pytest.raises(ValueError, match=r"^locate: pos of shape \(400000, 3\) and view of shape "
                                         r"\(400000, 3\) make 6 outputs of shape "
                                         r"\(400000, 400000\).*view\[:, None, :\]"):
        geonav.locate(pos, vel, [0, 0, 0], view, time=times, exact=exact)
    few = geonav.locate(pos[:3], vel[:3], [0, 0, 0], view[:3, None, :], time=times[:3])
    assert few.lon.shape == (3, 1)
