"""One convention for every function, and every time input checked.

Years outside the solar theory's, times of any unit and from pandas,
empty scans, lazy arrays of unknown size, the memory of a broadcast time,
azimuths 0..360, longitude before latitude, messages in the caller's terms,
and CF files whose angles sit on their ground points.
"""

import datetime as dt
import inspect
import os
import pathlib
import subprocess
import sys
import tracemalloc

import numpy as np
import pytest

import geonav
from geonav import terrain
from conftest import orbit_states, same_bits, scan_views

pd = pytest.importorskip("pandas")

T0 = np.datetime64("2024-06-01T10:00:00")
POS = np.array([6000.0, 3000.0, 2000.0], dtype=np.float32)
VEL = np.array([0.0, -2.0, 7.0], dtype=np.float32)
VIEWS = scan_views([-50.0, -10.0, 0.0, 10.0, 50.0])
STILL = [0.0, 0.0, 0.0]


# --- served years -----------------------------------------------------------

OUTSIDE_YEARS = [
    # (call, message): the public function, the argument, the first offending value, its index
    (lambda: geonav.sun_vector(np.array(["2100-12-31T23:59:59", "2101-01-01T00:00:01"],
                                        dtype="datetime64[s]")),
     r"sun_vector: time holds 2101-01-01T00:00:01 at index 1, outside the years 1901 to 2100"),
    # A year beyond 32 bits must not wrap to a served one (4294969296 - 2**32 = 2000).
    (lambda: geonav.sun_vector(np.datetime64(4294969296 - 1970, "Y")),
     r"sun_vector: time holds 4294969296, outside"),
    (lambda: geonav.sun_angles([T0, np.datetime64("NaT"), dt.datetime(1900, 12, 31)], 0.0, 0.0),
     r"sun_angles: time holds 1900-12-31T00:00:00.000000 at index 2"),
    (lambda: geonav.locate(POS, VEL, STILL, VIEWS,
                           time=np.array([[T0], [np.datetime64("2150-01-01")]])),
     r"locate: time holds 2150-01-01T00:00:00 at index \(1, 0\)"),
    (lambda: geonav.locate(
        POS, VEL, STILL, VIEWS, dem=terrain.Dem(np.zeros((2, 2)), [-180, 180, 0, 90, 0, -90]),
        time=np.datetime64("2101-01-01")),
     r"locate: time holds 2101-01-01, outside"),
    (lambda: geonav.year_day_seconds(np.datetime64("1800-06", "M")),
     r"year_day_seconds: time holds 1800-06, outside"),
    (lambda: geonav.jd(1800, 1, 1), r"jd: year holds 1800, outside the years 1901 to 2100"),
    (lambda: geonav.jd([2000, 2101], 1, 1), r"jd: year holds 2101 at index 1"),
    (lambda: geonav.jdate([2451545, 2415385]), r"jdate: jday holds 2415385 at index 1"),
    (lambda: geonav.jddate(2488435), r"jddate: jday holds 2488435, outside"),
]


@pytest.mark.parametrize("call, message", OUTSIDE_YEARS)
def test_times_outside_the_served_years_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_the_served_years_end_to_end():
    first = geonav.year_day_seconds(np.datetime64("1901-01-01T00:00:00"))
    last = geonav.year_day_seconds(np.datetime64("2100-12-31T23:59:59.999999"))
    assert (int(first.year), int(first.day)) == (1901, 1)
    assert (int(last.year), int(last.day)) == (2100, 365)
    assert geonav.jdate([2415386, 2488434]).year.tolist() == [1901, 2100]
    # NaT among served times stays NaN, it is not an offending value.
    assert np.isnan(geonav.sun_vector([T0, np.datetime64("NaT")]).distance_au[1])


def test_make_granules_refuses_a_start_beyond_the_served_years(tmp_path):
    out = tmp_path / "granules"
    run = subprocess.run(
        [sys.executable, "-m", "geonav", "make-granules", "1", "--out", str(out), "--lines", "4",
         "--samples", "3", "--start", "2150-01-01T00:00:00"],
        capture_output=True, text=True, timeout=120)
    assert run.returncode == 2
    assert "2150-01-01T00:00:00" in run.stderr and "1901 to 2100" in run.stderr
    assert "Traceback" not in run.stderr and not out.exists()
    # Granules whose last line would fall in 2101 are refused before any file is written.
    with pytest.raises(ValueError, match="make_granules: the times of the first and last lines"):
        geonav.granules.make_granules(2, out, lines=2030, start="2100-12-31T23:59:00")
    assert not out.exists()


