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
Conventions
    Longitude before latitude everywhere (``position(lon, lat, alt)``,
    ``sun_angles(time, lon, lat)``, ``view_angles(pos, lon, lat)``), and
    every parameter may be given by keyword; the C routines keep their own
    orders.  Every azimuth returned (``locate``'s solar and sensor azimuths,
    ``view_angles``, ``sun_angles``) runs 0..360 clockwise from north: 360 is
    added to a negative azimuth of the C routine, in float32 (the rounding of
    the exact sum).  Messages name the public function that was called.
Time
    ``numpy.datetime64`` of any unit (``Y`` to ``as``), ``datetime.datetime``
    (naive: UTC; aware: converted to UTC), or pandas ``Timestamp``, ``NaT``
    and datetime Series or Index (tz-aware: converted to UTC), alone or in a
    list (held in the finest unit of its values).  The solar theory is served
    for the years 1901 to 2100: a time outside them raises ``ValueError``
    naming the function, the argument, the first such value and its index, as
    do ``jd``'s years and ``jdate``'s and ``jddate``'s day numbers outside
    them.  A time reaches the C routines as a year, a day of year and the UT
    seconds of day as a double (exact to the microsecond, within about 1e-11
    s for nanoseconds and finer); ``sun_angles`` passes hours of day rounded
    to float32 as ``sunangs_`` takes them (steps of up to 6.9 ms late in the
    day, so an error of up to 3.4 ms, about 0.05 arc second of the Sun's hour
    angle), and splits each distinct time once per block of points, never
    per point.  ``NaT`` gives NaN wherever the time enters, azimuths
    included.
Containers
    numpy in, numpy out; a dask array in, a lazy dask array out with the
    input's chunks along the leading dims; an ``xarray.DataArray`` in, a
    DataArray out with the input's dims and coords and the CF
    ``standard_name`` and ``units`` of each output.  dask and xarray are
    optional: the numpy path works without them.  A dask array of unknown
    chunk sizes (as after ``lon[mask]``) is refused with ``ValueError``:
    call its ``compute_chunk_sizes()`` first.
Reproducibility
    A result depends on that element's inputs alone, never on earlier
    calls, the chunking or the threads.  The Sun of each time (of each scan
    line in ``locate``) is computed from an empty nutation cache, as in the
    first call of a fresh process; a long run of the day-cached C routines
    can differ from it in the last bits (a few hundredths of an arc second).
Misses
    A sample whose line of sight does not meet the Earth in front of the
    sensor (it misses, or both crossings lie behind the spacecraft, as for a
    space-view sample) is NaN in every output of ``locate``, where the C
    routine returns the far-side point.
Input ranges
    The tool's: longitudes -180..360, latitudes -90..90, positions, heights
    and view components within 1e6 km, velocities within 1000 km/s, no zero
    view vector, no spacecraft inside the ellipsoid in ``locate``; beyond
    them ``ValueError`` names the value (a position in metres is named with
    its length).  NaN is not refused: it marks a value that is missing and
    gives NaN.
Threads
    Every function may be called from many threads at once.  The loops run
    in C++ with the interpreter lock released and no lock of their own, so
    dask's threaded scheduler scales with the cores.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any

from ._time import TimeLike
from .dates import Date, YearDay, YearDaySeconds, jd, jddate, jdate, year_day_seconds
from .navigation import Angles, Location, Orientation, locate, orientation, position, view_angles
from .solar import SunVector, sun_angles, sun_vector
# Earth-fixed to geodetic coordinates, the inverse of position.
from .navigation import Geodetic, geodetic
from .terrain import Dem, TerrainLocation
# A result as the campaign's dataset and files: Location.to_dataset(), geonav.write().
from ._schema import add_dataset_methods as _add_dataset_methods, write

_add_dataset_methods(TerrainLocation)

# Inverse geolocation: the swath's fractional line and sample of ground points and of grids.
from .inverse import Inverse, Swath, inverse, resampling_index  # noqa: E402  (isort: skip)

if TYPE_CHECKING:
    from .campaign import geolocate_files

__all__ = [
    "Location",
    "Orientation",
    "Angles",
    "TerrainLocation",
    "Dem",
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
    "geolocate_files",
    "Geodetic",
    "geodetic",
    "write",
    # Inverse geolocation
    "Swath",
    "Inverse",
    "inverse",
    "resampling_index",
]

from ._version import __version__  # noqa: E402  (made by the build from the CMake project version)

# Imported when first used: granule campaigns (they need xarray and dask.distributed), and the
# orbit input and scan geometry.
_LAZY_MODULES = ("campaign", "granules", "orbit", "scan",
                 # inertial frames, time scales and attitude quaternions
                 "frames", "attitude",
                 # orbit and attitude files
                 "ancillary")


def __getattr__(name: str) -> Any:
    import importlib

    if name == "geolocate_files":
        return importlib.import_module(".campaign", __name__).geolocate_files
    if name in _LAZY_MODULES:
        return importlib.import_module("." + name, __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
