"""Writers of campaign outputs: NetCDF-4 with its chunks compressed on threads, and Zarr v2 stores.

Both writers take the same description of a file: an ordered mapping of variable names to
:class:`StoredVariable` (dims, values, attributes, fill value, chunks and NetCDF compression), the
dimension sizes in order, and the global attributes. :func:`dataset_variables` makes that
description from an ``xarray.Dataset`` and the ``encoding`` that ``Dataset.to_netcdf`` would be
given, with xarray's own CF encoding, so that a file of :func:`write_netcdf` is the file that
``to_netcdf(engine="netcdf4")`` writes.

:func:`write_netcdf` defines the file with netCDF4-python (dimensions, variables with their
chunking and filters, attributes) and writes the variables that are not chunked through it. It
then reopens the file with h5py and stores each chunk of the chunked variables already filtered:
the chunk is taken from the array (an edge chunk padded to the full chunk shape with the
dataset's fill value, as HDF5 pads it), run through the filter pipeline that the file declares,
in its order (shuffle, then deflate), on a pool of threads (numpy's copies and ``zlib.compress``
release the interpreter lock), and written in chunk order with ``write_direct_chunk``. HDF5
serialises all the I/O of a process behind one lock, so the writes stay on one thread; the
compression, about nine tenths of the time of a plain write, is what runs in parallel. The
filters are the library's own (zlib's deflate at the declared level, HDF5's byte shuffle), so the
stored chunks are the bytes the library would store and any netCDF or HDF5 reader reads them.

:func:`write_zarr` writes a Zarr v2 store of the same variables, compressed with Blosc (lz4 with
the byte shuffle, lossless), in xarray's conventions: ``_ARRAY_DIMENSIONS`` names the dims of
each array, the fill value is the array's ``fill_value``, the other attributes are the
variable's, the global attributes the root group's, and the metadata is consolidated.

Both write under a temporary name beside the target (``.<name>.<random>.part``, a file or a
directory) and rename it into place when complete: a killed writer leaves at most a temporary,
never a file or a store under the target's name that opens. :func:`partial_paths` lists the
temporaries of a target, for clean-up after writers that died, and :func:`replace_refusal` says
beforehand whether a writer would refuse what is under a target's name.
"""

from __future__ import annotations

import collections
import concurrent.futures
import ctypes
import glob
import itertools
import os
import shutil
import uuid
import zlib
from dataclasses import dataclass, field
from typing import Any, Dict, Iterator, List, Mapping, Optional, Tuple

import numpy as np

__all__ = [
    "StoredVariable",
    "dataset_variables",
    "default_threads",
    "partial_paths",
    "remove_partial",
    "replace_refusal",
    "write_netcdf",
    "write_zarr",
]

# HDF5's identifiers of the filters the writer applies itself (H5Zpublic.h).
_H5Z_FILTER_DEFLATE = 1
_H5Z_FILTER_SHUFFLE = 2
# Blosc settings of the Zarr stores: lz4 at Blosc's default level 5, with the byte shuffle
# (lossless; on a granule of six float32 fields about a tenth of zlib 1's time, 14% larger).
_ZARR_CNAME = "lz4"
_ZARR_CLEVEL = 5
# The most compression threads used by default: the writes behind them stay on one thread, so
# the gain flattens (on a granule 0.88 s on 1 thread, 0.17 s on 8, 0.15 s on 15), and a campaign
# runs several writers at once.
_MAX_DEFAULT_THREADS = 8
# Chunks compressed ahead of the one being written, per thread: enough to keep the pool busy
# while the main thread writes, few enough to bound the memory held.
_CHUNKS_AHEAD_PER_THREAD = 2
# Linux's renameat2 flag that swaps two paths in one step (linux/fs.h).
_RENAME_EXCHANGE = 2
_AT_FDCWD = -100


