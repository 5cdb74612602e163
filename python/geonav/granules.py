"""Granule files: the NetCDF-4 layout geonav reads, its validation, and a generator.

A granule is the state of the spacecraft at each scan line and the view vectors of the scanner's
samples. The layout is plain NetCDF-4 with CF attributes, so any tool can write it:

=========  ============  =========  ==========================================================
variable   dims          units      meaning
=========  ============  =========  ==========================================================
time       (y)           CF time    UTC of each scan line (``units = "<unit> since <epoch>"``,
                                    decoded to ``datetime64``; ``standard_name = "time"``)
position   (y, xyz)      km         spacecraft position, Earth-fixed (x to longitude 0 on the
                                    equator, z to the north pole)
velocity   (y, xyz)      km s-1     spacecraft velocity relative to the turning Earth,
                                    Earth-fixed
attitude   (y, xyz)      degrees    attitude angles about the sensor's x, y and z axes (roll,
                                    pitch, yaw)
view       (x, xyz)      1          view vector of each sample in the sensor frame
=========  ============  =========  ==========================================================

``y`` is the scan line, ``x`` the sample, ``xyz`` (length 3) the vector component. The numeric
variables may be stored in any real or integer type (geonav converts them to single precision for
the library, rounding once). Accepted spellings of the units: ``km``; ``km s-1``, ``km/s``;
``degrees``, ``degree``, ``deg``; ``1`` or none for ``view``. More variables are allowed; those
on dims ``(y)``, ``(x)`` or ``(y, x)`` are carried through to the geolocation output, and the
global attributes are carried through too.

A granule may carry its orbit as a two-line element set instead of ``position`` and ``velocity``:
the global attributes ``tle_line1`` and ``tle_line2`` (the two 69-character lines), and optionally
``dut1`` (UT1 - UTC, seconds), ``xp`` and ``yp`` (polar motion, arc seconds; each 0 when absent).
:func:`open_granule` then propagates the TLE with :func:`geonav.orbit.from_tle` once per line
``time`` and puts the Earth-fixed states in the dataset as ``position`` and ``velocity`` (float64,
as ``from_tle`` gives them), so that a reader sees one layout. A granule carries one orbit: both
forms, or neither, is refused.

A granule may instead name ancillary files (see :mod:`geonav.ancillary`) in its global attributes:
``orbit_file``, an OEM or SP3 file, with ``orbit_satellite`` (the SP3 satellite; needed when the
file has several), in place of ``position`` and ``velocity``; and ``attitude_file``, an AEM, in
place of ``attitude``. A relative path is taken from the granule's directory. ``dut1``, ``xp``
and ``yp`` are then the Earth's orientation of the turn from an inertial frame. :func:`open_granule`
interpolates the files at each line ``time`` (as the files say, never beyond their records) and
puts ``position``, ``velocity`` (float64) and ``attitude`` (degrees about the orbit frame, the
sensor axes being the body axes) in the dataset. Each file is read once per process, and again
only when its size or modification time changes.

:func:`open_granule` opens a granule lazily and checks this layout, raising :class:`GranuleError`
with the file and the reason when it does not hold. :func:`make_granules` writes realistic
granules: the demo's scene (a circular sun-synchronous orbit 705 km high, inclination 98.2
degrees, descending node at 10:30 local solar time, a nadir-pointing cross-track scanner of 1354
samples from -55 to +55 degrees), with scan lines 300/2030 s apart, so that a granule of 2030
lines covers five minutes, and consecutive granules follow each other in time; or the orbit of
a TLE, and a scanner of one's own (scan angles, :func:`cross_track_views`, or a table of view
vectors, :func:`read_view_table`).
"""

from __future__ import annotations

import os
import re
import threading
from typing import TYPE_CHECKING, Any, Mapping, Optional, Sequence, Union

import numpy as np

from . import _core, _time
from . import orbit as _orbit

if TYPE_CHECKING:
    import xarray

PathLike = Union[str, "os.PathLike[str]"]

__all__ = [
    "GranuleError",
    "TLE_ATTRIBUTES",
    "ORIENTATION_ATTRIBUTES",
    "read_tle_file",
    "tle_granule_dataset",
    "PathLike",
    "GRANULE_LINES",
    "GRANULE_SAMPLES",
    "LINE_INTERVAL_SECONDS",
    "open_granule",
    "DASK_BLOCK_SAMPLES",
    "dask_chunk_lines",
    "granule_dataset",
    "write_granule",
    "demo_node_longitude",
    "demo_orbit_states",
    "demo_view_vectors",
    "make_granule",
    "make_granules",
    "parse_time",
    "cross_track_views",
    "read_view_table",
    "ANCILLARY_ATTRIBUTES",
    "ancillary_files",
    "ancillary_granule_dataset",
]

# A full-size granule: 2030 scan lines of 1354 samples, five minutes of data.
GRANULE_LINES = 2030
GRANULE_SAMPLES = 1354
# The scanner's line period in integer microseconds over a line count: 2030 lines in 300 s.
_GRANULE_MICROSECONDS = 300_000_000
LINE_INTERVAL_SECONDS = _GRANULE_MICROSECONDS / 1e6 / GRANULE_LINES
# The years the library's solar routines serve: a granule's times must lie in them.
FIRST_YEAR = _time.FIRST_YEAR
LAST_YEAR = _time.LAST_YEAR

# The time variable of written granules: whole microseconds since this epoch, in 64-bit integers,
# so that the times read back are exactly the ones written.
_TIME_UNITS = "microseconds since 2000-01-01 00:00:00"
_TIME_EPOCH = np.datetime64("2000-01-01T00:00:00", "us")

