"""Navigation: geolocation of scan lines, orientation, positions and viewing angles."""

from __future__ import annotations

from typing import TYPE_CHECKING, NamedTuple, Optional, Tuple, Union, overload

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from . import _dispatch as _d
from ._schema import LOCATION_OUTPUTS, TERRAIN_OUTPUTS, F32Array, location_output
from ._time import Split, TimeLike
from .terrain import Dem, TerrainLocation

__all__ = ["Location", "TerrainLocation", "Orientation", "Angles", "locate", "orientation",
           "position", "view_angles"]

# The fields of Location are the table of outputs' (its ``field`` column, in order): built from
# the table at run time, written out for type checkers (the tests hold the two together).
if TYPE_CHECKING:
    class Location(NamedTuple):
        """Geolocation of samples, degrees, float32, each ``(..., n)``."""

        lon: F32Array
        lat: F32Array
        solar_zenith: F32Array
        solar_azimuth: F32Array
        sensor_zenith: F32Array
        sensor_azimuth: F32Array
else:
    Location = NamedTuple("Location", [(variable.field, F32Array) for variable in LOCATION_OUTPUTS])
    Location.__doc__ = "Geolocation of samples, degrees, float32, each ``(..., n)``."


class Orientation(NamedTuple):
    """Orientation matrix ``(..., 3, 3)`` and ellipsoid coefficients ``(..., 10)``."""

    matrix: F32Array
    coef: F32Array


class Angles(NamedTuple):
    """Zenith and azimuth angles, degrees."""

    zenith: F32Array
    azimuth: F32Array


def _views(view: np.ndarray) -> Tuple[np.ndarray, bool]:
    if view.ndim == 2:
        return view, False
    return view.reshape(-1, 3), True


def _locate_with_sun(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray, view: np.ndarray,
                     sun: np.ndarray) -> Tuple[np.ndarray, ...]:
    rows, per_line = _views(view)
    return _core.locate_with_sun(sun, pos, vel, attitude, rows, per_line)


def _locate_with_time(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray, view: np.ndarray,
                      time: Split) -> Tuple[np.ndarray, ...]:
    rows, per_line = _views(view)
    return _core.locate_with_time(time.year, time.day, time.seconds, pos, vel, attitude, rows,
                                  per_line)


_LOCATION_OUTPUTS = tuple(_d.table_out(variable, ("sample",)) for variable in LOCATION_OUTPUTS)
_STATE = (_d.vector("pos"), _d.vector("vel"), _d.vector("attitude"),
          _d.Arg("view", (None, 3), _d.REAL, ("sample", "xyz")))
LOCATE = _d.Routine("locate", _STATE + (_d.vector("sun"),), _LOCATION_OUTPUTS, _locate_with_sun,
                    Location)
LOCATE_TIME = _d.Routine("locate_time", _STATE + (_d.scalar("time", _d.TIME),), _LOCATION_OUTPUTS,
                         _locate_with_time, Location)


def _locate_terrain_with_sun(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray,
                             view: np.ndarray, sun: np.ndarray, *,
                             dem: Dem) -> Tuple[np.ndarray, ...]:
    rows, per_line = _views(view)
    return _core.locate_terrain(dem._core, sun, pos, vel, attitude, rows, per_line)


def _locate_terrain_with_time(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray,
                              view: np.ndarray, time: Split, *,
                              dem: Dem) -> Tuple[np.ndarray, ...]:
    # The Sun of each line as locate's own: l_sun_ from an empty nutation cache.
    sun, _ = _core.sun_vector_float(time.year, time.day, time.seconds, False)
    return _locate_terrain_with_sun(pos, vel, attitude, view,
                                    np.ascontiguousarray(sun, dtype=np.float32), dem=dem)


def _terrain_out(variable) -> _d.Out:
    """A terrain output of the table, its flags among its attributes (xarray)."""
    described = _d.table_out(variable, ("sample",))
    attrs = dict(described.attrs)
    attrs.update(variable.flag_attributes())
    return _d.Out(described.name, described.core_dims, attrs, described.dtype)


_TERRAIN_OUTPUTS = _LOCATION_OUTPUTS + tuple(_terrain_out(v) for v in TERRAIN_OUTPUTS)
LOCATE_TERRAIN = _d.Routine("locate", _STATE + (_d.vector("sun"),), _TERRAIN_OUTPUTS,
                            _locate_terrain_with_sun, TerrainLocation)
LOCATE_TERRAIN_TIME = _d.Routine("locate_time", _STATE + (_d.scalar("time", _d.TIME),),
                                 _TERRAIN_OUTPUTS, _locate_terrain_with_time, TerrainLocation)


