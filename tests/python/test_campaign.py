"""Granule campaigns: granule files geolocated on a Dask cluster into CF files.

Small granules (tens of lines and samples) on LocalClusters of two worker processes on 127.0.0.1,
no dashboard.  The outputs are checked bit for bit against geonav.locate run in this process on
the same arrays; the faults (bad inputs, a worker that dies) against the rules of the campaign:
good outputs complete, bad inputs named, nothing partial left under an output's name.
"""

import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
pytest.importorskip("netCDF4")
distributed = pytest.importorskip("distributed")

import geonav  # noqa: E402
from geonav import campaign, granules  # noqa: E402

LINES, SAMPLES, CHUNK = 40, 30, 16  # 16-line blocks: two whole and one partial per granule
CLI_TIMEOUT = 180  # seconds for one command, cluster start included
CAMPAIGN_TIMEOUT = 120  # seconds for the granules of one campaign in this process

# name: (standard_name, units, valid_range)
CF_ATTRIBUTES = {
    "longitude": ("longitude", "degrees_east", (-180, 180)),
    "latitude": ("latitude", "degrees_north", (-90, 90)),
    "solar_zenith": ("solar_zenith_angle", "degrees", (0, 180)),
    "solar_azimuth": ("solar_azimuth_angle", "degrees", (0, 360)),
    "sensor_zenith": ("sensor_zenith_angle", "degrees", (0, 180)),
    "sensor_azimuth": ("sensor_azimuth_angle", "degrees", (0, 360)),
}


def run_cli(*args):
    return subprocess.run(
        [sys.executable, "-m", "geonav", *map(str, args)],
        capture_output=True, text=True, timeout=CLI_TIMEOUT,
    )


def assert_same_bits(actual, expected, what):
    actual = np.asarray(actual)
    expected = np.asarray(expected, dtype=np.float32)
    assert actual.dtype == np.float32 and actual.shape == expected.shape, what
    missing = np.isnan(expected)
    assert np.array_equal(np.isnan(actual), missing), what
    assert np.array_equal(actual.view(np.uint32)[~missing],
                          expected.view(np.uint32)[~missing]), what


def reference(path):
    """locate in this process on the arrays of a granule file."""
    with granules.open_granule(path) as ds:
        return geonav.locate(ds.position.values, ds.velocity.values, ds.attitude.values,
                             ds.view.values, time=ds.time.values)


def assert_outputs_match_locate(inputs, out_dir):
    for path in inputs:
        expected = reference(path)
        with xr.open_dataset(campaign.output_path(path, out_dir)) as out:
            for name, values in zip(CF_ATTRIBUTES, expected):
                assert_same_bits(out[name].values, values, f"{name} of {path}")


def data_of(path):
    """The decoded variables and their attributes, without the history line of the campaign."""
    with xr.open_dataset(path) as ds:
        ds = ds.load()
    attrs = dict(ds.attrs)
    attrs["history"] = attrs["history"].split(": ", 1)[1]
    return ds, attrs


def no_partial_files(directory):
    return [name for name in os.listdir(directory) if name.endswith(".part")]


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """Three small consecutive demo granules; the last with two samples that miss the Earth
    (70 degrees off nadir, past the limb, and straight up), a per-line variable to carry
    through, and a history of its own."""
    directory = tmp_path_factory.mktemp("granules")
    paths = granules.make_granules(3, directory, lines=LINES, samples=SAMPLES)
    with granules.open_granule(paths[2]) as ds:
        ds = ds.load()
    view = ds.view.values.copy()
    view[0] = (0.0, np.sin(np.radians(70.0)), np.cos(np.radians(70.0)))
    view[1] = (0.0, 0.0, -1.0)
    ds["view"] = (("x", "xyz"), view, ds.view.attrs)
    ds["scan_quality"] = ("y", np.arange(LINES, dtype=np.int16), {"long_name": "quality flag"})
    ds.attrs["history"] = "2024-06-21T12:00:00Z: made by the test"
    granules.write_granule(ds, paths[2])
    return paths


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as local:
        yield local


@pytest.fixture(scope="module")
def first_run(inputs, cluster, tmp_path_factory):
    out = tmp_path_factory.mktemp("first")
    result = geonav.geolocate_files(inputs, out, scheduler=cluster.scheduler_address,
                                    chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)
    return out, result


