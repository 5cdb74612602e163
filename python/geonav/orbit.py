"""Orbits in, Earth-fixed states per scan line out, for ``geonav.locate``.

``Tle`` is a two-line element set, parsed and checked once; ``from_tle``
propagates one with SGP4 (Debian's ``python3-sgp4``, its array interface: one
propagation per scan-line time) and turns the TEME states into the
Earth-fixed frame; ``teme_to_ecef`` does that turn alone, for states a user
already has; ``interpolate`` reads an ephemeris table at the scan-line times.
Each wraps one routine of the C library and works in its double precision:

- ``teme_to_ecef`` is ``nav_teme_to_ecef``: Greenwich mean sidereal time
  (IAU 1982) at UT1 = UTC + ``dut1``, polar motion ``xp``, ``yp`` (arc
  seconds), and the velocity relative to the turning Earth, as
  ``nav_gd_orient`` (and so ``locate``) expects it;
- ``interpolate`` is ``nav_interpolate_hermite`` (positions and velocities)
  or ``nav_interpolate_lagrange`` (positions alone, 8 points); a time outside
  the table raises ``ValueError``: there is no extrapolation;
- ``sidereal_time`` is ``gmst1982``.

Times are ``numpy.datetime64`` of any unit (or ``datetime``) in UTC, as
everywhere in the package.  Every function gives float64 states, and
``locate`` rounds them to its float32 itself.  Like every public array
function of the package, each runs through ``_dispatch``: numpy, dask (lazy
results, the input's chunks) and xarray in, the same checks and messages.

UT1 - UTC and polar motion are refused beyond the limits the IERS keeps them
within (``LARGEST_DUT1`` s, ``LARGEST_POLAR_MOTION`` arc seconds), and when
NaN, as the command-line tool and the granule reader refuse them: a larger
value is a unit mistake (milliseconds, milliarcseconds), not an Earth.

SGP4 is a theory for days to weeks around the element set's epoch: its error
grows by about a kilometre a day for a low orbit, so ``from_tle`` warns
(``TleEpochWarning``) at a time more than ``TLE_WARN_DAYS`` from the epoch,
when kilometres of error are to be expected, and refuses one more than
``TLE_LARGEST_DAYS`` away, where the state is tens of kilometres off or worse
(centuries away, not an orbit at all).  A fresh element set is published
daily for every tracked object, so no use of a ground processor needs more.
"""

from __future__ import annotations

import os
import warnings
from typing import Any, List, NamedTuple, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core, _time
from . import _dispatch as _d

__all__ = ["State", "Tle", "TleEpochWarning", "from_tle", "teme_to_ecef", "interpolate",
           "sidereal_time", "LARGEST_DUT1", "LARGEST_POLAR_MOTION", "TLE_WARN_DAYS",
           "TLE_LARGEST_DAYS"]


# The Earth-orientation limits every front end refuses beyond, from
# geonav_constants.h through the compiled module.
# UT1 - UTC, seconds: the IERS keeps UTC within 0.9 s of UT1.
LARGEST_DUT1: float = _core.LARGEST_DUT1
# Polar motion, arc seconds: the pole stays within about 0.6 arc seconds of its reference.
LARGEST_POLAR_MOTION: float = _core.LARGEST_POLAR_MOTION

# Days from a TLE's epoch beyond which from_tle warns, and beyond which it refuses.
TLE_WARN_DAYS = 7.0
TLE_LARGEST_DAYS = 30.0

_SECONDS_PER_DAY = 86400.0


class TleEpochWarning(UserWarning):
    """A TLE propagated more than ``TLE_WARN_DAYS`` from its epoch: kilometres of error."""


class State(NamedTuple):
    """Positions ``(..., 3)``, km, and velocities ``(..., 3)``, km/s."""

    pos: Any
    vel: Any


# ---------------------------------------------------------------------------
# Two-line element sets
# ---------------------------------------------------------------------------


def _tle_checksum(line: str) -> int:
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10


def _field(line: str, name: str, columns: slice) -> float:
    text = line[columns].strip()
    try:
        return float(text)
    except ValueError:
        raise ValueError(f"line2 has a {name} of {text!r}, not a number") from None


