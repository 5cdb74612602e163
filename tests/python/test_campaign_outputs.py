"""Campaign outputs in either format: NetCDF-4 compressed on threads, and Zarr stores.

Small granules through the task of a campaign (geolocate_granule) in this process, and through
geolocate_files on a local cluster of two workers on 127.0.0.1.  Both formats must hold the bits
of geonav.locate, the NetCDF file must be the one a single-threaded write makes (same filters,
same chunks, same stored values), and a Zarr store must follow the rules of a file: skipped when
finished from the same input, left alone when it is anything else, redone with overwrite, and
never there under its name unless complete, even when its task is killed.
"""

import contextlib
import json
import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
netCDF4 = pytest.importorskip("netCDF4")
zarr = pytest.importorskip("zarr")
pytest.importorskip("distributed")

import geonav  # noqa: E402
from geonav import campaign, granules  # noqa: E402
from geonav._schema import LOCATION_OUTPUTS  # noqa: E402

LINES, SAMPLES, CHUNK = 50, 40, 16  # three whole blocks of lines and a partial one
FIELDS = tuple(variable.name for variable in LOCATION_OUTPUTS)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    directory = tmp_path_factory.mktemp("granules")
    return granules.make_granules(2, directory, lines=LINES, samples=SAMPLES)


def reference(path):
    with granules.open_granule(path) as ds:
        return geonav.locate(ds.position.values, ds.velocity.values, ds.attitude.values,
                             ds.view.values, time=ds.time.values)


def open_output(path):
    if path.endswith(".zarr"):
        return xr.open_zarr(path, consolidated=True)
    return xr.open_dataset(path, engine="netcdf4")


def run_task(source, out_dir, output_format, threads=1, overwrite=False):
    target = campaign.output_path(source, out_dir, output_format)
    record = campaign.geolocate_granule(source, target, CHUNK, overwrite, "fixed history", "r1",
                                        output_format, threads)
    return target, record


@pytest.mark.parametrize("output_format, threads", [("netcdf", 1), ("netcdf", 4), ("zarr", 1),
                                                    ("zarr", 3)])
def test_outputs_read_back_with_the_bits_of_locate(inputs, tmp_path, output_format, threads):
    target, record = run_task(inputs[0], tmp_path, output_format, threads)
    assert record["status"] == "done", record
    assert target.endswith("_geo.nc" if output_format == "netcdf" else "_geo.zarr")
    expected = reference(inputs[0])
    with open_output(target) as out:
        for name, values in zip(FIELDS, expected):
            got = out[name].values
            assert got.dtype == np.float32
            assert np.array_equal(np.isnan(got), np.isnan(values)), name
            assert np.array_equal(got.view(np.uint32)[~np.isnan(values)],
                                  values.view(np.uint32)[~np.isnan(values)]), name
            assert out[name].encoding["_FillValue"] == -999.0
            assert out[name].attrs["standard_name"] == LOCATION_OUTPUTS[
                FIELDS.index(name)].standard_name
        assert out.attrs["geonav_input"] == inputs[0]
        assert out.attrs["history"].startswith("fixed history")
        assert np.array_equal(out.time.values, reference_times(inputs[0]))


def reference_times(path):
    with granules.open_granule(path) as ds:
        return ds.time.values


def test_threaded_netcdf_is_the_single_threaded_file(inputs, tmp_path):
    (tmp_path / "one").mkdir()
    (tmp_path / "many").mkdir()
    one, _ = run_task(inputs[1], tmp_path / "one", "netcdf", 1)
    many, _ = run_task(inputs[1], tmp_path / "many", "netcdf", 6)
    with netCDF4.Dataset(one) as a, netCDF4.Dataset(many) as b:
        assert a.ncattrs() == b.ncattrs()
        for name in FIELDS:
            va, vb = a[name], b[name]
            assert va.filters() == vb.filters() and va.filters()["zlib"]
            assert va.filters()["complevel"] == 1 and va.filters()["shuffle"]
            assert va.chunking() == vb.chunking() == [CHUNK, SAMPLES]
            va.set_auto_maskandscale(False)
            vb.set_auto_maskandscale(False)
            assert va[:].tobytes() == vb[:].tobytes(), name


