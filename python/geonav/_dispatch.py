"""The one place that handles containers, dtypes and shapes.

Every public function is described by a ``Routine``: its arguments, each
with the core shape it must end in (``()`` for a scalar per element, ``(3,)``
for a vector, ``(None, 3)`` for a row of vectors of any length) and its kind
(real, integer or time); its outputs, with their dtype and CF attributes;
and a kernel that works on flat numpy arrays.  ``apply`` then does the
same for every routine:

- numpy (and anything ``numpy.asarray`` takes) in, numpy out: arguments are
  checked and converted, the leading dimensions broadcast, the kernel runs
  on C-ordered copies, and a result whose leading shape is ``()`` is a
  numpy scalar (or an array of the core shape only);
- a dask array among the arguments: a lazy dask array out, built with
  ``dask.array.apply_gufunc`` (a ``blockwise`` graph) over the inputs'
  chunks along the leading dimensions; the block function is a module-level
  function under ``functools.partial`` holding the ``Routine`` itself, whose
  kernel and result type are module-level objects, so the graph pickles for
  a distributed scheduler without any table of routines;
- an ``xarray.DataArray`` among the arguments: DataArrays out, through
  ``xarray.apply_ufunc`` with each DataArray's trailing dims as its core
  dims, the broadcast dims and coords of the inputs, and the CF attributes
  of the outputs.  A dask-backed DataArray gives dask-backed DataArrays.
"""

from __future__ import annotations

import functools
import operator
import os
import sys
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple

import numpy as np

from . import _core, _limits, _time

REAL = "real"
INTEGER = "integer"
TIME = "time"
# A time handed to the kernel as datetime64 values of the caller's unit, flat and broadcast,
# not split: for routines that take time as a Julian date or as offsets (the orbit's), which
# convert it through ``_time`` themselves.  Not checked against the served years.
INSTANT = "instant"
_TIMES = (TIME, INSTANT)
OPTION_DTYPE = "option"

_INT32 = np.iinfo(np.int32)


@dataclass(frozen=True)
class Arg:
    """One argument: its name, its trailing core shape (None: any length) and kind."""

    name: str
    core: Tuple[Optional[int], ...]
    kind: str
    # For a row of vectors (view): a core-only array is one row shared by every element.
    dim_names: Tuple[str, ...] = ()
    # The served values, first and last, and what they are ("the years 1901 to
    # 2100"): a value outside them (or a NaN) raises ValueError.
    limits: Optional[Tuple[int, int, str]] = None
    # NaN passes the limits as a mask (NaN in, NaN out) instead of being refused.
    nan_passes: bool = False
    # A further check of the converted values, check(function name, argument name, array),
    # raising ValueError (a rule across a vector's components, such as its length).
    check: Optional[Callable[[str, str, np.ndarray], None]] = None


@dataclass(frozen=True)
class Out:
    """One output: its name, core dims (names for xarray), dtype and attributes."""

    name: str
    core_dims: Tuple[str, ...]
    attrs: Dict[str, str] = field(default_factory=dict)
    # numpy dtype, or OPTION_DTYPE: the caller's dtype keyword.
    dtype: Any = np.float32


@dataclass(frozen=True)
class Routine:
    """A public function's C routine: arguments, outputs, kernel and result type."""

    name: str
    args: Tuple[Arg, ...]
    outputs: Tuple[Out, ...]
    # Returns a tuple of outputs, or (stacked) one array of them all.
    kernel: Callable[..., Any]
    result: Callable[..., Any]
    # Sizes of output core dims that no input has, for dask.
    output_sizes: Dict[str, int] = field(default_factory=dict)
    # Run over the broadcast points in blocks (scalar arguments and outputs
    # only): no argument is ever broadcast or converted whole, so the memory
    # beyond the outputs stays that of one block.
    blocked: bool = False
    # The precision real arguments are converted to: the C routine's.
    real_dtype: Any = np.float32
    # The kernel returns its outputs stacked in one array (output, element, core...), each
    # output of the same dtype and core dims: one buffer per call, and one task per dask block.
    stacked: bool = False
    # For a blocked routine of one time and real arguments: a kernel taking the raw int64
    # datetime64 values (one, or one per point), the ticks of a second and the real arguments
    # as whole flat float32 or float64 arrays, which splits, converts and runs its blocks on
    # threads itself (see _run_datetimes).
    datetime_kernel: Optional[Callable[..., Any]] = None


