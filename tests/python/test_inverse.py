"""geonav.inverse, the Swath and the resampling index: accuracy against the swath's own forward
model on a full granule of TLE states, the statuses of points the swath does not see, the same
bits for any workers, chunking and container, and the refusals by argument."""

import pickle

import numpy as np
import pytest

import geonav
from geonav import orbit

# A sun-synchronous orbit, 98.7 degrees, about 830 km up; epoch 2024-06-01 12:00 UTC.
LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"
START = np.datetime64("2024-06-01T12:30:00", "us")
LINES, SAMPLES = 2030, 1354
# The scanner's line period: 2030 lines in 300 s, in whole microseconds.
PERIOD_US = 300_000_000 / LINES


def line_times(first, count):
    """UTC of lines first .. first + count - 1 of the granule (negative: before it)."""
    index = np.arange(first, first + count)
    return START + np.floor(index * PERIOD_US).astype(np.int64).astype("timedelta64[us]")


def swath_of(first=0, count=LINES, half_width=55.0, samples=SAMPLES, **extra):
    times = line_times(first, count)
    state = orbit.from_tle(LINE1, LINE2, times)
    angles = np.linspace(-half_width, half_width, samples).astype(np.float32)
    return geonav.Swath(pos=state.pos, vel=state.vel, scan_angles=angles, times=times, **extra)


@pytest.fixture(scope="module")
def granule():
    return swath_of()


def ecef(lon, lat, height=0.0):
    """Earth-fixed km of geodetic points on the library's ellipsoid, float64."""
    a, f = 6378.137, 1.0 / 298.257
    e2 = f * (2.0 - f)
    lam, phi = np.radians(lon), np.radians(lat)
    n = a / np.sqrt(1.0 - e2 * np.sin(phi) ** 2)
    h = np.asarray(height) / 1000.0
    return np.stack([(n + h) * np.cos(phi) * np.cos(lam), (n + h) * np.cos(phi) * np.sin(lam),
                     (n * (1.0 - e2) + h) * np.sin(phi)], axis=-1)


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


def test_points_of_the_forward_model_come_back_within_a_thousandth(granule):
    rng = np.random.default_rng(2031)
    line = rng.uniform(0.0, LINES - 1, 20000)
    sample = rng.uniform(0.0, SAMPLES - 1, 20000)
    height = rng.uniform(-400.0, 8000.0, 20000)
    lon, lat = granule.locate(line, sample, height)
    found = granule.inverse(lon, lat, height)
    assert (found.status == geonav.Inverse.FOUND).all()
    assert np.abs(found.line - line).max() < 1e-3
    assert np.abs(found.sample - sample).max() < 1e-3
    # The model's ground point at the answer is the point, within a metre.
    back_lon, back_lat = granule.locate(found.line, found.sample, height)
    miss = np.linalg.norm(ecef(back_lon, back_lat, height) - ecef(lon, lat, height), axis=-1)
    assert miss.max() * 1000.0 < 1.0


def test_points_the_swath_does_not_see_get_their_status_never_found(granule):
    rng = np.random.default_rng(7)
    # Beyond the scan: a wider scanner on the same lines (+-60 degrees, 61.5 samples wider on
    # each side), its points outside +-55 degrees.
    wide = swath_of(half_width=60.0, samples=1477)
    sample = np.concatenate([rng.uniform(0, 58, 500), rng.uniform(1418, 1476, 500)])
    lon, lat = wide.locate(rng.uniform(0, LINES - 1, 1000), sample)
    assert np.isfinite(lon).all()
    assert (granule.inverse(lon, lat).status == geonav.Inverse.OUTSIDE_SCAN).all()
    # Before the first line and after the last: a longer granule around it.
    longer = swath_of(first=-400, count=LINES + 800)
    line = np.concatenate([rng.uniform(0, 395, 500), rng.uniform(LINES + 405, LINES + 799, 500)])
    lon, lat = longer.locate(line, rng.uniform(0, SAMPLES - 1, 1000))
    assert (granule.inverse(lon, lat).status == geonav.Inverse.OUTSIDE_LINES).all()
    # The antipode of a point seen: in the scan plane, but behind the Earth; and coordinates
    # with no answer.
    centre_lon, centre_lat = granule.locate(LINES / 2, SAMPLES / 2)
    far = granule.inverse(centre_lon + 180.0, -centre_lat)
    assert far.status == geonav.Inverse.HIDDEN and np.isfinite(far.line)
    bad = granule.inverse([np.nan, 0.0, 0.0], [0.0, 91.0, np.inf])
    assert (bad.status == geonav.Inverse.NO_CONVERGENCE).all() and np.isnan(bad.sample).all()


