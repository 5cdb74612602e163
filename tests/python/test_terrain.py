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


# --- rasters that once gave wrong answers with a good status -------------------------------

def write_raster(path, values, transform, *, nodata=None, wkt=None, driver="GTiff"):
    types = {np.dtype(np.int16): gdal.GDT_Int16, np.dtype(np.float32): gdal.GDT_Float32}
    rows, columns = values.shape
    dataset = gdal.GetDriverByName(driver).Create(str(path), columns, rows, 1,
                                                  types[values.dtype])
    dataset.SetGeoTransform(transform)
    if wkt is None:
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(4326)
        wkt = srs.ExportToWkt()
    dataset.SetProjection(wkt)
    band = dataset.GetRasterBand(1)
    if nodata is not None:
        band.SetNoDataValue(nodata)
    band.WriteArray(values)
    dataset = None
    return str(path)


RADIAN_WGS84 = ('GEOGCS["WGS 84 in radians",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,'
                '298.257223563]],PRIMEM["Greenwich",0],UNIT["radian",1]]')
HILL_TRANSFORM = [4.0, 0.5, 0, 52.0, 0, -0.5]  # 8 x 8 cells of half a degree over 4..8 E


def test_raster_values_the_policy_takes_as_no_data(tmp_path):
    hill = np.full((8, 8), 800, np.int16)
    points = (np.array([5.1, 6.3, 7.7]), np.array([50.2, 49.1, 48.6]))
    # An int16 geoid whose no-data value (-32768) covers the points: no data there, not an
    # undulation of -32768 m.
    geoid_values = np.full((8, 8), -32768, np.int16)
    geoid_values[:, :2] = 47
    geoid = write_raster(tmp_path / "geoid.tif", geoid_values, HILL_TRANSFORM, nodata=-32768)
    heights = write_raster(tmp_path / "hill.tif", hill, HILL_TRANSFORM)
    assert np.isnan(geonav.Dem.from_file(heights, geoid=geoid).height(*points)).all()
    assert geonav.Dem.from_file(heights, geoid=geoid).height(4.3, 50.0) == 847.0
    # A +inf cell far from the scene is no data, not a bound that makes every sample a miss.
    spiked = hill.astype(np.float32)
    spiked[0, 7] = np.inf
    for dem in (geonav.Dem.from_file(write_raster(tmp_path / "spike.tif", spiked,
                                                  HILL_TRANSFORM)),
                geonav.Dem(spiked, HILL_TRANSFORM)):
        assert dem.max_height == 800.0
        pos, vel, att = lines_over(49.0, 5.5, 2, 0.1)
        out = geonav.locate(pos, vel, att, views([0.0, 1.0]), dem=dem, sun=SUN)
        assert (out.status == terrain.GROUND).all()
        np.testing.assert_allclose(out.height, 800.0, atol=0.06)


def test_a_raster_in_radians_is_read_in_degrees(tmp_path):
    hill = np.arange(64, dtype=np.float32).reshape(8, 8) * 10
    in_degrees = geonav.Dem.from_file(write_raster(tmp_path / "deg.tif", hill, HILL_TRANSFORM))
    in_radians = write_raster(tmp_path / "rad.envi", hill,
                              [np.radians(v) if k in (0, 1, 3, 5) else v
                               for k, v in enumerate(HILL_TRANSFORM)],
                              wkt=RADIAN_WGS84, driver="ENVI")
    lon, lat = np.array([4.9, 6.2, 7.6]), np.array([51.3, 50.0, 48.7])
    np.testing.assert_allclose(geonav.Dem.from_file(in_radians).height(lon, lat),
                               in_degrees.height(lon, lat), rtol=1e-9)


def test_a_path_that_is_not_a_regular_file_is_refused_before_it_is_opened(tmp_path):
    fifo = tmp_path / "heights.fifo"
    os.mkfifo(fifo)
    link = tmp_path / "link.tif"
    link.symlink_to(ELEV)
    for path, geoid, words in [(fifo, None, r"heights.fifo' is not a regular file \(it is a FIFO\)"),
                               (tmp_path, None, r"is not a regular file \(it is a directory\)"),
                               (ELEV, fifo, "geoid '.*heights.fifo' is not a regular file")]:
        with pytest.raises(ValueError, match=words):
            geonav.Dem.from_file(path, geoid=geoid)
    assert geonav.Dem.from_file(link).max_height == geonav.Dem.from_file(ELEV).max_height


def test_locate_with_a_dem_takes_no_lines_and_checks_workers():
    dem = geonav.Dem(np.zeros((2, 2), np.float32), [-180, 180, 0, 90, 0, -90])
    none = np.zeros((0, 3), np.float32)
    out = geonav.locate(none, none, none, np.zeros((0, 5, 3), np.float32), dem=dem, sun=none)
    assert [v.shape for v in out] == [(0, 5)] * 8
    assert out.status.dtype == np.int8
    da = pytest.importorskip("dask.array")
    pos, vel, att = lines_over(10.0, 20.0, 3, 0.1)
    lazy = geonav.locate(da.from_array(pos, chunks=((0, 3), (3,))), vel, att,
                         views([0.0, 5.0]), dem=dem, time=np.datetime64("2024-01-01T00:00"))
    eager = geonav.locate(pos, vel, att, views([0.0, 5.0]), dem=dem,
                          time=np.datetime64("2024-01-01T00:00"))
    for got, want in zip(lazy, eager):
        assert same_bits(got.compute(), want)
    for workers, error in [(0, ValueError), ("many", TypeError)]:
        with pytest.raises(error, match="locate: workers"):
            geonav.locate(pos, vel, att, views([0.0]), dem=dem, sun=SUN, workers=workers)
    threaded = geonav.locate(pos, vel, att, views([0.0, 5.0]), dem=dem,
                             time=np.datetime64("2024-01-01T00:00"), workers=3)
    for got, want in zip(threaded, eager):
        assert same_bits(got, want)