# --- one calendar for the tool and the package ---------------------------------

TOOL = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR", "build")) / "tools" / "geonav" / "geonav"

CALENDAR_EDGES = [
    # (the tool's date record, the package's call: jd's arguments or a day number, the day
    # number both give, None where both refuse)
    ("1901-01-01", (1901, 1, 1), 2415386),
    ("1900-12-31", (1900, 12, 31), None),
    ("1901 1", (1901, 1, 1), 2415386),
    ("1900 365", (1900, 1, 365), None),
    ("2024-02-29", (2024, 2, 29), 2460370),
    ("2023-02-29", (2023, 2, 29), None),
    ("2024 366", (2024, 1, 366), 2460676),
    ("2100-02-28", (2100, 2, 28), 2488128),
    ("2100-02-29", (2100, 2, 29), None),  # 2100 is no leap year; jd would give 2100-03-01's
    ("2100-03-01", (2100, 3, 1), None),   # jd's formula is a day late from here on
    ("2100-12-31", (2100, 12, 31), None),
    ("2100 59", (2100, 1, 59), 2488128),
    ("2100 60", (2100, 1, 60), 2488129),  # 2100-03-01 by day of year is served
    ("2100 365", (2100, 1, 365), 2488434),
    ("2100 366", (2100, 1, 366), None),
    ("2101 1", (2101, 1, 1), None),
    ("JD 2415385", 2415385, None),
    ("JD 2415386", 2415386, 2415386),
    ("JD 2488129", 2488129, 2488129),
    ("JD 2488434", 2488434, 2488434),
    ("JD 2488435", 2488435, None),
]


def _package_answer(call):
    """The package's day number, year and day of year, and date, or None where it refuses."""
    try:
        jday = int(geonav.jd(*call)) if isinstance(call, tuple) else call
        year_day = geonav.jdate(jday)
        date = geonav.jddate(jday)
    except ValueError:
        return None
    return (f"{int(date.year):04d}-{int(date.month):02d}-{int(date.day):02d} "
            f"{int(year_day.year)} {int(year_day.day)} {jday}")


def test_the_tool_and_the_package_serve_the_same_days():
    records = "".join(record + "\n" for record, _, _ in CALENDAR_EDGES)
    run = subprocess.run([str(TOOL), "date"], input=records, capture_output=True, text=True,
                         timeout=60)
    tool = run.stdout.splitlines()
    assert len(tool) == len(CALENDAR_EDGES), run.stdout + run.stderr
    for (record, call, jday), answer in zip(CALENDAR_EDGES, tool):
        package = _package_answer(call)
        if jday is None:
            assert answer.startswith("ERROR: ") and package is None, (record, answer, package)
        else:
            assert answer == package and answer.endswith(f" {jday}"), (record, answer, package)


def test_jd_refuses_dates_after_the_last_one_it_follows_and_says_why():
    for date in [(2100, 2, 29), (2100, 3, 1), (2100, [1, 12], [31, 31])]:
        with pytest.raises(ValueError, match=r"jd: year, month, day hold 2100-\d\d-\d\d, after "
                           r"2100-02-28, the last date jd follows the Gregorian calendar on "
                           r"\(its formula counts 2100 as a leap year.*jd\(2100, 1, day_of_year\)"):
            geonav.jd(*date)
    with pytest.raises(ValueError, match=r"jd: year, month, day hold 2023, 2, 29, not a date"):
        geonav.jd(2023, 2, 29)


def test_every_served_day_closes_the_round_trip():
    days = np.arange(np.datetime64("1901-01-01"), np.datetime64("2101-01-01"))
    years = days.astype("datetime64[Y]")
    year = years.astype(int) + 1970
    month = (days.astype("datetime64[M]") - years.astype("datetime64[M]")).astype(int) + 1
    day = (days - days.astype("datetime64[M]")).astype(int) + 1
    day_of_year = (days - years.astype("datetime64[D]")).astype(int) + 1
    jday = days.astype(int) + 2440588  # 1970-01-01
    # By day of year every day of the served years, by month every date through 2100-02-28.
    assert np.array_equal(geonav.jd(year, 1, day_of_year), jday)
    by_month = jday <= 2488128
    assert np.array_equal(geonav.jd(year[by_month], month[by_month], day[by_month]),
                          jday[by_month])
    back = geonav.jddate(jday)
    assert np.array_equal(back.year, year) and np.array_equal(back.month, month)
    assert np.array_equal(back.day, day)
    year_day = geonav.jdate(jday)
    assert np.array_equal(year_day.year, year) and np.array_equal(year_day.day, day_of_year)
    for k in np.flatnonzero(~by_month):  # the rest of 2100 by month: every date refused
        with pytest.raises(ValueError, match="after 2100-02-28"):
            geonav.jd(int(year[k]), int(month[k]), int(day[k]))


