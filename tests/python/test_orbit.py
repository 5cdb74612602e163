"""Orbit input and scan geometry: from a TLE or a state table to ground points.

The frame routine against skyfield's TEME_to_ITRF; a scene of one scan line
against an independent chain (SGP4's TEME states turned with ERFA's mean
sidereal time and polar motion, the line of sight intersected in float64),
with the shifts of the usual mistakes for contrast; nadir points against
pyorbital; 60-s SGP4 tables read back; the error paths of every front end.
"""

import warnings

import numpy as np
import pytest

import geonav

erfa = pytest.importorskip("erfa")
sgp4_api = pytest.importorskip("sgp4.api")
sgp4lib = pytest.importorskip("skyfield.sgp4lib")

# A sun-synchronous orbit, 98.7 degrees, about 830 km up; epoch 2024-06-01 12:00 UTC.
LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"

# The library's Earth model and rotation rate.
A_KM = 6378.137
F = 1.0 / 298.257
B_KM = A_KM * (1.0 - F)
OMEGA = 7.29211585494e-05
ARCSEC = np.pi / (180.0 * 3600.0)
JD_UNIX = 2440587.5


def checksum(line):
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10


def with_checksum(line):
    return line[:68] + str(checksum(line))


def julian(times):
    days = times.astype("datetime64[D]")
    return (days.astype(np.int64) + JD_UNIX).astype(float), (times - days) / np.timedelta64(1, "D")


def sgp4_teme(times):
    satellite = sgp4_api.Satrec.twoline2rv(LINE1, LINE2)
    whole, fraction = julian(times)
    errors, r, v = sgp4_api.SatrecArray([satellite]).sgp4(whole, fraction)
    assert not errors.any()
    return r[0], v[0]


def test_the_tle_checksums_are_right():
    assert int(LINE1[68]) == checksum(LINE1) and int(LINE2[68]) == checksum(LINE2)


# ---------------------------------------------------------------------------
# The frame routine against skyfield
# ---------------------------------------------------------------------------

# UTC, UT1 - UTC (s), x_p and y_p (arc seconds) of the sizes the IERS gives.
FRAME_CASES = [
    ("1990-03-01T04:12:33", 0.3285, -0.1296, 0.1776),
    ("1999-12-31T23:59:59", 0.3554, 0.0434, 0.3778),
    ("2005-07-14T12:00:00", -0.5523, 0.0960, 0.4370),
    ("2016-11-02T18:45:10", -0.4051, 0.1651, 0.2896),
    ("2024-03-19T10:18:32", -0.1530, 0.0127, 0.3811),
    ("2030-01-01T00:00:01", 0.0, 0.25, 0.35),
]


@pytest.mark.parametrize("utc, dut1, xp, yp", FRAME_CASES)
def test_teme_to_ecef_matches_skyfield(utc, dut1, xp, yp):
    time = np.datetime64(utc, "us")
    whole, fraction = julian(time)
    # A realistic TEME state (the TLE's at its epoch); the frame does not
    # care where it came from.
    r, v = sgp4_teme(np.datetime64("2024-06-01T12:00:00", "us")[None])
    r, v = r[0], v[0]
    ours = geonav.orbit.teme_to_ecef(time, r, v, dut1=dut1, xp=xp, yp=yp)
    # skyfield takes the same two-part UT1 date (jd_ut1 and fraction_ut1) and
    # polar motion in radians; its velocity, in and out, is in km/day, and
    # what it returns is relative to the turning Earth, as ours is.
    theirs_r, theirs_v = sgp4lib.TEME_to_ITRF(whole, r, v * 86400.0, xp * ARCSEC, yp * ARCSEC,
                                              fraction + dut1 / 86400.0)
    assert np.abs(ours.pos - theirs_r).max() < 1e-6  # 1 mm
    assert np.abs(ours.vel - theirs_v / 86400.0).max() < 1e-7  # 0.1 mm/s


def test_sidereal_time_is_mean_not_apparent():
    time = np.datetime64("2024-03-19T10:18:32")
    whole, fraction = julian(time)
    mean = np.radians(geonav.orbit.sidereal_time(time, dut1=-0.153))
    assert abs(mean - erfa.gmst82(whole, fraction - 0.153 / 86400.0)) < 1e-12
    assert abs(mean - erfa.gst94(whole, fraction - 0.153 / 86400.0)) > 1e-5


# ---------------------------------------------------------------------------
# One scene: from_tle + locate against an independent chain
# ---------------------------------------------------------------------------

class Scene:
    """One scan line of a TLE at a time, with the Earth orientation of that day."""

    def __init__(self, name, line1, line2, time, dut1, xp, yp):
        self.name, self.line1, self.line2 = name, line1, line2
        self.time = np.datetime64(time, "ms")
        self.dut1, self.xp, self.yp = dut1, xp, yp


