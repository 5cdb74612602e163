"""Time scales, Earth orientation parameters and inertial frames to Earth-fixed.

- ``convert(time, from_scale, to_scale, ...)``: UTC, TAI, TT, GPS and UT1, as
  ``nav_time_convert`` (leap seconds and the pre-1972 drift of UTC from ERFA's
  table), for ``datetime64`` values or two-part Julian dates;
  ``tai_minus_utc(time)`` as ``nav_tai_minus_utc``.
- ``EOP``: UT1 - UTC, polar motion and the celestial pole offsets per day, made
  from arrays or read from the IERS files (``EOP.from_finals`` for Bulletin A's
  ``finals2000A.all``/``finals.all``, ``EOP.from_c04`` for the EOP C04 series,
  ``EOP.read`` for either), interpolated to each instant by
  ``nav_eop_interpolate`` (linear or 4-point Lagrange; across a leap second
  UT1 - TAI is what is interpolated, so the one-second jump of UT1 - UTC is
  kept where it belongs).  An instant outside the table is refused.
- ``to_itrs(time, r, v, frame=...)``: GCRS, J2000, mean of date, true of date
  or TEME states to Earth-fixed ones with the Earth-relative velocity
  ``locate`` takes, by the IAU 2006/2000A chain of ERFA (see docs/frames.md),
  and ``from_itrs`` back.

Times are UTC ``datetime64`` of any unit (or ``datetime``), as everywhere in
the package; a UTC instant before 1960, where UTC is not defined, raises
``ValueError`` naming it, and one more than five years after the release of
ERFA's leap-second table gives a ``LeapSecondWarning`` (a leap second announced
since may be missing).  NaT gives NaN.  Each function runs through
``_dispatch``: numpy, dask and xarray in, the same checks and messages, and
the same bits for any chunking.
"""

from __future__ import annotations

import os
import warnings
from typing import Any, List, NamedTuple, Optional, Sequence, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core, _time
from . import _dispatch as _d

__all__ = ["EOP", "EopValues", "LeapSecondWarning", "JulianDate", "SCALES", "FRAMES",
           "convert", "tai_minus_utc", "to_itrs", "from_itrs"]

SCALES = ("utc", "tai", "tt", "gps", "ut1")
FRAMES = ("gcrs", "j2000", "mod", "tod", "teme")
_METHODS = ("linear", "lagrange")
_MJD_ZERO = 2400000.5
_SECONDS_PER_DAY = 86400.0
_LARGEST_DUT1: float = _core.LARGEST_DUT1
_LARGEST_POLAR: float = _core.LARGEST_POLAR_MOTION
# Pole offsets, arc seconds: the IERS series stay within a few milliarcseconds.
_LARGEST_POLE_OFFSET = 0.1


class LeapSecondWarning(UserWarning):
    """An instant more than five years after ERFA's leap-second table: a leap second
    announced since the table's release may be missing."""


class JulianDate(NamedTuple):
    """A two-part Julian date, days: the instant ``a + b``."""

    a: Any
    b: Any


class EopValues(NamedTuple):
    """Earth orientation at instants: UT1 - UTC (s), polar motion and pole offsets (arcsec)."""

    dut1: Any
    xp: Any
    yp: Any
    dx: Any
    dy: Any


def _choice(function: str, name: str, value: Any, choices: Sequence[str]) -> str:
    if not isinstance(value, str) or value.lower() not in choices:
        listed = ", ".join(repr(c) for c in choices)
        raise ValueError(f"{function}: {name} must be one of {listed}, got {value!r}")
    return value.lower()


# ---------------------------------------------------------------------------
# Earth orientation parameters
# ---------------------------------------------------------------------------


