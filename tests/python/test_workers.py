"""workers= and dask chunking: the exact path's bits whatever the threads or the blocks."""

import numpy as np
import pytest

import geonav
from conftest import orbit_states, same_bits, scan_views

# Enough lines and points that every count below gets blocks of its own (a block is at least
# 16384 points), with lines whose times differ: a thread that saw another block's Sun or
# nutation would show.
LINES = 400
POINTS = 200_003


@pytest.fixture(scope="module")
def granule():
    pos, vel = orbit_states(np.linspace(0.0, 120.0, LINES))
    attitude = np.zeros_like(pos)
    attitude[:, 0] = np.linspace(-1.0, 1.0, LINES)
    views = scan_views(np.linspace(-70.0, 70.0, 301))  # past the limb at both ends: misses
    times = np.datetime64("2024-06-01T11:00:00") + np.arange(LINES) * np.timedelta64(1477, "ms")
    rng = np.random.default_rng(7)
    lon = rng.uniform(-180.0, 180.0, POINTS).astype(np.float32)
    lat = rng.uniform(-90.0, 90.0, POINTS).astype(np.float32)
    point_times = times[rng.integers(0, LINES, POINTS)]
    return {"pos": pos, "vel": vel, "attitude": attitude, "view": views, "time": times,
            "lon": lon, "lat": lat, "point_time": point_times,
            "sun": np.tile(np.array([0.3, 0.9, 0.3], dtype=np.float32), (LINES, 1)),
            "views_per_line": np.broadcast_to(views, (LINES,) + views.shape).copy()}


CALLS = {
    "locate, time": lambda g, **kw: geonav.locate(g["pos"], g["vel"], g["attitude"], g["view"],
                                                  time=g["time"], **kw),
    "locate, sun, views per line": lambda g, **kw: geonav.locate(
        g["pos"], g["vel"], g["attitude"], g["views_per_line"], sun=g["sun"], **kw),
    "locate, fast": lambda g, **kw: geonav.locate(g["pos"], g["vel"], g["attitude"], g["view"],
                                                  time=g["time"], exact=False, **kw),
    "sun_angles, one time": lambda g, **kw: geonav.sun_angles(g["time"][0], g["lon"], g["lat"],
                                                              **kw),
    "sun_angles, time per point": lambda g, **kw: geonav.sun_angles(
        g["point_time"], g["lon"], g["lat"], **kw),
    "sun_angles, fast": lambda g, **kw: geonav.sun_angles(g["point_time"], g["lon"], g["lat"],
                                                          exact=False, **kw),
    "sun_angles, fast, one time": lambda g, **kw: geonav.sun_angles(
        g["time"][0], g["lon"].astype(np.float64), g["lat"].astype(np.float64), exact=False,
        **kw),
    "view_angles": lambda g, **kw: geonav.view_angles(
        g["pos"][np.arange(POINTS) % LINES], g["lon"], g["lat"], **kw),
}


@pytest.mark.parametrize("call", CALLS)
def test_any_number_of_workers_gives_the_bits_of_one(granule, call):
    one = CALLS[call](granule)
    for workers in (2, 3, 7, 16, -1):
        many = CALLS[call](granule, workers=workers)
        for a, b in zip(one, many):
            assert same_bits(a, b), (call, workers)


@pytest.mark.parametrize("call", ["sun_angles, one time", "sun_angles, fast, one time"])
def test_calls_with_workers_from_several_threads_at_once_give_the_bits_of_one(granule, call):
    # The threads of the calls are shared: a call finding them busy starts its own.
    from concurrent.futures import ThreadPoolExecutor
    one = CALLS[call](granule)
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda w: CALLS[call](granule, workers=w), [2, 4, 7, -1] * 3))
    for many in results:
        for a, b in zip(one, many):
            assert same_bits(a, b), call


@pytest.mark.parametrize("exact, dtype, points", [(True, np.float32, 1_100_000),
                                                   (False, np.float64, 600_000)])