def with_outputs_in(routine: Routine, name: str, kernel: Callable[..., Any],
                    dtype: Any, datetime_kernel: Optional[Callable[..., Any]] = None) -> Routine:
    """A variant of a routine: another kernel taking and giving ``dtype`` (same arguments,
    outputs of the same names and attributes)."""
    outputs = tuple(Out(o.name, o.core_dims, o.attrs, dtype) for o in routine.outputs)
    return Routine(name, routine.args, outputs, kernel, routine.result, routine.output_sizes,
                   routine.blocked, dtype, routine.stacked, datetime_kernel)


VECTOR = ("xyz",)


def vector(name: str, check: Optional[Callable[[str, str, np.ndarray], None]] = None) -> Arg:
    """A vector argument: core axis of length 3 (its values checked by ``check``, if given)."""
    return Arg(name, (3,), REAL, VECTOR, check=check)


def scalar(name: str, kind: str = REAL, limits: Optional[Tuple[Any, Any, str]] = None,
           nan_passes: bool = False) -> Arg:
    """A scalar argument per element (served within ``limits``, when given; a NaN refused
    with them, or passed as a mask with ``nan_passes``)."""
    return Arg(name, (), kind, limits=limits, nan_passes=nan_passes)


def out(name: str, standard_name: Optional[str], units: str, core: Tuple[str, ...] = (),
        dtype: Any = np.float32) -> Out:
    """An output with its CF attributes (no standard_name where CF has none)."""
    attrs = {"units": units}
    if standard_name:
        attrs = {"standard_name": standard_name, "units": units}
    return Out(name, core, attrs, dtype)


def table_out(variable: Any, core: Tuple[str, ...] = ()) -> Out:
    """An output described by the table of outputs (a ``_schema.OutputVariable``)."""
    return out(variable.name, variable.standard_name, variable.units, core, variable.dtype.type)


# ---------------------------------------------------------------------------
# Optional containers
# ---------------------------------------------------------------------------


def _dask_array():
    try:
        import dask.array as da
    except ImportError as error:  # pragma: no cover - depends on the system
        raise ImportError(
            "geonav: a dask array was given but dask is not installed; "
            "install python3-dask (Debian) to use dask arrays"
        ) from error
    return da


def _xarray():
    try:
        import xarray as xr
    except ImportError as error:  # pragma: no cover - depends on the system
        raise ImportError(
            "geonav: an xarray object was given but xarray is not installed; "
            "install python3-xarray (Debian) to use DataArrays"
        ) from error
    return xr


def _is_xarray(value: Any) -> bool:
    # Nothing can be a DataArray unless xarray has been imported.
    xr = sys.modules.get("xarray")
    return xr is not None and isinstance(value, xr.DataArray)


def _is_dask(value: Any) -> bool:
    # dask's own test, imported only once dask is: dask stays optional, and
    # nothing is a dask collection before it is imported.
    if sys.modules.get("dask") is None:
        return False
    from dask.base import is_dask_collection

    return bool(is_dask_collection(value)) and hasattr(value, "chunks")


# ---------------------------------------------------------------------------
# Checks and conversions
# ---------------------------------------------------------------------------

_KIND_NAMES = {
    "b": "bool",
    "c": "complex",
    "O": "object",
    "U": "string",
    "S": "bytes",
    "V": "structured",
    "M": "datetime64",
    "m": "timedelta64",
}


