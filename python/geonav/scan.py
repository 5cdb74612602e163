"""Scan geometry: the sensor-frame view vectors of a scanner, for ``geonav.locate``.

``cross_track`` wraps ``nav_cross_track_views``.  The sensor frame is the
one ``locate`` (``nav_gd_orient``) uses: z toward nadir, y to the right of
the direction of flight (along z x (v + w x p), the velocity with the
Earth's rotation added back), x = y x z forward.
"""

from __future__ import annotations

from typing import Any

import numpy as np
from numpy.typing import ArrayLike

from . import _core

__all__ = ["cross_track"]


def _cross_track_ndarray(scan_angles: np.ndarray, along_track: float) -> np.ndarray:
    angles = np.ascontiguousarray(scan_angles, dtype=np.float32)
    views = _core.cross_track_views(angles.reshape(-1), np.float32(along_track))
    return views.reshape(angles.shape + (3,))


def cross_track(scan_angles: ArrayLike, *, along_track: float = 0.0) -> Any:
    """Unit view vectors of a cross-track scan, as ``nav_cross_track_views``.

    Parameters
    ----------
    scan_angles : array_like, (...)
        Scan angles, degrees: 0 toward the (tilted) nadir, positive to the
        right of the direction of flight (the sensor's +y).  Converted to float32.
    along_track : float, keyword only
        Forward tilt of the scan plane, degrees (0: through nadir).

    Returns
    -------
    ndarray of float32, (..., 3)
        ``(cos s sin a, sin s, cos s cos a)`` for scan angle s and tilt a:
        the ``view`` of ``locate``.  A dask array in gives a lazy dask array.

    Raises
    ------
    TypeError
        Scan angles that are not real numbers, or a non-real tilt.
    ValueError
        A tilt that is not a single finite-or-NaN number.
    """
    tilt = np.asarray(along_track)
    if tilt.dtype.kind not in "fiu":
        raise TypeError(f"cross_track: along_track has dtype {tilt.dtype}; give a real number")
    if tilt.ndim != 0:
        raise ValueError(f"cross_track: along_track must be one number, got shape {tilt.shape}")
    try:
        from dask.base import is_dask_collection
    except ImportError:  # pragma: no cover - depends on the system
        is_dask_collection = None
    if is_dask_collection is not None and is_dask_collection(scan_angles):
        if scan_angles.dtype.kind not in "fiu":
            raise TypeError(
                f"cross_track: scan_angles has dtype {scan_angles.dtype}; give real numbers")
        return scan_angles.map_blocks(_cross_track_ndarray, float(tilt), new_axis=scan_angles.ndim,
                                      chunks=scan_angles.chunks + ((3,),), dtype=np.float32)
    angles = np.asarray(scan_angles)
    if angles.dtype.kind not in "fiu":
        raise TypeError(f"cross_track: scan_angles has dtype {angles.dtype}; give real numbers")
    return _cross_track_ndarray(angles, float(tilt))