# The global attributes of a granule that carries its orbit as a TLE, and those of the Earth's
# orientation that go with it: name, the largest magnitude accepted, and its unit.
TLE_ATTRIBUTES = ("tle_line1", "tle_line2")
# The limits are the package's (geonav.orbit's, the library's), so the reader refuses what
# from_tle and the tool refuse.
ORIENTATION_ATTRIBUTES = {
    "dut1": (_orbit.LARGEST_DUT1, "s"),
    "xp": (_orbit.LARGEST_POLAR_MOTION, "arcsec"),
    "yp": (_orbit.LARGEST_POLAR_MOTION, "arcsec"),
}
# The variables a TLE stands for.
_STATE_VARIABLES = ("position", "velocity")

_VECTOR_DIMS = {
    "position": ("y", "xyz"),
    "velocity": ("y", "xyz"),
    "attitude": ("y", "xyz"),
    "view": ("x", "xyz"),
}
_UNITS = {
    "position": ("km",),
    "velocity": ("km s-1", "km/s", "km s^-1"),
    "attitude": ("degrees", "degree", "deg"),
    "view": ("1", ""),
}
_ATTRIBUTES = {
    "time": {"standard_name": "time", "long_name": "time of the scan line (UTC)"},
    "position": {
        "long_name": "spacecraft position, Earth-fixed",
        "units": "km",
        "comment": "x toward longitude 0 on the equator, y toward 90 degrees east, "
                   "z toward the north pole",
    },
    "velocity": {
        "long_name": "spacecraft velocity relative to the turning Earth, Earth-fixed",
        "units": "km s-1",
    },
    "attitude": {
        "long_name": "attitude angles about the sensor x, y and z axes (roll, pitch, yaw)",
        "units": "degrees",
    },
    "view": {"long_name": "view vector of the sample in the sensor frame", "units": "1"},
}


class GranuleError(Exception):
    """A granule that cannot be read or is not laid out as documented.

    ``path`` is the file, ``reason`` what is wrong; ``str()`` gives both.
    """

    def __init__(self, path: PathLike, reason: str) -> None:
        self.path = os.fspath(path)
        self.reason = reason
        super().__init__(f"{self.path}: {reason}")


def _short(exc):
    """The first line of an exception's message; for an OSError its own words, without the
    errno and the file name (which the caller gives, as text)."""
    if isinstance(exc, OSError) and exc.strerror:
        return str(exc.strerror).strip().splitlines()[0]
    text = str(exc).strip() or type(exc).__name__
    return text.splitlines()[0]


def _has_tle(ds):
    return any(name in ds.attrs for name in TLE_ATTRIBUTES)


def _check_orbit_form(ds, path):
    """One orbit per granule: position and velocity variables, a TLE in two attributes, or an
    orbit file."""
    _check_ancillary_form(ds, path)
    if not _has_tle(ds):
        return
    absent = [name for name in TLE_ATTRIBUTES if name not in ds.attrs]
    if absent:
        present = [name for name in TLE_ATTRIBUTES if name in ds.attrs]
        raise GranuleError(path, f"has the attribute {present[0]} but not {absent[0]}: a TLE "
                                 "needs both lines")
    states = [name for name in _STATE_VARIABLES if name in ds.variables]
    if states:
        raise GranuleError(path, "carries both a TLE (attributes tle_line1, tle_line2) and the "
                                 f"variable(s) {', '.join(states)}: give one orbit")


def _is_dates(values):
    """Whether ``values`` are dates: datetime64, or the cftime dates xarray decodes a CF time
    to when it lies beyond datetime64[ns] (before 1678, after 2262)."""
    if values.dtype.kind == "M":
        return True
    return values.dtype.kind == "O" and values.size > 0 and all(
        hasattr(t, "year") and hasattr(t, "isoformat") for t in values.ravel())


def _check_years(values, path):
    """GranuleError unless every scan line's time lies in the years the solar routines serve."""
    if values.dtype.kind == "M":
        known = values[~np.isnat(values)]
        years = known.astype("datetime64[Y]").astype(np.int64) + 1970
        ends = [str(t.astype("datetime64[us]")) + "Z" for t in known[[0, -1]]] \
            if known.size else []
    else:
        dates = list(values.ravel())
        years = np.array([t.year for t in dates])
        ends = [dates[0].isoformat() + "Z", dates[-1].isoformat() + "Z"]
    if years.size and (years.min() < FIRST_YEAR or years.max() > LAST_YEAR):
        raise GranuleError(path, f"time runs from {ends[0]} to {ends[1]}, outside the years "
                                 f"{FIRST_YEAR}..{LAST_YEAR}")


def _check_layout(ds, path):
    _check_orbit_form(ds, path)
    tle = _has_tle(ds) or _ORBIT_FILE in ds.attrs
    wanted = [name for name in ("time", *_VECTOR_DIMS) if not (tle and name in _STATE_VARIABLES)
              and not (name == "attitude" and _ATTITUDE_FILE in ds.attrs)]
    missing = [name for name in wanted if name not in ds.variables]
    if missing:
        reason = "missing variable(s) " + ", ".join(missing)
        if set(missing) & set(_STATE_VARIABLES):
            reason += ("; a granule without position and velocity carries a TLE in the global "
                       "attributes tle_line1 and tle_line2")
        raise GranuleError(path, reason)
    if ds["time"].dims != ("y",):
        raise GranuleError(path, f"time has dims {ds['time'].dims}, expected ('y',)")
    times = ds["time"].values
    if not _is_dates(times):
        raise GranuleError(
            path,
            f"time is not a CF time (dtype {ds['time'].dtype}, units "
            f"{ds['time'].attrs.get('units', ds['time'].encoding.get('units'))!r}); expected units "
            "'<unit> since <epoch>'",
        )
    _check_years(times, path)
    for name, dims in _VECTOR_DIMS.items():
        if name not in wanted:
            continue
        var = ds[name]
        if var.dims != dims:
            raise GranuleError(path, f"{name} has dims {var.dims}, expected {dims}")
        if var.dtype.kind not in "fiu":
            raise GranuleError(
                path, f"{name} has dtype {var.dtype}, expected a real or integer type")
        units = str(var.attrs.get("units", "")).strip()
        if units not in _UNITS[name]:
            raise GranuleError(
                path, f"{name} is in units {units!r}, expected {_UNITS[name][0]!r}"
            )
    if ds.sizes["xyz"] != 3:
        raise GranuleError(path, f"dimension xyz has length {ds.sizes['xyz']}, expected 3")
    if ds.sizes["y"] == 0:
        raise GranuleError(path, "no scan lines (dimension y has length 0)")
    if ds.sizes["x"] == 0:
        raise GranuleError(path, "no samples (dimension x has length 0)")


