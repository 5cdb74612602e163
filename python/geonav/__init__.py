"""geonav for Python: satellite geolocation and solar geometry on whole arrays.

A thin typed layer over the geonav C library.  Every function takes numpy
arrays (or dask arrays, or xarray DataArrays) and returns the same kind,
with the bits of the C routines it names.  The rules are the same for every
function:

Broadcasting
    numpy broadcasting over the leading dims; a vector argument ends in a
    core axis of length 3 (``(..., 3)``), the view vectors of ``locate`` in
    ``(n, 3)``.  Scalars in give numpy scalars out.
dtype
    Real and integer inputs are converted explicitly to the precision of the
    C routine, float32 for every navigation and solar argument but the time.
    For a position in km that is a step of about 0.5 m at orbital radius
    (float32 keeps 24 bits), the precision the C routines work in.  The
    calendar helpers take integers only (int32).  Complex, bool, object and
    string inputs raise ``TypeError``; a wrong core axis, or shapes that do
    not broadcast, raise ``ValueError`` naming the argument and the shapes.
    NaN passes through as in the C routines.
Time
    ``numpy.datetime64`` of any unit, or ``datetime.datetime`` (naive: UTC;
    aware: converted to UTC), alone or in a list.  It reaches the C routines
    as a year, a day of year and the UT seconds of day as a double (exact to
    the microsecond, within about 1e-11 s for nanoseconds); ``sun_angles``
    passes hours of day rounded to float32 as ``sunangs_`` takes them (steps
    of up to 6.9 ms late in the day, so an error of up to 3.4 ms, about 0.05
    arc second of the Sun's hour angle).  ``NaT`` gives NaN wherever the
    time enters.
Containers
    numpy in, numpy out; a dask array in, a lazy dask array out with the
    input's chunks along the leading dims; an ``xarray.DataArray`` in, a
    DataArray out with the input's dims and coords and the CF
    ``standard_name`` and ``units`` of each output.  dask and xarray are
    optional: the numpy path works without them.
Reproducibility
    A result depends on that element's inputs alone, never on earlier
    calls, the chunking or the threads.  The Sun of each time (of each scan
    line in ``locate``) is computed from an empty nutation cache, as in the
    first call of a fresh process; a long run of the day-cached C routines
    can differ from it in the last bits (a few hundredths of an arc second).
Misses
    A sample whose line of sight does not meet the Earth in front of the
    sensor (it misses, or both crossings lie behind the spacecraft, as for a
    space-view sample) is NaN in all six outputs of ``locate``, where the C
    routine returns the far-side point; a spacecraft inside the ellipsoid
    gives NaN for its whole line.
Threads
    Every function may be called from many threads at once.  The loops run
    in C++ with the interpreter lock released and no lock of their own, so
    dask's threaded scheduler scales with the cores.
"""

from __future__ import annotations

import datetime as _datetime
from typing import Any, NamedTuple, Optional, Sequence, Union

import numpy as np
from numpy.typing import ArrayLike, DTypeLike

# A time argument: datetime64 (any unit), or datetime objects, alone or in a sequence.
TimeLike = Union[np.datetime64, _datetime.datetime, Sequence[_datetime.datetime], ArrayLike]

from . import _dispatch as _d
from . import _kernels

__all__ = [
    "Location",
    "Orientation",
    "Angles",
    "SunVector",
    "YearDay",
    "Date",
    "YearDaySeconds",
    "locate",
    "orientation",
    "position",
    "view_angles",
    "sun_vector",
    "sun_angles",
    "jd",
    "jdate",
    "jddate",
    "year_day_seconds",
]

__version__ = "0.1.0"


class Location(NamedTuple):
    """Geolocation of samples, degrees, float32, each ``(..., n)``."""

    lon: Any
    lat: Any
    solar_zenith: Any
    solar_azimuth: Any
    sensor_zenith: Any
    sensor_azimuth: Any


class Orientation(NamedTuple):
    """Orientation matrix ``(..., 3, 3)`` and ellipsoid coefficients ``(..., 10)``."""

    matrix: Any
    coef: Any