class EOP:
    """Daily Earth orientation parameters, interpolated to any instant within them.

    ``EOP(mjd, dut1, xp, yp, dx=None, dy=None, method="linear")``: the table's
    UTC Modified Julian Dates (0h of each day in the IERS files; strictly
    increasing), UT1 - UTC (s), polar motion x_p, y_p (arc seconds) and the
    celestial pole offsets dX, dY of the IAU 2006/2000A chain (arc seconds;
    zeros when not given: a few metres on the ground).  ``method`` is the
    interpolation of ``nav_eop_interpolate``: ``"linear"`` between the two days
    around the instant, or ``"lagrange"``, the 4-point cubic (the curvature of
    the series followed; the IERS's own interpolation advice).  Values beyond
    the limits the IERS keeps them within (|UT1 - UTC| <= ``LARGEST_DUT1`` s,
    |x_p|, |y_p| <= ``LARGEST_POLAR_MOTION``, |dX|, |dY| <= 0.1 arc second) are
    refused as the unit mistakes they are (milliseconds, milliarcseconds).

    ``at(time)`` gives the parameters at UTC instants (``EopValues``); an
    instant outside the table raises ``ValueError``: never extrapolated.  The
    object is immutable and pickles (for dask workers).
    """

    __slots__ = ("mjd", "dut1", "xp", "yp", "dx", "dy", "method", "source")
    mjd: np.ndarray
    dut1: np.ndarray
    xp: np.ndarray
    yp: np.ndarray
    dx: np.ndarray
    dy: np.ndarray
    method: str
    source: Optional[str]

    def __init__(self, mjd: ArrayLike, dut1: ArrayLike, xp: ArrayLike, yp: ArrayLike,
                 dx: Optional[ArrayLike] = None, dy: Optional[ArrayLike] = None, *,
                 method: str = "linear", source: Optional[str] = None) -> None:
        function = "EOP"
        method = _choice(function, "method", method, _METHODS)
        columns = {}
        mjd_array = np.asarray(mjd, dtype=np.float64)
        if mjd_array.ndim != 1:
            raise ValueError(f"{function}: mjd must have shape (n,), got {mjd_array.shape}")
        n = mjd_array.shape[0]
        needed = _core.EOP_LAGRANGE_POINTS if method == "lagrange" else 2
        if n < needed:
            raise ValueError(f"{function}: {n} days given; method {method!r} needs at least "
                             f"{needed}")
        for name, values, limit, unit in (
                ("dut1", dut1, _LARGEST_DUT1, "s"), ("xp", xp, _LARGEST_POLAR, "arcsec"),
                ("yp", yp, _LARGEST_POLAR, "arcsec"),
                ("dx", dx, _LARGEST_POLE_OFFSET, "arcsec"),
                ("dy", dy, _LARGEST_POLE_OFFSET, "arcsec")):
            array = np.zeros(n) if values is None else np.asarray(values)
            if array.dtype.kind not in "iuf":
                raise TypeError(f"{function}: {name} must be real numbers, got dtype "
                                f"{array.dtype}")
            array = array.astype(np.float64)
            if array.shape != (n,):
                raise ValueError(f"{function}: {name} must have shape ({n},) as mjd has, got "
                                 f"{array.shape}")
            bad = np.flatnonzero(~(np.abs(array) <= limit))
            if bad.size:
                k = int(bad[0])
                raise ValueError(f"{function}: {name}[{k}] = {array[k]!r} lies beyond "
                                 f"±{limit:g} {unit} (or is NaN)")
            columns[name] = array
        if not np.all(np.isfinite(mjd_array)):
            k = int(np.flatnonzero(~np.isfinite(mjd_array))[0])
            raise ValueError(f"{function}: mjd[{k}] is not a finite number")
        steps = np.flatnonzero(~(mjd_array[1:] > mjd_array[:-1]))
        if steps.size:
            k = int(steps[0]) + 1
            raise ValueError(f"{function}: mjd must be strictly increasing; mjd[{k}] = "
                             f"{mjd_array[k]:g} does not follow mjd[{k - 1}] = "
                             f"{mjd_array[k - 1]:g}")
        set_ = object.__setattr__
        set_(self, "mjd", mjd_array)
        for name, array in columns.items():
            array.setflags(write=False)
            set_(self, name, array)
        mjd_array.setflags(write=False)
        set_(self, "method", method)
        set_(self, "source", source)

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("an EOP is immutable; make a new one")

    def __reduce__(self) -> Any:
        return (_rebuild, (self.mjd, self.dut1, self.xp, self.yp, self.dx, self.dy,
                           self.method, self.source))

    def __len__(self) -> int:
        return int(self.mjd.shape[0])

    def __repr__(self) -> str:
        where = f" from {self.source}" if self.source else ""
        return (f"EOP({len(self)} days, MJD {self.mjd[0]:g} to {self.mjd[-1]:g}, "
                f"{self.method}{where})")

    def with_method(self, method: str) -> "EOP":
        """The same table interpolated by another method."""
        return EOP(self.mjd, self.dut1, self.xp, self.yp, self.dx, self.dy, method=method,
                   source=self.source)

    def _rows(self, function: str, mjd: np.ndarray) -> np.ndarray:
        """The parameters (n x 5: dut1, xp, yp, dx, dy) at flat UTC MJDs; NaN rows for NaN."""
        rows = np.full((mjd.size, 5), np.nan)
        valid = ~np.isnan(mjd)
        if not valid.any():
            return rows
        inside = (mjd >= self.mjd[0]) & (mjd <= self.mjd[-1])
        outside = np.flatnonzero(valid & ~inside)
        if outside.size:
            k = int(outside[0])
            raise ValueError(
                f"{function}: the instant at MJD {mjd[k]:.6f} (element {k}) lies outside the "
                f"EOP table (MJD {self.mjd[0]:g} to {self.mjd[-1]:g}); the parameters are "
                f"never extrapolated: take a table that covers it")
        table = np.ascontiguousarray(np.stack([self.dut1, self.xp, self.yp, self.dx, self.dy],
                                              axis=1))
        method = 1 if self.method == "lagrange" else 0
        status, values = _core.eop_interpolate(self.mjd, table, method,
                                               np.ascontiguousarray(mjd[valid]))
        if status != _core.TABLE_OK:  # pragma: no cover - the table was checked when made
            raise ValueError(f"{function}: the EOP table was refused (status {status})")
        rows[valid] = values
        return rows

    def at(self, time: Any) -> EopValues:
        """The parameters at UTC instants (datetime64 of any unit), each float64 ``(...)``."""
        return _d.apply(EOP_AT, time, eop=self)

    # -- readers --------------------------------------------------------------

    @classmethod
    def read(cls, path: "os.PathLike[str] | str", *, method: str = "linear") -> "EOP":
        """An IERS file of either format, told apart by its lines: Bulletin A's fixed
        columns (``finals2000A.all``, ``finals.all``, their ``.data`` and daily
        versions) or the C04 series (``eopc04...``)."""
        path = os.fspath(path)
        lines = _lines(path)
        for _, line in lines:
            if line.strip():
                if _looks_like_finals(line):
                    return cls.from_finals(path, method=method)
                break
        return cls.from_c04(path, method=method)

    @classmethod
    def from_finals(cls, path: "os.PathLike[str] | str", *, method: str = "linear",
                    pole_offsets: Optional[bool] = None) -> "EOP":
        """IERS Bulletin A in its fixed columns: ``finals2000A.all`` (or ``.data``,
        ``.daily``) and ``finals.all``.

        Read per line: the MJD (columns 8-15), x_p and y_p (19-27, 38-46, arc
        seconds), UT1 - UTC (59-68, s) and the pole offsets (98-106, 117-125,
        milliarcseconds), the Bulletin A values (the rapid service's, with its
        predictions).  The data end at the first line without UT1 - UTC (the
        dates the file lists beyond its predictions); a prediction without pole
        offsets takes zero offsets.  ``pole_offsets`` says whether columns
        98-125 are dX, dY of the IAU 2006/2000A chain: by default they are read
        from a file whose name has ``2000A`` and ignored otherwise, since
        ``finals.all`` holds dpsi, deps against the IAU 1980 nutation there,
        which this chain does not use.  A malformed line raises ``ValueError``
        naming the file and the line.
        """
        path = os.fspath(path)
        if pole_offsets is None:
            pole_offsets = "2000a" in os.path.basename(path).lower()
        rows: List[Tuple[float, ...]] = []
        ended_at = 0
        for number, raw in _lines(path):
            line = raw.rstrip("\r\n")
            if not line.strip():
                continue
            if len(line) < 68 or not line[58:68].strip():
                if not line[7:15].strip():
                    raise ValueError(f"{path}:{number}: not a line of Bulletin A: no MJD in "
                                     f"columns 8-15")
                ended_at = ended_at or number
                continue
            if ended_at:
                raise ValueError(f"{path}:{number}: UT1 - UTC follows a line without it "
                                 f"(line {ended_at}); the file is not in Bulletin A's order")
            mjd = _number(path, number, line, 7, 15, "the MJD")
            xp = _number(path, number, line, 18, 27, "x_p")
            yp = _number(path, number, line, 37, 46, "y_p")
            dut1 = _number(path, number, line, 58, 68, "UT1 - UTC")
            dx = dy = 0.0
            if pole_offsets and line[97:125].strip():
                dx = _number(path, number, line, 97, 106, "dX") / 1000.0
                dy = _number(path, number, line, 116, 125, "dY") / 1000.0
            rows.append((mjd, dut1, xp, yp, dx, dy, number))
        return _from_rows(cls, path, rows, method)

    @classmethod
    def from_c04(cls, path: "os.PathLike[str] | str", *, method: str = "linear") -> "EOP":
        """The IERS EOP C04 series, in either of its layouts: the 14 C04 files
        (``YYYY MM DD MJD x y UT1-UTC LOD dX dY`` and their errors) and the 20 C04
        files (``YYYY MM DD HH MJD x y UT1-UTC dX dY ...``, a ``#`` header), both in
        arc seconds and seconds.  The header (every line before the first data
        line) is skipped; a malformed line after it raises ``ValueError`` naming
        the file and the line."""
        path = os.fspath(path)
        rows: List[Tuple[float, ...]] = []
        for number, raw in _lines(path):
            line = raw.strip()
            if not line:
                continue
            fields = line.split()
            if not rows and (line.startswith("#") or not fields[0].isdigit()
                             or len(fields) < 10):
                continue  # the header
            if line.startswith("#"):
                continue
            if len(fields) < 10 or not fields[0].isdigit():
                raise ValueError(f"{path}:{number}: not a line of the C04 series: expected "
                                 f"at least 10 numbers (date, MJD, x, y, UT1-UTC, ..., dX, "
                                 f"dY), got {line[:60]!r}")
            try:
                values = [float(f) for f in fields[:10]]
            except ValueError:
                bad = next(f for f in fields[:10] if not _is_number(f))
                raise ValueError(f"{path}:{number}: {bad!r} is not a number") from None
            if values[3] > 1000.0:  # 14 C04: the MJD in the fourth column, LOD before dX
                mjd, xp, yp, dut1, dx, dy = values[3], values[4], values[5], values[6], \
                    values[8], values[9]
            else:  # 20 C04: an hour, then the MJD
                mjd, xp, yp, dut1, dx, dy = values[4], values[5], values[6], values[7], \
                    values[8], values[9]
            rows.append((mjd, dut1, xp, yp, dx, dy, number))
        return _from_rows(cls, path, rows, method)