@overload
def locate(pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike, view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None,
           dem: None = None) -> Location: ...


@overload
def locate(pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike, view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None,
           dem: Dem) -> TerrainLocation: ...


def locate(pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike, view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None,
           dem: Optional[Dem] = None) -> Union[Location, TerrainLocation]:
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
    dem : geonav.Dem, keyword only
        The ground (:class:`geonav.terrain.Dem`): each sample is then
        placed where its line of sight first meets the ground, and the
        angles are those at that point (zeniths against the ellipsoid
        normal there).  It travels to dask workers cheaply: a Dem read
        from files as the files' names, read once per worker process.

    Returns
    -------
    Location
        ``lon`` (-180..180, degrees east), ``lat`` (degrees north),
        ``solar_zenith``, ``solar_azimuth``, ``sensor_zenith`` and
        ``sensor_azimuth`` (degrees; zeniths 0..180, azimuths -180..180
        clockwise from north; the sensor azimuth is 0 at a sensor zenith of
        0.02 or less), each float32 of shape ``(..., n)``.  A sample whose
        line of sight does not meet the Earth in front of the sensor is NaN
        in every output, and a line whose position lies inside the ellipsoid is
        NaN throughout.
    TerrainLocation
        With ``dem``: the six fields at the terrain point, ``height``
        (float32, metres above the ellipsoid; 0 where the DEM has no data,
        NaN for a miss) and ``status`` (int8: ``geonav.terrain.GROUND``,
        ``NO_DATA``, ``OCCLUDED``, ``LIMITS``, ``MISS``; the MISS samples are
        NaN in the seven values).  Without data, or when the search reaches
        its limits, the six are the ellipsoid point's.  As DataArrays the
        outputs carry their CF attributes, the status its ``flag_values``
        and ``flag_meanings``.

    Raises
    ------
    TypeError
        Complex, bool, object or string inputs; a ``time`` that is not a
        datetime; neither or both of ``sun`` and ``time``; a ``dem`` that
        is not a Dem.
    ValueError
        A wrong core axis, or leading shapes that do not broadcast.
    """
    if (sun is None) == (time is None):
        raise TypeError("locate: give exactly one of sun= and time=")
    if dem is not None:
        if not isinstance(dem, Dem):
            raise TypeError(f"locate: dem must be a geonav Dem, got {type(dem).__name__}")
        if sun is not None:
            return _d.apply(LOCATE_TERRAIN, pos, vel, attitude, view, sun, dem=dem)
        return _d.apply(LOCATE_TERRAIN_TIME, pos, vel, attitude, view, time, dem=dem)
    if sun is not None:
        return _d.apply(LOCATE, pos, vel, attitude, view, sun)
    return _d.apply(LOCATE_TIME, pos, vel, attitude, view, time)


def _orientation(pos: np.ndarray, vel: np.ndarray,
                 attitude: np.ndarray) -> Tuple[np.ndarray, ...]:
    return _core.orientation(pos, vel, attitude)


ORIENTATION = _d.Routine(
    "orientation", (_d.vector("pos"), _d.vector("vel"), _d.vector("attitude")),
    (_d.out("orientation_matrix", None, "1", ("row", "xyz")),
     _d.out("ellipsoid_coefficients", None, "1", ("coef",))),
    _orientation, Orientation, output_sizes={"row": 3, "coef": 10})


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
    return _d.apply(ORIENTATION, pos, vel, attitude)


def _position(lat: np.ndarray, lon: np.ndarray, alt: np.ndarray) -> Tuple[np.ndarray, ...]:
    return (_core.position(lat, lon, alt),)


POSITION = _d.Routine(
    "position", (_d.scalar("lat"), _d.scalar("lon"), _d.scalar("alt")),
    (_d.out("position", None, "km", _d.VECTOR),), _position, _d.first, output_sizes={"xyz": 3})


def position(lat: ArrayLike, lon: ArrayLike, alt: ArrayLike = 0.0) -> F32Array:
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
    return _d.apply(POSITION, lat, lon, alt)


def _view_angles(pos: np.ndarray, lon: np.ndarray, lat: np.ndarray) -> Tuple[np.ndarray, ...]:
    return _core.view_angles(pos, lon, lat)


VIEW_ANGLES = _d.Routine(
    "view_angles", (_d.vector("pos"), _d.scalar("lon"), _d.scalar("lat")),
    (_d.table_out(location_output("sensor_zenith")),
     _d.table_out(location_output("sensor_azimuth"))),
    _view_angles, Angles)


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
    return _d.apply(VIEW_ANGLES, pos, lon, lat)
