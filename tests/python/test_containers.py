"""dask arrays in, lazy dask arrays out; DataArrays in, DataArrays out."""

import pickle
import subprocess
import sys

import numpy as np
import pytest

import geonav
from conftest import orbit_states, same_bits, scan_views

da = pytest.importorskip("dask.array")
xr = pytest.importorskip("xarray")

T0 = np.datetime64("2024-06-01T10:00:00")
LINES = 7


@pytest.fixture(scope="module")
def granule():
    pos, vel = orbit_states(np.linspace(30.0, 31.0, LINES))
    views = scan_views(np.linspace(-55.0, 55.0, 9).tolist() + [-75.0])
    times = T0 + np.arange(LINES) * np.timedelta64(1477, "ms")
    attitude = np.zeros((LINES, 3), dtype=np.float32)
    return pos, vel, attitude, views, times


def test_locate_on_dask_is_lazy_keeps_chunks_and_equals_numpy(granule):
    pos, vel, attitude, views, times = granule
    want = geonav.locate(pos, vel, attitude, views, time=times)
    lazy = geonav.locate(da.from_array(pos, chunks=(3, 3)), vel, attitude, views,
                         time=da.from_array(times, chunks=3))
    for out, expected in zip(lazy, want):
        assert isinstance(out, da.Array)
        assert out.chunks == ((3, 3, 1), (views.shape[0],))
        assert same_bits(out.compute(scheduler="synchronous"), expected)


def test_chunking_does_not_change_a_bit(granule):
    pos, vel, attitude, views, times = granule
    results = []
    for chunks in (1, 2, LINES):
        out = geonav.locate(da.from_array(pos, chunks=(chunks, 3)), vel, attitude, views,
                            time=times)
        results.append(out.solar_zenith.compute())
    assert same_bits(results[0], results[1]) and same_bits(results[0], results[2])


def test_elementwise_functions_on_dask_equal_numpy():
    lon = np.linspace(-180, 180, 20, dtype=np.float32).reshape(4, 5)
    lat = np.linspace(-89, 89, 20, dtype=np.float32).reshape(4, 5)
    times = T0 + np.arange(4).reshape(4, 1) * np.timedelta64(7, "h")
    cases = [
        (geonav.sun_angles, (times, lon, lat), (da.from_array(times, chunks=(2, 1)),
                                                da.from_array(lon, chunks=(2, 5)), lat)),
        (geonav.position, (lon, lat), (da.from_array(lon, chunks=2), lat)),
        (geonav.sun_vector, (times,), (da.from_array(times, chunks=1),)),
    ]
    for function, plain, lazy in cases:
        want = function(*plain)
        got = function(*lazy)
        want = want if isinstance(want, tuple) else (want,)
        got = got if isinstance(got, tuple) else (got,)
        for g, w in zip(got, want):
            assert isinstance(g, da.Array), function.__name__
            assert same_bits(g.compute(), w), function.__name__


def test_dask_errors_come_before_the_graph_is_built():
    with pytest.raises(ValueError, match=r"pos must have shape \(\.\.\., 3\), got \(4, 2\)"):
        geonav.view_angles(da.zeros((4, 2), chunks=2), 0.0, 0.0)
    with pytest.raises(TypeError, match=r"lat has dtype complex128"):
        geonav.sun_angles(T0, 0.0, da.zeros(3, dtype=complex, chunks=1))


def test_graph_pickles_for_a_distributed_scheduler(granule):
    pos, vel, attitude, views, times = granule
    lazy = geonav.locate(da.from_array(pos, chunks=(2, 3)), vel, attitude, views, time=times)
    graph = dict(lazy.lat.__dask_graph__())
    restored = pickle.loads(pickle.dumps(graph))
    assert len(restored) == len(graph)


