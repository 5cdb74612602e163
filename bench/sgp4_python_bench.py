"""python3-sgp4's cost per propagation, beside the library's (geonav_sgp4_cost).

Times Satrec.sgp4_array over many times (its fastest path) and one
Satrec.sgp4 call, for the same near-Earth and half-day and one-day resonant element sets
as bench/sgp4_cost.cpp, and, where the package is importable, the package's
geonav.orbit.Tle.propagate (the compiled SGP4/SDP4 behind numpy) on the same
times, and prints ns per propagation as key=value lines (best of three runs).
Usage: python3 bench/sgp4_python_bench.py [TIMES]
"""

import sys
import time

import numpy as np
from sgp4.api import Satrec, accelerated

SETS = {
    "near": ("1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
             "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"),
    "half_day": ("1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
                 "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380"),
    "one_day": ("1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
                "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119"),
}


def best_ns(count, work, runs=3):
    """The best of `runs` timings of work(), per one of its `count` propagations."""
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best / count * 1e9


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    print(f"python3_sgp4_accelerated={int(accelerated)}")
    try:
        import geonav
    except ImportError:
        geonav = None
    for name, (line1, line2) in SETS.items():
        satrec = Satrec.twoline2rv(line1, line2)
        jd = np.full(count, satrec.jdsatepoch)
        fr = satrec.jdsatepochF + np.arange(count) * (1.0 / count)
        array_ns = best_ns(count, lambda: satrec.sgp4_array(jd, fr))
        if geonav is not None:
            tle = geonav.orbit.Tle(line1, line2)
            times = tle.epoch + (np.arange(count) * (86400e6 / count)).astype(
                "timedelta64[us]")
            package_ns = best_ns(count, lambda: tle.propagate(times))
            print(f"geonav_package_{name}_propagate_ns={package_ns:.1f}")
        start = time.perf_counter()
        for k in range(count // 10):
            satrec.sgp4(jd[k], fr[k])
        single_ns = (time.perf_counter() - start) / (count // 10) * 1e9
        print(f"python3_sgp4_{name}_array_ns={array_ns:.0f}")
        print(f"python3_sgp4_{name}_call_ns={single_ns:.0f}")


if __name__ == "__main__":
    main()