@dataclass(frozen=True)
class StoredVariable:
    """One variable of an output file.

    Attributes
    ----------
    dims : tuple of str
        Names of the variable's dimensions, in order.
    values : numpy.ndarray
        The values, of the dtype to store (numeric for the Zarr stores and for the chunks
        written on threads); NaN where the variable is missing.
    attrs : mapping
        Attributes, in order (``_FillValue`` excluded: see ``fill_value``).
    fill_value : scalar, optional
        The ``_FillValue``: stored where ``values`` is NaN (floating-point values only), and the
        value readers mask. None for no ``_FillValue`` attribute (the netCDF default fill).
    chunks : tuple of int, optional
        Chunk shape; None for contiguous storage in NetCDF and one chunk in Zarr.
    zlib : bool
        NetCDF only: deflate the chunks at level ``complevel``, after the byte shuffle when
        ``shuffle`` is set (the shuffle is applied only with deflate, as netCDF4-python does).
    complevel : int
        NetCDF only: zlib level, 1 to 9.
    shuffle : bool
        NetCDF only: the byte shuffle before deflate.
    """

    dims: Tuple[str, ...]
    values: np.ndarray
    attrs: Mapping[str, Any] = field(default_factory=dict)
    fill_value: Any = None
    chunks: Optional[Tuple[int, ...]] = None
    zlib: bool = False
    complevel: int = 4
    shuffle: bool = True


def default_threads() -> int:
    """Compression threads used when none are given: the cores this process may run on, at most
    eight."""
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    return max(1, min(cores, _MAX_DEFAULT_THREADS))


def _temporary_path(path: str) -> str:
    directory, name = os.path.split(os.path.abspath(path))
    return os.path.join(directory, f".{name}.{uuid.uuid4().hex[:12]}.part")


def partial_paths(path: "os.PathLike[str] | str") -> List[str]:
    """The temporaries that writers of ``path`` left behind (files or directories named
    ``.<name>.<random>.part`` beside it); a writer that completes leaves none."""
    directory, name = os.path.split(os.path.abspath(os.fspath(path)))
    return sorted(glob.glob(os.path.join(directory, glob.escape(f".{name}.") + "*.part")))


def _remove(path: str) -> None:
    try:
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    except FileNotFoundError:
        pass


def remove_partial(path: "os.PathLike[str] | str") -> None:
    """Remove the temporaries of ``path`` (see :func:`partial_paths`). Only for a target that no
    writer is still writing."""
    for stale in partial_paths(path):
        _remove(stale)


def _kind(path: str) -> str:
    """What is at ``path``, in words, for a refusal."""
    if os.path.islink(path) and not os.path.exists(path):
        return "a symbolic link to nothing"
    if os.path.isdir(path):
        return "a directory"
    if os.path.isfile(path):
        return "a regular file"
    return "not a regular file"


def replace_refusal(path: "os.PathLike[str] | str", output_format: str) -> Optional[str]:
    """Why the writer of ``output_format`` ("netcdf" or "zarr") would refuse to replace what is
    at ``path``, or None when nothing is there or the writer replaces it: a NetCDF file replaces
    anything but a directory, a Zarr store only a Zarr store. A caller checks this before making
    what it writes, so that an output it cannot place is refused before any work."""
    path = os.path.abspath(os.fspath(path))
    if not os.path.lexists(path):
        return None
    if output_format == "zarr":
        return None if _is_zarr_store(path) else f"{path} exists and is not a Zarr store " \
                                                   f"({_kind(path)})"
    return f"{path} exists and is a directory" if os.path.isdir(path) else None


def _check(variables: Mapping[str, StoredVariable], dims: Mapping[str, int]) -> None:
    """ValueError unless every variable fits the dimensions and its chunks fit the variable."""
    for name, var in variables.items():
        values = np.asarray(var.values)
        missing = [d for d in var.dims if d not in dims]
        if missing:
            raise ValueError(f"{name}: dimension(s) {', '.join(missing)} not among {list(dims)}")
        expected = tuple(int(dims[d]) for d in var.dims)
        if values.shape != expected:
            raise ValueError(f"{name}: values of shape {values.shape} on dims {tuple(var.dims)} "
                             f"of sizes {expected}")
        if var.chunks is not None:
            chunks = tuple(var.chunks)
            if len(chunks) != values.ndim or any(
                    c < 1 or c > max(n, 1) for c, n in zip(chunks, values.shape)):
                raise ValueError(f"{name}: chunks {chunks} do not fit the shape {values.shape}")


