"""Type stubs of the compiled module geonav._core.

Every array argument is C-ordered and of exactly the dtype named; the
geonav package converts and checks before calling.  Leading dims are
flattened: n elements, or lines x samples for the geolocation, whose six
outputs come stacked in one array (output, line, sample).  Azimuths come
0 <= azimuth < 360, NaN where their zenith is.  ``workers`` threads (an
integer of 1 or more; more than the machine's threads means all of them)
split the elements; the fast_ functions are the fast mode.
"""

from typing import Any, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

_F32 = npt.NDArray[np.float32]
_F64 = npt.NDArray[np.float64]
_I32 = npt.NDArray[np.int32]

def locate_with_sun(
    sun: _F32, pos: _F32, vel: _F32, attitude: _F32, view: _F32, view_per_line: bool,
    workers: int = 1,
) -> _F32: ...
def locate_with_time(
    year: _I32, day: _I32, sec: _F64, pos: _F32, vel: _F32, attitude: _F32, view: _F32,
    view_per_line: bool, workers: int = 1,
) -> _F32: ...
def fast_locate_with_sun(
    sun: _F64, pos: _F64, vel: _F64, attitude: _F64, view: _F64, view_per_line: bool,
    workers: int = 1,
) -> _F64: ...
def fast_locate_with_time(
    year: _I32, day: _I32, sec: _F64, pos: _F64, vel: _F64, attitude: _F64, view: _F64,
    view_per_line: bool, workers: int = 1,
) -> _F64: ...
def orientation(pos: _F32, vel: _F32, attitude: _F32, workers: int = 1) -> Tuple[_F32, _F32]: ...
def position(lat: _F32, lon: _F32, alt: _F32, workers: int = 1) -> _F32: ...
def view_angles(pos: _F32, lon: _F32, lat: _F32, workers: int = 1) -> Tuple[_F32, _F32]: ...
def sun_vector_float(
    year: _I32, day: _I32, sec: _F64, inertial: bool, workers: int = 1
) -> Tuple[_F32, _F32]: ...
def sun_vector_double(
    year: _I32, day: _I32, sec: _F64, inertial: bool, workers: int = 1
) -> Tuple[_F64, _F64]: ...
def sun_angles(
    year: _I32, day: _I32, hours: _F32, lon: _F32, lat: _F32, workers: int = 1
) -> Tuple[_F32, _F32]: ...
def fast_sun_angles(
    year: _I32, day: _I32, sec: _F64, lon: _F64, lat: _F64, workers: int = 1
) -> Tuple[_F64, _F64]: ...
def fast_isa() -> str: ...
# The solar angles from datetime64 values (int64, one or one per point), on threads.
def sun_angles_of_datetimes(
    time: npt.NDArray[np.int64], ticks: int, lon: npt.NDArray[Any], lat: npt.NDArray[Any],
    exact: bool, workers: int = 1
) -> Tuple[npt.NDArray[Any], npt.NDArray[Any]]: ...
def split_datetimes(
    time: npt.NDArray[np.int64], ticks: int
) -> Tuple[_I32, _I32, _F64]: ...
def jd(year: _I32, month: _I32, day: _I32, workers: int = 1) -> _I32: ...
def jdate(jday: _I32, workers: int = 1) -> Tuple[_I32, _I32]: ...
def jddate(jday: _I32, workers: int = 1) -> Tuple[_I32, _I32, _I32]: ...
def location_outputs() -> List[Tuple[str, str, str, str, str, float, float, float, str, bool]]: ...
def terrain_outputs() -> List[Tuple[str, str, str, str, str, float, float, float, str, bool]]: ...
def terrain_status_flags() -> List[Tuple[int, str]]: ...
def demo_orbit_states(offsets: _F64, node_longitude: float) -> Tuple[_F64, _F64]: ...
def demo_view_vectors(samples: int) -> _F32: ...
def demo_node_longitude(year: int, day: int, seconds: float) -> float: ...

# Orbit input (python/src/orbit.cpp).
TABLE_OK: int
TABLE_OUTSIDE: int
TABLE_NOT_INCREASING: int
TABLE_TOO_FEW_POINTS: int
LAGRANGE_POINTS: int

def teme_to_ecef(
    utc_a: _F64, utc_b: _F64, dut1: _F64, xp: _F64, yp: _F64, r_teme: _F64, v_teme: _F64,
    workers: int = 1,
) -> Tuple[_F64, _F64]: ...
def interpolate(
    hermite: bool, table_t: _F64, pos: _F64, vel: Optional[_F64], t: _F64
) -> Tuple[int, _F64, _F64]: ...
def gmst1982(ut1_a: _F64, ut1_b: _F64, workers: int = 1) -> _F64: ...
def cross_track_views(scan_angle: _F32, along_track: float) -> _F32: ...

# Terrain-corrected geolocation.
DEM_TILE: int
TERRAIN_GROUND: int
TERRAIN_NO_DATA: int
TERRAIN_OCCLUDED: int
TERRAIN_LIMITS: int
TERRAIN_MISS: int

def raster_file_problem(path: str) -> str: ...

class Raster:
    def __init__(
        self, values: npt.NDArray[np.generic], transform: List[float], scale: float,
        offset: float, nodata: Optional[float], angular_unit: Optional[float], geographic: bool,
    ) -> None: ...

class Dem:
    def __init__(self, heights: Raster, geoid: Optional[Raster], tile: int = ...) -> None: ...
    @property
    def min_height(self) -> float: ...
    @property
    def max_height(self) -> float: ...
    def height(self, lon: _F64, lat: _F64) -> _F64: ...

_TerrainOutputs = Tuple[_F32, _F32, _F32, _F32, _F32, _F32, _F32, npt.NDArray[np.int8]]

def locate_terrain_with_sun(
    dem: Dem, sun: _F32, pos: _F32, vel: _F32, attitude: _F32, view: _F32, view_per_line: bool,
    workers: int = 1,
) -> _TerrainOutputs: ...
def locate_terrain_with_time(
    dem: Dem, year: _I32, day: _I32, sec: _F64, pos: _F32, vel: _F32, attitude: _F32,
    view: _F32, view_per_line: bool, workers: int = 1,
) -> _TerrainOutputs: ...

# The served calendar, Earth's GM (km^3/s^2), radius and rotation rate, from geonav_constants.h.
FIRST_SERVED_YEAR: int
LAST_SERVED_YEAR: int
FIRST_SERVED_DAY_NUMBER: int
LAST_SERVED_DAY_NUMBER: int
LAST_MONTH_DATE: Tuple[int, int, int]
LAST_MONTH_DATE_DAY_NUMBER: int
EARTH_GRAVITATIONAL_CONSTANT: float
EQUATORIAL_RADIUS: float  # km
EARTH_ROTATION_RATE: float  # rad/s
LARGEST_DUT1: float  # s
LARGEST_POLAR_MOTION: float  # arcsec
