"""Orbits in, Earth-fixed states per scan line out, for ``geonav.locate``.

``from_tle`` propagates a two-line element set with SGP4 (Debian's
``python3-sgp4``, its array interface: one propagation per scan-line time)
and turns the TEME states into the Earth-fixed frame; ``teme_to_ecef`` does
that turn alone, for states a user already has; ``interpolate`` reads an
ephemeris table at the scan-line times.  Each wraps one routine of the C
library and works in its double precision:

- ``teme_to_ecef`` is ``nav_teme_to_ecef``: Greenwich mean sidereal time
  (IAU 1982) at UT1 = UTC + ``dut1``, polar motion ``xp``, ``yp`` (arc
  seconds), and the velocity relative to the turning Earth, as
  ``nav_gd_orient`` (and so ``locate``) expects it;
- ``interpolate`` is ``nav_interpolate_hermite`` (positions and velocities)
  or ``nav_interpolate_lagrange`` (positions alone, 8 points); a time outside
  the table raises ``ValueError``: there is no extrapolation;
- ``sidereal_time`` is ``gmst1982``.

Times are ``numpy.datetime64`` (or ``datetime``) in UTC, as everywhere in the
package.  ``from_tle`` gives float32 states ready for ``locate``; the others
give float64, the precision of their C routines.  dask arrays are accepted
by ``teme_to_ecef`` and as the times of ``from_tle`` (lazy results, the
input's chunks).
"""

from __future__ import annotations

import functools
from typing import Any, NamedTuple, Optional

import numpy as np
from numpy.typing import ArrayLike

from . import _core, _time

__all__ = ["State", "from_tle", "teme_to_ecef", "interpolate", "sidereal_time"]

# Julian date of 1970-01-01T00:00 UTC, where datetime64 counts from.
_JD_UNIX_EPOCH = 2440587.5
_SECONDS_PER_DAY = 86400.0
_DAY = np.timedelta64(1, "D")
_SECOND = np.timedelta64(1, "s")


class State(NamedTuple):
    """Positions ``(..., 3)``, km, and velocities ``(..., 3)``, km/s."""

    pos: Any
    vel: Any


# ---------------------------------------------------------------------------
# Arguments
# ---------------------------------------------------------------------------


def _real(function: str, name: str, value: Any, dtype=np.float64) -> np.ndarray:
    array = np.asarray(value)
    if array.dtype.kind not in "fiu":
        raise TypeError(f"{function}: {name} has dtype {array.dtype}; give real or integer numbers")
    return array.astype(dtype, copy=False)


def _vectors(function: str, name: str, value: Any) -> np.ndarray:
    array = _real(function, name, value)
    if array.ndim < 1 or array.shape[-1] != 3:
        raise ValueError(f"{function}: {name} must have shape (..., 3), got {array.shape}")
    return array


def _julian_dates(times: np.ndarray):
    """Two-part UTC Julian dates of datetime64 values: whole day and fraction (NaN for NaT)."""
    days = times.astype("datetime64[D]")
    whole = days.astype(np.int64) + _JD_UNIX_EPOCH
    fraction = (times - days) / _DAY
    missing = np.isnat(times)
    if missing.any():
        whole = np.where(missing, np.nan, whole)
        fraction = np.where(missing, np.nan, fraction)
    return np.asarray(whole, dtype=np.float64), np.asarray(fraction, dtype=np.float64)


def _broadcast(function: str, named: dict, cores: dict):
    """Broadcast leading shapes; ValueError naming the arguments that clash."""
    leads = {name: array.shape[: array.ndim - cores.get(name, 0)] for name, array in named.items()}
    try:
        return tuple(np.broadcast_shapes(*leads.values()))
    except ValueError:
        shapes = ", ".join(f"{name} {named[name].shape}" for name in named)
        raise ValueError(f"{function}: leading shapes do not broadcast: {shapes}") from None


def _flat(array: np.ndarray, lead, core=()) -> np.ndarray:
    full = np.broadcast_to(array, tuple(lead) + tuple(core))
    return np.ascontiguousarray(full).reshape((-1,) + tuple(core))


# ---------------------------------------------------------------------------
# TEME to Earth-fixed
# ---------------------------------------------------------------------------


