"""geonav.attitude: a scene whose attitude is given as orbit-frame angles and as
the equivalent inertial quaternions geolocates to the same ground points
through ``locate``, each wrong convention by its own (large) mistake; slerp
against a smoothly turning attitude; yaw steering against the closed-form law
of a circular orbit; dask against numpy; the refusals.
"""

import warnings

import numpy as np
import pytest

import geonav
from geonav import _core, attitude, frames

T0 = np.datetime64("2024-03-20T09:41:07.125", "ns")
LINES = 12
EARTH_KM = 6371.0


@pytest.fixture(autouse=True)
def quiet_leap_seconds():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", frames.LeapSecondWarning)
        yield


def scene():
    """Twelve scan lines a second apart of the 705 km sun-synchronous demo orbit, an
    attitude wobbling by tenths of a degree, 23 views from -55 to +55 degrees."""
    offsets = 1500.0 + np.arange(LINES) * 1.0
    pos, vel = _core.demo_orbit_states(offsets, 30.0)
    times = T0 + (offsets * 1e9).astype(np.int64) * np.timedelta64(1, "ns")
    k = np.arange(LINES)
    angles = np.stack([0.3 * np.sin(k / 3.0), -0.2 + 0.05 * k, 1.5 - 0.1 * np.cos(k)], axis=1)
    scan = np.radians(np.linspace(-55.0, 55.0, 23))
    view = np.stack([np.zeros_like(scan), np.sin(scan), np.cos(scan)], axis=1)
    eop = frames.EOP([60388.0, 60389.0, 60390.0, 60391.0], [-0.01, -0.0105, -0.011, -0.0115],
                     [0.02, 0.021, 0.022, 0.023], [0.34, 0.341, 0.342, 0.343],
                     [1e-4] * 4, [-2e-4] * 4, method="lagrange")
    return pos, vel, times, angles, view, eop


def quaternion_of(matrix):
    """The unit quaternion (w, x, y, z) whose rotation R(q) is ``matrix`` (rows of
    3x3 rotations), by the largest of the four diagonal combinations."""
    out = np.empty(matrix.shape[:-2] + (4,))
    for index in np.ndindex(matrix.shape[:-2]):
        m = matrix[index]
        trace = np.trace(m)
        candidates = [trace, m[0, 0], m[1, 1], m[2, 2]]
        big = int(np.argmax(candidates))
        if big == 0:
            w = np.sqrt(1.0 + trace) / 2.0
            q = [w, (m[2, 1] - m[1, 2]) / (4 * w), (m[0, 2] - m[2, 0]) / (4 * w),
                 (m[1, 0] - m[0, 1]) / (4 * w)]
        else:
            i = big - 1
            j, k = (i + 1) % 3, (i + 2) % 3
            s = np.sqrt(1.0 + m[i, i] - m[j, j] - m[k, k]) * 2.0
            q = [0.0] * 4
            q[0] = (m[k, j] - m[j, k]) / s
            q[1 + i] = s / 4.0
            q[1 + j] = (m[j, i] + m[i, j]) / s
            q[1 + k] = (m[k, i] + m[i, k]) / s
        out[index] = q
    return out


def rotation_to_itrs(times, frame, eop):
    """M of each time (r_itrs = M r) from to_itrs of the three axes."""
    axes = np.eye(3)
    columns = [frames.to_itrs(times, np.broadcast_to(axes[j], (len(times), 3)),
                              np.zeros((len(times), 3)), frame=frame, eop=eop).pos
               for j in range(3)]
    return np.stack(columns, axis=-1)


def inertial_quaternions(pos, vel, angles, times, eop, frame="gcrs"):
    """The frame-to-body quaternions, in an inertial frame, of the attitude that the
    angles give about the orbit frame: R(q) = M^T B^T with B the body-from-ITRS matrix of
    nav_gd_orient (made orthonormal in double) and M the frame's rotation."""
    body = geonav.orientation(pos, vel, angles).matrix.astype(np.float64)
    u, _, vt = np.linalg.svd(body)
    body = u @ vt
    m = rotation_to_itrs(times, frame, eop)
    return quaternion_of(np.swapaxes(m, -1, -2) @ np.swapaxes(body, -1, -2))


