"""Times in, as the C routines take them: year, day of year, seconds of day.

Accepted: ``numpy.datetime64`` scalars and arrays of any unit (``Y`` to
``as``), ``datetime.datetime`` objects (a naive datetime is taken as UTC, an
aware one is converted to UTC), pandas ``Timestamp``, ``NaT`` and datetime
Series or Index (tz-aware ones converted to UTC, nanoseconds kept), alone or
in a list, tuple or object array.  A list keeps the units of its values: it
is held in the finest of them, and refused if a value does not fit there.

The instant is split with integer arithmetic on the datetime64 value, so the
year and day of year are exact and the seconds of day are the double nearest
the exact value (exact to the microsecond for a ``datetime``, to about
1e-11 s for nanoseconds; for picoseconds and finer, whole seconds plus the
fraction, within 1e-11 s).  ``NaT`` becomes 2000, day 1, NaN seconds, so that
its results are NaN where the time enters them.

The solar theory is served for the years 1901 to 2100: every time the
navigation, solar and calendar routines take is checked (``check_years``), and
one outside them raises ``ValueError`` naming the public function, the
argument, the first such value and its index.
"""

from __future__ import annotations

import datetime as _dt
import sys
from typing import Any, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _core

__all__ = ["Split", "TimeLike", "FIRST_YEAR", "LAST_YEAR", "as_datetime64", "check_years",
           "split"]

# A time argument: datetime64 (any unit), or datetime objects, alone or in a sequence.
TimeLike = Union[np.datetime64, _dt.datetime, Sequence[_dt.datetime], ArrayLike]

# The years the solar theory is served for, from geonav_constants.h (as the command-line tool).
FIRST_YEAR: int = _core.FIRST_SERVED_YEAR
LAST_YEAR: int = _core.LAST_SERVED_YEAR


class Split(NamedTuple):
    """Times as the C routines take them."""

    year: np.ndarray  # int32
    day: np.ndarray  # int32, day of year, 1 for 1 January
    seconds: np.ndarray  # float64, UT seconds of day

# The date a NaT is given, so that only its NaN seconds carry it.
_NAT_YEAR = 2000
_NAT_DAY = 1
_EPOCH_YEAR = 1970  # datetime64 years count from 1970
_SECOND = np.timedelta64(1, "s")

# Units finer than the nanosecond: numpy cannot relate them to days (the
# factor overflows 64 bits), so they are split through whole seconds.
_FINE_UNITS = {"ps": 10**12, "fs": 10**15, "as": 10**18}
# Units whose values all lie within the served years (±106 days at most around
# 1970): no year check is needed, nor possible through days.
_NARROW_UNITS = frozenset(_FINE_UNITS)


def _utc_naive(value: _dt.datetime) -> _dt.datetime:
    if value.tzinfo is not None and value.tzinfo.utcoffset(value) is not None:
        value = value.astimezone(_dt.timezone.utc)
    return value.replace(tzinfo=None)


def _pandas() -> Any:
    return sys.modules.get("pandas")


def _from_pandas(value: Any) -> Optional[np.ndarray]:
    """A pandas time (Timestamp, NaT, datetime Series or Index) as datetime64[ns] UTC."""
    pd = _pandas()
    if pd is None:
        return None
    if value is pd.NaT:
        return np.asarray(np.datetime64("NaT", "ns"))
    if isinstance(value, pd.Timestamp):
        if value.tzinfo is not None:
            value = value.tz_convert("UTC").tz_localize(None)
        return np.asarray(value.to_datetime64())
    if isinstance(value, (pd.Series, pd.Index)) and isinstance(value.dtype, pd.DatetimeTZDtype):
        return np.asarray(pd.DatetimeIndex(value).tz_convert("UTC").tz_localize(None)
                          .to_numpy(dtype="datetime64[ns]"))
    return None


def _scalar(item: Any, name: str, function: str) -> np.datetime64:
    """One element of a list or object array as a datetime64 of its own unit."""
    converted = _from_pandas(item)
    if converted is not None:
        element: Any = converted.reshape(1)[0]  # a datetime64 scalar of the array's unit
        return element
    if isinstance(item, np.datetime64):
        return item
    if isinstance(item, _dt.datetime):
        return np.datetime64(_utc_naive(item), "us")
    if isinstance(item, _dt.date):
        return np.datetime64(item, "D")
    if item is None or (isinstance(item, float) and item != item):
        return np.datetime64("NaT")
    raise TypeError(
        f"{function}: {name} must hold numpy.datetime64 or datetime values, "
        f"got {type(item).__name__}"
    )