class Tle:
    """A two-line element set, parsed and checked once.

    ``Tle(line1, line2)`` (or ``Tle.from_lines``) checks each line's length
    (69 characters; trailing blanks ignored), line number, checksum, that both
    are of one satellite, the mean motion (a positive number of revolutions a
    day) and the field formats SGP4's parser reads; ``Tle.read(path)`` reads
    every set of a text file (two lines each, optionally after a name line).

    Attributes
    ----------
    line1, line2 : str
        The lines as checked.
    name : str or None
        The name line before the set in a file, if any.
    satellite : int
        The catalogue number (alpha-5 numbers such as ``A1234`` as SGP4 reads them).
    epoch : numpy.datetime64
        UTC of the elements, to the microsecond.
    epoch_jd : tuple of float
        The epoch as the two-part Julian date SGP4 reads from line 1.
    inclination, raan, eccentricity, argument_of_perigee, mean_anomaly : float
        Degrees (eccentricity: 1).
    mean_motion : float
        Revolutions a day.
    bstar : float
        Drag term, per Earth radius.

    Raises
    ------
    TypeError
        A line that is not a ``str``.
    ValueError
        A line that is not a TLE line, with the reason.
    """

    __slots__ = ("line1", "line2", "name", "_satrec")

    def __init__(self, line1: str, line2: str, name: Optional[str] = None) -> None:
        lines = []
        for number, (label, line) in enumerate((("line1", line1), ("line2", line2)), start=1):
            if not isinstance(line, str):
                raise TypeError(f"{label} must be a str, got {type(line).__name__}")
            line = line.rstrip()
            if len(line) != 69 or not line.startswith(f"{number} "):
                raise ValueError(
                    f"{label} is not line {number} of a TLE (69 characters starting "
                    f"with '{number} '): {line!r}")
            if not line[68].isdigit() or int(line[68]) != _tle_checksum(line):
                raise ValueError(
                    f"{label} fails its checksum (last digit {line[68]!r}, the line's "
                    f"digits give {_tle_checksum(line)})")
            lines.append(line)
        if lines[0][2:7] != lines[1][2:7]:
            raise ValueError(
                f"line1 and line2 are of different satellites ({lines[0][2:7].strip()} "
                f"and {lines[1][2:7].strip()})")
        motion = _field(lines[1], "mean motion", slice(52, 63))
        if not motion > 0.0:
            raise ValueError(f"line2 has a mean motion of {motion:g} revolutions a day; "
                             "an orbit has a positive one")
        self.line1, self.line2 = lines
        self.name = None if name is None else str(name).strip()
        self._satrec = _parse(self.line1, self.line2)

    @classmethod
    def from_lines(cls, line1: str, line2: str, name: Optional[str] = None) -> "Tle":
        """The element set of two lines (as ``Tle(line1, line2)``)."""
        return cls(line1, line2, name)

    @classmethod
    def read(cls, path: "os.PathLike[str] | str") -> List["Tle"]:
        """Every element set of a text file, in its order.

        Each set is two lines, optionally after a line with the satellite's
        name; blank lines are ignored.  ``ValueError`` names the file and the
        line that is wrong; ``OSError``'s reason is given as a ``ValueError``
        naming the file too.
        """
        path = os.fspath(path)
        try:
            with open(path, encoding="ascii", errors="replace") as f:
                numbered = [(k, line.strip()) for k, line in enumerate(f, start=1)
                            if line.strip()]
        except OSError as exc:
            raise ValueError(f"{path}: cannot read: {exc.strerror or exc}") from None
        sets: List[Tle] = []
        i = 0
        while i < len(numbered):
            name = None
            if not numbered[i][1].startswith(("1 ", "2 ")):
                name = numbered[i][1]
                i += 1
            if i + 1 >= len(numbered):
                where = numbered[i][0] if i < len(numbered) else numbered[-1][0]
                raise ValueError(f"{path}:{where}: an element set needs two lines; the file "
                                 "ends before its line 2")
            (at1, line1), (at2, line2) = numbered[i], numbered[i + 1]
            try:
                sets.append(cls(line1, line2, name))
            except ValueError as exc:
                at = at2 if str(exc).startswith("line2") else at1
                raise ValueError(f"{path}:{at}: {exc}") from None
            i += 2
        if not sets:
            raise ValueError(f"{path}: holds no element set")
        return sets

    def __reduce__(self) -> Any:
        return (Tle, (self.line1, self.line2, self.name))

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Tle) and (self.line1, self.line2) == (other.line1, other.line2)

    def __hash__(self) -> int:
        return hash((self.line1, self.line2))

    @property
    def satellite(self) -> int:
        return int(self._satrec.satnum)

    @property
    def epoch_jd(self) -> Tuple[float, float]:
        return float(self._satrec.jdsatepoch), float(self._satrec.jdsatepochF)

    @property
    def epoch(self) -> np.datetime64:
        whole, fraction = self.epoch_jd
        days = (whole - _time.JD_UNIX_EPOCH) + fraction
        return np.datetime64(int(np.floor(days * 86400e6 + 0.5)), "us")

    @property
    def inclination(self) -> float:
        return float(np.degrees(self._satrec.inclo))

    @property
    def raan(self) -> float:
        return float(np.degrees(self._satrec.nodeo))

    @property
    def eccentricity(self) -> float:
        return float(self._satrec.ecco)

    @property
    def argument_of_perigee(self) -> float:
        return float(np.degrees(self._satrec.argpo))

    @property
    def mean_anomaly(self) -> float:
        return float(np.degrees(self._satrec.mo))

    @property
    def mean_motion(self) -> float:
        return float(self._satrec.no_kozai * 1440.0 / (2.0 * np.pi))

    @property
    def bstar(self) -> float:
        return float(self._satrec.bstar)

    def __repr__(self) -> str:
        name = f"{self.name!r}, " if self.name else ""
        return (f"Tle({name}satellite {self.satellite}, epoch {self.epoch}Z, "
                f"i {self.inclination:.4f} deg, e {self.eccentricity:.7f}, "
                f"{self.mean_motion:.8f} rev/day)")


