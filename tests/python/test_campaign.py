"""Granule campaigns: granule files geolocated on a Dask cluster into CF files.

Small granules (tens of lines and samples) on local clusters of two worker processes on
127.0.0.1 without HTTP servers.  The outputs are checked bit for bit against geonav.locate run
in this process on the same arrays; the faults (bad inputs, a worker that dies) against the
rules of the campaign: good outputs complete, bad inputs named, nothing partial left under an output's name; and the
hostile cases of shared nodes (an output directory that is the input directory, two campaigns
on one directory, a full or read-only disk, a FIFO among the inputs, a stuck task, an
unreachable scheduler, Ctrl-C) against the promise: every input answered, nothing destroyed,
nothing partial taken for done, nothing listening beyond the machine, no process left behind.
"""

import contextlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
netCDF4 = pytest.importorskip("netCDF4")
distributed = pytest.importorskip("distributed")
psutil = pytest.importorskip("psutil")

import geonav  # noqa: E402
from geonav import campaign, granules  # noqa: E402
from geonav._loopback import local_cluster  # noqa: E402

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
    with local_cluster(2) as local:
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
    bad["year_2300"] = (directory / "year_2300.nc",
                        "time runs from 2300-01-01T00:00:00Z to 2300-01-01T00:00:39Z, "
                        "outside the years 1901..2100")
    far = ds.copy()
    far["time"] = ("y", 109573.0 + np.arange(LINES) / 86400.0, {"units": "days since 2000-01-01"})
    far.to_netcdf(bad["year_2300"][0])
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
    # Times beyond the years served, in units that are right: the year is the reason.
    (lambda ds: ds.assign(time=("y", 109573.0 + np.arange(ds.sizes["y"]) / 86400.0,
                                {"units": "days since 2000-01-01"})),
     "time runs from 2300-01-01T00:00:00Z to 2300-01-01T00:00:39Z, outside the years 1901..2100"),
    (lambda ds: ds.assign(time=ds.time - np.timedelta64(150 * 365, "D")),
     "outside the years 1901..2100"),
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
    assert "b'" not in run.stderr  # paths as text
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

    with local_cluster(2) as local, \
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
    (["geolocate", "a.nc", "--out", "o", "--scheduler", "tcp://127.0.0.1:1",
      "--connect-timeout", "2"], "cannot reach the scheduler at tcp://127.0.0.1:1 within 2 s"),
    (["geolocate", "a.nc", "--out", "o", "--task-timeout", "0"], "above 0"),
    (["geolocate", "a.nc", "--out", "o", "--connect-timeout", "soon"], "not a number"),
    (["geolocate", "a.nc", "--out", "o", "--scheduler", "x:1", "--dashboard", "127.0.0.1:0"],
     "--dashboard is for the local cluster"),
    (["make-granules", "2", "--out", "o", "--start", "yesterday"], "not an ISO time"),
    (["make-granules", "2", "--out", "o", "--samples", "1"], "must be at least 2"),
    (["make-granules", "0", "--out", "o"], "must be at least 1"),
]


@pytest.mark.parametrize("args, message", CLI_ERRORS)
def test_command_line_errors_exit_2_with_a_message(tmp_path, args, message):
    run = subprocess.run([sys.executable, "-m", "geonav", *args], capture_output=True, text=True,
                         cwd=tmp_path, timeout=CLI_TIMEOUT)
    assert run.returncode == 2
    assert message in run.stderr
    if "--scheduler" not in args:  # nothing made before the arguments are refused
        assert not (tmp_path / "o").exists()


# --- Hostile use: every input answered, nothing destroyed, nothing exposed or left running ---

IN_CI = os.environ.get("CI", "").lower() in ("true", "1", "yes")
BIG_LINES, BIG_SAMPLES = 300, 1354  # outputs of about 3.6 MB, written in about a second


@pytest.fixture(scope="module")
def big_inputs(tmp_path_factory):
    """Four granules whose outputs take a while to write and do not fit in 2 MB."""
    directory = tmp_path_factory.mktemp("big")
    return granules.make_granules(4, directory, lines=BIG_LINES, samples=BIG_SAMPLES,
                                  start="2024-06-21T12:00:00")