def _rebuild(mjd, dut1, xp, yp, dx, dy, method, source) -> EOP:
    return EOP(mjd, dut1, xp, yp, dx, dy, method=method, source=source)


def _lines(path: str) -> List[Tuple[int, str]]:
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            return list(enumerate(f, start=1))
    except OSError as exc:
        raise ValueError(f"{path}: cannot read: {exc.strerror or exc}") from None


def _looks_like_finals(line: str) -> bool:
    return (len(line) > 16 and line[:6].replace(" ", "0").isdigit() and line[12] == "."
            and _is_number(line[7:15]))


def _is_number(text: str) -> bool:
    try:
        float(text)
    except ValueError:
        return False
    return True


def _number(path: str, number: int, line: str, start: int, stop: int, what: str) -> float:
    text = line[start:stop].strip()
    try:
        return float(text)
    except ValueError:
        raise ValueError(f"{path}:{number}: {what} (columns {start + 1}-{stop}) is {text!r}, "
                         "not a number") from None


def _from_rows(cls: Any, path: str, rows: List[Tuple[float, ...]], method: str) -> EOP:
    if not rows:
        raise ValueError(f"{path}: holds no Earth orientation data")
    for previous, row in zip(rows, rows[1:]):
        if not row[0] > previous[0]:
            raise ValueError(f"{path}:{int(row[6])}: MJD {row[0]:g} does not follow MJD "
                             f"{previous[0]:g} of line {int(previous[6])}")
    table = np.array([row[:6] for row in rows])
    try:
        return cls(table[:, 0], table[:, 1], table[:, 2], table[:, 3], table[:, 4], table[:, 5],
                   method=method, source=path)
    except ValueError as exc:
        text = str(exc)
        for name in ("dut1", "xp", "yp", "dx", "dy"):
            if text.startswith(f"EOP: {name}["):
                k = int(text.split("[", 1)[1].split("]", 1)[0])
                raise ValueError(f"{path}:{int(rows[k][6])}: {text[5:]}") from None
        raise ValueError(f"{path}: {text}") from None


