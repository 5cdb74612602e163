"""Inverse geolocation: the fractional scan line and sample of a swath that see a ground point.

A :class:`Swath` is a granule described once: the UTC time of each scan line, the Earth-fixed
state of the spacecraft at each line (float64, km and km/s, as :func:`geonav.orbit.from_tle`
gives them), the attitude of each line, and the scan (the view vectors of the samples, or the
scan angles of a cross-track scan). It is prepared once (``nav_swath_prepare``: the frames of the
whole lines) and then answers any number of points:

- :meth:`Swath.inverse` (and :func:`inverse`): for ground points (longitude, latitude, height
  above the ellipsoid) the fractional line and sample whose line of sight meets each, and a
  status (:data:`FOUND`, :data:`OUTSIDE_LINES`, :data:`OUTSIDE_SCAN`, :data:`HIDDEN`,
  :data:`NO_CONVERGENCE`), from ``nav_swath_inverse`` (``nav_swath_inverse_terrain`` with a DEM);
- :meth:`Swath.resampling_index` (and :func:`resampling_index`): the same for every pixel of a
  2-D longitude/latitude grid, or of an area definition with ``get_lonlats()``, the index a
  resampler (``scipy.ndimage.map_coordinates``, a bilinear sum) reads the swath's data with;
- :meth:`Swath.locate`: the swath's model forward, the ground point seen at fractional lines and
  samples (``nav_swath_locate``): the truth the inverse solves.

The points go through the package's dispatch (numpy, dask and xarray alike); the swath is the
same for every block. Line l of the model lies between the states of lines floor(l) and
floor(l) + 1 (Hermite interpolation of the per-line states at the interpolated time), so the
answers depend on the points and the swath alone: the same bits for any ``workers`` and any
chunking.
"""

from __future__ import annotations

from typing import Any, NamedTuple, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _core
from . import _dispatch as _d
from . import _time

__all__ = [
    "Swath",
    "Inverse",
    "inverse",
    "resampling_index",
    "FOUND",
    "OUTSIDE_LINES",
    "OUTSIDE_SCAN",
    "HIDDEN",
    "NO_CONVERGENCE",
]

#: The point is seen at the line and sample given.
FOUND: int = _core.INVERSE_FOUND
#: The line that would see the point lies before the first line or after the last.
OUTSIDE_LINES: int = _core.INVERSE_OUTSIDE_LINES
#: The point lies in the plane of a line, but before the first sample or beyond the last.
OUTSIDE_SCAN: int = _core.INVERSE_OUTSIDE_SCAN
#: The line of sight from the answer meets the Earth (or the DEM's ground) elsewhere first.
HIDDEN: int = _core.INVERSE_HIDDEN
#: No answer: a coordinate not finite, a latitude beyond +-90, or a search that did not settle.
NO_CONVERGENCE: int = _core.INVERSE_NO_CONVERGENCE

_FLAGS = ((FOUND, "found"), (OUTSIDE_LINES, "outside_lines"), (OUTSIDE_SCAN, "outside_scan"),
          (HIDDEN, "hidden"), (NO_CONVERGENCE, "no_convergence"))


class _InverseFields(NamedTuple):
    line: np.ndarray
    sample: np.ndarray
    status: np.ndarray


class Inverse(_InverseFields):
    """Fractional ``line`` and ``sample`` (float64; NaN unless FOUND or HIDDEN) and ``status``
    (int8), each of the points' broadcast shape."""

    __slots__ = ()
    # The statuses, here too, since ``geonav.inverse`` is the function, not this module.
    FOUND = _core.INVERSE_FOUND
    OUTSIDE_LINES = _core.INVERSE_OUTSIDE_LINES
    OUTSIDE_SCAN = _core.INVERSE_OUTSIDE_SCAN
    HIDDEN = _core.INVERSE_HIDDEN
    NO_CONVERGENCE = _core.INVERSE_NO_CONVERGENCE


def _status_out() -> _d.Out:
    attrs: "dict[str, Any]" = {
        "long_name": "status of the inverse geolocation",
        "units": "1",
        "flag_values": np.asarray([value for value, _ in _FLAGS], dtype=np.int8),
        "flag_meanings": " ".join(meaning for _, meaning in _FLAGS),
    }
    return _d.Out("status", (), attrs, np.int8)


_OUTPUTS = (
    _d.Out("line", (), {"long_name": "fractional scan line, 0 at the first line's centre",
                        "units": "1"}, np.float64),
    _d.Out("sample", (), {"long_name": "fractional sample, 0 at the first sample's centre",
                          "units": "1"}, np.float64),
    _status_out(),
)


