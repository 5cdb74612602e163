"""Campaigns on a DEM: ``python3 -m geonav geolocate --dem FILE [--geoid FILE]`` against
``geonav.locate(..., dem=)`` in this process on the granule's arrays, bit for bit; the CF
description of the two terrain variables; outputs made on other ground redone; and the
command line's refusals of a bad DEM before any work."""

import os
import subprocess
import sys

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
pytest.importorskip("distributed")
gdal = pytest.importorskip("osgeo.gdal")
osr = pytest.importorskip("osgeo.osr")

import geonav  # noqa: E402
from geonav import campaign, granules, terrain  # noqa: E402
from conftest import same_bits  # noqa: E402

LINES, SAMPLES, CHUNK = 24, 20, 10  # blocks of 10 lines: two whole and one partial
CLI_TIMEOUT = 180
EGM96 = "/usr/share/proj/egm96_15.gtx"
NODATA = -32768

gdal.UseExceptions()


def run_cli(*args, cwd=None):
    return subprocess.run([sys.executable, "-m", "geonav", *map(str, args)],
                          capture_output=True, text=True, timeout=CLI_TIMEOUT, cwd=cwd)


def write_dem(path, values, transform):
    dataset = gdal.GetDriverByName("GTiff").Create(str(path), values.shape[1], values.shape[0],
                                                   1, gdal.GDT_Int16)
    dataset.SetGeoTransform(transform)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dataset.SetProjection(srs.ExportToWkt())
    band = dataset.GetRasterBand(1)
    band.SetNoDataValue(NODATA)
    band.WriteArray(values)
    dataset = None
    return str(path)


@pytest.fixture(scope="module")
def scene(tmp_path_factory):
    """Two small demo granules and a 3' DEM of hills 0-3 km high under them, with no data over
    the swath's eastern third."""
    directory = tmp_path_factory.mktemp("granules")
    paths = granules.make_granules(2, directory, lines=LINES, samples=SAMPLES)
    lon = np.concatenate([reference(p).lon.ravel() for p in paths])
    lat = np.concatenate([reference(p).lat.ravel() for p in paths])
    west, east = np.floor(lon.min()) - 1, np.ceil(lon.max()) + 1
    south, north = np.floor(lat.min()) - 1, np.ceil(lat.max()) + 1
    step = 0.05
    columns, rows = int(round((east - west) / step)), int(round((north - south) / step))
    x = west + step * (np.arange(columns) + 0.5)
    y = north - step * (np.arange(rows) + 0.5)
    hills = 1500 + 1500 * np.sin(np.radians(x) * 90)[None, :] * np.cos(np.radians(y) * 70)[:, None]
    values = hills.astype(np.int16)
    values[:, x > np.quantile(lon, 2 / 3)] = NODATA
    dem = write_dem(directory / "hills.tif", values, [west, step, 0, north, 0, -step])
    return paths, dem


def reference(path, dem=None):
    """locate in this process on the arrays of a granule file."""
    with granules.open_granule(path) as ds:
        return geonav.locate(ds.position.values, ds.velocity.values, ds.attitude.values,
                             ds.view.values, time=ds.time.values, dem=dem)



@pytest.mark.parametrize("geoid", [None, EGM96], ids=["ellipsoid heights", "geoid heights"])
def test_campaign_on_a_dem_equals_locate_on_it_bit_for_bit(scene, tmp_path, geoid):
    paths, dem_file = scene
    out = tmp_path / "out"
    args = ["geolocate", *paths, "--out", out, "--workers", 2, "--chunk-lines", CHUNK,
            "--dem", dem_file]
    if geoid:
        args += ["--geoid", geoid]
    run = run_cli(*args)
    assert run.returncode == 0, run.stderr
    dem = geonav.Dem.from_file(dem_file, geoid=geoid)
    statuses = set()
    for path in paths:
        want = reference(path, dem)
        with xr.open_dataset(campaign.output_path(path, out)) as ds:
            for variable in campaign.LOCATION_OUTPUTS + campaign.TERRAIN_OUTPUTS:
                assert same_bits(ds[variable.name].values, getattr(want, variable.field)), \
                    variable.name
            assert ds.attrs["geonav_dem"] == os.path.abspath(dem_file)
            assert ds.attrs["geonav_geoid"] == (geoid or "")
        statuses |= set(want.status.ravel().tolist())
    assert {terrain.GROUND, terrain.NO_DATA} <= statuses


def test_terrain_variables_are_cf_and_a_run_on_other_ground_redoes_the_outputs(scene, tmp_path):
    netCDF4 = pytest.importorskip("netCDF4")
    paths, dem_file = scene
    out = tmp_path / "out"
    assert run_cli("geolocate", paths[0], "--out", out, "--dem", dem_file).returncode == 0
    target = campaign.output_path(paths[0], out)
    with netCDF4.Dataset(target) as ds:
        height, status = ds["height"], ds["status"]
        assert (height.dtype, height.standard_name, height.units, height._FillValue) == (
            np.float32, "height_above_reference_ellipsoid", "m", -99999.0)
        assert status.dtype == np.int8 and status.standard_name == "status_flag"
        assert "_FillValue" not in status.ncattrs()
        assert status.flag_values.tolist() == [0, 1, 2, 3, 4]
        assert status.flag_meanings == "ground no_data occluded limits_reached miss"

    # Without the DEM the finished output is redone (six variables), then skipped on a rerun;
    # with the DEM again it is redone once more.
    for extra, want_height, summary in [([], False, "1 granule done"),
                                        ([], False, "1 skipped"),
                                        (["--dem", dem_file], True, "1 granule done")]:
        run = run_cli("geolocate", paths[0], "--out", out, *extra)
        assert run.returncode == 0 and summary in run.stdout, run.stdout + run.stderr
        with xr.open_dataset(target) as ds:
            assert ("height" in ds) == want_height and ("status" in ds) == want_height


def test_a_bad_dem_exits_2_with_a_message_before_any_work(scene, tmp_path):
    paths, dem_file = scene
    text = tmp_path / "heights.txt"
    text.write_text("high\n")
    cases = [
        (["--geoid", EGM96], "--geoid is for the heights of a DEM"),
        (["--dem", tmp_path / "missing.tif"], "missing.tif"),
        (["--dem", text], "not a raster GDAL reads"),
        (["--dem", dem_file, "--geoid", tmp_path / "no.gtx"], "no.gtx"),
    ]
    for extra, message in cases:
        run = run_cli("geolocate", paths[0], "--out", tmp_path / "o", *extra)
        assert run.returncode == 2 and message in run.stderr, (extra, run.stderr)
        assert not (tmp_path / "o").exists()
