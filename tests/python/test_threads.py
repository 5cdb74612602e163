"""Many Python threads at once give the bits of a sequential run."""

import concurrent.futures

import numpy as np

import geonav
from conftest import orbit_states, same_bits, scan_views

THREADS = 8


def jobs():
    # Each job has its own geometry and times, so a result that leaked from
    # one thread into another (a shared nutation cache, a shared buffer)
    # would show.
    views = scan_views(np.linspace(-60.0, 60.0, 301))
    lon = np.linspace(-180.0, 180.0, 5000, dtype=np.float32)
    lat = np.linspace(-90.0, 90.0, 5000, dtype=np.float32)
    out = []
    for k in range(THREADS):
        pos, vel = orbit_states(np.linspace(10.0 * k, 10.0 * k + 3.0, 40))
        start = np.datetime64("2024-01-01T00:00:00") + np.timedelta64(k * 977, "m")
        times = start + np.arange(40) * np.timedelta64(1477, "ms")
        out.append((pos, vel, views, times, lon, lat))
    return out


def run(job):
    pos, vel, views, times, lon, lat = job
    location = geonav.locate(pos, vel, np.zeros_like(pos), views, time=times)
    angles = geonav.sun_angles(times[:, None], lon[None, ::50], lat[None, ::50])
    return location, angles


def test_eight_threads_match_a_sequential_run():
    work = jobs()
    sequential = [run(job) for job in work]
    for _ in range(3):
        with concurrent.futures.ThreadPoolExecutor(max_workers=THREADS) as pool:
            threaded = list(pool.map(run, work))
        for (loc_a, ang_a), (loc_b, ang_b) in zip(sequential, threaded):
            for a, b in zip(loc_a + ang_a, loc_b + ang_b):
                assert same_bits(a, b)