def _parse(line1: str, line2: str) -> Any:
    try:
        from sgp4.api import Satrec
    except ImportError as error:  # pragma: no cover - depends on the system
        raise ImportError("geonav.orbit.Tle needs SGP4: install python3-sgp4 (Debian)") from error
    try:
        return Satrec.twoline2rv(line1, line2)
    except ValueError as error:
        reason = str(error).strip().splitlines()[0]
        raise ValueError(f"malformed TLE: {reason}") from None


def _propagate(tle: Tle, whole: np.ndarray, fraction: np.ndarray):
    """SGP4 TEME states (km, km/s, float64 ``(n, 3)``) and error codes at flat two-part
    Julian dates: the one place the propagator is called."""
    from sgp4.api import SatrecArray

    errors, r, v = SatrecArray([tle._satrec]).sgp4(whole, fraction)
    return errors[0], r[0], v[0]


def _as_tle(function: str, args: Tuple[Any, ...]) -> Tuple[Tle, Any]:
    """The element set and the times of ``from_tle(tle, times)`` or ``(line1, line2, times)``."""
    if len(args) == 2 and isinstance(args[0], Tle):
        return args[0], args[1]
    if len(args) == 3 and not any(isinstance(arg, Tle) for arg in args):
        try:
            return Tle(args[0], args[1]), args[2]
        except (TypeError, ValueError) as exc:
            raise type(exc)(f"{function}: {exc}") from None
    raise TypeError(f"{function}: give (tle, times) with a geonav.orbit.Tle, or "
                    f"(line1, line2, times); got {len(args)} positional arguments")


# ---------------------------------------------------------------------------
# Routines
# ---------------------------------------------------------------------------

_DUT1 = (-LARGEST_DUT1, LARGEST_DUT1, f"-{LARGEST_DUT1:g}..{LARGEST_DUT1:g} s (UT1 - UTC, "
         "seconds; the IERS keeps it within that)")
_POLAR = (-LARGEST_POLAR_MOTION, LARGEST_POLAR_MOTION,
          f"-{LARGEST_POLAR_MOTION:g}..{LARGEST_POLAR_MOTION:g} arcsec (polar motion, arc "
          "seconds)")
_ORIENTATION = (_d.scalar("dut1", limits=_DUT1), _d.scalar("xp", limits=_POLAR),
                _d.scalar("yp", limits=_POLAR))
_STATE_OUTPUTS = (_d.out("pos", None, "km", _d.VECTOR, np.float64),
                  _d.out("vel", None, "km s-1", _d.VECTOR, np.float64))