# UT1 - UTC and polar motion of the sizes the IERS gave on those days.  In
# mid-2020 the equation of the equinoxes is near its largest (about -1.05 s
# of time), in mid-2024 it is small (the Moon's node near 0 degrees).
SCENES = [
    Scene("2024", LINE1, LINE2, "2024-06-01T13:07:30.500", -0.153, 0.1012, 0.4123),
    Scene("2020", "1 45872U 20042A   20153.50000000  .00000045  00000-0  41233-4 0  9996",
          "2 45872  98.7213 212.9040 0001384  92.1530 267.9812 14.21612345 15282",
          "2020-06-01T12:41:02.250", -0.2291, 0.1466, 0.4466),
]
SCAN = np.array([-55.0, -40.0, -20.0, 0.0, 20.0, 40.0, 55.0])
TILT = 0.0


def earth_fixed(scene, r_teme, v_teme, mistake=None):
    """ERFA's chain from TEME to Earth-fixed, as the library means it, or with
    one of the usual mistakes."""
    whole, fraction = julian(scene.time)
    ut1 = fraction + (0.0 if mistake == "UT1 - UTC ignored" else scene.dut1) / 86400.0
    if mistake == "apparent sidereal time":
        theta = erfa.gst94(whole, ut1)
    else:
        theta = erfa.gmst82(whole, ut1)
    rz = erfa.rz(theta, np.eye(3))
    if mistake == "polar motion ignored":
        w = np.eye(3)
    else:
        w = erfa.pom00(scene.xp * ARCSEC, scene.yp * ARCSEC, 0.0)
    r_pef, v_pef = rz @ r_teme, rz @ v_teme
    if mistake != "inertial velocity":
        v_pef = v_pef - np.cross([0.0, 0.0, OMEGA], r_pef)
    return w @ r_pef, w @ v_pef


def reference_ground(r, v):
    """Ground lon, lat (degrees) of the scan from an Earth-fixed state, by ERFA
    and float64 numpy alone."""
    # The sensor frame: z to the geodetic nadir, y = z x (v + w x r), x = y x z:
    # the orbit frame follows the velocity with the Earth's rotation added back.
    lon0, lat0, _ = erfa.gc2gde(A_KM, F, r)
    z = -np.array([np.cos(lat0) * np.cos(lon0), np.cos(lat0) * np.sin(lon0), np.sin(lat0)])
    y = np.cross(z, v + np.cross([0.0, 0.0, OMEGA], r))
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    s, a = np.radians(SCAN), np.radians(TILT)
    views = np.stack([np.cos(s) * np.sin(a), np.sin(s), np.cos(s) * np.cos(a)], axis=-1)
    directions = views @ np.stack([x, y, z])
    # First crossing of r + t d with the ellipsoid.
    scale = np.array([1.0 / A_KM, 1.0 / A_KM, 1.0 / B_KM])
    p, d = r * scale, directions * scale
    qa = (d * d).sum(-1)
    qb = 2.0 * (d * p).sum(-1)
    qc = (p * p).sum() - 1.0
    t = (-qb - np.sqrt(qb * qb - 4.0 * qa * qc)) / (2.0 * qa)
    ground = r + t[:, None] * directions
    lon, lat = [], []
    for point in ground:
        e, phi, _ = erfa.gc2gde(A_KM, F, point)
        lon.append(np.degrees(e))
        lat.append(np.degrees(phi))
    return np.array(lon), np.array(lat)


def metres(lon1, lat1, lon2, lat2):
    """Distance between nearby points, metres (a local flat approximation)."""
    north = np.radians(lat1 - lat2) * 6371.0e3
    east = np.radians((lon1 - lon2 + 180.0) % 360.0 - 180.0) * 6371.0e3 * np.cos(np.radians(lat1))
    return np.hypot(north, east)


def locate_states(scene, pos, vel):
    views = geonav.scan.cross_track(SCAN, along_track=TILT)
    line = geonav.locate(np.float32(pos), np.float32(vel), [0.0, 0.0, 0.0], views,
                         time=scene.time)
    return line.lon, line.lat


@pytest.fixture(scope="module", params=SCENES, ids=[scene.name for scene in SCENES])
def scene(request):
    scene = request.param
    satellite = sgp4_api.Satrec.twoline2rv(scene.line1, scene.line2)
    whole, fraction = julian(scene.time)
    error, r_teme, v_teme = satellite.sgp4(whole, fraction)
    assert error == 0
    r_teme, v_teme = np.array(r_teme), np.array(v_teme)
    state = geonav.orbit.from_tle(scene.line1, scene.line2, scene.time, dut1=scene.dut1,
                                  xp=scene.xp, yp=scene.yp)
    lon, lat = locate_states(scene, state.pos, state.vel)
    reference = reference_ground(*earth_fixed(scene, r_teme, v_teme))
    scene.teme = (r_teme, v_teme)
    scene.reference = reference
    scene.error = metres(lon, lat, *reference)
    return scene


def test_from_tle_and_locate_match_the_independent_chain_within_10_m(scene):
    assert scene.error.max() < 10.0, scene.error


# Each mistake, with the least largest ground shift it causes on the scan
# line (metres) in the 2024 and the 2020 scene: apparent sidereal time moves
# the ground by the equation of the equinoxes (about 65 m and 450 m), the
# inertial velocity turns the orbit frame by up to 4 degrees of yaw, less at
# high latitude (50 km and 80 km at the 55-degree edge here), UT1 - UTC ignored moves it by about 0.47 km
# a second of time.  The library's path must stay far inside each.
MISTAKES = [
    ("apparent sidereal time", {"2024": 50.0, "2020": 400.0}),
    ("inertial velocity", {"2024": 40e3, "2020": 70e3}),
    ("UT1 - UTC ignored", {"2024": 30.0, "2020": 90.0}),
]


