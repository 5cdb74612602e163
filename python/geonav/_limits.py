"""The ranges of the inputs the package accepts: the tool's, read from the compiled module.

The numbers live once in ``geonav_constants.h``; the tool reads them there and the package
from ``_core``, so that both refuse the same values: longitudes outside -180..360, latitudes
outside -90..90, positions, heights and view-vector components beyond a million km,
and velocities beyond 1000 km/s.  A value out of range is a mistake of units or of order (a position in metres,
a latitude given for a longitude), answered with ``ValueError`` naming it, never with a
silent NaN or a number.  NaN is not refused: it is how arrays mark what has no value (NaT and
NaN are masks to xarray and dask users), and it gives NaN wherever it enters, as before.  For
the same reason a spacecraft inside the ellipsoid and a zero view vector, which the tool refuses
in its one record, are masks over arrays: their samples are NaN, as the campaigns have always
stored them.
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


def within(array: np.ndarray, low: float, high: float) -> bool:
    """True when the array has values and every one lies in [low, high]: the usual case,
    found in two passes and no temporary array.  A NaN makes it False (the callers' full
    tests then decide, and may let NaN pass)."""
    return bool(array.size and low <= array.min() and array.max() <= high)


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
    if within(array, -largest, largest):
        return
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
    """A spacecraft's position, km: as ``position``.  A position inside the ellipsoid is not
    refused here: over arrays it is a line to mask (a fill value of zeros, a line of a
    granule's telemetry that is missing), and the geolocation gives NaN for every sample of
    it, as it gives NaN for a NaN position.  (The tool, which answers one record, refuses it.)"""
    position(function, name, array)


def velocity(function: str, name: str, array: np.ndarray) -> None:
    """A velocity, km/s: each component within the largest speed."""
    if within(array, -_SPEED, _SPEED):
        return
    bad = (np.abs(array) > _SPEED).any(axis=-1)
    if not bad.any():
        return
    where, values = _first(bad, array)
    raise ValueError(
        f"{function}: {name}{where} is {values}: a component is beyond +-{_SPEED:g} km/s "
        f"({name} is in km/s; a value in m/s is a thousand times too large)")


def view_vectors(function: str, name: str, array: np.ndarray) -> None:
    """View vectors: components within the largest distance.  A zero view is not refused over
    arrays (a padded view table): its samples are NaN, as a NaN view's are.  (The tool, which
    answers one record, refuses it.)"""
    _components_within(function, name, array, _DISTANCE, "km")