def _check_dtype(routine: Routine, arg: Arg, dtype: np.dtype) -> None:
    if arg.kind in _TIMES:
        if dtype.kind not in "MO":
            raise TypeError(
                f"{routine.name}: {arg.name} must be numpy.datetime64 or datetime (UTC), "
                f"got dtype {dtype}"
            )
        return
    accepted = "iu" if arg.kind == INTEGER else "fiu"
    if dtype.kind not in accepted:
        what = _KIND_NAMES.get(dtype.kind, "real")
        wanted = "integers" if arg.kind == INTEGER else "real or integer numbers"
        raise TypeError(
            f"{routine.name}: {arg.name} has dtype {dtype} ({what}); give {wanted}"
        )


def _core_text(core: Tuple[Optional[int], ...]) -> str:
    parts = ["..."] + ["n" if size is None else str(size) for size in core]
    return "(" + ", ".join(parts) + ")"


def _check_core(routine: Routine, arg: Arg, shape: Tuple[int, ...]) -> None:
    k = len(arg.core)
    ok = len(shape) >= k and all(
        want is None or got == want for want, got in zip(arg.core, shape[len(shape) - k :])
    )
    if not ok:
        raise ValueError(
            f"{routine.name}: {arg.name} must have shape {_core_text(arg.core)}, got {tuple(shape)}"
        )


def _leading(arg: Arg, shape: Tuple[int, ...]) -> Tuple[int, ...]:
    return tuple(shape[: len(shape) - len(arg.core)])


def _broadcast_leading(routine: Routine, args: Sequence[Arg], shapes: Sequence[Tuple[int, ...]]):
    """The broadcast leading shape; ValueError naming the two arguments that clash."""
    leads = [_leading(arg, shape) for arg, shape in zip(args, shapes)]
    try:
        return tuple(np.broadcast_shapes(*leads))
    except ValueError:
        pass
    for i in range(len(args)):
        for j in range(i):
            try:
                np.broadcast_shapes(leads[j], leads[i])
            except ValueError:
                raise ValueError(
                    f"{routine.name}: {args[i].name} of shape {tuple(shapes[i])} does not "
                    f"broadcast against {args[j].name} of shape {tuple(shapes[j])} "
                    f"(leading shapes {leads[i]} and {leads[j]})"
                ) from None
    raise ValueError(f"{routine.name}: the arguments' leading shapes {leads} do not broadcast")


def cores() -> int:
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # pragma: no cover - not Linux
        return os.cpu_count() or 1


def workers(name: str, value: Any) -> int:
    """Threads asked of a call: ``None`` or 1 for the calling thread alone, n > 1 for n, and
    -1 for every core (-2 all but one, and so on)."""
    if value is None:
        return 1
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name}: workers must be an integer or None, got {value!r}")
    value = int(value)
    if value == 0:
        raise ValueError(f"{name}: workers must not be 0 (1: this thread, -1: every core)")
    if value < 0:
        value = cores() + 1 + value
        if value < 1:
            raise ValueError(f"{name}: workers={value - 1 - cores()} leaves no thread on "
                             f"{cores()} cores")
    return value


def exact(name: str, value: Any) -> bool:
    """The ``exact`` keyword: True or False only."""
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name}: exact must be True or False, got {value!r}")
    return bool(value)


_COMPILED_LIMITS = (np.dtype(np.float32), np.dtype(np.float64))
# Values from which the compiled check of the limits is taken, on the threads of the call.
_COMPILED_LIMITS_SIZE = 1 << 16