def test_the_bits_are_the_same_for_any_workers_chunking_and_container(granule):
    dask_array = pytest.importorskip("dask.array")
    xr = pytest.importorskip("xarray")
    rng = np.random.default_rng(3)
    lon, lat = granule.locate(rng.uniform(0, LINES - 1, 50000), rng.uniform(0, SAMPLES - 1, 50000))
    one = granule.inverse(lon, lat)
    for other in (granule.inverse(lon, lat, workers=4), granule.inverse(lon, lat, workers=-1),
                  granule.inverse(dask_array.from_array(lon, chunks=777),
                                  dask_array.from_array(lat, chunks=5000)),
                  pickle.loads(pickle.dumps(granule)).inverse(lon, lat)):
        for a, b in zip(one, other):
            assert same_bits(np.asarray(a), b)
    # Each point's answer is its own: a point alone, or after others, gives the same bits.
    alone = [granule.inverse(lon[k], lat[k]) for k in (0, 12345, 49999)]
    for k, point in zip((0, 12345, 49999), alone):
        assert same_bits(point.line, one.line[k]) and same_bits(point.sample, one.sample[k])
    # xarray: the points' dims and coords, the CF attributes, the status flags.
    points = xr.DataArray(lon[:10], dims="point", coords={"point": np.arange(10)})
    out = granule.inverse(points, xr.DataArray(lat[:10], dims="point"))
    assert out.line.dims == ("point",) and same_bits(out.line.values, one.line[:10])
    assert out.status.dtype == np.int8
    assert list(out.status.attrs["flag_values"]) == [0, 1, 2, 3, 4]
    assert out.status.attrs["flag_meanings"].split() == [
        "found", "outside_lines", "outside_scan", "hidden", "no_convergence"]


def test_the_function_the_swath_object_and_a_view_table_agree():
    swath = swath_of(count=200, samples=300)
    rng = np.random.default_rng(5)
    lon, lat = swath.locate(rng.uniform(0, 199, 2000), rng.uniform(0, 299, 2000))
    times = line_times(0, 200)
    state = orbit.from_tle(LINE1, LINE2, times)
    angles = np.linspace(-55.0, 55.0, 300).astype(np.float32)
    called = geonav.inverse(lon, lat, pos=state.pos, vel=state.vel, scan_angles=angles,
                            times=times)
    for a, b in zip(called, swath.inverse(lon, lat)):
        assert same_bits(a, b)
    # The same scanner as a view table: the same points within the search's tolerance.
    table = geonav.inverse(lon, lat, pos=state.pos, vel=state.vel,
                           view=geonav.scan.cross_track(angles), times=times)
    assert (table.status == geonav.Inverse.FOUND).all()
    assert np.abs(table.line - called.line).max() < 1e-3
    assert np.abs(table.sample - called.sample).max() < 1e-2


def test_a_flat_dem_gives_the_bits_of_its_height():
    swath = swath_of(count=200, samples=300)
    rng = np.random.default_rng(11)
    lon, lat = swath.locate(rng.uniform(0, 199, 1000), rng.uniform(0, 299, 1000), 1234.0)
    west, north = np.floor(lon.min()) - 1, np.ceil(lat.max()) + 1
    cells = int(np.ceil(lat.max() - lat.min())) + 3, int(np.ceil(lon.max() - lon.min())) + 3
    dem = geonav.Dem(np.full((cells[0] * 10, cells[1] * 10), 1234.0),
                     (west, 0.1, 0.0, north, 0.0, -0.1))
    on_ground = swath.inverse(lon, lat, dem=dem)
    at_height = swath.inverse(lon, lat, np.full(lon.shape, 1234.0))
    assert (on_ground.status == geonav.Inverse.FOUND).all()
    for a, b in zip(on_ground, at_height):
        assert same_bits(a, b)
    with pytest.raises(TypeError, match="inverse: with dem=, the heights come from the DEM"):
        swath.inverse(lon, lat, 0.0, dem=dem)