def _teme_to_ecef_ndarray(times, r_teme, v_teme, dut1, xp, yp):
    """The numpy computation of ``teme_to_ecef`` (also dask's block function)."""
    function = "teme_to_ecef"
    times = _time.as_datetime64(times, "time", function)
    r = _vectors(function, "r_teme", r_teme)
    v = _vectors(function, "v_teme", v_teme)
    dut1 = _real(function, "dut1", dut1)
    xp = _real(function, "xp", xp)
    yp = _real(function, "yp", yp)
    named = {"time": times, "r_teme": r, "v_teme": v, "dut1": dut1, "xp": xp, "yp": yp}
    lead = _broadcast(function, named, {"r_teme": 1, "v_teme": 1})
    whole, fraction = _julian_dates(times)
    r_out, v_out = _core.teme_to_ecef(
        _flat(whole, lead), _flat(fraction, lead), _flat(dut1, lead), _flat(xp, lead),
        _flat(yp, lead), _flat(r, lead, (3,)), _flat(v, lead, (3,)))
    return r_out.reshape(lead + (3,)), v_out.reshape(lead + (3,))


def _is_dask(value: Any) -> bool:
    try:
        from dask.base import is_dask_collection
    except ImportError:  # pragma: no cover - depends on the system
        return False
    return bool(is_dask_collection(value))


def teme_to_ecef(time: Any, r_teme: ArrayLike, v_teme: ArrayLike, *, dut1: ArrayLike = 0.0,
                 xp: ArrayLike = 0.0, yp: ArrayLike = 0.0) -> State:
    """TEME states (as SGP4 gives them) to Earth-fixed ones, as ``nav_teme_to_ecef``.

    Parameters
    ----------
    time : datetime64 or datetime, (...)
        UTC instants of the states.
    r_teme, v_teme : array_like, (..., 3)
        Position (km) and inertial velocity (km/s) in TEME, the true equator
        and mean equinox of date.
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds (IERS Bulletin A); 0 ignores it.
    xp, yp : array_like, (...), keyword only
        Polar motion, arc seconds; 0 applies none.

    Returns
    -------
    State
        ``pos`` (km) and ``vel`` (km/s, relative to the turning Earth),
        Earth-fixed, float64 ``(..., 3)``.  dask in gives lazy dask arrays out.

    Raises
    ------
    TypeError
        A time that is not a datetime; non-real numbers.
    ValueError
        A vector without its trailing axis of 3; shapes that do not broadcast.
    """
    values = (time, r_teme, v_teme, dut1, xp, yp)
    if any(_is_dask(value) for value in values):
        import dask.array as da

        # The checks of the numpy path, before any graph is built.
        names = ("time", "r_teme", "v_teme", "dut1", "xp", "yp")
        for name, value in zip(names, values):
            kinds = "M" if name == "time" else "fiu"
            dtype = value.dtype if _is_dask(value) else None
            if dtype is not None and dtype.kind not in kinds:
                wanted = "a datetime64 dtype" if name == "time" else "real numbers"
                raise TypeError(f"teme_to_ecef: {name} has dtype {dtype}; give {wanted}")

        return State(*da.apply_gufunc(
            _teme_to_ecef_ndarray, "(),(3),(3),(),(),()->(3),(3)", *values,
            output_dtypes=(np.float64, np.float64), allow_rechunk=True))
    return State(*_teme_to_ecef_ndarray(*values))


def sidereal_time(time: Any, *, dut1: ArrayLike = 0.0) -> np.ndarray:
    """Greenwich mean sidereal time (IAU 1982), degrees 0..360, as ``gmst1982``.

    Parameters
    ----------
    time : datetime64 or datetime, (...)
        UTC instants.
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds.

    Returns
    -------
    ndarray of float64, (...)
        Unlike the library's ``gha2000`` (apparent sidereal time), without
        the equation of the equinoxes.
    """
    function = "sidereal_time"
    times = _time.as_datetime64(time, "time", function)
    dut1 = _real(function, "dut1", dut1)
    lead = _broadcast(function, {"time": times, "dut1": dut1}, {})
    whole, fraction = _julian_dates(times)
    fraction = _flat(fraction, lead) + _flat(dut1, lead) / _SECONDS_PER_DAY
    out = _core.gmst1982(_flat(whole, lead), fraction).reshape(lead)
    return out[()] if out.ndim == 0 else out


# ---------------------------------------------------------------------------
# Two-line element sets
# ---------------------------------------------------------------------------


def _tle_checksum(line: str) -> int:
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10


def _check_tle(line1: Any, line2: Any) -> tuple:
    lines = []
    for number, (name, line) in enumerate((("line1", line1), ("line2", line2)), start=1):
        if not isinstance(line, str):
            raise TypeError(f"from_tle: {name} must be a str, got {type(line).__name__}")
        line = line.rstrip()
        if len(line) != 69 or not line.startswith(f"{number} "):
            raise ValueError(
                f"from_tle: {name} is not line {number} of a TLE (69 characters starting "
                f"with '{number} '): {line!r}")
        if not line[68].isdigit() or int(line[68]) != _tle_checksum(line):
            raise ValueError(
                f"from_tle: {name} fails its checksum (last digit {line[68]!r}, the line's "
                f"digits give {_tle_checksum(line)})")
        lines.append(line)
    if lines[0][2:7] != lines[1][2:7]:
        raise ValueError(
            f"from_tle: line1 and line2 are of different satellites ({lines[0][2:7].strip()} "
            f"and {lines[1][2:7].strip()})")
    return lines[0], lines[1]