def ground_metres(a, b):
    """Distance of ground points (lon/lat, degrees) on a sphere, metres; NaN-aware."""
    lat = np.radians((a.lat + b.lat) / 2.0)
    dlon = np.radians(((a.lon.astype(np.float64) - b.lon + 180.0) % 360.0) - 180.0)
    dlat = np.radians(a.lat.astype(np.float64) - b.lat)
    return np.hypot(dlon * np.cos(lat), dlat) * EARTH_KM * 1e3


def worst_angle(a, b):
    worst = 0.0
    for name in ("solar_zenith", "sensor_zenith", "solar_azimuth", "sensor_azimuth"):
        d = np.abs(getattr(a, name).astype(np.float64) - getattr(b, name))
        worst = max(worst, float(np.max(np.minimum(d, 360.0 - d))))
    return worst


def test_inertial_quaternions_locate_as_the_orbit_frame_angles():
    """The same attitude as angles about the orbit frame and as GCRS (and J2000)
    quaternions: ground points within 2 m, angles within 1e-4 degree; scalar first or
    last and either direction give the same answer."""
    pos, vel, times, angles, view, eop = scene()
    expected = geonav.locate(pos, vel, angles, view, time=times)
    q = inertial_quaternions(pos, vel, angles, times, eop)
    ways = {
        "gcrs first frame_to_body": (q, "first", "frame_to_body"),
        "gcrs last": (np.roll(q, -1, axis=-1), "last", "frame_to_body"),
        "gcrs body_to_frame": (q * [1, -1, -1, -1], "first", "body_to_frame"),
        "gcrs negated": (-q, "first", "frame_to_body"),
    }
    for name, (quaternions, scalar, direction) in ways.items():
        a = attitude.from_quaternions(quaternions, frame="gcrs", scalar=scalar,
                                      direction=direction, time=times, eop=eop)
        got = geonav.locate(pos, vel, a, view, time=times)
        assert np.array_equal(np.isnan(got.lon), np.isnan(expected.lon)), name
        assert np.nanmax(ground_metres(got, expected)) < 2.0, name
        assert worst_angle(got, expected) < 1e-4, name
    j2000 = inertial_quaternions(pos, vel, angles, times, eop, frame="j2000")
    got = geonav.locate(pos, vel, attitude.from_quaternions(j2000, frame="j2000", time=times,
                                                            eop=eop), view, time=times)
    assert np.nanmax(ground_metres(got, expected)) < 2.0


# Each wrong convention, and the metres it costs at this scene (measured: the smallest
# ground error over the swath, the largest), so that a mistake is never mistaken for
# rounding.
MISTAKES = [
    # (what is wrong, how the GCRS quaternions are misdeclared, least error in km; measured:
    # every sample off the Earth, 237 km, 888 km, 5416 km, 6 m)
    ("scalar last read as first", dict(reorder=True), 100.0),
    ("direction reversed", dict(direction="body_to_frame"), 100.0),
    ("GCRS read as Earth-fixed", dict(frame="itrs"), 100.0),
    ("GCRS read as the orbit frame", dict(frame="orbit"), 1000.0),
    ("no Earth orientation (UT1 taken as UTC, dut1 = -0.01 s)", dict(eop=None), 0.002),
]


@pytest.mark.parametrize("what, mistake, least_km", MISTAKES, ids=[m[0] for m in MISTAKES])
def test_each_wrong_convention_is_a_wrong_answer(what, mistake, least_km):
    pos, vel, times, angles, view, eop = scene()
    expected = geonav.locate(pos, vel, angles, view, time=times)
    q = inertial_quaternions(pos, vel, angles, times, eop)
    if mistake.get("reorder"):
        q = np.roll(q, -1, axis=-1)
    frame = mistake.get("frame", "gcrs")
    inertial = frame == "gcrs"
    a = attitude.from_quaternions(q, frame=frame, direction=mistake.get("direction",
                                                                        "frame_to_body"),
                                  time=times if inertial else None,
                                  eop=mistake.get("eop", eop) if inertial else None)
    got = geonav.locate(pos, vel, a, view, time=times)
    both = ~np.isnan(got.lon) & ~np.isnan(expected.lon)
    missed = np.isnan(got.lon) != np.isnan(expected.lon)
    error_km = np.nanmax(np.where(both, ground_metres(got, expected), np.nan)) / 1e3 \
        if both.any() else np.inf
    print(f"{what}: ground points up to {error_km:.3f} km off, {int(missed.sum())} of "
          f"{missed.size} samples missing or gained")
    assert error_km > least_km or missed.any()


