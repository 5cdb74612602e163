"""Attitude quaternions, their interpolation, and yaw steering.

``from_quaternions`` turns a quaternion per scan line, under a stated
convention, into an ``Attitude`` that ``geonav.locate`` takes in place of the
three attitude angles; ``interpolate`` reads an attitude table at the line
times by spherical linear interpolation (``nav_attitude_slerp``; never
extrapolated); ``yaw_steering`` is the angle (``nav_yaw_steering``) that turns
a scan perpendicular to the ground track, to put in the third attitude angle.

The conventions, each named by one argument of ``from_quaternions``:

==============  ==================  ==============================================
argument        value               meaning
==============  ==================  ==============================================
``scalar``      ``"first"``         q = (w, x, y, z)
                ``"last"``          q = (x, y, z, w)
``direction``   ``"frame_to_body"`` q turns the reference axes into the body axes
                                    (v_body = R(q)^T v_ref)
                ``"body_to_frame"`` q turns the body axes into the reference axes
                                    (v_body = R(q) v_ref)
``frame``       ``"gcrs"``,         an inertial frame: ``time`` (UTC) and ``eop``
                ``"j2000"``,        give its rotation into the Earth-fixed frame
                ``"mod"``,          at each line (``geonav.frames``)
                ``"tod"``,
                ``"teme"``
                ``"itrs"``          the Earth-fixed frame
                ``"orbit"``         the orbit frame of ``nav_gd_orient`` (x along
                                    the flight, z toward nadir) of each line's
                                    state: the frame of the attitude angles
==============  ==================  ==============================================

With w = cos(theta/2), (x, y, z) = sin(theta/2) e, R(q) turns a vector by theta
about e, right-handed.  A quaternion whose norm is off 1 by more than
``QUATERNION_TOLERANCE`` is refused with ``ValueError`` naming it; q and -q
are the same attitude.  ``alignment`` is the sensor's attitude in the body: a
matrix S (row i is sensor axis i in body components) or a quaternion under the
same ``scalar`` and ``direction`` with the body as its reference.
"""

from __future__ import annotations

from typing import Any, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core, _scanline, _time
from . import _dispatch as _d
from . import frames as _frames
from ._schema import LOCATION_OUTPUTS
from ._time import Split

__all__ = ["Attitude", "from_quaternions", "interpolate", "yaw_steering", "REFERENCES",
           "QUATERNION_TOLERANCE"]

QUATERNION_TOLERANCE: float = _core.QUATERNION_TOLERANCE
REFERENCES = _frames.FRAMES + ("itrs", "orbit")
_LAYOUTS = ("first", "last")
_DIRECTIONS = ("frame_to_body", "body_to_frame")
_IDENTITY = np.eye(3)


def _reference_code(name: str) -> int:
    if name == "itrs":
        return int(_core.ATTITUDE_ITRS)
    if name == "orbit":
        return int(_core.ATTITUDE_ORBIT)
    return _frames.FRAMES.index(name)


def _check_unit(function: str, name: str, q: np.ndarray) -> None:
    norm = np.sqrt(np.sum(q * q, axis=-1))
    bad = ~(np.abs(norm - 1.0) <= QUATERNION_TOLERANCE)
    if bad.any():
        flat = np.flatnonzero(bad.reshape(-1))
        k = int(flat[0])
        where = ", ".join(str(i) for i in np.asarray(np.unravel_index(k, bad.shape)).tolist())
        raise ValueError(
            f"{function}: {name}[{where}] has norm {norm.reshape(-1)[k]!r}, not 1 within "
            f"{QUATERNION_TOLERANCE:g} ({flat.size} quaternion(s) off): give unit "
            "quaternions (normalise them, or check their layout and units)")