def needs_root_in_ci(what):
    if os.geteuid() != 0:
        if IN_CI:
            pytest.fail(f"{what} needs root (to mount a tmpfs), as CI runs")
        pytest.skip(f"{what} needs root (to mount a tmpfs)")


@contextlib.contextmanager
def tmpfs(directory, options):
    directory.mkdir(exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(directory)], check=True)
    try:
        yield directory
    finally:
        subprocess.run(["umount", "-l", str(directory)], check=False)


def the_group(pgid):
    """The processes of process group ``pgid`` still running (zombies included)."""
    found = []
    for process in psutil.process_iter():
        with contextlib.suppress(psutil.Error, OSError):
            if os.getpgid(process.pid) == pgid:
                found.append(process.pid)
    return found


def listeners(process):
    """The listening TCP sockets of a process and of each of its descendants: {pid: [addr]}."""
    seen = {}
    for member in [process] + process.children(recursive=True):
        with contextlib.suppress(psutil.Error):
            sockets = [c.laddr for c in member.connections(kind="inet")
                       if c.status == psutil.CONN_LISTEN]
            if sockets:
                seen[member.pid] = sockets
    return seen


def finished_mark(path):
    with netCDF4.Dataset(path) as ds:
        return ds.getncattr("geonav_input"), ds.getncattr("geonav_version")


@pytest.mark.parametrize("layout", ["same directory", "a link to the input directory"])
def test_an_output_that_is_an_input_is_refused_before_any_work(inputs, tmp_path, layout):
    granule_dir = tmp_path / "granules"
    granule_dir.mkdir()
    shutil.copy(inputs[0], granule_dir / "a.nc")
    shutil.copy(inputs[1], granule_dir / "a_geo.nc")  # an input granule of its own
    before = (granule_dir / "a_geo.nc").read_bytes()
    out = granule_dir
    if layout != "same directory":
        out = tmp_path / "link"
        out.symlink_to(granule_dir)
    for extra in ([], ["--overwrite"]):
        run = run_cli("geolocate", granule_dir / "a.nc", granule_dir / "a_geo.nc", "--out", out,
                      "--workers", 1, *extra)
        assert run.returncode == 2, (run.stdout, run.stderr)
        assert f"is the input {granule_dir / 'a_geo.nc'}" in run.stderr
        assert "granules done" not in run.stdout
        assert (granule_dir / "a_geo.nc").read_bytes() == before
        assert sorted(os.listdir(granule_dir)) == ["a.nc", "a_geo.nc"]


def test_only_a_finished_output_of_the_same_input_is_skipped(inputs, first_run, cluster,
                                                             tmp_path):
    """Each input finds a file under its output's name: only its own finished output (from
    this version) is skipped; a stranger is left as it is and the input failed, saying why."""
    finished, _ = first_run
    out = tmp_path / "out"
    out.mkdir()
    other = tmp_path / "other"
    other.mkdir()
    names = ["own", "older", "stranger", "other_input", "unfinished"]
    sources = []
    for name, granule in zip(names, [inputs[0], inputs[1], inputs[2], inputs[0], inputs[1]]):
        sources.append(str(tmp_path / f"{name}.nc"))
        shutil.copy(granule, sources[-1])
    result = geonav.geolocate_files(sources[:2], out, scheduler=cluster.scheduler_address,
                                    chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)
    assert result.ok
    with netCDF4.Dataset(campaign.output_path(sources[1], out), "a") as ds:
        ds.setncattr("geonav_version", "0.0.0")  # written by another version
    shutil.copy(inputs[2], campaign.output_path(sources[2], out))  # not an output at all
    shutil.copy(sources[3], other / "other_input.nc")
    geonav.geolocate_files([other / "other_input.nc"], out, scheduler=cluster.scheduler_address,
                           chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)
    unfinished = campaign.output_path(sources[4], out)
    shutil.copy(campaign.output_path(inputs[1], finished), unfinished)
    with netCDF4.Dataset(unfinished, "a") as ds:
        ds.delncattr("geonav_input")  # as if written before the mark
    before = {name: open(campaign.output_path(source, out), "rb").read()
              for name, source in zip(names, sources)}

    result = geonav.geolocate_files(sources, out, scheduler=cluster.scheduler_address,
                                    chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)
    expected = {
        # name: (status, reason, file replaced)
        "own": ("skipped", "", False),
        "older": ("done", "", True),
        "stranger": ("failed", "is not a finished geolocation output", False),
        "other_input": ("failed", f"holds the output of {other / 'other_input.nc'}", False),
        "unfinished": ("failed", "is not a finished geolocation output", False),
    }
    for name, source, record in zip(names, sources, result.records):
        status, reason, replaced = expected[name]
        assert record["status"] == status, (name, record)
        assert record["reason"] == "" if not reason else (
            record["reason"].startswith(f"{source}: ") and reason in record["reason"]), name
        after = open(campaign.output_path(source, out), "rb").read()
        assert (after != before[name]) == replaced, name
    assert finished_mark(campaign.output_path(sources[1], out)) == (sources[1], geonav.__version__)