def test_outputs_of_many_points_are_ordinary_arrays_with_the_bits_of_pieces(exact, dtype,
                                                                            points):
    # Outputs of a few huge pages or more have memory of their own (aligned to huge pages):
    # arrays like any other, which outlive their call and its inputs.
    rng = np.random.default_rng(11)
    lon = rng.uniform(-180.0, 360.0, points).astype(dtype)
    lat = rng.uniform(-90.0, 90.0, points).astype(dtype)
    lon[points // 2] = np.nan
    when = np.datetime64("2024-06-01T11:00:00")
    zenith, azimuth = geonav.sun_angles(when, lon, lat, exact=exact, workers=3)
    half = points // 2
    pieces = [geonav.sun_angles(when, lon[s], lat[s], exact=exact)
              for s in (slice(0, half), slice(half, None))]
    del lon, lat
    for whole, part in ((zenith, 0), (azimuth, 1)):
        assert whole.dtype == dtype and whole.flags.c_contiguous and whole.flags.writeable
        assert same_bits(whole, np.concatenate([p[part] for p in pieces]))
    zenith[:10] = 0.0
    assert np.isnan(azimuth[half]) and not np.isnan(np.delete(azimuth, half)).any()
    copy = np.array(zenith)
    del zenith, azimuth
    assert copy[:10].sum() == 0.0


@pytest.mark.parametrize("workers, error", [
    (0, ValueError), (-100_000, ValueError), (2.0, TypeError), ("4", TypeError),
    (True, TypeError),
])
def test_workers_that_make_no_threads_are_refused(granule, workers, error):
    with pytest.raises(error, match="workers"):
        CALLS["sun_angles, one time"](granule, workers=workers)


@pytest.mark.parametrize("chunks", [1, 37, 128, LINES])
def test_dask_blocks_give_the_bits_of_numpy(granule, chunks):
    da = pytest.importorskip("dask.array")
    g = granule
    want = CALLS["locate, time"](g)
    lazy = geonav.locate(da.from_array(g["pos"], chunks=(chunks, 3)),
                         da.from_array(g["vel"], chunks=(chunks, 3)), g["attitude"], g["view"],
                         time=da.from_array(g["time"], chunks=chunks), workers=2)
    assert all(out.chunks[0] == lazy.lon.chunks[0] for out in lazy)
    import dask

    got = dask.compute(*lazy, scheduler="threads")
    for name, a, b in zip(geonav.Location._fields, want, got):
        assert same_bits(a, b), (name, chunks)


def test_dask_makes_all_six_outputs_of_a_block_in_one_task(granule):
    # One task per block computes the six outputs; each output of a block is a view of it.
    da = pytest.importorskip("dask.array")
    import dask

    g = granule
    lazy = geonav.locate(da.from_array(g["pos"], chunks=(100, 3)), g["vel"], g["attitude"],
                         g["view"], sun=g["sun"])
    graph = dask.base.collections_to_dsk(list(lazy))
    kernel_tasks = [key for key in graph if "stacked_block" in str(key)]
    assert len(kernel_tasks) == 4


def test_numpy_outputs_are_views_of_one_buffer(granule):
    location = CALLS["locate, time"](granule)
    bases = {id(out.base) for out in location}
    assert len(bases) == 1 and location.lon.base is not None
    assert all(out.flags.c_contiguous for out in location)


def test_granules_opened_for_dask_come_in_large_blocks_with_the_bits_of_numpy(tmp_path):
    pytest.importorskip("dask.array")
    from geonav import granules

    (path,) = granules.make_granules(1, tmp_path, lines=900, samples=1354)
    with granules.open_granule(path, chunks="auto") as ds:
        lines = granules.dask_chunk_lines(1354)
        assert lines * 1354 >= granules.DASK_BLOCK_SAMPLES > (lines - 1) * 1354
        assert ds["position"].chunks[0] == (lines, lines, 900 - 2 * lines)
        lazy = geonav.locate(ds["position"].data, ds["velocity"].data, ds["attitude"].data,
                             ds["view"].values, time=ds["time"].data)
        want = geonav.locate(ds["position"].values, ds["velocity"].values,
                             ds["attitude"].values, ds["view"].values, time=ds["time"].values)
        import dask

        for a, b in zip(want, dask.compute(*lazy)):
            assert same_bits(a, b)
    for bad, error in [(0, ValueError), ("big", TypeError)]:
        with pytest.raises(error, match="chunks"):
            granules.open_granule(path, chunks=bad)


# The compiled loop splits datetime64 values itself when they come in a unit it knows (one
# instant, or one per point): the package's own split, bit for bit, whatever the unit, before
# 1970 or after, with NaT; and the solar angles the bits of the loop on the package's split.
SPLIT_UNITS = [("s", 1), ("ms", 10**3), ("us", 10**6), ("ns", 10**9)]


@pytest.mark.parametrize("unit, ticks", SPLIT_UNITS)
def test_the_compiled_split_of_datetimes_is_the_packages(unit, ticks):
    from geonav import _core, _time
    rng = np.random.default_rng(11)
    first = np.datetime64("1901-01-01", "D").astype(f"datetime64[{unit}]").view(np.int64)
    after = np.datetime64("2101-01-01", "D").astype(f"datetime64[{unit}]").view(np.int64)
    raw = np.concatenate([rng.integers(first, after, 50_000, dtype=np.int64),
                          [first, after - 1, -1, 0, 1, np.iinfo(np.int64).min]])
    # Midnights, leap days and the last tick of a day.
    days = np.array(["1904-02-29", "1970-01-01", "2000-02-29", "2000-12-31", "2100-03-01"],
                    dtype="datetime64[D]").astype(f"datetime64[{unit}]").view(np.int64)
    # Runs of one time (a scan line's), a NaT among them, and a run across a new day.
    runs = np.repeat(np.concatenate([days[:2], [np.iinfo(np.int64).min], days[1:3] - 1,
                                     days[2:3]]), 3)
    raw = np.concatenate([raw, days, days - 1, runs])
    for ours, theirs in zip(_core.split_datetimes(raw, ticks), _time.split(raw.view(
            f"datetime64[{unit}]"))):
        assert same_bits(ours, theirs)


@pytest.mark.parametrize("exact", [True, False])
@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_sun_angles_from_datetimes_are_the_loops_on_the_packages_split(granule, exact, dtype):
    from geonav import _core, _time
    lon, lat = granule["lon"].astype(dtype), granule["lat"].astype(dtype)
    lon[5], lat[9] = np.nan, np.nan
    for unit, _ in SPLIT_UNITS:
        times = granule["point_time"].astype(f"datetime64[{unit}]")
        times[3] = np.datetime64("NaT")
        times[7] = np.datetime64("1950-07-01T12:00:00.123456789").astype(times.dtype)
        for when in (times, times[0]):
            split = _time.split(np.broadcast_to(when, lon.shape))
            if exact:
                hours = (split.seconds / 3600.0).astype(np.float32)
                expected = _core.sun_angles(split.year, split.day, hours,
                                            lon.astype(np.float32), lat.astype(np.float32))
            else:
                expected = _core.fast_sun_angles(split.year, split.day, split.seconds,
                                                 lon.astype(np.float64), lat.astype(np.float64))
            got = geonav.sun_angles(when, lon, lat, exact=exact, workers=4)
            for a, b in zip(got, expected):
                assert same_bits(a, b), (unit, np.ndim(when))


def test_sun_angles_of_byte_swapped_times_and_points_are_those_of_native_ones(granule):
    times = granule["point_time"].astype("datetime64[us]")
    lon = granule["lon"].astype(np.float64)
    native = geonav.sun_angles(times, lon, granule["lat"])
    swapped = geonav.sun_angles(times.astype(">M8[us]"), lon.astype(">f8"),
                                granule["lat"].astype(">f4"))
    for a, b in zip(native, swapped):
        assert same_bits(a, b)
