"""What the scan-line routines share: the ellipsoid's (:mod:`geonav.navigation`) and the
terrain's (:mod:`geonav.terrain`).

Their arguments (a state per line and the views of its samples), the views as the compiled
module takes them, the outputs of a call of no line, and the outputs as the tables of outputs
describe them.  Below both modules, so that neither imports the other.
"""

from __future__ import annotations

import os
import sys
from typing import Any, Optional, Tuple

import numpy as np

from . import _core
from . import _dispatch as _d
from . import _limits
from ._schema import OutputVariable

__all__ = ["STATE", "views", "no_lines", "table_outputs", "attitude_object"]

KEPT_MEMORY_VARIABLE = "GEONAV_KEPT_MEMORY_MB"


def kept_memory_megabytes(environ: Any = None) -> Optional[int]:
    """The megabytes of freed large outputs the module keeps for the next call, from the
    environment variable GEONAV_KEPT_MEMORY_MB (a whole number, 0 keeps none); None when it
    is not set.  Anything else is refused by name, when the package is imported."""
    text = (os.environ if environ is None else environ).get(KEPT_MEMORY_VARIABLE)
    if text is None or text.strip() == "":
        return None
    text = text.strip()
    if not text.isdigit() or int(text) > 1 << 24:
        raise ValueError(f"{KEPT_MEMORY_VARIABLE}={text!r}: give the megabytes of freed "
                         f"outputs to keep as a whole number from 0 to {1 << 24} "
                         f"(0 keeps none)")
    return int(text)


_kept = kept_memory_megabytes()
if _kept is not None:
    _core.set_kept_memory(_kept)


# The arguments of every scan-line routine, before its Sun (sun= or time=): the spacecraft
# state and attitude of each line, and the view vectors of its samples (shared or per line),
# refused where the tool refuses them (_limits).
STATE = (_d.vector("pos", _limits.spacecraft_position), _d.vector("vel", _limits.velocity),
         _d.vector("attitude"),
         _d.Arg("view", (None, 3), _d.REAL, ("sample", "xyz"), check=_limits.view_vectors))


def views(view: np.ndarray) -> Tuple[np.ndarray, bool]:
    """The views as the compiled module takes them: rows of 3, and whether they are per line."""
    if view.ndim == 2:
        return view, False
    return view.reshape(-1, 3), True


def no_lines(view: np.ndarray, outputs: Tuple[_d.Out, ...]) -> Tuple[np.ndarray, ...]:
    """The outputs of a call of no scan line: each (0, samples), the samples counted from the
    views themselves (per-line views of no line still say how many samples a line has)."""
    samples = view.shape[-2]
    return tuple(np.empty((0, samples), dtype=out.dtype) for out in outputs)


def table_outputs(variables: Tuple[OutputVariable, ...]) -> Tuple[_d.Out, ...]:
    """The outputs of a scan-line routine from a table of outputs: per sample, with their CF
    attributes (a flag variable's values and meanings among them)."""
    outs = []
    for variable in variables:
        described = _d.table_out(variable, ("sample",))
        attrs: dict[str, Any] = dict(described.attrs)
        attrs.update(variable.flag_attributes())
        outs.append(_d.Out(described.name, described.core_dims, attrs, described.dtype))
    return tuple(outs)


def attitude_object(value: Any) -> Optional[Any]:
    """``value`` when it is a ``geonav.attitude.Attitude`` (attitude quaternions made into
    the attitude of each line), None for attitude angles.  No Attitude exists before that
    module is imported, so the angles' path imports nothing more."""
    module = sys.modules.get("geonav.attitude")
    if module is not None and isinstance(value, module.Attitude):
        return value
    return None
