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

import os
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, List, Mapping, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _core

if TYPE_CHECKING:
    import xarray

__all__ = ["OutputVariable", "LOCATION_OUTPUTS", "TERRAIN_OUTPUTS", "TERRAIN_STATUS_FLAGS",
           "GROUND_COORDINATES", "location_output", "markdown_table", "F32Array", "F64Array",
           "I32Array", "to_dataset", "write", "storage_encoding", "add_dataset_methods"]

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


# ---------------------------------------------------------------------------
# A result as a CF dataset, and its files
# ---------------------------------------------------------------------------

#: zlib level of the stored outputs (with the byte shuffle): on a full granule level 1 makes
#: files within a few per cent of level 4's size in three quarters of the time.
STORAGE_COMPRESSION_LEVEL = 1
#: Scan lines per stored chunk of an output (the campaigns' blocks).
STORAGE_CHUNK_LINES = 256


def storage_encoding(variable: OutputVariable, shape: Tuple[int, ...],
                     chunk_lines: int = STORAGE_CHUNK_LINES) -> Dict[str, object]:
    """How an output is stored in a file: its dtype, zlib and shuffle, chunks of
    ``chunk_lines`` lines of every sample, and the fill value standing for NaN (a flag variable
    is given everywhere and has none)."""
    chunks = tuple(shape)
    if len(shape) >= 2:
        chunks = (1,) * (len(shape) - 2) + (
            max(1, min(chunk_lines, shape[-2])), max(1, shape[-1]))
    elif shape:
        chunks = (max(1, shape[0]),)
    return {"dtype": variable.dtype.name, "zlib": True, "complevel": STORAGE_COMPRESSION_LEVEL,
            "shuffle": True,
            "_FillValue": variable.dtype.type(variable.fill_value)
            if variable.dtype.kind == "f" else None,
            "chunksizes": chunks}


def _result_variables(result: Tuple[Any, ...]) -> Tuple[OutputVariable, ...]:
    fields = getattr(result, "_fields", None)
    for table in (LOCATION_OUTPUTS, LOCATION_OUTPUTS + TERRAIN_OUTPUTS):
        if fields == tuple(variable.field for variable in table):
            return table
    raise TypeError(f"to_dataset: a Location or TerrainLocation was expected, got "
                    f"{type(result).__name__}")


def _dims_of(ndim: int) -> Tuple[str, ...]:
    named = ("y", "x")[max(0, 2 - ndim):]
    return tuple(f"dim_{k}" for k in range(ndim - len(named))) + named


def to_dataset(result: Tuple[Any, ...], time: object = None,
               attrs: Optional[Mapping[str, object]] = None) -> "xarray.Dataset":
    """A geolocation's result as the campaign's output dataset (see ``Location.to_dataset``)."""
    import xarray as xr

    table = _result_variables(result)
    line_coordinates: Tuple[str, ...] = () if time is None else ("time",)
    data = {}
    for variable, values in zip(table, result):
        if isinstance(values, xr.DataArray):
            var = values.variable.copy(deep=False)
            var.attrs = variable.cf_attributes(line_coordinates)
            coords = {name: coord for name, coord in values.coords.items()}
        else:
            var = xr.Variable(_dims_of(np.ndim(values)), values,
                              variable.cf_attributes(line_coordinates))
            coords = {}
        var.encoding = storage_encoding(variable, tuple(var.shape))
        data[variable.name] = var
    dims = next(iter(data.values())).dims
    coords = dict(coords)
    if time is not None:
        times = np.asarray(time, dtype="datetime64[ns]") if not isinstance(
            time, xr.DataArray) else time.values.astype("datetime64[ns]")
        line_dims = dims[:-1]
        if times.shape != tuple(data[table[0].name].shape[:-1]):
            raise ValueError(f"to_dataset: time of shape {times.shape} is not one per line of "
                             f"the result (shape {tuple(data[table[0].name].shape[:-1])})")
        coords["time"] = xr.Variable(line_dims, times, {
            "standard_name": "time", "long_name": "time of the scan line (UTC)"})
        # As the granules store it: 64-bit integer microseconds.
        coords["time"].encoding = {"units": "microseconds since 2000-01-01 00:00:00",
                                   "calendar": "standard", "dtype": "int64"}
    # The ground point's longitude and latitude are the coordinates of the angles.
    coords.update((name, data.pop(name)) for name in GROUND_COORDINATES)
    global_attrs: Dict[str, object] = {"Conventions": "CF-1.8"}
    global_attrs.update(attrs or {})
    return xr.Dataset(data, coords=coords, attrs=global_attrs)