def _check_limits(routine: Routine, arg: Arg, array: np.ndarray, workers: int = 1) -> None:
    assert arg.limits is not None
    low, high, what = arg.limits
    # The usual case first: every value within the limits, in one compiled pass over a large
    # C-ordered float array (on the call's threads), else the smallest and the largest value:
    # two passes and no temporary array (a NaN makes the comparisons false and takes the full
    # check below).  On a dask block each numpy pass hands the interpreter lock to the other
    # blocks' threads and back, so that fewer passes are fewer waits.  Only a value outside
    # is looked for, and named, below.
    if (array.size >= _COMPILED_LIMITS_SIZE and array.dtype in _COMPILED_LIMITS
            and array.flags.c_contiguous):
        if _core.within_limits(array, float(low), float(high), arg.nan_passes, workers):
            return
    elif array.dtype.kind in "fiu" and _limits.within(array, low, high):
        return
    bad = ~((array >= low) & (array <= high))  # NaN too
    if arg.nan_passes:
        bad &= ~np.isnan(array)
    if not bad.any():
        return
    flat = int(np.flatnonzero(bad.reshape(-1))[0])
    where = ""
    if array.ndim:
        index = tuple(int(i) for i in np.unravel_index(flat, array.shape))
        where = f" at index {index[0] if len(index) == 1 else index}"
    raise ValueError(
        f"{routine.name}: {arg.name} holds {array.reshape(-1)[flat]}{where}, outside {what}"
    )


def _check_values(routine: Routine, arg: Arg, array: np.ndarray, workers: int = 1) -> None:
    """The argument's values within their limits and its own check (after every argument's
    shape is known good, so that a wrong shape is named before a value); the limits on up
    to ``workers`` threads."""
    if arg.kind in _TIMES:
        return
    if arg.limits is not None:
        _check_limits(routine, arg, array, workers)
    if arg.check is not None:
        arg.check(routine.name, arg.name, array)


def _convert(routine: Routine, arg: Arg, value: Any, cast: bool = True,
             values: bool = True) -> np.ndarray:
    """The argument checked, as an array of the kernel's dtype (``cast``) or its own; its
    values are checked too unless ``values`` is False (the caller checks them later)."""
    if arg.kind == TIME:
        # Every time of the package's routines enters the solar theory.
        array = _time.as_datetime64(value, arg.name, routine.name, served_years=True)
        _check_core(routine, arg, array.shape)
        return array
    if arg.kind == INSTANT:
        array = _time.as_datetime64(value, arg.name, routine.name)
        _check_core(routine, arg, array.shape)
        return array
    array = np.asarray(value)
    _check_dtype(routine, arg, array.dtype)
    _check_core(routine, arg, array.shape)
    if arg.kind == INTEGER:
        if array.size and (array.min() < _INT32.min or array.max() > _INT32.max):
            raise ValueError(f"{routine.name}: {arg.name} holds values outside the 32-bit range")
        if values:
            _check_values(routine, arg, array)
        return array.astype(np.int32, copy=False) if cast else array
    array = array.astype(routine.real_dtype, copy=False) if cast else array
    if values:
        _check_values(routine, arg, array)
    return array


# ---------------------------------------------------------------------------
# numpy
# ---------------------------------------------------------------------------


def _flat(arg: Arg, array: np.ndarray, lead: Tuple[int, ...]) -> np.ndarray:
    """C-ordered copy broadcast to lead + core, with the leading dims flattened.

    A row of vectors given without leading dims stays as it is: one row for
    every element (the kernel sees it by its number of dims).
    """
    core_shape = array.shape[array.ndim - len(arg.core) :]
    if arg.core and arg.core[0] is None and array.ndim == len(arg.core):
        return np.ascontiguousarray(array)
    full = np.broadcast_to(array, lead + core_shape)
    return np.ascontiguousarray(full).reshape((-1,) + core_shape)


def _flat_times(times: np.ndarray, lead: Tuple[int, ...]) -> _time.Split:
    """Year, day and seconds of each element: split first, then broadcast (a time
    shared by many points is split once)."""
    return _time.Split(*(np.ascontiguousarray(np.broadcast_to(part, lead)).reshape(-1)
                         for part in _time.split(times)))


# Points per block of a blocked routine: small enough that a block's
# temporaries are a small part of the outputs of a large call.
BLOCK_POINTS = 1 << 14


