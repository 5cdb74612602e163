"""Solar geometry: the Sun vector and the solar angles at ground points."""

from __future__ import annotations

from typing import NamedTuple, Optional, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike, DTypeLike

from . import _core
from . import _dispatch as _d
from . import _limits
from ._schema import F32Array, F64Array, location_output
from ._time import Split, TimeLike
from .navigation import Angles

__all__ = ["SunVector", "sun_vector", "sun_angles"]

_SECONDS_PER_HOUR = 3600.0


class SunVector(NamedTuple):
    """Unit Sun vector ``(..., 3)`` and Earth-Sun distance ``(...)`` in AU.

    float32 or float64, as the ``dtype`` asked of :func:`sun_vector`.
    """

    unit: Union[F32Array, F64Array]
    distance_au: Union[F32Array, F64Array]


def _sun_vector(time: Split, *, frame: str = "earth_fixed",
                dtype: DTypeLike = np.float32) -> Tuple[np.ndarray, ...]:
    inertial = frame == "inertial"
    if np.dtype(dtype) == np.float64:
        return _core.sun_vector_double(time.year, time.day, time.seconds, inertial)
    return _core.sun_vector_float(time.year, time.day, time.seconds, inertial)


SUN_VECTOR = _d.Routine(
    "sun_vector", (_d.scalar("time", _d.TIME),),
    (_d.out("sun_direction", None, "1", _d.VECTOR, _d.OPTION_DTYPE),
     _d.out("sun_distance", None, "au", (), _d.OPTION_DTYPE)),
    _sun_vector, SunVector, output_sizes={"xyz": 3})


def sun_vector(time: TimeLike, *, frame: str = "earth_fixed",
               dtype: DTypeLike = np.float32) -> SunVector:
    """Unit Sun vector and Earth-Sun distance at UT times.

    ``getUnitRotatingSunVector`` (``frame="earth_fixed"``) or
    ``getUnitInertialSunVector`` (``frame="inertial"``: true equator and
    equinox of date), in float32 or float64, each time from an empty
    nutation cache.

    Parameters
    ----------
    time : datetime64 or datetime, (...)
        UT instants, in the years 1901 to 2100 (NaT gives NaN).
    frame : {"earth_fixed", "inertial"}
    dtype : {numpy.float32, numpy.float64}
        Precision of the C template instance and of the outputs.

    Returns
    -------
    SunVector
        ``unit``, ``(..., 3)``: unit vector toward the Sun; ``distance_au``,
        ``(...)``: Earth-Sun distance in astronomical units.
    """
    if frame not in ("earth_fixed", "inertial"):
        raise ValueError(f"sun_vector: frame must be 'earth_fixed' or 'inertial', got {frame!r}")
    try:
        precision = np.dtype(dtype)
    except TypeError:
        precision = None
    if precision not in (np.dtype(np.float32), np.dtype(np.float64)):
        raise TypeError(f"sun_vector: dtype must be numpy.float32 or numpy.float64, got {dtype!r}")
    return _d.apply(SUN_VECTOR, time, frame=frame, dtype=precision.type)


def _hours(seconds: np.ndarray) -> np.ndarray:
    # sunangs_ takes UT hours in single precision: the double quotient,
    # rounded to float once.
    return (seconds / _SECONDS_PER_HOUR).astype(np.float32)


def _masked_by_height(angles: Tuple[np.ndarray, ...],
                      height: np.ndarray) -> Tuple[np.ndarray, ...]:
    # The height changes neither angle (see sun_angles); a NaN height marks a point of no
    # value, NaN in both.
    unknown = np.isnan(height)
    if unknown.any():
        for angle in angles:
            angle[unknown] = np.nan
    return angles


def _sun_angles(time: Split, lon: np.ndarray, lat: np.ndarray, height: np.ndarray, *,
                workers: int = 1) -> Tuple[np.ndarray, ...]:
    # The compiled loop gives the azimuths 0..360, and NaN where there is no zenith (a NaT, a
    # NaN point), where the C routine gives 0.
    return _masked_by_height(
        _core.sun_angles(time.year, time.day, _hours(time.seconds), lon, lat, workers), height)


def _fast_sun_angles(time: Split, lon: np.ndarray, lat: np.ndarray, height: np.ndarray, *,
                     workers: int = 1) -> Tuple[np.ndarray, ...]:
    return _masked_by_height(
        _core.fast_sun_angles(time.year, time.day, time.seconds, lon, lat, workers), height)