# The fewest samples in a block of the dask arrays that open_granule makes: about 50 ms of
# geolocation on a core, so that dask's cost per task (a few ms for a block's tasks) stays a
# small part of it. Blocks of 128 lines of 1354 samples ran at half the speed of 512 on 15 threads.
DASK_BLOCK_SAMPLES = 1 << 19


def dask_chunk_lines(samples: int) -> int:
    """Scan lines per dask block for lines of ``samples`` samples: at least
    :data:`DASK_BLOCK_SAMPLES` samples a block (387 lines of 1354 samples)."""
    return max(1, -(-DASK_BLOCK_SAMPLES // max(int(samples), 1)))


def open_granule(path: PathLike, chunks: Any = None) -> "xarray.Dataset":
    """Open a granule lazily and check its layout.

    Parameters
    ----------
    path : str or os.PathLike
        A NetCDF-4 granule in the layout of this module.
    chunks : None, "auto", int or mapping, optional
        None (the default): numpy-backed variables, read when indexed. ``"auto"``: dask arrays in
        blocks of whole scan lines, :func:`dask_chunk_lines` of them (large enough that
        :func:`geonav.locate` on them spends its time geolocating, not scheduling); an int: that
        many lines a block; a mapping: xarray's ``chunks``.

    Returns
    -------
    xarray.Dataset
        The granule, times decoded to ``datetime64``; the arrays are read when indexed. For a
        granule that carries a TLE, ``position`` and ``velocity`` are propagated here (one SGP4
        state per line time, :func:`geonav.orbit.from_tle`) and held in memory. The caller
        closes it.

    Raises
    ------
    GranuleError
        When the file cannot be opened (missing, unreadable, truncated, not NetCDF), does not
        follow the layout, or carries a TLE that cannot be propagated (malformed, or SGP4 fails
        at a line's time) or Earth-orientation attributes that are not numbers in range; the
        message names the file and the reason.
    """
    import xarray as xr

    path = os.fspath(path)
    if not os.path.exists(path):
        raise GranuleError(path, "no such file")
    if isinstance(chunks, (int, np.integer)) and not isinstance(chunks, bool):
        if chunks < 1:
            raise ValueError(f"chunks must be at least 1 line, got {chunks}")
        chunks = {"y": int(chunks)}
    elif chunks is not None and chunks != "auto" and not isinstance(chunks, Mapping):
        raise TypeError(f"chunks must be None, 'auto', a number of lines or a mapping, "
                        f"got {chunks!r}")
    try:
        ds = xr.open_dataset(path, engine="netcdf4", cache=False)
    except Exception as exc:  # netCDF4 and HDF5 say what is wrong in the message
        raise GranuleError(path, "cannot open as NetCDF: " + _short(exc)) from exc
    try:
        _check_layout(ds, path)
        if _has_tle(ds):
            ds = _with_tle_states(ds, path)
        if _ORBIT_FILE in ds.attrs or _ATTITUDE_FILE in ds.attrs:
            ds = _with_ancillary_states(ds, path)
        if chunks == "auto":
            chunks = {"y": dask_chunk_lines(ds.sizes["x"])}
        if chunks is not None:
            ds = ds.chunk(chunks)
    except BaseException:
        ds.close()
        raise
    return ds


def _by_line(error: ValueError) -> str:
    """A message of from_tle as a granule's reader says it: the time of index k is scan line k."""
    return re.sub(r"\btimes\[(\d+)\]", r"scan line \1", str(error))


def _orientation(ds, path):
    """dut1, xp and yp of a TLE granule: finite real numbers within their limits, 0 if absent."""
    values = {}
    for name, (largest, unit) in ORIENTATION_ATTRIBUTES.items():
        raw = ds.attrs.get(name, 0.0)
        array = np.asarray(raw)
        if array.size != 1 or array.dtype.kind not in "fiu":
            raise GranuleError(path, f"attribute {name} is {raw!r}, expected one number ({unit})")
        value = float(array.reshape(()))
        if not np.isfinite(value) or abs(value) > largest:
            raise GranuleError(path, f"attribute {name} is {value!r}, outside -{largest}..{largest} "
                                     f"{unit}")
        values[name] = value
    return values


def _tle_line(ds, path, name):
    line = ds.attrs[name]
    if not isinstance(line, str):
        raise GranuleError(path, f"attribute {name} is {line!r}, expected the text of a TLE line")
    return line


def _with_tle_states(ds, path):
    """The dataset with position and velocity propagated from its TLE at each line time."""
    line1 = _tle_line(ds, path, "tle_line1")
    line2 = _tle_line(ds, path, "tle_line2")
    try:
        tle = _orbit.Tle(line1, line2)
    except ValueError as exc:
        raise GranuleError(path, f"cannot propagate the TLE (tle_line1, tle_line2): {exc}") \
            from None
    orientation = _orientation(ds, path)
    try:
        times = ds["time"].values
    except Exception as exc:
        raise GranuleError(path, f"cannot read time: {_short(exc)}") from exc
    if np.isnat(times).any():
        raise GranuleError(path, f"time is missing at line {int(np.flatnonzero(np.isnat(times))[0])}")
    try:
        state = _orbit.from_tle(tle, times, **orientation)
    except ValueError as exc:
        raise GranuleError(path, "cannot propagate the TLE (tle_line1, tle_line2): "
                                 + _by_line(exc)) from None
    ds["position"] = (("y", "xyz"), state.pos, dict(_ATTRIBUTES["position"]))
    ds["velocity"] = (("y", "xyz"), state.vel, dict(_ATTRIBUTES["velocity"]))
    return ds


def read_tle_file(path: PathLike) -> "_orbit.Tle":
    """The one element set of a text file (see :meth:`geonav.orbit.Tle.read`).

    The file holds the element set's two lines, optionally after a line with the satellite's
    name (the three-line form); blank lines are ignored.

    Raises
    ------
    ValueError
        With the file and the reason: it cannot be read, holds no element set or more than one,
        or its lines are not a TLE (the line that is wrong is named).
    """
    sets = _orbit.Tle.read(path)
    if len(sets) != 1:
        raise ValueError(f"{os.fspath(path)}: expected one element set (two lines, or three "
                         f"with a name line first), got {len(sets)}")
    return sets[0]


def granule_dataset(time: Any, position: Any, velocity: Any, attitude: Any, view: Any,
                    attrs: Optional[Mapping[str, Any]] = None) -> "xarray.Dataset":
    """A granule as an ``xarray.Dataset`` in the documented layout, with its CF attributes.

    Parameters
    ----------
    time : array of datetime64, shape (lines,)
        UTC of each scan line (kept to the microsecond when written by :func:`write_granule`).
    position, velocity : arrays, shape (lines, 3)
        Earth-fixed spacecraft position (km) and velocity (km/s).
    attitude : array, shape (lines, 3)
        Attitude angles about x, y and z, degrees.
    view : array, shape (samples, 3)
        Sensor-frame view vector of each sample.
    attrs : dict, optional
        Global attributes (``Conventions`` is set to CF-1.8 unless given).

    Returns
    -------
    xarray.Dataset
    """
    import xarray as xr

    time = np.asarray(time, dtype="datetime64[us]")
    data = {
        "position": (("y", "xyz"), np.asarray(position)),
        "velocity": (("y", "xyz"), np.asarray(velocity)),
        "attitude": (("y", "xyz"), np.asarray(attitude)),
        "view": (("x", "xyz"), np.asarray(view)),
    }
    ds = xr.Dataset(
        {name: (dims, values, dict(_ATTRIBUTES[name])) for name, (dims, values) in data.items()},
        coords={"time": ("y", time.astype("datetime64[ns]"), dict(_ATTRIBUTES["time"]))},
        attrs={"Conventions": "CF-1.8", **(attrs or {})},
    )
    return ds


def tle_granule_dataset(time: Any, line1: str, line2: str, attitude: Any, view: Any,
                        attrs: Optional[Mapping[str, Any]] = None) -> "xarray.Dataset":
    """A granule that carries its orbit as a TLE: line times, attitude and view vectors.

    Parameters
    ----------
    time : array of datetime64, shape (lines,)
        UTC of each scan line.
    line1, line2 : str
        The element set, stored as the global attributes ``tle_line1`` and ``tle_line2``.
    attitude : array, shape (lines, 3)
        Attitude angles about x, y and z, degrees.
    view : array, shape (samples, 3)
        Sensor-frame view vector of each sample.
    attrs : dict, optional
        More global attributes, such as ``dut1``, ``xp`` and ``yp``.

    Returns
    -------
    xarray.Dataset
        Without ``position`` and ``velocity``: :func:`open_granule` propagates them.
    """
    lines = len(np.asarray(time))
    ds = granule_dataset(time, np.zeros((lines, 3)), np.zeros((lines, 3)), attitude, view,
                         {**(attrs or {}), "tle_line1": line1, "tle_line2": line2})
    return ds.drop_vars(list(_STATE_VARIABLES))


def write_granule(ds: "xarray.Dataset", path: PathLike) -> None:
    """Write a granule dataset to ``path`` as NetCDF-4, times as 64-bit integer microseconds.

    The file is written under a temporary name beside ``path`` and renamed when complete.
    """
    path = os.fspath(path)
    encoding: "dict[str, dict[str, Any]]" = {}
    if "time" in ds.variables and np.issubdtype(ds["time"].dtype, np.datetime64):
        encoding["time"] = {"units": _TIME_UNITS, "calendar": "standard", "dtype": "int64"}
    for name in _VECTOR_DIMS:
        if name in ds.variables:
            encoding[name] = {"zlib": True, "complevel": 1, "_FillValue": None}
    partial = path + ".part"
    try:
        ds.to_netcdf(partial, format="NETCDF4", engine="netcdf4", encoding=encoding)
        os.replace(partial, path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def demo_node_longitude(node_time: Any) -> float:
    """Longitude (degrees east) of the demo orbit's descending node crossed at ``node_time``.

    The crossing is at 10:30 local apparent solar time: 1.5 hours (22.5 degrees) west of the
    subsolar meridian of the library's Earth-fixed Sun (single precision) at that instant.
    """
    year, day, seconds = _time.split(np.asarray(np.datetime64(node_time, "us")))
    return _core.demo_node_longitude(int(year), int(day), float(seconds))


def demo_orbit_states(offsets: Sequence[float],
                      node_longitude: float) -> "tuple[np.ndarray, np.ndarray]":
    """Earth-fixed states of the demo orbit ``offsets`` seconds after its descending node.

    Parameters
    ----------
    offsets : sequence of float
        Seconds after the descending-node crossing (negative: before it).
    node_longitude : float
        Longitude of the descending node at the crossing, degrees east.

    Returns
    -------
    (position, velocity) : float64 arrays of shape (len(offsets), 3), km and km/s, Earth-fixed,
    the velocity relative to the turning Earth.
    """
    seconds = np.ascontiguousarray(np.asarray(offsets, dtype=np.float64).reshape(-1))
    return _core.demo_orbit_states(seconds, float(node_longitude))


def demo_view_vectors(samples: int = GRANULE_SAMPLES) -> np.ndarray:
    """View vectors (float32, shape (samples, 3)) of the demo's cross-track scanner.

    Sample ``j`` turns the nadir by the scan angle -55 + 110 j / (samples - 1) degrees about the
    sensor's x axis (the flight direction): (0, sin, cos), computed in double and rounded once.
    The scanner of the tool's demo, from the compiled module.
    """
    if samples < 2:
        raise ValueError(f"samples must be at least 2, got {samples}")
    return _core.demo_view_vectors(int(samples))


def cross_track_views(samples: int, first: float, last: float) -> np.ndarray:
    """View vectors (float32, shape (samples, 3)) of a cross-track scanner of one's own.

    Sample ``j`` looks at the scan angle ``first + (last - first) j / (samples - 1)`` degrees
    (in double; positive to the right of the direction of flight), through
    :func:`geonav.scan.cross_track`. ``first`` and ``last`` are the first and last samples'
    angles, any finite numbers (a scan from right to left has ``first > last``).
    """
    from .scan import cross_track

    if samples < 2:
        raise ValueError(f"samples must be at least 2, got {samples}")
    ends = np.array([first, last], dtype=np.float64)
    if not np.isfinite(ends).all():
        raise ValueError(f"the scan angles must be finite numbers of degrees, got {first}, {last}")
    return np.asarray(cross_track(np.linspace(ends[0], ends[1], int(samples))))


def _view_rows(path):
    """The rows of a text table of view vectors: three numbers a line, separated by spaces or
    commas; ``#`` starts a comment, blank lines are skipped."""
    rows, lines = [], []
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as exc:
        raise ValueError(f"{path}: cannot read: {_short(exc)}") from None
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split("#", 1)[0].replace(",", " ").split()
        if not fields:
            continue
        try:
            values = [float(field) for field in fields]
        except ValueError:
            values = []
        if len(values) != 3:
            raise ValueError(f"{path}:{number}: expected three numbers (x, y, z of a view "
                             f"vector), got {line.strip()!r}")
        rows.append(values)
        lines.append(number)
    return np.array(rows, dtype=np.float64).reshape(-1, 3), lines


def read_view_table(path: PathLike) -> np.ndarray:
    """The sensor-frame view vectors of a scanner from a file, float32 of shape (samples, 3).

    ``path`` is a NumPy ``.npy`` file of one real array of shape (samples, 3), or a text table of
    three numbers a line (x, y, z of each sample's view vector, in sample order; spaces or commas
    between them, ``#`` comments). The vectors are in the frame of :func:`geonav.locate` (z
    toward nadir, y to the right of the direction of flight) and need not be of unit length.

    Raises
    ------
    ValueError
        With the file (and the line of a text table) and the reason: it cannot be read, is not a
        table of three columns, holds no row, or a vector that is not finite or is zero.
    """
    path = os.fspath(path)
    if path.endswith(".npy"):
        try:
            table = np.load(path, allow_pickle=False)
        except (OSError, ValueError, EOFError) as exc:
            raise ValueError(f"{path}: cannot read as a .npy array: {_short(exc)}") from None
        if table.dtype.kind not in "fiu":
            raise ValueError(f"{path}: holds an array of dtype {table.dtype}, expected real "
                             "numbers")
        if table.ndim != 2 or table.shape[1:] != (3,):
            raise ValueError(f"{path}: holds an array of shape {table.shape}, expected "
                             "(samples, 3)")
        table = table.astype(np.float64)
        lines = None
    else:
        table, lines = _view_rows(path)
    if table.shape[0] == 0:
        raise ValueError(f"{path}: holds no view vector")
    for index, row in enumerate(table):
        where = f"{path}:{lines[index]}" if lines is not None else f"{path}: row {index}"
        if not np.isfinite(row).all():
            raise ValueError(f"{where}: the view vector {tuple(row)} is not finite")
        if not row.any():
            raise ValueError(f"{where}: the view vector is zero")
    return table.astype(np.float32)


def _scanner(samples, scan_angles, view):
    """The view vectors of make_granules's scanner, and the words that describe it."""
    if view is not None and scan_angles is not None:
        raise ValueError("give the scanner's view vectors or its scan angles, not both")
    if view is not None:
        view = np.asarray(view)
        if view.ndim != 2 or view.shape[1:] != (3,) or view.shape[0] < 1:
            raise ValueError(f"view must have shape (samples, 3), got {view.shape}")
        if view.dtype.kind not in "fiu":
            raise ValueError(f"view must hold real numbers, got dtype {view.dtype}")
        return (view.astype(np.float32),
                f"scanner of {view.shape[0]} samples given by their view vectors")
    if samples < 2:
        raise ValueError(f"samples must be at least 2, got {samples}")
    if scan_angles is not None:
        first, last = scan_angles
        return (cross_track_views(samples, first, last),
                f"cross-track scanner of {samples} samples from {float(first):g} to "
                f"{float(last):g} degrees")
    return (demo_view_vectors(samples),
            f"nadir-pointing cross-track scanner of {samples} samples from -55 to +55 degrees")


# The demo's orbit, in the source attribute of its granules.
_DEMO_ORBIT = ("circular sun-synchronous orbit 705 km high, inclination 98.2 degrees, descending "
               "node at 10:30 local solar time")


def _microseconds(time):
    return int((np.datetime64(time, "us") - _TIME_EPOCH) // np.timedelta64(1, "us"))


def make_granule(times: Any, node_time: Any, node_longitude: float, samples: int = GRANULE_SAMPLES,
                 attrs: Optional[Mapping[str, Any]] = None,
                 view: Any = None) -> "xarray.Dataset":
    """One demo granule: lines at ``times`` of the demo orbit crossing its node at ``node_time``.

    Parameters
    ----------
    times : array of datetime64, shape (lines,)
        UTC of each scan line (whole microseconds).
    node_time : datetime64
        UTC of the orbit's descending-node crossing.
    node_longitude : float
        Longitude of that crossing, degrees east (see :func:`demo_node_longitude`).
    samples : int
        Samples per line of the demo's scanner, spread over -55 to +55 degrees.
    attrs : dict, optional
        Extra global attributes.
    view : array, shape (samples, 3), optional
        The view vectors of a scanner of one's own, in place of the demo's (``samples`` is then
        theirs).

    Returns
    -------
    xarray.Dataset in the documented layout; nadir pointing (zero attitude).
    """
    times = np.asarray(times, dtype="datetime64[us]")
    node_us = _microseconds(node_time)
    offsets = [(_microseconds(t) - node_us) / 1e6 for t in times]
    position, velocity = demo_orbit_states(offsets, node_longitude)
    attitude = np.zeros((len(times), 3))
    view, scanner = _scanner(samples, None, view)
    info = {
        "title": "geonav demo granule",
        "source": f"geonav make-granules: {_DEMO_ORBIT}; {scanner}",
        "descending_node_time": str(np.datetime64(node_time, "us")) + "Z",
        "descending_node_longitude": float(node_longitude),
        "time_coverage_start": str(times[0]) + "Z",
        "time_coverage_end": str(times[-1]) + "Z",
    }
    info.update(attrs or {})
    return granule_dataset(times, position, velocity, attitude, view, info)


def parse_time(text: str) -> np.datetime64:
    """An ISO UTC time (``YYYY-MM-DDThh:mm[:ss[.ffffff]]``, optional ``Z``), ``datetime64[us]``."""
    text = str(text).strip()
    if text[-1:] in ("Z", "z"):
        text = text[:-1]
    try:
        value = np.datetime64(text, "us")
    except ValueError:
        value = None
    if value is None or np.isnat(value) or "T" not in text.upper():
        raise ValueError(f"not an ISO time: {text!r} (expected YYYY-MM-DDThh:mm[:ss], UTC)")
    _time.check_years(value, "the time", "make-granules")
    return value


_DEMO_START = "2024-06-21T10:30:00"


def _tle_epoch(tle: "_orbit.Tle") -> np.datetime64:
    """The epoch of an element set, UTC, to the whole second below it."""
    whole, fraction = tle.epoch_jd
    days = (whole - _time.JD_UNIX_EPOCH) + fraction
    return np.datetime64(int(np.floor(days * 86400.0)), "s").astype("datetime64[us]")


def make_granules(count: int, out_dir: PathLike, lines: int = GRANULE_LINES,
                  samples: int = GRANULE_SAMPLES, start: Any = None,
                  tle: "Optional[_orbit.Tle | tuple[str, str]]" = None,
                  scan_angles: "Optional[tuple[float, float]]" = None,
                  view: Any = None, orbit_file: Optional[PathLike] = None,
                  attitude_file: Optional[PathLike] = None,
                  satellite: Optional[str] = None) -> "list[str]":
    """Write ``count`` consecutive demo granules into ``out_dir``; return their paths.

    Granule ``k`` holds lines ``k * lines`` to ``(k + 1) * lines - 1`` of one pass, line ``i`` at
    ``start + i * 300/2030 s`` (in whole microseconds). Without ``tle``, the orbit is the demo's
    and crosses its descending node at the middle of the first granule, at 10:30 local solar time
    (``start`` defaults to 2024-06-21T10:30:00). With ``tle`` (its two lines), the granules carry
    that element set (a :class:`geonav.orbit.Tle`, or its two lines) instead of position and
    velocity (see :func:`tle_granule_dataset`), with the
    demo's scanner, and ``start`` defaults to the TLE's epoch (to the second). Files are named
    ``geonav_demo_<start of the granule, YYYYmmddTHHMMSS.fff>.nc``.

    The scanner is the demo's, ``samples`` samples from -55 to +55 degrees, unless one of one's
    own is given, with either orbit: ``scan_angles`` (first, last), the scan angles in degrees of
    the first and last of ``samples`` samples of a cross-track scanner
    (:func:`cross_track_views`), or ``view``, the sensor-frame view vectors of every sample, an
    array of shape (samples, 3) (such as :func:`read_view_table` reads; ``samples`` is then
    theirs), stored as float32.

    With ``orbit_file`` (an OEM or SP3 file; ``satellite`` names the SP3 satellite when it has
    several) the granules name that file instead of carrying position and velocity, and with
    ``attitude_file`` (an AEM) that file instead of the zero attitude (see
    :func:`ancillary_granule_dataset`; the names are stored as absolute paths); ``start``
    defaults to the orbit file's first record, and every line must lie within the files'
    records.

    Raises
    ------
    ValueError
        For counts below 1, a scanner that cannot be made (both ``scan_angles`` and ``view``,
        angles that are not finite, a view array not of shape (samples, 3)), or a TLE that is
        malformed or that SGP4 cannot propagate over the granules' times (nothing is written
        then).
    """
    if count < 1:
        raise ValueError(f"the number of granules must be at least 1, got {count}")
    if lines < 1:
        raise ValueError(f"lines must be at least 1, got {lines}")
    view, scanner = _scanner(samples, scan_angles, view)
    if orbit_file is not None and tle is not None:
        raise ValueError("give a TLE or an orbit file, not both")
    if orbit_file is None and (attitude_file is not None or satellite is not None):
        raise ValueError("an attitude file or a satellite goes with an orbit file")
    if orbit_file is not None and start is None:
        try:
            start = _ancillary_start(orbit_file)
        except (OSError, ValueError) as exc:
            raise ValueError(f"{os.fspath(orbit_file)}: {_short(exc)}") from None
    if tle is not None:
        if not isinstance(tle, _orbit.Tle):
            tle = _orbit.Tle(*tle)
        line1, line2 = tle.line1, tle.line2
        if start is None:
            start = _tle_epoch(tle)
    if start is None:
        start = _DEMO_START
    start = parse_time(start) if isinstance(start, str) else np.datetime64(start, "us")
    index = np.arange(count * lines, dtype=np.int64)
    all_times = start + (index * _GRANULE_MICROSECONDS // GRANULE_LINES).astype("timedelta64[us]")
    _time.check_years(all_times[[0, -1]], "the times of the first and last lines",
                      "make_granules")
    if tle is not None:
        # Every line must propagate before any file is written.
        try:
            _orbit.from_tle(tle, all_times)
        except ValueError as exc:
            raise ValueError("the TLE does not propagate over the granules' times: "
                             + _by_line(exc)) from None
    elif orbit_file is not None:
        _check_ancillary_times(all_times, orbit_file, attitude_file, satellite)
    else:
        middle = ((lines - 1) * _GRANULE_MICROSECONDS) // (2 * GRANULE_LINES)
        node_time = start + np.timedelta64(middle, "us")
        node_lon = demo_node_longitude(node_time)
    os.makedirs(out_dir, exist_ok=True)
    paths = []
    for k in range(count):
        times = all_times[k * lines:(k + 1) * lines]
        stamp = str(times[0].astype("datetime64[ms]")).replace("-", "").replace(":", "")
        path = os.path.join(out_dir, f"geonav_demo_{stamp}.nc")
        if orbit_file is not None:
            ds = ancillary_granule_dataset(
                times, os.path.abspath(orbit_file), view,
                attitude_file=None if attitude_file is None else os.path.abspath(attitude_file),
                satellite=satellite, attrs=_ancillary_info(times, scanner))
        elif tle is not None:
            ds = tle_granule_dataset(times, line1, line2, np.zeros((lines, 3)), view,
                                     _tle_info(times, scanner))
        else:
            ds = make_granule(times, node_time, node_lon, attrs=_scanner_info(scanner),
                              view=view)
        write_granule(ds, path)
        paths.append(path)
    return paths


def _scanner_info(scanner):
    """The source attribute of a demo-orbit granule with the words of its scanner."""
    return {"source": f"geonav make-granules: {_DEMO_ORBIT}; {scanner}"}


def _ancillary_info(times, scanner):
    return {
        "title": "geonav demo granule from ancillary files",
        "source": ("geonav make-granules --orbit-file: the orbit (and attitude) of the files in "
                   f"orbit_file (and attitude_file); {scanner}"),
        "time_coverage_start": str(times[0]) + "Z",
        "time_coverage_end": str(times[-1]) + "Z",
    }


def _tle_info(times, scanner):
    return {
        "title": "geonav demo granule from a TLE",
        "source": (
            "geonav make-granules --tle: the orbit of the element set in tle_line1 and "
            f"tle_line2; {scanner}"
        ),
        "time_coverage_start": str(times[0]) + "Z",
        "time_coverage_end": str(times[-1]) + "Z",
    }


# ---------------------------------------------------------------------------
# Granules that name ancillary files for their orbit and attitude
# ---------------------------------------------------------------------------

_ORBIT_FILE = "orbit_file"
_ORBIT_SATELLITE = "orbit_satellite"
_ATTITUDE_FILE = "attitude_file"
# The global attributes of a granule that names its orbit (an OEM or SP3 file, and the SP3
# satellite) and attitude (an AEM file).
ANCILLARY_ATTRIBUTES = (_ORBIT_FILE, _ORBIT_SATELLITE, _ATTITUDE_FILE)

# The files read by this process: (absolute path, size, modification time) -> the object read.
_READ_FILES: "dict[tuple[str, int, int], tuple[str, Any]]" = {}
_READ_LOCK = threading.Lock()


def _check_ancillary_form(ds, path):
    """The ancillary attributes: text naming files, and never beside the form they replace."""
    for name in ANCILLARY_ATTRIBUTES:
        if name in ds.attrs and not isinstance(ds.attrs[name], str):
            wanted = "a satellite identifier" if name == _ORBIT_SATELLITE else "the name of a file"
            raise GranuleError(path, f"attribute {name} is {ds.attrs[name]!r}, expected {wanted}")
    if _ORBIT_SATELLITE in ds.attrs and _ORBIT_FILE not in ds.attrs:
        raise GranuleError(path, "has the attribute orbit_satellite but no orbit_file")
    if _ORBIT_FILE in ds.attrs:
        if _has_tle(ds):
            raise GranuleError(path, "carries both a TLE (attributes tle_line1, tle_line2) and an "
                                     "orbit_file: give one orbit")
        states = [name for name in _STATE_VARIABLES if name in ds.variables]
        if states:
            raise GranuleError(path, "names an orbit_file and carries the variable(s) "
                                     f"{', '.join(states)}: give one orbit")
    if _ATTITUDE_FILE in ds.attrs and "attitude" in ds.variables:
        raise GranuleError(path, "names an attitude_file and carries the variable attitude: "
                                 "give one attitude")


def _resolve(granule, name):
    """An ancillary file's path: as given when absolute, else from the granule's directory."""
    if os.path.isabs(name):
        return name
    return os.path.join(os.path.dirname(os.path.abspath(os.fspath(granule))), name)


def ancillary_files(path: PathLike) -> "list[str]":
    """The absolute paths of the ancillary files a granule names (orbit, then attitude), read
    from its global attributes alone; [] for none, or for a file that cannot be read."""
    import netCDF4
    import stat

    try:
        if not stat.S_ISREG(os.stat(path).st_mode):  # a FIFO would block the open
            return []
        with netCDF4.Dataset(os.fspath(path), "r") as ds:
            attrs = {name: ds.getncattr(name) for name in (_ORBIT_FILE, _ATTITUDE_FILE)
                     if name in ds.ncattrs()}
    except Exception:
        return []
    return [_resolve(path, str(attrs[name])) for name in (_ORBIT_FILE, _ATTITUDE_FILE)
            if name in attrs]


def _kind_of(file):
    """"oem", "aem" or "sp3" from the first bytes of a file."""
    with open(file, "rb") as f:
        start = f.read(256).lstrip()
    if start.startswith(b"CCSDS_OEM_VERS"):
        return "oem"
    if start.startswith(b"CCSDS_AEM_VERS"):
        return "aem"
    if start[:2] in (b"#c", b"#d"):
        return "sp3"
    raise ValueError("is not an OEM, AEM or SP3 file (it starts with neither CCSDS_OEM_VERS, "
                     "CCSDS_AEM_VERS nor #c or #d)")


def _read_ancillary(file, kinds):
    """The object of an ancillary file of one of ``kinds``, read once per process while its size
    and modification time stay the same (the lock held over the read, so that threads of one
    worker never read a file twice)."""
    from . import ancillary

    info = os.stat(file)
    key = (os.path.abspath(file), info.st_size, info.st_mtime_ns)
    with _READ_LOCK:
        kind, value = _READ_FILES.get(key, (None, None))
        if kind is None:
            kind = _kind_of(file)
        if kind not in kinds:
            raise ValueError(f"is an {kind.upper()} file, expected "
                             f"{' or '.join(k.upper() for k in kinds)}")
        if value is None:
            read = {"oem": ancillary.read_oem, "aem": ancillary.read_aem,
                    "sp3": ancillary.read_sp3}[kind]
            value = read(file)
            for old in [k for k in _READ_FILES if k[0] == key[0]]:
                del _READ_FILES[old]
            _READ_FILES[key] = (kind, value)
        return value


def _file_error(path, attribute, file, exc):
    text = _short(exc)
    if not text.startswith(file):
        text = f"{file}: {text}"
    return GranuleError(path, f"{attribute}: {text}")


def _orbit_states(ds, path, times, eop):
    from . import ancillary

    name = ds.attrs[_ORBIT_FILE]
    file = _resolve(path, name)
    try:
        source = _read_ancillary(file, ("oem", "sp3"))
        if isinstance(source, ancillary.SP3):
            satellite = ds.attrs.get(_ORBIT_SATELLITE)
            if satellite is None:
                if len(source.satellites) != 1:
                    raise ValueError(f"holds {len(source.satellites)} satellites: name one in "
                                     "the attribute orbit_satellite")
                satellite = source.satellites[0]
            return source.states(satellite, times)
        return source.states(times, eop=eop)
    except (OSError, ValueError) as exc:
        raise _file_error(path, _ORBIT_FILE, file, exc) from None


def _with_ancillary_states(ds, path):
    """The dataset with position, velocity and attitude from the files it names."""
    orientation = _orientation(ds, path)
    try:
        times = ds["time"].values
    except Exception as exc:
        raise GranuleError(path, f"cannot read time: {_short(exc)}") from exc
    if np.isnat(times).any():
        raise GranuleError(path, f"time is missing at line {int(np.flatnonzero(np.isnat(times))[0])}")
    if _ORBIT_FILE in ds.attrs:
        state = _orbit_states(ds, path, times, orientation)
        ds["position"] = (("y", "xyz"), state.pos, dict(_ATTRIBUTES["position"]))
        ds["velocity"] = (("y", "xyz"), state.vel, dict(_ATTRIBUTES["velocity"]))
    if _ATTITUDE_FILE in ds.attrs:
        file = _resolve(path, ds.attrs[_ATTITUDE_FILE])
        try:
            pos, vel = ds["position"].values, ds["velocity"].values
            angles = _read_ancillary(file, ("aem",)).angles(times, pos, vel, eop=orientation)
        except (OSError, ValueError) as exc:
            raise _file_error(path, _ATTITUDE_FILE, file, exc) from None
        ds["attitude"] = (("y", "xyz"), angles, dict(_ATTRIBUTES["attitude"]))
    return ds


def ancillary_granule_dataset(time: Any, orbit_file: PathLike, view: Any,
                              attitude: Any = None, attitude_file: Optional[PathLike] = None,
                              satellite: Optional[str] = None,
                              attrs: Optional[Mapping[str, Any]] = None) -> "xarray.Dataset":
    """A granule that names its orbit file (OEM or SP3; ``satellite`` for an SP3 of several)
    and either carries ``attitude`` (lines x 3, degrees) or names an ``attitude_file`` (AEM):
    line times and view vectors. :func:`open_granule` interpolates the files."""
    lines = len(np.asarray(time))
    named = {_ORBIT_FILE: os.fspath(orbit_file)}
    if satellite is not None:
        named[_ORBIT_SATELLITE] = str(satellite)
    if attitude_file is not None:
        named[_ATTITUDE_FILE] = os.fspath(attitude_file)
    ds = granule_dataset(time, np.zeros((lines, 3)), np.zeros((lines, 3)),
                         np.zeros((lines, 3)) if attitude is None else attitude, view,
                         {**(attrs or {}), **named})
    dropped = list(_STATE_VARIABLES) + (["attitude"] if attitude_file is not None else [])
    return ds.drop_vars(dropped)


def _ancillary_start(orbit_file):
    """The first whole microsecond of an orbit file's records."""
    source = _read_ancillary(os.path.abspath(orbit_file), ("oem", "sp3"))
    first = source.times[0]
    return (first + np.timedelta64(999, "ns")).astype("datetime64[us]")


def _check_ancillary_times(all_times, orbit_file, attitude_file, satellite):
    """ValueError unless the files give every line a state (and an attitude)."""
    import xarray as xr

    ds = xr.Dataset(coords={"time": ("y", all_times.astype("datetime64[ns]"))},
                    attrs={_ORBIT_FILE: os.path.abspath(orbit_file),
                           **({_ORBIT_SATELLITE: satellite} if satellite else {}),
                           **({_ATTITUDE_FILE: os.path.abspath(attitude_file)}
                              if attitude_file else {})})
    try:
        _with_ancillary_states(ds, "make_granules")
    except GranuleError as exc:
        raise ValueError(exc.reason) from None