@pytest.mark.parametrize("mistake, at_least", MISTAKES, ids=[m[0] for m in MISTAKES])
def test_each_mistake_moves_the_ground_far_more_than_the_library_path_errs(scene, mistake,
                                                                          at_least):
    lon, lat = locate_states(scene, *earth_fixed(scene, *scene.teme, mistake))
    shift = metres(lon, lat, *scene.reference)
    print(f"{scene.name} {mistake}: {shift.max():.1f} m at most; library path "
          f"{scene.error.max():.2f} m at most")
    assert shift.max() > at_least[scene.name], shift
    assert shift.max() > 5.0 * scene.error.max(), (shift, scene.error)


def test_polar_motion_ignored_moves_the_ground_by_metres(scene):
    lon, lat = locate_states(scene, *earth_fixed(scene, *scene.teme, "polar motion ignored"))
    shift = metres(lon, lat, *scene.reference)
    print(f"{scene.name} polar motion ignored: {shift.max():.1f} m at most")
    assert 5.0 < shift.max() < 25.0, shift


# ---------------------------------------------------------------------------
# Nadir points against pyorbital
# ---------------------------------------------------------------------------


def test_nadir_points_agree_with_pyorbital_within_5_m():
    # pyorbital propagates with its own SGP4 and turns by the same IAU 1982
    # mean sidereal time, with no UT1 - UTC and no polar motion (so dut1 =
    # xp = yp = 0 here), and gives the geodetic sub-satellite point on WGS 84,
    # whose flattening differs from the library's in the seventh digit
    # (centimetres).  What is left is the float32 state of locate (0.5 m) and
    # the two SGP4 codes: about 2 m.
    orbital = pytest.importorskip("pyorbital.orbital")
    times = np.datetime64("2024-06-01T12:00:00") + np.arange(0, 6 * 3600, 397).astype(
        "timedelta64[s]")
    state = geonav.orbit.from_tle(LINE1, LINE2, times)
    nadir = geonav.locate(state.pos, state.vel, [0.0, 0.0, 0.0],
                          geonav.scan.cross_track([0.0]), time=times)
    satellite = orbital.Orbital("TEST", line1=LINE1, line2=LINE2)
    lon, lat, _ = satellite.get_lonlatalt(times.astype("datetime64[us]").astype(object))
    distance = metres(nadir.lon[:, 0], nadir.lat[:, 0], lon, lat)
    assert distance.max() < 5.0, distance


# ---------------------------------------------------------------------------
# Ephemeris tables of 60-s SGP4 states
# ---------------------------------------------------------------------------


@pytest.fixture(scope="module")
def table():
    start = np.datetime64("2024-06-01T13:00:00", "ms")
    table_times = start + np.arange(0, 31 * 60, 60).astype("timedelta64[s]")
    r, v = sgp4_teme(table_times)
    states = geonav.orbit.teme_to_ecef(table_times, r, v)
    # Arbitrary times over the whole table, its two ends included.
    offsets = np.concatenate([[0], np.sort(np.random.default_rng(21).uniform(0, 1800e3, 400)),
                              [1800e3]]).astype(np.int64)
    times = start + offsets.astype("timedelta64[ms]")
    r, v = sgp4_teme(times)
    truth = geonav.orbit.teme_to_ecef(times, r, v)
    return table_times, states, times, truth


# Velocities are compared looser than positions: SGP4's velocity is itself
# not the exact derivative of its position (they differ by about 1 cm/s).
@pytest.mark.parametrize("method, position_m, velocity_m_per_s", [
    ("hermite", 0.5, 0.05),
    ("lagrange", 0.01, 0.03),
])
def test_sixty_second_tables_read_back_within_bounds(table, method, position_m,
                                                     velocity_m_per_s):
    table_times, states, times, truth = table
    got = geonav.orbit.interpolate(table_times, states.pos,
                                   states.vel if method == "hermite" else None, times,
                                   method=method)
    position_error = np.linalg.norm(got.pos - truth.pos, axis=-1).max() * 1e3
    velocity_error = np.linalg.norm(got.vel - truth.vel, axis=-1).max() * 1e3
    print(f"{method}: {position_error:.3g} m, {velocity_error:.3g} m/s at most")
    assert position_error < position_m
    assert velocity_error < velocity_m_per_s
    # Linear interpolation of the same table would be off by kilometres.
    seconds = (times - table_times[0]) / np.timedelta64(1, "s")
    table_seconds = (table_times - table_times[0]) / np.timedelta64(1, "s")
    linear = np.stack([np.interp(seconds, table_seconds, states.pos[:, k]) for k in range(3)], -1)
    assert np.linalg.norm(linear - truth.pos, axis=-1).max() > 1.0


