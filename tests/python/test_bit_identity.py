"""Every function against the C routines called directly, to the last bit.

The reference is the built libgeonav through ctypes, one element per call;
the package must give the same bits on whole arrays, non-finite inputs
included, and NaN exactly where it promises to depart from the C routine.
"""

import os
import subprocess
import sys

import numpy as np
import pytest

import geonav
from conftest import F3, orbit_states, same_bits, scan_views

NAN = np.float32(np.nan)
INF = np.float32(np.inf)


def split(t):
    y, d, s = geonav.year_day_seconds(t)
    return int(y), int(d), float(s)


def compass(azimuth):
    """A C azimuth (-180..180) as the package returns it: 360 added in double to a negative one."""
    value = float(azimuth)
    return np.float32(value + 360.0 if value < 0.0 else value)


AZIMUTHS = [k for k, name in enumerate(geonav.Location._fields) if name.endswith("azimuth")]


def reference_location(reference, sun, pos, vel, attitude, views, meets):
    orient = reference.orient(pos, vel, attitude)
    rows = []
    for view, hit in zip(views, meets):
        values = list(reference.geonav(sun, pos, view, orient))
        for k in AZIMUTHS:
            values[k] = compass(values[k])
        rows.append(values if hit else [np.nan] * 6)
    return np.array(rows, dtype=np.float32).T  # six outputs x samples


def test_locate_with_sun_matches_nav_get_geonav(reference, scan):
    sun = np.array([[0.3, 0.9, 0.3]] * len(scan["pos"]), dtype=np.float32)
    got = geonav.locate(scan["pos"], scan["vel"], scan["attitude"], scan["view"], sun=sun)
    for i in range(len(scan["pos"])):
        want = reference_location(reference, sun[i], scan["pos"][i], scan["vel"][i],
                                  scan["attitude"][i], scan["view"], scan["meets"])
        for k, name in enumerate(geonav.Location._fields):
            assert same_bits(getattr(got, name)[i], want[k]), (name, i)


def test_locate_with_time_uses_the_sun_of_each_line(reference, scan):
    got = geonav.locate(scan["pos"], scan["vel"], scan["attitude"], scan["view"],
                        time=scan["time"])
    for i, t in enumerate(scan["time"]):
        sun, _ = reference.l_sun(*split(t))
        want = reference_location(reference, sun, scan["pos"][i], scan["vel"][i],
                                  scan["attitude"][i], scan["view"], scan["meets"])
        for k, name in enumerate(geonav.Location._fields):
            assert same_bits(getattr(got, name)[i], want[k]), (name, i)


def test_locate_misses_and_positions_inside_the_earth():
    # One line from outside, one from inside the ellipsoid (near the centre),
    # one with a NaN position: the inside line is NaN throughout, the NaN line
    # is whatever the C routine makes of it (NaN), the outside line only NaN
    # at its samples past the limb, looking up, with a NaN or a zero view.
    pos, vel = orbit_states([10.0])
    positions = np.concatenate([pos, [[0.0, 0.0, 100.0]], [[np.nan, 0.0, 7000.0]]])
    views = np.concatenate([scan_views([0.0, -70.0, 180.0]),
                            [[np.nan, 0.0, 1.0], [0.0, 0.0, 0.0]]]).astype(np.float32)
    got = geonav.locate(positions, vel[0], [0, 0, 0], views, sun=[1, 0, 0])
    for name in geonav.Location._fields:
        out = getattr(got, name)
        assert np.isnan(out[0, 1:]).all(), name
        assert np.isnan(out[1]).all() and np.isnan(out[2]).all(), name
    assert np.isfinite(got.lon[0, 0]) and np.isfinite(got.sensor_zenith[0, 0])


def stored(azimuth):
    """compass, with a full turn (a tiny negative azimuth rounded up to 360) made 0."""
    turned = compass(azimuth)
    return np.float32(0.0) if turned == np.float32(360.0) else turned


def reference_lines(reference, sun, pos, vel, attitude, views):
    """The C routines per sample: nav_get_geonav where nav_view_meets_earth says the view
    meets the Earth (and the position is outside it), NaN elsewhere; six x lines x samples."""
    lib = reference.lib
    out = np.full((6, len(pos), len(views)), np.nan, dtype=np.float32)
    for i in range(len(pos)):
        if lib.nav_inside_earth(F3(*pos[i])):
            continue
        orient = reference.orient(pos[i], vel[i], attitude[i])
        for k, view in enumerate(views):
            if not lib.nav_view_meets_earth(orient[2], F3(*view)):
                continue
            values = reference.geonav(sun, pos[i], view, orient)
            out[:, i, k] = [stored(v) if n in AZIMUTHS else v for n, v in enumerate(values)]
    return out