class Attitude:
    """The attitude of each scan line from quaternions, for ``geonav.locate``.

    Made by ``from_quaternions``.  ``q`` holds the quaternions (float64, numpy or
    dask, ``(..., 4)``), ``rotation`` the inertial frame's rotation into the
    Earth-fixed frame at each line (``(..., 3, 3)``; the identity for ``itrs``
    and ``orbit``), and ``layout``, ``direction``, ``frame`` and ``alignment``
    the convention.
    """

    __slots__ = ("q", "rotation", "scalar", "direction", "frame", "alignment")

    def __init__(self, q: Any, rotation: Any, scalar: str, direction: str, frame: str,
                 alignment: Optional[np.ndarray]) -> None:
        self.q = q
        self.rotation = rotation
        self.scalar = scalar
        self.direction = direction
        self.frame = frame
        self.alignment = alignment

    @property
    def shape(self) -> Tuple[int, ...]:
        """The leading shape: one attitude per scan line."""
        return tuple(self.q.shape[:-1])

    def __repr__(self) -> str:
        aligned = ", aligned" if self.alignment is not None else ""
        return (f"Attitude({self.shape}, frame={self.frame!r}, scalar={self.scalar!r}, "
                f"direction={self.direction!r}{aligned})")

    def _options(self) -> dict:
        return {"layout": _LAYOUTS.index(self.scalar),
                "direction": _DIRECTIONS.index(self.direction),
                "reference": _reference_code(self.frame),
                "alignment": np.empty(0) if self.alignment is None else self.alignment}


def _rotations(times, *, frame: int, eop: Optional[_frames.EOP]):
    return (_frames.frame_matrices("from_quaternions", times, frame, eop),)


ROTATIONS = _d.Routine("from_quaternions", (_d.scalar("time", _d.INSTANT),),
                       (_d.out("rotation", None, "1", ("row", "column"), np.float64),),
                       _rotations, _d.first, output_sizes={"row": 3, "column": 3},
                       real_dtype=np.float64)


def _alignment(function: str, alignment: Any, layout: int, direction: int) -> np.ndarray:
    value = np.asarray(alignment)
    if value.dtype.kind not in "iuf":
        raise TypeError(f"{function}: alignment must be real numbers, got dtype {value.dtype}")
    value = value.astype(np.float64)
    if value.shape == (3, 3):
        product = value @ value.T
        if not np.allclose(product, _IDENTITY, atol=1e-9, rtol=0.0) or \
                not np.linalg.det(value) > 0.0:
            raise ValueError(f"{function}: alignment as a matrix must be a rotation "
                             "(orthonormal rows, determinant +1)")
        return np.ascontiguousarray(value)
    if value.shape == (4,):
        _check_unit(function, "alignment", value)
        status, matrix = _core.quaternion_matrix(np.ascontiguousarray(value), layout, direction)
        if status != _core.ATTITUDE_OK:  # pragma: no cover - checked above
            raise ValueError(f"{function}: alignment refused (status {status})")
        return np.ascontiguousarray(matrix)
    raise ValueError(f"{function}: alignment must be a quaternion (4,) or a matrix (3, 3), "
                     f"got shape {value.shape}")