def test_the_resampling_index_of_a_grid_and_of_an_area_definition():
    swath = swath_of(count=300, samples=200)
    lon, lat = swath.locate(np.array([0.0, 299.0, 150.0]), np.array([0.0, 199.0, 100.0]))
    grid_lon, grid_lat = np.meshgrid(np.linspace(lon[2] - 0.5, lon[2] + 0.5, 40),
                                     np.linspace(lat[2] + 0.5, lat[2] - 0.5, 30))
    index = swath.resampling_index(grid_lon, grid_lat)
    assert index.line.shape == (30, 40) and (index.status == geonav.Inverse.FOUND).all()
    back_lon, back_lat = swath.locate(index.line, index.sample)
    assert np.abs(back_lon - grid_lon).max() < 1e-6 and np.abs(back_lat - grid_lat).max() < 1e-6

    class Area:  # what a resampler's area definition offers
        def get_lonlats(self):
            return grid_lon, grid_lat

    for a, b in zip(swath.resampling_index(Area()), index):
        assert same_bits(a, b)
    with pytest.raises(ValueError, match="resampling_index: target_lon and target_lat must be"):
        swath.resampling_index(grid_lon.ravel(), grid_lat.ravel())
    with pytest.raises(TypeError, match="get_lonlats"):
        swath.resampling_index(grid_lon)


def test_a_swath_the_library_refuses_is_named_by_its_argument():
    times = line_times(0, 20)
    state = orbit.from_tle(LINE1, LINE2, times)
    angles = np.linspace(-55.0, 55.0, 30).astype(np.float32)
    good = dict(pos=state.pos, vel=state.vel, scan_angles=angles, times=times)
    # The change to a good swath, the error, the words of the message.
    cases = [
        (dict(times=times[::-1]), ValueError, "inverse: times: "),
        (dict(times=times[:1], pos=state.pos[:1], vel=state.vel[:1]), ValueError,
         "inverse: times: "),
        (dict(scan_angles=angles[::-1] * 0), ValueError, "inverse: scan_angles: "),
        (dict(scan_angles=np.linspace(-100, 100, 30)), ValueError, "inverse: scan_angles: "),
        (dict(scan_angles=None, view=np.tile([0.0, 0.0, -1.0], (30, 1))), ValueError,
         "inverse: view: "),
        (dict(view=geonav.scan.cross_track(angles)), TypeError, "exactly one of view="),
        (dict(pos=state.pos[:-1]), ValueError, r"inverse: pos must have shape \(20, 3\)"),
        (dict(vel=state.vel.astype(complex)), TypeError, "inverse: vel has dtype complex"),
        (dict(attitude=np.zeros((20, 2))), ValueError, "inverse: attitude must have shape"),
        (dict(times=np.arange(20.0)), TypeError, "inverse: times must be"),
    ]
    for change, error, words in cases:
        with pytest.raises(error, match=words):
            geonav.inverse(0.0, 0.0, **{**good, **change})
    with pytest.raises(ValueError, match="inverse: workers must not be 0"):
        geonav.inverse(0.0, 0.0, workers=0, **good)


def test_a_granule_file_gives_the_swath_of_its_arrays(tmp_path):
    pytest.importorskip("xarray")
    from geonav import granules

    paths = granules.make_granules(1, tmp_path, lines=60, samples=40,
                                   tle=(LINE1, LINE2), start=np.datetime64("2024-06-01T13:00"))
    swath = geonav.Swath.from_granule(paths[0])
    ds = granules.open_granule(paths[0])
    same = geonav.Swath(pos=ds["position"].values, vel=ds["velocity"].values,
                        attitude=ds["attitude"].values, view=ds["view"].values,
                        times=ds["time"].values)
    ds.close()
    lon, lat = same.locate(np.linspace(0.5, 58.5, 50), np.linspace(0.5, 38.5, 50))
    for a, b in zip(swath.inverse(lon, lat), same.inverse(lon, lat)):
        assert same_bits(a, b)
    assert (swath.inverse(lon, lat).status == geonav.Inverse.FOUND).all()


def test_the_resampling_example_puts_the_field_back_on_its_grid():
    import os
    import pathlib
    import runpy

    source = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
    example = runpy.run_path(str(source / "examples" / "resample_swath.py"))
    swath = example["granule"](lines=300)
    data, (grid_lon, grid_lat), index, image = example["resample"](swath, size=120)
    seen = index.status == geonav.Inverse.FOUND
    assert 0.1 < seen.mean() < 1.0
    assert np.isnan(image[~seen]).all()
    # Bilinear between pixels 1 to 5 km apart on waves some 500 km long: within a hundredth.
    assert np.abs(image - example["field"](grid_lon, grid_lat))[seen].max() < 0.01