def _from_objects(items: Any, name: str, function: str, served_years: bool) -> np.ndarray:
    flat = np.empty(np.shape(np.asarray(items, dtype=object)), dtype=object)
    flat[...] = np.asarray(items, dtype=object)
    values = [_scalar(item, name, function) for item in flat.reshape(-1)]
    if served_years:
        for index, value in enumerate(values):
            check_years(np.asarray(value), name, function, _index_in(flat.shape, index))
    units = [np.datetime_data(value.dtype) for value in values if not np.isnat(value)]
    if not units:
        return np.full(flat.shape, np.datetime64("NaT", "us"))
    try:
        common = np.result_type(*[np.dtype(f"datetime64[{count}{unit}]") for unit, count in units])
    except OverflowError:  # e.g. days and attoseconds: no unit holds both
        raise ValueError(
            f"{function}: {name} holds datetime64 values of units that no one unit can hold "
            f"together ({', '.join(sorted({unit for unit, _ in units}))}); give a datetime64 "
            f"array instead"
        ) from None
    out = np.empty(len(values), dtype=common)
    for index, value in enumerate(values):
        held = value.astype(common)
        if not np.isnat(value) and held.astype(value.dtype) != value:
            raise ValueError(
                f"{function}: {name}[{index}] = {value} cannot be held with the other "
                f"values of the list in one unit ({common}); give a datetime64 array instead"
            )
        out[index] = held
    return out.reshape(flat.shape)


def as_datetime64(value: Any, name: str, function: str,
                  served_years: bool = False) -> np.ndarray:
    """The times of ``value`` as a datetime64 array (any unit).

    TypeError for what is not a time; ValueError for values of a list that no
    one unit holds, and (``served_years``: for the solar theory's times) for a
    year outside FIRST_YEAR..LAST_YEAR.
    """
    converted = _from_pandas(value)
    if converted is not None:
        array = converted
    elif isinstance(value, np.datetime64):
        array = np.asarray(value)
    elif isinstance(value, _dt.datetime):
        array = np.asarray(np.datetime64(_utc_naive(value), "us"))
    elif isinstance(value, (list, tuple)):
        array = _from_objects(value, name, function, served_years)
    else:
        array = np.asarray(value)
        if array.dtype.kind == "O":
            array = _from_objects(array, name, function, served_years)
        elif array.dtype.kind != "M":
            raise TypeError(
                f"{function}: {name} must be numpy.datetime64 or datetime (UTC), "
                f"got dtype {array.dtype}"
            )
    if served_years:
        check_years(array, name, function)
    return array


def _index_in(shape: Tuple[int, ...], flat_index: int) -> Any:
    if len(shape) == 0:
        return None
    index = tuple(int(i) for i in np.unravel_index(flat_index, shape))
    return index[0] if len(index) == 1 else index


def _bounds(dtype: np.dtype) -> Tuple[np.datetime64, np.datetime64]:
    """The first served instant and the first instant after them, in the unit of ``dtype``."""
    first = np.datetime64(f"{FIRST_YEAR}-01-01", "D")
    after = np.datetime64(f"{LAST_YEAR + 1}-01-01", "D")
    unit, _ = np.datetime_data(dtype)
    if unit in ("Y", "M"):
        return first.astype(f"datetime64[{unit}]"), after.astype(f"datetime64[{unit}]")
    return first, after


def check_years(times: Any, name: str, function: str, at: Any = None) -> None:
    """ValueError unless every time (NaT aside) lies in the years FIRST_YEAR..LAST_YEAR.

    The message names the function, the argument, the first offending value and
    its index (``at`` for a value taken out of a larger argument).
    """
    times = np.asarray(times)
    unit, _ = np.datetime_data(times.dtype)
    if unit in _NARROW_UNITS or unit == "generic" or times.size == 0:
        return
    first, after = _bounds(times.dtype)
    # Comparing in the array's own unit (or in days, for units of a day or less,
    # which numpy relates exactly): never through a cast that could wrap.
    if unit in ("Y", "M"):
        bad = (times < first) | (times >= after)
    else:
        days = times.astype("datetime64[D]") if unit not in ("W", "D") else times
        bad = (days < first) | (days >= after)
    bad &= ~np.isnat(times)
    if not bad.any():
        return
    flat = int(np.flatnonzero(bad.reshape(-1))[0])
    value = times.reshape(-1)[flat]
    index = _index_in(times.shape, flat) if at is None else at
    where = "" if index is None else f" at index {index}"
    raise ValueError(
        f"{function}: {name} holds {value}{where}, outside the years {FIRST_YEAR} to "
        f"{LAST_YEAR} the solar theory is served for"
    )