def _check_directory(path: str) -> None:
    """FileNotFoundError unless the directory of ``path`` exists (it is not made here)."""
    directory = os.path.dirname(path)
    if not os.path.isdir(directory):
        raise FileNotFoundError(2, f"cannot write {path}: no directory {directory}")


def _filled(values: np.ndarray, fill_value: Any) -> np.ndarray:
    """``values`` with the fill value where they are NaN (a copy only when there is a NaN)."""
    if fill_value is None or values.dtype.kind != "f":
        return values
    missing = np.isnan(values)
    if not missing.any():
        return values
    out = values.copy()
    out[missing] = fill_value
    return out


# --------------------------------------------------------------------------------------------
# NetCDF-4


def _netcdf_datatype(values: np.ndarray) -> Any:
    if values.dtype.kind in "iuf":
        return values.dtype.newbyteorder("=")
    if values.dtype.kind in "OU":
        return str
    if values.dtype.kind == "S":
        return values.dtype
    raise TypeError(f"values of dtype {values.dtype} cannot be stored in NetCDF")


def _set_attributes(target: Any, attrs: Mapping[str, Any]) -> None:
    for key, value in attrs.items():
        if isinstance(value, (list, tuple)) and value and all(isinstance(v, str) for v in value):
            target.setncattr_string(key, value)
        else:
            target.setncattr(key, value)


def _define_netcdf(path: str, variables: Mapping[str, StoredVariable], dims: Mapping[str, int],
                   global_attrs: Mapping[str, Any], write_chunked: bool) -> List[str]:
    """Create the file (attributes, dimensions, then every variable, as xarray defines them) and
    write the values that the library is to write: all of them when ``write_chunked`` is set,
    else those of the variables that are not to be stored as chunks here. Returns the names of
    the variables left to store as chunks."""
    import netCDF4

    deferred = []
    ds = netCDF4.Dataset(path, mode="w", format="NETCDF4")
    try:
        _set_attributes(ds, global_attrs)
        for dim, size in dims.items():
            ds.createDimension(dim, int(size))
        defined = []
        for name, var in variables.items():
            values = np.asarray(var.values)
            fill_value = var.fill_value
            if fill_value is not None and values.dtype.kind in "iuf":
                fill_value = values.dtype.type(fill_value)
            nc_var = ds.createVariable(
                name, _netcdf_datatype(values), tuple(var.dims), zlib=bool(var.zlib),
                complevel=int(var.complevel), shuffle=bool(var.shuffle),
                chunksizes=None if var.chunks is None else tuple(int(c) for c in var.chunks),
                endian="native", fill_value=fill_value,
            )
            _set_attributes(nc_var, var.attrs)
            # A variable named after a dimension it is not the coordinate of lives under another
            # name in the HDF5 file; such variables, the contiguous ones and those of strings are
            # written by the library.
            direct = (not write_chunked and values.dtype.kind in "iuf"
                      and nc_var.chunking() != "contiguous"
                      and (name not in dims or tuple(var.dims) == (name,)))
            if direct:
                deferred.append(name)
            else:
                defined.append((nc_var, values, var.fill_value))
        for nc_var, values, fill_value in defined:
            if values.size:
                nc_var.set_auto_maskandscale(False)
                nc_var[...] = _filled(values, fill_value)
    finally:
        ds.close()
    return [name for name in deferred if np.asarray(variables[name].values).size]


def _pipeline(dataset: Any) -> List[Tuple[int, Tuple[int, ...]]]:
    """The filters of an HDF5 dataset in the order they apply on writing, as (id, parameters);
    RuntimeError for a filter the writer cannot apply itself."""
    plist = dataset.id.get_create_plist()
    filters = []
    for index in range(plist.get_nfilters()):
        code, _flags, parameters, filter_name = plist.get_filter(index)
        if code not in (_H5Z_FILTER_DEFLATE, _H5Z_FILTER_SHUFFLE):
            raise RuntimeError(f"{dataset.name}: cannot apply the HDF5 filter "
                               f"{filter_name.decode(errors='replace')} ({code})")
        filters.append((code, tuple(parameters)))
    return filters


