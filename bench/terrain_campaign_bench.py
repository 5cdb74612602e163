#!/usr/bin/env python3
"""Granule campaigns on a DEM: granules per second with --dem beside those without.

Writes full-size demo granules (2030 lines x 1354 samples) and a 30'' GeoTIFF of synthetic
relief 0 to 4 km (int16 metres) covering them, then geolocates the granules with
geonav.geolocate_files on one LocalCluster of worker processes (one thread each; outputs
overwritten every time), first on the ellipsoid and then with ``dem=`` the GeoTIFF, and with
``dem=`` and the EGM96 geoid of proj-data; best of ``--repeats`` of each.  Reports the wall time
of each campaign (from sending the tasks to the last result; the cluster's start and the first
imports are not counted), granules per second and the ratio to the ellipsoid's, against the
target: a campaign with ``--dem`` at least 0.8 of the ellipsoid's granules per second.

Also, in this process: ``geonav.locate(..., dem=)`` on the first granule with the relief as a
``geonav.Dem``, ``workers=`` all cores against one (best of ``--repeats``, taken in turn), its
fraction of linear scaling over this machine's ceiling at that thread count (``--ceiling``, the
key=value file of bench/ceiling.cpp), against the target 0.8 of the ceiling.

Not a test: the figures depend on the machine and its load.  With --json PATH the figures are
also written there, for bench/report.py.  Usage:
    python3 bench/terrain_campaign_bench.py [--granules 4] [--workers N] [--repeats 2]
                                            [--dir DIR] [--json PATH] [--ceiling FILE]
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

import numpy as np

EGM96 = "/usr/share/proj/egm96_15.gtx"
CELL = 1.0 / 120.0  # 30''
# The targets: a campaign with --dem at least this share of the ellipsoid's granules per second,
# and locate(..., dem=, workers=all cores) at least this fraction of the machine's ceiling.
CAMPAIGN_TARGET = 0.8
THREADS_TARGET = 0.8


def _warm_up():
    import geonav.campaign  # noqa: F401  (the imports of a first task, done before timing)
    import netCDF4  # noqa: F401
    import xarray  # noqa: F401
    from osgeo import gdal  # noqa: F401

    return True


def relief(lon, lat):
    """Two scales of ridges and basins, clipped to 0..4000 m."""
    broad = np.sin(2 * np.pi * lon / 0.6) * np.sin(2 * np.pi * lat / 0.5)
    fine = np.sin(2 * np.pi * lon / 0.07) * np.cos(2 * np.pi * lat / 0.09)
    return np.clip(2000.0 + 1500.0 * broad + 700.0 * fine, 0.0, 4000.0)


def write_relief(path, inputs):
    """A 30'' int16 GeoTIFF of the relief over the granules' swaths, with a degree of margin."""
    import geonav
    from geonav import granules
    from osgeo import gdal, osr

    gdal.UseExceptions()
    west, east, south, north = 180.0, -180.0, 90.0, -90.0
    for path_in in inputs:
        with granules.open_granule(path_in) as ds:
            where = geonav.locate(ds.position.values[::50], ds.velocity.values[::50],
                                  ds.attitude.values[::50], ds.view.values[::20],
                                  time=ds.time.values[::50])
        west, east = min(west, np.nanmin(where.lon)), max(east, np.nanmax(where.lon))
        south, north = min(south, np.nanmin(where.lat)), max(north, np.nanmax(where.lat))
    west, east = np.floor(west) - 1, np.ceil(east) + 1
    south, north = np.floor(south) - 1, np.ceil(north) + 1
    columns = int(round((east - west) / CELL))
    rows = int(round((north - south) / CELL))
    lon = west + CELL * (np.arange(columns) + 0.5)
    dataset = gdal.GetDriverByName("GTiff").Create(path, columns, rows, 1, gdal.GDT_Int16)
    dataset.SetGeoTransform([west, CELL, 0, north, 0, -CELL])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dataset.SetProjection(srs.ExportToWkt())
    band = dataset.GetRasterBand(1)
    for first in range(0, rows, 512):
        lat = north - CELL * (np.arange(first, min(first + 512, rows)) + 0.5)
        band.WriteArray(relief(lon[None, :], lat[:, None]).astype(np.int16), 0, first)
    dataset = None
    return columns, rows


def read_ceiling(path):
    """{key: value} of the ceiling's key=value lines; empty without the file."""
    figures = {}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                key, sep, value = line.strip().partition("=")
                if sep:
                    figures[key] = value
    return figures


def locate_threads(path_in, dem_path, repeats, ceiling):
    """locate(..., dem=) over one granule, workers=all cores against one, taken in turn."""
    import geonav
    from geonav import granules
    from osgeo import gdal

    gdal.UseExceptions()
    raster = gdal.Open(dem_path)
    dem = geonav.Dem(raster.GetRasterBand(1).ReadAsArray(), raster.GetGeoTransform())
    raster = None
    with granules.open_granule(path_in) as ds:
        args = (ds.position.values, ds.velocity.values, ds.attitude.values, ds.view.values)
        times = ds.time.values
    cores = os.cpu_count() or 1
    seconds = {1: None, cores: None}
    results = {}
    for _ in range(repeats):
        for n in seconds:
            start = time.perf_counter()
            results[n] = geonav.locate(*args, time=times, dem=dem, workers=n)
            took = time.perf_counter() - start
            seconds[n] = took if seconds[n] is None else min(seconds[n], took)
    one, all_ = results[1], results[cores]
    same = all(np.array_equal(getattr(one, f), getattr(all_, f), equal_nan=True)
               for f in ("lon", "lat", "height", "status", "sensor_zenith", "solar_azimuth"))
    fraction = seconds[1] / seconds[cores] / cores
    limit = ceiling.get(f"ceiling_{cores}")
    over = fraction / float(limit) if limit else None
    return {"workers": cores, "samples": int(one.lon.size), "one_seconds": seconds[1],
            "all_seconds": seconds[cores], "fraction_of_linear": fraction,
            "ceiling": float(limit) if limit else None, "fraction_of_ceiling": over,
            "target": THREADS_TARGET, "holds": None if over is None else over >= THREADS_TARGET,
            "same_bits": bool(same), "load_average": os.getloadavg()[0]}


