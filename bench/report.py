#!/usr/bin/env python3
"""Writes the Markdown performance table from the results of scripts/bench.

Inputs (all made by scripts/bench in one results folder):
  wall.json      Google Benchmark output (median of the repetitions)
  counts.tsv     callgrind instruction counts: name, n1, n2, ir1, ir2
  granule.txt    key=value lines of geonav_granule
  accuracy.txt   key=value lines of geonav_solar_accuracy (absent without ERFA)
  solar_years.txt key=value lines of geonav_solar_years: the solar theory against
                 ERFA year by year over 1901-2100 (absent without ERFA)
  ceiling.txt    key=value lines of geonav_ceiling: this machine's scaling of
                 a trivially parallel libm loop at each thread count
  python.json    figures of bench/python_bench.py (absent without the package)
  campaign.json  figures of bench/campaign_bench.py (absent without Dask)
  orbit_cost.txt key=value lines of geonav_orbit_cost: the orbit input per scan line
  orbit.json     figures of bench/orbit_bench.py (absent without pyorbital)
  sgp4_cost.txt, sgp4_python.txt, sgp4_accuracy.txt  key=value lines of geonav_sgp4_cost,
                 bench/sgp4_python_bench.py and bench/sgp4_accuracy.py (the latter two
                 absent without python3-sgp4)
  terrain.txt    lines of geonav_terrain_bench: per sample against nav_geolocate_line
  terrain_campaign.json  figures of bench/terrain_campaign_bench.py (absent without
                 Dask or GDAL)
  frames.txt     lines of geonav_frames_bench: the frame conversion and the quaternion
                 orientation per scan line against the line's geolocation
  inverse_cost.txt key=value lines of geonav_inverse_cost: the inverse per point
                 against the line call's sample, in C
  inverse.json   figures of bench/inverse_bench.py: the inverse in Python beside
                 pykdtree and GDAL's geolocation arrays (absent without the package)
The page goes to stdout.  Every scaling figure is judged against its target
as a fraction of linear scaling, and shown beside it over the machine's
ceiling at the same thread count.
"""
import argparse
import json
import os
import platform
import re
import sys

SAMPLES_PER_LINE = 1354

# Routine rows: label, case, bound case, target ratio on instructions.
ROUTINES = [
    ("nav_gd_orient (one per scan line)", "nav_gd_orient", "nav_gd_orient.bound", 1.5),
    ("nav_get_geonav (per sample, 1354-sample line, +-55 deg)", "nav_get_geonav",
     "nav_get_geonav.bound", 1.3),
    ("get_zenaz", "get_zenaz", "get_zenaz.bound", None),
    ("ocorient_", "ocorient_", "ocorient_.bound", None),
    ("nav_get_pos", "nav_get_pos", "nav_get_pos.bound", None),
    ("sunangs_, cache hit", "sunangs_.hit", "sunangs_.hit.bound", 1.5),
    ("sunangs_, cache miss", "sunangs_.miss", "sunangs_.miss.bound", None),
    ("sunangs_points, per point at one instant (points over the sphere)",
     "sunangs_points.sphere", "sunangs_points.sphere.bound", None),
    ("l_sun_, cache hit", "l_sun_.hit", "l_sun_.hit.bound", 1.5),
    ("l_sun_, cache miss", "l_sun_.miss", "l_sun_.miss.bound", None),
    ("getUnitRotatingSunVector&lt;double&gt;, cache hit", "rotating_sun_double.hit",
     "rotating_sun_double.hit.bound", None),
    ("getUnitRotatingSunVector&lt;double&gt;, cache miss", "rotating_sun_double.miss",
     "rotating_sun_double.miss.bound", None),
    ("gha2000, cache hit", "gha2000.hit", "gha2000.hit.bound", None),
    ("gha2000, cache miss", "gha2000.miss", "gha2000.miss.bound", None),
    ("jd", "jd", None, None),
    ("filenv", "filenv", None, None),
]

# Peer rows: label, geonav case, peer case, required ratio (peer / geonav).
PEERS = [
    ("Solar zenith and azimuth: libnova (ln_get_solar_equ_coords + ln_get_hrz_from_equ)",
     "sunangs_.hit", "peer.libnova_solar", 50.0),
    ("Solar zenith and azimuth: ERFA (eraEpv00, eraAb, eraPnm80, eraGst94, eraHd2ae)",
     "sunangs_.hit", "peer.erfa_solar_pnm80", 50.0),
    ("Solar zenith and azimuth: ERFA (eraEpv00, eraAb, eraPnm06a, eraGst94, eraHd2ae)",
     "sunangs_.hit", "peer.erfa_solar_pnm06a", 50.0),
    ("Geodetic to Earth-fixed: GeographicLib (Geocentric::Forward)",
     "nav_get_pos", "peer.geographiclib_forward", None),
]


def read_wall(path):
    """ns per call of each case: the fastest repetition's CPU time per iteration
    over the calls per iteration (the fastest is the one least disturbed by the
    other work on a shared machine)."""
    with open(path) as f:
        data = json.load(f)
    wall = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        calls = b.get("calls", 1.0)
        ns = b["cpu_time"] * scale / calls
        wall[name] = min(ns, wall.get(name, ns))
    return wall, data.get("context", {})


def read_counts(path):
    counts = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 5:
                continue
            name, n1, n2, ir1, ir2 = parts[0], int(parts[1]), int(parts[2]), int(parts[3]), int(parts[4])
            counts[name] = (ir2 - ir1) / (n2 - n1)
    return counts


def read_keys(path):
    keys = {}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                if "=" in line:
                    k, v = line.rstrip("\n").split("=", 1)
                    keys[k] = v
    return keys


