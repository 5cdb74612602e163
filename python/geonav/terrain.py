"""Terrain-corrected geolocation: the line of sight meets the ground of a DEM.

A :class:`Dem` holds a regular longitude/latitude grid of heights (from any
raster GDAL reads, or from arrays) with an optional geoid grid, prepared for
the library's search; :func:`locate_terrain` geolocates scan lines against
it and gives, beside the six outputs of ``locate``, the height of each
terrain point and a status.  The library reads no file: GDAL (Debian's
``python3-gdal``) is imported here, only by :meth:`Dem.from_file`.
"""

from __future__ import annotations

import dataclasses
import os
from typing import Any, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from . import _dispatch as _d

__all__ = [
    "Dem",
    "TerrainLocation",
    "locate_terrain",
    "GROUND",
    "NO_DATA",
    "OCCLUDED",
    "LIMITS",
    "MISS",
]

#: Status of a sample: the line of sight meets the ground there.
GROUND: int = _core.TERRAIN_GROUND
#: No height data where the line comes down: the ellipsoid answer, height 0.
NO_DATA: int = _core.TERRAIN_NO_DATA
#: On the ground, on a feature that hides ground behind it from the sensor.
OCCLUDED: int = _core.TERRAIN_OCCLUDED
#: The search did not settle within its limits: the ellipsoid answer, height 0.
LIMITS: int = _core.TERRAIN_LIMITS
#: The line of sight misses the Earth (or the spacecraft is inside it): NaN.
MISS: int = _core.TERRAIN_MISS

PathLike = Union[str, "os.PathLike[str]"]
GridLike = Union[PathLike, Tuple[ArrayLike, Sequence[float]]]

# Cells per side of the tiles whose height bounds shorten the search.
_DEFAULT_TILE = 16


class TerrainLocation(NamedTuple):
    """Terrain-corrected geolocation of samples, each ``(..., n)``."""

    lon: np.ndarray  # degrees east, float32
    lat: np.ndarray  # degrees north, float32
    solar_zenith: np.ndarray  # degrees, against the ellipsoid normal at the point
    solar_azimuth: np.ndarray  # degrees, 0..360 clockwise from north
    sensor_zenith: np.ndarray  # degrees, against the ellipsoid normal at the point
    sensor_azimuth: np.ndarray  # degrees, 0..360 clockwise from north
    height: np.ndarray  # metres above the ellipsoid, float32
    status: np.ndarray  # int8: GROUND, NO_DATA, OCCLUDED, LIMITS or MISS


def _grid_values(values: ArrayLike, name: str) -> np.ndarray:
    array = np.asarray(values)
    if array.ndim != 2:
        raise ValueError(f"Dem: {name} must be a 2-D array, got shape {array.shape}")
    if array.dtype == np.int16:
        return np.ascontiguousarray(array)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"Dem: {name} must hold real numbers, got dtype {array.dtype}")
    return np.ascontiguousarray(array, dtype=np.float32)


def _transform(transform: Sequence[float], name: str) -> list:
    values = [float(v) for v in transform]
    if len(values) != 6:
        raise ValueError(f"Dem: {name} must have six numbers (GDAL order), got {len(values)}")
    return values


def _read_raster(path: PathLike, what: str) -> Tuple[np.ndarray, list, float, float,
                                                      Optional[float]]:
    """Values, geotransform, scale, offset and no-data value of band 1 of a
    longitude/latitude raster that GDAL reads."""
    try:
        from osgeo import gdal, osr  # type: ignore[import]
    except ImportError as error:  # pragma: no cover - python3-gdal is a test dependency
        raise ImportError("Dem.from_file needs GDAL's Python bindings "
                          "(Debian: python3-gdal)") from error
    gdal.UseExceptions()
    text = os.fspath(path)
    if not os.path.exists(text):
        raise FileNotFoundError(f"Dem.from_file: {what} {text!r} does not exist")
    try:
        dataset = gdal.Open(text)
    except RuntimeError as error:
        raise ValueError(f"Dem.from_file: {what} {text!r} is not a raster GDAL reads: "
                         f"{error}") from None
    srs = dataset.GetSpatialRef()
    if srs is not None and not srs.IsGeographic():
        raise ValueError(f"Dem.from_file: {what} {text!r} is not on a longitude/latitude "
                         "grid (reproject it to EPSG:4326 first)")
    if srs is not None:
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    transform = list(dataset.GetGeoTransform(can_return_null=True) or [])
    if len(transform) != 6:
        raise ValueError(f"Dem.from_file: {what} {text!r} has no geotransform")
    band = dataset.GetRasterBand(1)
    values = band.ReadAsArray()
    scale = band.GetScale()
    offset = band.GetOffset()
    nodata = band.GetNoDataValue()
    return (values, transform, 1.0 if scale is None else float(scale),
            0.0 if offset is None else float(offset), nodata)


