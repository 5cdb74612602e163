"""Type stubs of the compiled module geonav._core.

Every array argument is C-ordered and of exactly the dtype named; the
geonav package converts and checks before calling.  Leading dims are
flattened: n elements, or lines x samples for the geolocation, whose six
outputs come stacked in one array (output, line, sample).  Azimuths come
0 <= azimuth < 360, NaN where their zenith is.  ``workers`` threads (an
integer of 1 or more; more than the machine's threads means all of them)
split the elements; the fast_ functions are the fast mode.
"""

from typing import Any, Dict, List, Optional, Tuple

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

# Two-line element sets and their SGP4 states (python/src/sgp4.cpp).
TLE_WARN_DAYS: float
TLE_LARGEST_DAYS: float

def parse_tle(
    line1: bytes, line2: bytes, ignore_checksum: bool = False
) -> Tuple[Optional[Dict[str, Any]], str]: ...
def sgp4_status_text(status: int) -> str: ...

class Sgp4:
    def __init__(self, line1: bytes, line2: bytes, ignore_checksum: bool = False) -> None: ...
    @property
    def status(self) -> int: ...
    @property
    def deep_space(self) -> bool: ...

def sgp4_propagate(
    record: Sgp4, utc_a: _F64, utc_b: _F64, workers: int = 1
) -> Tuple[_F64, _F64, _I32]: ...
def sgp4_line_states(
    record: Sgp4, utc_a: _F64, utc_b: _F64, dut1: _F64, xp: _F64, yp: _F64, workers: int = 1
) -> Tuple[_F64, _F64, _I32]: ...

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

# Swath model and inverse geolocation (python/src/inverse.cpp).
INVERSE_FOUND: int
INVERSE_OUTSIDE_LINES: int
INVERSE_OUTSIDE_SCAN: int
INVERSE_HIDDEN: int
INVERSE_NO_CONVERGENCE: int

class Swath:
    def __init__(
        self, line_t: _F64, pos: _F64, vel: _F64, attitude: Optional[_F32],
        view: Optional[_F32], scan_angle: Optional[_F32], along_track: float,
    ) -> None: ...
    @property
    def lines(self) -> int: ...
    @property
    def samples(self) -> int: ...
    def inverse(
        self, lon: _F64, lat: _F64, height: _F64, workers: int = 1
    ) -> Tuple[_F64, _F64, npt.NDArray[np.int8]]: ...
    def inverse_terrain(
        self, dem: Dem, lon: _F64, lat: _F64, workers: int = 1
    ) -> Tuple[_F64, _F64, _F64, npt.NDArray[np.int8]]: ...
    def locate(
        self, line: _F64, sample: _F64, height: _F64, workers: int = 1
    ) -> Tuple[_F64, _F64]: ...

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

# The ranges of the inputs every front end accepts, from geonav_constants.h.
LOWEST_LONGITUDE: float  # degrees
HIGHEST_LONGITUDE: float  # degrees
LARGEST_LATITUDE: float  # degrees
LARGEST_DISTANCE: float  # km
LARGEST_SPEED: float  # km/s

# Earth-fixed positions against the ellipsoid (python/src/geodetic.cpp).
def geodetic(pos: _F64, workers: int = 1) -> Tuple[_F64, _F64, _F64]: ...
def inside_earth(pos: _F32, workers: int = 1) -> npt.NDArray[np.int8]: ...
# Time scales, Earth orientation, inertial frames and attitude (python/src/frames.cpp).
# Statuses come per element (nav_time_status, nav_attitude_status) or per call (a table).
TIME_OK: int
TIME_STALE: int
TIME_BEFORE_UTC: int
TIME_BAD_DATE: int
ATTITUDE_OK: int
ATTITUDE_OUTSIDE: int
ATTITUDE_NOT_INCREASING: int
ATTITUDE_TOO_FEW_POINTS: int
ATTITUDE_NOT_UNIT: int
ATTITUDE_DEGENERATE: int
ATTITUDE_ITRS: int
ATTITUDE_ORBIT: int
EOP_BAD_METHOD: int
EOP_LAGRANGE_POINTS: int
QUATERNION_TOLERANCE: float
FRAME_KNOT_SECONDS: float  # s

def time_convert(
    from_scale: int, to_scale: int, a: _F64, b: _F64, dut1: _F64
) -> Tuple[_I32, _F64, _F64]: ...
def tai_minus_utc(a: _F64, b: _F64) -> Tuple[_I32, _F64]: ...
def eop_interpolate(
    table_mjd: _F64, table: _F64, method: int, mjd: _F64
) -> Tuple[int, _F64]: ...
def frame_convert(
    frame: int, inverse: bool, utc_a: _F64, utc_b: _F64, eop: _F64, r: _F64, v: _F64
) -> Tuple[_I32, _F64, _F64]: ...
def frame_matrices(frame: int, utc_a: _F64, utc_b: _F64, eop: _F64) -> Tuple[_I32, _F64]: ...
def attitude_slerp(table_t: _F64, table_q: _F64, t: _F64) -> Tuple[int, _F64]: ...
def quaternion_orient(
    q: _F64, layout: int, direction: int, reference: int, rotation: _F64, alignment: _F64,
    pos: _F32, vel: _F32,
) -> Tuple[_I32, _F32, _F32]: ...
def quaternion_matrix(q: _F64, layout: int, direction: int) -> Tuple[int, _F64]: ...
def yaw_steering(pos: _F32, vel: _F32, workers: int = 1) -> _F64: ...
def locate_oriented_with_sun(
    sun: _F32, pos: _F32, matrix: _F32, coef: _F32, view: _F32, view_per_line: bool,
    workers: int = 1,
) -> _F32: ...
def locate_oriented_with_time(
    year: _I32, day: _I32, sec: _F64, pos: _F32, matrix: _F32, coef: _F32, view: _F32,
    view_per_line: bool, workers: int = 1,
) -> _F32: ...