def campaign(client, inputs, out_dir, chunk_lines, repeats, **ground):
    import geonav

    best = None
    for _ in range(repeats):
        result = geonav.geolocate_files(inputs, out_dir, client=client, overwrite=True,
                                        chunk_lines=chunk_lines, **ground)
        if not result.ok:
            raise SystemExit("campaign failed: " + "; ".join(r["reason"] for r in result.failed))
        best = result.seconds if best is None else min(best, result.seconds)
    return {"seconds": best, "granules_per_second": len(inputs) / best}


def main():
    from distributed import Client, LocalCluster

    from geonav.campaign import default_workers
    from geonav.granules import GRANULE_LINES, GRANULE_SAMPLES, make_granules

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--granules", type=int, default=4)
    parser.add_argument("--lines", type=int, default=GRANULE_LINES)
    parser.add_argument("--samples", type=int, default=GRANULE_SAMPLES)
    parser.add_argument("--workers", type=int, default=None,
                        help="worker processes (default: the cores, at most the granules)")
    parser.add_argument("--repeats", type=int, default=2)
    parser.add_argument("--chunk-lines", type=int, default=256)
    parser.add_argument("--dir", help="working directory (default: a temporary one, removed)")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--ceiling", help="bench/ceiling.cpp's key=value output, for the "
                        "locate(..., dem=, workers=) figure against the machine's ceiling")
    args = parser.parse_args()

    workers = args.workers or default_workers(args.granules)
    work = args.dir or tempfile.mkdtemp(prefix="geonav-terrain-campaign-bench-")
    try:
        inputs = make_granules(args.granules, os.path.join(work, "in"), lines=args.lines,
                               samples=args.samples)
        dem = os.path.join(work, "relief.tif")
        columns, rows = write_relief(dem, inputs)
        print(f"{len(inputs)} granules of {args.lines} x {args.samples}; relief {columns} x "
              f"{rows} at 30''; {workers} workers; load average {os.getloadavg()[0]:.2f}",
              file=sys.stderr)
        out = os.path.join(work, "out")
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:
            client.wait_for_workers(workers, timeout=120)
            client.run(_warm_up)
            cases = [("ellipsoid", {}), ("DEM", {"dem": dem}),
                     ("DEM and EGM96 geoid", {"dem": dem, "geoid": EGM96})]
            rows_out = []
            for name, ground in cases:
                row = campaign(client, inputs, out, args.chunk_lines, args.repeats, **ground)
                row["ground"] = name
                rows_out.append(row)
                print(f"  {name}: {row['seconds']:.2f} s", file=sys.stderr)
        threads = locate_threads(inputs[0], dem, args.repeats, read_ceiling(args.ceiling))
    finally:
        if not args.dir:
            shutil.rmtree(work, ignore_errors=True)

    base = rows_out[0]["granules_per_second"]
    for row in rows_out:
        row["ratio"] = base / row["granules_per_second"]
        row["share"] = row["granules_per_second"] / base
        row["target"] = None if row is rows_out[0] else CAMPAIGN_TARGET
        row["holds"] = None if row is rows_out[0] else row["share"] >= CAMPAIGN_TARGET
    figures = {"granules": len(inputs), "lines": args.lines, "samples": args.samples,
               "workers": workers, "grid": [columns, rows], "rows": rows_out,
               "threads": threads}
    print("| ground | seconds | granules/s | time / ellipsoid's | granules/s / ellipsoid's | "
          "target | holds |")
    print("|---|---:|---:|---:|---:|---:|---|")
    for row in rows_out:
        target = "—" if row["target"] is None else f"≥ {row['target']:g}"
        holds = "—" if row["holds"] is None else ("yes" if row["holds"] else "no")
        print(f"| {row['ground']} | {row['seconds']:.2f} | {row['granules_per_second']:.2f} | "
              f"{row['ratio']:.2f} | {row['share']:.2f} | {target} | {holds} |")
    t = threads
    over = "not measured" if t["fraction_of_ceiling"] is None else f"{t['fraction_of_ceiling']:.2f}"
    holds = "—" if t["holds"] is None else ("yes" if t["holds"] else "no")
    print(f"locate(..., dem=, workers={t['workers']}): {t['all_seconds']:.3f} s against "
          f"{t['one_seconds']:.3f} s on one ({t['samples']} samples), "
          f"{t['fraction_of_linear']:.2f} of linear, machine ceiling "
          f"{'—' if t['ceiling'] is None else format(t['ceiling'], '.2f')}, fraction of the "
          f"ceiling {over}, target ≥ {t['target']:g}, holds {holds}; bit-identical to one "
          f"worker: {'yes' if t['same_bits'] else 'no'}; load average {t['load_average']:.2f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
