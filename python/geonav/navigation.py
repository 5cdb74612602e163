"""Navigation: geolocation of scan lines, orientation, positions and viewing angles."""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Mapping, NamedTuple, Optional, Tuple, Union, cast, overload

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from . import _dispatch as _d
from . import _limits
from . import _scanline
from . import _schema
from ._schema import LOCATION_OUTPUTS, F32Array, F64Array, location_output
from ._time import Split, TimeLike

if TYPE_CHECKING:  # terrain.py is imported when a dem= is given, not with this module
    from .attitude import Attitude
    from .terrain import Dem, TerrainLocation

__all__ = ["Location", "Orientation", "Angles", "locate", "orientation", "position",
           "view_angles", "Geodetic", "geodetic"]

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

        # Its dataset and files (_schema.DatasetMethods).
        def to_dataset(self, time: object = None,
                       attrs: Optional[Mapping[str, object]] = None) -> Any: ...
        def to_netcdf(self, path: Any, time: object = None,
                      attrs: Optional[Mapping[str, object]] = None,
                      threads: Optional[int] = None) -> None: ...
        def to_zarr(self, path: Any, time: object = None,
                    attrs: Optional[Mapping[str, object]] = None,
                    threads: Optional[int] = None) -> None: ...
else:
    Location = NamedTuple("Location", [(variable.field, F32Array) for variable in LOCATION_OUTPUTS])
    Location.__doc__ = "Geolocation of samples, degrees, float32, each ``(..., n)``."
    # to_dataset(), to_netcdf() and to_zarr(): the result as the campaign writes its outputs.
    _schema.add_dataset_methods(Location)


class Orientation(NamedTuple):
    """Orientation matrix ``(..., 3, 3)`` and ellipsoid coefficients ``(..., 10)``."""

    matrix: F32Array
    coef: F32Array


class Angles(NamedTuple):
    """Zenith and azimuth angles, degrees."""

    zenith: F32Array
    azimuth: F32Array


# The kernels: the compiled module's line loops, which give the outputs stacked (output, line,
# sample) with their azimuths already 0..360.
def _stacked_no_lines(view: np.ndarray, routine: _d.Routine) -> np.ndarray:
    return np.stack(_scanline.no_lines(view, routine.outputs))


def _locate_with_sun(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray, view: np.ndarray,
                     sun: np.ndarray, *, workers: int = 1) -> np.ndarray:
    if pos.shape[0] == 0:
        return _stacked_no_lines(view, LOCATE)
    rows, per_line = _scanline.views(view)
    return _core.locate_with_sun(sun, pos, vel, attitude, rows, per_line, workers)


def _locate_with_time(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray, view: np.ndarray,
                      time: Split, *, workers: int = 1) -> np.ndarray:
    if pos.shape[0] == 0:
        return _stacked_no_lines(view, LOCATE_TIME)
    rows, per_line = _scanline.views(view)
    return _core.locate_with_time(time.year, time.day, time.seconds, pos, vel, attitude, rows,
                                  per_line, workers)


def _fast_locate_with_sun(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray,
                          view: np.ndarray, sun: np.ndarray, *, workers: int = 1) -> np.ndarray:
    if pos.shape[0] == 0:
        return _stacked_no_lines(view, FAST_LOCATE)
    rows, per_line = _scanline.views(view)
    return _core.fast_locate_with_sun(sun, pos, vel, attitude, rows, per_line, workers)


def _fast_locate_with_time(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray,
                           view: np.ndarray, time: Split, *, workers: int = 1) -> np.ndarray:
    if pos.shape[0] == 0:
        return _stacked_no_lines(view, FAST_LOCATE_TIME)
    rows, per_line = _scanline.views(view)
    return _core.fast_locate_with_time(time.year, time.day, time.seconds, pos, vel, attitude,
                                       rows, per_line, workers)


_LOCATION_OUTPUTS = _scanline.table_outputs(LOCATION_OUTPUTS)
LOCATE = _d.Routine("locate", _scanline.STATE + (_d.vector("sun"),), _LOCATION_OUTPUTS,
                    _locate_with_sun, Location, stacked=True)
LOCATE_TIME = _d.Routine("locate", _scanline.STATE + (_d.scalar("time", _d.TIME),),
                         _LOCATION_OUTPUTS, _locate_with_time, Location, stacked=True)
# The fast mode: double precision in and out.
FAST_LOCATE = _d.with_outputs_in(LOCATE, "locate", _fast_locate_with_sun, np.float64)
FAST_LOCATE_TIME = _d.with_outputs_in(LOCATE_TIME, "locate", _fast_locate_with_time, np.float64)