# States and views where the miss test is close: spacecraft from a metre above the ground to
# far away and just inside it, views about the limb (grazing from both sides), straight down,
# up, away, zero, tiny and long, NaN; a line of more samples than the line pass takes
# at once and not a whole number of vectors, so that every remainder is crossed.
def hard_geometry():
    rng = np.random.default_rng(7)
    directions = rng.normal(size=(6, 3))
    directions /= np.linalg.norm(directions, axis=1)[:, None]
    radii = np.array([6378.138, 6356.8, 6379.0, 7083.0, 42164.0, 6378.0])
    pos = (directions * radii[:, None]).astype(np.float32)
    vel = np.cross(directions, [0.0, 0.0, 1.0]).astype(np.float32) * 7.5
    vel[np.all(vel == 0, axis=1)] = [7.5, 0, 0]
    attitude = rng.uniform(-5, 5, size=(6, 3)).astype(np.float32)
    limb = np.degrees(np.arcsin(6378.137 / 7083.0))
    angles = np.concatenate([limb + np.linspace(-0.01, 0.01, 600), rng.uniform(-180, 180, 600),
                             np.linspace(-90.0, 90.0, 97), [0.0, 90.0, 180.0, -180.0]])
    a = np.radians(angles)
    twist = rng.uniform(-1, 1, size=a.size)
    views = np.stack([twist * np.sin(a) * 0.1, np.sin(a), np.cos(a)], axis=-1)
    scale = rng.choice([1.0, 1e-30, 1e5, 3.0], size=a.size)
    views = (views * scale[:, None]).astype(np.float32)
    views[:4] = [[0, 0, 0], [np.nan, 0, 1], [0, 1e6, 1], [-0.0, -0.0, 1.0]]
    # A line whose sensor azimuth through the fifth view is a tiny negative value, -4.3e-7
    # degree, which a full turn rounds to 360 and so to 0.
    views[4] = [-0.2, 0.0, 1.0]
    pos = np.concatenate([pos, np.float32([[7078.0, 0.0, 0.0]])])
    vel = np.concatenate([vel, np.float32([[0.0, 0.0, 7.5]])])
    attitude = np.concatenate([attitude, np.float32([[0.0, 0.0, -3.9367816448]])])
    return pos, vel, attitude, views


def test_locate_matches_the_c_routines_where_the_miss_test_is_close(reference):
    pos, vel, attitude, views = hard_geometry()
    sun = np.float32([0.2, -0.9, 0.4])
    want = reference_lines(reference, sun, pos, vel, attitude, views)
    assert np.isnan(want[0]).any() and np.isfinite(want[0]).any()  # both kinds of sample
    assert want[5][-1, 4] == 0.0  # the azimuth a full turn makes 360
    got = geonav.locate(pos, vel, attitude, views, sun=np.tile(sun, (len(pos), 1)))
    for k, name in enumerate(geonav.Location._fields):
        assert same_bits(getattr(got, name), want[k]), name


@pytest.mark.parametrize("exact", [True, False])
def test_a_result_holds_nothing_of_an_earlier_call_of_its_size(exact):
    # Outputs of tens of megabytes, whose memory the module keeps once freed for the next
    # call that fits it: the second call, with lines inside the Earth and views past the
    # limb, must be what it is alone, here its lines geolocated two at a time (small
    # outputs, numpy's own memory).
    pos, vel = orbit_states(np.linspace(0.0, 120.0, 700))
    views = geonav.granules.demo_view_vectors(1354)
    wide = scan_views(np.linspace(-100.0, 100.0, 1354))
    inside = pos.copy()
    inside[::3] = [0.0, 0.0, 100.0]
    sun = np.float32([1.0, 0.0, 0.0])
    geonav.locate(pos, vel, [0, 0, 0], views, sun=sun, exact=exact)
    got = geonav.locate(inside, vel, [0, 0, 0], wide, sun=sun, exact=exact)
    pieces = [geonav.locate(inside[i:i + 2], vel[i:i + 2], [0, 0, 0], wide, sun=sun,
                            exact=exact) for i in range(0, len(pos), 2)]
    for name in geonav.Location._fields:
        want = np.concatenate([getattr(piece, name) for piece in pieces])
        assert same_bits(getattr(got, name), want), name