def from_quaternions(q: ArrayLike, *, frame: str = "gcrs", scalar: str = "first",
                     direction: str = "frame_to_body", time: Any = None,
                     eop: Optional[_frames.EOP] = None,
                     alignment: Optional[ArrayLike] = None) -> Attitude:
    """The attitude of each scan line from a quaternion per line, for ``locate``.

    Parameters
    ----------
    q : array_like, (..., 4)
        One unit quaternion per scan line (numpy or dask), in the layout of
        ``scalar``.
    frame : {"gcrs", "j2000", "mod", "tod", "teme", "itrs", "orbit"}, keyword only
        The reference frame the quaternion is given against (see the table of
        the module).
    scalar : {"first", "last"}, keyword only
        Where the scalar part is.
    direction : {"frame_to_body", "body_to_frame"}, keyword only
        Which way the quaternion turns.
    time : datetime64 or datetime, (...), keyword only
        UTC time of each line, for an inertial frame (required there).
    eop : geonav.frames.EOP, keyword only
        Earth orientation at those times, for an inertial frame (None: zeros,
        UT1 taken as UTC; see ``geonav.frames.to_itrs``).
    alignment : array_like, (3, 3) or (4,), keyword only
        The sensor in the body: matrix S (row i is sensor axis i in body
        components) or a quaternion under ``scalar`` and ``direction``.

    Returns
    -------
    Attitude
        For ``locate(pos, vel, attitude, view, ...)``: per line the matrix and
        ellipsoid coefficients of ``nav_quaternion_orient``, then the same
        geolocation and masks as for attitude angles.

    Raises
    ------
    ValueError
        A quaternion off unit norm (named), an unknown convention, an inertial
        frame without ``time`` (or ``time`` with another), a UTC time before
        1960 or outside ``eop``, a malformed alignment.
    """
    function = "from_quaternions"
    frame = _frames._choice(function, "frame", frame, REFERENCES)
    scalar = _frames._choice(function, "scalar", scalar, _LAYOUTS)
    direction = _frames._choice(function, "direction", direction, _DIRECTIONS)
    eop = _frames._check_eop(function, eop)
    inertial = frame in _frames.FRAMES
    if inertial and time is None:
        raise ValueError(f"{function}: frame {frame!r} is inertial: give time= (UTC of each "
                         "line), and eop= for the Earth orientation")
    if not inertial and (time is not None or eop is not None):
        raise ValueError(f"{function}: frame {frame!r} needs no time= nor eop=")
    if _d._is_dask(q):
        lazy: Any = q
        if lazy.dtype.kind not in "iuf" or lazy.ndim < 1 or lazy.shape[-1] != 4:
            raise ValueError(f"{function}: q must be real of shape (..., 4), got {lazy.shape} "
                             f"{lazy.dtype}")
        quaternions: Any = lazy.astype(np.float64)
    else:
        quaternions = np.asarray(q)
        if quaternions.dtype.kind not in "iuf":
            raise TypeError(f"{function}: q must be real numbers, got dtype "
                            f"{quaternions.dtype}")
        quaternions = quaternions.astype(np.float64)
        if quaternions.ndim < 1 or quaternions.shape[-1] != 4:
            raise ValueError(f"{function}: q must have shape (..., 4), got "
                             f"{quaternions.shape}")
        _check_unit(function, "q", quaternions)
    layout, turn = _LAYOUTS.index(scalar), _DIRECTIONS.index(direction)
    aligned = None if alignment is None else _alignment(function, alignment, layout, turn)
    if inertial:
        rotation = _d.apply(ROTATIONS, time, frame=_frames.FRAMES.index(frame), eop=eop)
    else:
        rotation = _IDENTITY
    return Attitude(quaternions, rotation, scalar, direction, frame, aligned)


# ---------------------------------------------------------------------------
# locate with an Attitude
# ---------------------------------------------------------------------------


def _orient(pos, vel, q, rotation, *, layout: int, direction: int, reference: int,
            alignment: np.ndarray):
    # The library takes the state in float, as locate rounds it for nav_gd_orient.
    status, matrix, coef = _core.quaternion_orient(
        q, layout, direction, reference, rotation, alignment, pos.astype(np.float32),
        vel.astype(np.float32))
    bad = np.flatnonzero(status == _core.ATTITUDE_NOT_UNIT)
    if bad.size:
        k = int(bad[0])
        raise ValueError(f"locate: the attitude quaternion of line {k} is not of unit norm "
                         f"within {QUATERNION_TOLERANCE:g} (or is NaN)")
    return matrix, coef


def _pair(matrix: Any, coef: Any) -> Tuple[Any, Any]:
    return matrix, coef


ORIENT = _d.Routine(
    "locate",
    (_d.vector("pos"), _d.vector("vel"), _d.Arg("attitude", (4,), _d.REAL, ("quaternion",)),
     _d.Arg("rotation", (3, 3), _d.REAL, ("row", "column"))),
    (_d.out("orientation_matrix", None, "1", ("row", "column")),
     _d.out("ellipsoid_coefficients", None, "1", ("coef",))),
    _orient, _pair, output_sizes={"row": 3, "column": 3, "coef": 10},
    real_dtype=np.float64)


def _stacked_no_lines(view: np.ndarray) -> np.ndarray:
    return np.stack(_scanline.no_lines(view, _LOCATION_OUTPUTS))


def _locate_with_sun(pos, matrix, coef, view, sun, *, workers: int = 1):
    if pos.shape[0] == 0:
        return _stacked_no_lines(view)
    rows, per_line = _scanline.views(view)
    return _core.locate_oriented_with_sun(sun, pos, matrix, coef, rows, per_line, workers)