def _satellite(line1: str, line2: str):
    try:
        from sgp4.api import Satrec
    except ImportError as error:  # pragma: no cover - depends on the system
        raise ImportError(
            "geonav.orbit.from_tle needs SGP4: install python3-sgp4 (Debian)") from error
    try:
        return Satrec.twoline2rv(line1, line2)
    except ValueError as error:
        reason = str(error).strip().splitlines()[0]
        raise ValueError(f"from_tle: malformed TLE: {reason}") from None


def _teme_states(line1: str, line2: str, times: Any):
    """SGP4 TEME states (km, km/s, float64 ``(n, 3)``) of a TLE at flat UTC times."""
    from sgp4.api import SGP4_ERRORS, SatrecArray

    line1, line2 = _check_tle(line1, line2)
    satellite = _satellite(line1, line2)
    whole, fraction = _julian_dates(times)
    if np.isnan(whole).any():
        first = int(np.flatnonzero(np.isnan(whole))[0])
        raise ValueError(f"from_tle: times[{first}] is NaT")
    errors, r, v = SatrecArray([satellite]).sgp4(whole, fraction)
    failed = np.flatnonzero(errors[0])
    if failed.size:
        k = int(failed[0])
        code = int(errors[0][k])
        reason = SGP4_ERRORS.get(code, f"error {code}")
        raise ValueError(
            f"from_tle: SGP4 failed at times[{k}] = {times[k]}, the first time that failed: "
            f"{reason} (SGP4 error {code})")
    return r[0], v[0]


def from_tle(line1: str, line2: str, times: Any, *, dut1: ArrayLike = 0.0, xp: ArrayLike = 0.0,
             yp: ArrayLike = 0.0) -> State:
    """Earth-fixed states of a two-line element set at scan-line times, for ``locate``.

    SGP4 (``python3-sgp4``'s array interface, once per time) to TEME, then
    ``teme_to_ecef``, rounded to float32 once at the end.

    Parameters
    ----------
    line1, line2 : str
        The two lines of the element set (69 characters each, checksums
        checked).
    times : datetime64 or datetime, (...)
        UTC scan-line times.
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds; 0 ignores it (up to about 0.4 km on the ground).
    xp, yp : array_like, (...), keyword only
        Polar motion, arc seconds; 0 applies none (up to about 10 m).

    Returns
    -------
    State
        ``pos`` (km) and ``vel`` (km/s, relative to the turning Earth),
        Earth-fixed, float32 ``(..., 3)``: the ``pos`` and ``vel`` of ``locate``.
        ``times`` as a dask array gives lazy dask arrays, propagated block by
        block (an SGP4 failure is raised when they are computed).

    Raises
    ------
    ValueError
        A malformed TLE (length, line numbers, checksum, satellite numbers,
        or what SGP4's parser refuses), a NaT, or an SGP4 failure (a decayed
        orbit, an eccentricity out of range, ...), with the reason and the
        first time that failed.
    TypeError
        Lines that are not strings; times that are not datetimes.
    """
    if _is_dask(times):
        import dask.array as da

        if times.dtype.kind != "M":
            raise TypeError(f"from_tle: times as a dask array must have a datetime64 dtype, "
                            f"got {times.dtype}")
        _check_tle(line1, line2)
        block = functools.partial(_from_tle_ndarray, line1, line2)
        return State(*da.apply_gufunc(
            block, "(),(),(),()->(xyz),(xyz)", times, dut1, xp, yp,
            output_dtypes=(np.float32, np.float32), output_sizes={"xyz": 3},
            allow_rechunk=True))
    return State(*_from_tle_ndarray(line1, line2, times, dut1, xp, yp))


def _from_tle_ndarray(line1, line2, times, dut1, xp, yp):
    """The numpy computation of ``from_tle`` (also dask's block function)."""
    function = "from_tle"
    array = _time.as_datetime64(times, "times", function)
    shape = array.shape
    flat = array.reshape(-1)
    r, v = _teme_states(line1, line2, flat)
    r_teme = r.reshape(shape + (3,))
    v_teme = v.reshape(shape + (3,))
    pos, vel = _teme_to_ecef_ndarray(array, r_teme, v_teme, dut1, xp, yp)
    return pos.astype(np.float32), vel.astype(np.float32)


# ---------------------------------------------------------------------------
# Ephemeris tables
# ---------------------------------------------------------------------------

_METHODS = ("hermite", "lagrange")


