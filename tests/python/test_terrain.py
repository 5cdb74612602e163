"""Terrain-corrected geolocation from Python: a real elevation tile read by
GDAL, the EGM96 geoid against PROJ's own vertical grid shift, the ellipsoid
answer of ``locate`` to the bit over ground of height 0, and the errors of
the front end."""

import os

import numpy as np
import pytest
from osgeo import gdal, osr
from pyproj import Transformer

import geonav
from geonav import terrain
from conftest import same_bits

SOURCE = os.environ.get("GEONAV_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))
ELEV = os.path.join(SOURCE, "tests", "data", "elev.tif")
EGM96 = "/usr/share/proj/egm96_15.gtx"

gdal.UseExceptions()


def undulation_by_proj(lon, lat):
    """N, metres, by PROJ's vgridshift over the same grid."""
    shift = Transformer.from_pipeline(f"+proj=vgridshift +grids={EGM96} +multiplier=1")
    _, _, n = shift.transform(np.asarray(lon, float), np.asarray(lat, float),
                              np.zeros(np.shape(lon)))
    return np.asarray(n)


def tile_bilinear(lon, lat):
    """The tile's heights, bilinear between cell centres, read here with GDAL."""
    dataset = gdal.Open(ELEV)
    x0, dx, _, y0, _, dy = dataset.GetGeoTransform()
    band = dataset.GetRasterBand(1)
    values = band.ReadAsArray().astype(float)
    values[values == band.GetNoDataValue()] = np.nan
    c = (np.asarray(lon) - x0) / dx - 0.5
    r = (np.asarray(lat) - y0) / dy - 0.5
    c = np.clip(c, 0, values.shape[1] - 1)
    r = np.clip(r, 0, values.shape[0] - 1)
    c0 = np.minimum(np.floor(c).astype(int), values.shape[1] - 2)
    r0 = np.minimum(np.floor(r).astype(int), values.shape[0] - 2)
    fc, fr = c - c0, r - r0
    top = values[r0, c0] * (1 - fc) + values[r0, c0 + 1] * fc
    bottom = values[r0 + 1, c0] * (1 - fc) + values[r0 + 1, c0 + 1] * fc
    return top * (1 - fr) + bottom * fr


def lines_over(lat_deg, lon_deg, n_lines, spacing_deg):
    """Spacecraft states 705 km up, flying north, one line every spacing_deg."""
    lats = lat_deg + spacing_deg * np.arange(n_lines)
    pos = np.stack([geonav.position(lon_deg, la, 705.0) for la in lats]).astype(np.float32)
    ahead = np.stack([geonav.position(lon_deg, la + 0.01, 705.0) for la in lats])
    vel = (ahead - pos) / np.linalg.norm(ahead - pos, axis=1)[:, None] * 7.5
    return pos, vel.astype(np.float32), np.zeros((n_lines, 3), np.float32)


def views(angles_deg):
    a = np.radians(np.asarray(angles_deg, float))
    return np.stack([np.zeros_like(a), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)


SUN = np.array([0.3, 0.2, 0.9], np.float32)


def test_a_scan_across_the_tile_finds_the_tile_heights_at_its_terrain_points():
    dem = terrain.Dem.from_file(ELEV, geoid=EGM96)
    pos, vel, att = lines_over(49.40, 5.0, 12, 0.07)
    view = views(np.linspace(2.0, 12.0, 300))  # east of the track, over the tile
    out = geonav.locate(pos, vel, att, view, dem=dem, sun=SUN)
    ground = out.status == terrain.GROUND
    assert set(np.unique(out.status)) <= {terrain.GROUND, terrain.NO_DATA}
    assert ground.sum() > 500
    lon, lat = out.lon[ground].astype(float), out.lat[ground].astype(float)
    n = undulation_by_proj(lon, lat)
    # h = H + N: the tile's own height where the line came down, and PROJ's N.
    np.testing.assert_allclose(out.height[ground], tile_bilinear(lon, lat) + n, atol=0.5)
    assert 141.0 + n.min() - 1 <= out.height[ground].min()
    assert out.height[ground].max() <= 547.0 + n.max() + 1
    # Off the tile: the ellipsoid answer, height 0, flagged.
    ellipsoid = geonav.locate(pos, vel, att, view, sun=SUN)
    off = out.status == terrain.NO_DATA
    assert off.sum() > 100
    assert same_bits(out.lon[off], ellipsoid.lon[off]) and (out.height[off] == 0).all()
    # The terrain points lie nearer the track than the ellipsoid's, by about
    # h tan(view zenith).
    shift_km = (ellipsoid.lon[ground] - out.lon[ground]) * 111.32 * np.cos(np.radians(49.8))
    expected_km = out.height[ground] / 1000.0 * np.tan(np.radians(out.sensor_zenith[ground]))
    np.testing.assert_allclose(shift_km, expected_km, rtol=0.05, atol=0.02)


GEOID_POINTS = [
    (7.0, 46.0), (0.0, 0.0), (78.5, 5.0), (6.1, 49.8), (-75.3, -12.1),
    (179.99, -10.0), (-179.99, -10.0), (180.0, 33.3), (-0.06, 51.5), (135.2, 89.9),
    (-60.0, -89.95), (10.125, 20.125),
]


def test_geoid_undulation_agrees_with_proj_vgridshift():
    rng = np.random.default_rng(22)
    points = np.array(GEOID_POINTS + list(zip(rng.uniform(-180, 180, 200),
                                              rng.uniform(-89.9, 89.9, 200))))
    # Heights of 0 everywhere on a global grid: the ground height is N.
    dem = terrain.Dem(np.zeros((2, 4), np.float32), [-180, 90, 0, 90, 0, -90], geoid=EGM96)
    got = dem.height(points[:, 0], points[:, 1])
    np.testing.assert_allclose(got, undulation_by_proj(points[:, 0], points[:, 1]), atol=0.01)


def test_zero_ground_gives_locate_bit_for_bit_with_sun_and_with_time():
    dem = terrain.Dem(np.zeros((180, 360), np.int16), [-180, 1, 0, 90, 0, -1])
    pos, vel, att = lines_over(-30.0, 140.0, 4, 0.05)
    view = views(np.concatenate([np.linspace(-55, 55, 101), [75.0]]))  # the last one misses
    times = np.datetime64("2024-03-20T03:00") + np.arange(4) * np.timedelta64(2, "s")
    for kwargs in ({"sun": SUN}, {"time": times}):
        want = geonav.locate(pos, vel, att, view, **kwargs)
        got = geonav.locate(pos, vel, att, view, dem=dem, **kwargs)
        for name in want._fields:
            assert same_bits(getattr(got, name), getattr(want, name)), name
        assert (got.status[:, :-1] == terrain.GROUND).all()
        assert (got.status[:, -1] == terrain.MISS).all() and np.isnan(got.height[:, -1]).all()


def test_views_per_line_and_broadcast_state_match_line_by_line_calls():
    dem = terrain.Dem.from_file(ELEV)
    pos, vel, att = lines_over(49.6, 5.0, 3, 0.1)
    per_line = np.stack([views(np.linspace(3, 10, 50)), views(np.linspace(4, 11, 50)),
                         views(np.linspace(5, 12, 50))])
    together = geonav.locate(pos, vel, att, per_line, dem=dem, sun=SUN)
    for i in range(3):
        alone = geonav.locate(pos[i], vel[i], att[i], per_line[i], dem=dem, sun=SUN)
        for name in together._fields:
            assert same_bits(getattr(together, name)[i], getattr(alone, name)), name


def write_tif(path, epsg, transform, values=None):
    driver = gdal.GetDriverByName("GTiff")
    dataset = driver.Create(str(path), 4, 3, 1, gdal.GDT_Float32)
    dataset.SetGeoTransform(transform)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    dataset.SetProjection(srs.ExportToWkt())
    dataset.GetRasterBand(1).WriteArray(np.ones((3, 4), np.float32) if values is None else values)
    dataset = None
    return str(path)


def test_bad_input_gives_a_clear_error(tmp_path):
    text = tmp_path / "not_a_raster.tif"
    text.write_text("elevation: high\n")
    projected = write_tif(tmp_path / "utm.tif", 32631, [500000, 30, 0, 5500000, 0, -30])
    zero_step = write_tif(tmp_path / "zero_step.tif", 4326, [6.0, 0.0, 0, 50.0, 0, -0.01])
    rotated = write_tif(tmp_path / "rotated.tif", 4326, [6.0, 0.01, 0.001, 50.0, 0, -0.01])
    cases = [
        (lambda: terrain.Dem.from_file(tmp_path / "missing.tif"), FileNotFoundError,
         "missing.tif"),
        (lambda: terrain.Dem.from_file(ELEV, geoid=tmp_path / "no_geoid.gtx"),
         FileNotFoundError, "no_geoid.gtx"),
        (lambda: terrain.Dem.from_file(text), ValueError, "not a raster"),
        (lambda: terrain.Dem.from_file(projected), ValueError, "longitude/latitude"),
        (lambda: terrain.Dem.from_file(zero_step), ValueError, "step"),
        (lambda: terrain.Dem.from_file(rotated), ValueError, "rotated"),
        (lambda: terrain.Dem(np.ones((2, 2)), [0, -0.0, 0, 1, 0, -1]), ValueError, "step"),
        (lambda: terrain.Dem(np.ones((2, 2)), [0, 1, 0, 1, 0, float("nan")]), ValueError,
         "step"),
        (lambda: terrain.Dem(np.ones(4), [0, 1, 0, 1, 0, -1]), ValueError, "2-D"),
        (lambda: terrain.Dem(np.ones((2, 2)), [0, 1, 0, 1]), ValueError, "six"),
        (lambda: terrain.Dem(np.ones((2, 2), complex), [0, 1, 0, 1, 0, -1]), TypeError,
         "real"),
        (lambda: terrain.Dem(np.ones((2, 2)), [0, 1, 0, 1, 0, -1], geoid=3.0), TypeError,
         "geoid"),
        (lambda: geonav.locate([7000, 0, 0], [0, 7.5, 0], [0, 0, 0], [[0, 0, 1]],
                               dem=terrain.Dem.from_file(ELEV)), TypeError, "sun="),
        (lambda: geonav.locate([7000, 0, 0], [0, 7.5, 0], [0, 0, 0], [[0, 0, 1]],
                               dem="elev.tif", sun=SUN), TypeError, "Dem"),
        (lambda: geonav.locate([7000, 0], [0, 7.5, 0], [0, 0, 0], [[0, 0, 1]],
                               dem=terrain.Dem.from_file(ELEV), sun=SUN), ValueError,
         "pos"),
    ]
    for call, error, words in cases:
        with pytest.raises(error, match=words):
            call()


def test_readme_terrain_example_prints_its_documented_output():
    import re
    import subprocess
    import sys

    text = open(os.path.join(SOURCE, "README.md")).read()
    section = text.split("\n### Terrain-corrected geolocation\n", 1)[1].split("\n### ", 1)[0]
    match = re.search(r"```python\n(.*?)```\n+Output:\n+```text\n(.*?)```", section, re.S)
    assert match, "the README's terrain section has no example followed by its output"
    assert re.search(r"geonav\.locate\([^)]*\bdem=dem\)", match.group(1)), (
        "the README's terrain example does not use geonav.locate(..., dem=)")
    assert "](docs/terrain.png)" in section
    assert os.path.exists(os.path.join(SOURCE, "docs", "terrain.png"))
    run = subprocess.run([sys.executable, "-c", match.group(1)], capture_output=True, text=True,
                         timeout=120, cwd=SOURCE, env=dict(os.environ))
    assert run.returncode == 0, run.stderr
    assert run.stdout == match.group(2)