def test_campaign_outputs_equal_in_process_locate(inputs, first_run):
    out, result = first_run
    assert result.ok and [r["status"] for r in result.records] == ["done"] * 3
    assert result.samples == 3 * LINES * SAMPLES
    assert_outputs_match_locate(inputs, out)
    with xr.open_dataset(campaign.output_path(inputs[2], out)) as ds:
        assert np.isnan(ds.longitude.values[:, :2]).all()
        assert not np.isnan(ds.longitude.values[:, 2:]).any()


def test_outputs_carry_the_documented_cf_attributes(inputs, first_run):
    out, _ = first_run
    path = campaign.output_path(inputs[2], out)
    with xr.open_dataset(path) as ds, granules.open_granule(inputs[2]) as source:
        for name, (standard_name, units, valid_range) in CF_ATTRIBUTES.items():
            var = ds[name]
            assert var.dims == ("y", "x")
            assert var.encoding["dtype"] == np.float32
            assert var.encoding["zlib"] is True
            assert var.encoding["_FillValue"] == -999.0
            assert var.attrs["standard_name"] == standard_name
            assert var.attrs["units"] == units
            assert var.attrs["valid_range"].dtype == np.float32
            assert tuple(var.attrs["valid_range"]) == valid_range
        assert np.array_equal(ds.time.values, source.time.values)
        assert np.array_equal(ds.scan_quality.values, source.scan_quality.values)
        assert ds.scan_quality.dtype == np.int16
        assert ds.attrs["Conventions"] == "CF-1.8"
        assert ds.attrs["title"] == source.attrs["title"]
        newest, older = ds.attrs["history"].split("\n")
        assert newest.endswith(": python3 -m geonav geolocate " + os.path.basename(inputs[2]))
        assert older == source.attrs["history"]
    with xr.open_dataset(path, mask_and_scale=False) as raw:
        assert (raw.longitude.values[:, :2] == np.float32(-999.0)).all()