# Blocked: a time shared by many points is split once per block, never per point.
SUN_ANGLES = _d.Routine(
    "sun_angles", (_d.scalar("time", _d.TIME),
                   _d.scalar("lon", limits=_limits.LONGITUDE, nan_passes=True),
                   _d.scalar("lat", limits=_limits.LATITUDE, nan_passes=True),
                   _d.scalar("height", limits=_limits.HEIGHT, nan_passes=True)),
    (_d.table_out(location_output("solar_zenith")),
     _d.table_out(location_output("solar_azimuth"))),
    _sun_angles, Angles, blocked=True)
# The fast mode: double precision in and out.
FAST_SUN_ANGLES = _d.with_outputs_in(SUN_ANGLES, "sun_angles", _fast_sun_angles, np.float64)


def sun_angles(time: TimeLike, lon: ArrayLike, lat: ArrayLike, height: ArrayLike = 0.0, *,
               exact: bool = True, workers: Optional[int] = None) -> Angles:
    """Solar zenith and azimuth at ground points, as ``sunangs_`` per point.

    ``time`` broadcasts against ``lon`` and ``lat``.  The time reaches the C
    routine as UT hours of day in float32 (see the package's rules); each
    time starts from an empty nutation cache, and a time shared by many points
    is split and its Sun computed once for a block of them, with no per-point
    copy of it.  With ``exact=False``, the
    same formulas in double precision with a vectorised libm.

    Parameters
    ----------
    time : datetime64 or datetime, (...)
        UT instants, in the years 1901 to 2100 (NaT gives NaN zenith and
        azimuth).
    lon, lat : array_like, (...)
        Longitude east (-180..360) and latitude north (-90..90), degrees
        (the latitude is taken as the angle of the local vertical to the
        equator); NaN gives NaN zenith and azimuth.
    height : array_like, (...), optional
        The observer's height above the ellipsoid along its normal, km
        (default 0), within +-1e6 km; NaN gives NaN.  It changes neither
        angle: ``sunangs_`` measures them between the local vertical, which
        is the same all the way up the normal, and the Sun's direction from
        the Earth's centre (the Sun's parallax, from the ground or from a
        height, is not applied: (R + h) / 1 AU radians, 8.8 arc seconds at
        the ground, 0.0014 arc second more per km of height, where the
        theory itself is good to about 15 arc seconds).  It is taken so that
        the observer of :func:`view_angles` passes to both alike.
    exact : bool, keyword only
        True (the default): the bits of ``sunangs_``, float32.  False: the
        fast mode, several times faster: the formulas of ``sunangs_`` and of
        its Sun, every step in double precision (``lon`` and ``lat``
        converted to float64, the time passed as seconds of day in double,
        not float32 hours) with SLEEF's vectorised ``sin``, ``cos``,
        ``atan2``, ``asin``, ``acos`` chosen at run time for the CPU's
        vector width, the Sun computed once per distinct time, and float64
        outputs.  Each angle is within 0.1 arc second of the same formulas
        in float64 with the system libm (measured: about 1e-13 degree, and
        2e-8 degree for an azimuth within a few arc seconds of the zenith,
        where the azimuth itself is ill-conditioned); it differs from the
        exact path by about its own float32 rounding (a few 1e-5 degree).
        The same bits on any CPU, for any ``workers``.
    workers : int, keyword only
        Threads of this call, each on its own block of points with the
        interpreter lock released: ``None`` or 1 (the default) runs on the
        calling thread alone, as numpy's own functions do, so that dask's
        threaded scheduler, a thread pool or processes already one per core
        are not multiplied; n > 1 uses n threads, -1 every core this process
        may run on.  The results are the same, bit for bit, for any number.

    Returns
    -------
    Angles
        ``zenith`` (0..180, above 90 below the horizon) and ``azimuth``
        (0 <= azimuth < 360 clockwise from north; 0 at a zenith of 0.05 or
        less),
        degrees, float32 (float64 with ``exact=False``).

    Raises
    ------
    ValueError
        A time outside the years 1901 to 2100, a longitude, latitude or
        height outside its range, or shapes that do not broadcast.
    """
    routine = SUN_ANGLES if _d.exact("sun_angles", exact) else FAST_SUN_ANGLES
    return _d.apply(routine, time, lon, lat, height, workers=_d.workers("sun_angles", workers))