def _as_stored(values: np.ndarray, nodata: Optional[float]) -> Tuple[np.ndarray, Optional[float]]:
    """int16 kept as it is with its no-data value; anything else as float32
    with no-data values turned into NaN."""
    if values.dtype == np.int16:
        return np.ascontiguousarray(values), nodata
    out = np.asarray(values, dtype=np.float32).copy()
    if nodata is not None:
        out[np.asarray(values) == nodata] = np.nan
    return np.ascontiguousarray(out), None


def _geoid_grid(geoid: Optional[GridLike]) -> Tuple[Optional[np.ndarray], Optional[list]]:
    if geoid is None:
        return None, None
    if isinstance(geoid, (str, os.PathLike)):
        values, transform, scale, offset, nodata = _read_raster(geoid, "geoid")
        stored, _ = _as_stored(values, nodata)
        stored = np.ascontiguousarray(stored.astype(np.float32) * np.float32(scale)
                                      + np.float32(offset))
        return stored, transform
    if isinstance(geoid, tuple) and len(geoid) == 2:
        return _grid_values(geoid[0], "geoid values"), _transform(geoid[1], "geoid transform")
    raise TypeError("Dem: geoid must be a path or a (values, transform) pair")


class Dem:
    """Ground heights on a regular longitude/latitude grid, prepared for
    :func:`locate_terrain`.

    Heights are metres above the ellipsoid, or above the geoid when a geoid
    grid is given (h = H + N).  Values are read at the cell centres (GDAL's
    area convention) and interpolated bilinearly; no-data values and NaN
    are no data.

    Parameters
    ----------
    values : array_like, (rows, columns)
        Heights as stored: int16 (kept) or any real type (converted to
        float32).
    transform : sequence of six floats
        GDAL-order geotransform: west edge, column step, 0, north (or south)
        edge, 0, row step (negative for rows from the north), degrees.
    scale, offset : float, keyword only
        Height in metres = stored value * scale + offset.
    nodata : float, keyword only
        The stored value that means no data.
    geoid : path or (values, transform), keyword only
        Geoid undulation grid N, metres: a raster GDAL reads (such as
        PROJ's ``egm96_15.gtx``) or arrays as for the heights.
    tile : int, keyword only
        Cells per side of the tiles whose bounds shorten the search; 0 for
        none.

    Raises
    ------
    ValueError
        A grid that is not 2-D, a geotransform of other than six numbers, a
        zero or non-finite step, a rotated grid.
    TypeError
        Values that are not real numbers.
    """

    def __init__(self, values: ArrayLike, transform: Sequence[float], *, scale: float = 1.0,
                 offset: float = 0.0, nodata: Optional[float] = None,
                 geoid: Optional[GridLike] = None, tile: int = _DEFAULT_TILE) -> None:
        heights = _grid_values(values, "values")
        geoid_values, geoid_transform = _geoid_grid(geoid)
        try:
            self._core = _core.Dem(heights, _transform(transform, "transform"), float(scale),
                                   float(offset), None if nodata is None else float(nodata),
                                   geoid_values, geoid_transform, int(tile))
        except ValueError as error:
            raise ValueError(f"Dem: {error}") from None
        self.shape: Tuple[int, int] = (int(heights.shape[0]), int(heights.shape[1]))
        self.transform: Tuple[float, ...] = tuple(float(v) for v in transform)
        # What rebuilds it in another process (see __reduce__): the arrays as given, or, for a
        # Dem read from files, the files themselves.
        self._arrays = (heights, self.transform, float(scale), float(offset),
                        None if nodata is None else float(nodata), geoid, int(tile))
        self._files: Optional[Tuple[str, Optional[str], int, Tuple[Any, ...]]] = None

    def __reduce__(self) -> Tuple[Any, ...]:
        """Pickles cheaply for dask workers: a Dem read from files travels as the files' paths
        (with their sizes and times, checked on arrival) and is read once per process, however
        many tasks carry it; a Dem made from arrays travels with its arrays."""
        if self._files is not None:
            return (_from_files_once, self._files)
        heights, transform, scale, offset, nodata, geoid, tile = self._arrays
        return (_from_arrays, (heights, transform, scale, offset, nodata, geoid, tile))

    @classmethod
    def from_array(cls, values: ArrayLike, transform: Sequence[float], *, scale: float = 1.0,
                   offset: float = 0.0, nodata: Optional[float] = None,
                   geoid: Optional[GridLike] = None, tile: int = _DEFAULT_TILE) -> "Dem":
        """A Dem from arrays; the same parameters as the class."""
        return cls(values, transform, scale=scale, offset=offset, nodata=nodata, geoid=geoid,
                   tile=tile)

    @classmethod
    def from_file(cls, path: PathLike, *, geoid: Optional[GridLike] = None,
                  tile: int = _DEFAULT_TILE) -> "Dem":
        """A Dem from band 1 of a longitude/latitude raster that GDAL reads.

        The band's scale, offset and no-data value are used.  ``geoid``: as
        for the class (a path to ``/usr/share/proj/egm96_15.gtx`` for the
        EGM96 grid that Debian's ``proj-data`` ships).

        Raises
        ------
        FileNotFoundError
            No such file (the DEM's or the geoid's).
        ValueError
            A file GDAL cannot read, one without a geotransform, or one on
            a projected grid; and the errors of the class.
        """
        values, transform, scale, offset, nodata = _read_raster(path, "DEM")
        stored, nodata = _as_stored(values, nodata)
        dem = cls(stored, transform, scale=scale, offset=offset, nodata=nodata, geoid=geoid,
                  tile=tile)
        if geoid is None or isinstance(geoid, (str, os.PathLike)):
            files = [os.path.abspath(os.fspath(path))]
            if geoid is not None:
                files.append(os.path.abspath(os.fspath(geoid)))
            dem._files = (files[0], files[1] if geoid is not None else None, int(tile),
                          _signature(files))
        return dem

    def files(self) -> Tuple[str, Optional[str]]:
        """The absolute paths of the DEM's file and its geoid's (None without one) of a Dem
        read from files; ValueError for a Dem made from arrays."""
        if self._files is None:
            raise ValueError("Dem: this Dem was made from arrays, not read from files")
        return self._files[0], self._files[1]

    @property
    def min_height(self) -> float:
        """Least ground height above the ellipsoid, metres (geoid included)."""
        return float(self._core.min_height)

    @property
    def max_height(self) -> float:
        """Greatest ground height above the ellipsoid, metres (geoid included)."""
        return float(self._core.max_height)

    def height(self, lon: ArrayLike, lat: ArrayLike) -> np.ndarray:
        """Ground height above the ellipsoid (geoid added), metres, float64,
        at points of the broadcast shape of ``lon`` and ``lat``; NaN without
        data."""
        x, y = np.broadcast_arrays(np.asarray(lon, dtype=np.float64),
                                   np.asarray(lat, dtype=np.float64))
        out = self._core.height(np.ascontiguousarray(x).ravel(),
                                np.ascontiguousarray(y).ravel())
        return out.reshape(x.shape)


