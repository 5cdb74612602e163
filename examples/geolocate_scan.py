"""Geolocates one scan line of a built-in scene and prints a short table: the Python program.

The same scene and table as geolocate_scan.cpp, through the package's public functions: the
spacecraft position from geonav.position, the Sun from geonav.sun_vector at a time, and the
whole line at once with geonav.locate.  The table's columns (ground point, sensor angles) do
not depend on the Sun, so they read as those of the C, C++ and Fortran examples, but for the
sensor azimuth: the package gives it 0..360 clockwise from north, where the C routine gives
-180..180 (its negative azimuths plus 360).

Run with the built package: PYTHONPATH=build/python /usr/bin/python3 examples/geolocate_scan.py
"""

import numpy as np

import geonav

SUB_SATELLITE_LON = -30.0  # degrees east
HEIGHT = 705.0  # km above the ellipsoid
SPEED = 7.5  # km/s
SAMPLES = 1354
HALF_SWATH = 55.0  # degrees either side of nadir
PRINT_EVERY = 50
TIME = np.datetime64("2024-06-21T10:30:00")  # UTC of the scan line


def main():
    # Spacecraft state in the Earth-fixed frame, km and km/s: over the equator, the direction
    # of increasing latitude (due north) is the Earth's axis.
    pos = geonav.position(SUB_SATELLITE_LON, 0.0, HEIGHT)
    vel = np.array([0.0, 0.0, SPEED], dtype=np.float32)
    attitude = np.zeros(3, dtype=np.float32)  # roll, pitch and yaw, degrees

    # z toward the nadir, x along the flight, y across the track (toward the east): a
    # cross-track scanner at scan angle a looks along (0, sin a, cos a).
    a = np.radians(-HALF_SWATH + 2.0 * HALF_SWATH * np.arange(SAMPLES) / (SAMPLES - 1))
    view = np.stack([np.zeros(SAMPLES), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)

    sun, _distance = geonav.sun_vector(TIME)  # unit vector, Earth-fixed; AU
    line = geonav.locate(pos, vel, attitude, view, sun=sun)

    print(f"Scene: {HEIGHT:.0f} km above 0.0 N {SUB_SATELLITE_LON:.1f} E, flying north at "
          f"{SPEED:.1f} km/s; {SAMPLES} samples over +-{HALF_SWATH:.0f} deg cross-track; "
          f"Sun at {TIME} UTC")
    print(f"{'sample':>6} {'lon (deg)':>11} {'lat (deg)':>10} {'sensor zenith':>14} "
          f"{'sensor azimuth':>14}")
    for i in list(range(0, SAMPLES, PRINT_EVERY)) + [SAMPLES - 1]:
        print(f"{i:6d} {line.lon[i]:11.5f} {line.lat[i]:10.5f} {line.sensor_zenith[i]:14.4f} "
              f"{line.sensor_azimuth[i]:14.4f}")


if __name__ == "__main__":
    main()