def _utc_day_seconds(whole: np.ndarray) -> np.ndarray:
    """The UTC seconds of the days that start at the Julian dates ``whole``, as the
    library's front ends count them (86401 for a day that ends in a leap second); NaN
    days give 86400.  Each distinct day is asked once."""
    out = np.full(whole.shape, _SECONDS_PER_DAY)
    valid = ~np.isnan(whole)
    if not valid.any():
        return out
    days, where = np.unique(whole[valid], return_inverse=True)
    out[valid] = _core.utc_day_seconds(days)[where]
    return out


def utc_julian_date(times: Any) -> "_time.JulianDate":
    """The two-part UTC Julian dates the library takes, of datetime64 clock readings.

    The library follows ERFA's quasi Julian date, in which the fraction of a day
    that ends in a leap second is spread over its 86401 seconds; a datetime64,
    which has no leap second, reads the clock.  So on such a day the fraction is
    the clock's seconds over 86401 (at noon half a second from the plain
    fraction), and on every other day the plain fraction, unchanged."""
    jd = _time.julian_date(times)
    day_seconds = _utc_day_seconds(jd.whole)
    stretched = day_seconds != _SECONDS_PER_DAY
    if not stretched.any():
        return jd
    fraction = jd.fraction.copy()
    fraction[stretched] = (fraction[stretched] * _SECONDS_PER_DAY) / day_seconds[stretched]
    return _time.JulianDate(jd.whole, fraction)