_FORMATS = ("netcdf", "zarr")


def write(result: object, path: "os.PathLike[str] | str", *, format: Optional[str] = None,
          time: object = None, attrs: Optional[Mapping[str, object]] = None,
          threads: Optional[int] = None) -> None:
    """Write a geolocation to a NetCDF-4 file or a Zarr store as a campaign writes its outputs.

    Parameters
    ----------
    result : Location, TerrainLocation or xarray.Dataset
        A result of :func:`geonav.locate`, or a dataset (such as its ``to_dataset()``, with
        variables of your own added), written with the encodings its variables carry.
    path : str or os.PathLike
        The file or store, written under a temporary name beside it and renamed into place
        when complete (what is there is replaced).
    format : {"netcdf", "zarr"}, optional
        Default: ``"zarr"`` for a path ending in ``.zarr``, ``"netcdf"`` otherwise.
    time, attrs
        As for ``to_dataset``, when ``result`` is a geolocation.
    threads : int, optional
        Threads compressing the chunks (any number gives the same file).

    Raises
    ------
    ValueError
        An unknown format, or a time that is not one per line.
    TypeError
        A result that is neither a geolocation nor a dataset.
    """
    from . import _writers

    name = os.fspath(path)
    chosen = format or ("zarr" if name.rstrip("/").endswith(".zarr") else "netcdf")
    if chosen not in _FORMATS:
        raise ValueError(f"write: format must be 'netcdf' or 'zarr', got {format!r}")
    if hasattr(result, "_fields"):
        dataset = to_dataset(result, time, attrs)  # type: ignore[arg-type]
    else:
        import xarray as xr

        if not isinstance(result, xr.Dataset):
            raise TypeError(f"write: a Location, TerrainLocation or xarray.Dataset was "
                            f"expected, got {type(result).__name__}")
        dataset = result
    description = _writers.dataset_variables(dataset)
    writer = _writers.write_zarr if chosen == "zarr" else _writers.write_netcdf
    writer(name, **description, threads=threads)


class DatasetMethods:
    """The methods a geolocation's result type gains (``Location``, ``TerrainLocation``)."""

    def to_dataset(self, time: object = None,
                   attrs: Optional[Mapping[str, object]] = None) -> "xarray.Dataset":
        """The result as the campaign's output dataset (needs xarray).

        Each output a variable of its CF attributes (``standard_name``, ``long_name``,
        ``units``, ``valid_range``, the terrain status' ``flag_values`` and
        ``flag_meanings``) and of the campaign's encoding (its dtype, fill value for NaN, zlib
        level 1 with the shuffle, chunks of 256 lines); ``longitude`` and ``latitude`` the
        coordinates of the others; dims ``(y, x)`` (lines, samples; ``x`` alone for one line,
        those of the DataArrays when the result is of DataArrays); ``Conventions = "CF-1.8"``.

        Parameters
        ----------
        time : datetime64, (lines,), optional
            The time of each scan line: a ``time`` coordinate along ``y``, named in the
            angles' ``coordinates`` as a campaign's output does.
        attrs : mapping, optional
            Global attributes added to ``Conventions``.
        """
        return to_dataset(self, time, attrs)  # type: ignore[arg-type]

    def to_netcdf(self, path: "os.PathLike[str] | str", time: object = None,
                  attrs: Optional[Mapping[str, object]] = None,
                  threads: Optional[int] = None) -> None:
        """Write the result to a NetCDF-4 file with the campaign's writer
        (:func:`geonav.write`)."""
        write(self, path, format="netcdf", time=time, attrs=attrs, threads=threads)

    def to_zarr(self, path: "os.PathLike[str] | str", time: object = None,
                attrs: Optional[Mapping[str, object]] = None,
                threads: Optional[int] = None) -> None:
        """Write the result to a Zarr v2 store with the campaign's writer
        (:func:`geonav.write`)."""
        write(self, path, format="zarr", time=time, attrs=attrs, threads=threads)


def add_dataset_methods(result_type: type) -> None:
    """Gives a result type (a named tuple of a table's fields) ``to_dataset``, ``to_netcdf``
    and ``to_zarr``."""
    for name in ("to_dataset", "to_netcdf", "to_zarr"):
        setattr(result_type, name, getattr(DatasetMethods, name))