# --- units and containers of times ------------------------------------------

FINE_UNITS = [
    # (time, year, day, seconds of day)
    (np.datetime64(1_500, "ps"), 1970, 1, 1.5e-9),
    (np.datetime64(-3_600 * 10**15, "fs"), 1969, 365, 86400.0 - 3600.0),
    (np.datetime64(2_250_000_000_000_000_000, "as"), 1970, 1, 2.25),
    (np.datetime64(-1, "as"), 1969, 365, 86400.0 - 1e-18),
    (np.datetime64(7, "10ps"), 1970, 1, 7e-11),
]


@pytest.mark.parametrize("time, year, day, seconds", FINE_UNITS, ids=repr)
def test_units_finer_than_the_nanosecond_split_without_overflow(time, year, day, seconds):
    y, d, s = geonav.year_day_seconds(time)
    assert (int(y), int(d)) == (year, day)
    assert float(s) == pytest.approx(seconds, rel=1e-15, abs=1e-12)


def test_an_attosecond_time_gives_the_bits_of_the_same_instant_in_nanoseconds():
    fine = np.array([0, 2_250_000_000_000_000_000, -5_000_000_000_000_000_000],
                    dtype="datetime64[as]")
    coarse = np.array([0, 2_250_000_000, -5_000_000_000], dtype="datetime64[ns]")
    assert same_bits(geonav.sun_vector(fine).unit, geonav.sun_vector(coarse).unit)
    assert same_bits(geonav.sun_angles(fine, 10.0, 20.0).zenith,
                     geonav.sun_angles(coarse, 10.0, 20.0).zenith)


LISTS = [
    # (list of times, the array they must equal)
    ([np.datetime64("2024-01-01T00:00:00.123456789")],
     np.array(["2024-01-01T00:00:00.123456789"], dtype="datetime64[ns]")),
    ([np.datetime64("2024-01-01", "D"), np.datetime64("2024-01-01T00:00:00.000000001")],
     np.array(["2024-01-01", "2024-01-01T00:00:00.000000001"], dtype="datetime64[ns]")),
    ((dt.datetime(2024, 1, 1, 12), np.datetime64("2024-01-01T12:00", "m")),
     np.array(["2024-01-01T12:00", "2024-01-01T12:00"], dtype="datetime64[us]")),
]


@pytest.mark.parametrize("times, array", LISTS, ids=repr)
def test_a_list_of_times_keeps_their_own_units(times, array):
    assert same_bits(np.stack(geonav.year_day_seconds(times)[2]),
                     geonav.year_day_seconds(array)[2])


def test_lists_beyond_the_served_years_or_one_unit_are_refused():
    # Through microseconds, year 400000 would have come back as -184555.
    with pytest.raises(ValueError, match=r"time holds 400000-01-01 at index 0, outside"):
        geonav.year_day_seconds([np.datetime64("400000-01-01")])
    with pytest.raises(ValueError, match=r"no one unit can hold together \(D, as\)"):
        geonav.year_day_seconds([np.datetime64("2024-01-01"), np.datetime64(1, "as")])
    with pytest.raises(ValueError, match=r"time\[1\] = 2000-01-01T00:00:00 cannot be held"):
        geonav.year_day_seconds([np.datetime64(1, "ps"), np.datetime64("2000-01-01T00", "s")])


def test_pandas_times_and_nat():
    utc = np.array(["2024-06-01T10:00:00.000000001", "NaT", "2024-06-01T11:30:00"],
                   dtype="datetime64[ns]")
    series = pd.Series(pd.DatetimeIndex(utc).tz_localize("UTC").tz_convert("Europe/Paris"))
    want = geonav.sun_vector(utc)
    for time in (series, pd.DatetimeIndex(series), list(series), np.asarray(series)):
        got = geonav.sun_vector(time)
        assert same_bits(got.unit, want.unit) and same_bits(got.distance_au, want.distance_au)
    assert np.isnan(geonav.sun_vector(pd.NaT).distance_au)
    zenith, azimuth = geonav.sun_angles([T0, pd.NaT], 10.0, 50.0)
    assert np.isfinite(zenith[0]) and np.isfinite(azimuth[0])
    assert np.isnan(zenith[1]) and np.isnan(azimuth[1])
    zenith, azimuth = geonav.sun_angles(np.array([T0, "NaT"], dtype="datetime64[s]"), 10.0, 50.0)
    assert np.isnan(azimuth[1])