def _eop_rows(function: str, eop: Optional[EOP], whole: np.ndarray,
              fraction: np.ndarray) -> np.ndarray:
    if eop is None:
        rows = np.zeros((whole.size, 5))
        rows[np.isnan(whole)] = np.nan
        return rows
    return eop._rows(function, (whole - _MJD_ZERO) + fraction)


def _eop_at_clock(function: str, eop: Optional[EOP], times: np.ndarray) -> np.ndarray:
    """The EOP rows at datetime64 instants, read at their clock's MJD: what ``EOP.at``
    gives for them."""
    jd = _time.julian_date(times)
    return _eop_rows(function, eop, jd.whole, jd.fraction)


def _eop_at(times: np.ndarray, *, eop: EOP) -> Tuple[np.ndarray, ...]:
    jd = _time.julian_date(times)
    rows = eop._rows("EOP.at", (jd.whole - _MJD_ZERO) + jd.fraction)
    return tuple(np.ascontiguousarray(rows[:, i]) for i in range(5))


EOP_AT = _d.Routine(
    "EOP.at", (_d.scalar("time", _d.INSTANT),),
    (_d.out("dut1", None, "s", (), np.float64), _d.out("xp", None, "arcsec", (), np.float64),
     _d.out("yp", None, "arcsec", (), np.float64), _d.out("dx", None, "arcsec", (), np.float64),
     _d.out("dy", None, "arcsec", (), np.float64)),
    _eop_at, EopValues, real_dtype=np.float64)


def _check_eop(function: str, eop: Any) -> Optional[EOP]:
    if eop is not None and not isinstance(eop, EOP):
        raise TypeError(f"{function}: eop must be a geonav.frames.EOP, got "
                        f"{type(eop).__name__}")
    return eop


# ---------------------------------------------------------------------------
# Statuses
# ---------------------------------------------------------------------------


def _check_status(function: str, status: np.ndarray, whole: np.ndarray,
                  fraction: np.ndarray, what: str = "time") -> None:
    """Raises for an instant the library refused (NaN instants aside: they give NaN) and
    warns for one beyond the leap-second table."""
    refused = np.flatnonzero((status < 0) & ~np.isnan(whole) & ~np.isnan(fraction))
    if refused.size:
        k = int(refused[0])
        date = _label(whole[k], fraction[k])
        if status[k] == _core.TIME_BEFORE_UTC:
            raise ValueError(f"{function}: {what}[{k}] = {date} lies before 1960-01-01, where "
                             "UTC is not defined (ERFA's table of UTC starts there)")
        raise ValueError(f"{function}: {what}[{k}] = {date} is not a usable date")
    stale = np.flatnonzero(status == _core.TIME_STALE)
    if stale.size:
        k = int(stale[0])
        warnings.warn(
            f"{function}: {what}[{k}] = {_label(whole[k], fraction[k])} lies more than five "
            "years after the release of ERFA's leap-second table: a leap second announced "
            "since may be missing (update liberfa)", LeapSecondWarning, stacklevel=4)