def solar_years_section(keys):
    """The solar theory against ERFA over every served year, from geonav_solar_years."""
    if not keys:
        return ["Accuracy over the served years: not measured (ERFA not found).", ""]
    years = {}
    for k, v in keys.items():
        if k.startswith("year_"):
            fixed, inertial, as_tt, distance, delta_t = (float(x) for x in v.split())
            years[int(k[5:])] = (fixed, inertial, as_tt, distance, delta_t)
    first, last = keys.get("first_year", "?"), keys.get("last_year", "?")
    out = [f"Accuracy over every year served, {first} to {last} (`bench/solar_years.cpp`), against "
           "the same ERFA model every " + keys.get("step_hours", "?") + " hours of each year. "
           "Read as UT1 is what a caller passing UTC gets: TT = UT1 + Delta T, with Delta T = "
           "32.184 s + the leap seconds from 1972 on (69.184 s after the last one, so the years "
           "ahead are measured as if UTC kept that distance from TT) and the polynomials of "
           "Espenak and Meeus before; read as TT is the theory alone. The "
           "distance is that of `getUnitInertialSunVector<double>` and "
           "`getUnitRotatingSunVector<double>` against the heliocentric Earth of eraEpv00.",
           "",
           "| over the served years | worst | in | years above 10 arcsec |",
           "|---|---:|---:|---:|"]
    for key, label in (("fixed_ut1", "Earth-fixed direction, time read as UT1, arcsec"),
                       ("inertial_ut1", "direction of date, time read as UT1, arcsec"),
                       ("inertial_tt", "direction of date, time read as TT (the theory alone), arcsec")):
        out.append(f"| {label} | {keys.get(key + '_worst', '?')} | "
                   f"{keys.get(key + '_worst_year', '?')} | "
                   f"{keys.get(key + '_years_above_10', '?')} |")
    out.append(f"| Earth-Sun distance, km | {fmt(float(keys.get('distance_worst_km', 'nan')), 0)} | "
               f"{keys.get('distance_worst_year', '?')} | — |")
    out.append("")
    if years:
        out += ["| years | worst Earth-fixed, as UT1, arcsec | worst of date, as TT, arcsec | "
                "worst distance, km | Delta T at their middle, s |",
                "|---|---:|---:|---:|---:|"]
        for start in range(min(years), max(years) + 1, 20):
            span = [y for y in range(start, start + 20) if y in years]
            mid = years[span[len(span) // 2]][4]
            out.append(f"| {span[0]}–{span[-1]} | {max(years[y][0] for y in span):.1f} | "
                       f"{max(years[y][2] for y in span):.1f} | "
                       f"{fmt(max(years[y][3] for y in span), 0)} | {mid:.1f} |")
        out.append("")
    return out


def read_json(path):
    if os.path.exists(path):
        with open(path) as f:
            return json.load(f)
    return None


def fmt(x, digits=0):
    if x is None:
        return "—"
    if digits == 0:
        return f"{x:,.0f}"
    return f"{x:,.{digits}f}"


def ratio(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


def ceiling_at(ceiling, threads):
    """This machine's scaling of the trivially parallel loop at `threads` threads, or None."""
    value = ceiling.get(f"ceiling_{threads}")
    return float(value) if value else None


def of_ceiling(ceiling, threads, fraction):
    """A fraction of linear scaling over the machine's ceiling at that thread count."""
    return ratio(fraction, ceiling_at(ceiling, threads))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


ARCSEC = 3600.0  # arc seconds in a degree


def python_section(w, py, ceiling, judged, ceiling_note, misses, point_floor=None):
    """The Python package: locate against the line call and pyorbital, sun_angles against
    pyorbital (both against ERFA), and locate on dask's threaded scheduler."""
    ns = 1e9
    w("## Python package")
    w("")
    w("`bench/python_bench.py`: `geonav.locate` on a 2030 × 1354 granule against the line call "
      "`nav_geolocate_line` made from a ctypes loop over the lines (its per-call cost taken off) "
      "and against pyorbital's per-sample geolocation on a fifth of the granule (whose sensor axis points "
      "to the geocentric nadir, geonav's to the geodetic, hence the distance between their "
      "points); "
      "`geonav.sun_angles` on 10^6 points at one instant against `pyorbital.astronomy.get_alt_az`, "
      "both against ERFA's IAU 2006 apparent Sun.  Best of a few runs.")
    w("")
    noise = py.get("noise")
    if noise:
        spread = sorted(noise.values())
        w(f"The machine is shared with other builds and tests while this runs: each figure "
          f"is the best of its rounds, the figures of one comparison taken in turn, round "
          f"after round.  The median round lies {fmt(spread[0] * 100, 0)}–"
          f"{fmt(spread[-1] * 100, 0)}% above the best (median over the figures "
          f"{fmt(spread[len(spread) // 2] * 100, 0)}%): the noise of this run.")
        w("")
    w("| Figure | Value | target | holds |")
    w("|---|---:|---:|---|")
    w(f"| `locate`, ns/sample | {fmt(py['locate'] * ns, 1)} | — | — |")
    w(f"| line call from ctypes, ns/sample | {fmt(py['line'] * ns, 1)} | — | — |")
    judged("`locate` / line call", ratio(py["locate"], py["line"]), 1.05, True, 3)
    w(f"| `locate` bit-identical to the line call | {'yes' if py['same_bits'] else '**no**'} | "
      "— | — |")
    w(f"| pyorbital.geoloc (lon, lat only), ns/sample | {fmt(py['pyorbital'] * ns, 1)} | — | — |")
    judged("pyorbital / `locate`", ratio(py["pyorbital"], py["locate"]), None, False, 1)
    if "fast" in py:
        # Six float64 outputs a sample; pyorbital's compiled kernel, as published, takes 62 ns
        # a sample for its three (the Debian pyorbital measured here is its Python one).
        judged("`locate(exact=False)`, ns/sample, one core", py["fast"] * ns, 20.0, True, 1,
               note="pyorbital's compiled kernel as published: 62 ns/sample for three outputs")
        judged("pyorbital / `locate(exact=False)`", ratio(py["pyorbital"], py["fast"]), 10.0,
               False, 1)
    workers = py.get("workers")
    if workers:
        n = int(workers["threads"])
        fraction = ratio(ratio(workers["one"], workers["all"]), n)
        w(f"| `locate(workers={n})`, ns/sample (bit-identical to one worker: "
          f"{'yes' if workers['same_bits'] else '**no**'}) | {fmt(workers['all'] * ns, 1)} | "
          "— | — |")
        w(f"| `locate(workers={n})`, fraction of linear | {fmt(fraction, 2)} | — | — |")
        judged(f"`locate(workers={n})`, fraction of the machine's ceiling",
               of_ceiling(ceiling, n, fraction), 0.8, False)
        if "fast_all" in workers and "fast" in py:
            fast_fraction = ratio(ratio(py["fast"], workers["fast_all"]), n)
            w(f"| `locate(exact=False, workers={n})`, ns/sample | "
              f"{fmt(workers['fast_all'] * ns, 2)} | — | — |")
            judged(f"`locate(exact=False, workers={n})`, fraction of the machine's ceiling",
                   of_ceiling(ceiling, n, fast_fraction), 0.7, False)
    w(f"| pyorbital.geoloc with its own SGP4 per pixel / `locate` | "
      f"{fmt(ratio(py['pyorbital_sgp4'], py['locate']), 1)} | — | — |")
    w(f"| largest distance between the two libraries' ground points, km | "
      f"{fmt(py['pyorbital_km'], 3)} | — | — |")
    sun = py["sun"]
    w(f"| `sun_angles`, ns/point | {fmt(sun['geonav'] * ns, 1)} | — | — |")
    w(f"| `get_alt_az`, ns/point | {fmt(sun['pyorbital'] * ns, 1)} | — | — |")
    # The exact path's ratio is reported as it is: its target is against its own floor.
    w(f"| `get_alt_az` / `sun_angles` (float32 points) | "
      f"{fmt(ratio(sun['pyorbital'], sun['geonav']), 2)} | — | — |")
    if "geonav_float64" in sun:
        w(f"| `get_alt_az` / `sun_angles` (the same float64 points) | "
          f"{fmt(ratio(sun['pyorbital'], sun['geonav_float64']), 2)} | — | — |")
    if "fast_one" in sun:
        w(f"| `sun_angles`, its compiled loop alone (arguments already converted), ns/point | "
          f"{fmt(sun['loop'] * ns, 1)} | — | — |")
        judged("`sun_angles` / its compiled loop", ratio(sun["geonav"], sun["loop"]), 1.25, True)
        if point_floor:
            # The floor: the libm calls of sunangs_'s float32 formulas per point at one instant
            # (sunangs_points.sphere.bound of the wall times, see bench/bounds.h).
            w(f"| `sunangs_points`' floor per point (its libm calls), ns/point | "
              f"{fmt(point_floor, 1)} | — | — |")
            judged("`sun_angles` per point / its floor", ratio(sun["geonav"] * ns, point_floor),
                   1.25, True)
        judged("`sun_angles` on the granule, an instant per line / one instant",
               ratio(sun["granule_instant_per_line"], sun["granule_one_instant"]), 1.3, True)
        w(f"| `sun_angles(exact=False)`, one instant, ns/point | {fmt(sun['fast_one'] * ns, 1)} "
          "| — | — |")
        judged("`get_alt_az` / `sun_angles(exact=False)`, one instant",
               ratio(sun["pyorbital"], sun["fast_one"]), 2.5, False)
        w(f"| `sun_angles`, an instant per point, ns/point | {fmt(sun['exact_points'] * ns, 1)} "
          "| — | — |")
        w(f"| `sun_angles(exact=False)`, an instant per point, ns/point | "
          f"{fmt(sun['fast_points'] * ns, 1)} | — | — |")
        w(f"| `get_alt_az`, an instant per point, ns/point | "
          f"{fmt(sun['pyorbital_points'] * ns, 1)} | — | — |")
        judged("`get_alt_az` / `sun_angles(exact=False)`, an instant per point",
               ratio(sun["pyorbital_points"], sun["fast_points"]), 2.0, False)
    if "workers_all" in sun:
        n = int(sun["workers_threads"])
        for key, one, label in (("workers_all", "geonav", f"`sun_angles(workers={n})`"),
                                ("fast_workers_all", "fast_one",
                                 f"`sun_angles(exact=False, workers={n})`")):
            fraction = ratio(ratio(sun[one], sun[key]), n)
            w(f"| {label}, ns/point | {fmt(sun[key] * ns, 2)} | — | — |")
            judged(f"{label}, fraction of the machine's ceiling",
                   of_ceiling(ceiling, n, fraction), 0.8, False)
        w(f"| `sun_angles(workers={n})` bit-identical to one worker | "
          f"{'yes' if sun['workers_same_bits'] else '**no**'} | — | — |")
    cores = int(py["dask"]["cores"])
    w(f"| `sun_angles` on dask threads, {cores} workers, ns/point | "
      f"{fmt(sun['threads'] * ns, 1)} | — | — |")
    if "threads_one" in sun:
        fraction = ratio(ratio(sun["threads_one"], sun["threads"]), cores)
        judged(f"`sun_angles` on dask threads, {cores} workers, fraction of the machine's "
               "ceiling", of_ceiling(ceiling, cores, fraction), 0.8, False)
    for who, label in (("geonav", "`sun_angles`"), ("pyorbital", "`get_alt_az`")):
        error = sun.get(who + "_error")
        if error:
            w(f"| {label}, largest error against ERFA: zenith, azimuth arc, arcsec | "
              f"{fmt(error[0] * ARCSEC, 1)}, {fmt(error[1] * ARCSEC, 1)} | — | — |")
    w("")
    dask = py["dask"]
    seconds = {int(n): t for n, t in dask["seconds"].items()}
    cores = int(dask["cores"])
    one = seconds.get(1)
    w(f"`locate` on dask's threaded scheduler, {fmt(dask['samples'])} samples in chunks of "
      f"{dask.get('chunk_lines', 128)} lines (`geonav.granules.dask_chunk_lines`), computed "
      f"into numpy arrays; the target, 0.8 of the machine's ceiling, is on all {cores} cores.")
    w("")
    w("| `locate` on dask threads: workers | seconds | fraction of linear | machine ceiling | "
      "fraction of the ceiling | target | holds |")
    w("|---:|---:|---:|---:|---:|---:|---|")
    for n in sorted(seconds):
        fraction = one / seconds[n] / n if one else None
        limit = ceiling_at(ceiling, n)
        target = 0.8 if n == cores else None
        over = ratio(fraction, limit)
        holds = "—"
        if target is not None and over is not None:
            holds = "yes" if over >= target else "**no**"
        w(f"| {n} | {fmt(seconds[n], 3)} | {fmt(fraction, 2)} | {fmt(limit, 2)} | "
          f"{fmt(over, 2)} | {('≥ 0.80 of the ceiling') if target else '—'} | {holds} |")
        if target is not None and over is not None and over < target:
            misses.append((f"`locate` on dask threads, {n} workers, fraction of the ceiling",
                           fmt(over, 2), "≥ " + fmt(target, 2), ceiling_note(n, fraction)))
    w("")
    stored = {int(n): t for n, t in dask.get("stored_seconds", {}).items()}
    if stored:
        w("Kept as blocks: the same graph stored with `dask.array.store(..., lock=False)` into "
          "arrays allocated beforehand, each block written by the thread that made it, instead "
          "of concatenated on the calling thread.")
        w("")
        w("| `locate` on dask threads, stored as blocks: workers | seconds | fraction of linear | "
          "machine ceiling | fraction of the ceiling |")
        w("|---:|---:|---:|---:|---:|")
        for n in sorted(stored):
            fraction = stored[1] / stored[n] / n if 1 in stored else None
            limit = ceiling_at(ceiling, n)
            w(f"| {n} | {fmt(stored[n], 3)} | {fmt(fraction, 2)} | {fmt(limit, 2)} | "
              f"{fmt(ratio(fraction, limit), 2)} |")
        w("")


def campaign_section(w, c, ceiling, ceiling_note, misses):
    """Granule campaigns: granules per second against worker processes for each output, the read
    and write shares, the outputs against the NetCDF files of old, and files in to files out
    against locate in memory."""
    rows = c["rows"]
    for row in rows:  # figures of a run before outputs had formats
        row.setdefault("label", "netcdf")
    w("## Granule campaigns on Dask")
    w("")
    w(f"`bench/campaign_bench.py`: {c['granules']} granules of {c['lines']} × {c['samples']} "
      f"samples (outputs {fmt(c['output_mb'], 1)} MB each as NetCDF"
      + (f", {fmt(c['zarr_output_mb'], 1)} MB as Zarr" if c.get("zarr_output_mb") else "")
      + ") through `geonav.geolocate_files` on a LocalCluster of worker processes, one thread "
      "each; from sending the tasks to the last result; scaling against one worker with one "
      "thread a task.  `netcdf`: each task geolocating and "
      "compressing on the threads shown (the cores shared among the workers), the file "
      "unchanged; `netcdf, written by the netCDF "
      "library`: as every campaign ran before, one thread a task, the library compressing; "
      "`zarr`: Blosc lz4 stores.  Reading and writing: their "
      "share of the tasks' time.  The ceiling is that of threads; the worker processes share "
      "the same cores.")
    w("")
    w("| campaign: output | threads a task | worker processes | seconds | granules/s | "
      "fraction of linear | machine ceiling | fraction of the ceiling | reading | writing | "
      "target | holds |")
    w("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    firsts = {}
    for row in rows:
        firsts.setdefault(row["label"], row)
    before = firsts.get("netcdf, written by the netCDF library")
    for row in rows:
        n = row["workers"]
        # Scaling against one worker with one thread a task where the run has it.
        first = firsts.get(row["label"] + ", one thread a task", firsts[row["label"]])
        fraction = row["granules_per_second"] / (first["granules_per_second"] / first["workers"]
                                                 * n)
        limit = ceiling_at(ceiling, n)
        over = ratio(fraction, limit)
        target = holds = "—"
        if n == 8 and row["label"] in ("netcdf", "zarr"):
            target = "≥ 0.80 of the ceiling"
            holds = "—" if over is None else "yes" if over >= 0.8 else "**no**"
            if over is not None and over < 0.8:
                misses.append((f"campaign, {row['label']}, 8 workers, fraction of the ceiling",
                               fmt(over, 2), "≥ 0.80", ceiling_note(n, fraction)))
        w(f"| {row['label']} | {row.get('write_threads', '—')} | {n} | {fmt(row['seconds'], 2)} "
          f"| {fmt(row['granules_per_second'], 2)} | {fmt(fraction, 2)} | {fmt(limit, 2)} | "
          f"{fmt(over, 2)} | {row['read_share']:.0%} | {row['write_share']:.0%} | {target} | "
          f"{holds} |")
    w("")
    if before is not None:
        w("| One worker, granules/s against the NetCDF files of before | Value | target | holds |")
        w("|---|---:|---:|---|")
        for label, target in (("netcdf", 2.0), ("zarr", 2.4)):
            row = next((r for r in rows if r["label"] == label and r["workers"] == 1), None)
            if row is None:
                continue
            gain = ratio(row["granules_per_second"], before["granules_per_second"])
            holds = "—" if gain is None else "yes" if gain >= target else "**no**"
            if gain is not None and gain < target:
                misses.append((f"campaign, {label}, one worker, against before", fmt(gain, 2),
                               "≥ " + fmt(target, 1), ""))
            w(f"| {label} / before | {fmt(gain, 2)} | ≥ {fmt(target, 1)} | {holds} |")
        w("")
    one = next((row for row in rows if row["workers"] == 1 and row["label"] == "netcdf"),
               rows[0])
    memory = c["in_memory_samples_per_second"]
    w("| Files against memory | Value |")
    w("|---|---:|")
    w(f"| `locate` on one granule in memory, one core, samples/s | {fmt(memory)} |")
    w(f"| files in to files out, {one['workers']} worker, samples/s | "
      f"{fmt(one['samples_per_second'])} |")
    w(f"| files in to files out / in memory | {fmt(ratio(one['samples_per_second'], memory), 2)} |")
    w("")


# The orbit input of one scan line (conversion or interpolation of one state) at most this share
# of that line's geolocation.
ORBIT_SHARE_TARGET = 0.05


def orbit_section(w, cost, orbit, misses):
    """Orbit input: the frame conversion and the table interpolations per scan line against the
    line's geolocation, and a granule from a TLE against pyorbital.geoloc."""
    w("## Orbit input")
    w("")
    if not cost and not orbit:
        w("Not measured.")
        w("")
        return
    if cost:
        line = float(cost["line_ns"])
        w(f"`bench/orbit_cost.cpp`, one core: per scan line one state converted or interpolated "
          f"(one time in a {cost.get('table_rows', '?')}-row table of "
          f"{cost.get('table_step_seconds', '?')}-s states), beside `nav_geolocate_line` of the "
          f"line's {cost.get('samples', '?')} samples ({fmt(line)} ns).  Mean wall time of many "
          "calls.")
        w("")
        w("| orbit input per scan line | ns | share of the line's geolocation | target | holds |")
        w("|---|---:|---:|---:|---|")
        for label, key in (("`nav_teme_to_ecef` (with polar motion)", "teme_ns"),
                           ("`nav_interpolate_hermite`", "hermite_ns"),
                           ("`nav_interpolate_lagrange` (8 points)", "lagrange_ns")):
            share = float(cost[key]) / line
            holds = "yes" if share <= ORBIT_SHARE_TARGET else "**no**"
            if share > ORBIT_SHARE_TARGET:
                misses.append((f"{label}, share of a line's geolocation", f"{share:.2%}",
                               f"≤ {ORBIT_SHARE_TARGET:.0%}", ""))
            w(f"| {label} | {fmt(float(cost[key]), 1)} | {share:.3%} | "
              f"≤ {ORBIT_SHARE_TARGET:.0%} | {holds} |")
        w("")
    if orbit:
        w(f"`bench/orbit_bench.py`: a granule of {orbit['lines']} × {orbit['samples']} samples "
          "from one TLE (a cross-track scan of -55 to +55 degrees, attitude 0), best of "
          f"{orbit['runs']} runs each, in one process.  The ground points are not expected to "
          "agree to metres: pyorbital's scan frame points its nadir at the Earth's centre, "
          "geonav's along the ellipsoid normal.")
        w("")
        w("| granule from a TLE | Value |")
        w("|---|---:|")
        w(f"| `geonav.orbit.from_tle` + `geonav.locate`, seconds | "
          f"{fmt(orbit['geonav_seconds'], 3)} |")
        w(f"| `pyorbital.geoloc` (compute_pixels + get_lonlatalt), seconds | "
          f"{fmt(orbit['pyorbital_seconds'], 3)} |")
        w(f"| pyorbital / geonav | "
          f"{fmt(ratio(orbit['pyorbital_seconds'], orbit['geonav_seconds']), 1)} |")
        w(f"| ground points apart, median / largest, m | {fmt(orbit['median_apart_m'], 0)} / "
          f"{fmt(orbit['largest_apart_m'], 0)} |")
        w("")
    else:
        w("The granule against `pyorbital.geoloc`: not measured (the package or pyorbital "
          "missing).")
        w("")


# SGP4: the library's propagation against python3-sgp4's in the same run, a granule's line
# states against its geolocation, and the accuracy against the verification set.
SGP4_SPEEDUP_TARGET = 8.0
SGP4_GRANULE_SHARE_TARGET = 0.01
SGP4_POSITION_TOLERANCE_KM = 1e-6
SGP4_VELOCITY_TOLERANCE_KM_S = 1e-9


def sgp4_section(w, results, misses):
    """SGP4/SDP4: sgp4_cost.txt (geonav_sgp4_cost), sgp4_python.txt (bench/sgp4_python_bench.py)
    and sgp4_accuracy.txt (bench/sgp4_accuracy.py), each absent when not measured."""
    cost = read_keys(os.path.join(results, "sgp4_cost.txt"))
    peer = read_keys(os.path.join(results, "sgp4_python.txt"))
    accuracy = read_keys(os.path.join(results, "sgp4_accuracy.txt"))
    w("## SGP4")
    w("")
    if not cost:
        w("Not measured.")
        w("")
        return

    def number(keys, key):
        return float(keys[key]) if key in keys else None

    w("`bench/sgp4_cost.cpp`, one core, mean wall time of many calls: one `nav_sgp4_propagate` "
      "at times spread over a day from the epoch; python3-sgp4 (Debian's, "
      + ("accelerated" if peer.get("python3_sgp4_accelerated") == "1" else "pure Python")
      + ") by `Satrec.sgp4_array` on the same element sets and times, best of three, in the same "
      "run (`bench/sgp4_python_bench.py`); and `geonav.orbit.Tle.propagate`, the same compiled "
      "code behind the package (datetime64 in, numpy out).  Ratio = python3-sgp4 / library.")
    w("")
    w("| one propagation | library ns | package ns | python3-sgp4 ns | ratio | target | holds |")
    w("|---|---:|---:|---:|---:|---:|---|")
    for label, ours, name in (("near Earth (14.35 rev/day)", "sgp4_near_ns", "near"),
                              ("deep space, half-day resonant (Molniya)", "sgp4_half_day_ns",
                               "half_day"),
                              ("deep space, one-day resonant (geostationary)", "sgp4_one_day_ns",
                               "one_day")):
        ns = number(cost, ours)
        theirs = number(peer, f"python3_sgp4_{name}_array_ns") if name else None
        package = number(peer, f"geonav_package_{name}_propagate_ns") if name else None
        r = ratio(theirs, ns)
        holds = "—"
        if r is not None:
            holds = "yes" if r >= SGP4_SPEEDUP_TARGET else "**no**"
            if r < SGP4_SPEEDUP_TARGET:
                misses.append((f"SGP4 {label} against python3-sgp4", f"{r:.1f}×",
                               f"≥ {SGP4_SPEEDUP_TARGET:.0f}×", ""))
        w(f"| {label} | {fmt(ns, 1)} | {fmt(package, 1)} | {fmt(theirs)} | {fmt(r, 1)} | "
          f"{'≥ ' + fmt(SGP4_SPEEDUP_TARGET, 0) + '×' if r is not None else '—'} | {holds} |")
    w("")
    share = number(cost, "granule_states_share")
    if share is not None:
        holds = "yes" if share <= SGP4_GRANULE_SHARE_TARGET else "**no**"
        if share > SGP4_GRANULE_SHARE_TARGET:
            misses.append(("SGP4 line states, share of a granule's geolocation", f"{share:.2%}",
                           f"≤ {SGP4_GRANULE_SHARE_TARGET:.0%}", ""))
        w(f"A granule's 2030 line states (`nav_sgp4_line_states_f`, with UT1 − UTC and polar "
          f"motion): {fmt(number(cost, 'granule_states_ns') / 1e3, 1)} µs, {share:.3%} of the "
          f"granule's geolocation (2030 × `nav_geolocate_line` of 1354 samples, "
          f"{fmt(number(cost, 'granule_geolocation_ns') / 1e6, 1)} ms); target "
          f"≤ {SGP4_GRANULE_SHARE_TARGET:.0%}: {holds}.")
        w("")
    if not accuracy:
        w("Accuracy: not measured (python3-sgp4, which ships the verification set, missing).")
        w("")
        return
    w("Accuracy (`bench/sgp4_accuracy.py`; the same comparison as `tests/orbit`'s verification "
      "test, which holds it in CI): the published verification set of the 2006 revision "
      "(python3-sgp4's `SGP4-VER.TLE` and `tcppver.out`), every set at the times its line 2 "
      "names, against the printed states; then random element sets at random times within "
      "30 days of their epochs against python3-sgp4's `Satrec.sgp4_tsince`.")
    w("")
    w("| comparison | states | largest position difference, km | largest velocity "
      "difference, km/s | failures at the same time with the same code | holds |")
    w("|---|---:|---:|---:|---:|---|")
    rows = (("verification set (`tcppver.out`, 8 and 9 decimals)", "sgp4_ver_states",
             "sgp4_ver_worst_km", "sgp4_ver_worst_km_s", "sgp4_ver_failures_matched",
             "sgp4_ver_failures"),
            ("random near-Earth sets, python3-sgp4", "sgp4_random_near_states",
             "sgp4_random_near_worst_km", "sgp4_random_near_worst_km_s",
             "sgp4_random_near_failures_same_code", "sgp4_random_near_failures"),
            ("random deep-space sets, python3-sgp4", "sgp4_random_deep_states",
             "sgp4_random_deep_worst_km", "sgp4_random_deep_worst_km_s",
             "sgp4_random_deep_failures_same_code", "sgp4_random_deep_failures"))
    for label, states, dr, dv, same, failed in rows:
        worst_r, worst_v = number(accuracy, dr), number(accuracy, dv)
        if worst_r is None or worst_v is None:
            continue
        good = (worst_r <= SGP4_POSITION_TOLERANCE_KM and worst_v <= SGP4_VELOCITY_TOLERANCE_KM_S
                and accuracy.get(same) == accuracy.get(failed))
        if not good:
            misses.append((f"SGP4 accuracy, {label}", f"{worst_r:.3g} km, {worst_v:.3g} km/s",
                           f"≤ {SGP4_POSITION_TOLERANCE_KM:g} km and "
                           f"{SGP4_VELOCITY_TOLERANCE_KM_S:g} km/s, failures alike", ""))
        w(f"| {label} | {accuracy.get(states, '—')} | {worst_r:.3g} | {worst_v:.3g} | "
          f"{accuracy.get(same, '—')} of {accuracy.get(failed, '—')} | "
          f"{'yes' if good else '**no**'} |")
    w("")
    w(f"Tolerances: {SGP4_POSITION_TOLERANCE_KM:g} km and {SGP4_VELOCITY_TOLERANCE_KM_S:g} km/s.  "
      f"The verification set's {accuracy.get('sgp4_ver_edited', '?')} sets edited to fail in the "
      f"model are refused by the parser for their checksums: "
      f"{accuracy.get('sgp4_ver_edited_refused', '?')} of them.  Random sets whose epoch state "
      "fails get no record (python3-sgp4 fails at their epoch with the same code: "
      f"{accuracy.get('sgp4_random_near_sets_refused_same_code', '?')} of "
      f"{accuracy.get('sgp4_random_near_sets_refused', '?')} near-Earth, "
      f"{accuracy.get('sgp4_random_deep_sets_refused_same_code', '?')} of "
      f"{accuracy.get('sgp4_random_deep_sets_refused', '?')} deep-space).")
    w("")


def losses_section(w, py, c, ceiling):
    """Where the time that the Python figures lose against their references goes, from the
    figures of this run."""
    ns = 1e9
    w("## Where the remaining time goes")
    w("")
    if py:
        locate_over = ratio(py["locate"], py["line"])
        if locate_over is not None:
            w(f"- `locate` against the line call ({fmt(locate_over, 3)}×, "
              f"{fmt((py['locate'] - py['line']) * ns, 1)} ns/sample): the package's own work "
              "per call, converting the state arrays to float32, splitting the times into year, "
              "day and seconds, allocating the six outputs (one stacked buffer) and touching "
              "that memory for the first time; the per-sample loop is the line call's.")
        sun = py.get("sun", {})
        if "loop" in sun:
            w(f"- `sun_angles` against `get_alt_az` at one instant "
              f"({fmt(ratio(sun['pyorbital'], sun['geonav']), 2)}): `get_alt_az` is a few "
              "whole-array numpy functions (sines, cosines and inverse functions vectorised by "
              "numpy across the array) on one Sun, where the exact path is `sunangs_`'s float32 "
              f"formulas point by point with the scalar libm, {fmt(sun['loop'] * ns, 1)} "
              "ns/point in the compiled loop alone; the package adds "
              f"{fmt(ratio(sun['geonav'], sun['loop']), 2)}× to it (the coordinates converted "
              "and the times split in the compiled loop, a chunk at a time).  An instant per "
              f"point costs {fmt(sun['exact_points'] * ns, 1)} ns/point: the Sun of the exact "
              "theory is computed once per distinct instant, so per point.")
        if "fast_points" in sun:
            w(f"- `sun_angles(exact=False)`, one instant ({fmt(sun['fast_one'] * ns, 1)} "
              "ns/point): per point two sine-cosine pairs and two arc sines of SLEEF's "
              "deterministic functions (the same bits on every vector extension), eight "
              "vectors of points a step, and the memory of the inputs and of the fresh outputs "
              "(their first touch: page faults); `get_alt_az` takes numpy's faster, "
              "extension-dependent functions.  An instant per point "
              f"({fmt(sun['fast_points'] * ns, 1)} ns/point): the Sun and its nutation "
              "computed for every point, eight instants a vector, about 16 sines and cosines "
              "each.")
        if "workers_all" in sun:
            n = int(sun["workers_threads"])
            w(f"- `sun_angles(exact=False, workers={n})` "
              f"({fmt(ratio(sun['fast_one'], sun['fast_workers_all']), 2)}× one thread): at "
              f"{fmt(sun['fast_workers_all'] * ns, 2)} ns/point the threads move 32 bytes a "
              "point (two float64 inputs read, two outputs written and first touched): the "
              "page faults of the fresh outputs (which the system serves largely one at a time "
              "whatever the threads faulting), and the memory, shared with the other work on "
              "the machine, bound it, where the exact path "
              f"({fmt(ratio(sun['geonav'], sun['workers_all']), 2)}×) is bound by its "
              "arithmetic.")
        if "threads_one" in sun:
            w(f"- `sun_angles` on dask's threads ({fmt(ratio(sun['threads_one'], sun['threads']), 2)}× "
              "one worker): each block is one call of the compiled loop with the interpreter "
              "lock released; the rest is dask's tasks and `dask.compute` concatenating the "
              "blocks on the calling thread.")
        workers = py.get("workers")
        if workers:
            n = int(workers["threads"])
            fraction = ratio(ratio(workers["one"], workers["all"]), n)
            w(f"- `locate(workers={n})` at {fmt(fraction, 2)} of linear against the machine's "
              f"{fmt(ceiling_at(ceiling, n), 2)}: the conversions, the time split and the "
              "allocation of the outputs stay on the calling thread before the threads start, "
              "and the first touch of the output pages is taken by the threads' page faults, "
              "which the kernel serialises in part.")
            if "fast_all" in workers and "fast" in py:
                w(f"- `locate(exact=False, workers={n})` "
                  f"({fmt(ratio(py['fast'], workers['fast_all']), 2)}× one thread): at "
                  f"{fmt(workers['fast_all'] * ns, 2)} ns/sample the threads write six float64 "
                  "outputs, 48 bytes a sample, into fresh pages the kernel first zeroes: about "
                  "twice that in memory traffic, near what the machine's memory takes from all "
                  "its cores; the ceiling's loop touches no memory.")
        dask = py.get("dask", {})
        seconds = {int(k): v for k, v in dask.get("seconds", {}).items()}
        stored = {int(k): v for k, v in dask.get("stored_seconds", {}).items()}
        cores = int(dask.get("cores", 0) or 0)
        if cores in seconds and cores in stored:
            lines = int(dask.get("samples", 0)) // SAMPLES_PER_LINE
            blocks = -(-lines // max(int(dask.get("chunk_lines", 1)), 1))
            w(f"- dask's threads on {cores} workers: computed into numpy arrays in "
              f"{fmt(seconds[cores], 3)} s, stored as blocks in {fmt(stored[cores], 3)} s.  The "
              "difference is `dask.compute` concatenating the blocks into fresh arrays on the "
              "calling thread (one thread copying and first-touching the whole result); the "
              "rest, against the ceiling, is dask's scheduling (one task per block computes its "
              "six outputs, then a slice per output) and the blocks against the workers: "
              f"{blocks} blocks on {cores} workers take whole rounds of blocks.")
    if c:
        rows = c["rows"]
        one = {row.get("label", "netcdf"): row for row in rows if row["workers"] == 1}
        if one:
            parts = []
            for label, row in one.items():
                parts.append(f"{label}: writing {row['write_share']:.0%} of a task, reading "
                             f"{row['read_share']:.0%}")
            w("- Campaigns, one worker (" + "; ".join(parts) + "): what writing keeps is, for "
              "NetCDF, the writes themselves, which HDF5 serialises behind its one lock on the "
              "task's thread while the threads compress, and the byte shuffle made by numpy; "
              "for Zarr, Blosc's own time and the files of the chunks.  Reading is the netCDF "
              "library decompressing the granule's state and view.  On many workers the "
              "processes share the cores with the compression threads of the others.")
    w("")


# Terrain cases of geonav_terrain_bench: name, label, at most this ratio to the line call, at
# most these tests of the line against the ground per sample (None: no target).
TERRAIN_CASES = [
    ("sea", "sea: height 0 everywhere", 1.1, None),
    ("mountains", "mountains: synthetic 0–4 km relief at 30'', steeper than the Earth's", 2.0,
     None),
    ("realistic", "realistic: fractal 0–5 km relief at 30'', slopes under 40°", 1.5, 4.0),
]
_TERRAIN_GROUND = {"sea": "sea", "mountains": "mountains", "realistic": "realistic relief"}
_TERRAIN_LINE = re.compile(r"^(\S+)\s+line call\s+([\d.]+) ns/sample, terrain\s+([\d.]+) "
                           r"ns/sample, ratio ([\d.]+), ([\d.]+) tests/sample; "
                           r"status ground ([\d.]+)%")


def read_terrain(path):
    """{case: (line ns, terrain ns, ratio, tests per sample, ground per cent)} of
    geonav_terrain_bench's lines."""
    cases = {}
    if not os.path.exists(path):
        return cases
    with open(path) as f:
        for line in f:
            m = _TERRAIN_LINE.match(line)
            if m:
                cases[m.group(1)] = tuple(float(m.group(i)) for i in range(2, 7))
    return cases


def terrain_section(w, terrain, campaign, misses):
    """Terrain-corrected geolocation: per sample against nav_geolocate_line, same run, and
    campaigns with a DEM beside those without."""
    w("## Terrain-corrected geolocation")
    w("")
    if terrain:
        w("`bench/terrain.cpp`: the benchmark granule (2030 lines × 1354 samples) with "
          "`nav_terrain_line` beside `nav_geolocate_line` in the same run, on one core, the "
          "median of five passes, over a 30'' grid covering the swath, tiles of 16 cells; "
          "tests are the search's comparisons of the line with the ground per sample (a grid "
          "patch passed or solved, a point read).")
        w("")
        w("| ground | line call, ns/sample | terrain, ns/sample | ratio | target | holds | "
          "tests/sample | target | on the ground |")
        w("|---|---:|---:|---:|---:|---|---:|---:|---:|")
        for name, label, target, tests_target in TERRAIN_CASES:
            if name not in terrain:
                continue
            line_ns, terrain_ns, r, tests, ground = terrain[name]
            holds = r <= target
            tests_holds = tests_target is None or tests <= tests_target
            w(f"| {label} | {fmt(line_ns)} | {fmt(terrain_ns)} | {fmt(r, 2)} | "
              f"≤ {target:g} | {'yes' if holds else 'no'} | {fmt(tests, 2)} | "
              f"{'—' if tests_target is None else f'≤ {tests_target:g}'} | {fmt(ground, 1)} % |")
            if not holds:
                misses.append((f"terrain over the {_TERRAIN_GROUND[name]}, time per sample / "
                               "the line call's",
                               fmt(r, 2), f"at most {target:g}", ""))
            if not tests_holds:
                misses.append((f"terrain over the {_TERRAIN_GROUND[name]}, tests per sample",
                               fmt(tests, 2),
                               f"at most {tests_target:g}", ""))
        w("")
    else:
        w("Per-sample figures not measured (geonav_terrain_bench missing).")
        w("")
    if campaign:
        w(f"`bench/terrain_campaign_bench.py`: {campaign['granules']} granules of "
          f"{campaign['lines']} × {campaign['samples']} samples on a LocalCluster of "
          f"{campaign['workers']} worker processes (one thread each), on the ellipsoid and with "
          f"`--dem` a 30'' GeoTIFF of the same relief ({campaign['grid'][0]} × "
          f"{campaign['grid'][1]} int16 cells), best of the repeats.")
        w("")
        w("| campaign: ground | seconds | granules/s | time / ellipsoid's | "
          "granules/s / ellipsoid's | target | holds |")
        w("|---|---:|---:|---:|---:|---:|---|")
        base = campaign["rows"][0]["granules_per_second"]
        for row in campaign["rows"]:
            share = row.get("share", ratio(row["granules_per_second"], base))
            target = row.get("target")
            holds = row.get("holds")
            w(f"| {row['ground']} | {fmt(row['seconds'], 2)} | "
              f"{fmt(row['granules_per_second'], 2)} | {fmt(row['ratio'], 2)} | "
              f"{fmt(share, 2)} | {'—' if target is None else f'≥ {target:g}'} | "
              f"{'—' if holds is None else ('yes' if holds else 'no')} |")
            if holds is False:
                misses.append((f"terrain campaign, {row['ground']}, granules per second / the "
                               "ellipsoid's", fmt(share, 2), f"at least {target:g}", ""))
        w("")
        threads = campaign.get("threads")
        if threads:
            n = threads["workers"]
            over = threads.get("fraction_of_ceiling")
            w(f"`locate(..., dem=, workers={n})` on the first granule with the relief as a "
              f"`geonav.Dem`, against `workers=1`, best of the repeats taken in turn "
              f"(load average {fmt(threads['load_average'], 2)}; bit-identical to one worker: "
              f"{'yes' if threads['same_bits'] else '**no**'}).")
            w("")
            w("| workers | seconds | one worker, seconds | fraction of linear | machine ceiling | "
              "fraction of the ceiling | target | holds |")
            w("|---:|---:|---:|---:|---:|---:|---:|---|")
            holds = threads.get("holds")
            w(f"| {n} | {fmt(threads['all_seconds'], 3)} | {fmt(threads['one_seconds'], 3)} | "
              f"{fmt(threads['fraction_of_linear'], 2)} | {fmt(threads.get('ceiling'), 2)} | "
              f"{fmt(over, 2)} | ≥ {threads['target']:g} of the ceiling | "
              f"{'—' if holds is None else ('yes' if holds else 'no')} |")
            w("")
            if holds is False:
                misses.append((f"`locate(..., dem=, workers={n})`, fraction of the ceiling",
                               fmt(over, 2), f"at least {threads['target']:g}", ""))
    else:
        w("Campaigns with `--dem` not measured (the package, distributed, netCDF4, xarray or "
          "GDAL missing).")
        w("")


# The inertial frames and attitude quaternions per scan line: the line of geonav_frames_bench
# that gives each, its label, and the largest share of the line's geolocation it may take.
FRAMES_TARGET = 0.02
FRAMES_CASES = [
    ("GCRS to ITRS, per line of a granule", "GCRS → ITRS states, per line of a granule "
     "(`nav_frame_rotations`, `nav_frame_apply`)"),
    ("GCRS quaternion orientation, a line", "quaternion orientation, GCRS reference "
     "(`nav_quaternion_orient`)"),
    ("the same in the orbit frame", "quaternion orientation, orbit-frame reference"),
]
_FRAMES_LINE = re.compile(r"^(.+?):\s+([\d.]+) us")


def read_frames(path):
    """{label of geonav_frames_bench: microseconds} of its lines."""
    figures = {}
    if not os.path.exists(path):
        return figures
    with open(path) as f:
        for line in f:
            m = _FRAMES_LINE.match(line)
            if m:
                figures[m.group(1).strip()] = float(m.group(2))
    return figures


def frames_section(w, frames, misses):
    """The frame conversion and the quaternion orientation per scan line, each against the
    1354-sample geolocation of the line measured in the same run."""
    w("## Inertial frames and attitude quaternions")
    w("")
    line = next((v for k, v in frames.items() if k.startswith("line geolocation")), None)
    if not frames or line is None:
        w("Not measured (geonav_frames_bench missing).")
        w("")
        return
    w(f"`bench/frames_bench.cpp`, one core, in the same run as a {SAMPLES_PER_LINE}-sample "
      f"`nav_geolocate_line` ({fmt(line, 1)} µs a line): what a scan line given in an inertial "
      "frame with attitude quaternions adds to it.")
    w("")
    w("| step | µs a line | share of the line | target | holds |")
    w("|---|---:|---:|---:|---|")
    for key, label in FRAMES_CASES:
        if key not in frames:
            continue
        share = frames[key] / line
        holds = share <= FRAMES_TARGET
        w(f"| {label} | {fmt(frames[key], 3)} | {fmt(100.0 * share, 2)} % | "
          f"≤ {100.0 * FRAMES_TARGET:g} % | {'yes' if holds else 'no'} |")
        if not holds:
            misses.append((f"{label}, share of the line's geolocation",
                           f"{fmt(100.0 * share, 2)} %", f"at most {100.0 * FRAMES_TARGET:g} %",
                           ""))
    single = next((v for k, v in frames.items() if k.startswith("one nav_frame_rotation")), None)
    if single is not None:
        w("")
        w(f"One `nav_frame_rotation` alone evaluates the precession-nutation model twice: "
          f"{fmt(single, 1)} µs, for a single instant; a granule's lines share the evaluations.")
    w("")
# The inverse geolocation's targets: per point at most this share of the line call's sample, at
# least this many times faster than GDAL's geolocation arrays with their build, and the resampling
# index of a 1000 x 1000 grid within this many seconds on one core.
INVERSE_SHARE_OF_SAMPLE = 0.5
INVERSE_AGAINST_GDAL = 10.0
INVERSE_GRID_SECONDS = 2.0


def inverse_section(w, cost, inv, misses):
    """Inverse geolocation: per point against the line call (C and Python), and against a
    kd-tree and GDAL's geolocation arrays on the same points, in the same run."""
    w("## Inverse geolocation")
    w("")
    if cost:
        cost = dict(cost)
        for key, value in list(cost.items()):
            if key.endswith(("_ns", "_us")):
                cost[key] = float(value)
        share = ratio(cost.get("inverse_random_ns"), cost.get("line_sample_ns"))
        w(f"`bench/inverse_cost.cpp`: a {cost.get('lines', '?')} × {cost.get('samples', '?')} "
          f"granule of per-line states, {cost.get('points', '?')} points of the swath model, on "
          "one core, against `nav_geolocate_line`'s cost per sample in the same run.")
        w("")
        w("| case | ns/point | / line call's sample | target |")
        w("|---|---:|---:|---:|")
        line_ns = cost.get("line_sample_ns")
        w(f"| `nav_geolocate_line`, per sample | {fmt(line_ns, 1)} | 1 | |")
        for key, label in (("inverse_random_ns", "`nav_swath_inverse`, random order"),
                           ("inverse_sorted_ns", "`nav_swath_inverse`, along the track"),
                           ("inverse_random_steered_ns", "random order, attitude per line"),
                           ("inverse_sorted_steered_ns", "along the track, attitude per line")):
            w(f"| {label} | {fmt(cost.get(key), 1)} | {fmt(ratio(cost.get(key), line_ns), 2)} | "
              f"≤ {INVERSE_SHARE_OF_SAMPLE:g} |")
        w("")
        worst = max((ratio(cost.get(k), line_ns) or 0.0) for k in (
            "inverse_random_ns", "inverse_sorted_ns", "inverse_random_steered_ns",
            "inverse_sorted_steered_ns"))
        w(f"Target: every case at most {INVERSE_SHARE_OF_SAMPLE:g} × the line call's sample: "
          f"{'holds' if worst <= INVERSE_SHARE_OF_SAMPLE else 'not met'} (worst {fmt(worst, 2)} ×).")
        w("")
        w(f"Preparation (`nav_swath_prepare`, once a granule): {fmt(cost.get('prepare_us'), 1)} µs; "
          f"worst error {cost.get('inverse_worst_line', '?')} line, "
          f"{cost.get('inverse_worst_sample', '?')} sample.")
        w("")
        if share is not None and share > INVERSE_SHARE_OF_SAMPLE:
            misses.append(("inverse per point / the line call's sample (C, random order)",
                           fmt(share, 2), f"at most {INVERSE_SHARE_OF_SAMPLE:g}", ""))
    else:
        w("Per-point figures in C not measured (geonav_inverse_cost missing).")
        w("")
    if not inv:
        w("The Python figures and the peers not measured (the package missing).")
        w("")
        return
    w(f"`bench/inverse_bench.py`: a {inv['lines']} × {inv['samples']} granule of states from "
      f"`geonav.orbit.from_tle`, {inv['points']:,} points of the model at random fractional lines "
      "and samples, one core, the best of a few runs; the peers answer from the forward output "
      "(the pixels' longitudes and latitudes), as their users call them.")
    w("")
    w("| route | build, s | query, s | per point, ns | worst error, lines | worst error, samples |")
    w("|---|---:|---:|---:|---:|---:|")
    w(f"| `geonav.Swath` + `Swath.inverse` | {fmt(inv['prepare_ms'] / 1e3, 4)} | "
      f"{fmt(inv['inverse_query_s'], 4)} | {fmt(inv['inverse_ns_per_point'], 1)} | "
      f"{inv['inverse_error_line']:.1e} | {inv['inverse_error_sample']:.1e} |")
    if "kdtree_build_s" in inv:
        w(f"| pykdtree `KDTree(pixels).query(points, k=1)` (nearest pixel) | "
          f"{fmt(inv['kdtree_build_s'], 3)} | {fmt(inv['kdtree_query_s'], 4)} | "
          f"{fmt(inv['kdtree_query_s'] / inv['points'] * 1e9, 0)} | "
          f"{inv['kdtree_error_line']:.2f} | {inv['kdtree_error_sample']:.2f} |")
    else:
        w("| pykdtree | not installed | | | | |")
    if "gdal_total_s" in inv:
        w(f"| GDAL {inv['gdal_version']} `gdal.Transformer(..., [\"METHOD=GEOLOC_ARRAY\"])`, "
          f"backmap and query | {fmt(inv['gdal_total_s'], 3)} (both) | | "
          f"{fmt(inv['gdal_total_s'] / inv['points'] * 1e9, 0)} | {inv['gdal_error_line']:.3f} | "
          f"{inv['gdal_error_sample']:.3f} |")
    else:
        w("| GDAL geolocation arrays | not installed | | | | |")
    w("")
    share = inv["inverse_ns_per_point"] / inv["locate_ns_per_sample"]
    w(f"In Python, per point {fmt(inv['inverse_ns_per_point'], 1)} ns (random order; "
      f"{fmt(inv['inverse_sorted_ns_per_point'], 1)} ns along the track) against "
      f"`geonav.locate`'s {fmt(inv['locate_ns_per_sample'], 1)} ns a sample: {fmt(share, 2)} × "
      f"(target ≤ {INVERSE_SHARE_OF_SAMPLE:g}).  The resampling index of a {inv['grid']} × "
      f"{inv['grid']} grid: {fmt(inv['resampling_index_s'], 3)} s (target ≤ "
      f"{INVERSE_GRID_SECONDS:g} s).")
    if "gdal_total_s" in inv:
        faster = inv["gdal_total_s"] / inv["inverse_with_prepare_s"]
        w(f"Against GDAL's geolocation arrays with their backmap, for the {inv['points']:,} "
          f"points: {fmt(faster, 0)} × faster with the swath's preparation (target ≥ "
          f"{INVERSE_AGAINST_GDAL:g}).")
        if faster < INVERSE_AGAINST_GDAL:
            misses.append(("inverse against GDAL's geolocation arrays, times faster",
                           fmt(faster, 1), f"at least {INVERSE_AGAINST_GDAL:g}", ""))
    w("")
    if inv["resampling_index_s"] > INVERSE_GRID_SECONDS:
        misses.append(("resampling index of the grid, s", fmt(inv["resampling_index_s"], 2),
                       f"at most {INVERSE_GRID_SECONDS:g}", ""))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--results", required=True)
    p.add_argument("--date", required=True)
    p.add_argument("--cores", required=True)
    p.add_argument("--compiler", default="")
    a = p.parse_args()

    wall, context = read_wall(os.path.join(a.results, "wall.json"))
    counts = read_counts(os.path.join(a.results, "counts.tsv"))
    granule = read_keys(os.path.join(a.results, "granule.txt"))
    accuracy = read_keys(os.path.join(a.results, "accuracy.txt"))
    solar_years = read_keys(os.path.join(a.results, "solar_years.txt"))
    ceiling = read_keys(os.path.join(a.results, "ceiling.txt"))
    python = read_json(os.path.join(a.results, "python.json"))
    campaign = read_json(os.path.join(a.results, "campaign.json"))
    orbit_cost = read_keys(os.path.join(a.results, "orbit_cost.txt"))
    orbit = read_json(os.path.join(a.results, "orbit.json"))
    terrain = read_terrain(os.path.join(a.results, "terrain.txt"))
    terrain_campaign = read_json(os.path.join(a.results, "terrain_campaign.json"))
    inverse_cost = read_keys(os.path.join(a.results, "inverse_cost.txt"))
    inverse = read_json(os.path.join(a.results, "inverse.json"))

    out = []
    w = out.append
    w("# geonav performance")
    w("")
    load = context.get("load_avg")
    load_text = f"{load[0]:.2f}" if load else "?"
    w(f"Measured {a.date} on {a.cores} cores ({cpu_model()}), load average {load_text} at the "
      f"start" + (f"; {a.compiler}" if a.compiler else "") + ".  Written by `scripts/bench`; "
      "run it again to refresh this page.")
    w("")
    w("Times are the CPU time of the fastest of five Google Benchmark repetitions, per call (per "
      "sample for `nav_get_geonav`); on a shared machine they still move by 10 to 30 per cent from "
      "run to run.  "
      "Instruction counts come from callgrind (two runs of a driver with different numbers of "
      "calls, subtracted, divided by the difference in calls) and are stable to the instruction.  "
      "The targets are on instruction counts.")
    w("")
    w("## Per-call cost against the lower bound")
    w("")
    w("The bound of a routine is a kernel that makes only the libm calls its algorithm needs, on the "
      "arguments the routine passes and in the same chain of data dependence (see `bench/bounds.h`); "
      "where a routine takes the sine and the cosine of one angle the bound makes one `sincos`.  "
      "Both sides include their benchmark loop (a few instructions a call; about 25 for the "
      "eleven-argument `nav_get_geonav`, 7 for a bound).  Ratio = routine / bound.")
    w("")
    w("| Routine | ns/call | bound ns/call | ratio (time) | instructions/call | bound instructions | "
      "ratio (instructions) | target | holds |")
    w("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    failures = []
    for label, case, bound, target in ROUTINES:
        t, tb = wall.get(case), wall.get(bound) if bound else None
        i, ib = counts.get(case), counts.get(bound) if bound else None
        r = ratio(i, ib)
        holds = "—"
        if target is not None and r is not None:
            holds = "yes" if r <= target else "**no**"
            if r > target:
                failures.append((label, r, target))
        w(f"| {label} | {fmt(t, 1)} | {fmt(tb, 1)} | {fmt(ratio(t, tb), 2)} | {fmt(i)} | {fmt(ib)} | "
          f"{fmt(r, 2)} | {('≤ ' + fmt(target, 1)) if target else '—'} | {holds} |")
    w("")
    w("## Against the peers")
    w("")
    w("The same instants and ground points for every route (the peers' instants are the cache-hit "
      "set of `sunangs_`, all in one day).  Ratio = peer / geonav; the requirement is judged on "
      "instructions, like the targets above.")
    w("")
    w("| Peer route | geonav ns | peer ns | ratio (time) | geonav instructions | peer instructions | "
      "ratio (instructions) | required | holds |")
    w("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    for label, ours, peer, need in PEERS:
        t, tp = wall.get(ours), wall.get(peer)
        i, ip = counts.get(ours), counts.get(peer)
        if tp is None and ip is None:
            w(f"| {label} | {fmt(t, 1)} | not built | | | | | | |")
            continue
        rt, ri = ratio(tp, t), ratio(ip, i)
        holds = "—"
        if need is not None and ri is not None:
            holds = "yes" if ri >= need else "**no**"
        w(f"| {label} | {fmt(t, 1)} | {fmt(tp, 1)} | {fmt(rt, 1)} | {fmt(i)} | {fmt(ip)} | "
          f"{fmt(ri, 1)} | {('≥ ' + fmt(need)) if need else '—'} | {holds} |")
    w("")
    if accuracy:
        w("Accuracy of the solar theory over 2025, against ERFA's full model (eraEpv00 with "
          "aberration, IAU 2006/2000A precession-nutation, eraGst06), every 20 minutes "
          f"({accuracy.get('instants', '?')} instants), input times taken as UT1 and TT = UT1 + "
          f"{accuracy.get('tt_minus_ut1_seconds', '?')} s (geonav itself applies no time-scale "
          "correction, so that difference is part of the error):")
        w("")
        w("| Sun direction | worst angle to ERFA, arcsec | RMS, arcsec | worst at |")
        w("|---|---:|---:|---|")
        for key, label in (("sunangs", "`sunangs_`, Earth-fixed (recovered from its zenith angles)"),
                           ("rotating", "`getUnitRotatingSunVector<double>`, Earth-fixed"),
                           ("inertial", "`getUnitInertialSunVector<double>`, true equator and equinox of date")):
            w(f"| {label} | {accuracy.get(key + '_worst_arcsec', '?')} | "
              f"{accuracy.get(key + '_rms_arcsec', '?')} | {accuracy.get(key + '_worst_at', '?')} |")
        w("")
    else:
        w("Accuracy against ERFA: not measured (ERFA not found).")
        w("")
    for line in solar_years_section(solar_years):
        w(line)
    w("## This machine's scaling ceiling")
    w("")
    w("A loop that can scale perfectly, measured here the same way (`bench/ceiling.cpp`): each of "
      f"N threads sums `std::sin` over {fmt(float(ceiling.get('ceiling_sines_per_thread', 0)))} "
      "arguments, sharing nothing; the ceiling at N is one thread's time over the time of N, the "
      "fastest of 7 runs taken in turn with the other counts.  Below 1 it is what the machine (a virtual machine's vCPUs, shared caches, "
      "clock limits, other work) takes from any program's scaling.  Each scaling figure below is "
      "judged against its target as a fraction of linear, as the target is written, and shown "
      "over this ceiling at its thread count as well, to tell the library's losses from the "
      "machine's.")
    w("")
    measured = [c for c in ceiling.get("ceiling_threads", "").split(",") if c]
    if measured:
        w("| threads | " + " | ".join(measured) + " |")
        w("|---|" + "---:|" * len(measured))
        w("| ceiling (fraction of linear) | " +
          " | ".join(fmt(ceiling_at(ceiling, c), 2) for c in measured) + " |")
    else:
        w("Not measured.")
    w("")
    w("## Whole granule")
    w("")
    w(f"{granule.get('samples', '?')} samples: 2030 scan lines of {SAMPLES_PER_LINE}, each line "
      "with one Earth-fixed Sun vector (`l_sun_`, all 2030 computed first on one thread, as the "
      "nutation cache has no lock), one `nav_gd_orient` and one `nav_get_geonav` per sample; the "
      "caller shares the lines among `std::thread`s.  Median of 3 runs on one core and of 5 on all.")
    w("")
    one = granule.get("one_core_samples_per_second")
    allc = granule.get("all_cores_samples_per_second")
    threads = granule.get("threads", "?")
    scaling = granule.get("scaling")
    per_sample = counts.get("granule_line")
    w("| Figure | Value |")
    w("|---|---:|")
    w(f"| samples per second, one core | {fmt(float(one)) if one else '?'} |")
    w(f"| samples per second, {threads} threads | {fmt(float(allc)) if allc else '?'} |")
    if scaling:
        eff = float(scaling) / float(threads) if threads not in ("?", "0") else None
        over = of_ceiling(ceiling, threads, eff)
        w(f"| scaling ({threads} threads / one) | {scaling}" +
          (f" ({eff * 100:.0f} % of linear" if eff else "") +
          (f"; {fmt(over, 2)} of the machine's {fmt(ceiling_at(ceiling, threads), 2)})" if over
           else ")" if eff else "") + " |")
    w(f"| seconds per granule, one core | {granule.get('one_core_seconds', '?')} |")
    w(f"| seconds per granule, {threads} threads | {granule.get('all_cores_seconds', '?')} |")
    if per_sample is not None:
        w(f"| instructions per sample, whole line (Sun vector + orientation + samples) | "
          f"{fmt(per_sample / SAMPLES_PER_LINE)} |")
    w(f"| samples in daylight (solar zenith < 90) | {granule.get('daylit_samples', '?')} |")
    w(f"| samples with a non-finite result | {granule.get('non_finite_samples', '?')} |")
    w("")
    w("## Whole-line calls and threads")
    w("")
    w("The calls that take a scan line or a nutation cache of the caller's own, against what they "
      "replace.  Instructions from callgrind, per sample or point of a 1354-sample line (the line "
      "call and the loop of `nav_gd_orient` plus `nav_get_geonav` per sample over the granule's "
      "lines; `sunangs_points` at the line's ground points, one instant of the cache-hit set a "
      "call).  Solar throughput: `sunangs_r` from one thread and from "
      f"{granule.get('solar_threads', '?')} threads at once, each with its own cache and no lock, "
      f"{granule.get('solar_calls_per_thread', '?')} calls a thread, median of 3 and of 5 runs.")
    w("")
    w("| Figure | Value | target | holds |")
    w("|---|---:|---:|---|")
    loop = counts.get("line.per_sample_loop")
    line = counts.get("line.nav_geolocate_line")
    points = counts.get("line.sunangs_points")
    hit = counts.get("sunangs_.hit")
    line_failures = []

    def judged(label, value, target, at_most, digits=2, note=""):
        holds = "—"
        if value is not None and target is not None:
            ok = value <= target if at_most else value >= target
            holds = "yes" if ok else "**no**"
        bound = ("≤ " if at_most else "≥ ") + fmt(target, digits) if target is not None else "—"
        if holds == "**no**":
            line_failures.append((label, fmt(value, digits), bound, note))
        w(f"| {label} | {fmt(value, digits)}{(' (' + note + ')') if note else ''} | {bound} | "
          f"{holds} |")

    def ceiling_note(threads, fraction):
        over = of_ceiling(ceiling, threads, fraction)
        if over is None:
            return ""
        return f"{fmt(over, 2)} of the machine's {fmt(ceiling_at(ceiling, threads), 2)}"

    per = lambda x: x / SAMPLES_PER_LINE if x is not None else None
    w(f"| instructions per sample, per-sample loop | {fmt(per(loop))} | — | — |")
    w(f"| instructions per sample, `nav_geolocate_line` | {fmt(per(line))} | — | — |")
    judged("`nav_geolocate_line` / per-sample loop, instructions", ratio(line, loop), 1.02, True)
    # The line call per sample against its floor: nav_gd_orient's and nav_get_geonav's libm calls
    # alone on the same lines (bench/bounds.h), by time and by instructions.
    line_floor = counts.get("line.nav_geolocate_line.bound")
    line_ns = wall.get("line.nav_geolocate_line")
    floor_ns = wall.get("line.nav_geolocate_line.bound")
    w(f"| ns per sample, `nav_geolocate_line` | {fmt(per(line_ns), 1)} | — | — |")
    w(f"| ns per sample, its floor (libm calls alone, same lines) | {fmt(per(floor_ns), 1)} | — | — |")
    w(f"| instructions per sample, its floor | {fmt(per(line_floor))} | — | — |")
    judged("`nav_geolocate_line` / its floor, time", ratio(line_ns, floor_ns), 1.25, True)
    judged("`nav_geolocate_line` / its floor, instructions", ratio(line, line_floor), 1.25, True)
    w(f"| instructions per point, `sunangs_points` | {fmt(per(points))} | — | — |")
    w(f"| instructions per call, `sunangs_` (cache hit) | {fmt(hit)} | — | — |")
    judged("`sunangs_points` per point / `sunangs_`, instructions", ratio(per(points), hit), 0.3,
           True)
    s_one = granule.get("solar_one_thread_calls_per_second")
    s_all = granule.get("solar_all_threads_calls_per_second")
    s_threads = granule.get("solar_threads")
    w(f"| `sunangs_r` calls per second, one thread | {fmt(float(s_one)) if s_one else '?'} | — | — |")
    w(f"| `sunangs_r` calls per second, {s_threads or '?'} threads | "
      f"{fmt(float(s_all)) if s_all else '?'} | — | — |")
    if s_one and s_all and s_threads:
        fraction = float(s_all) / float(s_one) / float(s_threads)
        judged(f"solar scaling ({s_threads} threads / one) over {s_threads}, wall clock",
               fraction, 0.8, False, note=ceiling_note(s_threads, fraction))
    c_scaling = granule.get("solar_cpu_scaling")
    if c_scaling and s_threads:
        w(f"| solar scaling over {s_threads}, each thread's CPU time (no time lost to other work "
          f"on the machine) | {fmt(float(c_scaling) / float(s_threads), 2)} | — | — |")
    w("")
    if python:
        python_section(w, python, ceiling, judged, ceiling_note, line_failures,
                       point_floor=wall.get("sunangs_points.sphere.bound"))
    else:
        w("## Python package")
        w("")
        w("Not measured (the package, numpy, dask or pyorbital missing).")
        w("")
    if campaign:
        campaign_section(w, campaign, ceiling, ceiling_note, line_failures)
    else:
        w("## Granule campaigns on Dask")
        w("")
        w("Not measured (the package, distributed, netCDF4 or xarray missing).")
        w("")
    orbit_section(w, orbit_cost, orbit, line_failures)
    sgp4_section(w, a.results, line_failures)
    if python or campaign:
        losses_section(w, python, campaign, ceiling)
    terrain_section(w, terrain, terrain_campaign, line_failures)
    frames_section(w, read_frames(os.path.join(a.results, "frames.txt")), line_failures)
    inverse_section(w, inverse_cost, inverse, line_failures)
    if failures or line_failures:
        w("## Targets not met")
        w("")
        for label, r, target in failures:
            w(f"- {label}: {r:.2f} times its bound, target {target:.1f}.")
        for label, value, target, note in line_failures:
            w(f"- {label}: {value}, target {target}" + (f" ({note})" if note else "") + ".")
        w("")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