def test_interpolate_takes_seconds_as_well_as_datetimes(table):
    table_times, states, times, _ = table
    seconds = (times - table_times[0]) / np.timedelta64(1, "s")
    table_seconds = (table_times - table_times[0]) / np.timedelta64(1, "s")
    by_time = geonav.orbit.interpolate(table_times, states.pos, states.vel, times)
    by_seconds = geonav.orbit.interpolate(table_seconds, states.pos, states.vel, seconds)
    assert np.array_equal(by_time.pos, by_seconds.pos)
    shaped = geonav.orbit.interpolate(table_times, states.pos, states.vel,
                                      times[:400].reshape(20, 20))
    assert shaped.pos.shape == (20, 20, 3)
    assert np.array_equal(shaped.pos.reshape(400, 3), by_time.pos[:400])


# ---------------------------------------------------------------------------
# Error paths
# ---------------------------------------------------------------------------

START = np.datetime64("2024-06-01T12:00:00")
MONTH = START + np.arange(0, 30 * 86400, 3600).astype("timedelta64[s]")


def _sat_number_changed(line, number):
    return with_checksum(line[:2] + number + line[7:])


TLE_ERRORS = [
    ("wrong checksum", LINE1, LINE2[:68] + str((checksum(LINE2) + 1) % 10), "line2 fails its checksum"),
    ("cut line", LINE1, LINE2[:40], "line2 is not line 2"),
    ("lines swapped", LINE2, LINE1, "line1 is not line 1"),
    ("two satellites", LINE1, _sat_number_changed(LINE2, "59052"), "different satellites"),
    ("bad field", with_checksum(LINE1[:20] + "x" + LINE1[21:]), LINE2,
     "line1 has an epoch day of 'x53.50000000' in columns 21-32"),
    # A drag term that brings a low orbit down within hours: SGP4 fails, and
    # the message names the reason and the first time that failed.
    ("decaying orbit", with_checksum(LINE1.replace("41233-4", "90000+0")),
     with_checksum(LINE2.replace("14.21612345", "15.90000000")),
     r"SGP4 failed at times\[1\] = 2024-06-01T13:00:00.*(eccentricity|decayed)"),
]


@pytest.mark.parametrize("what, line1, line2, message", TLE_ERRORS, ids=[c[0] for c in TLE_ERRORS])
def test_from_tle_refuses_bad_element_sets_with_the_reason(what, line1, line2, message):
    with pytest.raises(ValueError, match=message):
        geonav.orbit.from_tle(line1, line2, MONTH)


def test_from_tle_refuses_what_is_not_a_tle_or_a_time():
    with pytest.raises(TypeError, match="line1 must be a str"):
        geonav.orbit.from_tle(None, LINE2, MONTH)
    with pytest.raises(TypeError, match="times"):
        geonav.orbit.from_tle(LINE1, LINE2, [1.0, 2.0])
    with pytest.raises(ValueError, match=r"times\[1\] is NaT"):
        geonav.orbit.from_tle(LINE1, LINE2, np.array([START, "NaT"], dtype="datetime64[s]"))


def _table(n=10):
    t = np.arange(n) * 60.0
    pos = np.stack([7000.0 * np.cos(t / 1000), 7000.0 * np.sin(t / 1000), t], -1)
    vel = np.stack([-7.0 * np.sin(t / 1000), 7.0 * np.cos(t / 1000), np.ones(n)], -1)
    return t, pos, vel


INTERPOLATION_ERRORS = [
    ("before the table", {"times": [-1.0]}, "hermite", r"times\[0\] lies outside the table"),
    ("after the table", {"times": [30.0, 540.5]}, "lagrange", r"times\[1\] lies outside"),
    ("NaN time", {"times": [np.nan]}, "hermite", "outside the table"),
    ("equal table times", {"t": np.array([0, 60, 60, 180, 240, 300, 360, 420, 480, 540.0])},
     "hermite", r"table_times\[2\] does not follow"),
    ("too few for Lagrange", {"n": 7}, "lagrange", "has 7 points; method 'lagrange' needs at least 8"),
    ("one point", {"n": 1}, "hermite", "needs at least 2"),
    ("Hermite without velocities", {"vel": None}, "hermite", "needs vel"),
    ("unknown method", {}, "spline", "method must be"),
    ("positions of another length", {"pos": np.zeros((9, 3))}, "lagrange", r"pos must have shape \(10, 3\)"),
]


@pytest.mark.parametrize("what, change, method, message", INTERPOLATION_ERRORS,
                         ids=[c[0] for c in INTERPOLATION_ERRORS])
def test_interpolate_refuses_with_a_named_reason(what, change, method, message):
    t, pos, vel = _table(change.get("n", 10))
    args = {"t": t, "pos": pos, "vel": vel, "times": [100.0]}
    args.update({k: v for k, v in change.items() if k != "n"})
    with pytest.raises(ValueError, match=message):
        geonav.orbit.interpolate(args["t"], args["pos"], args["vel"], args["times"],
                                 method=method)


def test_teme_to_ecef_names_bad_arguments():
    time = np.datetime64("2024-06-01T12:00")
    with pytest.raises(ValueError, match=r"r_teme must have shape \(\.\.\., 3\)"):
        geonav.orbit.teme_to_ecef(time, [1.0, 2.0], [0.0, 0.0, 0.0])
    with pytest.raises(TypeError, match="time"):
        geonav.orbit.teme_to_ecef(1.5, [7000.0, 0, 0], [0.0, 7.5, 0.0])
    with pytest.raises(ValueError, match="does not broadcast"):
        geonav.orbit.teme_to_ecef(np.array([time] * 3), np.zeros((2, 3)), np.zeros((2, 3)))