def _label(whole: float, fraction: float) -> str:
    days = (whole - _time.JD_UNIX_EPOCH) + fraction
    return str(np.datetime64("1970-01-01T00:00:00", "s") +
               np.timedelta64(int(np.floor(days * _SECONDS_PER_DAY)), "s"))


# ---------------------------------------------------------------------------
# Time scales
# ---------------------------------------------------------------------------

_DUT1_LIMITS = (-_LARGEST_DUT1, _LARGEST_DUT1,
                f"-{_LARGEST_DUT1:g}..{_LARGEST_DUT1:g} s (UT1 - UTC, seconds)")


def _scale_code(function: str, name: str, value: Any) -> int:
    return SCALES.index(_choice(function, name, value, SCALES))


def _dut1_for(function: str, a: np.ndarray, b: np.ndarray, source: int, dut1: np.ndarray,
              eop: Optional[EOP]) -> np.ndarray:
    """UT1 - UTC at each instant: given, or from the EOP at the instant's UTC."""
    if eop is None:
        return dut1
    utc = SCALES.index("utc")
    if source == utc:
        return _eop_rows(function, eop, a, b)[:, 0]
    zero = np.zeros_like(a)
    if source != SCALES.index("ut1"):
        _, ua, ub = _core.time_convert(source, utc, a, b, zero)
        return _eop_rows(function, eop, ua, ub)[:, 0]
    # From UT1: the UTC instant needs UT1 - UTC itself; once from the UT1 instant taken as
    # UTC, then at the UTC instant that gives (within a millisecond of the right one).
    first = _eop_rows(function, eop, a, b)[:, 0]
    _, ua, ub = _core.time_convert(source, utc, a, b, first)
    return _eop_rows(function, eop, ua, ub)[:, 0]


def _convert_jd(a, b, dut1, *, source: int, target: int, eop: Optional[EOP]):
    dut1 = _dut1_for("convert", a, b, source, dut1, eop)
    status, out_a, out_b = _core.time_convert(source, target, a, b, np.ascontiguousarray(dut1))
    _check_status("convert", status, a, b)
    return out_a, out_b


def _convert_times(times, dut1, *, source: int, target: int, eop: Optional[EOP]):
    # A datetime64 reads the clock of its scale; UTC's is the one with leap seconds.
    jd = utc_julian_date(times) if source == SCALES.index("utc") else _time.julian_date(times)
    out_a, out_b = _convert_jd(jd.whole, jd.fraction, dut1, source=source, target=target,
                               eop=eop)
    # Back to datetime64[ns]: whole days and nanoseconds of the day, each exact; a UTC day
    # with a leap second read back on the clock (its 61st second as the next day's first).
    days = (out_a - _time.JD_UNIX_EPOCH) + np.floor(out_b)
    rest = out_b - np.floor(out_b)
    if target == SCALES.index("utc"):
        rest = rest * (_utc_day_seconds(days + _time.JD_UNIX_EPOCH) / _SECONDS_PER_DAY)
    missing = np.isnan(days) | np.isnan(rest)
    day_ns = np.where(missing, 0, days).astype(np.int64) * 86_400_000_000_000
    rest_ns = np.rint(np.where(missing, 0.0, rest) * 86_400e9).astype(np.int64)
    out = (day_ns + rest_ns).view("datetime64[ns]")
    out[missing] = np.datetime64("NaT")
    return (out,)


_DUT1_ARG = _d.scalar("dut1", limits=_DUT1_LIMITS)
CONVERT_JD = _d.Routine(
    "convert", (_d.scalar("a"), _d.scalar("b"), _DUT1_ARG),
    (_d.out("a", None, "day", (), np.float64), _d.out("b", None, "day", (), np.float64)),
    _convert_jd, JulianDate, real_dtype=np.float64)
