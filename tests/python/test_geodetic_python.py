"""geonav.geodetic: Earth-fixed positions to longitude, latitude and height.

PROJ's forward conversion (geodetic to geocentric, closed and exact) on the
library's ellipsoid (a = 6378.137 km, f = 1/298.257) makes the positions;
geodetic must give back their coordinates, from below the ground to beyond
the geostationary orbit and at the poles, in numpy, dask and xarray alike.
"""

import numpy as np
import pytest

import geonav

pyproj = pytest.importorskip("pyproj")

ELLIPSOID = "+a=6378137 +rf=298.257"


def proj_positions_km(lon, lat, height_km):
    to_cartesian = pyproj.Transformer.from_crs(f"+proj=longlat {ELLIPSOID}",
                                               f"+proj=geocent {ELLIPSOID} +units=m")
    x, y, z = to_cartesian.transform(lon, lat, height_km * 1e3)
    return np.stack([x, y, z], axis=-1) / 1e3


def grid():
    lon, lat, height = np.meshgrid(np.linspace(-179.5, 179.5, 11),
                                   np.r_[-90.0, -60.0, -1e-3, 0.0, 33.3, 89.999, 90.0],
                                   [-10.0, 0.0, 705.0, 35786.0], indexing="ij")
    return lon, lat, height


def test_gives_back_the_coordinates_proj_placed():
    lon, lat, height = grid()
    got = geonav.geodetic(proj_positions_km(lon, lat, height))
    assert all(a.dtype == np.float64 and a.shape == lon.shape for a in got)
    # Within a micrometre of height and 1e-11 degree (a micrometre on the ground).
    assert np.abs(got.height - height).max() < 1e-9
    assert np.abs(got.lat - lat).max() < 1e-11
    away = np.abs(lat) < 89.99  # the longitude of a point on the axis is 0
    turn = (got.lon - lon + 180.0) % 360.0 - 180.0
    assert np.abs(turn[away]).max() < 1e-11


def test_is_the_inverse_of_position_and_gives_the_subsatellite_point():
    # A spacecraft's state: its sub-satellite point and altitude come back within the
    # float32 rounding of the position (half a metre at 7,000 km).
    lon = np.array([-120.25, 0.0, 45.0, 179.99])
    lat = np.array([45.5, 0.0, -89.0, 12.3])
    pos = geonav.position(lon, lat, 705.0)
    back = geonav.geodetic(pos)
    assert np.abs(back.height - 705.0).max() < 1e-3
    assert np.abs(back.lat - lat).max() < 1e-5 and np.abs(back.lon - lon).max() < 1e-4


def test_nan_and_infinite_components_give_nan_in_every_output():
    got = geonav.geodetic([[np.nan, 0.0, 7000.0], [np.inf, 0.0, 0.0], [7000.0, 0.0, 0.0]])
    assert np.isnan(np.stack(got)[:, :2]).all()
    assert np.isfinite(np.stack(got)[:, 2]).all()


def test_dask_and_xarray_give_the_bits_of_numpy():
    da = pytest.importorskip("dask.array")
    xr = pytest.importorskip("xarray")
    lon, lat, height = grid()
    pos = proj_positions_km(lon, lat, height).reshape(-1, 3)
    want = geonav.geodetic(pos)
    lazy = geonav.geodetic(da.from_array(pos, chunks=(50, 3)))
    assert all(np.array_equal(a.compute(), b) for a, b in zip(lazy, want))
    labelled = geonav.geodetic(xr.DataArray(pos, dims=("point", "xyz")))
    assert labelled.height.dims == ("point",)
    assert labelled.height.attrs["units"] == "km"
    assert labelled.lat.attrs["standard_name"] == "latitude"
    assert all(np.array_equal(a.values, b) for a, b in zip(labelled, want))


def test_refuses_a_wrong_core_axis_by_name():
    with pytest.raises(ValueError, match=r"geodetic: pos must have shape \(\.\.\., 3\)"):
        geonav.geodetic([7000.0, 0.0])