# The largest result locate makes at once: half of the memory this process may use.  A
# result beyond it cannot be held without swapping, and Linux's overcommit grants the
# allocation anyway and kills the process later, with no message; that is how a view of
# (n, 3) meant as one sample per line, broadcast to n lines of n samples each, would end.
_RESULT_SHARE_OF_MEMORY = 0.5


def _usable_memory() -> Optional[int]:
    """Bytes of memory this process may use: the physical memory, or the control group's
    limit when lower (None where neither is known)."""
    import os

    try:
        total: Optional[int] = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    except (AttributeError, OSError, ValueError):  # pragma: no cover - not Linux
        total = None
    try:
        with open("/sys/fs/cgroup/memory.max", encoding="ascii") as limit:
            text = limit.read().strip()
        if text.isdigit() and (total is None or int(text) < total):
            total = int(text)
    except OSError:
        pass
    return total


def _check_result_size(pos: Any, vel: Any, attitude: Any, view: Any, sun: Any, time: Any,
                       exact: bool, terrain: bool) -> None:
    """ValueError naming the shapes when the outputs of a call would not fit in memory.

    From the shapes alone, before anything is converted or allocated.  A dask input is left
    to its blocks (its result is lazy, and made a block at a time).
    """
    values = (pos, vel, attitude, view, time if sun is None else sun)
    if any(_d._is_dask(value.data if _d._is_xarray(value) else value) for value in values):
        return
    shapes = [tuple(np.shape(value)) for value in values]
    view_shape = shapes[3]
    if len(view_shape) < 2 or any(len(shape) < 1 for shape in shapes[:3]):
        return  # a wrong core shape: the dispatch names it
    sun_lead = shapes[4] if sun is None else shapes[4][:-1]
    leads = [shape[:-1] for shape in shapes[:3]] + [view_shape[:-2], sun_lead]
    try:
        lead = np.broadcast_shapes(*leads)
    except ValueError:
        return  # the dispatch names the two that clash
    lines = int(np.prod(lead, dtype=np.int64))
    samples = view_shape[-2]
    outputs = len(LOCATION_OUTPUTS) + (2 if terrain else 0)
    size = outputs * lines * samples * (4 if exact else 8)
    memory = _usable_memory()
    if memory is None or size <= _RESULT_SHARE_OF_MEMORY * memory:
        return
    shared = len(view_shape) == 2
    hint = (f"view of shape {view_shape} is one row of {samples} samples shared by every one of "
            f"the {lines} lines; for one sample per line give view[:, None, :] (shape "
            f"{view_shape[:1] + (1, 3)}), whose result is (n, 1)" if shared
            else "give fewer lines or samples at once, or dask arrays")
    raise ValueError(
        f"locate: pos of shape {shapes[0]} and view of shape {view_shape} make {outputs} outputs "
        f"of shape {tuple(lead) + (samples,)}, {size / 1e9:.3g} GB, over half of the "
        f"{memory / 1e9:.3g} GB of memory this process may use: {hint}")


@overload
def locate(pos: ArrayLike, vel: ArrayLike, attitude: Union[ArrayLike, "Attitude"],
           view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None,
           exact: bool = True, workers: Optional[int] = None,
           dem: None = None) -> Location: ...


@overload
def locate(pos: ArrayLike, vel: ArrayLike, attitude: Union[ArrayLike, "Attitude"],
           view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None,
           exact: bool = True, workers: Optional[int] = None,
           dem: "Dem") -> "TerrainLocation": ...