def _locate_with_time(pos, matrix, coef, view, time: Split, *, workers: int = 1):
    if pos.shape[0] == 0:
        return _stacked_no_lines(view)
    rows, per_line = _scanline.views(view)
    return _core.locate_oriented_with_time(time.year, time.day, time.seconds, pos, matrix, coef,
                                           rows, per_line, workers)


def _location(*outputs: Any) -> Any:
    from .navigation import Location

    return Location(*outputs)


_LOCATION_OUTPUTS = _scanline.table_outputs(LOCATION_OUTPUTS)
_ORIENTED = (_d.vector("pos"), _d.Arg("matrix", (3, 3), _d.REAL, ("row", "column")),
             _d.Arg("coef", (10,), _d.REAL, ("coef",)), _scanline.STATE[3])
LOCATE = _d.Routine("locate", _ORIENTED + (_d.vector("sun"),), _LOCATION_OUTPUTS,
                    _locate_with_sun, _location, stacked=True)
LOCATE_TIME = _d.Routine("locate", _ORIENTED + (_d.scalar("time", _d.TIME),),
                         _LOCATION_OUTPUTS, _locate_with_time, _location, stacked=True)


def locate_with(attitude: Attitude, pos: Any, vel: Any, view: Any, *, sun: Any, time: Any,
                exact: bool, workers: int, dem: Any) -> Any:
    """``locate`` with an ``Attitude``: the orientation of each line from its quaternion,
    then the geolocation of ``locate`` with the same outputs and masks."""
    if not _d.exact("locate", exact):
        raise ValueError("locate: an Attitude from quaternions is geolocated in the exact "
                         "mode only; give exact=True (the default)")
    if dem is not None:
        raise ValueError("locate: an Attitude from quaternions is geolocated on the ellipsoid "
                         "only; give attitude angles with dem=")
    matrix, coef = _d.apply(ORIENT, pos, vel, attitude.q, attitude.rotation,
                            **attitude._options())
    if sun is not None:
        return _d.apply(LOCATE, pos, matrix, coef, view, sun, workers=workers)
    return _d.apply(LOCATE_TIME, pos, matrix, coef, view, time, workers=workers)


# ---------------------------------------------------------------------------
# Interpolation and yaw steering
# ---------------------------------------------------------------------------


def _slerp_seconds(table_t, table_q, times):
    status, q = _core.attitude_slerp(table_t, table_q, times)
    if status != _core.ATTITUDE_OK:
        raise ValueError(_slerp_error(status, table_t, table_q, times))
    return (q,)


def _slerp_times(table_times, table_q, times):
    if table_times.size == 0:
        return _slerp_seconds(np.empty(0), table_q, np.full(times.shape, np.nan))
    origin = table_times[0]
    return _slerp_seconds(_time.seconds_since(table_times, origin), table_q,
                          _time.seconds_since(times, origin))


def _slerp_error(status: int, table_t: np.ndarray, table_q: np.ndarray,
                 times: np.ndarray) -> str:
    function = "interpolate"
    if status == _core.ATTITUDE_TOO_FEW_POINTS:
        return f"{function}: table_times has {table_t.size} points; slerp needs at least 2"
    if status == _core.ATTITUDE_NOT_INCREASING:
        bad = np.flatnonzero(~(table_t[1:] > table_t[:-1]))
        k = int(bad[0]) + 1 if bad.size else 0
        return (f"{function}: table_times must be strictly increasing; table_times[{k}] does "
                f"not follow table_times[{k - 1}]")
    if status == _core.ATTITUDE_OUTSIDE:
        outside = np.flatnonzero(~((times >= table_t[0]) & (times <= table_t[-1])))
        k = int(outside[0]) if outside.size else 0
        return (f"{function}: times[{k}] lies outside the attitude table (or is NaN/NaT): "
                f"{outside.size} time(s) outside; there is no extrapolation")
    if status == _core.ATTITUDE_NOT_UNIT:
        norm = np.sqrt(np.sum(table_q * table_q, axis=-1))
        bad = np.flatnonzero(~(np.abs(norm - 1.0) <= QUATERNION_TOLERANCE))
        k = int(bad[0]) if bad.size else 0
        return (f"{function}: table_q[{k}] is not of unit norm within "
                f"{QUATERNION_TOLERANCE:g} (norm {norm[k]!r})")
    return f"{function}: the library refused the table (status {status})"  # pragma: no cover