def _inverse(lon: np.ndarray, lat: np.ndarray, height: np.ndarray, *, swath: "Swath",
             workers: int = 1) -> Tuple[np.ndarray, ...]:
    return swath._prepared().inverse(lon, lat, height, workers)


def _inverse_terrain(lon: np.ndarray, lat: np.ndarray, *, swath: "Swath", dem: Any,
                     workers: int = 1) -> Tuple[np.ndarray, ...]:
    line, sample, _, status = swath._prepared().inverse_terrain(dem._core, lon, lat, workers)
    return line, sample, status


def _locate(line: np.ndarray, sample: np.ndarray, height: np.ndarray, *, swath: "Swath",
            workers: int = 1) -> Tuple[np.ndarray, ...]:
    return swath._prepared().locate(line, sample, height, workers)


INVERSE = _d.Routine("inverse", (_d.scalar("lon"), _d.scalar("lat"), _d.scalar("height")),
                     _OUTPUTS, _inverse, Inverse, real_dtype=np.float64)
INVERSE_TERRAIN = _d.Routine("inverse", (_d.scalar("lon"), _d.scalar("lat")), _OUTPUTS,
                             _inverse_terrain, Inverse, real_dtype=np.float64)
LOCATE = _d.Routine(
    "Swath.locate", (_d.scalar("line"), _d.scalar("sample"), _d.scalar("height")),
    (_d.out("lon", "longitude", "degrees_east", dtype=np.float64),
     _d.out("lat", "latitude", "degrees_north", dtype=np.float64)),
    _locate, lambda lon, lat: (lon, lat), real_dtype=np.float64)


def _real(name: str, function: str, value: Any, dtype: Any, shape: Tuple[Optional[int], ...],
          what: str) -> np.ndarray:
    """An argument of the swath as the compiled module takes it: real, of the shape named."""
    array = np.asarray(value)
    if array.dtype.kind not in "fiu":
        raise TypeError(f"{function}: {name} has dtype {array.dtype}; give real numbers")
    if array.ndim != len(shape) or any(want is not None and got != want
                                       for want, got in zip(shape, array.shape)):
        raise ValueError(f"{function}: {name} must have shape {what}, got {array.shape}")
    return np.ascontiguousarray(array, dtype=dtype)