def locate(pos: ArrayLike, vel: ArrayLike, attitude: Union[ArrayLike, "Attitude"],
           view: ArrayLike, *,
           sun: Optional[ArrayLike] = None, time: Optional[TimeLike] = None,
           exact: bool = True, workers: Optional[int] = None,
           dem: Optional["Dem"] = None) -> Union[Location, "TerrainLocation"]:
    """Geolocate scan lines of samples: ground point, solar and sensor angles.

    The result is lines x samples: ``pos`` (n, 3) with ``view`` (m, 3) gives
    (n, m), every line seen through the same m views.  For scattered points,
    one sample per line, give each line its own view as ``view[:, None, :]``
    (shape (n, 1, 3)): the result is (n, 1).  A call whose outputs would
    exceed half of the memory this process may use is refused, naming the
    shapes, before anything is allocated.

    Once per line the orientation of ``nav_gd_orient``, then per sample the
    first crossing of the line of sight with the ellipsoid and the angles
    there, bit for bit as ``nav_get_geonav``.  With ``exact=False``, the
    same formulas in double precision with a vectorised libm (see
    ``exact``).

    Parameters
    ----------
    pos : array_like, (..., 3)
        Spacecraft position, km, Earth-fixed; one row per scan line.
    vel : array_like, (..., 3)
        Spacecraft velocity, km/s, Earth-fixed.
    attitude : array_like, (..., 3), or geonav.attitude.Attitude
        Attitude angles, degrees, about the orbit frame's x, y and z; or the
        attitude of each line from quaternions
        (:func:`geonav.attitude.from_quaternions`), whose orientation is
        ``nav_quaternion_orient``'s (exact mode, on the ellipsoid).
    view : array_like, (n, 3) or (..., n, 3)
        View vectors of the samples in the sensor frame (any non-zero
        length): one row shared by every line, or one per line.
    sun : array_like, (..., 3), keyword only
        Earth-fixed direction toward the Sun (length ignored), per line.
    time : datetime64 or datetime, (...), keyword only
        UT time of each line, in the years 1901 to 2100 (NaT gives NaN); the
        Sun then comes from the library's ephemeris (``l_sun_`` from an empty
        nutation cache per line).  Exactly one of ``sun`` and ``time`` is
        given.
    exact : bool, keyword only
        True (the default): the bits of the C routines, float32.  False: the
        fast mode, several times faster on one core: every step in double
        precision (the inputs converted to float64 instead of float32) with
        SLEEF's vectorised ``sin``, ``cos``, ``atan2``, ``asin``, ``acos``,
        chosen at run time for the CPU's vector width, and float64 outputs.
        Each output is within 1e-6 degree of the same formulas in float64
        with the system libm (measured: about 1e-13 degree; the Sun of
        ``time`` within 0.1 arc second); it differs from the exact path by
        the exact path's own float32 rounding, a few 1e-5 degree.  The same
        inputs give the same bits on any CPU, for any ``workers``.  Not with
        ``dem``.
    workers : int, keyword only
        Threads of this call, each geolocating its own block of lines with
        the interpreter lock released: ``None`` or 1 (the default) runs on
        the calling thread alone, as numpy's own functions do, so that
        dask's threaded scheduler, a thread pool or processes already one
        per core are not multiplied; n > 1 uses n threads, -1 every core
        this process may run on (-2 all but one).  The results are the
        same, bit for bit, for any number.  On a dask input it applies to
        each block.  With ``dem`` as without.

    With dask inputs, one task per block makes the six outputs (each field
    is a lazy slice of it), in the caller's chunks.  ``dask.compute`` copies
    the blocks into one array per output on the calling thread; to keep
    them as blocks, ``dask.array.store(list(location), targets, lock=False)``
    writes each block into arrays of your own (numpy or zarr) from the
    workers' threads.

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
        ``sensor_azimuth`` (degrees; zeniths 0..180, azimuths 0..360
        clockwise from north: ``nav_get_geonav``'s -180..180 with 360 added
        to a negative value; the sensor azimuth is 0 at a sensor zenith of
        0.02 or less), each float32 of shape ``(..., n)``.  A sample whose
        line of sight does not meet the Earth in front of the sensor is NaN
        in every output.  float64 with ``exact=False``.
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
        datetime; neither or both of ``sun`` and ``time``; an ``exact``
        that is not a bool or a ``workers`` that is not an integer; a
        ``dem`` that is not a Dem.
    ValueError
        A wrong core axis, leading shapes that do not broadcast, a time
        outside the years 1901 to 2100, or a dask array of unknown chunk
        sizes; ``workers=0``; outputs beyond half of the memory (the
        shapes named; a dask input is left to its blocks); a position
        component beyond 1e6 km (a position in metres), a velocity
        component beyond 1000 km/s, or a view vector with a component
        beyond 1e6 (the tool's limits).  NaN is not refused and gives NaN
        where it enters; a position inside the ellipsoid and a zero view
        are masks too (NaN samples), where the tool refuses its record.

    Notes
    -----
    The memory of large results (4 MB and more) is kept by the module once
    they are freed, up to 4 buffers and 512 MB in all, and given to the
    next call that fits it: a loop over granules writes into pages already
    there instead of pages the system zeroes first.  Every value of a result
    is written by its own call.  The environment variable
    ``GEONAV_KEPT_MEMORY_MB``, read when the module is loaded, sets that
    limit in megabytes (0 keeps nothing: every result is numpy's own
    memory, returned to the system when it is freed).
    """
    if (sun is None) == (time is None):
        raise TypeError("locate: give exactly one of sun= and time=")
    threads = _d.workers("locate", workers)
    oriented = _scanline.attitude_object(attitude)
    _check_result_size(pos, vel, attitude if oriented is None else oriented.q, view, sun, time,
                       exact is not False, dem is not None)
    if oriented is not None:
        # Attitude quaternions (geonav.attitude.from_quaternions), in their own module.
        from . import attitude as _attitude

        return _attitude.locate_with(oriented, pos, vel, view, sun=sun, time=time, exact=exact,
                                     workers=threads, dem=dem)
    if dem is not None:
        # The terrain's routines, in their own module (imported on the first terrain call).
        from . import terrain

        return terrain._locate_on(dem, pos, vel, cast(ArrayLike, attitude), view, sun=sun, time=time,
                                 exact=exact, workers=threads)
    if sun is not None:
        routine = LOCATE if _d.exact("locate", exact) else FAST_LOCATE
        return _d.apply(routine, pos, vel, attitude, view, sun, workers=threads)
    routine = LOCATE_TIME if _d.exact("locate", exact) else FAST_LOCATE_TIME
    return _d.apply(routine, pos, vel, attitude, view, time, workers=threads)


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