def test_two_campaigns_on_one_directory_keep_each_others_files(inputs, tmp_path):
    """Campaign B holds its finished temporary files while campaign A runs to its end in the
    same directory: B's files survive A's clean-up, and both campaigns complete."""
    out = tmp_path / "out"
    waiting, go = tmp_path / "waiting", tmp_path / "go"

    def hold_before_the_rename():
        real_replace = os.replace

        def replace(source, target, *args, **kwargs):
            if str(source).endswith(".part"):
                open(waiting, "a").close()
                while not os.path.exists(go):
                    time.sleep(0.05)
            return real_replace(source, target, *args, **kwargs)

        os.replace = replace

    outcome = {}
    with local_cluster(1) as local, \
            distributed.Client(local, timeout="60s", set_as_default=False) as client:
        client.run(hold_before_the_rename)
        b = threading.Thread(target=lambda: outcome.update(result=geonav.geolocate_files(
            inputs, out, client=client, chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)))
        b.start()
        try:
            deadline = time.monotonic() + CAMPAIGN_TIMEOUT
            while not waiting.exists() and time.monotonic() < deadline:
                time.sleep(0.05)
            assert waiting.exists()
            held = no_partial_files(out)
            assert len(held) == 1
            a = run_cli("geolocate", *inputs, "--out", out, "--workers", 1,
                        "--chunk-lines", CHUNK)
            assert a.returncode == 0, a.stderr
            assert set(held) <= set(no_partial_files(out))  # A left B's file alone
        finally:
            go.touch()
            b.join(CAMPAIGN_TIMEOUT)
    result = outcome["result"]  # the granule it held done, the others finished by A by then
    assert result.ok and result.records[0]["status"] == "done", result.records
    assert len(result.done) + len(result.skipped) == 3
    assert no_partial_files(out) == []
    assert_outputs_match_locate(inputs, out)


def test_a_full_disk_fails_its_granule_in_one_line_and_frees_the_space(inputs, big_inputs,
                                                                       tmp_path):
    """On one worker, a granule whose output does not fit fails with the errno's words; the
    worker lets go of the file, so the next granule fits and is done."""
    needs_root_in_ci("the full-disk test")
    with tmpfs(tmp_path / "small", "size=2m") as out:
        run = run_cli("geolocate", big_inputs[0], inputs[0], "--out", out, "--workers", 1,
                      "--chunk-lines", CHUNK)
        assert run.returncode == 1, (run.stdout, run.stderr)
        failures = [line for line in run.stderr.splitlines() if "FAILED" in line]
        assert failures == [f"geonav geolocate: FAILED {big_inputs[0]}: no space left on device "
                            f"(writing {campaign.output_path(big_inputs[0], out)})"], run.stderr
        assert "HDF5" not in run.stderr and "#000" not in run.stderr, run.stderr
        assert "1 granule done (0 skipped), 1 failed" in run.stdout
        assert os.listdir(out) == [os.path.basename(campaign.output_path(inputs[0], out))]
        assert_outputs_match_locate(inputs[:1], out)