def corrupt_inputs(good, directory):
    """Bad granules of each kind beside copies of good ones: name -> (path, reason in message)."""
    directory.mkdir()
    with open(good, "rb") as f:
        content = f.read()
    bad = {}
    bad["missing"] = (directory / "missing.nc", "no such file")
    bad["garbage"] = (directory / "garbage.nc", "cannot open as NetCDF")
    bad["garbage"][0].write_bytes(b"this is not a granule\n" * 100)
    bad["truncated"] = (directory / "truncated.nc", "cannot open as NetCDF")
    bad["truncated"][0].write_bytes(content[: len(content) // 2])
    with granules.open_granule(good) as ds:
        ds = ds.load()
    bad["no_view"] = (directory / "no_view.nc", "missing variable(s) view")
    granules.write_granule(ds.drop_vars("view"), bad["no_view"][0])
    metres = ds.copy()
    metres["position"] = metres.position * 1000.0
    metres.position.attrs["units"] = "m"
    bad["metres"] = (directory / "metres.nc", "position is in units 'm', expected 'km'")
    granules.write_granule(metres, bad["metres"][0])
    lost = ds.copy(deep=True)
    lost.time.values[LINES - 3] = np.datetime64("NaT")  # in the last block: read after the others
    bad["lost_time"] = (directory / "lost_time.nc", f"time is missing at line {LINES - 3}")
    lost.to_netcdf(bad["lost_time"][0], encoding={"time": {
        "units": "microseconds since 2000-01-01", "dtype": "int64", "_FillValue": -1}})
    return bad


BAD_LAYOUTS = [
    # (what is done to a good granule, reason in the message)
    (lambda ds: ds.drop_vars("time"), "missing variable(s) time"),
    (lambda ds: ds.drop_vars(["velocity", "attitude"]), "missing variable(s) velocity, attitude"),
    (lambda ds: ds.assign(position=ds.position.T),
     "position has dims ('xyz', 'y'), expected ('y', 'xyz')"),
    (lambda ds: ds.rename_dims(x="sample"),
     "view has dims ('sample', 'xyz'), expected ('x', 'xyz')"),
    (lambda ds: ds.pad(xyz=(0, 1)), "dimension xyz has length 4, expected 3"),
    (lambda ds: ds.assign(time=("y", np.arange(ds.sizes["y"], dtype=float), {"units": "seconds"})),
     "time is not a CF time"),
    (lambda ds: ds.assign(attitude=ds.attitude.assign_attrs(units="radians")),
     "attitude is in units 'radians', expected 'degrees'"),
    (lambda ds: ds.assign(velocity=ds.velocity.astype(bool).assign_attrs(units="km/s")),
     "velocity has dtype bool"),
    (lambda ds: ds.isel(y=slice(0, 0)), "no scan lines"),
]


@pytest.mark.parametrize("change, reason", BAD_LAYOUTS)
def test_wrong_layouts_are_named_with_their_reason(inputs, tmp_path, change, reason):
    with granules.open_granule(inputs[0]) as ds:
        ds = ds.load()
    for var in ds.variables.values():
        var.encoding = {}
    path = tmp_path / "bad.nc"
    change(ds).to_netcdf(path)
    with pytest.raises(granules.GranuleError) as error:
        granules.open_granule(path).close()
    assert str(error.value).startswith(f"{path}: ")
    assert reason in str(error.value)


def test_bad_inputs_fail_by_name_and_the_good_ones_complete(inputs, tmp_path):
    bad = corrupt_inputs(inputs[0], tmp_path / "bad")
    out = tmp_path / "out"
    run = run_cli("geolocate", inputs[0], *(path for path, _ in bad.values()), inputs[1],
                  "--out", out, "--workers", 2, "--chunk-lines", CHUNK)
    assert run.returncode == 1, run.stderr
    failures = [line for line in run.stderr.splitlines() if "FAILED" in line]
    assert len(failures) == len(bad), run.stderr
    for path, reason in bad.values():
        assert any(f"FAILED {path}: " in line and reason in line for line in failures), \
            (path, run.stderr)
    assert f"2 granules done (0 skipped), {len(bad)} failed" in run.stdout
    assert sorted(os.listdir(out)) == sorted(
        os.path.basename(campaign.output_path(p, out)) for p in inputs[:2])
    assert_outputs_match_locate(inputs[:2], out)


def test_a_worker_that_dies_does_not_lose_the_campaign(inputs, first_run, tmp_path):
    """The first worker about to rename a finished output exits; Dask reruns its task on a
    worker of the new generation, and the campaign's outputs are those of an undisturbed run."""
    marker = tmp_path / "died"
    out = tmp_path / "out"

    def die_before_the_first_rename():
        real_replace = os.replace

        def replace(source, target, *args, **kwargs):
            if str(source).endswith(".part"):
                try:  # one worker only: the one that makes the marker
                    os.close(os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
                except FileExistsError:
                    pass
                else:
                    os._exit(1)
            return real_replace(source, target, *args, **kwargs)

        os.replace = replace

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as local, \
            distributed.Client(local, timeout="60s") as client:
        client.run(die_before_the_first_rename)
        result = geonav.geolocate_files(inputs, out, client=client, chunk_lines=CHUNK,
                                        timeout=CAMPAIGN_TIMEOUT)
    assert marker.exists()
    assert result.ok and len(result.done) == 3, result.records
    assert no_partial_files(out) == []
    undisturbed, _ = first_run
    for path in inputs:
        got, got_attrs = data_of(campaign.output_path(path, out))
        want, want_attrs = data_of(campaign.output_path(path, undisturbed))
        assert got_attrs == want_attrs
        for name in CF_ATTRIBUTES:
            assert_same_bits(got[name].values, want[name].values, name)
            assert got[name].attrs.keys() == want[name].attrs.keys()
            for key, value in want[name].attrs.items():
                assert np.array_equal(got[name].attrs[key], value), (name, key)


def test_rerun_skips_finished_outputs_and_overwrite_redoes_them(inputs, cluster, tmp_path):
    out = tmp_path / "out"
    common = ["--out", out, "--scheduler", cluster.scheduler_address, "--chunk-lines", CHUNK]
    first = run_cli("geolocate", *inputs, *common)
    assert first.returncode == 0, first.stderr
    paths = [campaign.output_path(p, out) for p in inputs]
    stamps = [os.stat(p).st_mtime_ns for p in paths]

    again = run_cli("geolocate", *inputs, *common)
    assert again.returncode == 0, again.stderr
    assert "3 granules done (3 skipped), 0 failed; 0 samples" in again.stdout
    assert [os.stat(p).st_mtime_ns for p in paths] == stamps

    os.remove(paths[1])  # one lost output is redone alone
    partly = run_cli("geolocate", *inputs, *common)
    assert "3 granules done (2 skipped)" in partly.stdout, partly.stdout
    assert [os.stat(p).st_mtime_ns for p in paths][::2] == stamps[::2]

    redo = run_cli("geolocate", *inputs, *common, "--overwrite")
    assert redo.returncode == 0, redo.stderr
    assert f"3 granules done (0 skipped), 0 failed; {3 * LINES * SAMPLES:,} samples" in redo.stdout
    assert all(os.stat(p).st_mtime_ns != s for p, s in zip(paths, stamps))
    assert_outputs_match_locate(inputs, out)


def test_make_granules_writes_consecutive_valid_granules(tmp_path):
    run = run_cli("make-granules", 2, "--out", tmp_path, "--lines", 5, "--samples", 7,
                  "--start", "2030-12-31T23:59:59.5Z")
    assert run.returncode == 0, run.stderr
    paths = run.stdout.split()
    assert [os.path.basename(p) for p in paths] == [
        "geonav_demo_20301231T235959.500.nc", "geonav_demo_20310101T000000.238.nc"]
    times = []
    for path in paths:
        with granules.open_granule(path) as ds:
            assert dict(ds.sizes) == {"y": 5, "x": 7, "xyz": 3}
            times.append(ds.time.values)
            radius = np.linalg.norm(ds.position.values, axis=1)
            assert np.allclose(radius, 6378.137 + 705.0, rtol=0, atol=1e-6)
    steps = np.diff(np.concatenate(times)).astype(np.int64)  # nanoseconds
    assert set(steps) <= {147783000, 147784000}  # 300/2030 s in whole microseconds


def test_generator_reproduces_the_demo_scene(tmp_path):
    """Three lines 6 s apart around the node, as `geonav demo --lines 3` draws them."""
    build = os.environ.get("GEONAV_BUILD_DIR")
    tool = os.path.join(build, "tools", "geonav", "geonav") if build else shutil.which("geonav")
    if not tool or not os.path.exists(tool):
        pytest.skip("the geonav tool is not built (GEONAV_BUILD_DIR names the build tree)")
    node = np.datetime64("2024-06-21T10:30:00", "us")
    demo = subprocess.run([tool, "demo", "--lines", "3", "--date", "2024-06-21T10:30:00Z",
                           "--out", str(tmp_path), "-p", "6"], capture_output=True, text=True,
                          timeout=60)
    assert demo.returncode == 0, demo.stderr
    table = np.loadtxt(tmp_path / "swath.csv", delimiter=",", skiprows=1)
    times = node + np.array([-6, 0, 6]) * np.timedelta64(1, "s")
    ds = granules.make_granule(times, node, granules.demo_node_longitude(node))
    located = geonav.locate(ds.position.values, ds.velocity.values, ds.attitude.values,
                            ds.view.values, time=ds.time.values)
    ours = np.stack([np.asarray(values, dtype=np.float64).ravel() for values in located], axis=1)
    # The CSV's rounding to 6 decimals; the tool prints azimuths 0..360 as the library's negative
    # ones plus 360 in double, the package rounds that sum to float32 (half a step of 2**-15 in
    # 256..512).
    tolerance = np.full(ours.shape[1], 5.0000001e-7)
    tolerance[[3, 5]] += 2.0 ** -16
    assert (np.abs(ours - table[:, 2:]) <= tolerance).all()


CLI_ERRORS = [
    # (arguments, message on standard error)
    (["geolocate", "a.nc", "--out", "o", "--workers", "0"], "must be at least 1"),
    (["geolocate", "a.nc", "--out", "o", "--workers", "2", "--scheduler", "x:1"],
     "not allowed with"),
    (["geolocate", "a.nc", "--out", "o", "--chunk-lines", "ten"], "not an integer"),
    (["geolocate", "d1/a.nc", "d2/a.nc", "--out", "o"], "would both write"),
    (["geolocate", "a.nc", "--out", "/proc/geonav-no/out"],
     "cannot make the output directory /proc/geonav-no/out"),
    (["geolocate", "a.nc", "--out", "o", "--scheduler", "tcp://127.0.0.1:1"],
     "cannot reach the scheduler at tcp://127.0.0.1:1"),
    (["make-granules", "2", "--out", "o", "--start", "yesterday"], "not an ISO time"),
    (["make-granules", "2", "--out", "o", "--samples", "1"], "must be at least 2"),
    (["make-granules", "0", "--out", "o"], "must be at least 1"),
]


@pytest.mark.parametrize("args, message", CLI_ERRORS)
def test_command_line_errors_exit_2_with_a_message(tmp_path, args, message):
    env = dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="2s")
    run = subprocess.run([sys.executable, "-m", "geonav", *args], capture_output=True, text=True,
                         cwd=tmp_path, env=env, timeout=CLI_TIMEOUT)
    assert run.returncode == 2
    assert message in run.stderr
    if "--scheduler" not in args:  # nothing made before the arguments are refused
        assert not (tmp_path / "o").exists()