def test_locate_on_dataarrays_keeps_dims_coords_and_sets_cf_attributes(granule):
    pos, vel, attitude, views, times = granule
    y = np.arange(LINES) * 10
    x = np.arange(views.shape[0])
    dims3 = ("y", "xyz")
    out = geonav.locate(
        xr.DataArray(pos, dims=dims3, coords={"y": y}),
        xr.DataArray(vel, dims=dims3, coords={"y": y}),
        attitude[0],
        xr.DataArray(views, dims=("x", "xyz"), coords={"x": x}),
        time=xr.DataArray(times, dims="y", coords={"y": y}),
    )
    want = geonav.locate(pos, vel, attitude, views, time=times)
    expected_attrs = {
        "lon": ("longitude", "degrees_east"),
        "lat": ("latitude", "degrees_north"),
        "solar_zenith": ("solar_zenith_angle", "degrees"),
        "solar_azimuth": ("solar_azimuth_angle", "degrees"),
        "sensor_zenith": ("sensor_zenith_angle", "degrees"),
        "sensor_azimuth": ("sensor_azimuth_angle", "degrees"),
    }
    for name, (standard_name, units) in expected_attrs.items():
        array = getattr(out, name)
        assert isinstance(array, xr.DataArray)
        assert array.dims == ("y", "x")
        assert array.y.values.tolist() == y.tolist() and array.x.values.tolist() == x.tolist()
        assert array.attrs["standard_name"] == standard_name and array.attrs["units"] == units
        assert same_bits(array.values, getattr(want, name))


def test_dask_backed_dataarrays_stay_lazy():
    lon = xr.DataArray(da.linspace(-180, 180, 12, chunks=4), dims="x")
    lat = xr.DataArray(np.linspace(-60, 60, 3), dims="y", coords={"y": [1, 2, 3]})
    zenith, azimuth = geonav.sun_angles(T0, lon, lat)
    assert isinstance(zenith.data, da.Array)
    assert set(zenith.dims) == {"x", "y"} and zenith.attrs["standard_name"] == "solar_zenith_angle"
    want = geonav.sun_angles(T0, lon.values[None, :], lat.values[:, None]).zenith
    assert same_bits(zenith.transpose("y", "x").values, want)


def test_vector_outputs_name_their_core_dim():
    pos = geonav.position(xr.DataArray([0.0, 45.0], dims="point"), 10.0)
    assert pos.dims == ("point", "xyz") and pos.attrs["units"] == "km"
    matrix, coef = geonav.orientation(
        xr.DataArray(np.tile(pos.values[0], (2, 1)), dims=("line", "v")), [0, 0, 7.5], [0, 0, 0])
    assert matrix.dims == ("line", "axis", "v") and coef.dims == ("line", "coef")


def test_plain_arrays_with_leading_dims_beside_dataarrays_are_refused(granule):
    pos, vel, attitude, views, times = granule
    with pytest.raises(ValueError, match=r"locate: with DataArray arguments, pos of shape "
                                         r"\(7, 3\) must be a DataArray too"):
        geonav.locate(pos, vel[0], attitude[0], xr.DataArray(views, dims=("x", "xyz")),
                      sun=[1, 0, 0])


def test_numpy_path_needs_neither_dask_nor_xarray():
    code = (
        "import sys\n"
        "sys.modules['dask'] = sys.modules['xarray'] = None\n"
        "import numpy as np, geonav\n"
        "out = geonav.sun_angles(np.datetime64('2024-06-01T10:00'), [0.0, 10.0], 45.0)\n"
        "assert out.zenith.shape == (2,)\n"
        "assert not any(m.startswith(('dask', 'xarray')) and sys.modules[m] for m in sys.modules)\n"
    )
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr


def test_a_distributed_cluster_computes_the_same_bits(granule):
    distributed = pytest.importorskip("distributed")
    pos, vel, attitude, views, times = granule
    want = geonav.locate(pos, vel, attitude, views, time=times)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster, timeout=60) as client:
        lazy = geonav.locate(da.from_array(pos, chunks=(2, 3)), vel, attitude, views,
                             time=da.from_array(times, chunks=2))
        futures = client.compute(list(lazy))
        distributed.wait(futures, timeout=120)
        got = client.gather(futures, errors="raise")
        for g, w in zip(got, want):
            assert same_bits(g, w)