def test_the_package_gives_the_bits_of_the_library_called_directly(granule):
    import ctypes
    import os

    path = os.environ.get("GEONAV_LIBRARY")
    if not path:
        pytest.fail("GEONAV_LIBRARY (the built libgeonav) is not set: run under CTest")
    lib = ctypes.CDLL(path)
    pointer = ctypes.c_void_p

    class CSwath(ctypes.Structure):  # geonav_swath of geonav.h, field by field
        _fields_ = [("lines", ctypes.c_int), ("line_t", pointer), ("table_n", ctypes.c_int),
                    ("table_t", pointer), ("table_pos", pointer), ("table_vel", pointer),
                    ("angles", pointer), ("samples", ctypes.c_int), ("view", pointer),
                    ("scan_angle", pointer), ("along_track", ctypes.c_float),
                    ("prepared", pointer)]

    def address(array):
        return array.ctypes.data_as(pointer)

    line_t = np.ascontiguousarray(granule.line_t)
    swath = CSwath(LINES, address(line_t), LINES, address(line_t), address(granule.pos),
                   address(granule.vel), None, SAMPLES, None, address(granule.scan_angles),
                   granule.along_track, None)
    lib.nav_swath_workspace.restype = ctypes.c_size_t
    workspace = np.empty(lib.nav_swath_workspace(ctypes.byref(swath)))
    assert lib.nav_swath_prepare(ctypes.byref(swath), address(workspace)) == 0
    rng = np.random.default_rng(13)
    lon, lat = granule.locate(rng.uniform(0, LINES - 1, 40000), rng.uniform(0, SAMPLES - 1, 40000))
    lon[::97] += 30.0  # some points off the swath
    height = np.zeros_like(lon)
    line, sample = np.empty_like(lon), np.empty_like(lon)
    status = np.empty(lon.shape, dtype=np.intc)
    assert lib.nav_swath_inverse(ctypes.byref(swath), address(lon), address(lat),
                                 address(height), ctypes.c_int(lon.size), address(line),
                                 address(sample), address(status)) == 0
    ours = granule.inverse(lon, lat, workers=3)
    assert same_bits(ours.line, line) and same_bits(ours.sample, sample)
    assert same_bits(ours.status, status.astype(np.int8)) and len(set(status)) > 1


def test_demo_states_whose_velocities_are_off_their_positions_give_the_models_point():
    # The demo orbit's velocities leave out the node's drift: 1.4 m/s off the positions'
    # derivative, which turns the model's frame between lines away from the lines' own.
    times = line_times(0, LINES)
    seconds = (times - times[0]).astype(np.float64) * 1e-6 - 150.0
    pos, vel = geonav.granules.demo_orbit_states(seconds, -60.0)
    angles = np.linspace(-55.0, 55.0, SAMPLES).astype(np.float32)
    swath = geonav.Swath(pos=pos, vel=vel, scan_angles=angles, times=times)
    rng = np.random.default_rng(2032)
    line = rng.uniform(0.0, LINES - 1, 20000)
    sample = rng.uniform(0.0, SAMPLES - 1, 20000)
    height = rng.uniform(-400.0, 8000.0, 20000)
    lon, lat = swath.locate(line, sample, height)
    found = swath.inverse(lon, lat, height)
    assert (found.status == geonav.Inverse.FOUND).all()
    back_lon, back_lat = swath.locate(found.line, found.sample, height)
    miss = np.linalg.norm(ecef(back_lon, back_lat, height) - ecef(lon, lat, height), axis=-1)
    assert miss.max() * 1000.0 < 1.0
    # Points alone and in reverse order: the same bits.
    alone = [swath.inverse(lon[k:k + 1], lat[k:k + 1], height[k:k + 1])
             for k in range(0, 20000, 997)]
    assert same_bits(np.concatenate([a.line for a in alone]), found.line[::997])
    backward = swath.inverse(lon[::-1], lat[::-1], height[::-1])
    assert same_bits(backward.line[::-1], found.line)
    assert same_bits(backward.sample[::-1], found.sample)
