"""An observer above the ellipsoid: the height of view_angles and sun_angles.

view_angles at a height against a brute force (the observer placed with
nav_get_pos at that height, the look vector and its angles in float64 in the
frame of the ellipsoid normal) and against pyorbital's get_observer_look,
called as its documentation shows, with the spacecraft given by its geodetic
coordinates; height 0 keeps the bits of the call without one.  sun_angles
takes the height and its angles do not change with it (the local vertical is
the same all the way up, and the Sun's direction is the geocentric one).
"""

import numpy as np
import pytest

import geonav

SAT_LON = np.array([5.0, 0.0, -100.0, 179.0, 30.0, 60.0])
SAT_LAT = np.array([40.0, -20.0, 70.0, 0.0, -81.0, 10.0])
SAT_ALT = np.array([705.0, 705.0, 833.0, 705.0, 824.0, 35786.0])
OFFSETS = np.array([[2.0, 3.0], [-8.0, 1.5], [0.5, -9.0], [4.0, 4.0], [-1.0, -25.0],
                    [30.0, -20.0]])
HEIGHTS = [0.0, 0.5, 3.0, 11.0, 100.0]


def scene():
    pos = geonav.position(SAT_LON, SAT_LAT, SAT_ALT)
    lat = SAT_LAT + OFFSETS[:, 0]
    lon = SAT_LON + OFFSETS[:, 1]
    return pos, lon, lat


def brute_force(pos, lon, lat, height):
    observer = geonav.position(lon, lat, height).astype(np.float64)
    look = pos.astype(np.float64) - observer
    lam, phi = np.radians(lon), np.radians(lat)
    up = np.stack([np.cos(phi) * np.cos(lam), np.cos(phi) * np.sin(lam), np.sin(phi)], -1)
    east = np.stack([-np.sin(lam), np.cos(lam), np.zeros_like(lam)], -1)
    north = np.cross(up, east)
    e, n, u = ((look * axis).sum(-1) for axis in (east, north, up))
    zenith = np.degrees(np.arccos(u / np.linalg.norm(look, axis=-1)))
    return zenith, np.degrees(np.arctan2(e, n)) % 360.0


def azimuth_turn(a, b):
    return np.abs((a - b + 180.0) % 360.0 - 180.0)


@pytest.mark.parametrize("height", HEIGHTS)
def test_view_angles_at_a_height_match_a_brute_force(height):
    pos, lon, lat = scene()
    zenith, azimuth = geonav.view_angles(pos, lon, lat, height)
    want_zenith, want_azimuth = brute_force(pos, lon, lat, height)
    # Both place the observer in float32 (half a metre at the Earth's radius).
    assert np.abs(zenith - want_zenith).max() < 1e-4
    assert azimuth_turn(azimuth, want_azimuth).max() < 1e-4
    if height:  # the height moves the angles by far more than that
        zero = geonav.view_angles(pos, lon, lat)
        assert np.abs(zenith - zero.zenith).max() > 1e-3


def test_view_angles_agree_with_get_observer_look_at_heights():
    orbital = pytest.importorskip("pyorbital.orbital")
    pos, lon, lat = scene()
    sat = geonav.geodetic(pos)
    when = np.datetime64("2024-06-01T10:00:00").astype("datetime64[us]").item()
    for height in HEIGHTS:
        alt = np.full_like(lon, height)
        zenith, azimuth = geonav.view_angles(pos, lon, lat, alt)
        their_azimuth, elevation = orbital.get_observer_look(sat.lon, sat.lat, sat.height, when,
                                                             lon, lat, alt)
        assert np.abs(zenith - (90.0 - elevation)).max() < 1e-4, height
        assert azimuth_turn(azimuth, their_azimuth).max() < 1e-4, height


def test_height_zero_keeps_the_bits_and_heights_broadcast():
    pos, lon, lat = scene()
    plain = geonav.view_angles(pos, lon, lat)
    zero = geonav.view_angles(pos, lon, lat, np.zeros(len(lon)))
    for a, b in zip(plain, zero):
        assert a.tobytes() == b.tobytes()
    # A height per point: each point as if alone.
    mixed = geonav.view_angles(pos, lon, lat, [0.0, 3.0, 0.0, 11.0, 0.0, 100.0])
    for i, h in enumerate([0.0, 3.0, 0.0, 11.0, 0.0, 100.0]):
        alone = geonav.view_angles(pos[i], lon[i], lat[i], h)
        assert mixed.zenith[i] == alone.zenith and mixed.azimuth[i] == alone.azimuth
        if h == 0.0:
            assert mixed.zenith[i] == plain.zenith[i]
    grid = geonav.view_angles(pos[0], lon[0], lat[0], np.array(HEIGHTS)[:, None])
    assert grid.zenith.shape == (len(HEIGHTS), 1)


TIMES = np.datetime64("2024-03-20T00:00:00") + np.arange(0, 48, 5).astype("timedelta64[h]")


@pytest.mark.parametrize("exact", [True, False])
def test_sun_angles_do_not_change_with_the_height(exact):
    lon, lat = np.meshgrid(np.linspace(-170, 170, 9), np.linspace(-80, 80, 7))
    ground = geonav.sun_angles(TIMES[:, None, None], lon, lat, exact=exact)
    for height in [0.5, 11.0, 1000.0]:
        up = geonav.sun_angles(TIMES[:, None, None], lon, lat, height, exact=exact)
        assert all(a.tobytes() == b.tobytes() for a, b in zip(ground, up)), height


def test_sun_angles_at_a_height_match_the_suns_direction_from_there():
    # The brute force: the library's Sun vector and distance (float64), the observer at its
    # height with nav_get_pos, and the topocentric angles in the frame of the normal.  They
    # differ from sun_angles by the theory's and the parallax's few arc seconds, never by
    # what the height would add if it were mishandled (a degree per 111 km along the ground).
    lon, lat = np.meshgrid(np.linspace(-170, 170, 9), np.linspace(-80, 80, 7))
    for height in [0.0, 11.0, 1000.0]:
        for t in TIMES:
            unit, distance = geonav.sun_vector(t, dtype=np.float64)
            sun = unit * distance * 149597870.7
            zenith, azimuth = geonav.sun_angles(t, lon, lat, height)
            want_zenith, want_azimuth = brute_force(sun, lon, lat, height)
            assert np.abs(zenith - want_zenith).max() < 20 / 3600
            far = np.abs(want_zenith) > 1.0
            arc = azimuth_turn(azimuth, want_azimuth)[far] * np.sin(np.radians(want_zenith[far]))
            assert arc.max() < 20 / 3600
