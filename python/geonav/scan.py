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
from . import _dispatch as _d

__all__ = ["cross_track"]


def _cross_track(scan_angles: np.ndarray, *, along_track: float) -> Any:
    return (_core.cross_track_views(scan_angles, along_track),)


CROSS_TRACK = _d.Routine("cross_track", (_d.scalar("scan_angles"),),
                         (_d.out("view", None, "1", _d.VECTOR),), _cross_track, _d.first,
                         output_sizes={"xyz": 3})


def cross_track(scan_angles: Any, *, along_track: float = 0.0) -> Any:
    """Unit view vectors of a cross-track scan, as ``nav_cross_track_views``.

    Parameters
    ----------
    scan_angles : array_like, dask array or DataArray, (...)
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
        the ``view`` of ``locate``.  A dask array in gives a lazy dask array,
        a DataArray a DataArray.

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
    return _d.apply(CROSS_TRACK, scan_angles, along_track=float(np.float32(tilt)))