def test_zarr_stores_follow_the_skip_and_overwrite_rules(inputs, tmp_path):
    target, first = run_task(inputs[0], tmp_path, "zarr")
    assert first["status"] == "done"
    stamp = os.stat(os.path.join(target, ".zmetadata")).st_mtime_ns
    _, again = run_task(inputs[0], tmp_path, "zarr")
    assert again["status"] == "skipped"
    _, redo = run_task(inputs[0], tmp_path, "zarr", overwrite=True)
    assert redo["status"] == "done"
    assert os.stat(os.path.join(target, ".zmetadata")).st_mtime_ns != stamp
    # A store under the output's name that is not a finished output of this input is left.
    stranger = campaign.output_path(inputs[1], tmp_path, "zarr")
    zarr.group(store=zarr.DirectoryStore(stranger)).attrs["title"] = "someone else's"
    zarr.consolidate_metadata(zarr.DirectoryStore(stranger))
    _, refused = run_task(inputs[1], tmp_path, "zarr")
    assert refused["status"] == "failed"
    assert "is not a finished geolocation output" in refused["reason"]
    with open(os.path.join(stranger, ".zmetadata")) as f:
        assert json.load(f)["metadata"][".zattrs"] == {"title": "someone else's"}
    assert not [name for name in os.listdir(tmp_path) if name.endswith(".part")]


# The task of a campaign in a child process, stopped for good while its second chunk is being
# written (it says so, then sleeps until it is killed).
_CHILD = textwrap.dedent("""
    import sys, time
    from geonav import _writers, campaign
    source, target = sys.argv[1:3]
    original = _writers._write_zarr_chunk
    calls = []
    def stop(*args, **kwargs):
        calls.append(1)
        if len(calls) == 2:
            print("stopped", flush=True)
            time.sleep(600)
        return original(*args, **kwargs)
    _writers._write_zarr_chunk = stop
    campaign.geolocate_granule(source, target, 16, False, "h", "killedrun", "zarr", 1)
""")


