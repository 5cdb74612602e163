"""The numpy kernels: flat, C-ordered, converted arrays in, flat arrays out.

Each kernel receives its arguments with the leading dims flattened into
one (``(N, ...core)``), a time as its year, day and seconds (``_time.Split``),
and calls one function of the compiled module, which loops in C++ with the
interpreter lock released.
"""

from __future__ import annotations

from typing import Tuple

import numpy as np

from . import _core, _time

_SECONDS_PER_HOUR = 3600.0


def _hours(seconds: np.ndarray) -> np.ndarray:
    # sunangs_ takes UT hours in single precision: the double quotient,
    # rounded to float once.
    return (seconds / _SECONDS_PER_HOUR).astype(np.float32)


def _views(view: np.ndarray) -> Tuple[np.ndarray, bool]:
    if view.ndim == 2:
        return view, False
    return view.reshape(-1, 3), True


def locate_with_sun(pos, vel, attitude, view, sun) -> Tuple[np.ndarray, ...]:
    rows, per_line = _views(view)
    return _core.locate_with_sun(sun, pos, vel, attitude, rows, per_line)


def locate_with_time(pos, vel, attitude, view, time: _time.Split) -> Tuple[np.ndarray, ...]:
    rows, per_line = _views(view)
    return _core.locate_with_time(time.year, time.day, time.seconds, pos, vel, attitude, rows,
                                  per_line)


def orientation(pos, vel, attitude):
    return _core.orientation(pos, vel, attitude)


def position(lat, lon, alt):
    return (_core.position(lat, lon, alt),)


def view_angles(pos, lon, lat):
    return _core.view_angles(pos, lon, lat)


def sun_vector(time: _time.Split, *, frame: str = "earth_fixed", dtype=np.float32):
    inertial = frame == "inertial"
    if np.dtype(dtype) == np.float64:
        return _core.sun_vector_double(time.year, time.day, time.seconds, inertial)
    return _core.sun_vector_float(time.year, time.day, time.seconds, inertial)


def sun_angles(time: _time.Split, lon, lat):
    return _core.sun_angles(time.year, time.day, _hours(time.seconds), lon, lat)


def jd(year, month, day):
    return (_core.jd(year, month, day),)


def jdate(jday):
    return _core.jdate(jday)


def jddate(jday):
    return _core.jddate(jday)


def year_day_seconds(time: _time.Split):
    return tuple(time)