# ---------------------------------------------------------------------------
# Shapes and containers
# ---------------------------------------------------------------------------


def test_teme_to_ecef_broadcasts_and_runs_lazily_on_dask():
    da = pytest.importorskip("dask.array")
    times = START + np.arange(0, 600, 10).astype("timedelta64[s]")
    r, v = sgp4_teme(times)
    eager = geonav.orbit.teme_to_ecef(times, r, v, dut1=0.1, xp=0.2, yp=0.3)
    one_by_one = [geonav.orbit.teme_to_ecef(t, r[k], v[k], dut1=0.1, xp=0.2, yp=0.3)
                  for k, t in enumerate(times)]
    assert np.array_equal(eager.pos, np.stack([s.pos for s in one_by_one]))
    lazy = geonav.orbit.teme_to_ecef(da.from_array(times, chunks=7),
                                     da.from_array(r, chunks=(7, 3)),
                                     da.from_array(v, chunks=(7, 3)), dut1=0.1, xp=0.2, yp=0.3)
    assert lazy.pos.chunks[0][:2] == (7, 7)
    assert np.array_equal(lazy.pos.compute(), eager.pos)
    assert np.array_equal(lazy.vel.compute(), eager.vel)
    with pytest.raises(TypeError, match="r_teme has dtype complex128"):
        geonav.orbit.teme_to_ecef(times, da.from_array(r.astype(complex), chunks=(7, 3)), v)


def test_from_tle_keeps_the_shape_of_its_times_and_gives_float64():
    times = (START + np.arange(0, 120, 10).astype("timedelta64[s]")).reshape(3, 4)
    state = geonav.orbit.from_tle(LINE1, LINE2, times, dut1=-0.2)
    assert state.pos.shape == (3, 4, 3) and state.pos.dtype == np.float64
    flat = geonav.orbit.from_tle(LINE1, LINE2, times.reshape(-1), dut1=-0.2)
    assert np.array_equal(state.vel.reshape(-1, 3), flat.vel)
    da = pytest.importorskip("dask.array")
    lazy = geonav.orbit.from_tle(LINE1, LINE2, da.from_array(times.reshape(-1), chunks=5),
                                 dut1=-0.2)
    assert lazy.pos.chunks == ((5, 5, 2), (3,))
    assert np.array_equal(lazy.pos.compute(), flat.pos)
    assert np.array_equal(lazy.vel.compute(), flat.vel)


def test_cross_track_views_mirror_and_follow_the_scan_plane():
    angles = np.array([-55.0, -12.5, 0.0, 12.5, 55.0])
    for tilt in (0.0, 20.0):
        views = geonav.scan.cross_track(angles, along_track=tilt)
        assert views.dtype == np.float32 and views.shape == (5, 3)
        assert np.array_equal(views[::-1, 1], -views[:, 1])
        assert np.array_equal(views[::-1, [0, 2]], views[:, [0, 2]])
        expected = np.stack([np.cos(np.radians(angles)) * np.sin(np.radians(tilt)),
                             np.sin(np.radians(angles)),
                             np.cos(np.radians(angles)) * np.cos(np.radians(tilt))], -1)
        assert np.abs(views - expected).max() < 1e-7
    da = pytest.importorskip("dask.array")
    lazy = geonav.scan.cross_track(da.from_array(np.linspace(-55, 55, 100), chunks=30))
    assert lazy.shape == (100, 3)
    assert np.array_equal(lazy.compute(), geonav.scan.cross_track(np.linspace(-55, 55, 100)))
    with pytest.raises(TypeError, match="scan_angles"):
        geonav.scan.cross_track(["a", "b"])
    with pytest.raises(ValueError, match="along_track must be one number"):
        geonav.scan.cross_track(angles, along_track=[1.0, 2.0])


# ---------------------------------------------------------------------------
# The C example
# ---------------------------------------------------------------------------