KEPT_MEMORY_PROBE = """
import numpy as np, geonav
pos = np.tile(np.float32([7000.0, 0.0, 0.0]), (400, 1))
vel = np.tile(np.float32([0.0, 7.5, 0.0]), (400, 1))
views = geonav.granules.demo_view_vectors(1000)
out = geonav.locate(pos, vel, [0, 0, 0], views, sun=[1.0, 0.0, 0.0])
owner = out.lon
while isinstance(owner, np.ndarray) and owner.base is not None:
    owner = owner.base
print(type(owner).__name__)
"""


@pytest.mark.parametrize("setting, owner", [(None, "PyCapsule"), ("64", "PyCapsule"),
                                            ("0", "ndarray")])
def test_kept_memory_follows_its_environment_variable(setting, owner):
    # 9.6 MB of outputs: kept memory (a capsule owns it) unless the variable says 0.
    env = {k: v for k, v in os.environ.items() if k != "GEONAV_KEPT_MEMORY_MB"}
    if setting is not None:
        env["GEONAV_KEPT_MEMORY_MB"] = setting
    run = subprocess.run([sys.executable, "-c", KEPT_MEMORY_PROBE], env=env,
                         capture_output=True, text=True, check=True)
    assert run.stdout.split()[-1] == owner


@pytest.mark.parametrize("setting", ["lots", "-1", "1.5", str((1 << 24) + 1)])
def test_a_bad_kept_memory_setting_is_refused_by_name(setting):
    env = dict(os.environ, GEONAV_KEPT_MEMORY_MB=setting)
    run = subprocess.run([sys.executable, "-c", "import geonav"], env=env,
                         capture_output=True, text=True)
    assert run.returncode != 0
    assert f"GEONAV_KEPT_MEMORY_MB={setting!r}" in run.stderr


def test_locate_views_per_line_match_shared_views(scan):
    shared = geonav.locate(scan["pos"], scan["vel"], scan["attitude"], scan["view"],
                           sun=[0.3, 0.9, 0.3])
    views = np.broadcast_to(scan["view"], (len(scan["pos"]),) + scan["view"].shape)
    per_line = geonav.locate(scan["pos"], scan["vel"], scan["attitude"], views,
                             sun=[0.3, 0.9, 0.3])
    for a, b in zip(shared, per_line):
        assert same_bits(a, b)


def test_orientation_matches_nav_gd_orient(reference, scan):
    pos = np.concatenate([scan["pos"], [[0, 0, 0], [np.nan, 1, 1], [0, 0, 7000]]]).astype(np.float32)
    vel = np.concatenate([scan["vel"], [[1, 0, 0], [1, 0, 0], [0, 0, 0]]]).astype(np.float32)
    attitude = np.zeros_like(pos)
    matrix, coef = geonav.orientation(pos, vel, attitude)
    for i in range(len(pos)):
        _, rows, c = reference.orient(pos[i], vel[i], attitude[i])
        assert same_bits(matrix[i], np.array([r[:] for r in rows], dtype=np.float32)), i
        assert same_bits(coef[i], np.array(c[:], dtype=np.float32)), i


POINTS = [  # lat, lon, alt
    (0.0, 0.0, 0.0), (90.0, 0.0, 0.0), (-90.0, 45.0, 1.0), (45.5, -120.25, 705.0),
    (12.3, 179.99, -0.5), (float("nan"), 0.0, 0.0), (0.0, float("nan"), 0.0),
]


def test_position_matches_nav_get_pos(reference):
    lat, lon, alt = (np.array(c, dtype=np.float32) for c in zip(*POINTS))
    got = geonav.position(lon, lat, alt)
    want = np.array([reference.nav_get_pos(*p) for p in zip(lat, lon, alt)], dtype=np.float32)
    assert same_bits(got, want)


@pytest.mark.parametrize("which", [[1] * 7, [1, 1, 3, 3, 3, 1, 1], [0, 1, 2, 3, 4, 0, 1]],
                         ids=["one position", "runs", "each its own"])
def test_view_angles_match_get_zenaz(reference, scan, which):
    lat, lon, _ = (np.array(c, dtype=np.float32) for c in zip(*POINTS))
    pos = scan["pos"][which]
    zenith, azimuth = geonav.view_angles(pos, lon, lat)
    # No direction without a zenith: NaN, where the C routine gives 0 for a NaN point.
    want = np.array([(z, compass(a) if z == z else np.nan) for z, a in
                     (reference.get_zenaz(p, a, b) for p, a, b in zip(pos, lon, lat))],
                    dtype=np.float32)
    assert same_bits(zenith, want[:, 0]) and same_bits(azimuth, want[:, 1])