class Swath:
    """A granule for the inverse geolocation, prepared once.

    Parameters (keyword only)
    ----------
    pos, vel : array_like, (lines, 3)
        Spacecraft position (km) and velocity relative to the turning Earth (km/s), Earth-fixed,
        at each line; float64 (kept in double: a position rounded to float is half a metre off).
    attitude : array_like, (lines, 3) or (3,), or None
        Attitude angles of each line, degrees, about the orbit frame's x, y, z (float32, as the
        library takes them); None for 0.
    view : array_like, (samples, 3)
        View vectors of the samples, sensor frame (float32), their angle about x strictly
        monotone; or
    scan_angles : array_like, (samples,)
        the scan angles of a cross-track scan, degrees (float32), strictly monotone, with
    along_track : float
        its forward tilt, degrees (default 0).
    times : datetime64 or datetime, (lines,)
        UTC of each line, strictly increasing; the model's time runs in seconds from the first.

    Raises
    ------
    TypeError
        Arrays that are not real numbers, times that are not datetimes, both or neither of
        ``view`` and ``scan_angles``.
    ValueError
        A wrong shape, or a swath the library refuses (fewer than 2 lines or samples, times not
        strictly increasing, views or scan angles not monotone), naming the argument.
    """

    def __init__(self, *, pos: ArrayLike, vel: ArrayLike, attitude: Optional[ArrayLike] = None,
                 view: Optional[ArrayLike] = None, scan_angles: Optional[ArrayLike] = None,
                 along_track: float = 0.0, times: Any, _function: str = "Swath") -> None:
        f = _function
        if (view is None) == (scan_angles is None):
            raise TypeError(f"{f}: give exactly one of view= and scan_angles=")
        stamps = _time.as_datetime64(times, "times", f)
        if stamps.ndim != 1:
            raise ValueError(f"{f}: times must have shape (lines,), got {stamps.shape}")
        self.times = stamps
        lines = stamps.shape[0]
        shape = f"({lines}, 3)"
        self.pos = _real("pos", f, pos, np.float64, (lines, 3), shape)
        self.vel = _real("vel", f, vel, np.float64, (lines, 3), shape)
        self.attitude: Optional[np.ndarray] = None
        if attitude is not None:
            att = np.asarray(attitude)
            if att.shape == (3,):
                att = np.broadcast_to(att, (lines, 3))
            self.attitude = _real("attitude", f, att, np.float32, (lines, 3), f"{shape} or (3,)")
        self.view = None if view is None else _real("view", f, view, np.float32, (None, 3),
                                                    "(samples, 3)")
        self.scan_angles = None if scan_angles is None else _real(
            "scan_angles", f, scan_angles, np.float32, (None,), "(samples,)")
        tilt = np.asarray(along_track)
        if tilt.dtype.kind not in "fiu" or tilt.ndim != 0:
            raise TypeError(f"{f}: along_track must be one real number, got {along_track!r}")
        self.along_track = float(np.float32(tilt))
        self.line_t = _time.seconds_since(stamps, stamps[0]) if lines else \
            np.zeros(0, dtype=np.float64)
        self._core: Optional[Any] = None
        try:
            self._prepared()
        except ValueError as error:
            raise ValueError(f"{f}: {error}") from None

    @classmethod
    def from_granule(cls, path: Any) -> "Swath":
        """The swath of a granule file (:func:`geonav.granules.open_granule`: its times, states,
        a TLE's states, attitude and views)."""
        from . import granules

        ds = granules.open_granule(path)
        try:
            return cls(pos=np.asarray(ds["position"].values, dtype=np.float64),
                       vel=np.asarray(ds["velocity"].values, dtype=np.float64),
                       attitude=np.asarray(ds["attitude"].values), view=ds["view"].values,
                       times=ds["time"].values, _function="Swath.from_granule")
        finally:
            ds.close()

    def write_table(self, path: Any) -> None:
        """Writes the swath table that ``geonav inverse --granule`` reads: one ``line`` entry
        per scan line (its time in seconds from the first line, the state, the attitude) and one
        ``view`` or ``scan`` entry per sample (and the ``tilt``), every number in the digits
        that read back as the same double, so that the tool answers with the bits of this
        Swath."""
        rows = ["# geonav swath table: line T X Y Z VX VY VZ [ROLL PITCH YAW]; view U0 U1 U2 "
                "or scan ANGLE [tilt DEGREES]"]
        attitude = self.attitude
        for i in range(self.lines):
            values = [self.line_t[i], *self.pos[i], *self.vel[i]]
            if attitude is not None:
                values += [float(v) for v in attitude[i]]
            rows.append("line " + " ".join(repr(float(v)) for v in values))
        if self.view is not None:
            rows += ["view " + " ".join(repr(float(v)) for v in row) for row in self.view]
        else:
            assert self.scan_angles is not None
            rows += [f"scan {float(v)!r}" for v in self.scan_angles]
            rows.append(f"tilt {self.along_track!r}")
        with open(path, "w", encoding="ascii") as out:
            out.write("\n".join(rows) + "\n")

    def _prepared(self) -> Any:
        """The compiled, prepared swath (made once per process: a Swath sent to a dask worker
        travels as its arrays and is prepared there on first use)."""
        if self._core is None:
            self._core = _core.Swath(np.ascontiguousarray(self.line_t, dtype=np.float64),
                                     self.pos, self.vel, self.attitude, self.view,
                                     self.scan_angles, self.along_track)
        return self._core

    def __getstate__(self) -> "dict[str, Any]":
        state = dict(self.__dict__)
        state["_core"] = None
        return state

    @property
    def lines(self) -> int:
        """Number of scan lines."""
        return int(self.pos.shape[0])

    @property
    def samples(self) -> int:
        """Number of samples per line."""
        scan = self.view if self.view is not None else self.scan_angles
        assert scan is not None
        return int(scan.shape[0])

    def inverse(self, lon: Any, lat: Any, height: Any = None, *, dem: Any = None,
                workers: Optional[int] = None) -> Inverse:
        """The fractional line and sample that see each point: see :func:`inverse`."""
        threads = _d.workers("inverse", workers)
        if dem is not None:
            from .terrain import Dem

            if not isinstance(dem, Dem):
                raise TypeError(f"inverse: dem must be a geonav Dem, got {type(dem).__name__}")
            if height is not None:
                raise TypeError("inverse: with dem=, the heights come from the DEM; "
                                "drop height")
            return _d.apply(INVERSE_TERRAIN, lon, lat, swath=self, dem=dem, workers=threads)
        return _d.apply(INVERSE, lon, lat, 0.0 if height is None else height, swath=self,
                        workers=threads)

    def resampling_index(self, target_lon: Any, target_lat: Any = None, height: Any = None, *,
                         dem: Any = None, workers: Optional[int] = None) -> Inverse:
        """The fractional line and sample of every pixel of a target grid: see
        :func:`resampling_index`."""
        if target_lat is None:
            if not hasattr(target_lon, "get_lonlats"):
                raise TypeError("resampling_index: give target_lon and target_lat, or an area "
                                "definition with get_lonlats()")
            target_lon, target_lat = target_lon.get_lonlats()
        if np.ndim(target_lon) != 2 or np.shape(target_lon) != np.shape(target_lat):
            raise ValueError("resampling_index: target_lon and target_lat must be 2-D grids of "
                             f"one shape, got {np.shape(target_lon)} and {np.shape(target_lat)}")
        return self.inverse(target_lon, target_lat, height, dem=dem, workers=workers)

    def locate(self, line: Any, sample: Any, height: Any = 0.0, *,
               workers: Optional[int] = None) -> Tuple[Any, Any]:
        """The swath's model forward (``nav_swath_locate``): ``(lon, lat)``, degrees, float64,
        of the ground point at the height (m above the ellipsoid) seen at fractional lines and
        samples; NaN outside 0..lines-1 and 0..samples-1, and where the line of sight misses."""
        return _d.apply(LOCATE, line, sample, height, swath=self,
                        workers=_d.workers("Swath.locate", workers))


