"""Terrain-corrected geolocation: the line of sight meets the ground of a DEM.

A :class:`Dem` holds a regular longitude/latitude grid of heights (from any
raster GDAL reads, or from arrays) with an optional geoid grid, prepared for
the library's search; ``geonav.locate(..., dem=)`` geolocates scan lines
against it and gives, beside the six outputs of ``locate``, the height of
each terrain point and a status (a :class:`TerrainLocation`).  The library
reads no file: GDAL (Debian's ``python3-gdal``) is imported here, only by
:meth:`Dem.from_file`; what is made of the values read (the raster policy,
the tiles, the library's preparation and its errors) is the compiled
module's, shared with the command-line tool.
"""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Any, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from . import _dispatch as _d
from . import _scanline
from ._schema import LOCATION_OUTPUTS, TERRAIN_OUTPUTS, F32Array
from ._time import Split

__all__ = [
    "Dem",
    "TerrainLocation",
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

# Cells per side of the tiles whose height bounds shorten the search (the front-end layer's).
_DEFAULT_TILE: int = _core.DEM_TILE

# The fields of TerrainLocation are the tables of outputs' (the six of Location, then the
# terrain's), built from them at run time as Location is, written out for type checkers.
if TYPE_CHECKING:
    class TerrainLocation(NamedTuple):
        """Terrain-corrected geolocation of samples, each ``(..., n)``."""

        lon: F32Array
        lat: F32Array
        solar_zenith: F32Array
        solar_azimuth: F32Array
        sensor_zenith: F32Array
        sensor_azimuth: F32Array
        height: F32Array
        status: np.ndarray
else:
    TerrainLocation = NamedTuple(
        "TerrainLocation",
        [(variable.field, np.ndarray) for variable in LOCATION_OUTPUTS + TERRAIN_OUTPUTS])
    TerrainLocation.__doc__ = ("Terrain-corrected geolocation of samples, each ``(..., n)``: "
                               "the six of Location at the terrain point, height (float32, m) "
                               "and status (int8).")


def _raw_values(values: ArrayLike, name: str) -> np.ndarray:
    """Raster values as the compiled module takes them: int16 as they are, any other real type
    widened to float64 (exactly, for every type up to 32 bits)."""
    array = np.asarray(values)
    if array.ndim != 2:
        raise ValueError(f"Dem: {name} must be a 2-D array, got shape {array.shape}")
    if array.dtype == np.int16:
        return np.ascontiguousarray(array)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"Dem: {name} must hold real numbers, got dtype {array.dtype}")
    return np.ascontiguousarray(array, dtype=np.float64)


def _transform(transform: Sequence[float], name: str) -> list:
    values = [float(v) for v in transform]
    if len(values) != 6:
        raise ValueError(f"Dem: {name} must have six numbers (GDAL order), got {len(values)}")
    return values


class _Read(NamedTuple):
    """Band 1 of a raster as read, with its metadata."""

    values: np.ndarray
    transform: list
    scale: float
    offset: float
    nodata: Optional[float]
    # The coordinate system: None without one, else whether it is geographic and its angular
    # unit in radians.
    crs: Optional[Tuple[bool, float]]

    def raster(self) -> Any:
        geographic, unit = self.crs if self.crs is not None else (False, None)
        return _core.Raster(_raw_values(self.values, "values"), self.transform, self.scale,
                            self.offset, self.nodata, unit, geographic)


