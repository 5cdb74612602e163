#!/usr/bin/env python3
"""Speed of the Python package against the C library and a peer Python library.

    python_bench.py --build DIR        builds DIR's Python package, then measures

Measures, on one scan geometry (the front ends' demo scene: a 705 km circular
sun-synchronous orbit and a 1354-sample cross-track scanner over +-55 degrees,
2030 lines 1.477 s apart, the descending node at the middle):

- ``geonav.locate`` on the 2030 x 1354 granule, per sample, against the line
  call ``nav_geolocate_line`` (with ``l_sun_r`` from an empty cache per line,
  as ``locate`` does) made from a ctypes loop over the lines, whose per-call
  cost is measured with n = 0 and taken off;
- against pyorbital's per-sample geolocation (``geoloc.compute_pixels`` and
  ``get_lonlatalt``, longitude and latitude only) on a fifth of the granule,
  the orbit given to it as the same circular orbit;
- ``geonav.sun_angles`` on 10^6 points at one instant against
  ``pyorbital.astronomy.get_alt_az`` on the same points, called as pyorbital's
  documentation calls it (a ``datetime.datetime``; see
  ``pyorbital_alt_az_one_instant``), side by side in turn, with each one's
  largest error against ERFA (the IAU 2006 apparent Sun, through ctypes);
  ``sun_angles(workers=)`` all cores against one, and on dask's threads;
- the same at a different instant per point, and at one instant per scan line
  of the granule against one instant for it all; the compiled loop of
  ``sun_angles`` alone, on arguments already converted;
- the fast mode (``exact=False``) of both against pyorbital, and ``locate``
  with ``workers=`` all cores against one;
- ``geonav.locate`` through dask's threaded scheduler on 1 and on all cores,
  in the package's block size, computed into numpy arrays and stored as
  blocks (``dask.array.store``).

Prints a Markdown table; with ``--json PATH`` also writes the figures there, for
bench/report.py.  Times are the best of a few runs.
"""

from __future__ import annotations

import argparse
import ctypes
import ctypes.util
import json
import os
import pathlib
import subprocess
import sys
import time

import numpy as np

LINES = 2030
SAMPLES = 1354
LINE_SECONDS = 1.477
HALF_SWATH = 55.0  # degrees, the demo scanner's
START = np.datetime64("2024-06-01T10:00:00", "us")
PYORBITAL_LINES = LINES // 5
SUN_POINTS = 1_000_000
TT_MINUS_UTC = 69.184  # s: 37 s of TAI - UTC and 32.184 s of TT - TAI
REPEATS = 3
LOCATE_ROUNDS = 9
# A two-line element set of a 705 km sun-synchronous orbit (made up for the
# benchmark), for pyorbital's own SGP4 propagation per pixel.
TLE = ("1 99999U 24001A   24153.41666667  .00000000  00000-0  00000-0 0  9999",
       "2 99999  98.2000 330.0000 0001000  90.0000 270.0000 14.54500000    00")


# The machine's noise: for each figure taken in turn, how far the median of its rounds lies
# above the best of them (the figure reported), as a fraction of the best.
NOISE = {}


def interleaved(functions, rounds):
    """Best time of each function, the functions run in turn round after round, so
    that a change of load on a shared machine falls on all of them alike."""
    times = {name: [] for name in functions}
    for _ in range(rounds):
        for name, function in functions.items():
            start = time.perf_counter()
            function()
            times[name].append(time.perf_counter() - start)
    best = {name: min(values) for name, values in times.items()}
    for name, values in times.items():
        NOISE[str(name)] = float(np.median(values)) / best[name] - 1.0
    return best


def best_of(function, repeats=REPEATS):
    best = float("inf")
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - start)
    return best, result


# ---------------------------------------------------------------------------
# The scene
# ---------------------------------------------------------------------------