def test_alignment_composes_the_sensor_into_the_body():
    """A sensor turned in the body by a matrix S, or by the quaternion of S: the
    geolocation of the body's attitude with S is that of the attitude turned by S."""
    pos, vel, times, angles, view, eop = scene()
    yaw = np.radians(2.5) / 2.0
    turn = np.array([np.cos(yaw), 0.0, 0.0, np.sin(yaw)])
    expected = geonav.locate(pos, vel, np.array([0.0, 0.0, 2.5]), view, time=times)
    still = np.tile([1.0, 0.0, 0.0, 0.0], (LINES, 1))
    status, s = _core.quaternion_matrix(turn, 0, 0)
    for alignment in (turn, s):
        a = attitude.from_quaternions(still, frame="orbit", alignment=alignment)
        got = geonav.locate(pos, vel, a, view, time=times)
        assert np.nanmax(ground_metres(got, expected)) < 2.0
    with pytest.raises(ValueError, match=r"^from_quaternions: alignment as a matrix must be a "
                                         r"rotation"):
        attitude.from_quaternions(still, frame="orbit", alignment=2.0 * s)


def test_dask_gives_the_bits_of_numpy_and_masks_stay():
    da = pytest.importorskip("dask.array")
    pos, vel, times, angles, view, eop = scene()
    q = inertial_quaternions(pos, vel, angles, times, eop)
    pos = pos.copy()
    pos[3] = [100.0, 0.0, 0.0]  # inside the Earth: a line of NaN, as for attitude angles
    a = attitude.from_quaternions(q, frame="gcrs", time=times, eop=eop)
    eager = geonav.locate(pos, vel, a, view, time=times)
    assert np.isnan(eager.lon[3]).all() and np.isfinite(eager.lon[2]).all()
    lazy_a = attitude.from_quaternions(da.from_array(q, chunks=(5, 4)), frame="gcrs",
                                       time=da.from_array(times, chunks=5), eop=eop)
    lazy = geonav.locate(da.from_array(pos, chunks=(5, 3)), da.from_array(vel, chunks=(5, 3)),
                         lazy_a, view, time=da.from_array(times, chunks=5))
    for field in eager._fields:
        assert np.array_equal(getattr(lazy, field).compute(), getattr(eager, field),
                              equal_nan=True), field
    sun = np.tile([1.0, 0.3, 0.2], (LINES, 1))
    by_sun = geonav.locate(pos, vel, a, view, sun=sun)
    assert by_sun.lon.shape == (LINES, 23)
    assert np.array_equal(by_sun.lon, eager.lon, equal_nan=True)


@pytest.mark.parametrize("call, error, message", [
    (lambda q, t: attitude.from_quaternions(q * 1.001, frame="orbit"), ValueError,
     r"^from_quaternions: q\[0\] has norm 1.001\d*, not 1 within 1e-06 \(12 quaternion\(s\) "
     r"off\)"),
    (lambda q, t: attitude.from_quaternions(q, frame="gcrs"), ValueError,
     r"^from_quaternions: frame 'gcrs' is inertial: give time="),
    (lambda q, t: attitude.from_quaternions(q, frame="orbit", time=t), ValueError,
     r"^from_quaternions: frame 'orbit' needs no time= nor eop="),
    (lambda q, t: attitude.from_quaternions(q, frame="body"), ValueError,
     r"^from_quaternions: frame must be one of 'gcrs', 'j2000', 'mod', 'tod', 'teme', 'itrs', "
     r"'orbit', got 'body'"),
    (lambda q, t: attitude.from_quaternions(q, frame="itrs", scalar="middle"), ValueError,
     r"^from_quaternions: scalar must be one of 'first', 'last'"),
    (lambda q, t: attitude.from_quaternions(q[:, :3], frame="itrs"), ValueError,
     r"^from_quaternions: q must have shape \(..., 4\), got \(12, 3\)"),
    (lambda q, t: geonav.locate(*scene()[:2], attitude.from_quaternions(q, frame="itrs"),
                                scene()[4], time=t, exact=False), ValueError,
     r"^locate: an Attitude from quaternions is geolocated in the exact mode only"),
])
def test_refusals(call, error, message):
    q = np.tile([1.0, 0.0, 0.0, 0.0], (LINES, 1))
    with pytest.raises(error, match=message):
        call(q, scene()[2])