def _orientation_of(function: str, times: Any, dut1: Optional[ArrayLike],
                    xp: Optional[ArrayLike], yp: Optional[ArrayLike],
                    eop: Any) -> Tuple[Any, Any, Any]:
    """UT1 - UTC and polar motion: as given (None for 0), or from ``eop`` (a
    ``geonav.frames.EOP``) interpolated to ``times``, never both."""
    if eop is None:
        return (0.0 if dut1 is None else dut1, 0.0 if xp is None else xp,
                0.0 if yp is None else yp)
    from . import frames

    if not isinstance(eop, frames.EOP):
        raise TypeError(f"{function}: eop must be a geonav.frames.EOP, got {type(eop).__name__}")
    given = [name for name, value in (("dut1", dut1), ("xp", xp), ("yp", yp))
             if value is not None]
    if given:
        raise ValueError(f"{function}: give eop= or {', '.join(given)}=, not both")
    values = eop.at(times)
    return values.dut1, values.xp, values.yp


def _teme_to_ecef(times, r_teme, v_teme, dut1, xp, yp):
    jd = _time.julian_date(times)
    return _core.teme_to_ecef(jd.whole, jd.fraction, dut1, xp, yp, r_teme, v_teme)


TEME_TO_ECEF = _d.Routine(
    "teme_to_ecef",
    (_d.scalar("time", _d.INSTANT), _d.vector("r_teme"), _d.vector("v_teme")) + _ORIENTATION,
    _STATE_OUTPUTS, _teme_to_ecef, State, real_dtype=np.float64)


def teme_to_ecef(time: Any, r_teme: ArrayLike, v_teme: ArrayLike, *,
                 dut1: Optional[ArrayLike] = None, xp: Optional[ArrayLike] = None,
                 yp: Optional[ArrayLike] = None, eop: Any = None) -> State:
    """TEME states (as SGP4 gives them) to Earth-fixed ones, as ``nav_teme_to_ecef``.

    Parameters
    ----------
    time : datetime64 (any unit) or datetime, (...)
        UTC instants of the states.
    r_teme, v_teme : array_like, (..., 3)
        Position (km) and inertial velocity (km/s) in TEME, the true equator
        and mean equinox of date.
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds (IERS Bulletin A), within ±``LARGEST_DUT1``; 0 ignores it.
    xp, yp : array_like, (...), keyword only
        Polar motion, arc seconds, within ±``LARGEST_POLAR_MOTION``; 0 applies none.
    eop : geonav.frames.EOP, keyword only
        Earth orientation to take ``dut1``, ``xp`` and ``yp`` from at each time
        (interpolated; a time outside the table raises ``ValueError``); not
        with them.

    Returns
    -------
    State
        ``pos`` (km) and ``vel`` (km/s, relative to the turning Earth),
        Earth-fixed, float64 ``(..., 3)``.  dask in gives lazy dask arrays out,
        DataArrays give DataArrays.

    Raises
    ------
    TypeError
        A time that is not a datetime; non-real numbers.
    ValueError
        A vector without its trailing axis of 3; shapes that do not broadcast;
        ``dut1``, ``xp`` or ``yp`` beyond their limits, or NaN.
    """
    dut1, xp, yp = _orientation_of("teme_to_ecef", time, dut1, xp, yp, eop)
    return _d.apply(TEME_TO_ECEF, time, r_teme, v_teme, dut1, xp, yp)


def _sidereal_time(times, dut1):
    jd = _time.julian_date(times)
    return (_core.gmst1982(jd.whole, jd.fraction + dut1 / _SECONDS_PER_DAY),)


SIDEREAL_TIME = _d.Routine(
    "sidereal_time", (_d.scalar("time", _d.INSTANT), _ORIENTATION[0]),
    (_d.out("sidereal_time", None, "degree", (), np.float64),), _sidereal_time, _d.first,
    real_dtype=np.float64)


def sidereal_time(time: Any, *, dut1: Optional[ArrayLike] = None, eop: Any = None) -> Any:
    """Greenwich mean sidereal time (IAU 1982), degrees 0..360, as ``gmst1982``.

    Parameters
    ----------
    time : datetime64 (any unit) or datetime, (...)
        UTC instants.
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds, within ±``LARGEST_DUT1`` (default 0).
    eop : geonav.frames.EOP, keyword only
        Earth orientation to take ``dut1`` from at each time; not with it.

    Returns
    -------
    ndarray of float64, (...)
        Unlike the library's ``gha2000`` (apparent sidereal time), without
        the equation of the equinoxes.
    """
    dut1, _, _ = _orientation_of("sidereal_time", time, dut1, None, None, eop)
    return _d.apply(SIDEREAL_TIME, time, dut1)