def node_time_and_longitude(geonav, seconds):
    """The demo orbit's descending-node crossing at the middle of the granule: its time, its
    offset from START in seconds and its longitude."""
    middle = float(seconds[len(seconds) // 2])
    node_time = START + np.timedelta64(int(round(middle * 1e6)), "us")
    return middle, geonav.granules.demo_node_longitude(node_time)


def earth_fixed(geonav, seconds):
    """The front ends' demo orbit (that of ``geonav demo`` and the demo granules), Earth-fixed,
    at ``seconds`` after START: positions (km) and velocities (km/s), (N, 3)."""
    middle, node_lon = node_time_and_longitude(geonav, seconds)
    return geonav.granules.demo_orbit_states(np.asarray(seconds) - middle, node_lon)


def gmst(times):
    from pyorbital import astronomy
    return astronomy.gmst(times)


class CircularOrbit:
    """What pyorbital's geolocation asks of an orbit, for the demo orbit: its states turned
    into the inertial frame by pyorbital's own sidereal angle, (3, N) each."""

    def __init__(self, geonav, seconds):
        self._geonav = geonav
        self._middle, self._node_lon = node_time_and_longitude(geonav, seconds)
        self._rate = geonav._core.EARTH_ROTATION_RATE

    def get_position(self, utc_time, normalize=False):
        times = np.ravel(np.asarray(utc_time))
        seconds = (times - START) / np.timedelta64(1, "s")
        pos, vel = self._geonav.granules.demo_orbit_states(seconds - self._middle,
                                                           self._node_lon)
        theta = gmst(times)
        c, s = np.cos(theta), np.sin(theta)
        x, y, z = pos.T
        # Velocity relative to the turning Earth, plus omega x r: the inertial one in
        # Earth-fixed axes.
        vx, vy, vz = vel[:, 0] - self._rate * y, vel[:, 1] + self._rate * x, vel[:, 2]
        return (np.stack([c * x - s * y, s * x + c * y, z]),
                np.stack([c * vx - s * vy, s * vx + c * vy, vz]))


# ---------------------------------------------------------------------------
# locate against the line call and pyorbital
# ---------------------------------------------------------------------------


def pyorbital_geolocation(geoloc, orbit, sgeom, start):
    """pyorbital's geolocation as its documentation shows it: the scan's times from its
    ScanGeometry, ``compute_pixels`` of the orbit (a TLE pair, or an object with its
    ``get_position``), then ``get_lonlatalt`` of the pixels at those times."""
    pixel_times = sgeom.times(start)
    pixels = geoloc.compute_pixels(orbit, sgeom, pixel_times)
    return geoloc.get_lonlatalt(pixels, pixel_times)


def bench_locate(geonav, lib):
    seconds = np.arange(LINES) * LINE_SECONDS
    times = START + (seconds * 1e6).astype("timedelta64[us]")
    pos, vel = earth_fixed(geonav, seconds)
    pos = pos.astype(np.float32)
    vel = vel.astype(np.float32)
    attitude = np.zeros((LINES, 3), dtype=np.float32)
    # The demo scanner, and its scan angles for pyorbital.
    view = geonav.granules.demo_view_vectors(SAMPLES)
    angles = np.radians(np.linspace(-HALF_SWATH, HALF_SWATH, SAMPLES))

    location = geonav.locate(pos, vel, attitude, view, time=times)

    # The line call, one ctypes call per line, into granule-sized outputs.
    year, day, sec = geonav.year_day_seconds(times)
    outs = [np.empty((LINES, SAMPLES), dtype=np.float32) for _ in range(6)]
    fp = ctypes.POINTER(ctypes.c_float)

    class Nutation(ctypes.Structure):
        _fields_ = [("day_key", ctypes.c_int), ("dpsi", ctypes.c_double),
                    ("eps", ctypes.c_double), ("filled", ctypes.c_int)]

    lib.nav_geolocate_line.restype = None
    lib.l_sun_r.restype = None
    sun = (ctypes.c_float * 3)()
    distance = ctypes.c_float()
    view_p = view.ctypes.data_as(fp)
    pointers = [[o[i].ctypes.data_as(fp) for o in outs] for i in range(LINES)]
    state = [(pos[i].ctypes.data_as(fp), vel[i].ctypes.data_as(fp),
              attitude[i].ctypes.data_as(fp)) for i in range(LINES)]

    def line_calls(samples):
        for i in range(LINES):
            cache = Nutation(-9999, 0.0, 0.0, 0)
            lib.l_sun_r(ctypes.byref(cache), int(year[i]), int(day[i]), ctypes.c_double(sec[i]),
                        sun, ctypes.byref(distance))
            p, v, a = state[i]
            lib.nav_geolocate_line(sun, p, v, a, view_p, samples, *pointers[i])

    line_calls(SAMPLES)
    # The package turns the C routine's azimuths (-180..180) to 0..360 by adding 360 to a
    # negative one: compared on the C values so turned.
    turned = [np.where(o < 0, o + np.float32(360.0), o) if field.endswith("azimuth") else o
              for field, o in zip(location._fields, outs)]
    same = all(np.array_equal(a, b, equal_nan=True) for a, b in zip(location, turned))
    best = interleaved({
        "locate": lambda: geonav.locate(pos, vel, attitude, view, time=times),
        "lines": lambda: line_calls(SAMPLES),
        "overhead": lambda: line_calls(0),
    }, LOCATE_ROUNDS)
    t_locate = best["locate"]
    t_c = best["lines"] - best["overhead"]
    cores = os.cpu_count() or 1
    fast = interleaved({
        "fast": lambda: geonav.locate(pos, vel, attitude, view, time=times, exact=False),
        "workers": lambda: geonav.locate(pos, vel, attitude, view, time=times, workers=cores),
        "one": lambda: geonav.locate(pos, vel, attitude, view, time=times, workers=1),
        "fast_all": lambda: geonav.locate(pos, vel, attitude, view, time=times, exact=False,
                                          workers=cores),
    }, LOCATE_ROUNDS)
    threaded = geonav.locate(pos, vel, attitude, view, time=times, workers=cores)
    same_threaded = all(np.array_equal(a, b, equal_nan=True) for a, b in zip(location, threaded))

    # pyorbital on a fifth of the granule, the same lines and scan angles.
    from pyorbital import geoloc
    k = PYORBITAL_LINES
    fovs = np.vstack([np.tile(angles, k), np.zeros(k * SAMPLES)])
    offsets = np.repeat(seconds[:k], SAMPLES)
    sgeom = geoloc.ScanGeometry(fovs, offsets)

    def pyorbital_run():
        return pyorbital_geolocation(geoloc, CircularOrbit(geonav, seconds), sgeom, START)

    t_pyorbital, (lon_p, lat_p, _) = best_of(pyorbital_run, 2)

    def pyorbital_sgp4_run():
        return pyorbital_geolocation(geoloc, TLE, sgeom, START)

    t_pyorbital_sgp4, _ = best_of(pyorbital_sgp4_run, 2)
    lon_p = lon_p.reshape(k, SAMPLES)
    lat_p = lat_p.reshape(k, SAMPLES)
    # Both see the same ground: the largest distance between their points.
    dlat = np.radians(lat_p - location.lat[:k])
    dlon = np.radians((lon_p - location.lon[:k] + 180.0) % 360.0 - 180.0)
    km = geonav._core.EQUATORIAL_RADIUS * np.hypot(dlat, dlon * np.cos(np.radians(lat_p)))

    n = LINES * SAMPLES
    return {
        "locate": t_locate / n,
        "line": t_c / n,
        "fast": fast["fast"] / n,
        "workers": {"threads": cores, "one": fast["one"] / n, "all": fast["workers"] / n,
                    "same_bits": same_threaded, "fast_all": fast["fast_all"] / n},
        "pyorbital": t_pyorbital / (k * SAMPLES),
        "pyorbital_sgp4": t_pyorbital_sgp4 / (k * SAMPLES),
        "same_bits": same,
        "pyorbital_km": float(np.nanmax(km)),
        "pos": pos, "vel": vel, "attitude": attitude, "view": view, "times": times,
        "lon": location.lon, "lat": location.lat,
    }


# ---------------------------------------------------------------------------
# sun_angles against pyorbital, both against ERFA
# ---------------------------------------------------------------------------


class Erfa:
    """The IAU 2006 apparent Sun from ERFA, and its zenith and azimuth at points."""

    def __init__(self):
        path = ctypes.util.find_library("erfa")
        if not path:
            raise OSError("liberfa not found")
        self.lib = ctypes.CDLL(path)
        self.lib.eraGst06a.restype = ctypes.c_double

    def sun_radec(self, utc):
        d = ctypes.c_double
        mjd_utc = (utc - np.datetime64("1858-11-17T00:00:00", "us")) / np.timedelta64(1, "D")
        mjd_tt = mjd_utc + TT_MINUS_UTC / 86400.0
        pvh = (d * 6)()
        pvb = (d * 6)()
        self.lib.eraEpv00(d(2400000.5), d(mjd_tt), pvh, pvb)
        toward = (d * 3)(-pvh[0], -pvh[1], -pvh[2])
        r = d()
        natural = (d * 3)()
        self.lib.eraPn(toward, ctypes.byref(r), natural)
        c = 173.14463267424034  # speed of light, AU/day
        v = (d * 3)(pvb[3] / c, pvb[4] / c, pvb[5] / c)
        bm1 = np.sqrt(1.0 - (v[0] ** 2 + v[1] ** 2 + v[2] ** 2))
        proper = (d * 3)()
        self.lib.eraAb(natural, v, r, d(bm1), proper)
        rnpb = (d * 9)()
        self.lib.eraPnm06a(d(2400000.5), d(mjd_tt), rnpb)
        of_date = (d * 3)()
        self.lib.eraRxp(rnpb, proper, of_date)
        ra, dec = d(), d()
        self.lib.eraC2s(of_date, ctypes.byref(ra), ctypes.byref(dec))
        gst = self.lib.eraGst06a(d(2400000.5), d(mjd_utc), d(2400000.5), d(mjd_tt))
        return ra.value, dec.value, gst

    def zenith_azimuth(self, utc, lon, lat):
        # eraHd2ae, on arrays.
        ra, dec, gst = self.sun_radec(utc)
        ha = gst + np.radians(lon) - ra
        phi = np.radians(lat)
        x = -np.cos(ha) * np.cos(dec) * np.sin(phi) + np.sin(dec) * np.cos(phi)
        y = -np.sin(ha) * np.cos(dec)
        z = np.cos(ha) * np.cos(dec) * np.cos(phi) + np.sin(dec) * np.sin(phi)
        az = np.arctan2(y, x) % (2 * np.pi)
        el = np.arctan2(z, np.hypot(x, y))
        return 90.0 - np.degrees(el), np.degrees(az)


def angular_errors(zenith, azimuth, zenith_ref, azimuth_ref):
    """Largest zenith error and largest azimuth error as an arc (times sin zenith), degrees."""
    dz = np.abs(zenith - zenith_ref)
    da = np.abs((azimuth - azimuth_ref + 180.0) % 360.0 - 180.0) * np.sin(np.radians(zenith_ref))
    return float(dz.max()), float(da.max())


# The peers as their users call them.  pyorbital's documentation calls its solar functions with
# a datetime.datetime for one instant (``astronomy.sun_zenith_angle(utc_time, lon, lat)`` with
# ``utc_time = datetime(2012, 5, 15, 15, 45)``); an instant per point is a numpy datetime64
# array, the form its functions take for arrays of times.  Longitudes and latitudes are float64
# degrees, as numpy gives them.  tests/python/test_bench.py holds these forms.
def pyorbital_alt_az_one_instant(astronomy, when, lon, lat):
    """``get_alt_az`` at one instant: a scalar ``datetime.datetime``."""
    return astronomy.get_alt_az(when.item(), lon, lat)


def pyorbital_alt_az_per_point(astronomy, times, lon, lat):
    """``get_alt_az`` at an instant per point: a datetime64 array beside the points."""
    return astronomy.get_alt_az(times, lon, lat)


def random_points(rng, n):
    """n points uniform over the sphere, float64 degrees."""
    lon = rng.uniform(-180.0, 180.0, n)
    lat = np.degrees(np.arcsin(rng.uniform(-1.0, 1.0, n)))
    return lon, lat


def bench_sun_angles(geonav, scene):
    from pyorbital import astronomy
    rng = np.random.default_rng(20240601)
    lon, lat = random_points(rng, SUN_POINTS)
    lon32 = lon.astype(np.float32)
    lat32 = lat.astype(np.float32)
    when = START
    cores = os.cpu_count() or 1
    zenith, azimuth = geonav.sun_angles(when, lon32, lat32)
    alt_p, az_p = pyorbital_alt_az_one_instant(astronomy, when, lon, lat)
    # Side by side, in turn: the two libraries at one instant on the same float64 points (the
    # exact path on float32 points too), on one thread and on all.
    best = interleaved({
        "geonav": lambda: geonav.sun_angles(when, lon32, lat32),
        "geonav_float64": lambda: geonav.sun_angles(when, lon, lat),
        "fast_one": lambda: geonav.sun_angles(when, lon, lat, exact=False),
        "pyorbital": lambda: pyorbital_alt_az_one_instant(astronomy, when, lon, lat),
        "workers_all": lambda: geonav.sun_angles(when, lon32, lat32, workers=cores),
        "fast_workers_all": lambda: geonav.sun_angles(when, lon, lat, exact=False,
                                                      workers=cores),
    }, REPEATS + 2)
    result = {key: seconds / SUN_POINTS for key, seconds in best.items()}
    result["workers_threads"] = cores
    threaded = geonav.sun_angles(when, lon32, lat32, workers=cores)
    result["workers_same_bits"] = bool(np.array_equal(threaded.zenith, zenith, equal_nan=True)
                                       and np.array_equal(threaded.azimuth, azimuth,
                                                          equal_nan=True))
    import dask
    import dask.array as da
    chunk = SUN_POINTS // cores + 1
    lazy_lon = da.from_array(lon32, chunks=chunk)
    lazy_lat = da.from_array(lat32, chunks=chunk)

    def threaded_dask(workers):
        zenith, azimuth = geonav.sun_angles(when, lazy_lon, lazy_lat)
        with dask.config.set(scheduler="threads", num_workers=workers):
            return dask.compute(zenith, azimuth)

    zenith_t, _ = threaded_dask(cores)
    assert np.array_equal(zenith_t, zenith)
    best = interleaved({"threads": lambda: threaded_dask(cores),
                        "threads_one": lambda: threaded_dask(1)}, REPEATS)
    result.update({key: seconds / SUN_POINTS for key, seconds in best.items()})

    # The compiled loop alone at one instant, on arguments already converted: what is left
    # when the package's conversions are taken away.
    from geonav import _core
    year, day, sec = geonav.year_day_seconds(np.full(SUN_POINTS, when))
    hours = (sec / 3600.0).astype(np.float32)
    year, day = year.astype(np.int32), day.astype(np.int32)
    t_loop, _ = best_of(lambda: _core.sun_angles(year, day, hours, lon32, lat32))
    result["loop"] = t_loop / SUN_POINTS
    # A different instant per point (within one day), and the fast mode.
    point_times = when + (rng.uniform(0.0, 86400.0, SUN_POINTS) * 1e6).astype("timedelta64[us]")
    best = interleaved({
        "exact_points": lambda: geonav.sun_angles(point_times, lon32, lat32),
        "fast_points": lambda: geonav.sun_angles(point_times, lon, lat, exact=False),
        "pyorbital_points": lambda: pyorbital_alt_az_per_point(astronomy, point_times, lon, lat),
    }, REPEATS)
    for key, seconds in best.items():
        result[key] = seconds / SUN_POINTS
    # One instant per scan line of the granule against one instant for it all.
    glon, glat = scene["lon"], scene["lat"]
    grid = ~np.isnan(glon)
    best = interleaved({
        "one": lambda: geonav.sun_angles(when, glon, glat),
        "lines": lambda: geonav.sun_angles(scene["times"][:, None], glon, glat),
    }, REPEATS)
    result["granule_one_instant"] = best["one"] / glon.size
    result["granule_instant_per_line"] = best["lines"] / glon.size
    result["granule_points"] = int(grid.sum())
    try:
        erfa = Erfa()
    except OSError:
        return result
    z_ref, a_ref = erfa.zenith_azimuth(when, lon32.astype(np.float64), lat32.astype(np.float64))
    result["geonav_error"] = angular_errors(zenith, azimuth, z_ref, a_ref)
    result["pyorbital_error"] = angular_errors(90.0 - np.degrees(alt_p),
                                               np.degrees(az_p) % 360.0, z_ref, a_ref)
    return result


# ---------------------------------------------------------------------------
# dask threaded scaling
# ---------------------------------------------------------------------------


def bench_dask(geonav, scene, cores):
    import dask
    import dask.array as da
    granules = 4
    pos = np.tile(scene["pos"], (granules, 1))
    vel = np.tile(scene["vel"], (granules, 1))
    times = np.tile(scene["times"], granules)
    # The package's own block size (geonav.granules.dask_chunk_lines).
    chunk = geonav.granules.dask_chunk_lines(SAMPLES)
    lazy_pos = da.from_array(pos, chunks=(chunk, 3))
    lazy_time = da.from_array(times, chunks=chunk)

    def lazy():
        return geonav.locate(lazy_pos, vel, [0, 0, 0], scene["view"], time=lazy_time)

    def run(workers):
        out = lazy()
        with dask.config.set(scheduler="threads", num_workers=workers):
            return dask.compute(*out)

    # Kept as blocks: each block stored by the worker thread that made it into arrays allocated
    # (and first touched) once, outside the timing, instead of concatenated on the main thread.
    targets = [np.zeros((pos.shape[0], SAMPLES), dtype=np.float32) for _ in range(6)]

    def stored(workers):
        with dask.config.set(scheduler="threads", num_workers=workers):
            da.store(list(lazy()), targets, lock=False)

    counts = sorted({1, 2, 4, 8, cores})
    functions = {n: (lambda n=n: run(n)) for n in counts}
    functions["stored_1"] = lambda: stored(1)
    functions["stored_all"] = lambda: stored(cores)
    best = interleaved(functions, REPEATS)
    stored_times = {"1": best.pop("stored_1"), str(cores): best.pop("stored_all")}
    return {"times": best, "stored": stored_times, "samples": pos.shape[0] * SAMPLES,
            "cores": cores, "chunk_lines": chunk}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the CMake build directory")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    jobs = str(min(6, os.cpu_count() or 1))
    subprocess.run(["cmake", "--build", str(build), "--target", "geonav_python", "-j", jobs],
                   check=True, stdout=subprocess.DEVNULL)
    sys.path.insert(0, str(build / "python"))
    import geonav

    lib = ctypes.CDLL(str(build / "libgeonav.so"))
    cores = os.cpu_count() or 1
    locate = bench_locate(geonav, lib)
    sun = bench_sun_angles(geonav, locate)
    scaling = bench_dask(geonav, locate, cores)

    ns = 1e9
    rows = [
        ("locate, granule 2030 x 1354, ns/sample", f"{locate['locate'] * ns:.1f}"),
        ("nav_geolocate_line (C++ line call), ns/sample", f"{locate['line'] * ns:.1f}"),
        ("locate / line call (target <= 1.05)", f"{locate['locate'] / locate['line']:.3f}"),
        ("locate bit-identical to the line call", "yes" if locate["same_bits"] else "**no**"),
        ("pyorbital.geoloc (lon, lat only), ns/sample", f"{locate['pyorbital'] * ns:.1f}"),
        ("pyorbital / locate (target >= 10)", f"{locate['pyorbital'] / locate['locate']:.1f}"),
        ("pyorbital.geoloc with its own SGP4 orbit per pixel, ns/sample",
         f"{locate['pyorbital_sgp4'] * ns:.1f}"),
        ("pyorbital with SGP4 / locate", f"{locate['pyorbital_sgp4'] / locate['locate']:.1f}"),
        ("largest distance between the two ground points, km (pyorbital's sensor z axis "
         "points to the geocentric nadir, geonav's to the geodetic)",
         f"{locate['pyorbital_km']:.3f}"),
        ("locate, exact=False, ns/sample (target <= 20; pyorbital's compiled kernel as "
         "published: 62 for three outputs)", f"{locate['fast'] * ns:.1f}"),
        ("pyorbital / locate exact=False (target >= 10)",
         f"{locate['pyorbital'] / locate['fast']:.1f}"),
        (f"locate, workers={cores}, ns/sample", f"{locate['workers']['all'] * ns:.1f}"),
        (f"locate, workers={cores}, fraction of linear",
         f"{locate['workers']['one'] / locate['workers']['all'] / cores:.2f}"),
        ("locate through dask threads on all cores, ns/sample",
         f"{scaling['times'][cores] / scaling['samples'] * ns:.1f}"),
        ("pyorbital / locate on all cores",
         f"{locate['pyorbital'] / (scaling['times'][cores] / scaling['samples']):.1f}"),
        ("sun_angles, 10^6 points, ns/point", f"{sun['geonav'] * ns:.1f}"),
        ("pyorbital get_alt_az, ns/point", f"{sun['pyorbital'] * ns:.1f}"),
        ("get_alt_az / sun_angles", f"{sun['pyorbital'] / sun['geonav']:.2f}"),
        ("sun_angles exact=False, one instant, ns/point", f"{sun['fast_one'] * ns:.1f}"),
        ("get_alt_az / sun_angles exact=False (target >= 2.5)",
         f"{sun['pyorbital'] / sun['fast_one']:.2f}"),
        ("sun_angles, an instant per point, ns/point", f"{sun['exact_points'] * ns:.1f}"),
        ("sun_angles exact=False, an instant per point, ns/point",
         f"{sun['fast_points'] * ns:.1f}"),
        ("get_alt_az, an instant per point, ns/point", f"{sun['pyorbital_points'] * ns:.1f}"),
        ("get_alt_az / sun_angles exact=False, an instant per point (target >= 2)",
         f"{sun['pyorbital_points'] / sun['fast_points']:.2f}"),
        ("sun_angles on the granule, an instant per line / one instant (target <= 1.3)",
         f"{sun['granule_instant_per_line'] / sun['granule_one_instant']:.2f}"),
        (f"sun_angles, workers={cores}, speed-up over one",
         f"{sun['geonav'] / sun['workers_all']:.2f}"),
        (f"sun_angles exact=False, workers={cores}, speed-up over one",
         f"{sun['fast_one'] / sun['fast_workers_all']:.2f}"),
        (f"sun_angles through dask threads, {cores} workers, ns/point",
         f"{sun['threads'] * ns:.1f}"),
        ("get_alt_az / sun_angles on dask threads", f"{sun['pyorbital'] / sun['threads']:.2f}"),
    ]
    if "geonav_error" in sun:
        for who in ("geonav", "pyorbital"):
            z, a = sun[f"{who}_error"]
            rows.append((f"{who} largest error against ERFA: zenith, azimuth arc, degrees",
                         f"{z:.5f}, {a:.5f}"))
    one = scaling["times"][1]
    for workers, seconds in scaling["times"].items():
        rows.append((f"locate via dask threads, {workers} workers, "
                     f"{scaling['samples']:,} samples, s",
                     f"{seconds:.3f} (scaling {one / seconds / workers:.2f} of linear)"))
    load = os.getloadavg()[0]
    if args.json:
        figures = {key: locate[key] for key in ("locate", "line", "pyorbital", "pyorbital_sgp4",
                                                 "same_bits", "pyorbital_km", "fast",
                                                 "workers")}
        figures["sun"] = sun
        figures["dask"] = {"cores": cores, "samples": scaling["samples"],
                           "chunk_lines": scaling["chunk_lines"],
                           "seconds": {str(n): t for n, t in scaling["times"].items()},
                           "stored_seconds": scaling["stored"]}
        figures["load_average"] = load
        figures["noise"] = NOISE
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)
    print(f"Python package, {cores} cores, load average {load:.2f} at the end.\n")
    print("| Figure | Value |")
    print("|---|---:|")
    for name, value in rows:
        print(f"| {name} | {value} |")


if __name__ == "__main__":
    main()