def smooth_attitude(t, period=5940.0):
    """A platform pitching once per orbit with a yaw swing of 3.9 degrees: the
    quaternion (w, x, y, z) of Rz(yaw) Ry(pitch) at times t (s)."""
    pitch = 2.0 * np.pi * t / period
    yaw = np.radians(3.9) * np.cos(2.0 * np.pi * t / period)
    qp = np.stack([np.cos(pitch / 2), 0 * t, np.sin(pitch / 2), 0 * t], axis=-1)
    qy = np.stack([np.cos(yaw / 2), 0 * t, 0 * t, np.sin(yaw / 2)], axis=-1)
    w1, x1, y1, z1 = np.moveaxis(qy, -1, 0)
    w2, x2, y2, z2 = np.moveaxis(qp, -1, 0)
    return np.stack([w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                     w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2],
                    axis=-1)


def test_slerp_follows_a_smoothly_turning_attitude_and_never_extrapolates():
    table_t = np.arange(0.0, 600.0, 1.0)
    table_q = smooth_attitude(table_t)
    t = np.linspace(0.0, 599.0, 4001)
    got = attitude.interpolate(table_t, table_q, t)
    angle = 2.0 * np.arccos(np.clip(np.abs(np.sum(got * smooth_attitude(t), axis=-1)), 0, 1))
    print(f"slerp at 1-s spacing: worst {angle.max():.2e} rad")
    assert angle.max() < 1e-6
    times = T0 + (table_t * 1e9).astype(np.int64) * np.timedelta64(1, "ns")
    at = T0 + np.timedelta64(12_345_678_901, "ns")
    assert np.array_equal(attitude.interpolate(times, table_q, at),
                          attitude.interpolate(table_t, table_q, 12.345678901))
    with pytest.raises(ValueError, match=r"^interpolate: times\[1\] lies outside the attitude "
                                         r"table .* there is no extrapolation"):
        attitude.interpolate(table_t, table_q, [10.0, 599.5])
    with pytest.raises(ValueError, match=r"^interpolate: table_times must be strictly "
                                         r"increasing; table_times\[2\]"):
        attitude.interpolate([0.0, 1.0, 1.0], table_q[:3], [0.5])
    with pytest.raises(ValueError, match=r"^interpolate: table_q\[1\] is not of unit norm"):
        attitude.interpolate([0.0, 1.0], table_q[:2] * [[1.0], [1.1]], [0.5])


def test_yaw_steering_is_the_law_of_a_circular_orbit():
    """Over one orbit of the 705 km, 98.2 degree demo orbit: psi = atan2(-k sin i cos u,
    1 - k cos i), k = w / n, within 0.01 degree; about 3.9 degrees at the equator."""
    radius = _core.EQUATORIAL_RADIUS + 705.0
    n = np.sqrt(_core.EARTH_GRAVITATIONAL_CONSTANT / radius**3)
    offsets = np.linspace(0.0, 2.0 * np.pi / n, 97)
    pos, vel = _core.demo_orbit_states(offsets, 0.0)
    psi = attitude.yaw_steering(pos, vel)
    k = _core.EARTH_ROTATION_RATE / n
    inclination = np.radians(98.2)
    u = np.arcsin(np.clip(pos[:, 2] / np.linalg.norm(pos, axis=1), -1, 1)) / np.sin(inclination)
    # The argument of latitude from the position: its cosine's sign from the z velocity.
    cos_u = np.sign(vel[:, 2]) * np.sqrt(np.clip(1.0 - (pos[:, 2] / radius /
                                                        np.sin(inclination))**2, 0, 1))
    law = np.degrees(np.arctan2(-k * np.sin(inclination) * cos_u, 1.0 - k * np.cos(inclination)))
    assert np.max(np.abs(psi - law)) < 0.01
    assert 3.8 < np.max(np.abs(psi)) < 4.0
    assert u.shape == psi.shape


def test_the_readme_frames_example_prints_its_documented_output():
    import os
    import pathlib
    import re
    import subprocess
    import sys

    source = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
    text = (source / "README.md").read_text()
    section = text.split("\n### Inertial frames, Earth orientation and attitude quaternions\n",
                         1)[1].split("\n### ", 1)[0]
    match = re.search(r"```python\n(.*?)```\n+Output:\n+```text\n(.*?)```", section, re.S)
    assert match, "the README's frames section has no example followed by its output"
    run = subprocess.run([sys.executable, "-c", match.group(1)], capture_output=True, text=True,
                         timeout=120, env=dict(os.environ))
    assert run.returncode == 0, run.stderr
    assert run.stdout == match.group(2)
