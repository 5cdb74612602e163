"""Calendar helpers: Julian day numbers, dates, and times split as the C routines take them."""

from __future__ import annotations

from typing import NamedTuple, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from . import _dispatch as _d
from ._schema import F64Array, I32Array
from ._time import FIRST_YEAR, LAST_YEAR, Split, TimeLike

__all__ = ["YearDay", "Date", "YearDaySeconds", "jd", "jdate", "jddate", "year_day_seconds"]


class YearDay(NamedTuple):
    """Year and day of year (1 for 1 January), int32."""

    year: I32Array
    day: I32Array


class Date(NamedTuple):
    """Year, month and day of month, int32."""

    year: I32Array
    month: I32Array
    day: I32Array


class YearDaySeconds(NamedTuple):
    """Year and day of year, int32, and UT seconds of day, float64."""

    year: I32Array
    day: I32Array
    seconds: F64Array


_YEARS = f"the years {FIRST_YEAR} to {LAST_YEAR} the solar theory is served for"
YEAR_LIMITS = (FIRST_YEAR, LAST_YEAR, _YEARS)


def _day_number(year: int, day_of_year: int) -> int:
    # jd(year, 1, day of year) is the Gregorian day number for every day of the served years.
    return int(_core.jd(np.array([year], dtype=np.int32), np.array([1], dtype=np.int32),
                        np.array([day_of_year], dtype=np.int32))[0])


_DAYS_IN_LAST_YEAR = 365  # 2100 is not a leap year
# The Julian day numbers of the served years: 1 January of the first to 31
# December of the last.
FIRST_JDAY = _day_number(FIRST_YEAR, 1)
LAST_JDAY = _day_number(LAST_YEAR, _DAYS_IN_LAST_YEAR)
JDAY_LIMITS = (FIRST_JDAY, LAST_JDAY,
               f"the Julian days {FIRST_JDAY} to {LAST_JDAY} (the years {FIRST_YEAR} to "
               f"{LAST_YEAR} the solar theory is served for)")


def _integers(*names: str) -> Tuple[_d.Arg, ...]:
    return tuple(_d.scalar(name, _d.INTEGER) for name in names)


def _int32(name: str) -> _d.Out:
    return _d.out(name, None, "1", (), np.int32)


def _jd(year: np.ndarray, month: np.ndarray, day: np.ndarray) -> Tuple[np.ndarray, ...]:
    return (_core.jd(year, month, day),)


JD = _d.Routine("jd", (_d.scalar("year", _d.INTEGER, YEAR_LIMITS),) + _integers("month", "day"),
                (_int32("julian_day"),), _jd, _d.first)


def jd(year: ArrayLike, month: ArrayLike, day: ArrayLike) -> I32Array:
    """Julian day number of calendar dates (2451545 for 2000-01-01), as ``jd``.

    ``jd(year, 1, doy)`` is the day number of day ``doy`` of the year, for
    every day of the served years; with months, the formula follows the
    Gregorian calendar up to 28 February 2100 (it counts 2100 as a leap year).

    Parameters
    ----------
    year : array_like of int, (...)
        1901 to 2100; another year raises ``ValueError``.
    month, day : array_like of int, (...)

    Returns
    -------
    ndarray of int32, (...)
    """
    return _d.apply(JD, year, month, day)


def _jdate(jday: np.ndarray) -> Tuple[np.ndarray, ...]:
    return _core.jdate(jday)


JDATE = _d.Routine("jdate", (_d.scalar("jday", _d.INTEGER, JDAY_LIMITS),),
                   (_int32("year"), _int32("day_of_year")), _jdate, YearDay)


def jdate(jday: ArrayLike) -> YearDay:
    """Year and day of year of Julian day numbers, as ``jdate``.

    Parameters
    ----------
    jday : array_like of int, (...)
        Julian day numbers of the years 1901 to 2100 (2415386 to 2488434);
        another raises ``ValueError``.

    Returns
    -------
    YearDay
        ``year`` and ``day`` (1 for 1 January), int32.
    """
    return _d.apply(JDATE, jday)


def _jddate(jday: np.ndarray) -> Tuple[np.ndarray, ...]:
    return _core.jddate(jday)


JDDATE = _d.Routine("jddate", (_d.scalar("jday", _d.INTEGER, JDAY_LIMITS),),
                    (_int32("year"), _int32("month"), _int32("day")), _jddate, Date)


def jddate(jday: ArrayLike) -> Date:
    """Calendar date of Julian day numbers, as ``jddate``.

    Parameters
    ----------
    jday : array_like of int, (...)
        Julian day numbers of the years 1901 to 2100 (2415386 to 2488434);
        another raises ``ValueError``.

    Returns
    -------
    Date
        ``year``, ``month`` and ``day`` of month, int32.
    """
    return _d.apply(JDDATE, jday)


def _year_day_seconds(time: Split) -> Tuple[np.ndarray, ...]:
    return tuple(time)


YEAR_DAY_SECONDS = _d.Routine(
    "year_day_seconds", (_d.scalar("time", _d.TIME),),
    (_int32("year"), _int32("day_of_year"), _d.out("seconds_of_day", None, "s", (), np.float64)),
    _year_day_seconds, YearDaySeconds)


def year_day_seconds(time: TimeLike) -> YearDaySeconds:
    """Split UT times into what the C routines take.

    Parameters
    ----------
    time : datetime64 or datetime, (...)
        In the years 1901 to 2100 (another raises ``ValueError``).

    Returns
    -------
    YearDaySeconds
        ``year`` and ``day`` of year (1 for 1 January), int32, and
        ``seconds`` of day, float64 (NaN for NaT).
    """
    return _d.apply(YEAR_DAY_SECONDS, time)