# --- empty scans and lazy arrays ----------------------------------------------

def test_no_scan_lines_give_empty_results_of_the_samples():
    per_line = np.zeros((0, 4, 3), dtype=np.float32)
    empty = np.zeros((0, 3), dtype=np.float32)
    for located in (geonav.locate(empty, empty, empty, per_line, sun=empty),
                    geonav.locate(empty, empty, empty, per_line,
                                  time=np.array([], dtype="datetime64[s]")),
                    geonav.locate(empty, empty, empty, scan_views([0.0] * 4), sun=empty)):
        assert [values.shape for values in located] == [(0, 4)] * 6


def test_a_dask_chunk_of_no_lines_computes():
    da = pytest.importorskip("dask.array")
    pos, vel = orbit_states([0.0, 10.0, 20.0])
    views = np.broadcast_to(scan_views([-20.0, 0.0, 20.0, 40.0]), (3, 4, 3))
    lazy = geonav.locate(da.from_array(pos, chunks=((0, 3), 3)), vel, STILL,
                         da.from_array(views, chunks=((0, 3), 4, 3)), sun=[1.0, 0.0, 0.0])
    eager = geonav.locate(pos, vel, STILL, views, sun=[1.0, 0.0, 0.0])
    for got, want in zip(lazy, eager):
        assert same_bits(got.compute(), want)


def test_dask_arrays_of_unknown_chunk_sizes_are_refused_with_the_remedy():
    da = pytest.importorskip("dask.array")
    lon = da.from_array(np.linspace(-10.0, 10.0, 8), chunks=4)
    with pytest.raises(ValueError, match=r"sun_angles: lon is a dask array of unknown chunk "
                                         r"sizes.*lon\.compute_chunk_sizes\(\)"):
        geonav.sun_angles(T0, lon[lon > 0], 45.0)
    known = lon[lon > 0].compute_chunk_sizes()
    assert same_bits(geonav.sun_angles(T0, known, 45.0).zenith.compute(),
                     geonav.sun_angles(T0, lon.compute()[lon.compute() > 0], 45.0).zenith)


# --- memory and bits of a broadcast time ----------------------------------------

def _peak_bytes(call):
    tracemalloc.start()
    try:
        result = call()
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    return result, peak


@pytest.mark.parametrize("shape, time_shape", [((1_000_000,), ()), ((2_000, 500), (2_000, 1))],
                         ids=["one time", "one time per line"])
def test_a_broadcast_time_costs_no_memory_per_point(shape, time_shape):
    rng = np.random.default_rng(1)
    lon = rng.uniform(-180.0, 180.0, shape)  # float64: converted a block at a time
    lat = rng.uniform(-90.0, 90.0, shape)
    times = T0 + np.arange(int(np.prod(time_shape))).reshape(time_shape) * np.timedelta64(7, "s")
    angles, peak = _peak_bytes(lambda: geonav.sun_angles(times, lon, lat))
    outputs = angles.zenith.nbytes + angles.azimuth.nbytes
    assert peak <= 1.5 * outputs, (peak, outputs)


def test_blocks_and_distinct_times_keep_the_bits_of_each_time():
    # Times that repeat out of order (one per column) over more points than one block.
    lines, samples = 30_000, 5
    times = np.array(["2024-06-01T10:00", "2030-01-01T00:00", "2024-06-01T10:00",
                      "NaT", "2000-01-01T12:00"], dtype="datetime64[m]")
    lon = np.linspace(-180.0, 180.0, lines * samples, dtype=np.float32).reshape(lines, samples)
    lat = np.float32(37.5)
    zenith, azimuth = geonav.sun_angles(times, lon, lat)
    assert zenith.size > geonav._dispatch.BLOCK_POINTS
    for column, time in enumerate(times):
        want = geonav.sun_angles(np.full(lines, time), lon[:, column], lat)
        assert same_bits(zenith[:, column], want.zenith), column
        assert same_bits(azimuth[:, column], want.azimuth), column


# --- one azimuth convention and one argument order ----------------------------------

