#!/usr/bin/env python3
"""Granule campaigns on LocalClusters: granules per second against the number of workers.

Writes 8 full-size demo granules (2030 lines x 1354 samples), then geolocates them with
geonav.geolocate_files on LocalClusters of 1, 2, 4, 8 and all-cores worker processes (one thread
each; outputs overwritten every time), into NetCDF files and into Zarr stores, each task
geolocating and compressing on the threads that the cores shared among the workers give it; on
one worker with one thread a task, the base of the scaling; and on the first cluster with one
thread a task, into NetCDF files that the netCDF library compresses and writes itself, as all
campaigns ran before.  It reports, per run: the wall time of
the campaign
(from sending the tasks to the last result; cluster start-up and the workers' first imports are
not counted), granules per second, the scaling against one worker, and the share of the tasks' time
spent reading the inputs and writing the outputs. Last, the end-to-end samples per second on one
worker against geonav.locate on the same granule held in memory, on one core: the cost of the
files.

Not a test: the figures depend on the machine and its load.  With --json PATH the figures are
also written there, for bench/report.py.  Usage:
    python3 bench/campaign_bench.py [--granules 8] [--workers 1,2,4,all] [--dir DIR] [--markdown]
                                    [--json PATH]
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

import numpy as np


def _warm_up():
    import geonav.campaign  # noqa: F401  (the imports of a first task, done before timing)
    import netCDF4  # noqa: F401
    import xarray  # noqa: F401

    return True


def in_memory_samples_per_second(path, repeats=3):
    """geonav.locate on one granule's arrays in memory, best of ``repeats``, on this core."""
    import geonav
    from geonav.granules import open_granule

    with open_granule(path) as ds:
        arrays = [ds[name].values for name in ("position", "velocity", "attitude", "view")]
        times = ds.time.values
    best = float("inf")
    for _ in range(repeats):
        started = time.perf_counter()
        geonav.locate(*arrays, time=times)
        best = min(best, time.perf_counter() - started)
    return times.size * arrays[3].shape[0] / best, best


def _tree_size(directory, suffix):
    """Bytes of every file under the entries of ``directory`` whose names end in ``suffix``."""
    total = 0
    for entry in os.listdir(directory):
        if entry.endswith(suffix):
            for root, _dirs, files in os.walk(os.path.join(directory, entry)):
                total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    return total


def campaign(inputs, out_dir, workers, chunk_lines, output_format="netcdf", threads=None):
    from distributed import Client, LocalCluster

    import geonav
    from geonav.campaign import task_threads

    if threads is None:  # as on the campaign's own local cluster
        threads = task_threads(workers)

    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.wait_for_workers(workers, timeout=120)
        client.run(_warm_up)
        result = geonav.geolocate_files(inputs, out_dir, client=client, overwrite=True,
                                        chunk_lines=chunk_lines, output_format=output_format,
                                        threads_per_task=threads)
    if not result.ok:
        raise SystemExit("campaign failed: " + "; ".join(r["reason"] for r in result.failed))
    read = sum(r["read_seconds"] for r in result.records)
    compute = sum(r["compute_seconds"] for r in result.records)
    write = sum(r["write_seconds"] for r in result.records)
    return {
        "workers": workers,
        "format": output_format,
        "write_threads": threads,
        "seconds": result.seconds,
        "granules_per_second": len(inputs) / result.seconds,
        "samples_per_second": result.samples_per_second,
        "read_share": read / (read + compute + write),
        "write_share": write / (read + compute + write),
    }


