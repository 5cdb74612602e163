"""The output writers: the threaded NetCDF-4 file is the file xarray and netCDF4-python write,
both outputs read back with the bits of the arrays in memory, and a killed writer leaves nothing
under the target's name."""

import os
import shutil
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

h5py = pytest.importorskip("h5py")
netCDF4 = pytest.importorskip("netCDF4")
xr = pytest.importorskip("xarray")
zarr = pytest.importorskip("zarr")

from geonav import _writers  # noqa: E402

FILL = np.float32(-999.0)
LINES, SAMPLES = 37, 23
# Chunks that divide neither dimension, so that both kinds of edge chunk (short in lines, short
# in samples, and the corner) must be padded the way HDF5 pads them.
CHUNKS = (8, 10)
FIELDS = ("longitude", "latitude", "solar_zenith", "solar_azimuth", "sensor_zenith",
          "sensor_azimuth")


def _fields():
    """Six float32 fields, smooth with noise in the low bits, NaN where a sample 'missed' (the
    ends of some lines, a whole line, one corner sample), and -0.0 and subnormals kept."""
    rng = np.random.default_rng(23)
    y, x = np.mgrid[0:LINES, 0:SAMPLES].astype(np.float64)
    fields = {}
    for k, name in enumerate(FIELDS):
        values = (40.0 * np.sin(0.05 * y + 0.3 * k) + 0.7 * x + rng.normal(0, 1e-3, y.shape))
        values = values.astype(np.float32)
        values[3, 18:] = np.nan
        values[11, :] = np.nan
        values[-1, -1] = np.nan
        values[0, 0] = -0.0
        values[0, 1] = np.float32(1e-40)
        fields[name] = values
    return fields


@pytest.fixture(scope="module")
def dataset():
    """An output as the campaigns lay it out: six fields with a -999 fill, chunked, zlib 1 with
    the shuffle; a datetime coordinate stored as integer microseconds; carried variables: a
    float64 line variable (xarray's default NaN fill), an int32 field, an int16 sample
    variable (contiguous) and a float32 one packed into int16."""
    fields = _fields()
    data = {
        name: xr.Variable(("y", "x"), values, {
            "standard_name": name, "units": "degrees",
            "valid_range": np.array([-180.0, 180.0], dtype=np.float32)})
        for name, values in fields.items()
    }
    data["scan_quality"] = xr.Variable(("y",), np.linspace(0.0, 1.0, LINES), {"long_name": "q"})
    flags = (np.arange(LINES * SAMPLES, dtype=np.int32).reshape(LINES, SAMPLES) * 7919) % 1021
    data["quality_flags"] = xr.Variable(("y", "x"), flags - 510, {"long_name": "flags"})
    data["detector"] = xr.Variable(("x",), np.arange(SAMPLES, dtype=np.int16), {"units": "1"})
    angle = np.linspace(-55.0, 55.0, SAMPLES).astype(np.float32)
    angle[5] = np.nan
    data["scan_angle"] = xr.Variable(("x",), angle, {"units": "degrees"})
    times = np.datetime64("2024-06-21T10:30:00", "us") + np.arange(LINES) * 147783
    time = xr.Variable(("y",), times.astype("datetime64[ns]"), {"standard_name": "time"})
    time.encoding = {"units": "microseconds since 2000-01-01", "calendar": "standard",
                     "dtype": "int64"}
    ds = xr.Dataset(data, coords={"time": time},
                    attrs={"Conventions": "CF-1.8", "history": "a line\nan older line",
                           "orbit": np.int32(4711), "node_longitude": -0.1477719061875291})
    encoding = {name: {"dtype": "float32", "zlib": True, "complevel": 1, "shuffle": True,
                       "_FillValue": FILL, "chunksizes": CHUNKS} for name in FIELDS}
    # Other pipelines: deflate alone on int32, and chunks stored as they are (float64).
    encoding["quality_flags"] = {"zlib": True, "complevel": 3, "shuffle": False,
                                 "chunksizes": (16, 7)}
    encoding["scan_quality"] = {"chunksizes": (10,)}
    # Packed: xarray scales it to int16, its own fill where it is NaN.
    encoding["scan_angle"] = {"dtype": "int16", "scale_factor": 0.01, "_FillValue": -32768}
    return ds, encoding, fields