def _block_times(raw: np.ndarray, unit: np.dtype) -> Tuple[_time.Split, Optional[np.ndarray]]:
    """The split times of one block of points, each distinct time split once.

    ``raw`` holds the int64 values of the block's datetimes.  Returns the
    times of the points and, when points of one time are not already
    consecutive, the order that makes them so (None otherwise): the kernel
    computes the Sun once per run of one time.
    """
    if raw.size == 0 or raw.min() == raw.max():
        one = _time.split(raw[:1].view(unit))
        return _time.Split(*(np.full(raw.shape, part[0], dtype=part.dtype) if raw.size
                             else part[:0] for part in one)), None
    distinct, inverse = np.unique(raw, return_inverse=True)
    runs = np.count_nonzero(raw[1:] != raw[:-1]) + 1
    order = None if runs == distinct.size else np.argsort(inverse, kind="stable")
    index = inverse if order is None else inverse[order]
    parts = _time.split(distinct.view(unit))
    return _time.Split(*(part[index] for part in parts)), order


# Ticks a second of the datetime64 units the datetime kernels split themselves.
_DATETIME_TICKS = {"s": 1, "ms": 10**3, "us": 10**6, "ns": 10**9}
_COMPILED_REALS = (np.dtype(np.float32), np.dtype(np.float64))


def _run_datetimes(routine: Routine, arrays: Sequence[np.ndarray], lead: Tuple[int, ...],
                   options: Dict[str, Any]) -> Optional[Tuple[np.ndarray, ...]]:
    """The routine's datetime kernel on the whole call, when its arguments suit it: the time
    one instant or one per point, in a unit the kernel splits, and every other argument a
    float32 or float64 array of the points' shape or of one value (the kernel spreads it).
    None otherwise (the blocked path then runs)."""
    if routine.datetime_kernel is None:
        return None
    raw: Optional[np.ndarray] = None
    ticks = 0
    reals: List[np.ndarray] = []
    for arg, array in zip(routine.args, arrays):
        if arg.kind == TIME:
            unit, count = np.datetime_data(array.dtype)
            if count != 1 or unit not in _DATETIME_TICKS or not array.dtype.isnative:
                return None
            if array.size != 1 and array.shape != lead:
                return None
            ticks = _DATETIME_TICKS[unit]
            raw = np.ascontiguousarray(array).reshape(-1).view(np.int64)
        elif (array.shape != lead and array.size != 1) or array.dtype not in _COMPILED_REALS:
            return None
        else:
            reals.append(np.ascontiguousarray(array).reshape(-1))
    if raw is None:
        return None
    return tuple(routine.datetime_kernel(raw, ticks, *reals, **options))


def _run_blocked(routine: Routine, arrays: Sequence[np.ndarray], lead: Tuple[int, ...],
                 options: Dict[str, Any]) -> Tuple[np.ndarray, ...]:
    """The kernel over blocks of the broadcast points, into outputs allocated once."""
    whole = _run_datetimes(routine, arrays, lead, options)
    if whole is not None:
        return whole
    operands: List[np.ndarray] = []
    dtypes: List[Any] = []
    for arg, array in zip(routine.args, arrays):
        if arg.kind == TIME:
            operands.append(array.view(np.int64))
            dtypes.append(np.dtype(np.int64))
        else:
            operands.append(array)
            dtypes.append(np.dtype(np.int32 if arg.kind == INTEGER else routine.real_dtype))
    outs = [np.empty(lead, dtype=out.dtype) for out in routine.outputs]
    op_flags: Any = [["readonly"]] * len(operands) + [["writeonly"]] * len(outs)
    iterator = np.nditer(
        operands + outs,
        flags=["external_loop", "buffered", "zerosize_ok", "refs_ok"],
        op_flags=op_flags,
        op_dtypes=dtypes + [out.dtype for out in outs],
        # A block for each thread asked, which the kernel shares among them.
        casting="same_kind", order="C",
        buffersize=BLOCK_POINTS * min(max(int(options.get("workers") or 1), 1),
                                      os.cpu_count() or 1),
    )
    # A blocked routine takes one time argument at most; the points of a block
    # are put in the order of its times when they are not consecutive already.
    with iterator:
        for block in iterator:
            times, order = None, None
            for arg, array, values in zip(routine.args, arrays, block):
                if arg.kind == TIME:
                    times, order = _block_times(np.asarray(values), array.dtype)
            inputs = [times if arg.kind == TIME
                      else np.ascontiguousarray(values) if order is None else values[order]
                      for arg, values in zip(routine.args, block)]
            results = routine.kernel(*inputs, **options)
            for target, result in zip(block[len(operands):], results):
                if order is None:
                    target[...] = result
                else:
                    target[order] = result
    # Flat, as the other kernels give their outputs: run_numpy gives them their shape.
    return tuple(out.reshape(-1) for out in outs)


