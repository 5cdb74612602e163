#!/usr/bin/env python3
"""The output writers on one granule: seconds and bytes of each way of writing it.

Writes one full-size demo granule (2030 lines x 1354 samples), geolocates it with geonav.locate
and writes the six float32 results (66 MB) with the campaigns' layout (chunks of 256 lines,
zlib 1 with the shuffle, _FillValue -999) through: xarray's to_netcdf (the campaigns' writer
today); geonav._writers.write_netcdf with netCDF4-python writing every value (threads=0) and
with the chunks compressed on 1, 4, 8 and all-cores threads; write_zarr (Blosc lz4 + shuffle) on 1 and 8
threads. Each figure is the median of --repeats writes, run on a thread other than the main one
as in a Dask worker (numcodecs' Blosc runs its own threads only from the main thread).

Not a test: the figures depend on the machine and its load.  Usage:
    python3 bench/writers_bench.py [--repeats 5] [--dir DIR]
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np


def _granule_dataset(directory):
    import geonav
    from geonav._schema import LOCATION_OUTPUTS
    from geonav.campaign import FILL_VALUE, _output_dataset
    from geonav.granules import open_granule

    subprocess.run([sys.executable, "-m", "geonav", "make-granules", "1", "--out", directory],
                   check=True, stdout=subprocess.DEVNULL)
    path = glob.glob(os.path.join(directory, "*.nc"))[0]
    ds = open_granule(path)
    try:
        location = geonav.locate(ds["position"].values, ds["velocity"].values,
                                 ds["attitude"].values, ds["view"].values,
                                 time=ds["time"].values)
        output = _output_dataset(ds, {variable.name: np.asarray(getattr(location, variable.field))
                                      for variable in LOCATION_OUTPUTS}, "bench")
    finally:
        ds.close()
    encoding = {
        name: {"dtype": "float32", "zlib": True, "complevel": 1, "shuffle": True,
               "_FillValue": FILL_VALUE, "chunksizes": (256, output.sizes["x"])}
        for name in (variable.name for variable in LOCATION_OUTPUTS)
    }
    return output, encoding


def _size(path):
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(path)
                   for f in files)
    return os.path.getsize(path)


def _timed_on_a_thread(write):
    seconds = []

    def run():
        started = time.perf_counter()
        write()
        seconds.append(time.perf_counter() - started)

    worker = threading.Thread(target=run)
    worker.start()
    worker.join()
    return seconds[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--dir", help="working directory (default: a temporary one)")
    args = parser.parse_args()

    from geonav import _writers

    directory = args.dir or tempfile.mkdtemp(prefix="geonav-writers-")
    os.makedirs(directory, exist_ok=True)
    try:
        output, encoding = _granule_dataset(directory)
        layout = _writers.dataset_variables(output, encoding)
        raw = sum(output[name].nbytes for name in encoding)
        ways = [
            ("xarray to_netcdf (today)", "xr.nc",
             lambda p: output.to_netcdf(p, format="NETCDF4", engine="netcdf4",
                                        encoding=encoding)),
            ("write_netcdf threads=0 (netCDF4-python)", "t0.nc",
             lambda p: _writers.write_netcdf(p, **layout, threads=0)),
        ]
        cores = len(os.sched_getaffinity(0))
        for threads in sorted({1, 4, 8, cores}):
            ways.append((f"write_netcdf threads={threads}", f"t{threads}.nc",
                         lambda p, t=threads: _writers.write_netcdf(p, **layout, threads=t)))
        for threads in (1, 8):
            ways.append((f"write_zarr threads={threads}", f"z{threads}.zarr",
                         lambda p, t=threads: _writers.write_zarr(p, **layout, threads=t)))
        print(f"one granule, six float32 fields {output.sizes['y']} x {output.sizes['x']}, "
              f"{raw / 1e6:.1f} MB; median of {args.repeats}, cores: {os.cpu_count()}, "
              f"load average {os.getloadavg()[0]:.1f}")
        print("| writer | seconds | MB | speed-up on today |")
        print("|---|---:|---:|---:|")
        today = None
        for label, name, write in ways:
            path = os.path.join(directory, name)
            seconds = statistics.median(
                _timed_on_a_thread(lambda: write(path)) for _ in range(args.repeats))
            today = today or seconds
            print(f"| {label} | {seconds:.3f} | {_size(path) / 1e6:.1f} | "
                  f"{today / seconds:.2f} |", flush=True)
    finally:
        if not args.dir:
            shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