def test_the_state_table_example_prints_what_the_python_path_gives():
    import os
    import pathlib
    import re
    import subprocess

    build = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR", "build"))
    source = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", "."))
    program = build / "examples" / "state_table"
    if not program.exists():
        pytest.skip("the examples are not built (GEONAV_BUILD_EXAMPLES=OFF)")
    run = subprocess.run([str(program)], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stdout + run.stderr
    text = (source / "examples" / "state_table.c").read_text()
    number = r"(-?[0-9.]+)"
    rows = re.findall(r"\{%s, \{%s, %s, %s\}, \{%s, %s, %s\}\}," % ((number,) * 7), text)
    table = np.array(rows, dtype=float)
    assert table.shape == (10, 7)
    first = np.datetime64("2024-06-01T13:05:00", "ms")
    table_times = first + (table[:, 0] * 1e3).astype("timedelta64[ms]")
    states = geonav.orbit.teme_to_ecef(table_times, table[:, 1:4], table[:, 4:7], dut1=-0.153,
                                       xp=0.1012, yp=0.4123)
    printed = np.array([line.split() for line in run.stdout.splitlines()[1:5]], dtype=float)
    got = geonav.orbit.interpolate(table[:, 0], states.pos, states.vel, printed[:, 1])
    assert np.abs(printed[:, 2:5] - got.pos).max() < 1e-6
    assert np.abs(printed[:, 5:8] - got.vel).max() < 1e-6
    assert "status 1, output untouched" in run.stdout


# ---------------------------------------------------------------------------
# The element set as one object
# ---------------------------------------------------------------------------


def test_a_tle_is_parsed_once_into_named_elements():
    tle = geonav.orbit.Tle(LINE1, LINE2 + "  ")
    assert tle == geonav.orbit.Tle.from_lines(LINE1, LINE2) and tle.line2 == LINE2
    assert tle.satellite == 59051 and tle.epoch == np.datetime64("2024-06-01T12:00:00", "us")
    assert (tle.inclination, tle.raan, tle.eccentricity) == pytest.approx((98.7213, 208.4521,
                                                                           0.0001384))
    assert (tle.argument_of_perigee, tle.mean_anomaly) == pytest.approx((92.1530, 267.9812))
    assert tle.mean_motion == pytest.approx(14.21612345) and tle.bstar == pytest.approx(4.1233e-5)
    text = repr(tle)
    assert "59051" in text and "2024-06-01T12:00:00" in text and "14.21612345" in text
    import pickle

    assert pickle.loads(pickle.dumps(tle)) == tle
    times = START + np.arange(0, 600, 60).astype("timedelta64[s]")
    by_object = geonav.orbit.from_tle(tle, times)
    by_lines = geonav.orbit.from_tle(LINE1, LINE2, times)
    assert np.array_equal(by_object.pos, by_lines.pos)
    with pytest.raises(TypeError, match=r"give \(tle, times\)"):
        geonav.orbit.from_tle(tle, LINE2, times)


def test_tle_read_takes_every_set_of_a_file_and_names_the_line_that_is_wrong(tmp_path):
    other = with_checksum(LINE1[:2] + "59052" + LINE1[7:]), \
        with_checksum(LINE2[:2] + "59052" + LINE2[7:])
    path = tmp_path / "sets.tle"
    path.write_text(f"SAT A\n{LINE1}\n{LINE2}\n\n{other[0]}\n{other[1]}\n")
    sets = geonav.orbit.Tle.read(path)
    assert [(t.name, t.satellite) for t in sets] == [("SAT A", 59051), (None, 59052)]
    path.write_text(f"{LINE1}\n{LINE2}\nSAT B\n{other[0]}\n{other[1][:60]}\n")
    with pytest.raises(ValueError, match=r"sets.tle:5: line2 is not line 2 of a TLE"):
        geonav.orbit.Tle.read(path)
    with pytest.raises(ValueError, match=r"none.tle: cannot read"):
        geonav.orbit.Tle.read(tmp_path / "none.tle")


# Mean motions that are not an orbit (a parse of SGP4 alone fails with ZeroDivisionError or
# TypeError on them), each refused by name.
@pytest.mark.parametrize("motion", ["0.00000000", "-1.0000000", "        .  "])
def test_a_tle_without_a_positive_mean_motion_is_refused_by_name(motion):
    line2 = with_checksum(LINE2[:52] + motion.rjust(11) + LINE2[63:])
    with pytest.raises(ValueError, match="line2 has a mean motion of"):
        geonav.orbit.from_tle(LINE1, line2, START)


# ---------------------------------------------------------------------------
# Times: none, any unit, far from the epoch or the table
# ---------------------------------------------------------------------------


def test_from_tle_of_no_times_gives_no_states_eagerly_and_lazily():
    empty = np.array([], dtype="datetime64[us]")
    assert geonav.orbit.from_tle(LINE1, LINE2, empty).pos.shape == (0, 3)
    assert geonav.orbit.from_tle(LINE1, LINE2, empty.reshape(0, 4)).vel.shape == (0, 4, 3)
    da = pytest.importorskip("dask.array")
    times = START + np.arange(0, 50, 10).astype("timedelta64[s]")
    for chunks in (((0,),), ((2, 0, 3),)):
        lazy = da.from_array(times[:sum(chunks[0])], chunks=chunks)
        assert lazy.chunks == chunks
        state = geonav.orbit.from_tle(LINE1, LINE2, lazy)
        assert np.array_equal(state.pos.compute(),
                              geonav.orbit.from_tle(LINE1, LINE2, times[:sum(chunks[0])]).pos)


# An element set of 1970-01-01 00:00 UTC, so that every unit of datetime64 holds times near it
# (attoseconds reach 9.2 s from 1970).
LINE1_1970 = with_checksum(LINE1[:18] + "70001.00000000" + LINE1[32:])
TICKS_PER_SECOND = {"s": 1, "ms": 10**3, "us": 10**6, "ns": 10**9, "ps": 10**12, "fs": 10**15,
                    "as": 10**18, "10ps": 10**11}
UNITS = ["Y", "M", "W", "D", "h", "m", "s", "ms", "us", "ns", "ps", "fs", "as", "10ps"]


@pytest.mark.parametrize("unit", UNITS)
def test_every_unit_of_datetime64_gives_the_states_of_its_instants(unit):
    coarse = unit in ("Y", "M", "W", "D", "h", "m")
    # Instants that the unit holds: whole units after 1970 for the coarse ones, else seconds.
    times = (np.arange(4).astype(f"timedelta64[{unit}]") + np.datetime64(0, unit)
             if coarse else np.datetime64("1970-01-01T00:00:01", unit)
             + (np.arange(4) * 2 * TICKS_PER_SECOND[unit]).astype(f"timedelta64[{unit}]"))
    reference = times.astype("datetime64[D]" if unit in ("Y", "M") else "datetime64[us]")
    r, v = np.array([7000.0, 10.0, 20.0]), np.array([0.1, 7.5, 0.2])
    got = geonav.orbit.teme_to_ecef(times, r, v, dut1=0.1)
    want = geonav.orbit.teme_to_ecef(reference, r, v, dut1=0.1)
    assert np.array_equal(got.pos, want.pos) and np.array_equal(got.vel, want.vel)
    assert np.array_equal(geonav.orbit.sidereal_time(times), geonav.orbit.sidereal_time(reference))
    if unit not in ("Y", "M"):  # within the 30 days of the epoch
        states = geonav.orbit.from_tle(LINE1_1970, LINE2, times)
        assert np.array_equal(states.pos, geonav.orbit.from_tle(LINE1_1970, LINE2, reference).pos)
    # A table in the unit read at times in microseconds, and the other way round.
    pos = np.stack([np.arange(4.0) ** 2, np.arange(4.0), np.ones(4)], -1)
    middle = reference[1] + (reference[2] - reference[1]) // 2
    by_unit = geonav.orbit.interpolate(times, pos, pos, middle)
    by_reference = geonav.orbit.interpolate(reference, pos, pos, middle.astype("datetime64[us]"))
    assert np.allclose(by_unit.pos, by_reference.pos, rtol=0, atol=1e-9)


def test_interpolate_never_wraps_a_far_time_into_a_nanosecond_table():
    table = np.datetime64("1900-01-01T00:00", "ns") + np.arange(10) * np.timedelta64(60, "s")
    t, pos, vel = _table()
    # 2**64 ns (584.5 years) and 0.29 s after table[5], in seconds: held in 64-bit nanoseconds it
    # would wrap to 0.29 s after table[5], inside the table.
    far = table[5].astype("datetime64[s]") + np.timedelta64(18446744074, "s")
    for times in (far, far.astype("datetime64[us]"), np.datetime64("2500-01-01", "D")):
        with pytest.raises(ValueError, match=r"times\[0\] lies outside the table"):
            geonav.orbit.interpolate(table, pos, vel, [times])
    inside = geonav.orbit.interpolate(table, pos, vel, table[5] + np.timedelta64(30, "s"))
    assert np.array_equal(inside.pos, geonav.orbit.interpolate(t, pos, vel, 330.0).pos)


def test_from_tle_warns_days_from_the_epoch_and_refuses_beyond_its_span():
    epoch = np.datetime64("2024-06-01T12:00:00")
    near = geonav.orbit.TLE_WARN_DAYS - 0.5
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        geonav.orbit.from_tle(LINE1, LINE2, epoch - np.timedelta64(int(near * 86400), "s"))
    for days in (geonav.orbit.TLE_WARN_DAYS + 0.5, -(geonav.orbit.TLE_LARGEST_DAYS - 0.5)):
        with pytest.warns(geonav.orbit.TleEpochWarning, match="days from the TLE's epoch"):
            geonav.orbit.from_tle(LINE1, LINE2, epoch + np.timedelta64(int(days * 86400), "s"))
    for far in ("2024-07-02T12:00:01", "2024-05-01T11:59", "5000-01-01", "9999-01-01"):
        times = np.array([epoch, np.datetime64(far)])
        with pytest.raises(ValueError, match=r"times\[1\] = .* days from the TLE's epoch"):
            geonav.orbit.from_tle(LINE1, LINE2, times)


# ---------------------------------------------------------------------------
# The Earth's orientation: one rule for every front end
# ---------------------------------------------------------------------------

ORIENTATION_ERRORS = [
    # (keyword, value): beyond |dut1| <= 0.9 s, |xp|, |yp| <= 1 arc second, or NaN
    ("dut1", -153.0), ("dut1", 0.95), ("dut1", np.nan), ("xp", 1.5), ("yp", -1.01),
    ("yp", np.nan), ("dut1", [0.1, np.inf]),
]


@pytest.mark.parametrize("name, value", ORIENTATION_ERRORS)
def test_orientation_beyond_its_limits_or_nan_is_refused(name, value):
    time = np.array([START, START + np.timedelta64(60, "s")])
    calls = [lambda **k: geonav.orbit.from_tle(LINE1, LINE2, time, **k),
             lambda **k: geonav.orbit.teme_to_ecef(time, [7000.0, 0, 0], [0, 7.5, 0], **k)]
    if name == "dut1":
        calls.append(lambda **k: geonav.orbit.sidereal_time(time, **k))
    for call in calls:
        with pytest.raises(ValueError, match=rf"{name} holds .*, outside -"):
            call(**{name: value})
    edge = {"dut1": 0.9, "xp": 1.0, "yp": -1.0}[name]
    geonav.orbit.from_tle(LINE1, LINE2, time, **{name: edge})


def test_the_granule_reader_and_the_package_share_the_orientation_limits():
    from geonav import granules

    assert (geonav.orbit.LARGEST_DUT1, geonav.orbit.LARGEST_POLAR_MOTION) == (0.9, 1.0)
    assert {name: largest for name, (largest, _) in granules.ORIENTATION_ATTRIBUTES.items()} == {
        "dut1": geonav.orbit.LARGEST_DUT1, "xp": geonav.orbit.LARGEST_POLAR_MOTION,
        "yp": geonav.orbit.LARGEST_POLAR_MOTION}


# ---------------------------------------------------------------------------
# float64 states, and the package's own tables read back at any spacing
# ---------------------------------------------------------------------------


def test_float64_states_give_locate_the_bits_of_float32_ones():
    times = START + np.arange(0, 20, 0.5).astype("timedelta64[s]")
    state = geonav.orbit.from_tle(LINE1, LINE2, times, dut1=-0.153, xp=0.0127, yp=0.3811)
    assert state.pos.dtype == state.vel.dtype == np.float64
    views = geonav.scan.cross_track(np.linspace(-55, 55, 11))
    wide = geonav.locate(state.pos, state.vel, [0.0, 0.0, 0.0], views, time=times)
    narrow = geonav.locate(state.pos.astype(np.float32), state.vel.astype(np.float32),
                           [0.0, 0.0, 0.0], views, time=times)
    for a, b in zip(wide, narrow):
        assert np.array_equal(np.asarray(a).view(np.uint32), np.asarray(b).view(np.uint32))


# The truth is the velocity of the orbit's positions (their central difference over +-1 ms):
# SGP4's own velocity departs from it by 0.8 to 1.9 cm/s over these tables, and Hermite, which
# reads those velocities, carries that.  A float32 table (the states of a float32 from_tle) is
# metres per second off at the scan-line spacing.
@pytest.mark.parametrize("spacing", [0.1, 0.111, 1.0, 10.0, 60.0])
@pytest.mark.parametrize("method", ["hermite", "lagrange"])
def test_tables_of_from_tle_read_back_their_velocities_within_2_cm_per_s(spacing, method):
    first = np.datetime64("2024-06-01T13:00:00", "ns")
    table_times = first + (np.arange(40) * spacing * 1e9).astype("timedelta64[ns]")
    states = geonav.orbit.from_tle(LINE1, LINE2, table_times)
    offsets = np.sort(np.random.default_rng(5).uniform(0, 39 * spacing, 300))
    times = first + (offsets * 1e9).astype("timedelta64[ns]")
    step = np.timedelta64(1, "ms")
    truth = (geonav.orbit.from_tle(LINE1, LINE2, times + step).pos
             - geonav.orbit.from_tle(LINE1, LINE2, times - step).pos) / 2e-3
    got = geonav.orbit.interpolate(table_times, states.pos, states.vel, times, method=method)
    assert np.linalg.norm(got.vel - truth, axis=-1).max() < 2e-5  # km/s
    if spacing == 0.111 and method == "hermite":
        rounded = geonav.orbit.interpolate(table_times, states.pos.astype(np.float32),
                                           states.vel.astype(np.float32), times)
        assert np.linalg.norm(rounded.vel - truth, axis=-1).max() > 1e-3


# ---------------------------------------------------------------------------
# One road: dask and xarray as for every routine
# ---------------------------------------------------------------------------


def test_orbit_and_scan_run_lazily_on_dask_and_on_dataarrays_with_the_numpy_bits():
    da = pytest.importorskip("dask.array")
    xr = pytest.importorskip("xarray")
    times = START + np.arange(0, 600, 10).astype("timedelta64[s]")
    state = geonav.orbit.from_tle(LINE1, LINE2, times, dut1=0.1)
    lazy_times = da.from_array(times, chunks=16)
    cases = [
        (lambda t: geonav.orbit.from_tle(LINE1, LINE2, t, dut1=0.1), (times,)),
        (lambda t, r, v: geonav.orbit.teme_to_ecef(t, r, v, xp=0.2), (times, state.pos,
                                                                      state.vel)),
        (lambda t: geonav.orbit.interpolate(times[::6], state.pos[::6], state.vel[::6], t),
         (times[:-9],)),
        (lambda t: (geonav.orbit.sidereal_time(t, dut1=0.1),), (times,)),
        (lambda a: (geonav.scan.cross_track(a, along_track=2.0),), (np.linspace(-55, 55, 60),)),
    ]
    for function, args in cases:
        eager = function(*args)
        lazy = function(*(da.from_array(a, chunks=(16,) + a.shape[1:]) for a in args))
        labelled = function(*(xr.DataArray(a, dims=("y",) + ("xyz",) * (a.ndim - 1))
                              for a in args))
        for e, z, x in zip(eager, lazy, labelled):
            assert isinstance(z, da.Array) and z.chunks[0][0] == 16
            assert np.array_equal(z.compute(), e) and np.array_equal(x.values, e)
            assert x.dims[0] == "y"
    assert lazy_times.dtype.kind == "M"
    with pytest.raises(ValueError, match=r"dut1 holds"):
        geonav.orbit.from_tle(LINE1, LINE2, lazy_times, dut1=2.0).pos.compute()