def _run_flat(routine: Routine, values: Sequence[Any], options: Dict[str, Any],
              checked: Sequence[bool] = ()) -> Tuple[Tuple[int, ...], Any]:
    """The broadcast leading shape, and the kernel's outputs on the flattened arguments.

    ``checked`` marks the arguments whose values are known good already (on a dask block,
    those that were numpy arrays when the graph was built, checked whole then)."""
    arrays = [_convert(routine, arg, value, cast=not routine.blocked, values=False)
              for arg, value in zip(routine.args, values)]
    lead = _broadcast_leading(routine, routine.args, [a.shape for a in arrays])
    workers = max(int(options.get("workers") or 1), 1)
    for k, (arg, array) in enumerate(zip(routine.args, arrays)):
        if not (k < len(checked) and checked[k]):
            _check_values(routine, arg, array, workers)
    if routine.blocked:
        return lead, _run_blocked(routine, arrays, lead, options)
    flat = [_flat_times(array, lead) if arg.kind == TIME else _flat(arg, array, lead)
            for arg, array in zip(routine.args, arrays)]
    return lead, routine.kernel(*flat, **options)


def run_numpy(routine: Routine, values: Sequence[Any], options: Dict[str, Any],
              checked: Sequence[bool] = ()) -> Tuple[Any, ...]:
    lead, outs = _run_flat(routine, values, options, checked)
    shaped = []
    for out in outs:  # a stacked array iterates over its outputs, each a view
        out = out.reshape(lead + out.shape[1:])
        shaped.append(out[()] if out.ndim == 0 else out)
    return tuple(shaped)


def _block(routine: Routine, options: Dict[str, Any], checked: Tuple[bool, ...],
           *blocks: Any) -> Any:
    """dask's block function: the numpy path on one block of every input (the values of the
    arguments ``checked`` marks not checked again)."""
    outs = tuple(np.asarray(out) for out in run_numpy(routine, blocks, options, checked))
    return outs[0] if len(outs) == 1 else outs


def _stacked_block(routine: Routine, options: Dict[str, Any], checked: Tuple[bool, ...],
                   *blocks: Any) -> np.ndarray:
    """dask's block function of a stacked routine: its outputs in one array, the output axis
    just before the outputs' core axes (a view of the kernel's buffer, no copy)."""
    lead, stacked = _run_flat(routine, blocks, options, checked)
    core = stacked.ndim - 2
    shaped = stacked.reshape(stacked.shape[:1] + lead + stacked.shape[2:])
    return np.moveaxis(shaped, 0, -1 - core)


# ---------------------------------------------------------------------------
# dask
# ---------------------------------------------------------------------------


def _signature(routine: Routine) -> str:
    def dims(core: Sequence[str]) -> str:
        return "(" + ",".join(core) + ")"

    inputs = ",".join(dims(arg.dim_names) for arg in routine.args)
    outputs = ",".join(dims(out.core_dims) for out in routine.outputs)
    return f"{inputs}->{outputs}"