def inverse(lon: Any, lat: Any, height: Any = None, *, pos: ArrayLike, vel: ArrayLike,
            attitude: Optional[ArrayLike] = None, view: Optional[ArrayLike] = None,
            scan_angles: Optional[ArrayLike] = None, along_track: float = 0.0, times: Any,
            dem: Any = None, workers: Optional[int] = None) -> Inverse:
    """Inverse geolocation: the fractional scan line and sample of a swath that see each point.

    Parameters
    ----------
    lon, lat : array_like, dask array or DataArray, (...)
        Ground points: longitude east and geodetic latitude north, degrees (float64).
    height : array_like, (...), optional
        Height of the points above the ellipsoid, metres (default 0); not with ``dem``.
    pos, vel, attitude, view, scan_angles, along_track, times : keyword only
        The swath: see :class:`Swath` (prepared once for the call; make a Swath to reuse it).
    dem : geonav.Dem, keyword only
        The ground: each point's height is the DEM's there (geoid included, 0 without data),
        and a point that the terrain in front of it hides is HIDDEN.
    workers : int, keyword only
        Threads of this call, each on its own block of points (as :func:`geonav.locate`): the
        same bits for any number, and for any chunking of dask inputs.

    Returns
    -------
    Inverse
        ``line`` and ``sample`` (float64, 0 at the centre of the first line and sample; NaN
        unless FOUND or HIDDEN) and ``status`` (int8, :data:`FOUND` 0, :data:`OUTSIDE_LINES` 1,
        :data:`OUTSIDE_SCAN` 2, :data:`HIDDEN` 3, :data:`NO_CONVERGENCE` 4; as a DataArray with
        CF ``flag_values`` and ``flag_meanings``), of the points' broadcast shape.

    Raises
    ------
    TypeError, ValueError
        As :class:`Swath` for the swath, naming the argument; as every routine of the package
        for the points.
    """
    swath = Swath(pos=pos, vel=vel, attitude=attitude, view=view, scan_angles=scan_angles,
                  along_track=along_track, times=times, _function="inverse")
    return swath.inverse(lon, lat, height, dem=dem, workers=workers)


def resampling_index(target_lon: Any, target_lat: Any = None, height: Any = None, *,
                     pos: ArrayLike, vel: ArrayLike, attitude: Optional[ArrayLike] = None,
                     view: Optional[ArrayLike] = None, scan_angles: Optional[ArrayLike] = None,
                     along_track: float = 0.0, times: Any, dem: Any = None,
                     workers: Optional[int] = None) -> Inverse:
    """The fractional line and sample of the swath at every pixel of a target grid.

    ``target_lon`` and ``target_lat`` are 2-D longitude and latitude grids of one shape (degrees),
    or ``target_lon`` is an area definition (anything with ``get_lonlats()``, as pyresample's
    ``AreaDefinition``) and ``target_lat`` is omitted. The swath and the other arguments are
    those of :func:`inverse`, and so is the result: read the swath's data at ``(line, sample)``
    (``scipy.ndimage.map_coordinates(data, [line, sample], order=1)``, or a bilinear sum), and
    mask the pixels whose status is not FOUND.
    """
    swath = Swath(pos=pos, vel=vel, attitude=attitude, view=view, scan_angles=scan_angles,
                  along_track=along_track, times=times, _function="resampling_index")
    return swath.resampling_index(target_lon, target_lat, height, dem=dem, workers=workers)
