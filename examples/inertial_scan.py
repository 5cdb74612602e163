"""Geolocates a scan from an inertial ephemeris and attitude quaternions, with the package.

The Python twin of examples/inertial_scan.c, and the same scene: a GCRS ephemeris every
10 s of a circular orbit 705 km up at 98.2 degrees, star-tracker quaternions (GCRS to body,
scalar first) every second of a body flying in its orbit frame rolled by 0.5 degree, the
Earth orientation of the day, ten scan lines a second apart from 2024-06-01 13:06:07.25 UTC
with 51 samples from -55 to +55 degrees.  The steps:

    geonav.orbit.interpolate     the ephemeris at the line times, in the inertial frame
    geonav.frames.to_itrs        Earth-fixed states, the velocity relative to the Earth
    geonav.attitude.interpolate  the quaternions at the line times (slerp)
    geonav.attitude.from_quaternions, then geonav.locate with that attitude

It prints the ground point and sensor zenith of three samples of three lines: the table of
the C example.  Run with the built package on PYTHONPATH.
"""

import numpy as np

import geonav
from geonav import attitude, frames, orbit, scan

RADIUS = 6378.137 + 705.0
INCLINATION = np.radians(98.2)
NODE, FIRST_LATITUDE, ROLL = 1.1, 0.3, np.radians(0.5)
FIRST_ROW = np.datetime64("2024-06-01T13:06:00", "ns")
SECOND = np.timedelta64(1_000_000_000, "ns")


def orbit_state(t):
    """GCRS positions (km) and velocities (km/s) t seconds after the first row."""
    n = np.sqrt(398600.4418 / RADIUS**3)
    u = FIRST_LATITUDE + n * t
    ci, si, cn, sn = np.cos(INCLINATION), np.sin(INCLINATION), np.cos(NODE), np.sin(NODE)
    r = RADIUS * np.stack([cn * np.cos(u) - sn * np.sin(u) * ci,
                           sn * np.cos(u) + cn * np.sin(u) * ci, np.sin(u) * si], axis=-1)
    v = RADIUS * n * np.stack([-cn * np.sin(u) - sn * np.cos(u) * ci,
                               -sn * np.sin(u) + cn * np.cos(u) * ci, np.cos(u) * si], axis=-1)
    return r, v


def tracker_quaternions(t):
    """GCRS-to-body quaternions (w, x, y, z): the orbit frame of the GCRS state, rolled."""
    r, v = orbit_state(t)
    z = -r / np.linalg.norm(r, axis=-1, keepdims=True)
    y = np.cross(z, v)
    y /= np.linalg.norm(y, axis=-1, keepdims=True)
    x = np.cross(y, z)
    c, s = np.cos(ROLL), np.sin(ROLL)
    # The columns of R(q): the body axes in GCRS components.
    axes = np.stack([x, c * y + s * z, -s * y + c * z], axis=-1)
    out = []
    for m in axes:
        w = np.sqrt(1.0 + np.trace(m)) / 2.0
        out.append([w, (m[2, 1] - m[1, 2]) / (4 * w), (m[0, 2] - m[2, 0]) / (4 * w),
                    (m[1, 0] - m[0, 1]) / (4 * w)])
    return np.array(out)


def main():
    eop = frames.EOP([60461.0, 60462.0, 60463.0], [-0.0153] * 3, [0.1012] * 3, [0.4123] * 3,
                     [0.00012] * 3, [-0.00008] * 3)
    row_t = 10.0 * np.arange(13)
    rows = FIRST_ROW + (row_t * 1e9).astype(np.int64) * np.timedelta64(1, "ns")
    row_r, row_v = orbit_state(row_t)
    attitude_t = 1.0 * np.arange(21)
    attitude_times = FIRST_ROW + attitude_t.astype(np.int64) * SECOND
    attitude_q = tracker_quaternions(attitude_t)

    lines = FIRST_ROW + np.timedelta64(7_250_000_000, "ns") + np.arange(10) * SECOND
    inertial = orbit.interpolate(rows, row_r, row_v, lines)
    state = frames.to_itrs(lines, inertial.pos, inertial.vel, frame="gcrs", eop=eop)
    q = attitude.interpolate(attitude_times, attitude_q, lines)
    body = attitude.from_quaternions(q, frame="gcrs", scalar="first", direction="frame_to_body",
                                     time=lines, eop=eop)
    views = scan.cross_track(np.linspace(-55.0, 55.0, 51))
    where = geonav.locate(state.pos, state.vel, body, views, sun=[0.3, 0.9, 0.3])

    print("line sample lon lat sensor_zenith")
    for k in range(0, 10, 4):
        for j in range(0, 51, 25):
            print(f"{k:4d} {j:6d} {where.lon[k, j]:.5f} {where.lat[k, j]:.5f} "
                  f"{where.sensor_zenith[k, j]:.4f}")


if __name__ == "__main__":
    main()
