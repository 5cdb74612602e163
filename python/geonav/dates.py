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

# The Julian day numbers of the served years, 1 January of the first to
# 31 December of the last, and the last date jd serves by month: all from
# geonav_constants.h, as the command-line tool reads them.
FIRST_JDAY: int = _core.FIRST_SERVED_DAY_NUMBER
LAST_JDAY: int = _core.LAST_SERVED_DAY_NUMBER
JDAY_LIMITS = (FIRST_JDAY, LAST_JDAY,
               f"the Julian days {FIRST_JDAY} to {LAST_JDAY} (the years {FIRST_YEAR} to "
               f"{LAST_YEAR} the solar theory is served for)")
LAST_MONTH_DATE: Tuple[int, int, int] = _core.LAST_MONTH_DATE


def _date_text(year: int, month: int, day: int) -> str:
    return f"{year:04d}-{month:02d}-{day:02d}"


def _integers(*names: str) -> Tuple[_d.Arg, ...]:
    return tuple(_d.scalar(name, _d.INTEGER) for name in names)


def _int32(name: str) -> _d.Out:
    return _d.out(name, None, "1", (), np.int32)


def _check_dates(year: np.ndarray, month: np.ndarray, day: np.ndarray,
                 julian_day: np.ndarray) -> None:
    """ValueError unless every (year, month, day) is a day ``jd`` numbers rightly.

    Served are the calendar dates up to LAST_MONTH_DATE and, with month 1,
    every day of year of the served years.  A date is served when the
    library's own inverse gives it back (``jddate`` of its day number; for
    month 1, ``jdate``) and its day number is a served one, so no calendar
    rule is written here a second time.
    """
    doy_year, doy = _core.jdate(julian_day)
    back_year, back_month, back_day = _core.jddate(julian_day)
    by_day_of_year = (month == 1) & (doy_year == year) & (doy == day)
    by_month = (back_year == year) & (back_month == month) & (back_day == day)
    # jdate and jddate follow the calendar only on the served day numbers.
    served = (julian_day >= FIRST_JDAY) & (julian_day <= LAST_JDAY)
    bad = ~((by_day_of_year | by_month) & served)
    if not bad.any():
        return
    k = int(np.flatnonzero(bad)[0])
    date = (int(year[k]), int(month[k]), int(day[k]))
    last_year = LAST_MONTH_DATE[0]
    if date[0] == last_year and date > LAST_MONTH_DATE and 1 <= date[1] <= 12:
        raise ValueError(
            f"jd: year, month, day hold {_date_text(*date)}, after {_date_text(*LAST_MONTH_DATE)}, "
            f"the last date jd follows the Gregorian calendar on (its formula counts {last_year} "
            f"as a leap year and gives the next day's number); give a later day of {last_year} "
            f"as month 1 and its day of year, jd({last_year}, 1, day_of_year)"
        )
    raise ValueError(
        f"jd: year, month, day hold {date[0]}, {date[1]}, {date[2]}, not a date of the "
        f"Gregorian calendar (nor, with month 1, a day of the year {date[0]})"
    )


def _jd(year: np.ndarray, month: np.ndarray, day: np.ndarray) -> Tuple[np.ndarray, ...]:
    julian_day = _core.jd(year, month, day)
    _check_dates(year, month, day, julian_day)
    return (julian_day,)


JD = _d.Routine("jd", (_d.scalar("year", _d.INTEGER, YEAR_LIMITS),) + _integers("month", "day"),
                (_int32("julian_day"),), _jd, _d.first)


def jd(year: ArrayLike, month: ArrayLike, day: ArrayLike) -> I32Array:
    """Julian day number of calendar dates (2451545 for 2000-01-01), as ``jd``.

    ``jd(year, 1, doy)`` is the day number of day ``doy`` of the year, for
    every day of the served years; with months, the formula follows the
    Gregorian calendar up to 28 February 2100 (it counts 2100 as a leap year),
    so a later date by month is refused: give the later days of 2100 as month
    1 and the day of year.  The command-line tool's ``geonav date`` serves
    the same days (``YYYY-MM-DD`` as by month, ``YEAR DOY`` as month 1).

    Parameters
    ----------
    year : array_like of int, (...)
        1901 to 2100; another year raises ``ValueError``.
    month, day : array_like of int, (...)
        A calendar date up to 2100-02-28, or month 1 and a day of year
        (1 to 365 or 366); another raises ``ValueError``.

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