class _ChunkEncoder:
    """The stored bytes of the chunks of one variable, as HDF5 would store them."""

    def __init__(self, dataset: Any, values: np.ndarray, fill_value: Any) -> None:
        self.values = values
        self.fill_value = fill_value
        self.dtype = dataset.dtype
        self.chunks = tuple(dataset.chunks)
        self.pad = dataset.fillvalue
        self.filters = _pipeline(dataset)

    def offsets(self) -> Iterator[Tuple[int, ...]]:
        """Chunk origins in C order of the chunk grid (the order HDF5 writes them in)."""
        return itertools.product(*(range(0, n, c) for n, c in zip(self.values.shape, self.chunks)))

    def encode(self, offset: Tuple[int, ...]) -> bytes:
        part = tuple(slice(o, o + c) for o, c in zip(offset, self.chunks))
        block = self.values[part]
        if block.shape == self.chunks:
            chunk = np.array(block, dtype=self.dtype, order="C")
        else:  # an edge chunk: HDF5 stores the full chunk shape, the rest being the fill value
            chunk = np.full(self.chunks, self.pad, dtype=self.dtype)
            chunk[tuple(slice(0, n) for n in block.shape)] = block
        if self.fill_value is not None and self.dtype.kind == "f":
            np.copyto(chunk, self.dtype.type(self.fill_value), where=np.isnan(chunk))
        data: Any = chunk
        for code, parameters in self.filters:
            if code == _H5Z_FILTER_SHUFFLE:
                # Byte k of every element together, for k = 0 .. size - 1 (HDF5's shuffle; its
                # parameter is the element size).
                raw = np.frombuffer(data, dtype=np.uint8)
                data = np.ascontiguousarray(raw.reshape(-1, int(parameters[0])).T)
            else:  # deflate, its parameter the zlib level
                data = zlib.compress(memoryview(data).cast("B"), int(parameters[0]))
        return bytes(data) if not isinstance(data, bytes) else data


def write_netcdf(path: "os.PathLike[str] | str", variables: Mapping[str, StoredVariable], *,
                 dims: Mapping[str, int], global_attrs: Optional[Mapping[str, Any]] = None,
                 threads: Optional[int] = None, temporary: Optional[str] = None,
                 final_attrs: Optional[Mapping[str, Any]] = None) -> None:
    """Write a NetCDF-4 file, compressing its chunks on several threads.

    Parameters
    ----------
    path : str or os.PathLike
        The file; written under a temporary name beside it and renamed into place (replacing a
        file there) when complete.
    variables : mapping of str to StoredVariable
        The variables, in the order they are defined.
    dims : mapping of str to int
        Dimension names and sizes, in the order they are defined.
    global_attrs : mapping, optional
        The file's attributes, in order.
    threads : int, optional
        Threads compressing the chunks (default :func:`default_threads`); 0 lets netCDF4-python
        write every value itself, on this thread. Any number gives the same file.
    temporary : str, optional
        The temporary name to write under, in the directory of ``path`` (default
        ``.<name>.<random>.part`` beside it), for a caller that names its temporaries.
    final_attrs : mapping, optional
        Global attributes added once every value is written, just before the rename: a mark that
        the file is complete.

    Raises
    ------
    ValueError
        For variables that do not fit ``dims`` or chunks that do not fit their variable, or
        ``threads`` below 0.
    TypeError
        For values that NetCDF cannot store.
    OSError, RuntimeError
        When the file cannot be written (``FileNotFoundError`` when its directory does not
        exist: it is not made), the message naming ``path``; nothing is left under ``path`` or
        its temporary name, and a file that was at ``path`` is still there.
    """
    if threads is None:
        threads = default_threads()
    if threads < 0:
        raise ValueError(f"threads must be at least 0, got {threads}")
    _check(variables, dims)
    path = os.path.abspath(os.fspath(path))
    _check_directory(path)
    partial = _temporary_path(path) if temporary is None else os.path.abspath(temporary)
    try:
        deferred = _define_netcdf(partial, variables, dims, global_attrs or {},
                                  write_chunked=threads == 0)
        if deferred:
            _write_chunks(partial, {name: variables[name] for name in deferred}, threads)
        if final_attrs:
            import netCDF4

            with netCDF4.Dataset(partial, mode="a") as ds:
                _set_attributes(ds, final_attrs)
        os.replace(partial, path)
    except OSError as exc:
        _remove(partial)
        raise OSError(exc.errno, f"cannot write {path}: {exc.strerror or exc}") from exc
    except BaseException:
        _remove(partial)
        raise