def non_regular_inputs(directory, good):
    """Inputs that are not regular files once links are followed: name -> (path, reason)."""
    fifo = directory / "fifo.nc"
    os.mkfifo(fifo)
    (directory / "directory.nc").mkdir()
    (directory / "link_to_fifo.nc").symlink_to(fifo)
    (directory / "null.nc").symlink_to(os.devnull)
    (directory / "link_to_good.nc").symlink_to(good)  # followed, and geolocated
    return {
        "fifo": (fifo, "not a regular file (a FIFO)"),
        "directory": (directory / "directory.nc", "not a regular file (a directory)"),
        "link_to_fifo": (directory / "link_to_fifo.nc", "not a regular file (a FIFO)"),
        "null": (directory / "null.nc", "not a regular file (a character device)"),
    }


def test_what_is_not_a_regular_file_is_refused_without_blocking(inputs, tmp_path):
    bad = non_regular_inputs(tmp_path, inputs[0])
    out = tmp_path / "out"
    run = run_cli("geolocate", *(path for path, _ in bad.values()), tmp_path / "link_to_good.nc",
                  "--out", out, "--workers", 2, "--chunk-lines", CHUNK)
    assert run.returncode == 1, run.stderr
    for path, reason in bad.values():
        assert f"FAILED {path}: {reason}" in run.stderr, (path, run.stderr)
    assert f"1 granule done (0 skipped), {len(bad)} failed" in run.stdout
    assert_outputs_match_locate([tmp_path / "link_to_good.nc"], out)


def test_a_stuck_granule_fails_at_the_time_limit_and_the_others_complete(inputs, tmp_path):
    stuck = tmp_path / "stuck.nc"
    shutil.copy(inputs[0], stuck)
    out = tmp_path / "out"

    def hang_on_the_stuck_granule():
        real_open = campaign.open_granule

        def open_granule(path):
            if os.path.basename(path) == "stuck.nc":
                time.sleep(3600)  # as a read from a hung file system
            return real_open(path)

        campaign.open_granule = open_granule

    started = time.monotonic()
    with local_cluster(2) as local, \
            distributed.Client(local, timeout="60s", set_as_default=False) as client:
        client.run(hang_on_the_stuck_granule)
        result = geonav.geolocate_files([stuck, inputs[1], inputs[2]], out, client=client,
                                        chunk_lines=CHUNK, task_timeout=3,
                                        timeout=CAMPAIGN_TIMEOUT)
    assert time.monotonic() - started < CAMPAIGN_TIMEOUT
    assert [r["status"] for r in result.records] == ["failed", "done", "done"], result.records
    assert result.records[0]["reason"] == (
        f"{stuck}: not done after 3 s, the time limit of a granule (its worker was restarted)")
    assert no_partial_files(out) == []
    assert_outputs_match_locate(inputs[1:], out)


def test_an_output_directory_that_cannot_be_written_exits_2_before_any_work(inputs, tmp_path):
    if os.geteuid() == 0:
        where = tmpfs(tmp_path / "readonly", "ro,size=1m")
    else:
        (tmp_path / "readonly").mkdir()
        (tmp_path / "readonly").chmod(0o555)
        where = contextlib.nullcontext(tmp_path / "readonly")
    with where as out:
        started = time.monotonic()
        run = run_cli("geolocate", *inputs, "--out", out, "--workers", 1)
        assert run.returncode == 2, (run.stdout, run.stderr)
        assert f"cannot write to the output directory {out}: " in run.stderr
        assert "granule" not in run.stdout
        assert os.listdir(out) == []
        assert time.monotonic() - started < 30  # no cluster started


def test_an_unreachable_scheduler_is_named_at_once_and_given_up_on_time(tmp_path):
    started = time.monotonic()
    with subprocess.Popen([sys.executable, "-m", "geonav", "geolocate", "a.nc", "--out", "o",
                           "--scheduler", "tcp://127.0.0.1:1", "--connect-timeout", "4"],
                          cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True) as cli:
        first = cli.stderr.readline()
        still_trying = cli.poll() is None
        rest = cli.stderr.read()
        status = cli.wait(CLI_TIMEOUT)
    assert first == ("geonav geolocate: connecting to the scheduler at tcp://127.0.0.1:1 "
                     "(giving up after 4 s)\n")
    assert still_trying
    assert status == 2
    assert "cannot reach the scheduler at tcp://127.0.0.1:1 within 4 s" in rest
    assert time.monotonic() - started < 30