def _position(lon: np.ndarray, lat: np.ndarray, alt: np.ndarray) -> Tuple[np.ndarray, ...]:
    # nav_get_pos takes the latitude first.
    return (_core.position(lat, lon, alt),)


POSITION = _d.Routine(
    "position", (_d.scalar("lon", limits=_limits.LONGITUDE, nan_passes=True),
                 _d.scalar("lat", limits=_limits.LATITUDE, nan_passes=True),
                 _d.scalar("alt", limits=_limits.HEIGHT, nan_passes=True)),
    (_d.out("position", None, "km", _d.VECTOR),), _position, _d.first, output_sizes={"xyz": 3})


def position(lon: ArrayLike, lat: ArrayLike, alt: ArrayLike = 0.0) -> F32Array:
    """Earth-fixed position of geodetic coordinates, as ``nav_get_pos``.

    Longitude first, as everywhere in the package (``nav_get_pos`` itself
    takes the latitude first).

    Parameters
    ----------
    lon : array_like, (...)
        Longitude, degrees east, -180..360.
    lat : array_like, (...)
        Geodetic latitude, degrees north, -90..90.
    alt : array_like, (...), optional
        Height above the ellipsoid along its normal, km (default 0), within
        +-1e6 km.

    Returns
    -------
    ndarray, float32, (..., 3)
        Earth-fixed x, y, z, km; NaN where an input is NaN.

    Raises
    ------
    ValueError
        A value outside its range (the tool's ``pos`` refuses the same).
    """
    return _d.apply(POSITION, lon, lat, alt)


def _observed_from(pos: np.ndarray, lon: np.ndarray, lat: np.ndarray,
                   height: np.ndarray) -> np.ndarray:
    """The spacecraft positions as seen from the ground point under each observer.

    An observer ``height`` km up the ellipsoid normal at (lon, lat) sees the spacecraft
    along ``pos - height * up``, taken from the ground point, in the ground point's own
    east-north-up frame (the normal is the same all the way up): so the spacecraft is moved
    down the normal by the height, in double, and rounded to float once, for ``get_zenaz``.
    Only the points with a height other than 0 are moved, so that the others keep their bits.
    """
    raised = height != 0  # a NaN height too: it gives NaN
    if not raised.any():
        return pos
    lam = np.radians(lon[raised].astype(np.float64))
    phi = np.radians(lat[raised].astype(np.float64))
    up = np.stack([np.cos(phi) * np.cos(lam), np.cos(phi) * np.sin(lam), np.sin(phi)], axis=-1)
    moved = pos.copy()
    moved[raised] = (pos[raised].astype(np.float64)
                     - height[raised].astype(np.float64)[:, None] * up).astype(np.float32)
    return moved


def _view_angles(pos: np.ndarray, lon: np.ndarray, lat: np.ndarray, height: np.ndarray, *,
                 workers: int = 1) -> Tuple[np.ndarray, ...]:
    return _core.view_angles(_observed_from(pos, lon, lat, height), lon, lat, workers)