CONVERT_TIMES = _d.Routine(
    "convert", (_d.scalar("time", _d.INSTANT), _DUT1_ARG),
    (_d.Out("time", (), {}, np.dtype("datetime64[ns]")),), _convert_times, _d.first,
    real_dtype=np.float64)


def convert(time: Any, from_scale: str, to_scale: str, *, dut1: Optional[ArrayLike] = None,
            eop: Optional[EOP] = None) -> Any:
    """Instants from one time scale to another, as ``nav_time_convert``.

    Parameters
    ----------
    time : datetime64 (any unit) or datetime, (...); or a two-part Julian date
        ``(a, b)`` (a ``JulianDate`` or a tuple of two arrays, days), read in
        ``from_scale``.  A UTC date follows ERFA's quasi Julian date (a day
        with a leap second is 86401 s long); a ``datetime64``, which has no
        leap second, is taken as that day's clock reading.
    from_scale, to_scale : {"utc", "tai", "tt", "gps", "ut1"}
        TAI = UTC + leap seconds (ERFA's table; the drifting offset of
        1960-1971 before), TT = TAI + 32.184 s, GPS = TAI - 19 s, UT1 = UTC +
        (UT1 - UTC).
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds, when either scale is UT1 (or give ``eop``).
    eop : EOP, keyword only
        Earth orientation to take UT1 - UTC from, at each instant's UTC.

    Returns
    -------
    datetime64[ns], (...), for datetime input; ``JulianDate`` of float64
    arrays for a two-part Julian date.

    Raises
    ------
    ValueError
        An unknown scale; UT1 without ``dut1`` or ``eop`` (or with both); a
        UTC instant before 1960 (named); a ``dut1`` beyond ±``LARGEST_DUT1``
        s; an instant outside the ``eop`` table.
    LeapSecondWarning (a warning)
        An instant more than five years after ERFA's table's release.
    """
    function = "convert"
    source = _scale_code(function, "from_scale", from_scale)
    target = _scale_code(function, "to_scale", to_scale)
    eop = _check_eop(function, eop)
    uses_ut1 = "ut1" in (SCALES[source], SCALES[target])
    if dut1 is not None and eop is not None:
        raise ValueError(f"{function}: give dut1= or eop=, not both")
    if uses_ut1 and dut1 is None and eop is None:
        raise ValueError(f"{function}: UT1 needs UT1 - UTC: give dut1= (seconds) or eop=")
    value = 0.0 if dut1 is None else dut1
    if isinstance(time, tuple):
        if len(time) != 2:
            raise ValueError(f"{function}: a two-part Julian date is (a, b), got "
                             f"{len(time)} parts")
        return _d.apply(CONVERT_JD, time[0], time[1], value, source=source, target=target,
                        eop=eop)
    return _d.apply(CONVERT_TIMES, time, value, source=source, target=target, eop=eop)


def _tai_minus_utc(times):
    jd = utc_julian_date(times)
    status, seconds = _core.tai_minus_utc(jd.whole, jd.fraction)
    _check_status("tai_minus_utc", status, jd.whole, jd.fraction)
    return (seconds,)


TAI_MINUS_UTC = _d.Routine("tai_minus_utc", (_d.scalar("time", _d.INSTANT),),
                           (_d.out("tai_minus_utc", None, "s", (), np.float64),),
                           _tai_minus_utc, _d.first, real_dtype=np.float64)


def tai_minus_utc(time: Any) -> Any:
    """TAI - UTC at UTC instants, seconds (37 from 2017 on; the drifting offset of
    1960-1971), as ``nav_tai_minus_utc``; float64 ``(...)``."""
    return _d.apply(TAI_MINUS_UTC, time)


# ---------------------------------------------------------------------------
# Inertial frames
# ---------------------------------------------------------------------------


class State(NamedTuple):
    """Positions ``(..., 3)``, km, and velocities ``(..., 3)``, km/s."""

    pos: Any
    vel: Any


def frame_code(function: str, frame: Any) -> int:
    """The library's code of a frame name."""
    return FRAMES.index(_choice(function, "frame", frame, FRAMES))