def _read_raster(path: PathLike, what: str) -> _Read:
    """Band 1 of a raster that GDAL reads, with its scale, offset, no-data value and
    coordinate system."""
    try:
        from osgeo import gdal, osr  # type: ignore[import]
    except ImportError as error:  # pragma: no cover - python3-gdal is a test dependency
        raise ImportError("Dem.from_file needs GDAL's Python bindings "
                          "(Debian: python3-gdal)") from error
    gdal.UseExceptions()
    text = os.fspath(path)
    # Before opening: a FIFO or a device would block the open, a directory mislead it.
    problem = _core.raster_file_problem(text)
    if problem == "does not exist":
        raise FileNotFoundError(f"Dem.from_file: {what} {text!r} does not exist")
    if problem:
        raise ValueError(f"Dem.from_file: {what} {text!r} {problem}")
    try:
        dataset = gdal.Open(text)
    except RuntimeError as error:
        raise ValueError(f"Dem.from_file: {what} {text!r} is not a raster GDAL reads: "
                         f"{error}") from None
    srs = dataset.GetSpatialRef()
    crs = None
    if srs is not None:
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
        geographic = bool(srs.IsGeographic())
        crs = (geographic, float(srs.GetAngularUnits()) if geographic else 0.0)
    transform = list(dataset.GetGeoTransform(can_return_null=True) or [])
    if len(transform) != 6:
        raise ValueError(f"Dem.from_file: {what} {text!r} has no geotransform")
    band = dataset.GetRasterBand(1)
    values = band.ReadAsArray()
    scale = band.GetScale()
    offset = band.GetOffset()
    nodata = band.GetNoDataValue()
    return _Read(values, transform, 1.0 if scale is None else float(scale),
                 0.0 if offset is None else float(offset),
                 None if nodata is None else float(nodata), crs)


def _geoid_read(geoid: Optional[GridLike]) -> Optional[_Read]:
    """The geoid as given: read from its file, or a (values, transform) pair in metres."""
    if geoid is None:
        return None
    if isinstance(geoid, (str, os.PathLike)):
        return _read_raster(geoid, "geoid")
    if isinstance(geoid, tuple) and len(geoid) == 2:
        return _Read(_raw_values(geoid[0], "geoid values"), _transform(geoid[1], "geoid transform"),
                     1.0, 0.0, None, None)
    raise TypeError("Dem: geoid must be a path or a (values, transform) pair")


class Dem:
    """Ground heights on a regular longitude/latitude grid, prepared for
    ``geonav.locate(..., dem=)``.

    Heights are metres above the ellipsoid, or above the geoid when a geoid
    grid is given (h = H + N).  Values are read at the cell centres (GDAL's
    area convention) and interpolated bilinearly; no-data values, NaN and
    infinities are no data.  The values are copied.

    Parameters
    ----------
    values : array_like, (rows, columns)
        Heights as stored: int16 (kept) or any real type (compared with
        ``nodata`` as given, then converted to float32).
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
        heights = _Read(_raw_values(values, "values"), _transform(transform, "transform"),
                        float(scale), float(offset), None if nodata is None else float(nodata),
                        None)
        self._prepare(heights, geoid, tile, {})

    def _prepare(self, heights: _Read, geoid: Optional[GridLike], tile: int,
                 names: "dict[str, str]") -> None:
        """The compiled source of rasters as read; a refusal names the raster, by its file
        among ``names`` ("heights" and "geoid" to the words that name them)."""
        undulation = _geoid_read(geoid)
        try:
            self._core = _core.Dem(heights.raster(),
                                   None if undulation is None else undulation.raster(), int(tile))
        except ValueError as error:
            role, _, what = str(error).partition(" ")
            if role in names:
                raise ValueError(f"Dem.from_file: {names[role]} {what}") from None
            raise ValueError(f"Dem: {error}") from None
        self.shape: Tuple[int, int] = (int(heights.values.shape[0]),
                                       int(heights.values.shape[1]))
        self.transform: Tuple[float, ...] = tuple(float(v) for v in heights.transform)
        # What rebuilds it in another process (see __reduce__): the rasters as read, or, for a
        # Dem read from files, the files themselves.
        self._arrays = (heights, geoid, int(tile))
        self._files: Optional[Tuple[str, Optional[str], int, Tuple[Any, ...]]] = None

    def __reduce__(self) -> Tuple[Any, ...]:
        """Pickles cheaply for dask workers: a Dem read from files travels as the files' paths
        (with their sizes and times, checked on arrival) and is read once per process, however
        many tasks carry it; a Dem made from arrays travels with its arrays."""
        if self._files is not None:
            return (_from_files_once, self._files)
        return (_from_reads, self._arrays)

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

        The band's scale, offset and no-data value are used, and the
        angular unit of its coordinate system (a grid in radians is turned
        to degrees).  ``geoid``: as for the class (a path to
        ``/usr/share/proj/egm96_15.gtx`` for the EGM96 grid that Debian's
        ``proj-data`` ships); its no-data and non-finite values are no data.

        Raises
        ------
        FileNotFoundError
            No such file (the DEM's or the geoid's).
        ValueError
            A path that is not a regular file (a FIFO, a directory: refused
            before it is opened), a file GDAL cannot read, one without a
            geotransform, or one on a projected grid; and the errors of the
            class.
        """
        names = {"heights": f"DEM {os.fspath(path)!r}"}
        if isinstance(geoid, (str, os.PathLike)):
            names["geoid"] = f"geoid {os.fspath(geoid)!r}"
        dem = cls.__new__(cls)
        dem._prepare(_read_raster(path, "DEM"), geoid, tile, names)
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


