"""The tool's locate --dem [--geoid]: its columns against geonav.locate(..., dem=) on the same
files (the Python package reads them with GDAL's Python bindings, the tool with GDAL's C API),
and the refusals of a bad DEM.  Run by CTest with the tool's path as the argument."""

import os
import subprocess
import sys

import numpy as np
from osgeo import gdal, osr

import geonav

TOOL = sys.argv[1]
SOURCE = os.environ["GEONAV_SOURCE_DIR"]
WORK = os.environ.get("GEONAV_TEST_TMP", os.getcwd())
ELEV = os.path.join(SOURCE, "tests", "data", "elev.tif")
EGM96 = "/usr/share/proj/egm96_15.gtx"
TIME = "2024-06-21T10:30:00Z"
gdal.UseExceptions()


def run(*args, records=""):
    return subprocess.run([TOOL, "locate", *args], input=records, capture_output=True,
                          text=True, timeout=60)


def state():
    """705 km up to the west of the tile, flying north."""
    pos = geonav.position(3.6, 49.75, 705.0).astype(np.float32)
    ahead = geonav.position(3.6, 49.76, 705.0)
    vel = ((ahead - pos) / np.linalg.norm(ahead - pos) * 7.5).astype(np.float32)
    return pos, vel


def text(vector):
    return ",".join(repr(float(v)) for v in vector)


def check_columns_equal_python():
    pos, vel = state()
    # Across the tile, then off its western edge, then past the limb.
    angles = np.concatenate([np.linspace(12.5, 16.0, 22), [8.0, 75.0]])
    a = np.radians(angles)
    view = np.stack([np.zeros_like(a), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)
    records = "".join(f"{repr(float(u[0]))} {repr(float(u[1]))} {repr(float(u[2]))}\n"
                      for u in view)
    for geoid in (None, EGM96):
        extra = ["--geoid", geoid] if geoid else []
        done = run("--pos", text(pos), "--vel", text(vel), "--time", TIME, "--dem", ELEV,
                   *extra, "-p", "12", records=records)
        assert done.returncode == 0, done.stderr
        rows = [line.split() for line in done.stdout.splitlines()]
        assert all(len(row) == 8 for row in rows), done.stdout
        want = geonav.locate(pos, vel, [0, 0, 0], view, time=np.datetime64(TIME[:-1]),
                             dem=geonav.Dem.from_file(ELEV, geoid=geoid))
        got = np.array([[float(x) for x in row[:7]] for row in rows]).T.astype(np.float32)
        status = np.array([int(row[7]) for row in rows])
        assert (status == want.status).all(), (status, want.status)
        assert set(status.tolist()) == {0, 1, 4}, status
        # Exact columns: the printed decimals hold every bit of the float32 values.
        for column, name in [(0, "lon"), (1, "lat"), (2, "solar_zenith"),
                             (4, "sensor_zenith"), (6, "height")]:
            mine, theirs = got[column], getattr(want, name)
            assert np.array_equal(mine, theirs, equal_nan=True), (name, mine, theirs)
        for column, name in [(3, "solar_azimuth"), (5, "sensor_azimuth")]:
            theirs = np.mod(getattr(want, name).astype(float), 360.0)
            assert np.allclose(got[column], theirs, atol=1e-4, equal_nan=True), name


def write_tif(path, epsg):
    dataset = gdal.GetDriverByName("GTiff").Create(path, 4, 3, 1, gdal.GDT_Float32)
    dataset.SetGeoTransform([500000, 30, 0, 5500000, 0, -30])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    dataset.SetProjection(srs.ExportToWkt())
    dataset.GetRasterBand(1).WriteArray(np.ones((3, 4), np.float32))
    dataset = None
    return path


def check_bad_dems_exit_2():
    pos, vel = state()
    base = ["--pos", text(pos), "--vel", text(vel), "--time", TIME]
    not_raster = os.path.join(WORK, "heights.txt")
    with open(not_raster, "w") as f:
        f.write("high\n")
    projected = write_tif(os.path.join(WORK, "utm.tif"), 32631)
    cases = [
        (["--geoid", EGM96], "option --geoid is for the heights of a DEM"),
        (["--dem", os.path.join(WORK, "missing.tif")], "missing.tif' does not exist"),
        (["--dem", not_raster], "is not a raster GDAL reads"),
        (["--dem", projected], "is not on a longitude/latitude grid"),
        (["--dem", ELEV, "--geoid", os.path.join(WORK, "no.gtx")], "geoid '"),
        (["--dem"], "option --dem needs a file"),
    ]
    for extra, message in cases:
        done = run(*base, *extra, records="0 0 1\n")
        assert done.returncode == 2 and message in done.stderr, (extra, done.stderr)
        assert done.stdout == "", (extra, done.stdout)


check_columns_equal_python()
check_bad_dems_exit_2()
print("locate --dem: the columns of geonav.locate(..., dem=), and bad DEMs refused")