def _write_chunks(path: str, variables: Mapping[str, StoredVariable], threads: int) -> None:
    """Store every chunk of ``variables`` (defined in the file, chunked, not yet written),
    compressed on ``threads`` threads and written in order on this one."""
    import h5py

    with h5py.File(path, "r+") as h5:
        datasets = {name: h5[name] for name in variables}
        encoders = [(datasets[name], _ChunkEncoder(datasets[name], np.asarray(var.values),
                                                   var.fill_value))
                    for name, var in variables.items()]
        jobs = [(dataset, encoder, offset) for dataset, encoder in encoders
                for offset in encoder.offsets()]
        if threads == 1:
            for dataset, encoder, offset in jobs:
                dataset.id.write_direct_chunk(offset, encoder.encode(offset), 0)
            return
        ahead = threads * _CHUNKS_AHEAD_PER_THREAD
        with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
            pending: "collections.deque[Tuple[Any, Tuple[int, ...], Any]]" = collections.deque()
            try:
                for dataset, encoder, offset in jobs:
                    pending.append((dataset, offset, pool.submit(encoder.encode, offset)))
                    if len(pending) >= ahead:
                        done_dataset, done_offset, future = pending.popleft()
                        done_dataset.id.write_direct_chunk(done_offset, future.result(), 0)
                while pending:
                    done_dataset, done_offset, future = pending.popleft()
                    done_dataset.id.write_direct_chunk(done_offset, future.result(), 0)
            finally:
                for _dataset, _offset, future in pending:
                    future.cancel()


# --------------------------------------------------------------------------------------------
# Zarr


