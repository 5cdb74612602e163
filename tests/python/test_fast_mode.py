"""The fast mode (exact=False): within its promise of a float64 reference, and near the exact path.

The reference is the geometry worked out in float64 where it has a closed form: a spacecraft over
the equator whose ground track, seen from the inertial frame, runs due north, so that its
cross-track scan lies in the equatorial plane, where the ellipsoid is a circle of the equatorial
radius.  A ray leaving at scan angle a from nadir at radius r meets the circle where the local
vertical makes the angle z with it, sin z = r sin a / R (the near crossing), at the geocentric
angle z - a from the sub-satellite point; the ground point's normal is radial there, so the
Sun's zenith and azimuth follow from the Sun vector alone.  The exact path rounds intermediates
to float32, so it is compared with bounds of a few 1e-5 degree, on random and edge geometries.
"""

import numpy as np
import pytest

import geonav
from conftest import orbit_states, scan_views

EQUATORIAL_RADIUS = 6378.137  # km
EARTH_ROTATION_RATE = 7.29211585494e-05  # rad/s
ORBIT_RADIUS = EQUATORIAL_RADIUS + 705.0  # km
# The promise: ground points within 1e-6 degree, every angle within 0.1 arc second.
GROUND_TOLERANCE = 1e-6
ANGLE_TOLERANCE = 0.1 / 3600.0

# Scan angles from nadir to within a tenth of a degree of the limb (64.19 degrees from 705 km).
SCAN_ANGLES = np.array([0.0, 0.5, 10.0, 30.0, -45.0, 55.0, 62.0, -63.5, 64.0, 64.1])


def equatorial_case(longitude, sun):
    """Inputs of one line over the equator at ``longitude`` and the float64 reference."""
    lon0 = np.radians(longitude)
    pos = ORBIT_RADIUS * np.array([np.cos(lon0), np.sin(lon0), 0.0])
    # Earth-fixed velocity whose inertial counterpart (plus the Earth's turn) points north.
    speed = EARTH_ROTATION_RATE * ORBIT_RADIUS
    vel = np.array([speed * np.sin(lon0), -speed * np.cos(lon0), 7.5])
    scan = np.radians(SCAN_ANGLES)
    view = np.stack([np.zeros_like(scan), np.sin(scan), np.cos(scan)], axis=-1)
    zenith = np.arcsin(ORBIT_RADIUS / EQUATORIAL_RADIUS * np.sin(np.abs(scan)))
    # The exact path fixes which side of the track a positive scan angle looks at.
    offset = np.sign(scan) * (zenith - np.abs(scan))
    lon = np.degrees(lon0 + offset)
    up = np.stack([np.cos(lon0 + offset), np.sin(lon0 + offset), np.zeros_like(scan)], axis=-1)
    east = np.stack([-np.sin(lon0 + offset), np.cos(lon0 + offset), np.zeros_like(scan)], axis=-1)
    s = np.asarray(sun, dtype=np.float64) / np.linalg.norm(sun)
    reference = {
        "lon": (lon + 180.0) % 360.0 - 180.0,
        "lat": np.zeros_like(scan),
        "solar_zenith": np.degrees(np.arccos(up @ s)),
        "solar_azimuth": np.degrees(np.arctan2(east @ s, s[2])),
        "sensor_zenith": np.degrees(zenith),
    }
    return pos[None], vel[None], view, np.asarray(sun, dtype=np.float64)[None], reference


def angle_difference(a, b):
    """|a - b| in degrees, across the wrap of longitudes and azimuths."""
    return np.abs((np.asarray(a, np.float64) - b + 180.0) % 360.0 - 180.0)


@pytest.mark.parametrize("longitude", [0.0, -120.0, 179.0, 180.0, -179.999])
@pytest.mark.parametrize("sun", [(0.3, 0.9, 0.3), (-1.0, 0.0, 0.0), (0.2, -0.1, -0.97)])
def test_fast_locate_is_within_its_promise_of_the_float64_geometry(longitude, sun):
    pos, vel, view, sun, want = equatorial_case(longitude, sun)
    got = geonav.locate(pos, vel, np.zeros((1, 3)), view, sun=sun, exact=False)
    assert all(out.dtype == np.float64 for out in got)
    for name, reference in want.items():
        tolerance = GROUND_TOLERANCE if name in ("lon", "lat") else ANGLE_TOLERANCE
        error = angle_difference(getattr(got, name)[0], reference)
        assert error.max() <= tolerance, (name, error.max())


def test_fast_locate_at_the_poles_and_over_the_date_line():
    # Nadir of a spacecraft above either pole, and above the date line from both sides.
    pos = np.array([[0.0, 0.0, 7062.0], [0.0, 0.0, -7062.0],
                    [-ORBIT_RADIUS, 1e-9, 0.0], [-ORBIT_RADIUS, -1e-9, 0.0]])
    vel = np.array([[7.5, 0.0, 0.0], [7.5, 0.0, 0.0], [0.0, 0.5, 7.5], [0.0, 0.5, 7.5]])
    got = geonav.locate(pos, vel, np.zeros((4, 3)), np.array([[0.0, 0.0, 1.0]]),
                        sun=np.tile([0.3, 0.9, 0.3], (4, 1)), exact=False)
    assert np.allclose(got.lat[:2, 0], [90.0, -90.0], rtol=0.0, atol=GROUND_TOLERANCE)
    assert np.allclose(np.abs(got.lon[2:, 0]), 180.0, rtol=0.0, atol=GROUND_TOLERANCE)
    assert np.allclose(got.lat[2:, 0], 0.0, rtol=0.0, atol=GROUND_TOLERANCE)


