"""Earth-fixed to geodetic coordinates against PROJ, on the library's ellipsoid.

nav_ecef_to_geodetic is called through ctypes on the built library; PROJ's
geocentric-to-geodetic conversion on an ellipsoid of a = 6378.137 km and
f = 1/298.257 is the reference, over the globe at heights from 10 km below
the ellipsoid to beyond the geostationary orbit, the poles included (where
PROJ's inverse is exact, near the ground; above, its forward conversion).
"""

import ctypes

import numpy as np
import pytest

pyproj = pytest.importorskip("pyproj")

ELLIPSOID = "+a=6378137 +rf=298.257"
D3 = ctypes.c_double * 3


def geodetic(lib, pos):
    lon, lat, height = ctypes.c_double(), ctypes.c_double(), ctypes.c_double()
    lib.nav_ecef_to_geodetic(D3(*pos), ctypes.byref(lon), ctypes.byref(lat),
                             ctypes.byref(height))
    return lon.value, lat.value, height.value


LON = np.linspace(-180.0, 179.0, 13)
LAT = np.r_[-90.0, -89.999, np.linspace(-85.0, 85.0, 18), 89.999, 90.0]


def transformers():
    to_cartesian = pyproj.Transformer.from_crs(f"+proj=longlat {ELLIPSOID}",
                                               f"+proj=geocent {ELLIPSOID} +units=m")
    to_geodetic = pyproj.Transformer.from_crs(f"+proj=geocent {ELLIPSOID} +units=m",
                                              f"+proj=longlat {ELLIPSOID}")
    return to_cartesian, to_geodetic


def ground_errors_m(ours, lon, lat, height_m):
    """Largest differences in latitude, longitude (away from the poles) and
    height, metres on the ground."""
    lat_m = np.abs(ours[:, 1] - lat) * 111e3
    away = np.abs(lat) < 89.99
    lon_m = (np.abs((ours[:, 0] - lon + 180.0) % 360.0 - 180.0) * 111e3
             * np.cos(np.radians(lat)))[away]
    return lat_m.max(), lon_m.max(), np.abs(ours[:, 2] * 1e3 - height_m).max()


def ours_at(lib, x, y, z):
    return np.array([geodetic(lib, (xi / 1e3, yi / 1e3, zi / 1e3)) for xi, yi, zi in zip(x, y, z)])


def test_agrees_with_proj_within_ten_micrometres_near_the_ground(reference):
    to_cartesian, to_geodetic = transformers()
    lon, lat, height = (a.ravel() for a in np.meshgrid(LON, LAT, [-10e3, -1.0, 0.0, 8848.0],
                                                       indexing="ij"))
    x, y, z = to_cartesian.transform(lon, lat, height)
    their_lon, their_lat, their_height = to_geodetic.transform(x, y, z)
    errors = ground_errors_m(ours_at(reference.lib, x, y, z), their_lon, their_lat, their_height)
    # PROJ itself is about 1e-6 m from its forward conversion at -10 km.
    assert max(errors) < 1e-5, errors


def test_undoes_proj_forward_conversion_at_orbit_heights(reference):
    # PROJ's own inverse is a one-step method for heights near the ground:
    # at 705 km it is 3 mm off its forward conversion, at 35,786 km 0.26 m.
    # Its forward conversion is closed and exact, so it is the reference.
    to_cartesian, _ = transformers()
    lon, lat, height = (a.ravel() for a in np.meshgrid(LON, LAT, [705e3, 20200e3, 35786e3],
                                                       indexing="ij"))
    x, y, z = to_cartesian.transform(lon, lat, height)
    errors = ground_errors_m(ours_at(reference.lib, x, y, z), lon, lat, height)
    assert max(errors) < 1e-7, errors