def _json_value(value: Any) -> Any:
    """An attribute value as JSON holds it (arrays as lists, numpy scalars as Python numbers)."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, np.generic):
        return value.item()
    if isinstance(value, (list, tuple)):
        return [_json_value(v) for v in value]
    return value


def write_zarr(path: "os.PathLike[str] | str", variables: Mapping[str, StoredVariable], *,
               dims: Mapping[str, int], global_attrs: Optional[Mapping[str, Any]] = None,
               threads: Optional[int] = None, temporary: Optional[str] = None,
               final_attrs: Optional[Mapping[str, Any]] = None) -> None:
    """Write a Zarr v2 store (a directory), completed atomically.

    Parameters
    ----------
    path : str or os.PathLike
        The store; written as a temporary directory beside it and renamed into place when
        complete. A store already there is replaced in one step (Linux's ``renameat2``
        exchange; elsewhere it is moved aside first, so that for an instant there is none).
    variables : mapping of str to StoredVariable
        The variables (numeric values); ``zlib``, ``complevel`` and ``shuffle`` are NetCDF's and
        ignored here: every array is compressed with Blosc lz4 and the byte shuffle.
    dims : mapping of str to int
        Dimension names and sizes.
    global_attrs : mapping, optional
        Attributes of the root group.
    threads : int, optional
        Threads compressing and writing the chunks, each its own chunks (default
        :func:`default_threads`). Any number gives the same store.
    temporary : str, optional
        The temporary directory to write under, in the directory of ``path`` (default
        ``.<name>.<random>.part`` beside it), for a caller that names its temporaries.
    final_attrs : mapping, optional
        Attributes added to the root group once every chunk is written, before the metadata is
        consolidated and the store renamed: a mark that the store is complete.

    Raises
    ------
    ValueError
        For variables that do not fit ``dims``, chunks that do not fit their variable, a
        ``path`` that holds something other than a Zarr store, or ``threads`` below 1.
    TypeError
        For values that are not numbers.
    OSError
        When the store cannot be written (``FileNotFoundError`` when its directory does not
        exist: it is not made), the message naming ``path``; nothing is left under its temporary
        name, and a store that was at ``path`` is still there.
    """
    import numcodecs
    import zarr

    if threads is None:
        threads = default_threads()
    if threads < 1:
        raise ValueError(f"threads must be at least 1, got {threads}")
    _check(variables, dims)
    for name, var in variables.items():
        if np.asarray(var.values).dtype.kind not in "iuf":
            raise TypeError(f"{name}: values of dtype {np.asarray(var.values).dtype} are not "
                            f"stored in Zarr outputs (numbers only)")
    path = os.path.abspath(os.fspath(path))
    _check_directory(path)
    refusal = replace_refusal(path, "zarr")
    if refusal is not None:
        raise ValueError(f"{refusal}: not replacing it")
    partial = _temporary_path(path) if temporary is None else os.path.abspath(temporary)
    compressor = numcodecs.Blosc(cname=_ZARR_CNAME, clevel=_ZARR_CLEVEL,
                                 shuffle=numcodecs.Blosc.SHUFFLE)
    try:
        store = zarr.DirectoryStore(partial)
        root = zarr.group(store=store)
        root.attrs.put({k: _json_value(v) for k, v in (global_attrs or {}).items()})
        writes = []
        for name, var in variables.items():
            values = np.asarray(var.values)
            fill_value = None if var.fill_value is None else values.dtype.type(var.fill_value)
            chunks = tuple(values.shape) if var.chunks is None else tuple(var.chunks)
            array = root.create(
                name, shape=values.shape, chunks=tuple(max(c, 1) for c in chunks),
                dtype=values.dtype.newbyteorder("<"), compressor=compressor,
                fill_value=None if fill_value is None else fill_value.item(), order="C",
            )
            attrs: Dict[str, Any] = {"_ARRAY_DIMENSIONS": list(var.dims)}
            attrs.update({k: _json_value(v) for k, v in var.attrs.items()})
            array.attrs.put(attrs)
            grid = itertools.product(*(range(0, n, c) for n, c in zip(values.shape, array.chunks)))
            for offset in grid:
                part = tuple(slice(o, o + c) for o, c in zip(offset, array.chunks))
                writes.append((array, part, values, var.fill_value))
        if threads == 1:
            for job in writes:
                _write_zarr_chunk(*job)
        else:
            with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
                for future in [pool.submit(_write_zarr_chunk, *job) for job in writes]:
                    future.result()
        if final_attrs:
            root.attrs.update({k: _json_value(v) for k, v in final_attrs.items()})
        zarr.consolidate_metadata(store)
        _move_into_place(partial, path)
    except OSError as exc:
        _remove(partial)
        raise OSError(exc.errno, f"cannot write {path}: {exc.strerror or exc}") from exc
    except BaseException:
        _remove(partial)
        raise


def _write_zarr_chunk(array: Any, part: Tuple[slice, ...], values: np.ndarray,
                      fill_value: Any) -> None:
    """Store one chunk of a Zarr array (each thread writes chunks of its own, never the same)."""
    array[part] = _filled(np.ascontiguousarray(values[part]), fill_value)


def _is_zarr_store(path: str) -> bool:
    return os.path.isdir(path) and (os.path.exists(os.path.join(path, ".zgroup"))
                                    or os.path.exists(os.path.join(path, ".zmetadata")))


def _move_into_place(partial: str, path: str) -> None:
    """Rename the complete directory ``partial`` to ``path``, replacing what is there."""
    try:
        os.rename(partial, path)
        return
    except OSError:
        if not os.path.isdir(path):
            raise
    # A store is there: swap the two in one step, then remove the old one (now at ``partial``).
    if _exchange(partial, path):
        _remove(partial)
        return
    aside = _temporary_path(path)
    os.rename(path, aside)
    os.rename(partial, path)
    _remove(aside)


def _exchange(first: str, second: str) -> bool:
    """Swap two paths atomically (Linux renameat2 with RENAME_EXCHANGE); False where that is not
    available."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        renameat2 = libc.renameat2
    except (OSError, AttributeError):
        return False
    renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                          ctypes.c_uint]
    renameat2.restype = ctypes.c_int
    if renameat2(_AT_FDCWD, os.fsencode(first), _AT_FDCWD, os.fsencode(second),
                 _RENAME_EXCHANGE) == 0:
        return True
    return False


