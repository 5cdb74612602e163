"""The ranges of the inputs the package accepts: the tool's, read from the compiled module.

The numbers live once in ``geonav_constants.h``; the tool reads them there and the package
from ``_core``, so that both refuse the same values: longitudes outside -180..360, latitudes
outside -90..90, positions, heights and view-vector components beyond a million km,
velocities beyond 1000 km/s, a zero view vector and, for a geolocation, a spacecraft inside
the ellipsoid.  A value out of range is a mistake of units or of order (a position in metres,
a latitude given for a longitude), answered with ``ValueError`` naming it, never with a
silent NaN or a number.  NaN is not refused: it is how arrays mark what has no value (NaT and
NaN are masks to xarray and dask users), and it gives NaN wherever it enters, as before.
"""

from __future__ import annotations

from typing import Tuple

import numpy as np

from . import _core

__all__ = ["LONGITUDE", "LATITUDE", "HEIGHT", "position", "spacecraft_position", "velocity",
           "view_vectors"]

_DISTANCE = _core.LARGEST_DISTANCE
_SPEED = _core.LARGEST_SPEED

# The limits of _dispatch's scalar arguments: first, last, and what they are.
LONGITUDE: Tuple[float, float, str] = (
    _core.LOWEST_LONGITUDE, _core.HIGHEST_LONGITUDE,
    f"{_core.LOWEST_LONGITUDE:g} to {_core.HIGHEST_LONGITUDE:g} degrees east")
LATITUDE: Tuple[float, float, str] = (
    -_core.LARGEST_LATITUDE, _core.LARGEST_LATITUDE,
    f"{-_core.LARGEST_LATITUDE:g} to {_core.LARGEST_LATITUDE:g} degrees north")
HEIGHT: Tuple[float, float, str] = (
    -_DISTANCE, _DISTANCE, f"+-{_DISTANCE:g} km (heights are in km, not metres)")


def _first(bad: np.ndarray, array: np.ndarray) -> Tuple[str, str]:
    """Where the first flagged vector is, and its components, for a message."""
    flat = int(np.flatnonzero(bad.reshape(-1))[0])
    where = ""
    if bad.ndim:
        index = tuple(int(i) for i in np.unravel_index(flat, bad.shape))
        where = f" at index {index[0] if len(index) == 1 else index}"
    values = array.reshape(-1, 3)[flat]
    return where, "(" + ", ".join(f"{float(v):g}" for v in values) + ")"


def _components_within(function: str, name: str, array: np.ndarray, largest: float,
                       unit: str) -> None:
    bad = (np.abs(array) > largest).any(axis=-1)  # NaN passes
    if not bad.any():
        return
    where, values = _first(bad, array)
    norm = float(np.linalg.norm(array.reshape(-1, 3)[int(np.flatnonzero(bad.reshape(-1))[0])]
                                .astype(np.float64)))
    raise ValueError(
        f"{function}: {name}{where} is {values}, {norm:.6g} {unit} long: a component is beyond "
        f"+-{largest:g} {unit}, far outside any orbit ({name} is in {unit}; a value in metres "
        f"is a thousand times too large)")


def position(function: str, name: str, array: np.ndarray) -> None:
    """A position, km: each component within the largest distance."""
    _components_within(function, name, array, _DISTANCE, "km")


def spacecraft_position(function: str, name: str, array: np.ndarray) -> None:
    """A spacecraft's position, km: as ``position``, and outside the ellipsoid (the test of
    ``nav_inside_earth``, the one the library's geolocation applies)."""
    position(function, name, array)
    inside = _core.inside_earth(np.ascontiguousarray(array, dtype=np.float32).reshape(-1, 3),
                                1).astype(bool).reshape(array.shape[:-1])
    if not inside.any():
        return
    where, values = _first(inside, array)
    norm = float(np.linalg.norm(array.reshape(-1, 3)[int(np.flatnonzero(inside.reshape(-1))[0])]
                                .astype(np.float64)))
    raise ValueError(
        f"{function}: {name}{where} is {values}, {norm:.6g} km from the Earth's centre: inside "
        f"the Earth's ellipsoid; a spacecraft must be outside it")


def velocity(function: str, name: str, array: np.ndarray) -> None:
    """A velocity, km/s: each component within the largest speed."""
    bad = (np.abs(array) > _SPEED).any(axis=-1)
    if not bad.any():
        return
    where, values = _first(bad, array)
    raise ValueError(
        f"{function}: {name}{where} is {values}: a component is beyond +-{_SPEED:g} km/s "
        f"({name} is in km/s; a value in m/s is a thousand times too large)")


def view_vectors(function: str, name: str, array: np.ndarray) -> None:
    """View vectors: components within the largest distance, and not all zero."""
    _components_within(function, name, array, _DISTANCE, "km")
    zero = (array == 0).all(axis=-1)
    if not zero.any():
        return
    where, _ = _first(zero, array)
    raise ValueError(f"{function}: {name}{where} is (0, 0, 0): a view vector has no direction")
