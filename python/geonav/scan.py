"""Scan geometry: the sensor-frame view vectors of a scanner, for ``geonav.locate``.

``cross_track`` wraps ``nav_cross_track_views``.  The sensor frame is the
one ``locate`` (``nav_gd_orient``) uses: z toward nadir, y to the right of
the direction of flight (along z x (v + w x p), the velocity with the
Earth's rotation added back), x = y x z forward.
"""

from __future__ import annotations

from typing import Any

import numpy as np
from . import _core

__all__ = ["cross_track"]


def _cross_track_ndarray(scan_angles: np.ndarray, along_track: float) -> np.ndarray:
    angles = np.ascontiguousarray(scan_angles, dtype=np.float32)
    views = _core.cross_track_views(angles.reshape(-1), along_track)
    return views.reshape(angles.shape + (3,))


def _is_dask(value: Any) -> bool:
    try:
        from dask.base import is_dask_collection
    except ImportError:  # pragma: no cover - depends on the system
        return False
    return bool(is_dask_collection(value))


def cross_track(scan_angles: Any, *, along_track: float = 0.0) -> Any:
    """Unit view vectors of a cross-track scan, as ``nav_cross_track_views``.

    Parameters
    ----------
    scan_angles : array_like or dask array, (...)
        Scan angles, degrees: 0 toward the (tilted) nadir, positive to the
        right of the direction of flight (the sensor's +y).  Converted to
        float32.
    along_track : float, keyword only
        Forward tilt of the scan plane, degrees (0: through nadir); converted
        to float32.

    Returns
    -------
    ndarray of float32, (..., 3)
        ``(cos s sin a, sin s, cos s cos a)`` for scan angle s and tilt a:
        the ``view`` of ``locate``.  A dask array in gives a lazy dask array.

    Raises
    ------
    TypeError
        Scan angles or a tilt that are not real numbers.
    ValueError
        A tilt that is not a single number.
    """
    tilt = np.asarray(along_track)
    if tilt.dtype.kind not in "fiu":
        raise TypeError(f"cross_track: along_track has dtype {tilt.dtype}; give a real number")
    if tilt.ndim != 0:
        raise ValueError(f"cross_track: along_track must be one number, got shape {tilt.shape}")
    # The float32 value nav_cross_track_views takes, as a Python float.
    degrees = float(np.float32(tilt))
    dtype = scan_angles.dtype if _is_dask(scan_angles) else np.asarray(scan_angles).dtype
    if dtype.kind not in "fiu":
        raise TypeError(f"cross_track: scan_angles has dtype {dtype}; give real numbers")
    if _is_dask(scan_angles):
        return scan_angles.map_blocks(_cross_track_ndarray, degrees, new_axis=scan_angles.ndim,
                                      chunks=scan_angles.chunks + ((3,),), dtype=np.float32)
    return _cross_track_ndarray(np.asarray(scan_angles), degrees)
