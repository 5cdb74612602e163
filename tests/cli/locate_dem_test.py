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


def check_workers_give_the_lines_of_one():
    """--workers N answers the records on threads, a batch at a time: the same lines (a bad
    record, a comment and a blank among them, and more records than one batch) and status."""
    pos, vel = state()
    a = np.radians(np.linspace(8.0, 17.0, 20_000))
    view = np.stack([np.zeros_like(a), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)
    lines = [f"{repr(float(u[0]))} {repr(float(u[1]))} {repr(float(u[2]))}" for u in view]
    lines[5000:5000] = ["0 0", "# a comment", ""]
    records = "\n".join(lines) + "\n"
    common = ["--pos", text(pos), "--vel", text(vel), "--time", TIME, "--dem", ELEV,
              "--geoid", EGM96, "-p", "9"]
    one = run(*common, records=records)
    assert one.returncode == 1 and one.stdout.count("\n") == len(lines), one.stderr
    statuses = {line.split()[-1] for line in one.stdout.splitlines() if line[:1].isdigit()}
    assert {"0", "1"} <= statuses, statuses
    for workers in ("2", "7"):
        many = run(*common, "--workers", workers, records=records)
        assert (many.returncode, many.stdout, many.stderr) == (1, one.stdout, one.stderr), workers
    refused = run(*common, "--workers", "0", records=records)
    assert refused.returncode == 2 and "--workers" in refused.stderr, refused.stderr


def check_the_raster_policy_is_the_packages():
    """Rasters the policy has rules for (a +inf height, an int16 geoid with its no-data value,
    a grid in radians): the tool's columns are still geonav.locate(..., dem=)'s."""
    transform = [3.0, 0.25, 0, 51.0, 0, -0.25]
    x = 3.0 + 0.25 * (np.arange(24) + 0.5)
    hills = (400 + 300 * np.sin(x * 3))[None, :] * np.ones((12, 1))
    hills = hills.astype(np.float32)
    hills[0, 0] = np.inf
    geoid = np.full((12, 24), 47, np.int16)
    geoid[:, 14:] = -32768  # east of 6.5 E
    radians = ('GEOGCS["WGS 84 in radians",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,'
               '298.257223563]],PRIMEM["Greenwich",0],UNIT["radian",1]]')
    files = {}
    for name, values, driver, wkt, scale in [
            ("hills.envi", hills, "ENVI", radians, np.radians(1.0)),
            ("geoid.tif", geoid, "GTiff", None, 1.0)]:
        path = os.path.join(WORK, name)
        kind = gdal.GDT_Int16 if values.dtype == np.int16 else gdal.GDT_Float32
        dataset = gdal.GetDriverByName(driver).Create(path, 24, 12, 1, kind)
        dataset.SetGeoTransform([v * scale if k in (0, 1, 3, 5) else v
                                 for k, v in enumerate(transform)])
        if wkt is None:
            srs = osr.SpatialReference()
            srs.ImportFromEPSG(4326)
            wkt = srs.ExportToWkt()
        dataset.SetProjection(wkt)
        band = dataset.GetRasterBand(1)
        if values.dtype == np.int16:
            band.SetNoDataValue(-32768)
        band.WriteArray(values)
        dataset = None
        files[name] = path
    pos, vel = state()
    a = np.radians(np.linspace(8.0, 20.0, 25))
    view = np.stack([np.zeros_like(a), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)
    records = "".join(f"{repr(float(u[0]))} {repr(float(u[1]))} {repr(float(u[2]))}\n"
                      for u in view)
    done = run("--pos", text(pos), "--vel", text(vel), "--time", TIME, "--dem",
               files["hills.envi"], "--geoid", files["geoid.tif"], "-p", "12", records=records)
    assert done.returncode == 0, done.stderr
    rows = [line.split() for line in done.stdout.splitlines()]
    want = geonav.locate(pos, vel, [0, 0, 0], view, time=np.datetime64(TIME[:-1]),
                         dem=geonav.Dem.from_file(files["hills.envi"], geoid=files["geoid.tif"]))
    status = np.array([int(row[7]) for row in rows])
    assert (status == want.status).all(), (status, want.status)
    assert {0, 1} <= set(status.tolist()), status
    heights = np.array([float(row[6]) for row in rows], dtype=np.float32)
    assert np.array_equal(heights, want.height, equal_nan=True), (heights, want.height)
    assert (want.height[status == 0] > 100).all()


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
    fifo = os.path.join(WORK, "heights.fifo")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    cases = [
        (["--dem", fifo], "heights.fifo' is not a regular file (it is a FIFO)"),
        (["--dem", ELEV, "--geoid", fifo], "geoid '"),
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
check_workers_give_the_lines_of_one()
check_the_raster_policy_is_the_packages()
check_bad_dems_exit_2()
print("locate --dem: the columns of geonav.locate(..., dem=), and bad DEMs refused")