def _slerp_routine(kind: str, kernel: Any) -> _d.Routine:
    return _d.Routine(
        "interpolate",
        (_d.Arg("table_times", (None,), kind, ("point",)),
         _d.Arg("table_q", (None, 4), _d.REAL, ("point", "quaternion")),
         _d.scalar("times", kind)),
        (_d.out("quaternion", None, "1", ("quaternion",), np.float64),), kernel, _d.first,
        output_sizes={"quaternion": 4}, real_dtype=np.float64)


INTERPOLATE = _slerp_routine(_d.REAL, _slerp_seconds)
INTERPOLATE_TIMES = _slerp_routine(_d.INSTANT, _slerp_times)


def interpolate(table_times: Any, table_q: ArrayLike, times: Any) -> Any:
    """Attitude quaternions at given times from a table, by spherical linear
    interpolation (``nav_attitude_slerp``), never extrapolated.

    Parameters
    ----------
    table_times : datetime64 (UTC, any unit), or real seconds, (n,)
        Strictly increasing table times, at least 2.
    table_q : array_like, (n, 4)
        Unit quaternions of any one layout and direction (the results keep
        them; the shorter way between neighbours is taken, q and -q being the
        same attitude).
    times : datetime64, or real seconds (as ``table_times``), (...)
        Times to read the table at, each within it.

    Returns
    -------
    ndarray of float64, (..., 4)
        Unit quaternions (dask and xarray as the other routines).

    Raises
    ------
    ValueError
        A time outside the table (or NaT/NaN), table times not strictly
        increasing, fewer than 2 points, a quaternion off unit norm, wrong
        shapes.
    """
    function = "interpolate"
    shape = np.shape(table_times)
    if len(shape) != 1:
        raise ValueError(f"{function}: table_times must have shape (n,), got {tuple(shape)}")
    if tuple(np.shape(table_q)) != (shape[0], 4):
        raise ValueError(f"{function}: table_q must have shape ({shape[0]}, 4) as table_times "
                         f"has {shape[0]} times, got {tuple(np.shape(table_q))}")
    kinds = [getattr(v, "dtype", np.asarray(v).dtype).kind for v in (table_times, times)]
    routine = INTERPOLATE_TIMES if ("M" in kinds or "O" in kinds) else INTERPOLATE
    return _d.apply(routine, table_times, table_q, times)


def _yaw_steering(pos, vel):
    return (_core.yaw_steering(pos, vel),)


YAW_STEERING = _d.Routine("yaw_steering", (_d.vector("pos"), _d.vector("vel")),
                          (_d.out("yaw", None, "degree", (), np.float64),), _yaw_steering,
                          _d.first)


def yaw_steering(pos: ArrayLike, vel: ArrayLike) -> Any:
    """The yaw-steering angle of each line, degrees, as ``nav_yaw_steering``.

    The angle about the nadir axis that turns the body from the orbit frame
    (x along the inertial velocity) onto the Earth-relative ground track, so
    that the scan (y) is perpendicular to the track of the sub-satellite
    point: psi = atan2(v . y, v . x) with v the Earth-relative velocity and x,
    y the orbit frame's axes; for a circular orbit of inclination i and mean
    motion n, psi = atan2(-k sin(i) cos(u), 1 - k cos(i)), k = w / n (about
    ±3.9 degrees at the equator of a sun-synchronous orbit).  Give it as the
    third attitude angle (``[0, 0, psi]`` for a nadir-pointing platform).

    Parameters
    ----------
    pos, vel : array_like, (..., 3)
        Earth-fixed position (km) and Earth-relative velocity (km/s), rounded
        to float32 as ``locate`` takes them.

    Returns
    -------
    ndarray of float64, (...)
        Degrees; NaN where there is no orbit frame.
    """
    return _d.apply(YAW_STEERING, pos, vel)