class Angles(NamedTuple):
    """Zenith and azimuth angles, degrees."""

    zenith: Any
    azimuth: Any


class SunVector(NamedTuple):
    """Unit Sun vector ``(..., 3)`` and Earth-Sun distance ``(...)`` in AU."""

    unit: Any
    distance_au: Any


class YearDay(NamedTuple):
    year: Any
    day: Any


class Date(NamedTuple):
    year: Any
    month: Any
    day: Any


class YearDaySeconds(NamedTuple):
    year: Any
    day: Any
    seconds: Any


_DEG = "degrees"
_VECTOR = ("xyz",)


def _vector(name: str) -> _d.Arg:
    return _d.Arg(name, (3,), _d.REAL, _VECTOR)


def _scalar(name: str, kind: str = _d.REAL) -> _d.Arg:
    return _d.Arg(name, (), kind)


def _out(name: str, standard_name: Optional[str], units: str, core=(), dtype=np.float32) -> _d.Out:
    attrs = {"units": units}
    if standard_name:
        attrs = {"standard_name": standard_name, "units": units}
    return _d.Out(name, tuple(core), attrs, dtype)


_LOCATION_OUTPUTS = (
    _out("longitude", "longitude", "degrees_east", ("sample",)),
    _out("latitude", "latitude", "degrees_north", ("sample",)),
    _out("solar_zenith", "solar_zenith_angle", _DEG, ("sample",)),
    _out("solar_azimuth", "solar_azimuth_angle", _DEG, ("sample",)),
    _out("sensor_zenith", "sensor_zenith_angle", _DEG, ("sample",)),
    _out("sensor_azimuth", "sensor_azimuth_angle", _DEG, ("sample",)),
)
_STATE = (_vector("pos"), _vector("vel"), _vector("attitude"),
          _d.Arg("view", (None, 3), _d.REAL, ("sample", "xyz")))

_d.register(_d.Routine("locate", _STATE + (_vector("sun"),), _LOCATION_OUTPUTS,
                       _kernels.locate_with_sun, Location))
_d.register(_d.Routine("locate_time", _STATE + (_scalar("time", _d.TIME),), _LOCATION_OUTPUTS,
                       _kernels.locate_with_time, Location))
_d.register(_d.Routine(
    "orientation", (_vector("pos"), _vector("vel"), _vector("attitude")),
    (_out("orientation_matrix", None, "1", ("row", "xyz")),
     _out("ellipsoid_coefficients", None, "1", ("coef",))),
    _kernels.orientation, Orientation, output_sizes={"row": 3, "coef": 10}))
_d.register(_d.Routine(
    "position", (_scalar("lat"), _scalar("lon"), _scalar("alt")),
    (_out("position", None, "km", _VECTOR),), _kernels.position, lambda pos: pos,
    output_sizes={"xyz": 3}))
_d.register(_d.Routine(
    "view_angles", (_vector("pos"), _scalar("lon"), _scalar("lat")),
    (_out("sensor_zenith", "sensor_zenith_angle", _DEG),
     _out("sensor_azimuth", "sensor_azimuth_angle", _DEG)),
    _kernels.view_angles, Angles))
_d.register(_d.Routine(
    "sun_vector", (_scalar("time", _d.TIME),),
    (_out("sun_direction", None, "1", _VECTOR, _d.OPTION_DTYPE),
     _out("sun_distance", None, "au", (), _d.OPTION_DTYPE)),
    _kernels.sun_vector, SunVector, output_sizes={"xyz": 3}))
_d.register(_d.Routine(
    "sun_angles", (_scalar("time", _d.TIME), _scalar("lon"), _scalar("lat")),
    (_out("solar_zenith", "solar_zenith_angle", _DEG),
     _out("solar_azimuth", "solar_azimuth_angle", _DEG)),
    _kernels.sun_angles, Angles))
_d.register(_d.Routine(
    "jd", (_scalar("year", _d.INTEGER), _scalar("month", _d.INTEGER), _scalar("day", _d.INTEGER)),
    (_out("julian_day", None, "1", (), np.int32),), _kernels.jd, lambda j: j))
