"""A granule from a TLE: geonav.orbit.from_tle + geonav.locate against pyorbital.geoloc.

The same TLE, the same 2030 scan lines of 1354 samples (a cross-track scan of
-55 to +55 degrees, one line every 0.1667 s, attitude 0) in one process,
each timed as the best of a few runs, with the figures printed:

- geonav: from_tle (SGP4 once per line, the TEME conversion in C) and locate
  (the C line loop, numpy in and out);
- pyorbital: ScanGeometry, compute_pixels (SGP4 and its own frames per
  sample) and get_lonlatalt.

The ground points are not expected to agree to metres: pyorbital's scan
frame points its nadir at the Earth's centre, geonav's along the ellipsoid
normal, which moves every sample by a few km along the track at middle
latitudes (their sub-satellite points themselves agree within about 2 m).

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/orbit_bench.py [RUNS] [--json FILE]
(--json also writes the figures for bench/report.py)
"""

import argparse
import json

import numpy as np

import geonav

from bench_timing import best_of

LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"
LINES, SAMPLES = 2030, 1354
LINE_INTERVAL = 1.0 / 6.0  # s
START = np.datetime64("2024-06-01T13:00:00", "us")


def geonav_granule():
    offsets = (np.arange(LINES) * LINE_INTERVAL * 1e6).astype("timedelta64[us]")
    times = START + offsets
    state = geonav.orbit.from_tle(LINE1, LINE2, times)
    view = geonav.scan.cross_track(np.linspace(-55.0, 55.0, SAMPLES))
    located = geonav.locate(state.pos, state.vel, np.zeros(3), view, time=times)
    return located.lon, located.lat


def pyorbital_granule():
    from pyorbital.geoloc import ScanGeometry, compute_pixels, get_lonlatalt
    from pyorbital.orbital import Orbital

    scan = np.radians(np.linspace(-55.0, 55.0, SAMPLES))
    fovs = np.vstack([np.tile(scan, LINES), np.zeros(LINES * SAMPLES)])
    offsets = np.repeat(np.arange(LINES) * LINE_INTERVAL, SAMPLES)
    geometry = ScanGeometry(fovs, offsets)
    times = geometry.times(START)
    orbit = Orbital("BENCH", line1=LINE1, line2=LINE2)
    pixels = compute_pixels(orbit, geometry, times)
    lon, lat, _ = get_lonlatalt(pixels, times)
    return lon.reshape(LINES, SAMPLES), lat.reshape(LINES, SAMPLES)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs", nargs="?", type=int, default=3, help="runs of each (best taken)")
    parser.add_argument("--json", metavar="FILE", help="also write the figures to FILE")
    args = parser.parse_args()
    runs = args.runs
    ours, (lon, lat) = best_of(runs, geonav_granule)
    theirs, (their_lon, their_lat) = best_of(runs, pyorbital_granule)
    north = np.radians(lat - their_lat) * 6371.0e3
    east = (np.radians((lon - their_lon + 180.0) % 360.0 - 180.0) * 6371.0e3
            * np.cos(np.radians(lat)))
    distance = np.hypot(north, east)
    print(f"granule of {LINES} x {SAMPLES} samples from a TLE, best of {runs}:")
    print(f"  geonav from_tle + locate   {ours:8.3f} s")
    print(f"  pyorbital.geoloc           {theirs:8.3f} s")
    print(f"  pyorbital / geonav         {theirs / ours:8.1f}")
    print(f"  ground points apart: median {np.median(distance):.1f} m, "
          f"largest {distance.max():.1f} m")
    if args.json:
        figures = {
            "lines": LINES, "samples": SAMPLES, "runs": runs,
            "geonav_seconds": ours, "pyorbital_seconds": theirs,
            "median_apart_m": float(np.median(distance)),
            "largest_apart_m": float(distance.max()),
        }
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)


if __name__ == "__main__":
    main()
