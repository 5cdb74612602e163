"""Inverse geolocation in Python against a kd-tree and GDAL's geolocation arrays, in one run.

One granule of 2030 lines of 1354 samples (states from a TLE with geonav.orbit.from_tle, 300/2030
s between lines, a cross-track scan of -55 to +55 degrees, attitude 0) and 20,000 ground points
made by the swath's model (Swath.locate) at random fractional lines and samples. Timed on one
core, each the best of a few runs:

- geonav.locate of the whole granule (the C line loop), per sample: the line call's cost;
- Swath.inverse of the points, per point, in random order and sorted along the track (a grid's
  or a swath's order), with its preparation (Swath(...)) timed apart;
- the resampling index of a 1000 x 1000 longitude/latitude grid over the granule;
- pykdtree (python3-pykdtree), as a resampler uses it: the swath's pixels (the forward model at
  whole lines and samples) turned to Earth-fixed x, y, z, ``KDTree(pixels)``, then
  ``tree.query(points, k=1)`` for the nearest pixel: build and query;
- GDAL (python3-gdal): the pixels' longitudes and latitudes as geolocation arrays (the
  GEOLOCATION metadata of a dataset, X_DATASET and Y_DATASET in /vsimem), then
  ``gdal.Transformer(dataset, None, ["METHOD=GEOLOC_ARRAY"])`` and
  ``TransformPoints(True, points)`` (ground to pixel and line, with the backmap GDAL builds on the
  first use): build and query.

Each answer is held against the truth (the fractional line and sample the point was made at):
the worst error in lines and in samples. The peers are skipped, and said to be, where they are
not installed.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/inverse_bench.py [RUNS] [--json FILE]
"""

import argparse
import json

import numpy as np

import geonav
from geonav import orbit

from bench_timing import best_of

LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"
LINES, SAMPLES, POINTS, GRID = 2030, 1354, 20000, 1000
START = np.datetime64("2024-06-01T12:30:00", "us")


def ecef(lon, lat):
    """Earth-fixed unit-sphere-free x, y, z (km) of points on the library's ellipsoid."""
    a, f = 6378.137, 1.0 / 298.257
    e2 = f * (2.0 - f)
    lam, phi = np.radians(lon), np.radians(lat)
    n = a / np.sqrt(1.0 - e2 * np.sin(phi) ** 2)
    return np.stack([n * np.cos(phi) * np.cos(lam), n * np.cos(phi) * np.sin(lam),
                     n * (1.0 - e2) * np.sin(phi)], axis=-1)