def _ncdump_header(path):
    ncdump = shutil.which("ncdump")
    if ncdump is None:
        pytest.skip("ncdump not found (Debian: netcdf-bin)")
    text = subprocess.run([ncdump, "-h", "-s", path], check=True, capture_output=True,
                          text=True).stdout
    return text.split("\n", 1)[1]  # less the first line, which names the file


def _stored_chunks(path):
    """Every stored chunk of every HDF5 dataset: (offset, filter mask, bytes)."""
    chunks = {}
    with h5py.File(path, "r") as h5:
        for name, obj in h5.items():
            if obj.chunks is None:
                continue
            entries = []
            for index in range(obj.id.get_num_chunks()):
                info = obj.id.get_chunk_info(index)
                mask, data = obj.id.read_direct_chunk(info.chunk_offset)
                entries.append((info.chunk_offset, info.filter_mask, mask, data))
            chunks[name] = sorted(entries)
    return chunks


def _same_bits(actual, expected):
    """Equal bit for bit, NaN where expected is NaN (a NaN read back from a fill value is a
    fresh NaN: only its position is compared)."""
    actual, expected = np.asarray(actual), np.asarray(expected)
    assert actual.dtype == expected.dtype and actual.shape == expected.shape
    nan = np.isnan(expected)
    np.testing.assert_array_equal(np.isnan(actual), nan)
    np.testing.assert_array_equal(actual[~nan].view(np.uint32), expected[~nan].view(np.uint32))