SCAN = np.concatenate([np.linspace(-63.5, 63.5, 255), [0.0, 70.0, 180.0]])  # last two miss


def scan_granule():
    pos, vel = orbit_states(np.linspace(-10.0, 370.0, 60))  # both poles, the date line
    rng = np.random.default_rng(3)
    attitude = rng.uniform(-2.0, 2.0, pos.shape).astype(np.float32)
    times = np.datetime64("2024-03-20T03:00:00") + np.arange(60) * np.timedelta64(97, "s")
    return pos, vel, attitude, scan_views(SCAN), times


# Largest difference, degrees, of the fast mode from the exact path: the exact path's own float32
# rounding, which grows toward the limb, where its quadratic loses digits.
EXACT_BOUNDS = [
    # scan angles            lon    lat    solar zenith, azimuth  sensor zenith
    ((0.0, 55.0), {"lon": 5e-5, "lat": 2e-5, "solar_zenith": 3e-5, "solar_azimuth": 1e-4,
                   "sensor_zenith": 3e-5}),
    ((55.0, 64.0), {"lon": 3e-4, "lat": 2e-4, "solar_zenith": 3e-4, "solar_azimuth": 5e-4,
                    "sensor_zenith": 3e-4}),
]


def test_fast_locate_agrees_with_the_exact_path_and_misses_the_same_samples():
    pos, vel, attitude, views, times = scan_granule()
    exact = geonav.locate(pos, vel, attitude, views, time=times)
    fast = geonav.locate(pos, vel, attitude, views, time=times, exact=False)
    for (low, high), bounds in EXACT_BOUNDS:
        region = (np.abs(SCAN) >= low) & (np.abs(SCAN) <= high)
        for name, bound in bounds.items():
            a, b = getattr(exact, name)[:, region], getattr(fast, name)[:, region]
            assert np.array_equal(np.isnan(a), np.isnan(b)), name
            assert np.nanmax(angle_difference(a, b)) <= bound, (name, low, high)
    for a, b in zip(exact, fast):
        assert np.array_equal(np.isnan(a), np.isnan(b))
    assert np.isnan(fast.lon[:, -2:]).all() and not np.isnan(fast.lon[:, -3]).any()
    # The sensor azimuth is ill-conditioned at the nadir: compared where the view is steep.
    steep = exact.sensor_zenith > 1.0
    assert np.nanmax(angle_difference(exact.sensor_azimuth, fast.sensor_azimuth)[steep]) <= 1e-3


@pytest.mark.parametrize("times", [
    np.datetime64("2024-06-21T12:00:00"),                     # one instant
    np.datetime64("1901-01-01T00:00:00") + np.arange(4001) * np.timedelta64(438, "h"),
])
def test_fast_sun_angles_agree_with_the_exact_path(times):
    rng = np.random.default_rng(11)
    n = 4001
    lon = np.concatenate([rng.uniform(-180.0, 180.0, n - 5), [180.0, -180.0, 0.0, 0.0, 90.0]])
    lat = np.concatenate([rng.uniform(-90.0, 90.0, n - 5), [0.0, 0.0, 90.0, -90.0, 0.0]])
    exact = geonav.sun_angles(times, lon, lat)
    fast = geonav.sun_angles(times, lon, lat, exact=False)
    assert fast.zenith.dtype == np.float64 and fast.zenith.shape == (n,)
    # The exact path takes the time as float32 hours (up to 3.4 ms off: 0.05 arc second of hour
    # angle) and the angles through float32 steps.
    assert np.max(np.abs(exact.zenith - fast.zenith)) <= 1e-4
    away = exact.zenith > 0.5  # the azimuth is ill-conditioned at the zenith
    assert np.max(angle_difference(exact.azimuth, fast.azimuth)[away]) <= 1e-3
    assert ((fast.azimuth >= 0.0) & (fast.azimuth <= 360.0)).all()


def test_fast_mode_keeps_double_inputs():
    # float64 inputs reach the fast kernels unrounded: a longitude step far below float32's
    # resolution at 100 degrees (7.6e-6) moves the result.
    lon = 100.0 + np.array([0.0, 1e-9])
    fast = geonav.sun_angles(np.datetime64("2024-06-21T06:00"), lon, np.zeros(2), exact=False)
    assert fast.zenith[0] != fast.zenith[1]


@pytest.mark.parametrize("exact", [0, None, "no"])
def test_exact_must_be_a_bool(exact):
    with pytest.raises(TypeError, match="exact"):
        geonav.sun_angles(np.datetime64("2024-06-21T06:00"), 0.0, 0.0, exact=exact)


def test_fast_mode_with_dask_and_xarray_gives_the_numpy_result():
    da = pytest.importorskip("dask.array")
    xr = pytest.importorskip("xarray")
    pos, vel, attitude, views, times = scan_granule()
    want = geonav.locate(pos, vel, attitude, views, time=times, exact=False)
    lazy = geonav.locate(da.from_array(pos, chunks=(7, 3)), vel, attitude, views,
                         time=da.from_array(times, chunks=7), exact=False)
    assert lazy.lon.dtype == np.float64
    for a, b in zip(want, lazy):
        assert np.array_equal(a, b.compute(), equal_nan=True)
    labelled = geonav.sun_angles(times[0], xr.DataArray(np.linspace(-180, 180, 9), dims="x"),
                                 0.0, exact=False)
    assert labelled.zenith.dtype == np.float64 and labelled.zenith.dims == ("x",)