def _from_tle(times, dut1, xp, yp, *, tle: Tle):
    """from_tle on flat times: NaT, the span around the epoch, SGP4, then the frame turn."""
    function = "from_tle"
    if times.size == 0:
        return np.empty((0, 3)), np.empty((0, 3))
    jd = _time.julian_date(times)
    missing = np.isnan(jd.whole)
    if missing.any():
        raise ValueError(f"{function}: times[{int(np.flatnonzero(missing)[0])}] is NaT")
    epoch_whole, epoch_fraction = tle.epoch_jd
    days = np.abs((jd.whole - epoch_whole) + (jd.fraction - epoch_fraction))
    far = days > TLE_LARGEST_DAYS
    if far.any():
        k = int(np.flatnonzero(far)[0])
        raise ValueError(
            f"{function}: times[{k}] = {times[k]} is {days[k]:.6g} days from the TLE's epoch "
            f"{tle.epoch}, beyond the {TLE_LARGEST_DAYS:g} days SGP4 is used for here; "
            f"take an element set of a nearer epoch")
    if days.max() > TLE_WARN_DAYS:
        k = int(np.argmax(days))
        warnings.warn(
            f"{function}: times[{k}] = {times[k]} is {days[k]:.3g} days from the TLE's epoch "
            f"{tle.epoch}: expect kilometres of error beyond {TLE_WARN_DAYS:g} days",
            TleEpochWarning, stacklevel=2)
    errors, r, v = _propagate(tle, jd.whole, jd.fraction)
    failed = np.flatnonzero(errors)
    if failed.size:
        from sgp4.api import SGP4_ERRORS

        k = int(failed[0])
        code = int(errors[k])
        reason = SGP4_ERRORS.get(code, f"error {code}")
        raise ValueError(
            f"{function}: SGP4 failed at times[{k}] = {times[k]}, the first time that failed: "
            f"{reason} (SGP4 error {code})")
    return _core.teme_to_ecef(jd.whole, jd.fraction, dut1, xp, yp, r, v)


FROM_TLE = _d.Routine("from_tle", (_d.scalar("times", _d.INSTANT),) + _ORIENTATION,
                      _STATE_OUTPUTS, _from_tle, State, output_sizes={"xyz": 3},
                      real_dtype=np.float64)


def from_tle(*tle_and_times: Any, dut1: Optional[ArrayLike] = None,
             xp: Optional[ArrayLike] = None, yp: Optional[ArrayLike] = None,
             eop: Any = None) -> State:
    """Earth-fixed states of a two-line element set at scan-line times, for ``locate``.

    ``from_tle(tle, times)`` with a ``Tle``, or ``from_tle(line1, line2,
    times)`` with the two lines.  SGP4 (``python3-sgp4``'s array interface,
    once per time) to TEME, then ``teme_to_ecef``.

    Parameters
    ----------
    tle : Tle, or line1, line2 : str
        The element set (see ``Tle`` for what is checked).
    times : datetime64 (any unit) or datetime, (...)
        UTC scan-line times, within ``TLE_LARGEST_DAYS`` of the epoch (a
        ``TleEpochWarning`` beyond ``TLE_WARN_DAYS``).
    dut1 : array_like, (...), keyword only
        UT1 - UTC, seconds, within ±``LARGEST_DUT1``; 0 ignores it (up to
        about 0.4 km on the ground).
    xp, yp : array_like, (...), keyword only
        Polar motion, arc seconds, within ±``LARGEST_POLAR_MOTION``; 0 applies
        none (up to about 10 m).
    eop : geonav.frames.EOP, keyword only
        Earth orientation to take ``dut1``, ``xp`` and ``yp`` from at each
        time (interpolated; a time outside the table raises ``ValueError``);
        not with them.

    Returns
    -------
    State
        ``pos`` (km) and ``vel`` (km/s, relative to the turning Earth),
        Earth-fixed, float64 ``(..., 3)``: the ``pos`` and ``vel`` of
        ``locate`` (which rounds them to float32).  ``times`` as a dask array
        gives lazy dask arrays, propagated block by block (an SGP4 failure is
        raised when they are computed).

    Raises
    ------
    ValueError
        A malformed TLE (length, line numbers, checksum, satellite numbers,
        mean motion, or what SGP4's parser refuses), a NaT, a time too far
        from the epoch, an orientation beyond its limits, or an SGP4 failure
        (a decayed orbit, an eccentricity out of range, ...), with the reason
        and the first time that failed.
    TypeError
        Lines that are not strings; times that are not datetimes.
    """
    tle, times = _as_tle("from_tle", tle_and_times)
    dut1, xp, yp = _orientation_of("from_tle", times, dut1, xp, yp, eop)
    return _d.apply(FROM_TLE, times, dut1, xp, yp, tle=tle)


