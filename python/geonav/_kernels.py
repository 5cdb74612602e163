"""The numpy kernels: flat, C-ordered, converted arrays in, flat arrays out.

Each kernel receives its arguments with the leading dims flattened into
one (``(N, ...core)``) and calls one function of the compiled module, which
loops in C++ with the interpreter lock released.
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


def locate_with_time(pos, vel, attitude, view, time) -> Tuple[np.ndarray, ...]:
    rows, per_line = _views(view)
    year, day, seconds = _time.split(time)
    return _core.locate_with_time(year, day, seconds, pos, vel, attitude, rows, per_line)


def orientation(pos, vel, attitude):
    return _core.orientation(pos, vel, attitude)


def position(lat, lon, alt):
    return (_core.position(lat, lon, alt),)


def view_angles(pos, lon, lat):
    return _core.view_angles(pos, lon, lat)


def sun_vector(time, *, frame: str = "earth_fixed", dtype=np.float32):
    year, day, seconds = _time.split(time)
    inertial = frame == "inertial"
    if np.dtype(dtype) == np.float64:
        return _core.sun_vector_double(year, day, seconds, inertial)
    return _core.sun_vector_float(year, day, seconds, inertial)


def sun_angles(time, lon, lat):
    year, day, seconds = _time.split(time)
    return _core.sun_angles(year, day, _hours(seconds), lon, lat)


def jd(year, month, day):
    return (_core.jd(year, month, day),)


def jdate(jday):
    return _core.jdate(jday)


def jddate(jday):
    return _core.jddate(jday)


def year_day_seconds(time):
    return _time.split(time)
