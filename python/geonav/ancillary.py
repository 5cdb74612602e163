"""Orbit and attitude ephemeris files: CCSDS OEM and AEM (KVN) and SP3-c/d.

``read_oem``, ``read_aem`` and ``read_sp3`` read a file once through the
library's readers and give typed objects with the metadata and numpy arrays;
``write_oem`` and ``write_aem`` write files that read back to the same values,
bit for bit.  A refused file raises ``ValueError`` with the reader's
``file:line: FIELD: reason``; nothing partial is returned.

Times come out as ``datetime64[ns]`` in UTC, converted from the file's
``TIME_SYSTEM`` (UTC, TAI, TT and GPS; any other scale is refused by name).
``OEM.states`` and ``SP3.states`` give Earth-fixed (ITRS) states, km and
km/s, the velocity relative to the turning Earth (what ``geonav.locate``
takes), interpolated as the file says (``INTERPOLATION`` and
``INTERPOLATION_DEGREE`` for an OEM, Lagrange of a stated degree for SP3) and
never extrapolated.  States in an inertial frame are turned into the
Earth-fixed one by the library's frame routines:

==========================  =================================================
file's frame                taken as
==========================  =================================================
EME2000, J2000              mean equator and equinox of J2000.0
GCRF, GCRS, ICRF            the GCRS
MOD, TOD, TEME              mean of date, true of date, SGP4's TEME
ITRF, ITRF-93, ITRF2014...  Earth-fixed: no turn (also SP3's IGS14, IGb14...)
==========================  =================================================

Any other frame, and any centre but the Earth, is refused naming the keyword
and its value.  The Earth's orientation for the turn is ``eop``: ``None``
(zeros: UT1 taken as UTC), or an object with ``dut1`` (s), ``xp``, ``yp``
and optionally ``dx``, ``dy`` (arc seconds), numbers or arrays of the times'
shape, or with a method ``at(times)`` giving such an object (a :class:`geonav.frames.EOP`).
``AEM.attitude`` gives the attitude object :func:`geonav.locate` takes
(:func:`geonav.attitude.from_quaternions` of the interpolated quaternions under the file's
conventions).
"""

from __future__ import annotations

import datetime as _dt
import os
import re
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core, _time
from . import _dispatch as _d

__all__ = ["OEM", "OemSegment", "AEM", "AemSegment", "SP3", "Quaternions", "read_oem",
           "read_aem", "read_sp3", "write_oem", "write_aem", "TIME_SYSTEMS", "INERTIAL_FRAMES"]

PathLike = Any

# The time scales converted, by the name the files give them.
TIME_SYSTEMS = {"UTC": _core.TIME_UTC, "TAI": _core.TIME_TAI, "TT": _core.TIME_TT,
                "GPS": _core.TIME_GPS}
# The inertial frames turned into the Earth-fixed one, by the names the files give them.
INERTIAL_FRAMES = {"EME2000": _core.FRAME_J2000, "J2000": _core.FRAME_J2000,
                   "GCRF": _core.FRAME_GCRS, "GCRS": _core.FRAME_GCRS, "ICRF": _core.FRAME_GCRS,
                   "MOD": _core.FRAME_MOD, "TOD": _core.FRAME_TOD, "TEME": _core.FRAME_TEME}
# Earth-fixed frames: the ITRF realisations, and the IGS ones of SP3 files.
_EARTH_FIXED = re.compile(r"^(ITRF(-?\d{2,4})?|ITRS|ITR\d\d|IG[Sbc]\d\d|WGS-?84)$", re.I)

_OEM_HEADER = ("CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR", "MESSAGE_ID", "COMMENT")
_OEM_METADATA = ("OBJECT_NAME", "OBJECT_ID", "CENTER_NAME", "REF_FRAME", "REF_FRAME_EPOCH",
                 "TIME_SYSTEM", "START_TIME", "USEABLE_START_TIME", "USEABLE_STOP_TIME",
                 "STOP_TIME", "INTERPOLATION", "INTERPOLATION_DEGREE", "COMMENT")
_AEM_HEADER = ("CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR", "MESSAGE_ID", "COMMENT")
_AEM_METADATA = ("OBJECT_NAME", "OBJECT_ID", "CENTER_NAME", "REF_FRAME_A", "REF_FRAME_B",
                 "ATTITUDE_DIR", "TIME_SYSTEM", "START_TIME", "USEABLE_START_TIME",
                 "USEABLE_STOP_TIME", "STOP_TIME", "ATTITUDE_TYPE", "QUATERNION_TYPE",
                 "EULER_ROT_SEQ", "RATE_FRAME", "ANGVEL_FRAME", "INTERPOLATION_METHOD",
                 "INTERPOLATION_DEGREE", "COMMENT")