_d.register(_d.Routine(
    "jdate", (_scalar("jday", _d.INTEGER),),
    (_out("year", None, "1", (), np.int32), _out("day_of_year", None, "1", (), np.int32)),
    _kernels.jdate, YearDay))
_d.register(_d.Routine(
    "jddate", (_scalar("jday", _d.INTEGER),),
    (_out("year", None, "1", (), np.int32), _out("month", None, "1", (), np.int32),
     _out("day", None, "1", (), np.int32)),
    _kernels.jddate, Date))
_d.register(_d.Routine(
    "year_day_seconds", (_scalar("time", _d.TIME),),
    (_out("year", None, "1", (), np.int32), _out("day_of_year", None, "1", (), np.int32),
     _out("seconds_of_day", None, "s", (), np.float64)),
    _kernels.year_day_seconds, YearDaySeconds))


def locate(pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike, view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None) -> Location:
    """Geolocate scan lines of samples: ground point, solar and sensor angles.

    Once per line the orientation of ``nav_gd_orient``, then per sample the
    first crossing of the line of sight with the ellipsoid and the angles
    there, bit for bit as ``nav_get_geonav``.

    Parameters
    ----------
    pos : array_like, (..., 3)
        Spacecraft position, km, Earth-fixed; one row per scan line.
    vel : array_like, (..., 3)
        Spacecraft velocity, km/s, Earth-fixed.
    attitude : array_like, (..., 3)
        Attitude angles, degrees, about the orbit frame's x, y and z.
    view : array_like, (n, 3) or (..., n, 3)
        View vectors of the samples in the sensor frame (any non-zero
        length): one row shared by every line, or one per line.
    sun : array_like, (..., 3), keyword only
        Earth-fixed direction toward the Sun (length ignored), per line.
    time : datetime64 or datetime, (...), keyword only
        UT time of each line; the Sun then comes from the library's
        ephemeris (``l_sun_`` from an empty nutation cache per line).
        Exactly one of ``sun`` and ``time`` is given.

    Returns
    -------
    Location
        ``lon`` (-180..180, degrees east), ``lat`` (degrees north),
        ``solar_zenith``, ``solar_azimuth``, ``sensor_zenith`` and
        ``sensor_azimuth`` (degrees; zeniths 0..180, azimuths -180..180
        clockwise from north; the sensor azimuth is 0 at a sensor zenith of
        0.02 or less), each float32 of shape ``(..., n)``.  A sample whose
        line of sight does not meet the Earth in front of the sensor is NaN
        in all six, and a line whose position lies inside the ellipsoid is
        NaN throughout.

    Raises
    ------
    TypeError
        Complex, bool, object or string inputs; a ``time`` that is not a
        datetime; neither or both of ``sun`` and ``time``.
    ValueError
        A wrong core axis, or leading shapes that do not broadcast.
    """
    if (sun is None) == (time is None):
        raise TypeError("locate: give exactly one of sun= and time=")
    if sun is not None:
        return _d.apply("locate", pos, vel, attitude, view, sun)
    return _d.apply("locate_time", pos, vel, attitude, view, time)


def orientation(pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike) -> Orientation:
    """Orientation matrix and ellipsoid coefficients of spacecraft states.

    As ``nav_gd_orient``.

    Parameters
    ----------
    pos : array_like, (..., 3)
        Spacecraft position, km, Earth-fixed.
    vel : array_like, (..., 3)
        Spacecraft velocity, km/s, Earth-fixed.
    attitude : array_like, (..., 3)
        Attitude angles, degrees, about x, y and z.

    Returns
    -------
    Orientation
        ``matrix``, float32 ``(..., 3, 3)``: row i is sensor axis i in
        Earth-fixed components (it takes Earth-fixed vectors into the sensor
        frame); ``coef``, float32 ``(..., 10)``: the ellipsoid as a quadratic
        form in a sensor-frame view direction.
    """
    return _d.apply("orientation", pos, vel, attitude)