VIEW_ANGLES = _d.Routine(
    "view_angles", (_d.vector("pos", _limits.position),
                    _d.scalar("lon", limits=_limits.LONGITUDE, nan_passes=True),
                    _d.scalar("lat", limits=_limits.LATITUDE, nan_passes=True),
                    _d.scalar("height", limits=_limits.HEIGHT, nan_passes=True)),
    (_d.table_out(location_output("sensor_zenith")),
     _d.table_out(location_output("sensor_azimuth"))),
    _view_angles, Angles)


def view_angles(pos: ArrayLike, lon: ArrayLike, lat: ArrayLike, height: ArrayLike = 0.0, *,
                workers: Optional[int] = None) -> Angles:
    """Viewing zenith and azimuth of a spacecraft from ground points, as ``get_zenaz``.

    Parameters
    ----------
    pos : array_like, (..., 3)
        Spacecraft position, km, Earth-fixed, each component within
        +-1e6 km.
    lon, lat : array_like, (...)
        The observer: longitude east (-180..360) and geodetic latitude north
        (-90..90), degrees.
    height : array_like, (...), optional
        The observer's height above the ellipsoid along its normal, km
        (default 0: on the ellipsoid, the bits of ``get_zenaz``).  The
        observer at a height sees the spacecraft as the ground point below
        it sees the spacecraft moved down the normal by that height (the
        local vertical is the same all the way up): that position, formed in
        double and rounded to float32 once, goes to ``get_zenaz``.
    workers : int, keyword only
        Threads of this call, each on its own block of points: ``None`` or 1
        (the default) the calling thread alone, as numpy's functions, so
        that dask's or a pool's threads are not multiplied; -1 every core.
        The same bits for any number (see :func:`locate`).

    Returns
    -------
    Angles
        ``zenith`` (0..180) and ``azimuth`` (0 <= azimuth < 360 clockwise
        from north, a negative azimuth of ``get_zenaz`` turned by 360; 0 at a
        zenith of 0.05 or less), degrees, float32, shape ``(...)``.  A NaN
        position, longitude, latitude or height gives NaN in both.

    Raises
    ------
    ValueError
        A longitude, latitude or height outside its range, a position
        component beyond 1e6 km (a position in metres), or shapes that do
        not broadcast.
    """
    return _d.apply(VIEW_ANGLES, pos, lon, lat, height,
                    workers=_d.workers("view_angles", workers))


# ---------------------------------------------------------------------------
# Earth-fixed to geodetic: the inverse of position
# ---------------------------------------------------------------------------


class Geodetic(NamedTuple):
    """Longitude and geodetic latitude (degrees) and height above the ellipsoid (km), float64."""

    lon: F64Array
    lat: F64Array
    height: F64Array


def _geodetic(pos: np.ndarray, *, workers: int = 1) -> Tuple[np.ndarray, ...]:
    return _core.geodetic(pos, workers)


GEODETIC = _d.Routine(
    "geodetic", (_d.vector("pos"),),
    (_d.out("longitude", "longitude", "degrees_east", (), np.float64),
     _d.out("latitude", "latitude", "degrees_north", (), np.float64),
     _d.out("height", "height_above_reference_ellipsoid", "km", (), np.float64)),
    _geodetic, Geodetic, real_dtype=np.float64)


def geodetic(pos: ArrayLike, *, workers: Optional[int] = None) -> Geodetic:
    """Geodetic coordinates of Earth-fixed positions, as ``nav_ecef_to_geodetic``.

    The inverse of :func:`position`, in double precision (the positions are
    converted to float64, not float32): the foot of the ellipsoid normal
    through each point, found to adjacent doubles at any distance, the poles
    and the centre's neighbourhood included.  For a spacecraft's position,
    ``lon`` and ``lat`` are its sub-satellite point (the nadir along the
    ellipsoid normal, where ``locate`` aims a nadir view) and ``height`` its
    altitude: ``geonav.geodetic(pos)[:2]`` is the ground track of a state
    table.

    Parameters
    ----------
    pos : array_like, (..., 3)
        Earth-fixed x, y, z, km.
    workers : int, keyword only
        Threads of this call, as for :func:`view_angles`.

    Returns
    -------
    Geodetic
        ``lon`` (-180..180, degrees east; 0 on the polar axis), ``lat``
        (-90..90, degrees north) and ``height`` (km above the ellipsoid
        along its normal, negative inside it), float64, shape ``(...)``.  A
        NaN or infinite component gives NaN in all three.
    """
    return _d.apply(GEODETIC, pos, workers=_d.workers("geodetic", workers))