def _check_lazy(routine: Routine, values: Sequence[Any]) -> None:
    """The dtype, shape and value checks of the numpy path, before any graph is built (the
    values of a dask argument are checked in each block)."""
    shapes = []
    converted = []
    for arg, value in zip(routine.args, values):
        if _is_dask(value):
            if any(size != size for size in value.shape):
                raise ValueError(
                    f"{routine.name}: {arg.name} is a dask array of unknown chunk sizes "
                    f"(shape {tuple(value.shape)}, as after indexing with a dask mask); "
                    f"call {arg.name}.compute_chunk_sizes() first, or rechunk it to known sizes"
                )
            _check_dtype(routine, arg, value.dtype)
            if arg.kind in _TIMES and value.dtype.kind != "M":
                raise TypeError(
                    f"{routine.name}: {arg.name} as a dask array must have a datetime64 dtype, "
                    f"got {value.dtype}"
                )
            _check_core(routine, arg, value.shape)
            shapes.append(tuple(value.shape))
        else:
            converted.append((arg, _convert(routine, arg, value, values=False)))
            shapes.append(converted[-1][1].shape)
    known = [tuple(1 if s != s else s for s in shape) for shape in shapes]  # NaN: unknown chunks
    _broadcast_leading(routine, routine.args, known)
    for arg, array in converted:
        _check_values(routine, arg, array)


def _blockwise(da: Any, function: Callable[..., Any], routine: Routine, arrays: Sequence[Any],
               core: Tuple[str, ...], dtype: Any, sizes: Dict[str, int]) -> Any:
    """``function`` on the blocks of the arguments (dask or numpy) as one dask array of the
    broadcast leading dims and the ``core`` dims (``sizes`` gives those no argument has).

    Each block of an argument is whole along its core axes (rechunked so when they are
    split); its leading axes line up with the others' from the right, as numpy broadcasts
    them.  ``blockwise`` directly, as ``apply_gufunc`` would build it but without the
    transposition of every argument (a task per argument and block, before the blocks'
    own tasks, which dask's scheduler then runs one by one on its calling thread).
    """
    laid: List[Any] = []
    for arg, array in zip(routine.args, arrays):
        array = da.asarray(array)
        axes = range(array.ndim - len(arg.core), array.ndim)
        if any(len(array.chunks[axis]) > 1 for axis in axes):
            array = array.rechunk({axis: -1 for axis in axes})
        laid.append(array)
    leading = [array.ndim - len(arg.core) for arg, array in zip(routine.args, laid)]
    width = max(leading, default=0)
    loop = tuple(f".{axis}" for axis in range(width))
    arginds: List[Any] = []
    for arg, array, count in zip(routine.args, laid, leading):
        arginds += [array, loop[width - count:] + tuple(arg.dim_names)]
    index = loop + core
    named = {name for arg in routine.args for name in arg.dim_names}
    new_axes = {name: sizes[name] for name in core if name not in named}
    return da.blockwise(function, index, *arginds, concatenate=True, new_axes=new_axes,
                        dtype=dtype, meta=np.empty((0,) * len(index), dtype))