def _from_reads(heights: _Read, geoid: Optional[GridLike], tile: int) -> Dem:
    dem = Dem.__new__(Dem)
    dem._prepare(heights, geoid, tile, {})
    return dem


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


# The terrain routines of ``geonav.locate(..., dem=)``: the compiled module's masked terrain
# line (its azimuths 0..360, a MISS NaN in the seven values), the Sun of a time from the same
# routine as the ellipsoid's.
def _locate_terrain_with_sun(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray,
                             view: np.ndarray, sun: np.ndarray, *, dem: Dem,
                             workers: int = 1) -> Tuple[np.ndarray, ...]:
    if pos.shape[0] == 0:
        return _scanline.no_lines(view, _TERRAIN_OUTPUTS)
    rows, per_line = _scanline.views(view)
    return _core.locate_terrain_with_sun(dem._core, sun, pos, vel, attitude, rows, per_line,
                                         workers)


def _locate_terrain_with_time(pos: np.ndarray, vel: np.ndarray, attitude: np.ndarray,
                              view: np.ndarray, time: Split, *, dem: Dem,
                              workers: int = 1) -> Tuple[np.ndarray, ...]:
    if pos.shape[0] == 0:
        return _scanline.no_lines(view, _TERRAIN_OUTPUTS)
    rows, per_line = _scanline.views(view)
    return _core.locate_terrain_with_time(dem._core, time.year, time.day, time.seconds, pos, vel,
                                          attitude, rows, per_line, workers)


_TERRAIN_OUTPUTS = _scanline.table_outputs(LOCATION_OUTPUTS + TERRAIN_OUTPUTS)
LOCATE_TERRAIN = _d.Routine("locate", _scanline.STATE + (_d.vector("sun"),), _TERRAIN_OUTPUTS,
                            _locate_terrain_with_sun, TerrainLocation)
LOCATE_TERRAIN_TIME = _d.Routine("locate", _scanline.STATE + (_d.scalar("time", _d.TIME),),
                                 _TERRAIN_OUTPUTS, _locate_terrain_with_time, TerrainLocation)


def _locate_on(dem: Any, pos: ArrayLike, vel: ArrayLike, attitude: ArrayLike, view: ArrayLike,
              *, sun: Optional[ArrayLike], time: Any, exact: Any,
              workers: int) -> TerrainLocation:
    """``geonav.locate(..., dem=)`` once locate has checked ``sun``, ``time`` and ``workers``:
    its terrain routines on the Dem (see :func:`geonav.locate`)."""
    if not isinstance(dem, Dem):
        raise TypeError(f"locate: dem must be a geonav Dem, got {type(dem).__name__}")
    if not _d.exact("locate", exact):
        raise ValueError("locate: the fast mode (exact=False) has no terrain correction; "
                         "drop dem= or exact=False")
    if sun is not None:
        return _d.apply(LOCATE_TERRAIN, pos, vel, attitude, view, sun, dem=dem, workers=workers)
    return _d.apply(LOCATE_TERRAIN_TIME, pos, vel, attitude, view, time, dem=dem,
                    workers=workers)