_SP3_HEADER = ("VERSION", "POS_VEL_FLAG", "DATA_USED", "COORDINATE_SYSTEM", "ORBIT_TYPE",
               "AGENCY", "FILE_TYPE", "TIME_SYSTEM", "GPS_WEEK", "SECONDS_OF_WEEK",
               "EPOCH_INTERVAL", "EPOCH_COUNT", "MJD", "MJD_FRACTION", "COMMENT")

_JD_UNIX = 2440587.5
_NS_PER_DAY = 86_400_000_000_000
_NS = np.timedelta64(1, "ns")
# The interpolation statuses the library gives, in words.
_STATUS = {1: "lies outside the table (no extrapolation)",
           2: "table times not increasing", 3: "too few records for the method",
           4: "the file names a method or degree the library has no routine for",
           5: "no such table"}


# ---------------------------------------------------------------------------
# Times
# ---------------------------------------------------------------------------

def _scale(name: Optional[str], keyword: str, where: str) -> int:
    text = (name or "").strip().upper()
    if text not in TIME_SYSTEMS:
        raise ValueError(f"{where}: {keyword}: {name!r} is not a time system converted here "
                         f"(UTC, TAI, TT, GPS)")
    return TIME_SYSTEMS[text]


def _utc_ns(scale: int, days: np.ndarray, seconds: np.ndarray, where: str) -> np.ndarray:
    """datetime64[ns] UTC of file times (day at 0h, seconds after it) of a scale."""
    status, utc_days, utc_seconds = _core.time_to_utc(scale, np.ascontiguousarray(days),
                                                      np.ascontiguousarray(seconds))
    if status < 0:
        raise ValueError(f"{where}: a time the time-scale conversion refuses (before 1960?)")
    whole = np.rint((utc_days - _JD_UNIX)).astype(np.int64) * _NS_PER_DAY
    ns = whole + np.rint(utc_seconds * 1e9).astype(np.int64)
    return ns.view("datetime64[ns]")