# --------------------------------------------------------------------------------------------
# From an xarray Dataset


def dataset_variables(dataset: Any, encoding: Optional[Mapping[str, Mapping[str, Any]]] = None
                      ) -> Dict[str, Any]:
    """The description of the file that ``dataset.to_netcdf(encoding=encoding, engine="netcdf4")``
    writes, for :func:`write_netcdf` and :func:`write_zarr`.

    The variables are CF-encoded by xarray itself (times to numbers with their units, NaN to the
    fill value, a ``coordinates`` attribute naming the non-dimension coordinates, the default
    NaN ``_FillValue`` of floating-point variables), in the order xarray defines them.

    Parameters
    ----------
    dataset : xarray.Dataset
    encoding : mapping, optional
        Per variable, the keys of ``to_netcdf``'s encoding: ``dtype``, ``_FillValue``, ``units``,
        ``calendar``, ``scale_factor``, ``add_offset``, ``zlib``, ``complevel``, ``shuffle``,
        ``chunksizes``, ``contiguous``.

    Returns
    -------
    dict
        ``variables`` (dict of :class:`StoredVariable`), ``dims`` and ``global_attrs``: the
        keyword arguments of the writers.

    Raises
    ------
    ValueError
        For an encoding key the writers do not apply (``fletcher32``,
        ``least_significant_digit``, a compression other than zlib).
    """
    from xarray import conventions

    variables, attrs = conventions.encode_dataset_coordinates(dataset)
    for name, enc in (encoding or {}).items():
        variables[name].encoding = dict(enc)
    # A floating-point variable stored in its own dtype, unscaled, keeps its values as they are
    # (the writers put the fill value in place of NaN, chunk by chunk on their threads): xarray
    # encodes one element of it, for its attributes, instead of copying the whole array.
    kept = {}
    for name, var in variables.items():
        if _stored_as_it_is(var):
            kept[name] = var
            variables[name] = var[tuple(slice(0, 1) for _ in var.dims)]
    variables, attrs = conventions.cf_encoder(variables, attrs)
    out: Dict[str, StoredVariable] = {}
    sizes: Dict[str, int] = {}
    for name, var in variables.items():
        original = kept.get(name)
        enc = dict(var.encoding)
        for key in ("fletcher32", "least_significant_digit"):
            if enc.get(key):
                raise ValueError(f"{name}: the encoding {key} is not supported by the writers")
        compression = enc.get("compression")
        if compression not in (None, "zlib"):
            raise ValueError(f"{name}: the compression {compression!r} is not supported")
        zlib_on = bool(enc.get("zlib", False)) or compression == "zlib"
        chunks = enc.get("chunksizes")
        if enc.get("contiguous", False):
            chunks = None
        var_attrs = dict(var.attrs)
        fill_value = var_attrs.pop("_FillValue", None)
        values = np.asarray(var.values if original is None else original.values)
        if values.dtype.kind in "iuf" and not values.dtype.isnative:
            values = values.astype(values.dtype.newbyteorder("="))
        out[str(name)] = StoredVariable(
            dims=tuple(var.dims), values=values, attrs=var_attrs, fill_value=fill_value,
            chunks=None if chunks is None else tuple(int(c) for c in chunks),
            zlib=zlib_on, complevel=int(enc.get("complevel", 4)),
            shuffle=bool(enc.get("shuffle", True)),
        )
        for dim, size in zip(var.dims, values.shape):
            sizes.setdefault(str(dim), int(size))
    return {"variables": out, "dims": sizes, "global_attrs": dict(attrs)}


def _stored_as_it_is(var: Any) -> bool:
    """Whether xarray's encoding of ``var`` changes its values only by putting the fill value in
    place of NaN: floating point, stored in its own dtype, with no scale, offset or
    ``missing_value`` (which would also stand in for NaN)."""
    enc = var.encoding
    if var.dtype.kind != "f" or var.ndim == 0 or var.size == 0:
        return False
    if np.dtype(enc.get("dtype", var.dtype)) != var.dtype:
        return False
    return not any(key in enc or key in var.attrs
                   for key in ("scale_factor", "add_offset", "missing_value"))