def _signature(paths: Sequence[str]) -> Tuple[Any, ...]:
    """Size and modification time of each file: what tells a changed file from the one read."""
    stats = [os.stat(path) for path in paths]
    return tuple((stat.st_size, stat.st_mtime_ns) for stat in stats)


def _from_arrays(heights: np.ndarray, transform: Sequence[float], scale: float, offset: float,
                 nodata: Optional[float], geoid: Optional[GridLike], tile: int) -> Dem:
    return Dem(heights, transform, scale=scale, offset=offset, nodata=nodata, geoid=geoid,
               tile=tile)


# The Dems read from files in this process, by their files, their tile and the files'
# signatures: a worker that receives the same Dem with many tasks reads its files once.
_READ_ONCE: "dict[Tuple[Any, ...], Dem]" = {}
_READ_ONCE_KEPT = 4


def _from_files_once(path: str, geoid: Optional[str], tile: int,
                     signature: Tuple[Any, ...]) -> Dem:
    key = (path, geoid, tile, signature)
    dem = _READ_ONCE.get(key)
    if dem is not None:
        return dem
    files = [path] if geoid is None else [path, geoid]
    try:
        now = _signature(files)
    except OSError as error:
        raise FileNotFoundError(f"Dem: {error.filename!r} cannot be read here: "
                                f"{error.strerror}") from None
    if now != signature:
        raise ValueError(f"Dem: {' or '.join(repr(f) for f in files)} changed since the Dem "
                         "was read from it")
    dem = Dem.from_file(path, geoid=geoid, tile=tile)
    while len(_READ_ONCE) >= _READ_ONCE_KEPT:
        _READ_ONCE.pop(next(iter(_READ_ONCE)))
    _READ_ONCE[key] = dem
    return dem