def _day_seconds(times: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """UTC Julian dates of 0h and seconds after them of datetime64 times (any unit)."""
    ns = np.asarray(times).astype("datetime64[ns]").view(np.int64)
    day = ns // _NS_PER_DAY
    rest = ns - day * _NS_PER_DAY
    return day.astype(np.float64) + _JD_UNIX, rest.astype(np.float64) / 1e9


def _file_times(scale: int, times: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """The file scale's (day, seconds) of UTC datetime64 times, as the interpolations take
    them."""
    days, seconds = _day_seconds(times)
    status, d, s = _core.time_from_utc(scale, days, seconds)
    if status < 0:
        raise ValueError("a time the time-scale conversion refuses (before 1960?)")
    return d, s


def _written_times(scale: int, times: np.ndarray) -> Tuple[np.ndarray, np.ndarray, List[str]]:
    """(day, seconds, text) of UTC datetime64 times in a scale, whole nanoseconds, the seconds
    as the reader makes them of the text (hours and minutes, then the decimal seconds)."""
    ns = np.asarray(times).astype("datetime64[ns]").view(np.int64)
    if scale != _core.TIME_UTC:
        days, seconds = _day_seconds(ns.view("datetime64[ns]"))
        _, scale_days, scale_seconds = _core.time_from_utc(scale, days, seconds)
        # TAI - UTC is whole seconds since 1972, TT and GPS whole milliseconds from TAI.
        offset = (scale_days - days) * 86400.0 + (scale_seconds - seconds)
        ns = ns + np.rint(offset * 1e6).astype(np.int64) * 1000
    day = ns // _NS_PER_DAY
    rest = ns - day * _NS_PER_DAY
    minutes = rest // 60_000_000_000
    second_ns = rest - minutes * 60_000_000_000
    seconds = (minutes * 60).astype(np.float64) + second_ns.astype(np.float64) / 1e9
    text = []
    for d, m, s in zip(day.tolist(), minutes.tolist(), second_ns.tolist()):
        date = (np.datetime64(d, "D")).astype(object)
        text.append(f"{date.isoformat()}T{m // 60:02d}:{m % 60:02d}:{s // 10**9:02d}."
                    f"{s % 10**9:09d}".rstrip("0").rstrip("."))
    return day.astype(np.float64) + _JD_UNIX, seconds, text


def _as_times(times: Any, function: str) -> np.ndarray:
    return _time.as_datetime64(times, "times", function)


# ---------------------------------------------------------------------------
# Frames and the Earth's orientation
# ---------------------------------------------------------------------------

def _frame(name: Optional[str], keyword: str, where: str) -> Optional[int]:
    """The library's code of an inertial frame, None for an Earth-fixed one; ValueError for
    any other."""
    text = (name or "").strip().upper()
    if text in INERTIAL_FRAMES:
        return INERTIAL_FRAMES[text]
    if _EARTH_FIXED.match(text):
        return None
    raise ValueError(f"{where}: {keyword}: {name!r} is not a frame converted here (EME2000, "
                     "J2000, GCRF, ICRF, MOD, TOD, TEME or an ITRF)")


def _centre(name: Optional[str], where: str) -> None:
    if (name or "").strip().upper() != "EARTH":
        raise ValueError(f"{where}: CENTER_NAME: {name!r} is not the Earth: only geocentric "
                         "states are converted")


def _eop_table(eop: Any, times: np.ndarray) -> Optional[np.ndarray]:
    """n x 5 (dut1, xp, yp, dx, dy) of an orientation object at flat times, or None."""
    if eop is None:
        return None
    if hasattr(eop, "at") and callable(eop.at):
        eop = eop.at(times)
    columns = []
    for name in ("dut1", "xp", "yp", "dx", "dy"):
        value = getattr(eop, name, None)
        if value is None and isinstance(eop, dict):
            value = eop.get(name)
        if value is None:
            if name in ("dx", "dy"):
                value = 0.0
            else:
                raise TypeError(f"eop: has no {name}")
        column = np.broadcast_to(np.asarray(value, dtype=np.float64), times.shape)
        columns.append(column.reshape(-1))
    table = np.ascontiguousarray(np.stack(columns, axis=-1))
    if not np.isfinite(table).all():
        raise ValueError("eop: values must be finite")
    if np.abs(table[:, 0]).max(initial=0) > _core.LARGEST_DUT1:
        raise ValueError(f"eop: dut1 beyond {_core.LARGEST_DUT1} s")
    if np.abs(table[:, 1:3]).max(initial=0) > _core.LARGEST_POLAR_MOTION:
        raise ValueError(f"eop: polar motion beyond {_core.LARGEST_POLAR_MOTION} arc seconds")
    return table


def _to_itrs(frame: Optional[int], times: np.ndarray, pos: np.ndarray, vel: np.ndarray,
             eop: Any) -> Tuple[np.ndarray, np.ndarray]:
    if frame is None:
        return pos, vel
    days, seconds = _day_seconds(times)
    status, r, v = _core.frame_to_itrs(frame, days, seconds, _eop_table(eop, times),
                                       np.ascontiguousarray(pos), np.ascontiguousarray(vel))
    if status < 0:
        raise ValueError("a time the frame conversion refuses (before 1960?)")
    return r, v


def _from_itrs(frame: int, times: Any, pos: ArrayLike, vel: ArrayLike,
               eop: Any = None) -> Tuple[np.ndarray, np.ndarray]:
    """Earth-fixed states to an inertial frame at UTC times: the inverse of the turn
    ``OEM.states`` applies (for writing a file in an inertial frame)."""
    times = np.asarray(_as_times(times, "from_itrs")).reshape(-1)
    days, seconds = _day_seconds(times)
    status, r, v = _core.frame_from_itrs(frame, days, seconds, _eop_table(eop, times),
                                         np.ascontiguousarray(pos, dtype=np.float64),
                                         np.ascontiguousarray(vel, dtype=np.float64))
    if status < 0:
        raise ValueError("a time the frame conversion refuses (before 1960?)")
    return r, v


class State(NamedTuple):
    """Earth-fixed states: ``pos`` (km) and ``vel`` (km/s, relative to the turning Earth)."""

    pos: np.ndarray
    vel: np.ndarray


_STATE_OUTPUTS = (_d.out("pos", None, "km", _d.VECTOR, np.float64),
                  _d.out("vel", None, "km s-1", _d.VECTOR, np.float64))


def _refusal(where: str, status: int, times: np.ndarray) -> ValueError:
    return ValueError(f"{where}: {_STATUS.get(status, f'status {status}')}; times from "
                      f"{times.min()} to {times.max()}")


def _by_segment(where: str, segments: Sequence[Any], times: np.ndarray,
                interpolate: Any) -> Tuple[np.ndarray, np.ndarray]:
    """Interpolate each time in the one segment whose records cover it (the later one where
    two touch), never across a boundary."""
    n = times.size
    pos = np.full((n, 3), np.nan)
    vel = np.full((n, 3), np.nan)
    if n == 0:
        return pos, vel
    if np.isnat(times).any():
        raise ValueError(f"{where}: times[{int(np.flatnonzero(np.isnat(times))[0])}] is NaT")
    left = np.ones(n, dtype=bool)
    for segment in reversed(segments):
        inside = left & (times >= segment.times[0]) & (times <= segment.times[-1])
        if inside.any():
            p, v = interpolate(segment, times[inside])
            pos[inside], vel[inside] = p, v
            left &= ~inside
    if left.any():
        k = int(np.flatnonzero(left)[0])
        raise ValueError(f"{where}: times[{k}] = {times[k]} lies in no segment's records "
                         "(no extrapolation, and none across segments)")
    return pos, vel


# ---------------------------------------------------------------------------
# OEM
# ---------------------------------------------------------------------------

class OemSegment:
    """One OEM segment: ``metadata`` (keyword to text), ``times`` (datetime64[ns], UTC),
    ``days`` and ``seconds`` (the file's own times: Julian date of 0h and seconds after it, in
    its ``time_system``), ``pos`` and ``vel`` (km, km/s, float64, in ``frame``), ``acc``
    (km/s², or None)."""

    def __init__(self, handle: Any, index: int, where: str) -> None:
        self._handle, self.index = handle, index
        self.metadata: Dict[str, str] = {}
        for key in _OEM_METADATA:
            value = _core.oem_metadata(handle, index, key)
            if value is not None:
                self.metadata[key] = value
        self.days, self.seconds, self.pos, self.vel, self.acc = _core.oem_records(handle, index)
        self.frame = self.metadata["REF_FRAME"]
        self.time_system = self.metadata["TIME_SYSTEM"]
        self.center = self.metadata["CENTER_NAME"]
        self.interpolation = self.metadata.get("INTERPOLATION", "HERMITE")
        self._where = where
        self._scale = _scale(self.time_system, "TIME_SYSTEM", where)
        self._frame = _frame(self.frame, "REF_FRAME", where)
        _centre(self.center, where)
        self.times = _utc_ns(self._scale, self.days, self.seconds, where)

    def _interpolate(self, times: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
        days, seconds = _file_times(self._scale, times)
        status, pos, vel = _core.oem_interpolate(self._handle, self.index, days, seconds)
        if status != 0:
            raise _refusal(f"{self._where}: segment {self.index}", status, times)
        return pos, vel


def _oem_states(times, *, oem, eop):
    times = np.asarray(times).astype("datetime64[ns]")
    pos, vel = _by_segment(f"{oem.path}: states", oem.segments, times,
                           lambda s, t: s._interpolate(t))
    if oem.segments and len({s._frame for s in oem.segments}) == 1:
        return _to_itrs(oem.segments[0]._frame, times, pos, vel, eop)
    out_p, out_v = np.empty_like(pos), np.empty_like(vel)
    for frame in {s._frame for s in oem.segments}:
        mask = np.zeros(times.shape, dtype=bool)
        for s in oem.segments:
            if s._frame == frame:
                mask |= (times >= s.times[0]) & (times <= s.times[-1])
        out_p[mask], out_v[mask] = _to_itrs(frame, times[mask], pos[mask], vel[mask],
                                            None if eop is None else _Subset(eop, mask))
    return out_p, out_v


class _Subset:
    """An orientation object's values at the times of a mask."""

    def __init__(self, eop: Any, mask: np.ndarray) -> None:
        self._eop, self._mask = eop, mask

    def at(self, times: np.ndarray) -> Any:
        full = self._eop.at(times) if hasattr(self._eop, "at") else self._eop
        values = {}
        for name in ("dut1", "xp", "yp", "dx", "dy"):
            value = getattr(full, name, None)
            if value is None and isinstance(full, dict):
                value = full.get(name)
            if value is not None:
                array = np.asarray(value, dtype=np.float64)
                values[name] = array[self._mask] if array.shape == self._mask.shape else array
        return values


_OEM_STATES = _d.Routine("OEM.states", (_d.scalar("times", _d.INSTANT),), _STATE_OUTPUTS,
                         _oem_states, State, output_sizes={"xyz": 3}, real_dtype=np.float64)


def _common(values: Any) -> Optional[str]:
    """The one value all the segments share, or None where they differ."""
    distinct = set(values)
    return distinct.pop() if len(distinct) == 1 else None


class OEM:
    """An Orbit Ephemeris Message as read: ``header`` (keyword to text), ``segments``
    (:class:`OemSegment`, kept apart) and, over all of them in order, ``times``
    (datetime64[ns], UTC), ``pos`` and ``vel`` (km, km/s, float64, as written in the file's
    frame); ``frame``, ``center``, ``time_system`` and ``interpolation`` of the segments (None
    where they differ)."""

    def __init__(self, handle: Any, path: str) -> None:
        self._handle, self.path = handle, path
        self.header = {k: v for k in _OEM_HEADER
                       if (v := _core.oem_header(handle, k)) is not None}
        self.segments = [OemSegment(handle, k, path)
                         for k in range(_core.oem_segment_count(handle))]
        self.times = np.concatenate([s.times for s in self.segments])
        self.pos = np.concatenate([s.pos for s in self.segments])
        self.vel = np.concatenate([s.vel for s in self.segments])
        self.frame: Optional[str] = _common(s.frame for s in self.segments)
        self.center: Optional[str] = _common(s.center for s in self.segments)
        self.time_system: Optional[str] = _common(s.time_system for s in self.segments)
        self.interpolation: Optional[str] = _common(s.interpolation for s in self.segments)

    def states(self, times: Any, *, eop: Any = None) -> State:
        """Earth-fixed states at UTC ``times`` (datetime64, any shape), interpolated in the
        segment whose records cover each time as it says, then turned from the file's frame
        (see the module's table): ``pos`` (km) and ``vel`` (km/s, relative to the turning
        Earth), float64 ``(..., 3)``. ValueError for a time outside every segment."""
        return _d.apply(_OEM_STATES, times, oem=self, eop=eop)

    def __repr__(self) -> str:
        return (f"OEM({self.path!r}, {len(self.segments)} segment(s), {self.times.size} "
                f"records, frame={self.frame!r}, time_system={self.time_system!r})")


def read_oem(path: PathLike) -> OEM:
    """Read a CCSDS OEM in KVN (versions 1.0 to 3.0).

    Raises ``ValueError`` with ``file:line: FIELD: reason`` for a file the reader refuses, or
    naming the keyword and value of a frame, centre or time system not converted here."""
    path = os.fspath(path)
    return OEM(_core.oem_read(path), path)


def _creation_date() -> str:
    return _dt.datetime.now(_dt.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")


def write_oem(path: PathLike, times: Any, pos: ArrayLike, vel: ArrayLike, *,
              frame: str = "ITRF2014", center: str = "EARTH", time_system: str = "UTC",
              object_name: str = "UNKNOWN", object_id: str = "UNKNOWN",
              interpolation: Optional[str] = "HERMITE",
              interpolation_degree: Optional[int] = 5, acc: Optional[ArrayLike] = None,
              originator: str = "GEONAV", creation_date: Optional[str] = None,
              comment: Optional[str] = None, version: str = "2.0") -> None:
    """Write one OEM segment in KVN: UTC ``times`` (datetime64, whole nanoseconds kept), states
    ``pos`` (km), ``vel`` (km/s) and optionally ``acc`` (km/s²) as given, in ``frame`` about
    ``center``, times in ``time_system`` (UTC, TAI, TT or GPS). The file reads back to the same
    values bit for bit (times to the nanosecond). ``START_TIME`` and ``STOP_TIME`` are the
    first and last times. Written whole under ``path.part`` and renamed."""
    times = np.asarray(_as_times(times, "write_oem")).reshape(-1)
    scale = _scale(time_system, "TIME_SYSTEM", "write_oem")
    days, seconds, text = _written_times(scale, times)
    pos = np.ascontiguousarray(pos, dtype=np.float64).reshape(-1, 3)
    vel = np.ascontiguousarray(vel, dtype=np.float64).reshape(-1, 3)
    meta = [("OBJECT_NAME", object_name), ("OBJECT_ID", object_id), ("CENTER_NAME", center),
            ("REF_FRAME", frame), ("TIME_SYSTEM", time_system.upper()),
            ("START_TIME", text[0] if text else ""), ("STOP_TIME", text[-1] if text else "")]
    if interpolation is not None:
        meta.append(("INTERPOLATION", interpolation))
        if interpolation_degree is not None:
            meta.append(("INTERPOLATION_DEGREE", str(int(interpolation_degree))))
    header = [("CCSDS_OEM_VERS", version), ("CREATION_DATE", creation_date or _creation_date()),
              ("ORIGINATOR", originator)]
    if comment:
        header.append(("COMMENT", comment))
    accel = None if acc is None else np.ascontiguousarray(acc, dtype=np.float64).reshape(-1, 3)
    _core.oem_write(os.fspath(path), header, [(meta, days, seconds, pos, vel, accel)])


# ---------------------------------------------------------------------------
# AEM
# ---------------------------------------------------------------------------

class Quaternions(NamedTuple):
    """Attitude quaternions at times, with their conventions: ``times`` (datetime64[ns] UTC),
    ``q`` (n x 4 unit quaternions in ``layout``), ``layout`` ("scalar_first" or
    "scalar_last"), ``direction`` ("frame_to_body": the reference axes turned into the body
    axes; or "body_to_frame") and ``reference`` (the file's frame name)."""

    times: np.ndarray
    q: np.ndarray
    layout: str
    direction: str
    reference: str

    def matrices(self) -> np.ndarray:
        """Body-from-reference matrices, n x 3 x 3 (v_body = B v_ref), float64."""
        status, b = _core.quaternion_matrices(np.ascontiguousarray(self.q),
                                              _LAYOUTS[self.layout], _DIRECTIONS[self.direction])
        if status != 0:
            raise ValueError("a quaternion far from unit norm")
        return b


_LAYOUTS = {"scalar_first": 0, "scalar_last": 1}
# geonav.attitude's names of the library's inertial frames.
_ATTITUDE_FRAMES = {_core.FRAME_GCRS: "gcrs", _core.FRAME_J2000: "j2000", _core.FRAME_MOD: "mod",
                    _core.FRAME_TOD: "tod", _core.FRAME_TEME: "teme"}
_DIRECTIONS = {"frame_to_body": 0, "body_to_frame": 1}


def _reference(segment: "AemSegment") -> Tuple[str, str, Optional[int]]:
    """(reference frame name, direction, library reference) of an AEM segment: the one of
    REF_FRAME_A and REF_FRAME_B that is a frame converted here, the other being the body."""
    a, b = segment.metadata["REF_FRAME_A"], segment.metadata["REF_FRAME_B"]
    direction = segment.metadata["ATTITUDE_DIR"].strip().upper()
    known = []
    for keyword, name in (("REF_FRAME_A", a), ("REF_FRAME_B", b)):
        try:
            known.append((keyword, name, _frame(name, keyword, segment._where)))
        except ValueError:
            pass
    if len(known) != 1:
        raise ValueError(f"{segment._where}: REF_FRAME_A, REF_FRAME_B: {a!r}, {b!r}: expected "
                         "one frame converted here and the body")
    keyword, name, code = known[0]
    to_body = (direction == "A2B") == (keyword == "REF_FRAME_A")
    return name, "frame_to_body" if to_body else "body_to_frame", code


class AemSegment:
    """One AEM segment: ``metadata``, ``times`` (datetime64[ns], UTC), ``days``, ``seconds``
    (the file's own times), ``quaternions`` (n x 4, as written), ``layout``, ``direction``
    and ``reference`` (see :class:`Quaternions`)."""

    def __init__(self, handle: Any, index: int, where: str) -> None:
        self._handle, self.index, self._where = handle, index, where
        self.metadata = {k: v for k in _AEM_METADATA
                         if (v := _core.aem_metadata(handle, index, k)) is not None}
        self.days, self.seconds, self.quaternions = _core.aem_records(handle, index)
        self.time_system = self.metadata["TIME_SYSTEM"]
        self._scale = _scale(self.time_system, "TIME_SYSTEM", where)
        if "CENTER_NAME" in self.metadata:
            _centre(self.metadata["CENTER_NAME"], where)
        self.layout = ("scalar_first" if self.metadata.get("QUATERNION_TYPE", "").upper()
                       == "FIRST" else "scalar_last")
        self.reference, self.direction, self._reference = _reference(self)
        self.times = _utc_ns(self._scale, self.days, self.seconds, where)

    def _interpolate(self, times: np.ndarray) -> np.ndarray:
        days, seconds = _file_times(self._scale, times)
        status, q = _core.aem_interpolate(self._handle, self.index, days, seconds)
        if status != 0:
            raise _refusal(f"{self._where}: segment {self.index}", status, times)
        return q


class AEM:
    """An Attitude Ephemeris Message as read: ``header``, ``segments`` (:class:`AemSegment`)
    and, over all of them, ``times`` and ``quaternions``; ``layout``, ``direction`` and
    ``reference`` of the segments (None where they differ)."""

    def __init__(self, handle: Any, path: str) -> None:
        self._handle, self.path = handle, path
        self.header = {k: v for k in _AEM_HEADER
                       if (v := _core.aem_header(handle, k)) is not None}
        self.segments = [AemSegment(handle, k, path)
                         for k in range(_core.aem_segment_count(handle))]
        self.times = np.concatenate([s.times for s in self.segments])
        self.quaternions = np.concatenate([s.quaternions for s in self.segments])
        self.layout: Optional[str] = _common(s.layout for s in self.segments)
        self.direction: Optional[str] = _common(s.direction for s in self.segments)
        self.reference: Optional[str] = _common(s.reference for s in self.segments)
        self.time_system: Optional[str] = _common(s.time_system for s in self.segments)

    def quaternions_at(self, times: Any) -> Quaternions:
        """Quaternions at UTC ``times`` (one-dimensional), by spherical linear interpolation
        in the segment that covers each time; their conventions those of the file."""
        flat = np.asarray(_as_times(times, "AEM.attitude")).astype("datetime64[ns]").reshape(-1)
        if self.layout is None or self.direction is None or self.reference is None:
            raise ValueError(f"{self.path}: segments of different conventions")
        q = np.full((flat.size, 4), np.nan)
        left = np.ones(flat.size, dtype=bool)
        for segment in reversed(self.segments):
            inside = left & (flat >= segment.times[0]) & (flat <= segment.times[-1])
            if inside.any():
                q[inside] = segment._interpolate(flat[inside])
                left &= ~inside
        if left.any():
            k = int(np.flatnonzero(left)[0])
            raise ValueError(f"{self.path}: times[{k}] = {flat[k]} lies in no segment's "
                             "records (no extrapolation)")
        return Quaternions(flat, q, self.layout, self.direction, self.reference)

    def attitude(self, times: Any, *, eop: Any = None, alignment: Optional[ArrayLike] = None
                 ) -> Any:
        """The attitude at UTC ``times`` as :func:`geonav.locate` takes it: the quaternions of
        :meth:`quaternions_at` under the file's conventions, through
        :func:`geonav.attitude.from_quaternions` (``eop`` a :class:`geonav.frames.EOP`, or None,
        for an inertial reference; ``alignment`` the sensor in the body)."""
        from . import attitude as _attitude

        quaternions = self.quaternions_at(times)
        reference = next(s._reference for s in self.segments)
        frame = "itrs" if reference is None else _ATTITUDE_FRAMES[reference]
        inertial = reference is not None
        return _attitude.from_quaternions(
            quaternions.q, frame=frame,
            scalar="first" if quaternions.layout == "scalar_first" else "last",
            direction=quaternions.direction, time=quaternions.times if inertial else None,
            eop=eop if inertial else None, alignment=alignment)

    def angles(self, times: Any, pos: ArrayLike, vel: ArrayLike, *, eop: Any = None
               ) -> np.ndarray:
        """Attitude angles (degrees about the orbit frame's x, y, z, the ``attitude`` of
        :func:`geonav.locate`) of the body at UTC ``times`` and Earth-fixed states ``pos``,
        ``vel`` (n x 3), the sensor axes being the body axes."""
        quaternions = self.quaternions_at(times)
        flat = quaternions.times
        days, seconds = _day_seconds(flat)
        reference = next(s._reference for s in self.segments)
        code = _core.ATTITUDE_ITRS if reference is None else reference
        status, angles = _core.quaternion_angles(
            np.ascontiguousarray(quaternions.q), _LAYOUTS[quaternions.layout],
            _DIRECTIONS[quaternions.direction], code, days, seconds,
            _eop_table(eop, flat) if reference is not None else None,
            np.ascontiguousarray(pos, dtype=np.float32).reshape(-1, 3),
            np.ascontiguousarray(vel, dtype=np.float32).reshape(-1, 3))
        if status < 0:
            raise ValueError(f"{self.path}: no attitude angles (a quaternion far from unit "
                             "norm, or a state without an orbit frame)")
        return angles

    def __repr__(self) -> str:
        return (f"AEM({self.path!r}, {len(self.segments)} segment(s), {self.times.size} "
                f"records, {self.layout}, {self.direction}, reference={self.reference!r})")


def read_aem(path: PathLike) -> AEM:
    """Read a CCSDS AEM in KVN (quaternions). ValueError as :func:`read_oem`; also for a
    segment whose REF_FRAME_A and REF_FRAME_B are not one converted frame and the body."""
    path = os.fspath(path)
    return AEM(_core.aem_read(path), path)


def write_aem(path: PathLike, times: Any, quaternions: ArrayLike, *,
              ref_frame_a: str = "EME2000", ref_frame_b: str = "SC_BODY_1",
              attitude_dir: str = "A2B", quaternion_type: str = "LAST",
              time_system: str = "UTC", object_name: str = "UNKNOWN",
              object_id: str = "UNKNOWN", center: Optional[str] = None,
              interpolation_method: Optional[str] = None, originator: str = "GEONAV",
              creation_date: Optional[str] = None, comment: Optional[str] = None,
              version: str = "1.0") -> None:
    """Write one AEM segment of quaternions (n x 4, in the order ``quaternion_type`` says) at
    UTC ``times``; reads back bit for bit, as :func:`write_oem`."""
    times = np.asarray(_as_times(times, "write_aem")).reshape(-1)
    scale = _scale(time_system, "TIME_SYSTEM", "write_aem")
    days, seconds, text = _written_times(scale, times)
    q = np.ascontiguousarray(quaternions, dtype=np.float64).reshape(-1, 4)
    meta = [("OBJECT_NAME", object_name), ("OBJECT_ID", object_id)]
    if center is not None:
        meta.append(("CENTER_NAME", center))
    meta += [("REF_FRAME_A", ref_frame_a), ("REF_FRAME_B", ref_frame_b),
             ("ATTITUDE_DIR", attitude_dir), ("TIME_SYSTEM", time_system.upper()),
             ("START_TIME", text[0] if text else ""), ("STOP_TIME", text[-1] if text else ""),
             ("ATTITUDE_TYPE", "QUATERNION"), ("QUATERNION_TYPE", quaternion_type)]
    if interpolation_method is not None:
        meta.append(("INTERPOLATION_METHOD", interpolation_method))
    header = [("CCSDS_AEM_VERS", version), ("CREATION_DATE", creation_date or _creation_date()),
              ("ORIGINATOR", originator)]
    if comment:
        header.append(("COMMENT", comment))
    _core.aem_write(os.fspath(path), header, [(meta, days, seconds, q)])


# ---------------------------------------------------------------------------
# SP3
# ---------------------------------------------------------------------------

def _sp3_states(times, *, sp3, satellite, degree):
    times = np.asarray(times).astype("datetime64[ns]")
    k = sp3._index(satellite)
    where = f"{sp3.path}: states of {satellite}"
    if times.size == 0:
        return np.empty((0, 3)), np.empty((0, 3))
    if np.isnat(times).any():
        raise ValueError(f"{where}: times[{int(np.flatnonzero(np.isnat(times))[0])}] is NaT")
    days, seconds = _file_times(sp3._scale, times)
    status, pos, vel = _core.sp3_interpolate(sp3._handle, k, int(degree), days, seconds)
    if status != 0:
        raise _refusal(where, status, times)
    return pos, vel


_SP3_STATES = _d.Routine("SP3.states", (_d.scalar("times", _d.INSTANT),), _STATE_OUTPUTS,
                         _sp3_states, State, output_sizes={"xyz": 3}, real_dtype=np.float64)


class SP3:
    """An SP3-c or SP3-d file as read: ``header`` (name to text), ``satellites`` (their
    identifiers), ``times`` (datetime64[ns] UTC of the epochs), ``positions(satellite)``,
    ``velocities(satellite)`` (None in a file without them), ``clocks(satellite)``, and
    ``states``."""

    def __init__(self, handle: Any, path: str) -> None:
        self._handle, self.path = handle, path
        self.header = {k: v for k in _SP3_HEADER
                       if (v := _core.sp3_header(handle, k)) is not None}
        self.satellites: List[str] = list(_core.sp3_satellites(handle))
        self.time_system = self.header.get("TIME_SYSTEM", "")
        self.coordinate_system = self.header.get("COORDINATE_SYSTEM", "")
        self._scale = _scale(self.time_system, "TIME_SYSTEM", path)
        if _frame(self.coordinate_system, "COORDINATE_SYSTEM", path) is not None:
            raise ValueError(f"{path}: COORDINATE_SYSTEM: {self.coordinate_system!r} is not an "
                             "Earth-fixed frame")
        self.days, self.seconds = _core.sp3_epochs(handle)
        self.times = _utc_ns(self._scale, self.days, self.seconds, path)

    def _index(self, satellite: str) -> int:
        try:
            return self.satellites.index(str(satellite).strip())
        except ValueError:
            raise ValueError(f"{self.path}: no satellite {satellite!r} (the file has "
                             f"{', '.join(self.satellites)})") from None

    def positions(self, satellite: str) -> np.ndarray:
        return _core.sp3_records(self._handle, self._index(satellite))[0]

    def clocks(self, satellite: str) -> np.ndarray:
        return _core.sp3_records(self._handle, self._index(satellite))[1]

    def velocities(self, satellite: str) -> Optional[np.ndarray]:
        return _core.sp3_records(self._handle, self._index(satellite))[2]

    def states(self, satellite: str, times: Any, *, degree: int = 9) -> State:
        """Earth-fixed states of ``satellite`` at UTC ``times`` by Lagrange interpolation of
        ``degree`` (positions; velocities from the file's when it has them, else the derivative):
        ``pos`` (km), ``vel`` (km/s), float64 ``(..., 3)``. ValueError for a time outside the
        epochs."""
        self._index(satellite)
        return _d.apply(_SP3_STATES, times, sp3=self, satellite=satellite, degree=degree)

    def __repr__(self) -> str:
        return (f"SP3({self.path!r}, {len(self.satellites)} satellite(s), {self.times.size} "
                f"epochs, {self.time_system}, {self.coordinate_system})")


def read_sp3(path: PathLike) -> SP3:
    """Read an SP3-c or SP3-d file. ValueError as :func:`read_oem`."""
    path = os.fspath(path)
    return SP3(_core.sp3_read(path), path)
