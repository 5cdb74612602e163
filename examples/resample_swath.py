"""Resamples a swath variable onto a longitude/latitude grid with the inverse geolocation.

A five-minute granule of a sun-synchronous orbit (its states from a TLE, 2030 lines of a
cross-track scanner of 1354 samples from -55 to +55 degrees) carries a variable on its lines and
samples. ``geonav.resampling_index`` gives the fractional line and sample of every pixel of a
regular 1000 x 1000 longitude/latitude grid over the granule (the swath's own model solved
backwards, not a search among its pixels), and ``scipy.ndimage.map_coordinates`` reads the
variable there (bilinear); pixels the swath does not see stay NaN.

Run after a build:
    PYTHONPATH=build/python /usr/bin/python3 examples/resample_swath.py
"""

import time

import numpy as np
from scipy import ndimage

import geonav
from geonav import orbit

LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"
START = np.datetime64("2024-06-01T12:30:00", "us")


def granule(lines=2030, samples=1354):
    """The swath: line times 300/2030 s apart, TLE states at each, the scanner's angles."""
    times = START + (np.arange(lines) * 300_000_000 // 2030).astype("timedelta64[us]")
    state = orbit.from_tle(LINE1, LINE2, times)
    angles = np.linspace(-55.0, 55.0, samples).astype(np.float32)
    return geonav.Swath(pos=state.pos, vel=state.vel, scan_angles=angles, times=times)


def field(lon, lat):
    """The variable: a pattern fixed on the ground (a field of waves in lon and lat)."""
    return np.cos(np.radians(lon) * 40.0) * np.sin(np.radians(lat) * 40.0)


def resample(swath, size=1000):
    """The variable on the swath's pixels, its grid and the grid resampled from the swath."""
    lines, samples = np.meshgrid(np.arange(swath.lines, dtype=np.float64),
                                 np.arange(swath.samples, dtype=np.float64), indexing="ij")
    pixel_lon, pixel_lat = swath.locate(lines, samples)
    data = field(pixel_lon, pixel_lat)
    grid_lon, grid_lat = np.meshgrid(
        np.linspace(np.nanmin(pixel_lon), np.nanmax(pixel_lon), size),
        np.linspace(np.nanmax(pixel_lat), np.nanmin(pixel_lat), size))
    index = geonav.resampling_index(grid_lon, grid_lat, pos=swath.pos, vel=swath.vel,
                                    scan_angles=swath.scan_angles, times=swath.times)
    image = ndimage.map_coordinates(data, [np.nan_to_num(index.line),
                                           np.nan_to_num(index.sample)], order=1)
    image[index.status != geonav.Inverse.FOUND] = np.nan
    return data, (grid_lon, grid_lat), index, image


def main():
    swath = granule()
    started = time.perf_counter()
    data, (grid_lon, grid_lat), index, image = resample(swath)
    seconds = time.perf_counter() - started
    seen = index.status == geonav.Inverse.FOUND
    error = np.abs(image - field(grid_lon, grid_lat))[seen]
    print(f"swath {swath.lines} x {swath.samples}, grid {grid_lon.shape[0]} x "
          f"{grid_lon.shape[1]}: {seen.mean():.1%} of the grid seen")
    print(f"statuses: {np.bincount(index.status.ravel(), minlength=5).tolist()} "
          "(found, outside lines, outside scan, hidden, no convergence)")
    print(f"resampled within {error.max():.4f} of the field on the grid (mean {error.mean():.5f})")
    print(f"{seconds:.2f} s for the forward model, the index and the interpolation")


if __name__ == "__main__":
    main()