def position(lat: ArrayLike, lon: ArrayLike, alt: ArrayLike = 0.0) -> Any:
    """Earth-fixed position of geodetic coordinates, as ``nav_get_pos``.

    Parameters
    ----------
    lat : array_like, (...)
        Geodetic latitude, degrees north.
    lon : array_like, (...)
        Longitude, degrees east.
    alt : array_like, (...), optional
        Height above the ellipsoid along its normal, km (default 0).

    Returns
    -------
    ndarray, float32, (..., 3)
        Earth-fixed x, y, z, km.
    """
    return _d.apply("position", lat, lon, alt)


def view_angles(pos: ArrayLike, lon: ArrayLike, lat: ArrayLike) -> Angles:
    """Viewing zenith and azimuth of a spacecraft from ground points, as ``get_zenaz``.

    Parameters
    ----------
    pos : array_like, (..., 3)
        Spacecraft position, km, Earth-fixed.
    lon, lat : array_like, (...)
        Ground point on the ellipsoid: longitude east and geodetic latitude
        north, degrees.

    Returns
    -------
    Angles
        ``zenith`` (0..180) and ``azimuth`` (0..360 clockwise from north; 0
        at a zenith of 0.05 or less), degrees, float32, shape ``(...)``.
    """
    return _d.apply("view_angles", pos, lon, lat)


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
        UT instants.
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
    return _d.apply("sun_vector", time, frame=frame, dtype=precision.type)


def sun_angles(time: TimeLike, lon: ArrayLike, lat: ArrayLike) -> Angles:
    """Solar zenith and azimuth at ground points, as ``sunangs_`` per point.

    ``time`` broadcasts against ``lon`` and ``lat``.  The time reaches the C
    routine as UT hours of day in float32 (see the package's rules); each
    time starts from an empty nutation cache.

    Parameters
    ----------
    time : datetime64 or datetime, (...)
        UT instants.
    lon, lat : array_like, (...)
        Longitude east and latitude north, degrees (the latitude is taken as
        the angle of the local vertical to the equator).

    Returns
    -------
    Angles
        ``zenith`` (0..180, above 90 below the horizon) and ``azimuth``
        (0..360 clockwise from north; 0 at a zenith of 0.05 or less),
        degrees, float32.
    """
    return _d.apply("sun_angles", time, lon, lat)


def jd(year: ArrayLike, month: ArrayLike, day: ArrayLike) -> Any:
    """Julian day number of calendar dates (2451545 for 2000-01-01), as ``jd``.

    ``jd(year, 1, doy)`` is the day number of day ``doy`` of the year.

    Parameters
    ----------
    year, month, day : array_like of int, (...)

    Returns
    -------
    ndarray of int32, (...)
    """
    return _d.apply("jd", year, month, day)


def jdate(jday: ArrayLike) -> YearDay:
    """Year and day of year of Julian day numbers, as ``jdate``.

    Parameters
    ----------
    jday : array_like of int, (...)

    Returns
    -------
    YearDay
        ``year`` and ``day`` (1 for 1 January), int32.
    """
    return _d.apply("jdate", jday)


def jddate(jday: ArrayLike) -> Date:
    """Calendar date of Julian day numbers, as ``jddate``.

    Parameters
    ----------
    jday : array_like of int, (...)

    Returns
    -------
    Date
        ``year``, ``month`` and ``day`` of month, int32.
    """
    return _d.apply("jddate", jday)


def year_day_seconds(time: TimeLike) -> YearDaySeconds:
    """Split UT times into what the C routines take.

    Parameters
    ----------
    time : datetime64 or datetime, (...)

    Returns
    -------
    YearDaySeconds
        ``year`` and ``day`` of year (1 for 1 January), int32, and
        ``seconds`` of day, float64 (NaN for NaT).
    """
    return _d.apply("year_day_seconds", time)
from .campaign import geolocate_files  # noqa: E402  (granule campaigns on a Dask cluster)
from . import orbit, scan  # noqa: E402,F401  (orbit input and scan geometry, as submodules)