def worst(line, sample, true_line, true_sample):
    return float(np.nanmax(np.abs(line - true_line))), \
        float(np.nanmax(np.abs(sample - true_sample)))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("runs", nargs="?", type=int, default=3)
    p.add_argument("--json")
    a = p.parse_args()
    runs = a.runs
    fig = {"lines": LINES, "samples": SAMPLES, "points": POINTS, "grid": GRID}

    times = START + (np.arange(LINES) * 300_000_000 // LINES).astype("timedelta64[us]")
    state = orbit.from_tle(LINE1, LINE2, times)
    angles = np.linspace(-55.0, 55.0, SAMPLES).astype(np.float32)
    view = geonav.scan.cross_track(angles)
    zeros = np.zeros((LINES, 3), dtype=np.float32)

    # The line call, per sample.
    seconds, _ = best_of(runs, lambda: geonav.locate(state.pos, state.vel, zeros, view,
                                                     time=times))
    fig["locate_ns_per_sample"] = seconds / (LINES * SAMPLES) * 1e9

    prepare, swath = best_of(runs, lambda: geonav.Swath(pos=state.pos, vel=state.vel,
                                                        scan_angles=angles, times=times))
    fig["prepare_ms"] = prepare * 1e3
    rng = np.random.default_rng(31)
    true_line = rng.uniform(0.0, LINES - 1, POINTS)
    true_sample = rng.uniform(0.0, SAMPLES - 1, POINTS)
    lon, lat = swath.locate(true_line, true_sample)

    seconds, found = best_of(runs, lambda: swath.inverse(lon, lat))
    fig["inverse_ns_per_point"] = seconds / POINTS * 1e9
    fig["inverse_error_line"], fig["inverse_error_sample"] = worst(found.line, found.sample,
                                                                   true_line, true_sample)
    order = np.argsort(true_line)
    seconds, _ = best_of(runs, lambda: swath.inverse(lon[order], lat[order]))
    fig["inverse_sorted_ns_per_point"] = seconds / POINTS * 1e9
    fig["inverse_query_s"] = fig["inverse_ns_per_point"] * POINTS * 1e-9
    fig["inverse_with_prepare_s"] = fig["inverse_query_s"] + prepare

    # The resampling index of a grid over the granule.
    pixel_line, pixel_sample = np.meshgrid(np.arange(LINES, dtype=np.float64),
                                           np.arange(SAMPLES, dtype=np.float64), indexing="ij")
    pixel_lon, pixel_lat = swath.locate(pixel_line, pixel_sample)
    grid_lon, grid_lat = np.meshgrid(
        np.linspace(np.nanmin(pixel_lon), np.nanmax(pixel_lon), GRID),
        np.linspace(np.nanmax(pixel_lat), np.nanmin(pixel_lat), GRID))
    seconds, index = best_of(runs, lambda: swath.resampling_index(grid_lon, grid_lat))
    fig["resampling_index_s"] = seconds
    fig["resampling_index_found"] = float(np.mean(index.status == geonav.Inverse.FOUND))

    print(f"granule {LINES} x {SAMPLES}, {POINTS} points of the model, best of {runs}")
    print(f"  locate (line call)        {fig['locate_ns_per_sample']:8.1f} ns a sample")
    print(f"  Swath (prepare)           {fig['prepare_ms']:8.2f} ms")
    print(f"  inverse, random order     {fig['inverse_ns_per_point']:8.1f} ns a point "
          f"({fig['inverse_ns_per_point'] / fig['locate_ns_per_sample']:.2f} x a sample), "
          f"errors {fig['inverse_error_line']:.1e} line, {fig['inverse_error_sample']:.1e} sample")
    print(f"  inverse, along the track  {fig['inverse_sorted_ns_per_point']:8.1f} ns a point")
    print(f"  resampling index {GRID} x {GRID}: {fig['resampling_index_s']:.3f} s "
          f"({fig['resampling_index_found']:.0%} of the grid seen)")

    pixels = ecef(pixel_lon, pixel_lat).reshape(-1, 3)
    points = ecef(lon, lat)
    try:
        from pykdtree.kdtree import KDTree
    except ImportError:
        print("  pykdtree: not installed (Debian: python3-pykdtree)")
    else:
        build, tree = best_of(runs, lambda: KDTree(pixels))
        query, (_, nearest) = best_of(runs, lambda: tree.query(points, k=1))
        fig["kdtree_build_s"], fig["kdtree_query_s"] = build, query
        fig["kdtree_error_line"], fig["kdtree_error_sample"] = worst(
            nearest // SAMPLES, nearest % SAMPLES, true_line, true_sample)
        print(f"  pykdtree: build {build:.3f} s, query {query / POINTS * 1e9:.0f} ns a point, "
              f"errors {fig['kdtree_error_line']:.2f} line, {fig['kdtree_error_sample']:.2f} "
              "sample")
    try:
        from osgeo import gdal
    except ImportError:
        print("  GDAL: not installed (Debian: python3-gdal)")
    else:
        gdal.UseExceptions()
        driver = gdal.GetDriverByName("GTiff")
        for name, values in (("lon", pixel_lon), ("lat", pixel_lat)):
            band_set = driver.Create(f"/vsimem/inverse_{name}.tif", SAMPLES, LINES, 1,
                                     gdal.GDT_Float64)
            band_set.GetRasterBand(1).WriteArray(values)
            band_set = None
        image = gdal.GetDriverByName("MEM").Create("", SAMPLES, LINES, 1, gdal.GDT_Byte)
        image.SetMetadata({"X_DATASET": "/vsimem/inverse_lon.tif", "X_BAND": "1",
                           "Y_DATASET": "/vsimem/inverse_lat.tif", "Y_BAND": "1",
                           "PIXEL_OFFSET": "0", "LINE_OFFSET": "0", "PIXEL_STEP": "1",
                           "LINE_STEP": "1", "SRS": "EPSG:4326",
                           "GEOREFERENCING_CONVENTION": "PIXEL_CENTER"}, "GEOLOCATION")
        pairs = list(zip(lon.tolist(), lat.tolist()))

        def gdal_query():
            transformer = gdal.Transformer(image, None, ["METHOD=GEOLOC_ARRAY"])
            return np.asarray(transformer.TransformPoints(True, pairs)[0])

        total, answer = best_of(runs, gdal_query)
        # GDAL's pixel and line count from the pixel's corner: the centre of sample j is j + 0.5.
        fig["gdal_total_s"] = total
        fig["gdal_error_line"], fig["gdal_error_sample"] = worst(
            answer[:, 1] - 0.5, answer[:, 0] - 0.5, true_line, true_sample)
        fig["gdal_version"] = gdal.__version__
        print(f"  GDAL {gdal.__version__} geolocation arrays: backmap and query {total:.3f} s, "
              f"errors {fig['gdal_error_line']:.3f} line, {fig['gdal_error_sample']:.3f} sample; "
              f"geonav {total / fig['inverse_with_prepare_s']:.0f} x faster with its "
              "preparation")
        gdal.Unlink("/vsimem/inverse_lon.tif")
        gdal.Unlink("/vsimem/inverse_lat.tif")
    if a.json:
        with open(a.json, "w") as out:
            json.dump(fig, out, indent=1)


if __name__ == "__main__":
    main()