@pytest.mark.parametrize("threads", [0, 1, 3, 8])
def test_netcdf_is_the_file_netcdf4_python_writes(tmp_path, dataset, threads):
    """Header (dims, types, attributes, chunking, filters, fill values) as ncdump shows it, and
    every stored chunk byte for byte, equal to xarray's to_netcdf through netCDF4-python."""
    ds, encoding, _ = dataset
    reference = str(tmp_path / "reference.nc")
    ds.to_netcdf(reference, format="NETCDF4", engine="netcdf4", encoding=encoding)
    written = str(tmp_path / "written.nc")
    _writers.write_netcdf(written, **_writers.dataset_variables(ds, encoding), threads=threads)

    assert _ncdump_header(written) == _ncdump_header(reference)
    chunks = _stored_chunks(written)
    assert chunks == _stored_chunks(reference)
    n_chunks = -(-LINES // CHUNKS[0]) * -(-SAMPLES // CHUNKS[1])
    assert all(len(chunks[name]) == n_chunks for name in FIELDS)
    with h5py.File(written, "r") as h5:
        plist = h5["latitude"].id.get_create_plist()
        pipeline = [plist.get_filter(i)[:3] for i in range(plist.get_nfilters())]
    # The shuffle of 4-byte elements first, then deflate at level 1.
    assert pipeline == [(2, 1, (4,)), (1, 1, (1,))]
    assert _writers.partial_paths(written) == []


def _described_directly(ds, fields):
    """The dataset's description written out by hand, the fields with their NaN (the writers
    put the fill value in their place), the time as its integer microseconds."""
    variables = {
        name: _writers.StoredVariable(("y", "x"), values, dict(ds[name].attrs), FILL, CHUNKS,
                                      zlib=True, complevel=1)
        for name, values in fields.items()
    }
    micros = (ds["time"].values - np.datetime64("2000-01-01", "ns")) // np.timedelta64(1, "us")
    variables["time"] = _writers.StoredVariable(
        ("y",), micros.astype(np.int64),
        {"standard_name": "time", "units": "microseconds since 2000-01-01",
         "calendar": "standard"})
    for name in ("scan_quality", "detector", "quality_flags"):
        variables[name] = _writers.StoredVariable(ds[name].dims, ds[name].values,
                                                  dict(ds[name].attrs))
    return {"variables": variables, "dims": {"y": LINES, "x": SAMPLES},
            "global_attrs": dict(ds.attrs)}


@pytest.mark.parametrize("source", ["dataset", "arrays"])
@pytest.mark.parametrize("reader, threads", [
    ("netCDF4", 3), ("netCDF4", 0), ("xarray netcdf", 3), ("xarray zarr", 3), ("zarr", 3)])
def test_outputs_read_back_bit_for_bit(tmp_path, dataset, reader, threads, source):
    """Each field read back equals the array in memory, NaN where it was NaN; the CF attributes
    and the fill value come with it. The description comes from xarray's encoding of the
    dataset, or straight from the arrays; NetCDF's chunks are stored on threads, or by the
    library (threads=0)."""
    ds, encoding, fields = dataset
    if source == "dataset":
        layout = _writers.dataset_variables(ds, encoding)
    else:
        layout = _described_directly(ds, fields)
    if reader.endswith("zarr"):
        path = str(tmp_path / "out.zarr")
        _writers.write_zarr(path, **layout, threads=threads)
    else:
        path = str(tmp_path / "out.nc")
        _writers.write_netcdf(path, **layout, threads=threads)

    if reader == "netCDF4":
        with netCDF4.Dataset(path) as nc:
            for name, values in fields.items():
                var = nc[name]
                assert var.getncattr("_FillValue") == FILL and var.standard_name == name
                var.set_auto_mask(False)
                raw = var[:]
                np.testing.assert_array_equal(raw == FILL, np.isnan(values))
                _same_bits(np.where(raw == FILL, np.float32(np.nan), raw), values)
            assert nc.orbit == 4711 and nc.history == "a line\nan older line"
    elif reader == "zarr":
        group = zarr.open_consolidated(path, mode="r")
        for name, values in fields.items():
            array = group[name]
            assert array.fill_value == FILL and array.chunks == CHUNKS
            assert array.attrs["_ARRAY_DIMENSIONS"] == ["y", "x"]
            assert array.attrs["valid_range"] == [-180.0, 180.0]
            raw = array[...]
            np.testing.assert_array_equal(raw == FILL, np.isnan(values))
            _same_bits(np.where(raw == FILL, np.float32(np.nan), raw), values)
        assert group["time"].fill_value is None and group["detector"].dtype == np.int16
        assert group.attrs["orbit"] == 4711
    else:
        opened = xr.open_zarr(path) if reader == "xarray zarr" else xr.open_dataset(path)
        with opened as back:
            for name, values in fields.items():
                assert back[name].encoding["_FillValue"] == FILL
                assert back[name].attrs["standard_name"] == name
                _same_bits(back[name].values, values)
            np.testing.assert_array_equal(back["time"].values, ds["time"].values)
            for name in ("detector", "quality_flags"):
                np.testing.assert_array_equal(back[name].values, ds[name].values)
                assert back[name].dtype == ds[name].dtype
            if source == "dataset":
                packed = np.round(ds["scan_angle"].values / 0.01)
                np.testing.assert_array_equal(np.round(back["scan_angle"].values / 0.01),
                                              packed)
            _same_bits(back["scan_quality"].values, ds["scan_quality"].values)
            assert back.attrs["history"] == ds.attrs["history"]


def test_zarr_store_does_not_depend_on_threads_and_replaces_a_store(tmp_path, dataset):
    """Every file of the store is the same for 1 and 5 threads; writing over a store replaces it
    whole, leaving no temporary."""
    ds, encoding, fields = dataset
    layout = _writers.dataset_variables(ds, encoding)
    stores = {}
    for threads in (1, 5):
        path = tmp_path / f"t{threads}.zarr"
        _writers.write_zarr(path, **layout, threads=threads)
        stores[threads] = {p.relative_to(path): p.read_bytes()
                           for p in path.rglob("*") if p.is_file()}
    assert stores[1] == stores[5]

    target = tmp_path / "t1.zarr"
    other = dict(layout["variables"])
    other["latitude"] = _writers.StoredVariable(
        ("y", "x"), np.zeros((LINES, SAMPLES), np.float32), {"units": "degrees_north"}, FILL,
        CHUNKS)
    del other["longitude"]
    _writers.write_zarr(target, other, dims=layout["dims"], global_attrs={"title": "second"})
    with xr.open_zarr(target) as back:
        assert "longitude" not in back and back.attrs == {"title": "second"}
        assert not back["latitude"].values.any()
    assert _writers.partial_paths(target) == []


# A writer run in a child process that stops for good at a chosen step (it reports it, then
# sleeps until it is killed).
_CHILD = textwrap.dedent("""
    import sys, time
    import numpy as np
    from geonav import _writers
    writer, step, path = sys.argv[1:4]
    original = getattr(_writers, step)
    calls = []
    def stop(*args, **kwargs):
        calls.append(1)
        if len(calls) == (2 if step == "_write_zarr_chunk" else 1):
            print("stopped", flush=True)
            time.sleep(600)
        return original(*args, **kwargs)
    setattr(_writers, step, stop)
    values = np.arange(64 * 50, dtype=np.float32).reshape(64, 50)
    variables = {"a": _writers.StoredVariable(("y", "x"), values, {"units": "1"}, -999.0,
                                              (8, 50), zlib=True, complevel=1)}
    write = _writers.write_zarr if writer == "zarr" else _writers.write_netcdf
    write(path, variables, dims={"y": 64, "x": 50}, global_attrs={"run": "killed"}, threads=1)
""")


def _open(writer, path):
    if writer == "zarr":
        return xr.open_zarr(path, consolidated=True)
    return xr.open_dataset(path, engine="netcdf4")


@pytest.mark.parametrize("writer, step", [
    ("zarr", "_write_zarr_chunk"),  # one chunk written, the next one being written
    ("zarr", "_move_into_place"),   # everything written, the store not yet renamed
    ("netcdf", "_write_chunks"),    # the file defined, no chunk stored
])
@pytest.mark.parametrize("existing", [False, True])
def test_killed_writer_leaves_no_output_that_opens(tmp_path, writer, step, existing):
    """SIGKILL at a step of the write: nothing that opens under the target's name (or the
    complete output that was there before, unchanged), and the temporary is recognisable."""
    target = str(tmp_path / ("out.zarr" if writer == "zarr" else "out.nc"))
    previous = np.full((4, 3), 7.0, np.float32)
    if existing:
        variables = {"b": _writers.StoredVariable(("y", "x"), previous, {}, -999.0, (2, 3))}
        write = _writers.write_zarr if writer == "zarr" else _writers.write_netcdf
        write(target, variables, dims={"y": 4, "x": 3}, global_attrs={"run": "before"})
    child = subprocess.Popen([sys.executable, "-c", _CHILD, writer, step, target],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "stopped"
        os.kill(child.pid, signal.SIGKILL)
    finally:
        child.wait(timeout=60)
        child.stdout.close()
    assert child.returncode == -signal.SIGKILL

    partial = _writers.partial_paths(target)
    assert len(partial) == 1 and os.path.basename(partial[0]).startswith(
        "." + os.path.basename(target) + ".")
    if existing:
        with _open(writer, target) as back:
            assert back.attrs["run"] == "before" and "a" not in back
            np.testing.assert_array_equal(back["b"].values, previous)
    else:
        assert not os.path.lexists(target)
        with pytest.raises(Exception):
            _open(writer, target)
        if writer == "zarr":
            with pytest.raises(Exception):
                zarr.open_consolidated(target, mode="r")
    _writers.remove_partial(target)
    assert _writers.partial_paths(target) == []


def _one(values=None, dims=("y", "x"), chunks=(2, 3)):
    values = np.zeros((4, 3), np.float32) if values is None else values
    return {"a": _writers.StoredVariable(dims, values, {}, None, chunks, zlib=True)}


@pytest.mark.parametrize("writer, variables, kwargs, error, message", [
    ("netcdf", _one(np.zeros((4, 2), np.float32)), {}, ValueError, r"shape \(4, 2\)"),
    ("zarr", _one(dims=("y", "z")), {}, ValueError, r"dimension\(s\) z not among"),
    ("netcdf", _one(chunks=(5, 3)), {}, ValueError, r"chunks \(5, 3\) do not fit"),
    ("zarr", _one(chunks=(2,)), {}, ValueError, r"chunks \(2,\) do not fit"),
    ("netcdf", _one(), {"threads": -1}, ValueError, "threads must be at least 0"),
    ("zarr", _one(), {"threads": 0}, ValueError, "threads must be at least 1"),
    ("zarr", _one(np.array([["a"] * 3] * 4)), {}, TypeError, "numbers only"),
    ("netcdf", _one(np.zeros((4, 3), complex)), {}, TypeError, "cannot be stored in NetCDF"),
])
def test_bad_descriptions_are_refused_and_leave_nothing(tmp_path, writer, variables, kwargs,
                                                         error, message):
    target = tmp_path / ("out.zarr" if writer == "zarr" else "out.nc")
    write = _writers.write_zarr if writer == "zarr" else _writers.write_netcdf
    with pytest.raises(error, match=message):
        write(target, variables, dims={"y": 4, "x": 3}, **kwargs)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("writer", ["netcdf", "zarr"])
@pytest.mark.parametrize("where", ["missing", "a file"])
def test_write_into_no_directory_fails_naming_the_target(tmp_path, writer, where):
    parent = tmp_path / "parent"
    if where == "a file":
        parent.write_text("not a directory")
    target = parent / ("out.zarr" if writer == "zarr" else "out.nc")
    write = _writers.write_zarr if writer == "zarr" else _writers.write_netcdf
    with pytest.raises(OSError, match=f"cannot write {target}"):
        write(target, _one(), dims={"y": 4, "x": 3})
    assert [p.name for p in tmp_path.iterdir()] == ([] if where == "missing" else ["parent"])


@pytest.mark.parametrize("kind", ["file", "directory"])
def test_zarr_writer_does_not_replace_what_is_not_a_store(tmp_path, kind):
    target = tmp_path / "out.zarr"
    if kind == "file":
        target.write_text("keep me")
    else:
        target.mkdir()
        (target / "notes.txt").write_text("keep me")
    with pytest.raises(ValueError, match="is not a Zarr store"):
        _writers.write_zarr(target, _one(), dims={"y": 4, "x": 3})
    kept = target if kind == "file" else target / "notes.txt"
    assert kept.read_text() == "keep me" and _writers.partial_paths(target) == []


def test_dataset_encodings_the_writers_do_not_apply_are_refused(dataset):
    ds, encoding, _ = dataset
    with pytest.raises(ValueError, match="fletcher32"):
        _writers.dataset_variables(ds, {**encoding, "latitude": {**encoding["latitude"],
                                                                 "fletcher32": True}})


@pytest.mark.parametrize("writer", ["netcdf", "zarr"])
def test_a_named_temporary_and_a_mark_added_last(tmp_path, writer, monkeypatch):
    """The caller's temporary name is the one written under, and the final attributes reach the
    finished output beside the others."""
    target = str(tmp_path / ("out.zarr" if writer == "zarr" else "out.nc"))
    temporary = str(tmp_path / ".out.mine.part")
    seen = []
    step = "_write_zarr_chunk" if writer == "zarr" else "_write_chunks"
    original = getattr(_writers, step)

    def watch(*args, **kwargs):
        seen.append(os.path.lexists(temporary))
        return original(*args, **kwargs)

    monkeypatch.setattr(_writers, step, watch)
    write = _writers.write_zarr if writer == "zarr" else _writers.write_netcdf
    values = np.arange(12, dtype=np.float32).reshape(4, 3)
    variables = {"a": _writers.StoredVariable(("y", "x"), values, {}, -999.0, (2, 3), zlib=True)}
    write(target, variables, dims={"y": 4, "x": 3}, global_attrs={"title": "t"}, threads=1,
          temporary=temporary, final_attrs={"finished_by": "me"})
    assert seen and all(seen) and not os.path.lexists(temporary)
    with _open(writer, target) as back:
        assert back.attrs["title"] == "t" and back.attrs["finished_by"] == "me"
        np.testing.assert_array_equal(back["a"].values, values)