# ---------------------------------------------------------------------------
# Ephemeris tables
# ---------------------------------------------------------------------------

_METHODS = ("hermite", "lagrange")
_POINT = ("point",)


def _interpolate_seconds(table_t, pos, vel, times, *, method: str):
    hermite = method == "hermite"
    status, out_pos, out_vel = _core.interpolate(hermite, table_t, pos, vel if hermite else None,
                                                 times)
    if status != _core.TABLE_OK:
        raise ValueError(_table_error("interpolate", method, status, table_t, times))
    return out_pos, out_vel


def _interpolate_times(table_times, pos, vel, times, *, method: str):
    if table_times.size == 0:
        return _interpolate_seconds(np.empty(0), pos, vel, np.full(times.shape, np.nan),
                                    method=method)
    origin = table_times[0]
    return _interpolate_seconds(_time.seconds_since(table_times, origin), pos, vel,
                                _time.seconds_since(times, origin), method=method)


def _interpolation(kind: str, kernel: Any) -> _d.Routine:
    return _d.Routine(
        "interpolate",
        (_d.Arg("table_times", (None,), kind, _POINT),
         _d.Arg("pos", (None, 3), _d.REAL, _POINT + _d.VECTOR),
         _d.Arg("vel", (None, 3), _d.REAL, _POINT + _d.VECTOR),
         _d.scalar("times", kind)),
        _STATE_OUTPUTS, kernel, State, real_dtype=np.float64)


INTERPOLATE = _interpolation(_d.REAL, _interpolate_seconds)
INTERPOLATE_TIMES = _interpolation(_d.INSTANT, _interpolate_times)


def _kind(value: Any) -> str:
    dtype = getattr(value, "dtype", None)
    if dtype is None:
        dtype = np.asarray(value).dtype
    return dtype.kind


def interpolate(table_times: Any, pos: ArrayLike, vel: Optional[ArrayLike], times: Any, *,
                method: str = "hermite") -> State:
    """Read an ephemeris table at given times, without extrapolation.

    ``nav_interpolate_hermite`` (``method="hermite"``: cubic Hermite over
    positions and velocities) or ``nav_interpolate_lagrange``
    (``method="lagrange"``: 8-point Lagrange over positions alone, the
    velocity its derivative).

    Parameters
    ----------
    table_times : datetime64 (UTC, any unit), or real seconds, (n,)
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
        ``pos`` and ``vel`` at ``times``, float64 ``(..., 3)`` (dask and
        xarray as the other routines).

    Raises
    ------
    ValueError
        A time outside the table (or NaT/NaN; a time however far away is
        outside, never wrapped into it), table times not strictly increasing,
        fewer points than the method needs (2; 8), wrong shapes, or an
        unknown method.
    """
    function = "interpolate"
    if method not in _METHODS:
        raise ValueError(f"{function}: method must be 'hermite' or 'lagrange', got {method!r}")
    if vel is None:
        if method == "hermite":
            raise ValueError(f"{function}: method 'hermite' needs vel; give it, or use "
                             "method='lagrange' for a table of positions alone")
        vel = pos  # not read by Lagrange
    shape = np.shape(table_times)
    if len(shape) != 1:
        raise ValueError(f"{function}: table_times must have shape (n,), got {tuple(shape)}")
    for name, value in (("pos", pos), ("vel", vel)):
        if tuple(np.shape(value)) != (shape[0], 3):
            raise ValueError(f"{function}: {name} must have shape ({shape[0]}, 3) as "
                             f"table_times has {shape[0]} times, got {tuple(np.shape(value))}")
    timed = "M" in (_kind(table_times), _kind(times)) or "O" in (_kind(table_times),)
    routine = INTERPOLATE_TIMES if timed else INTERPOLATE
    return _d.apply(routine, table_times, pos, vel, times, method=method)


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