def _split_fine(times: np.ndarray, unit: str, count: int) -> Split:
    """``split`` for units finer than the nanosecond, through whole seconds.

    The value in ticks of ``count`` units is parted into whole seconds (floor)
    and the rest; the seconds of day are the whole seconds of day plus the
    rest as a fraction (two roundings, within 1e-11 s of the exact value).
    A multiple unit ("10ps") may overflow 64 bits on the way, so it is
    counted in Python integers.
    """
    per_second = _FINE_UNITS[unit]
    raw = times.view(np.int64)
    if count == 1:
        whole = raw // per_second
        fraction = raw - whole * per_second
    else:
        ticks = raw.astype(object) * count
        whole = np.asarray(ticks // per_second, dtype=np.int64)
        fraction = np.asarray(ticks % per_second, dtype=np.int64)
    coarse = split(whole.astype("datetime64[s]"))
    seconds = coarse.seconds + fraction.astype(np.float64) / float(per_second)
    missing = np.isnat(times)
    return Split(np.where(missing, _NAT_YEAR, coarse.year).astype(np.int32),
                 np.where(missing, _NAT_DAY, coarse.day).astype(np.int32),
                 np.where(missing, np.nan, seconds))


def split(times: np.ndarray) -> Split:
    """Year (int32), day of year (int32, 1 for 1 January) and UT seconds of day (float64)."""
    times = np.asarray(times)
    unit, count = np.datetime_data(times.dtype)
    if unit in _FINE_UNITS:
        return _split_fine(times, unit, count)
    days = times.astype("datetime64[D]")
    years = days.astype("datetime64[Y]")
    year = years.astype(np.int64) + _EPOCH_YEAR
    day = (days - years.astype("datetime64[D]")).astype(np.int64) + 1
    seconds = (times - days) / _SECOND
    missing = np.isnat(times)
    if missing.any():
        year = np.where(missing, _NAT_YEAR, year)
        day = np.where(missing, _NAT_DAY, day)
        seconds = np.where(missing, np.nan, seconds)
    return Split(year.astype(np.int32), day.astype(np.int32),
                 np.asarray(seconds, dtype=np.float64))


# ---------------------------------------------------------------------------
# Julian dates and offsets, for the routines that take time as a day count
# ---------------------------------------------------------------------------

# Julian date of 1970-01-01T00:00 UTC, where datetime64 counts from.
JD_UNIX_EPOCH = 2440587.5
_DAY = np.timedelta64(1, "D")
_SECONDS_PER_DAY = 86400


class JulianDate(NamedTuple):
    """Two-part UTC Julian dates: the midnight that starts the day (``.5``) and the fraction."""

    whole: np.ndarray  # float64
    fraction: np.ndarray  # float64, 0 <= fraction < 1


def _whole_seconds(times: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """Whole seconds since 1970 (int64, floor) and the rest (float64 seconds) of datetime64
    values of a unit finer than the nanosecond, counted in integers (no 64-bit overflow)."""
    unit, count = np.datetime_data(times.dtype)
    per_second = _FINE_UNITS[unit]
    raw = times.view(np.int64)
    if count == 1:
        whole = raw // per_second
        rest = raw - whole * per_second
    else:
        ticks = raw.astype(object) * count
        whole = np.asarray(ticks // per_second, dtype=np.int64)
        rest = np.asarray(ticks % per_second, dtype=np.int64)
    return whole, rest.astype(np.float64) / float(per_second)


def julian_date(times: Any) -> JulianDate:
    """Two-part UTC Julian dates of datetime64 values of any unit (NaN for NaT).

    The day is exact; the fraction is the double nearest the exact fraction of
    the day for units of a nanosecond or coarser, and within 1e-16 of it for
    finer units (split through whole seconds, as ``split`` does).
    """
    times = np.asarray(times)
    unit, _ = np.datetime_data(times.dtype)
    if unit in _FINE_UNITS:
        seconds, rest = _whole_seconds(times)
        day = seconds // _SECONDS_PER_DAY
        whole = day.astype(np.float64) + JD_UNIX_EPOCH
        fraction = ((seconds - day * _SECONDS_PER_DAY).astype(np.float64) + rest) / 86400.0
    else:
        days = times.astype("datetime64[D]")
        whole = days.astype(np.int64) + JD_UNIX_EPOCH
        fraction = (times - days) / _DAY
    missing = np.isnat(times)
    if missing.any():
        whole = np.where(missing, np.nan, whole)
        fraction = np.where(missing, np.nan, fraction)
    return JulianDate(np.asarray(whole, dtype=np.float64), np.asarray(fraction, dtype=np.float64))


# Seconds per tick of each datetime64 unit of fixed length (years and months are cast to days).
_UNIT_SECONDS = {"W": 604800.0, "D": 86400.0, "h": 3600.0, "m": 60.0, "s": 1.0, "ms": 1e-3,
                 "us": 1e-6, "ns": 1e-9, "ps": 1e-12, "fs": 1e-15, "as": 1e-18}
# Tick counts below this stay exact through numpy's casts and differences in any unit.
_SAFE_TICKS = 2.0**62


def _fixed_unit(times: np.ndarray) -> np.ndarray:
    unit, _ = np.datetime_data(times.dtype)
    return times.astype("datetime64[D]") if unit in ("Y", "M") else times


def _seconds_and_rest(times: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """Seconds since 1970 as a float64 whole part and a float64 rest, for any unit."""
    unit, count = np.datetime_data(times.dtype)
    if unit in _FINE_UNITS:
        whole, rest = _whole_seconds(times)
        return whole.astype(np.float64), rest
    if _UNIT_SECONDS[unit] * count >= 1.0:
        return times.view(np.int64).astype(np.float64) * (_UNIT_SECONDS[unit] * count), \
            np.zeros(times.shape)
    ticks_per_second = int(round(1.0 / (_UNIT_SECONDS[unit] * count)))
    raw = times.view(np.int64)
    whole = raw // ticks_per_second
    return whole.astype(np.float64), (raw - whole * ticks_per_second) / float(ticks_per_second)


def seconds_since(times: Any, origin: Any) -> np.ndarray:
    """Seconds from ``origin`` to each of ``times`` (datetime64 of any units), float64, NaN for
    NaT, never wrapping.

    When both fit one common unit with room for their difference, the difference is taken in
    that unit and divided once (the double nearest the exact value); otherwise (a nanosecond
    table and a time centuries away, or picoseconds beside days) through whole seconds and the
    rest, within a few ulps, and far from the origin still far from it.
    """
    times = _fixed_unit(np.asarray(times))
    origin = _fixed_unit(np.asarray(origin))  # a 0-d array
    try:
        common = np.result_type(times.dtype, origin.dtype)
    except OverflowError:  # no one unit holds both (days and attoseconds)
        common = None
    safe = common is not None
    per_tick = 1.0
    if common is not None:
        unit, count = np.datetime_data(common)
        per_tick = _UNIT_SECONDS[unit] * count
    for array in (times, origin) if safe else ():
        own, own_count = np.datetime_data(array.dtype)
        valid = array[~np.isnat(array)].view(np.int64)
        if valid.size and np.abs(valid.astype(np.float64)).max() * (
                _UNIT_SECONDS[own] * own_count / per_tick) >= _SAFE_TICKS:
            safe = False
    if safe and unit in _FINE_UNITS:  # numpy cannot relate attoseconds to seconds
        ticks = (times - origin).view(np.int64).astype(np.float64)
        out = ticks * count / float(_FINE_UNITS[unit]) if count != 1 else \
            ticks / float(_FINE_UNITS[unit])
        return np.where(np.isnat(times) | np.isnat(origin), np.nan, out)
    if safe:
        return np.asarray((times - origin) / _SECOND, dtype=np.float64)
    whole, rest = _seconds_and_rest(times)
    origin_whole, origin_rest = _seconds_and_rest(origin)
    out = (whole - origin_whole) + (rest - origin_rest)
    return np.where(np.isnat(times) | np.isnat(origin), np.nan, out)
