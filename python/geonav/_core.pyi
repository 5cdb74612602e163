"""Type stubs of the compiled module geonav._core.

Every array argument is C-ordered and of exactly the dtype named; the
geonav package converts and checks before calling.  Leading dims are
flattened: n elements, or lines x samples for the geolocation.
"""

from typing import List, Optional, Tuple

import numpy as np
import numpy.typing as npt

F32 = npt.NDArray[np.float32]
F64 = npt.NDArray[np.float64]
I32 = npt.NDArray[np.int32]

def locate_with_sun(
    sun: F32, pos: F32, vel: F32, attitude: F32, view: F32, view_per_line: bool
) -> Tuple[F32, F32, F32, F32, F32, F32]: ...
def locate_with_time(
    year: I32, day: I32, sec: F64, pos: F32, vel: F32, attitude: F32, view: F32,
    view_per_line: bool,
) -> Tuple[F32, F32, F32, F32, F32, F32]: ...
def orientation(pos: F32, vel: F32, attitude: F32) -> Tuple[F32, F32]: ...
def position(lat: F32, lon: F32, alt: F32) -> F32: ...
def view_angles(pos: F32, lon: F32, lat: F32) -> Tuple[F32, F32]: ...
def sun_vector_float(year: I32, day: I32, sec: F64, inertial: bool) -> Tuple[F32, F32]: ...
def sun_vector_double(year: I32, day: I32, sec: F64, inertial: bool) -> Tuple[F64, F64]: ...
def sun_angles(year: I32, day: I32, hours: F32, lon: F32, lat: F32) -> Tuple[F32, F32]: ...
def jd(year: I32, month: I32, day: I32) -> I32: ...
def jdate(jday: I32) -> Tuple[I32, I32]: ...
def jddate(jday: I32) -> Tuple[I32, I32, I32]: ...

# Terrain-corrected geolocation.
TERRAIN_GROUND: int
TERRAIN_NO_DATA: int
TERRAIN_OCCLUDED: int
TERRAIN_LIMITS: int
TERRAIN_MISS: int

class Dem:
    def __init__(
        self, values: npt.NDArray[np.generic], transform: List[float], scale: float,
        offset: float, nodata: Optional[float], geoid: Optional[npt.NDArray[np.generic]],
        geoid_transform: Optional[List[float]], tile: int,
    ) -> None: ...
    @property
    def min_height(self) -> float: ...
    @property
    def max_height(self) -> float: ...
    def height(self, lon: F64, lat: F64) -> F64: ...

def locate_terrain(
    dem: Dem, sun: F32, pos: F32, vel: F32, attitude: F32, view: F32, view_per_line: bool
) -> Tuple[F32, F32, F32, F32, F32, F32, F32, npt.NDArray[np.int8]]: ...