def test_every_azimuth_runs_0_to_360_clockwise_from_north():
    pos, vel = orbit_states([0.0, 60.0, 120.0])
    views = scan_views(np.linspace(-55.0, 55.0, 23))
    located = geonav.locate(pos, vel, STILL, views, time=T0)
    seen = geonav.view_angles(pos[:, None, :], located.lon, located.lat)
    sun = geonav.sun_angles(T0, located.lon, located.lat)
    for azimuth in (located.solar_azimuth, located.sensor_azimuth, seen.azimuth, sun.azimuth):
        assert ((azimuth >= 0.0) & (azimuth <= 360.0)).all()
    # Both halves of the swath: the sensor is seen to the east and to the west.
    assert (located.sensor_azimuth > 180.0).any() and (located.sensor_azimuth < 180.0).any()
    for variable in geonav._schema.LOCATION_OUTPUTS:
        if variable.azimuth:
            assert variable.valid_range == (0.0, 360.0), variable.name


def test_longitude_comes_before_latitude_and_every_parameter_has_a_keyword(reference):
    got = geonav.position(lon=-120.25, lat=45.5, alt=705.0)
    want = np.array(reference.nav_get_pos(45.5, -120.25, 705.0), dtype=np.float32)
    assert same_bits(got, want) and same_bits(geonav.position(-120.25, 45.5, 705.0), want)
    assert same_bits(geonav.view_angles(pos=POS, lon=25.0, lat=18.0).zenith,
                     geonav.view_angles(POS, 25.0, 18.0).zenith)
    assert same_bits(geonav.sun_angles(time=T0, lon=25.0, lat=18.0).azimuth,
                     geonav.sun_angles(T0, 25.0, 18.0).azimuth)
    for function in (geonav.locate, geonav.orientation, geonav.position, geonav.view_angles,
                     geonav.sun_vector, geonav.sun_angles, geonav.jd, geonav.jdate,
                     geonav.jddate, geonav.year_day_seconds):
        parameters = list(inspect.signature(function).parameters.values())
        assert all(p.kind in (p.POSITIONAL_OR_KEYWORD, p.KEYWORD_ONLY) for p in parameters)
        lon_lat = [p.name for p in parameters if p.name in ("lon", "lat")]
        assert lon_lat in ([], ["lon", "lat"]), function.__name__


MESSAGES = [
    # (call, message naming the function the caller wrote)
    (lambda: geonav.locate(np.zeros((5, 3)), np.zeros((4, 3)), STILL, VIEWS, time=T0),
     r"^locate: vel of shape \(4, 3\) does not broadcast against pos of shape \(5, 3\)"),
    (lambda: geonav.locate(POS, VEL, STILL, VIEWS, time=1.5), r"^locate: time must be"),
    (lambda: geonav.locate(POS, VEL, STILL, VIEWS, time=["2024-01-01"]), r"^locate: time must"),
    (lambda: geonav.sun_angles(T0, 1.0 + 2.0j, 0.0), r"^sun_angles: lon has dtype complex"),
]


@pytest.mark.parametrize("call, message", MESSAGES)
def test_messages_name_the_public_function(call, message):
    with pytest.raises((TypeError, ValueError), match=message):
        call()


# --- CF outputs --------------------------------------------------------------------------

def test_geolocation_files_tie_the_angles_to_their_ground_points(tmp_path):
    xr = pytest.importorskip("xarray")
    netCDF4 = pytest.importorskip("netCDF4")
    from geonav import campaign, granules

    (path,) = granules.make_granules(1, tmp_path / "in", lines=6, samples=4)
    out = str(tmp_path / "geo.nc")
    record = campaign.geolocate_granule(path, out)
    assert record["status"] == "done", record
    with netCDF4.Dataset(out) as raw:
        for name in ("solar_zenith", "solar_azimuth", "sensor_zenith", "sensor_azimuth"):
            assert raw[name].coordinates.split() == ["longitude", "latitude", "time"], name
        assert not hasattr(raw["longitude"], "coordinates")
    with xr.open_dataset(out) as ds, granules.open_granule(path) as source:
        assert {"longitude", "latitude", "time"} <= set(ds.coords)
        assert set(ds.data_vars) >= {"solar_zenith", "sensor_azimuth"}
        located = geonav.locate(source.position.values, source.velocity.values,
                                source.attitude.values, source.view.values,
                                time=source.time.values)
        assert same_bits(ds.longitude.values, located.lon)
        assert same_bits(ds.sensor_azimuth.values, located.sensor_azimuth)
        assert float(ds.sensor_azimuth.min()) >= 0.0