def main():
    from geonav.campaign import default_workers
    from geonav.granules import GRANULE_LINES, GRANULE_SAMPLES, make_granules

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--granules", type=int, default=8)
    parser.add_argument("--lines", type=int, default=GRANULE_LINES)
    parser.add_argument("--samples", type=int, default=GRANULE_SAMPLES)
    parser.add_argument("--workers", default="1,2,4,8,all",
                        help="worker counts, comma-separated; 'all' is the cores")
    parser.add_argument("--chunk-lines", type=int, default=256)
    parser.add_argument("--formats", default="netcdf,zarr",
                        help="output formats, comma-separated; the first worker count is also "
                             "run with NetCDF files written by the netCDF library, as before")
    parser.add_argument("--dir", help="working directory (default: a temporary one, removed)")
    parser.add_argument("--markdown", action="store_true", help="print the tables as Markdown")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    cores = default_workers()
    counts = [cores if w.strip() == "all" else int(w) for w in args.workers.split(",")]
    work = args.dir or tempfile.mkdtemp(prefix="geonav-campaign-bench-")
    try:
        started = time.perf_counter()
        inputs = make_granules(args.granules, os.path.join(work, "in"), lines=args.lines,
                               samples=args.samples)
        made = time.perf_counter() - started
        size = sum(os.path.getsize(p) for p in inputs) / len(inputs) / 1e6
        print(f"{len(inputs)} granules of {args.lines} x {args.samples} written in {made:.1f} s "
              f"({size:.1f} MB each); {cores} cores; load average {os.getloadavg()[0]:.2f}",
              file=sys.stderr)
        memory_rate, memory_seconds = in_memory_samples_per_second(inputs[0])
        rows = []
        # Before: the netCDF library compresses and writes every chunk on the task's thread.
        runs = [("netcdf, written by the netCDF library", "netcdf", counts[0], 0)]
        for fmt in (f.strip() for f in args.formats.split(",")):
            # One thread a task first: the base of the scaling of the workers.
            runs.append((fmt + ", one thread a task", fmt, 1, 1))
            runs += [(fmt, fmt, workers, None) for workers in counts]
        for label, output_format, workers, threads in runs:
            row = campaign(inputs, os.path.join(work, "out"), workers, args.chunk_lines,
                           output_format, threads)
            row["label"] = label
            rows.append(row)
            print(f"  {output_format}, {workers} workers, {row['write_threads']} write threads "
                  f"each: {row['seconds']:.2f} s", file=sys.stderr)
        out_size = np.mean([os.path.getsize(os.path.join(work, "out", f))
                            for f in os.listdir(os.path.join(work, "out"))
                            if f.endswith(".nc")]) / 1e6
        zarr_size = _tree_size(os.path.join(work, "out"), ".zarr") / len(inputs) / 1e6
    finally:
        if not args.dir:
            shutil.rmtree(work, ignore_errors=True)

    print(f"\nGranule campaign, {len(inputs)} granules of {args.lines} x {args.samples} samples "
          f"(output {out_size:.1f} MB each as NetCDF, {zarr_size:.1f} MB as Zarr), LocalCluster "
          "of worker processes, one thread each\n")
    header = ["output", "task threads", "workers", "seconds", "granules/s", "scaling",
              "of linear", "samples/s", "reading", "writing"]
    lines = []
    bases = {}
    for row in rows:
        bases.setdefault(row["label"], row)
    for row in rows:
        # Scaling against one worker with one thread a task.
        first = bases.get(row["label"] + ", one thread a task", bases[row["label"]])
        base = first["granules_per_second"] / first["workers"]
        scaling = row["granules_per_second"] / first["granules_per_second"]
        lines.append([
            row["label"], str(row["write_threads"]),
            str(row["workers"]), f"{row['seconds']:.2f}", f"{row['granules_per_second']:.2f}",
            f"{scaling:.2f}", f"{row['granules_per_second'] / (base * row['workers']):.0%}",
            f"{row['samples_per_second']:,.0f}", f"{row['read_share']:.0%}",
            f"{row['write_share']:.0%}",
        ])
    if args.markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---:|" * len(header))
        for line in lines:
            print("| " + " | ".join(line) + " |")
    else:
        widths = [max(len(h), *(len(line[i]) for line in lines)) for i, h in enumerate(header)]
        print("  ".join(h.rjust(w) for h, w in zip(header, widths)))
        for line in lines:
            print("  ".join(v.rjust(w) for v, w in zip(line, widths)))
    one = next((row for row in rows if row["workers"] == 1 and row["label"] == "netcdf"),
               rows[0])
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"granules": len(inputs), "lines": args.lines, "samples": args.samples,
                       "cores": cores, "output_mb": float(out_size),
                       "zarr_output_mb": float(zarr_size), "rows": rows,
                       "in_memory_samples_per_second": memory_rate,
                       "in_memory_seconds": memory_seconds}, f, indent=1)
    print(f"\nlocate in memory, one core: {memory_rate:,.0f} samples/s ({memory_seconds:.3f} s per "
          f"granule); files in to files out on {one['workers']} worker: "
          f"{one['samples_per_second']:,.0f} samples/s, "
          f"{one['samples_per_second'] / memory_rate:.2f} of in memory")
    return 0


if __name__ == "__main__":
    sys.exit(main())