# Repeats side by side and apart, and two times of one day key of the
# nutation cache (it turns at noon) hours apart.
TIMES = np.array(["2024-06-01T10:00:00", "2024-06-01T10:00:00", "2024-06-01T01:00:00",
                  "1999-12-31T23:59:59.999",
                  "2000-01-01T12:00:00", "2031-07-15T00:00:00.000001", "NaT",
                  "2024-06-01T10:00:00"], dtype="datetime64[us]")


def test_sun_angles_match_sunangs_from_an_empty_cache(reference):
    lon = np.array([0.0, 10.0, 10.0, -179.5, 45.0, 90.0, 0.0, np.nan], dtype=np.float32)
    lat = np.array([45.0, -30.0, -30.0, 89.9, 0.0, -90.0, 0.0, 0.0], dtype=np.float32)
    zenith, azimuth = geonav.sun_angles(TIMES, lon, lat)
    for i, t in enumerate(TIMES):
        year, day, sec = split(t)
        hours = np.float32(sec / 3600.0)
        want_zenith, want_azimuth = reference.sunangs(year, day, hours, lon[i], lat[i])
        if np.isnat(t) or np.isnan(want_zenith):  # no Sun or no point: NaN, not the C's 0
            want_azimuth = np.nan
        assert same_bits(zenith[i], np.float32(want_zenith)), i
        assert same_bits(azimuth[i], compass(want_azimuth)), i


def test_sun_angles_are_those_of_the_first_call_of_a_fresh_process():
    # The day-cached routine, called once in a new process, starts from the
    # empty cache: the package must give its bits for any time.
    t = np.datetime64("2031-07-15T17:45:12.25")
    year, day, sec = split(t)
    hours = np.float32(sec / 3600.0)
    code = (
        "import ctypes, os, sys\n"
        "lib = ctypes.CDLL(os.environ['GEONAV_LIBRARY'])\n"
        "z, a = ctypes.c_float(), ctypes.c_float()\n"
        f"args = [ctypes.c_int({year}), ctypes.c_int({day}), ctypes.c_float({float(hours)!r}),\n"
        "        ctypes.c_float(-20.5), ctypes.c_float(33.25)]\n"
        "lib.sunangs_(*[ctypes.byref(x) for x in args], ctypes.byref(z), ctypes.byref(a))\n"
        "print(repr(z.value), repr(a.value))\n"
    )
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=60, check=True)
    zenith, azimuth = geonav.sun_angles(t, -20.5, 33.25)
    assert run.stdout.split() == [repr(float(zenith)), repr(float(azimuth))]


@pytest.mark.parametrize("frame", ["earth_fixed", "inertial"])
def test_sun_vector_float_matches_the_c_routines(reference, frame):
    unit, distance = geonav.sun_vector(TIMES, frame=frame)
    call = reference.l_sun if frame == "earth_fixed" else reference.sun2000
    for i, t in enumerate(TIMES):
        want_unit, want_distance = call(*split(t))
        assert same_bits(unit[i], want_unit) and same_bits(distance[i], want_distance), i


@pytest.mark.parametrize("frame", ["earth_fixed", "inertial"])
def test_sun_vector_double_narrows_to_the_float_result(frame):
    # Both template instances work in double and narrow only what they
    # store, so the double results rounded to float are the float results.
    single, single_distance = geonav.sun_vector(TIMES, frame=frame, dtype=np.float32)
    double, distance = geonav.sun_vector(TIMES, frame=frame, dtype=np.float64)
    assert double.dtype == np.float64 and distance.dtype == np.float64
    assert same_bits(double.astype(np.float32), single)
    assert same_bits(distance.astype(np.float32), single_distance)
    assert not same_bits(double[:5], single[:5].astype(np.float64))


def test_calendar_helpers_match_the_c_routines(reference):
    dates = [(2000, 1, 1), (1901, 1, 1), (2100, 2, 28), (2024, 2, 29), (2024, 12, 31)]
    year, month, day = (np.array(c) for c in zip(*dates))
    jday = geonav.jd(year, month, day)
    assert jday.tolist() == [reference.jd(*d) for d in dates]
    days = np.array([2451545, 2415386, 2488128, 2488434, 2460000])
    assert [tuple(map(int, r)) for r in zip(*geonav.jddate(days))] == [
        reference.jddate(int(j)) for j in days]
    assert [tuple(map(int, r)) for r in zip(*geonav.jdate(days[:3]))] == [
        reference.jdate(int(j)) for j in days[:3]]
