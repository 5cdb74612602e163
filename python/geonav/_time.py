"""Times in, as the C routines take them: year, day of year, seconds of day.

Accepted: ``numpy.datetime64`` scalars and arrays of any unit, and
``datetime.datetime`` objects (alone or in a list, tuple or object array):
a naive datetime is taken as UTC, an aware one is converted to UTC.  The
instant is split with integer arithmetic on the datetime64 value, so the
year and day of year are exact and the seconds of day are the double
nearest the exact value (exact to the microsecond for a ``datetime``, to
about 1e-11 s for nanoseconds).  ``NaT`` becomes 2000, day 1, NaN seconds,
so that its results are NaN where the time enters them.
"""

from __future__ import annotations

import datetime as _dt
from typing import Any, NamedTuple, Sequence, Union

import numpy as np
from numpy.typing import ArrayLike

__all__ = ["Split", "TimeLike", "as_datetime64", "split"]

# A time argument: datetime64 (any unit), or datetime objects, alone or in a sequence.
TimeLike = Union[np.datetime64, _dt.datetime, Sequence[_dt.datetime], ArrayLike]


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


def _utc_naive(value: _dt.datetime) -> _dt.datetime:
    if value.tzinfo is not None and value.tzinfo.utcoffset(value) is not None:
        value = value.astimezone(_dt.timezone.utc)
    return value.replace(tzinfo=None)


def _from_objects(items: Any, name: str, function: str) -> np.ndarray:
    flat = np.asarray(items, dtype=object)
    out = np.empty(flat.shape, dtype="datetime64[us]")
    for index, item in np.ndenumerate(flat):
        if isinstance(item, _dt.datetime):
            out[index] = np.datetime64(_utc_naive(item), "us")
        elif isinstance(item, (np.datetime64, _dt.date)):
            out[index] = np.datetime64(item, "us")
        else:
            raise TypeError(
                f"{function}: {name} must hold numpy.datetime64 or datetime values, "
                f"got {type(item).__name__}"
            )
    return out


def as_datetime64(value: Any, name: str, function: str) -> np.ndarray:
    """The times of ``value`` as a datetime64 array (any unit); TypeError otherwise."""
    if isinstance(value, _dt.datetime):
        return np.asarray(np.datetime64(_utc_naive(value), "us"))
    if isinstance(value, (list, tuple)):
        return _from_objects(value, name, function)
    array = np.asarray(value)
    if array.dtype.kind == "M":
        return array
    if array.dtype.kind == "O":
        return _from_objects(array, name, function)
    raise TypeError(
        f"{function}: {name} must be numpy.datetime64 or datetime (UTC), got dtype {array.dtype}"
    )


def split(times: np.ndarray) -> Split:
    """Year (int32), day of year (int32, 1 for 1 January) and UT seconds of day (float64)."""
    times = np.asarray(times)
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