def _seconds(function: str, table_times: Any, times: Any):
    """Table times and times as float64 seconds from the table's first time."""
    table = np.asarray(table_times)
    wanted = np.asarray(times)
    if table.dtype.kind == "M" or wanted.dtype.kind == "M" or table.dtype.kind == "O":
        table = _time.as_datetime64(table_times, "table_times", function)
        wanted = _time.as_datetime64(times, "times", function)
        if table.size == 0:
            return table.astype(np.float64), wanted.astype(np.float64)
        origin = table.reshape(-1)[0]
        return (table - origin) / _SECOND, (wanted - origin) / _SECOND
    return _real(function, "table_times", table), _real(function, "times", wanted)


def interpolate(table_times: Any, pos: ArrayLike, vel: Optional[ArrayLike], times: Any, *,
                method: str = "hermite") -> State:
    """Read an ephemeris table at given times, without extrapolation.

    ``nav_interpolate_hermite`` (``method="hermite"``: cubic Hermite over
    positions and velocities) or ``nav_interpolate_lagrange``
    (``method="lagrange"``: 8-point Lagrange over positions alone, the
    velocity its derivative).

    Parameters
    ----------
    table_times : datetime64 (UTC), or real seconds, (n,)
        Strictly increasing table times.
    pos : array_like, (n, 3)
        Table positions, km, in any frame.
    vel : array_like, (n, 3), or None
        Table velocities, km/s: the time derivatives of the positions in the
        same frame (for an Earth-fixed table, Earth-relative); needed by
        Hermite, ignored (may be None) by Lagrange.
    times : datetime64, or real seconds (as ``table_times``), (...)
        Times to read the table at, each within the table.
    method : {"hermite", "lagrange"}, keyword only

    Returns
    -------
    State
        ``pos`` and ``vel`` at ``times``, float64 ``(..., 3)``.

    Raises
    ------
    ValueError
        A time outside the table (or NaT/NaN), table times not strictly
        increasing, fewer points than the method needs (2; 8), wrong shapes,
        or an unknown method.
    """
    function = "interpolate"
    if method not in _METHODS:
        raise ValueError(f"{function}: method must be 'hermite' or 'lagrange', got {method!r}")
    table_t, wanted = _seconds(function, table_times, times)
    if table_t.ndim != 1:
        raise ValueError(f"{function}: table_times must have shape (n,), got {table_t.shape}")
    n = table_t.shape[0]
    table_pos = _vectors(function, "pos", pos)
    if table_pos.shape != (n, 3):
        raise ValueError(f"{function}: pos must have shape ({n}, 3) as table_times has {n} "
                         f"times, got {table_pos.shape}")
    hermite = method == "hermite"
    table_vel = None
    if hermite:
        if vel is None:
            raise ValueError(f"{function}: method 'hermite' needs vel; give it, or use "
                             "method='lagrange' for a table of positions alone")
        table_vel = np.ascontiguousarray(_vectors(function, "vel", vel))
        if table_vel.shape != (n, 3):
            raise ValueError(f"{function}: vel must have shape ({n}, 3) as table_times has "
                             f"{n} times, got {table_vel.shape}")
    shape = wanted.shape
    flat = np.ascontiguousarray(wanted, dtype=np.float64).reshape(-1)
    status, out_pos, out_vel = _core.interpolate(
        hermite, np.ascontiguousarray(table_t), np.ascontiguousarray(table_pos), table_vel, flat)
    if status != _core.TABLE_OK:
        raise ValueError(_table_error(function, method, status, table_t, flat))
    return State(out_pos.reshape(shape + (3,)), out_vel.reshape(shape + (3,)))


def _table_error(function: str, method: str, status: int, table_t: np.ndarray,
                 times: np.ndarray) -> str:
    if status == _core.TABLE_TOO_FEW_POINTS:
        needed = 2 if method == "hermite" else _core.LAGRANGE_POINTS
        return (f"{function}: table_times has {table_t.size} points; method {method!r} needs "
                f"at least {needed}")
    if status == _core.TABLE_NOT_INCREASING:
        bad = np.flatnonzero(~(table_t[1:] > table_t[:-1]))
        k = int(bad[0]) + 1 if bad.size else 0
        return (f"{function}: table_times must be strictly increasing; "
                f"table_times[{k}] does not follow table_times[{k - 1}]")
    if status == _core.TABLE_OUTSIDE:
        outside = np.flatnonzero(~((times >= table_t[0]) & (times <= table_t[-1])))
        k = int(outside[0]) if outside.size else 0
        return (f"{function}: times[{k}] lies outside the table (or is NaN/NaT): "
                f"{outside.size} time(s) outside; there is no extrapolation")
    return f"{function}: the library refused the table (status {status})"  # pragma: no cover