def locate_terrain(pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike, view: ArrayLike,
                   dem: Dem, *, sun: Optional[ArrayLike] = None,
                   time: Optional[Any] = None) -> TerrainLocation:
    """Terrain-corrected geolocation of scan lines against a :class:`Dem`.

    Per sample the first point where the line of sight meets the ground,
    and the solar and sensor angles there (zeniths against the ellipsoid
    normal at that point).  With a Dem of height 0 everywhere and no geoid,
    the six outputs are those of ``locate``, bit for bit.

    Parameters
    ----------
    pos, vel, attitude : array_like, (..., 3)
        Spacecraft position (km) and velocity (km/s), Earth-fixed, and
        attitude angles (degrees), one row per scan line.
    view : array_like, (n, 3) or (..., n, 3)
        View vectors in the sensor frame: shared by every line, or per line.
    dem : Dem
        The ground.
    sun : array_like, (..., 3), keyword only
        Earth-fixed direction toward the Sun, per line.
    time : datetime64 or datetime, (...), keyword only
        UT time of each line, for the library's Sun, in the years 1901 to
        2100.  Exactly one of ``sun`` and ``time``.

    Returns
    -------
    TerrainLocation
        ``lon``, ``lat``, ``solar_zenith``, ``solar_azimuth``,
        ``sensor_zenith``, ``sensor_azimuth`` (as ``locate``: azimuths
        0..360 clockwise from north), ``height``
        (metres above the ellipsoid) and ``status`` (int8: GROUND, NO_DATA,
        OCCLUDED, LIMITS, MISS), each of shape ``(..., n)``.  MISS samples
        are NaN in all seven values.

    Raises
    ------
    TypeError
        Neither or both of ``sun`` and ``time``; a ``dem`` that is not a
        Dem; inputs that are not real numbers or times.
    ValueError
        Shapes that do not fit or broadcast; a time outside the years 1901
        to 2100.
    """
    if (sun is None) == (time is None):
        raise TypeError("locate_terrain: give exactly one of sun= and time=")
    if not isinstance(dem, Dem):
        raise TypeError(f"locate_terrain: dem must be a geonav Dem, got {type(dem).__name__}")
    # locate(..., dem=)'s own routines, under this function's name for its messages.
    from . import navigation

    if sun is not None:
        routine = dataclasses.replace(navigation.LOCATE_TERRAIN, name="locate_terrain")
        return _d.apply(routine, pos, vel, attitude, view, sun, dem=dem)
    routine = dataclasses.replace(navigation.LOCATE_TERRAIN_TIME, name="locate_terrain")
    return _d.apply(routine, pos, vel, attitude, view, time, dem=dem)
