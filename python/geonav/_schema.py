"""The outputs of a geolocation, as the compiled module describes them.

One table, kept in the C++ front-end layer and read from ``_core``: each
output's name, the field of :class:`geonav.Location` that holds it, its CF
``standard_name``, ``long_name`` and ``units``, its ``valid_range`` (of the
values as :func:`geonav.locate` gives them), the fill value that stands for
NaN in files, and its dtype.  The Python results, the campaigns' NetCDF
variables, the tool's columns and the documentation's table all come from
it, and outputs are filled by name.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Dict, List, Tuple

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = ["OutputVariable", "LOCATION_OUTPUTS", "TERRAIN_OUTPUTS", "TERRAIN_STATUS_FLAGS",
           "GROUND_COORDINATES", "location_output", "markdown_table", "F32Array", "F64Array",
           "I32Array"]

# The arrays of the results (numpy; a dask array or an xarray DataArray when the inputs are).
F32Array = npt.NDArray[np.float32]
F64Array = npt.NDArray[np.float64]
I32Array = npt.NDArray[np.int32]


@dataclass(frozen=True)
class OutputVariable:
    """One output variable of a geolocation."""

    name: str
    field: str
    standard_name: str
    long_name: str
    units: str
    valid_range: Tuple[float, float]
    fill_value: float
    dtype: np.dtype
    # Clockwise from north: every front end gives it 0 <= azimuth < 360, turned in the
    # compiled loops (the Python layer does not touch it).
    azimuth: bool
    # A flag variable's values and their meanings (the terrain status); empty otherwise.
    flag_values: Tuple[int, ...] = ()
    flag_meanings: Tuple[str, ...] = ()

    def flag_attributes(self) -> Dict[str, object]:
        """CF ``flag_values`` and ``flag_meanings`` of a flag variable (none for others)."""
        if not self.flag_values:
            return {}
        return {"flag_values": np.asarray(self.flag_values, dtype=self.dtype),
                "flag_meanings": " ".join(self.flag_meanings)}

    @property
    def ground_coordinate(self) -> bool:
        """Whether it is one of the ground point's coordinates (GROUND_COORDINATES)."""
        return self.name in GROUND_COORDINATES

    def cf_attributes(self, line_coordinates: Tuple[str, ...] = ()) -> Dict[str, object]:
        """The CF attributes of its NetCDF variable.

        An angle is tied to its ground point: ``coordinates`` names the
        longitude and latitude, and the per-line coordinates (``time``) given.
        """
        attributes: Dict[str, object] = {
            "standard_name": self.standard_name,
            "long_name": self.long_name,
            "units": self.units,
            "valid_range": np.asarray(self.valid_range, dtype=self.dtype),
        }
        if not self.ground_coordinate:
            attributes["coordinates"] = " ".join(GROUND_COORDINATES + line_coordinates)
        attributes.update(self.flag_attributes())
        return attributes


# The outputs that locate the samples: the coordinates of every other output.
GROUND_COORDINATES = ("longitude", "latitude")


def _read_table(rows: List[Tuple[str, str, str, str, str, float, float, float, str, bool]],
                flags: Dict[str, List[Tuple[int, str]]]) -> Tuple[OutputVariable, ...]:
    return tuple(
        OutputVariable(name=name, field=field, standard_name=standard_name, long_name=long_name,
                       units=units, valid_range=(low, high), fill_value=fill,
                       dtype=np.dtype(dtype), azimuth=azimuth,
                       flag_values=tuple(value for value, _ in flags.get(name, ())),
                       flag_meanings=tuple(meaning for _, meaning in flags.get(name, ())))
        for (name, field, standard_name, long_name, units, low, high, fill, dtype, azimuth)
        in rows)


LOCATION_OUTPUTS: Tuple[OutputVariable, ...] = _read_table(_core.location_outputs(), {})
#: What a terrain-corrected geolocation adds to the six: the terrain point's height and the
#: status of its search (a CF flag variable, with the values and meanings of
#: :data:`TERRAIN_STATUS_FLAGS`).
TERRAIN_STATUS_FLAGS: Tuple[Tuple[int, str], ...] = tuple(
    (int(value), str(meaning)) for value, meaning in _core.terrain_status_flags())
TERRAIN_OUTPUTS: Tuple[OutputVariable, ...] = _read_table(
    _core.terrain_outputs(), {"status": list(TERRAIN_STATUS_FLAGS)})
_BY_NAME = {variable.name: variable for variable in LOCATION_OUTPUTS + TERRAIN_OUTPUTS}


def location_output(name: str) -> OutputVariable:
    """The output variable called ``name`` (KeyError for another)."""
    return _BY_NAME[name]


def _number(value: float) -> str:
    return f"{value:g}"


def markdown_table(outputs: Tuple[OutputVariable, ...] = LOCATION_OUTPUTS) -> str:
    """A table of outputs as the documentation shows it (Markdown, one row per output)."""
    header = ("variable", "`standard_name`", "`long_name`", "`units`", "`valid_range`",
              "`_FillValue`", "type")
    rows = [header]
    for variable in outputs:
        low, high = variable.valid_range
        rows.append((f"`{variable.name}`", f"`{variable.standard_name}`", variable.long_name,
                     f"`{variable.units}`", f"{_number(low)}, {_number(high)}",
                     _number(variable.fill_value) if variable.dtype.kind == "f" else "none",
                     variable.dtype.name))
    widths = [max(len(row[i]) for row in rows) for i in range(len(header))]

    def line(cells: Tuple[str, ...]) -> str:
        return "| " + " | ".join(cell.ljust(width) for cell, width in zip(cells, widths)) + " |"

    rule = "|" + "|".join("-" * (width + 2) for width in widths) + "|"
    return "\n".join([line(rows[0]), rule] + [line(row) for row in rows[1:]]) + "\n"