def run_dask(routine: Routine, values: Sequence[Any], options: Dict[str, Any]) -> Tuple[Any, ...]:
    da = _dask_array()
    _check_lazy(routine, values)
    # The numpy arguments are checked whole above: their blocks are not checked again.
    checked = tuple(not _is_dask(value) for value in values)
    prepared = []
    for arg, value in zip(routine.args, values):
        if _is_dask(value):
            prepared.append(value)
        else:
            prepared.append(_convert(routine, arg, value))
    dtypes = [
        np.dtype(options.get("dtype", np.float32) if out.dtype == OPTION_DTYPE else out.dtype)
        for out in routine.outputs
    ]
    if routine.stacked:
        # One task per block makes all the outputs; each output is a lazy slice of it.
        core = routine.outputs[0].core_dims
        stacked = _blockwise(da, functools.partial(_stacked_block, routine, options, checked),
                             routine, prepared, ("output",) + core, dtypes[0],
                             {**routine.output_sizes, "output": len(routine.outputs)})
        tail = (slice(None),) * len(core)
        return tuple(stacked[(Ellipsis, k) + tail] for k in range(len(routine.outputs)))
    if all(not out.core_dims for out in routine.outputs) and len(routine.outputs) > 1:
        # One task per block makes the outputs, and a task per output takes its own.
        both = _blockwise(da, functools.partial(_block, routine, options, checked), routine,
                          prepared, (), dtypes[0], {})
        return tuple(both.map_blocks(operator.getitem, k, dtype=dtype,
                                     meta=np.empty((0,) * both.ndim, dtype))
                     for k, dtype in enumerate(dtypes))
    outs = da.apply_gufunc(
        functools.partial(_block, routine, options, checked),
        _signature(routine),
        *prepared,
        output_dtypes=dtypes,
        output_sizes=routine.output_sizes,
        allow_rechunk=True,
        vectorize=False,
    )
    if not isinstance(outs, tuple):
        outs = (outs,)
    return tuple(outs)


# ---------------------------------------------------------------------------
# xarray
# ---------------------------------------------------------------------------


def run_xarray(routine: Routine, values: Sequence[Any], options: Dict[str, Any]) -> Tuple[Any, ...]:
    xr = _xarray()
    input_core_dims: List[List[str]] = []
    for arg, value in zip(routine.args, values):
        if _is_xarray(value):
            if value.ndim < len(arg.core):
                _check_core(routine, arg, value.shape)
            input_core_dims.append(list(value.dims[value.ndim - len(arg.core) :]))
        else:
            if np.ndim(value) > len(arg.core):
                raise ValueError(
                    f"{routine.name}: with DataArray arguments, {arg.name} of shape "
                    f"{np.shape(value)} must be a DataArray too (or have no leading dims)"
                )
            input_core_dims.append([])
    output_core_dims = [
        [_output_dim(routine, dim, values) for dim in out.core_dims] for out in routine.outputs
    ]

    def arrays(*data: Any) -> Any:
        outs = apply_arrays(routine, data, options)
        return outs[0] if len(outs) == 1 else outs

    outs = xr.apply_ufunc(
        arrays,
        *values,
        input_core_dims=input_core_dims,
        output_core_dims=output_core_dims,
        dask="allowed",
        keep_attrs=False,
    )
    if not isinstance(outs, tuple):
        outs = (outs,)
    for out, described in zip(outs, routine.outputs):
        out.attrs.update(described.attrs)
        out.name = described.name
    return tuple(outs)


def _output_dim(routine: Routine, dim: str, values: Sequence[Any]) -> str:
    """The xarray name of an output core dim: the name the matching input dim has."""
    for arg, value in zip(routine.args, values):
        if _is_xarray(value) and dim in arg.dim_names:
            position = arg.dim_names.index(dim) - len(arg.dim_names)
            return value.dims[position]
    return XARRAY_DIM_NAMES.get(dim, dim)


# Default xarray names of core dims that no DataArray input names.
XARRAY_DIM_NAMES = {"sample": "x", "xyz": "xyz", "row": "axis", "column": "xyz", "coef": "coef"}


# ---------------------------------------------------------------------------
# The entry point
# ---------------------------------------------------------------------------


def first(value: Any) -> Any:
    """The result of a routine with one output: that output itself."""
    return value

def apply_arrays(routine: Routine, values: Sequence[Any],
                 options: Dict[str, Any]) -> Tuple[Any, ...]:
    if any(_is_dask(value) for value in values):
        return run_dask(routine, values, options)
    return run_numpy(routine, values, options)


def apply(routine: Routine, *values: Any, **options: Any) -> Any:
    """Runs a routine on numpy, dask or xarray inputs; returns its result type."""
    if any(_is_xarray(value) for value in values):
        outs = run_xarray(routine, values, options)
    else:
        outs = apply_arrays(routine, values, options)
    return routine.result(*outs)