def test_a_killed_zarr_task_leaves_no_store_that_opens(inputs, tmp_path):
    target = campaign.output_path(inputs[0], tmp_path, "zarr")
    child = subprocess.Popen([sys.executable, "-c", _CHILD, inputs[0], target],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "stopped"
        os.kill(child.pid, signal.SIGKILL)
    finally:
        child.wait(timeout=60)
        child.stdout.close()
    assert not os.path.lexists(target)
    with pytest.raises(Exception):
        zarr.open_consolidated(target, mode="r")
    left = [name for name in os.listdir(tmp_path) if name.endswith(".part")]
    assert len(left) == 1 and ".killedrun." in left[0]
    # The next run writes the store; the dead run's temporary is not its to remove.
    _, record = run_task(inputs[0], tmp_path, "zarr")
    assert record["status"] == "done"
    with open_output(target) as out:
        assert out.attrs["geonav_input"] == inputs[0]


def test_a_zarr_campaign_on_the_command_line(inputs, tmp_path):
    out = tmp_path / "out"
    run = subprocess.run([sys.executable, "-m", "geonav", "geolocate", *inputs, "--out", str(out),
                          "--workers", "2", "--chunk-lines", str(CHUNK), "--format", "zarr"],
                         capture_output=True, text=True, timeout=180)
    assert run.returncode == 0, run.stderr
    assert "2 granules done (0 skipped)" in run.stdout
    assert sorted(os.listdir(out)) == sorted(
        os.path.basename(campaign.output_path(p, out, "zarr")) for p in inputs)
    bad = subprocess.run([sys.executable, "-m", "geonav", "geolocate", *inputs, "--out", str(out),
                          "--format", "hdf4"], capture_output=True, text=True, timeout=180)
    assert bad.returncode == 2 and "--format" in bad.stderr


def stranger_store(path):
    zarr.group(store=zarr.DirectoryStore(str(path))).attrs["title"] = "someone else's"
    zarr.consolidate_metadata(zarr.DirectoryStore(str(path)))


def plain_directory(path):
    os.mkdir(path)
    with open(os.path.join(path, "notes.txt"), "w") as f:
        f.write("keep me")


def plain_file(path):
    with open(path, "w") as f:
        f.write("keep me")


NAME_TAKEN = [
    # (format, what is under the output's name, overwrite, the reason of the refusal (after
    #  "<output> exists and "), or None: the granule is done, replacing it)
    ("zarr", plain_file, False, "is not a Zarr store (a regular file); it is left as it is, even "
                                "with overwrite (remove it, or write to another directory)"),
    ("zarr", plain_file, True, "is not a Zarr store (a regular file); it is left as it is, even "
                               "with overwrite"),
    ("zarr", plain_directory, True, "is not a Zarr store (a directory); it is left as it is, "
                                    "even with overwrite"),
    ("netcdf", plain_directory, False, "is a directory; it is left as it is, even with "
                                       "overwrite"),
    ("netcdf", plain_directory, True, "is a directory; it is left as it is, even with "
                                      "overwrite"),
    ("zarr", stranger_store, False, "is not a finished geolocation output; it is left as it is "
                                    "(overwrite replaces it)"),
    ("zarr", stranger_store, True, None),
    ("netcdf", plain_file, True, None),
]


@pytest.mark.parametrize("output_format, make, overwrite, reason", NAME_TAKEN)
def test_a_name_no_output_can_take_is_refused_before_computing(inputs, tmp_path, monkeypatch,
                                                               output_format, make, overwrite,
                                                               reason):
    """What the refusal says about overwrite is what overwrite does; a name that no output of
    the format can take fails before the granule is read or geolocated."""
    target = campaign.output_path(inputs[0], tmp_path, output_format)
    make(target)
    if reason is not None and "overwrite replaces it" not in reason:
        monkeypatch.setattr(campaign, "open_granule", lambda *a, **k: pytest.fail("read"))
    _, record = run_task(inputs[0], tmp_path, output_format, overwrite=overwrite)
    if reason is None:
        assert record["status"] == "done", record
        with open_output(target) as out:
            assert out.attrs["geonav_input"] == inputs[0]
        return
    assert record["status"] == "failed"
    assert record["reason"] == f"{inputs[0]}: {target} exists and {reason}" or \
        record["reason"].startswith(f"{inputs[0]}: {target} exists and {reason}"), record
    kept = os.path.join(target, "notes.txt") if make is plain_directory else target
    if make is not stranger_store:
        with open(kept) as f:
            assert f.read() == "keep me"
    assert not [name for name in os.listdir(tmp_path) if name.endswith(".part")]


# A worker's preload (dask's distributed.worker.preload): the second chunk of a Zarr store is
# never written; the worker says so in a file, then waits until it is ended.
_STOP_IN_THE_SECOND_CHUNK = textwrap.dedent("""
    import os, time
    from geonav import _writers
    original = _writers._write_zarr_chunk
    calls = []
    def stop(*args, **kwargs):
        calls.append(1)
        if len(calls) == 2:
            open(os.environ["GEONAV_TEST_STOPPED"], "w").close()
            time.sleep(600)
        return original(*args, **kwargs)
    _writers._write_zarr_chunk = stop
""")


def test_a_killed_zarr_campaign_leaves_a_temporary_that_the_next_one_removes(inputs, tmp_path):
    """The command killed while its worker writes a store: the store's temporary stays (no
    store under the output's name); a later campaign on the same output, with --overwrite,
    removes it, says so, and writes the store."""
    preload = tmp_path / "stop_in_the_second_chunk.py"
    preload.write_text(_STOP_IN_THE_SECOND_CHUNK)
    stopped = tmp_path / "stopped"
    out = tmp_path / "out"
    command = [sys.executable, "-m", "geonav", "geolocate", inputs[0], "--out", str(out),
               "--workers", "1", "--chunk-lines", str(CHUNK), "--format", "zarr"]
    environment = dict(os.environ, GEONAV_TEST_STOPPED=str(stopped),
                       DASK_DISTRIBUTED__WORKER__PRELOAD=json.dumps([str(preload)]))
    killed = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.monotonic() + 120
        while not stopped.exists() and time.monotonic() < deadline and killed.poll() is None:
            time.sleep(0.05)
        assert stopped.exists()
        os.kill(killed.pid, signal.SIGKILL)  # the command alone: its worker ends with it
        killed.wait(timeout=60)
        deadline = time.monotonic() + 60
        while group_alive(killed.pid) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert not group_alive(killed.pid)
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(killed.pid, signal.SIGKILL)
    target = campaign.output_path(inputs[0], out, "zarr")
    left = [name for name in os.listdir(out) if name.endswith(".part")]
    assert len(left) == 1 and left[0].startswith(f".{os.path.basename(target)}.{killed.pid}-")
    assert not os.path.lexists(target)

    rerun = subprocess.run(command + ["--overwrite"], capture_output=True, text=True, timeout=180)
    assert rerun.returncode == 0, rerun.stderr
    assert (f"geonav geolocate: removed {out / left[0]}, a temporary output that no live "
            f"campaign owns (its campaign, process {killed.pid}, has ended)") in rerun.stderr
    assert "1 granule done (0 skipped), 0 failed" in rerun.stdout
    assert sorted(os.listdir(out)) == [os.path.basename(target)]
    with open_output(target) as store:
        assert store.attrs["geonav_input"] == inputs[0]


def group_alive(pgid):
    """Whether a process of process group ``pgid`` is still running."""
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return False
    return True