def _convert_states(times, r, v, *, frame: int, eop: Optional[EOP], inverse: bool):
    function = "from_itrs" if inverse else "to_itrs"
    jd = utc_julian_date(times)
    rows = _eop_at_clock(function, eop, times)
    status, r_out, v_out = _core.frame_convert(frame, inverse, jd.whole, jd.fraction,
                                               np.ascontiguousarray(rows), r, v)
    _check_status(function, status, jd.whole, jd.fraction)
    return r_out, v_out


def frame_matrices(function: str, times: np.ndarray, frame: int,
                   eop: Optional[EOP]) -> np.ndarray:
    """The rotations M (n x 3 x 3, r_itrs = M r) of a frame at flat UTC instants (NaN for
    NaT), from the same knots as ``to_itrs``."""
    jd = utc_julian_date(times)
    rows = _eop_at_clock(function, eop, times)
    status, m = _core.frame_matrices(frame, jd.whole, jd.fraction, np.ascontiguousarray(rows))
    _check_status(function, status, jd.whole, jd.fraction)
    return m


_STATE_OUTPUTS = (_d.out("pos", None, "km", _d.VECTOR, np.float64),
                  _d.out("vel", None, "km s-1", _d.VECTOR, np.float64))
TO_ITRS = _d.Routine("to_itrs", (_d.scalar("time", _d.INSTANT), _d.vector("r"), _d.vector("v")),
                     _STATE_OUTPUTS, _convert_states, State, real_dtype=np.float64)
FROM_ITRS = _d.Routine("from_itrs",
                       (_d.scalar("time", _d.INSTANT), _d.vector("r"), _d.vector("v")),
                       _STATE_OUTPUTS, _convert_states, State, real_dtype=np.float64)


def to_itrs(time: Any, r: ArrayLike, v: ArrayLike, *, frame: str = "gcrs",
            eop: Optional[EOP] = None) -> State:
    """Inertial states to Earth-fixed ones, as ``nav_frame_to_itrs``.

    r_itrs = W(x_p, y_p, s') Rz(ERA) C(X + dX, Y + dY, s) B^T r, and the velocity
    relative to the turning Earth, v_itrs = M v + dM/dt r: what ``locate`` takes.

    Parameters
    ----------
    time : datetime64 (any unit) or datetime, (...)
        UTC instants of the states.
    r, v : array_like, (..., 3)
        Position (km) and inertial velocity (km/s) in ``frame``.
    frame : {"gcrs", "j2000", "mod", "tod", "teme"}, keyword only
        GCRS (ICRF axes: "GCRF"/"ICRF" in ephemeris files), EME2000/J2000,
        mean of date, true of date (IAU 2006/2000A), or TEME (SGP4's frame,
        by the IAU 1982 sidereal time, as ``orbit.teme_to_ecef``).
    eop : EOP, keyword only
        The Earth orientation, interpolated to each instant; None for zeros:
        UT1 taken as UTC (up to 0.4 km on the ground), no polar motion (about
        15 m), no pole offsets (a few metres).

    Returns
    -------
    State
        ``pos`` (km) and ``vel`` (km/s, Earth-relative), Earth-fixed,
        float64 ``(..., 3)``.  The precession-nutation model is evaluated at
        knots ``FRAME_KNOT_SECONDS`` apart fixed in time and interpolated
        (under 0.02 mm), so a result depends on its own instant alone.

    Raises
    ------
    ValueError
        An unknown frame, a UTC instant before 1960, an instant outside the
        ``eop`` table, wrong shapes.
    TypeError
        An ``eop`` that is not an ``EOP``; times that are not datetimes.
    """
    function = "to_itrs"
    code = frame_code(function, frame)
    return _d.apply(TO_ITRS, time, r, v, frame=code, eop=_check_eop(function, eop),
                    inverse=False)


def from_itrs(time: Any, r: ArrayLike, v: ArrayLike, *, frame: str = "gcrs",
              eop: Optional[EOP] = None) -> State:
    """Earth-fixed states (Earth-relative velocity) to an inertial frame: the inverse of
    ``to_itrs`` (to rounding), as ``nav_frame_from_itrs``; the same arguments."""
    function = "from_itrs"
    code = frame_code(function, frame)
    return _d.apply(FROM_ITRS, time, r, v, frame=code, eop=_check_eop(function, eop),
                    inverse=True)