def free_loopback_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.mark.parametrize("dashboard", [False, True])
def test_the_local_cluster_listens_on_loopback_only_with_a_worker_per_granule(
        big_inputs, tmp_path, dashboard):
    """The listening sockets of the command's processes while it runs: the scheduler and the
    nannies in the command, one in each worker, all on 127.0.0.1, workers no more than the
    granules; an HTTP server only at the dashboard address asked for."""
    port = free_loopback_port()
    extra = ["--dashboard", f"127.0.0.1:{port}"] if dashboard else []
    cli = subprocess.Popen([sys.executable, "-m", "geonav", "geolocate", *big_inputs[:2],
                            "--out", tmp_path / "out", *extra],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = {}
    answered = None
    try:
        process = psutil.Process(cli.pid)
        while cli.poll() is None:
            with contextlib.suppress(psutil.Error):
                for pid, sockets in listeners(process).items():
                    seen.setdefault(pid, set()).update(sockets)
            if dashboard and answered is None and any(
                    a.port == port for a in seen.get(cli.pid, ())):
                with socket.create_connection(("127.0.0.1", port), timeout=5) as http:
                    http.sendall(b"GET /json/identity.json HTTP/1.0\r\n\r\n")
                    answered = http.recv(5)
            time.sleep(0.05)
        stdout, stderr = cli.communicate(timeout=CLI_TIMEOUT)
    finally:
        if cli.poll() is None:
            cli.kill()
            cli.wait()
    assert cli.returncode == 0, stderr
    assert "2 granules done" in stdout
    assert "Port 8787" not in stderr, stderr  # no HTTP server looking for its port
    addresses = {a.ip for sockets in seen.values() for a in sockets}
    assert addresses == {"127.0.0.1"}, seen
    workers = {pid: sockets for pid, sockets in seen.items() if pid != cli.pid}
    assert len(workers) == min(campaign.default_workers(), 2), seen
    assert all(len(sockets) == 1 for sockets in workers.values()), workers  # no HTTP
    in_command = seen.get(cli.pid, set())
    assert len(in_command) == 1 + len(workers) + dashboard, in_command  # scheduler, nannies
    if dashboard:
        assert answered == b"HTTP/"
        assert port in {a.port for a in in_command}


def test_clean_up_scans_the_output_directory_at_most_once(inputs, cluster, tmp_path,
                                                          monkeypatch):
    out = tmp_path / "out"
    sources = []
    for k in range(6):
        sources.append(tmp_path / f"g{k}.nc")
        shutil.copy(inputs[k % 3], sources[-1])
    scans = []
    for name in ("scandir", "listdir"):
        real = getattr(os, name)

        def counted(path=".", real=real):
            if os.path.abspath(os.fspath(path)) == str(out):
                scans.append(path)
            return real(path)

        monkeypatch.setattr(os, name, counted)
    result = geonav.geolocate_files(sources, out, scheduler=cluster.scheduler_address,
                                    chunk_lines=CHUNK, timeout=CAMPAIGN_TIMEOUT)
    monkeypatch.undo()
    assert result.ok and len(result.done) == 6
    assert len(scans) <= 1, scans


SUMMARIES = [
    # (done, skipped, failed, samples per granule done, summary's beginning)
    (1, 0, 0, 1, "1 granule done (0 skipped), 0 failed; 1 sample in"),
    (0, 1, 1, 0, "1 granule done (1 skipped), 1 failed; 0 samples in"),
    (2, 0, 1, 600, "2 granules done (0 skipped), 1 failed; 1,200 samples in"),
    (0, 0, 2, 0, "0 granules done (0 skipped), 2 failed; 0 samples in"),
]


@pytest.mark.parametrize("done, skipped, failed, samples, summary", SUMMARIES)
def test_the_summary_counts_in_words_that_agree(done, skipped, failed, samples, summary):
    records = ([{"status": "done", "samples": samples}] * done
               + [{"status": "skipped", "samples": 0}] * skipped
               + [{"status": "failed", "samples": 0}] * failed)
    assert campaign.CampaignResult(records, 1.0).summary().startswith(summary)


@pytest.mark.parametrize("ending", ["success", "failure", "interrupt"])
def test_no_process_outlives_the_command(inputs, big_inputs, tmp_path, ending):
    """The command in a process group of its own: when it returns, the group is empty; on
    Ctrl-C (SIGINT to the group, with the workers running) it says so, exits 130, and leaves
    only complete outputs."""
    out = tmp_path / "out"
    sources = {"success": inputs, "failure": [inputs[0], tmp_path / "missing.nc"],
               "interrupt": big_inputs}[ending]
    cli = subprocess.Popen([sys.executable, "-m", "geonav", "geolocate", *sources, "--out", out,
                            "--workers", "2"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, start_new_session=True)
    try:
        if ending == "interrupt":
            process = psutil.Process(cli.pid)
            deadline = time.monotonic() + CLI_TIMEOUT
            while len(listeners(process)) < 3 and time.monotonic() < deadline:
                time.sleep(0.05)  # until the two workers listen
            os.killpg(cli.pid, signal.SIGINT)
        stdout, stderr = cli.communicate(timeout=CLI_TIMEOUT)
        left = the_group(cli.pid)
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(cli.pid, signal.SIGKILL)
        cli.wait()
    assert cli.returncode == {"success": 0, "failure": 1, "interrupt": 130}[ending], stderr
    assert left == []
    if ending == "interrupt":
        assert "interrupted" in stderr
        assert no_partial_files(out) == []
        for name in os.listdir(out):
            source = next(p for p in sources if campaign.output_path(p, out).endswith(name))
            assert finished_mark(os.path.join(out, name)) == (source, geonav.__version__)


# --- Temporaries left by campaigns that have ended ---

HOUR = 3600.0


def ended_pid():
    """The id of a process that has ended (and was reaped), not taken again since."""
    while True:
        child = subprocess.Popen(["true"])
        child.wait()
        if not psutil.pid_exists(child.pid):
            return child.pid


def started_cs(pid):
    return int(round(psutil.Process(pid).create_time() * 100))


def other_machine():
    return "0" * 8 if campaign._machine() != "0" * 8 else "f" * 8


# name: (run identity made from (this pid, its start, an ended pid, this machine), seconds since
#        anything in it changed, whether it is a directory (a Zarr store's temporary) holding a
#        file changed just now, whether the campaign removes it)
PARTIALS = {
    "live local campaign, idle for hours":
        (lambda me, start, gone, here: f"{me}-{start}-{here}-L0123abcd", 2 * HOUR, False, False),
    "live scheduler campaign, idle for hours":
        (lambda me, start, gone, here: f"{me}-{start}-{here}-S0123abcd", 2 * HOUR, False, False),
    "ended local campaign, just now":
        (lambda me, start, gone, here: f"{gone}-{start}-{here}-L0123abcd", 0.0, True, True),
    "its process id taken by a later process":
        (lambda me, start, gone, here: f"{me}-{start - 500}-{here}-L0123abcd", 0.0, False, True),
    "ended scheduler campaign, just now (its workers may still write)":
        (lambda me, start, gone, here: f"{gone}-{start}-{here}-S0123abcd", 0.0, False, False),
    "ended scheduler campaign, idle for hours":
        (lambda me, start, gone, here: f"{gone}-{start}-{here}-S0123abcd", 2 * HOUR, True, True),
    "another machine's, idle for hours but a file in it changed now":
        (lambda me, start, gone, here: f"{me}-{start}-{other_machine()}-L0123abcd", None, True,
         False),
    "another machine's, idle for hours":
        (lambda me, start, gone, here: f"{me}-{start}-{other_machine()}-L0123abcd", 2 * HOUR,
         True, True),
    "a name without start time, just now":
        (lambda me, start, gone, here: f"{gone}x0123abcd", 0.0, False, False),
    "a name without start time, idle for hours":
        (lambda me, start, gone, here: f"{gone}x0123abcd", 2 * HOUR, True, True),
}


def make_partial(path, idle, directory):
    """A temporary output at ``path``, unchanged for ``idle`` seconds (None: a directory whose
    own times are hours old, with a file in it changed just now)."""
    if directory:
        (path / "longitude").mkdir(parents=True)
        (path / "longitude" / "0.0").write_bytes(b"\0" * 64)
        (path / ".zgroup").write_text("{}")
    else:
        path.write_bytes(b"\0" * 64)
    old = time.time() - (2 * HOUR if idle is None else idle)
    for directory_path, _, files in sorted(os.walk(path), reverse=True) if directory else []:
        for name in files:
            os.utime(os.path.join(directory_path, name), (old, old))
        os.utime(directory_path, (old, old))
    if not directory:
        os.utime(path, (old, old))
    if idle is None:
        (path / "longitude" / "0.0").touch()


def test_a_campaign_removes_the_temporaries_no_live_campaign_owns(inputs, cluster, tmp_path):
    """Temporaries of this campaign's outputs, left by campaigns of every kind: only those of a
    campaign that has ended and whose workers ended with it, or unchanged for longer than the
    time limit of a granule, are removed, each reported with its reason; a live campaign's is
    kept however old, and so is a temporary of an output the campaign does not write."""
    out = tmp_path / "out"
    out.mkdir()
    me = os.getpid()
    facts = (me, started_cs(me), ended_pid(), campaign._machine())
    names = [os.path.basename(campaign.output_path(p, out)) for p in inputs]
    paths = {}
    for index, (case, (identity, idle, directory, _)) in enumerate(PARTIALS.items()):
        paths[case] = out / f".{names[index % 3]}.{identity(*facts)}.0123456789ab.part"
        make_partial(paths[case], idle, directory)
    stranger = out / f".someone_geo.nc.{facts[2]}-{facts[1]}-{facts[3]}-L0123abcd.0123456789ab.part"
    make_partial(stranger, 0.0, False)

    result = geonav.geolocate_files(inputs, out, scheduler=cluster.scheduler_address,
                                    chunk_lines=CHUNK, overwrite=True, task_timeout=HOUR,
                                    timeout=CAMPAIGN_TIMEOUT)
    assert result.ok, result.records
    removed = dict(result.removed)
    for case, (_, _, _, goes) in PARTIALS.items():
        assert os.path.lexists(paths[case]) != goes, case
        assert (str(paths[case]) in removed) == goes, (case, removed)
    assert stranger.exists()
    assert len(removed) == sum(goes for *_, goes in PARTIALS.values())
    ended = removed[str(paths["ended local campaign, just now"])]
    assert ended == f"its campaign, process {facts[2]}, has ended"
    idle = removed[str(paths["another machine's, idle for hours"])]
    assert idle.startswith("unchanged for 72") and idle.endswith(
        "longer than the time limit of a granule (3600 s)"), idle
    assert_outputs_match_locate(inputs, out)


# --- A script that calls a campaign without the main guard ---

SCRIPTS = [
    # (the script's lines after its imports, where a refusal names the call, or None: it runs)
    ("geonav.geolocate_files(INPUTS, OUT, workers=1)", 4),
    ("def main():\n    geonav.geolocate_files(INPUTS, OUT, workers=1)\n\n\nmain()", 8),
    ("if __name__ == '__main__':\n    print(geonav.geolocate_files(INPUTS, OUT, workers=1)"
     ".summary())", None),
]


@pytest.mark.parametrize("body, line", SCRIPTS)
def test_a_campaign_called_where_its_workers_would_run_it_again_stops_at_once(
        inputs, tmp_path, body, line):
    """Python starts each worker by running the main script again: a call at its top level is
    refused in one message that says what to write, before any process or file is made; under
    the guard the campaign runs."""
    out = tmp_path / "out"
    script = tmp_path / "campaign_script.py"
    script.write_text(f"import geonav\nINPUTS = {[str(inputs[0])]!r}\nOUT = {str(out)!r}\n"
                      f"{body}\n")
    started = time.monotonic()
    run = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                         timeout=CLI_TIMEOUT, cwd=tmp_path)
    if line is None:
        assert run.returncode == 0, run.stderr
        assert "1 granule done (0 skipped), 0 failed" in run.stdout
        return
    assert run.returncode == 1
    assert run.stderr.count("RuntimeError: ") == 1, run.stderr
    assert len(run.stderr.splitlines()) < 20, run.stderr
    assert run.stderr.rstrip().endswith(
        'put it under  if __name__ == "__main__":  '
        f"({script}, line {line})"), run.stderr
    assert not out.exists()
    assert time.monotonic() - started < 30
