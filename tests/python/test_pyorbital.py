"""Agreement with an independent Python library, where it is installed."""

import numpy as np
import pytest

import geonav

astronomy = pytest.importorskip("pyorbital.astronomy")
orbital = pytest.importorskip("pyorbital.orbital")

# Over a year and the globe: one time per row, points along the columns.
_DAYS = np.arange(0, 366, 23)
TIMES = (np.datetime64("2024-01-03T00:00:00") + _DAYS.astype("timedelta64[D]")
         + (_DAYS * 7 % 24).astype("timedelta64[h]"))
LON = np.linspace(-180.0, 180.0, 37)
LAT = np.linspace(-85.0, 85.0, 35)


def test_solar_zenith_and_azimuth_agree_within_two_hundredths_of_a_degree():
    lon, lat = np.meshgrid(LON, LAT)
    worst_zenith = worst_azimuth = 0.0
    for t in TIMES:
        zenith, azimuth = geonav.sun_angles(t, lon, lat)
        elevation, their_azimuth = astronomy.get_alt_az(t.astype("datetime64[us]").item(),
                                                        lon, lat)
        their_zenith = 90.0 - np.degrees(elevation)
        their_azimuth = np.degrees(their_azimuth) % 360.0
        worst_zenith = max(worst_zenith, np.abs(zenith - their_zenith).max())
        # An azimuth difference is an arc of the Sun's position only times
        # sin(zenith) (it is undefined at the zenith and the nadir), so it is
        # compared as that arc.
        turn = (azimuth - their_azimuth + 180.0) % 360.0 - 180.0
        arc = np.abs(turn) * np.sin(np.radians(zenith))
        worst_azimuth = max(worst_azimuth, arc.max())
    assert worst_zenith < 0.02 and worst_azimuth < 0.02, (worst_zenith, worst_azimuth)


def test_viewing_angles_agree_with_get_observer_look():
    # The two Earth models differ only in the last digits of the flattening
    # (a centimetre at the surface); the position in float32 is good to
    # half a metre.  From 1000 km and more that is well under 1e-4 degree.
    sat_lat = np.array([40.0, -20.0, 70.0, 0.0, -81.0])
    sat_lon = np.array([5.0, 0.0, -100.0, 179.0, 30.0])
    sat_alt = np.array([705.0, 705.0, 833.0, 705.0, 824.0])
    pos = geonav.position(sat_lon, sat_lat, sat_alt)
    offsets = np.array([[2.0, 3.0], [-8.0, 1.5], [0.5, -9.0], [4.0, 4.0], [-1.0, -25.0]])
    lat = sat_lat + offsets[:, 0]
    lon = sat_lon + offsets[:, 1]
    zenith, azimuth = geonav.view_angles(pos, lon, lat)
    when = np.datetime64("2024-06-01T10:00:00").astype("datetime64[us]").item()
    their_azimuth, elevation = orbital.get_observer_look(sat_lon, sat_lat, sat_alt, when,
                                                         lon, lat, np.zeros_like(lon))
    assert np.abs(zenith - (90.0 - elevation)).max() < 1e-4
    turn = (azimuth - their_azimuth + 180.0) % 360.0 - 180.0
    assert np.abs(turn).max() < 1e-4
