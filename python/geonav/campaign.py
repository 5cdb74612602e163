"""Geolocation campaigns: granule files in, CF geolocation files out, on a Dask cluster.

:func:`geolocate_files` geolocates each input granule (the layout of :mod:`geonav.granules`) in
one task of a ``dask.distributed`` cluster: a running scheduler given by its address, or a
``LocalCluster`` of worker processes on 127.0.0.1 started for the campaign. A task reads its
granule lazily, a block of scan lines at a time, geolocates each block with :func:`geonav.locate`
(the Sun from each line's time) and writes one output file, ``<input stem>_geo.nc`` in the output
directory: one variable per row of the table of outputs (:data:`OUTPUT_VARIABLES`, the table of
``docs/granules.md``: name, CF ``standard_name``, ``long_name``, ``units`` and ``valid_range``).

All are float32 on dims ``(y, x)``, zlib-compressed in chunks of whole scan lines, with
``_FillValue = -999`` where ``locate`` gives NaN (a line of sight that misses the Earth, a
spacecraft inside it); readers that apply the fill value (xarray does) get the NaN back. The
input's ``time`` is the coordinate of ``y``; the input's other variables on ``y`` and ``x`` are
carried through, and so are its global attributes, with ``Conventions = "CF-1.8"`` and a line
prepended to ``history``.

Files are written under a temporary name (``.<output name>.<random>.part``) and renamed when
complete, so a file with the output's name is always complete. A granule whose output exists is
skipped unless ``overwrite`` is set. The work of a granule depends on its input file alone
(the history line carries the campaign's start time, fixed before the tasks are sent), so a task
that Dask reruns after its worker died writes the same file; the temporary files of dead
attempts are removed when the campaign ends. A granule that cannot be read, or is not laid out as
documented, fails with a message naming the file and the reason; the others still complete.
"""

from __future__ import annotations

import datetime
import glob
import os
import sys
import time as _time
import uuid
from typing import Any, Dict, List, Optional, Sequence

import numpy as np

from ._schema import GROUND_COORDINATES, LOCATION_OUTPUTS
from .granules import GranuleError, PathLike, _short, open_granule
from .navigation import locate

__all__ = [
    "CampaignResult",
    "DEFAULT_CHUNK_LINES",
    "FILL_VALUE",
    "OUTPUT_VARIABLES",
    "default_workers",
    "geolocate_files",
    "geolocate_granule",
    "output_path",
]

DEFAULT_CHUNK_LINES = 256
# The fill value of every output (one for all, so that it stays a single number).
FILL_VALUE = np.float32(LOCATION_OUTPUTS[0].fill_value)
# zlib level of the outputs (with the shuffle filter): on a full granule level 1 makes files within
# a few per cent of level 4's size (26 against 25 MB, from 67 MB raw) in three quarters of the time.
_COMPRESSION_LEVEL = 1

# name, standard_name, units, valid_range of each output, from the table of outputs.
OUTPUT_VARIABLES = tuple(
    (variable.name, variable.standard_name, variable.units, variable.valid_range)
    for variable in LOCATION_OUTPUTS)
_INPUT_VARIABLES = ("time", "position", "velocity", "attitude", "view")
# Encoding keys carried from an input variable to its copy in the output.
_CARRIED_ENCODING = ("dtype", "_FillValue", "units", "calendar", "scale_factor", "add_offset")


def default_workers() -> int:
    """The number of cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def output_path(input_path: PathLike, out_dir: PathLike) -> str:
    """The output file of a granule: ``<out_dir>/<input name without extension>_geo.nc``."""
    stem = os.path.splitext(os.path.basename(os.fspath(input_path)))[0]
    return os.path.join(os.fspath(out_dir), stem + "_geo.nc")


def _temporary_path(path):
    directory, name = os.path.split(path)
    return os.path.join(directory, f".{name}.{uuid.uuid4().hex[:12]}.part")


def _read(ds, path, name, part=None):
    """Variable ``name``, all of it or the scan lines of the slice ``part``, as a numpy array."""
    try:
        return ds[name].values if part is None else ds[name].isel(y=part).values
    except Exception as exc:
        where = "" if part is None else f" (lines {part.start} to {part.stop - 1})"
        raise GranuleError(path, f"cannot read {name}{where}: {_short(exc)}") from exc


def _output_dataset(ds, location, history):
    import xarray as xr

    data = {variable.name: xr.Variable(("y", "x"), location[variable.name],
                                       variable.cf_attributes(("time",)))
            for variable in LOCATION_OUTPUTS}
    for name, var in ds.variables.items():
        if name in _INPUT_VARIABLES or name in data or not set(var.dims) <= {"y", "x"}:
            continue
        data[name] = xr.Variable(var.dims, var.values, var.attrs)
        data[name].encoding = {k: var.encoding[k] for k in _CARRIED_ENCODING if k in var.encoding}
    time = ds["time"].variable
    coords = {"time": xr.Variable(("y",), time.values, time.attrs)}
    coords["time"].encoding = {k: time.encoding[k] for k in _CARRIED_ENCODING if k in time.encoding}
    # The ground point's longitude and latitude are the coordinates of the angles.
    coords.update((name, data.pop(name)) for name in GROUND_COORDINATES)
    attrs = dict(ds.attrs)
    attrs["Conventions"] = "CF-1.8"
    previous = str(attrs.get("history", "")).strip()
    attrs["history"] = history + ("\n" + previous if previous else "")
    return xr.Dataset(data, coords=coords, attrs=attrs)


def geolocate_granule(input_path: str, out_path: str, chunk_lines: int = DEFAULT_CHUNK_LINES,
                      overwrite: bool = False, history: Optional[str] = None) -> Dict[str, Any]:
    """Geolocate one granule file into one CF output file (the task of a campaign).

    Parameters
    ----------
    input_path : str
        The granule (layout of :mod:`geonav.granules`).
    out_path : str
        The output file; written under a temporary name in its directory, renamed when complete.
    chunk_lines : int
        Scan lines read and geolocated at a time; also the chunk length of the output variables.
    overwrite : bool
        Redo a granule whose output exists (otherwise it is skipped).
    history : str, optional
        The line to prepend to the ``history`` attribute (default: this call's time and the input's
        name). A campaign fixes it before sending its tasks, so that a rerun writes the same file.

    Returns
    -------
    dict
        ``input``, ``output``, ``status`` ("done", "skipped" or "failed"), ``reason`` (why it
        failed, else ""), ``lines``, ``samples``, and the seconds spent reading
        (``read_seconds``), geolocating (``compute_seconds``) and writing (``write_seconds``).
        Failures are returned, not raised.
    """
    record: Dict[str, Any] = {
        "input": input_path, "output": out_path, "status": "done", "reason": "",
        "lines": 0, "samples": 0,
        "read_seconds": 0.0, "compute_seconds": 0.0, "write_seconds": 0.0,
    }
    if not overwrite and os.path.exists(out_path):
        record["status"] = "skipped"
        return record
    if history is None:
        history = f"{_utc_now()}: python3 -m geonav geolocate {os.path.basename(input_path)}"
    partial = None
    try:
        started = _time.perf_counter()
        ds = open_granule(input_path)
        try:
            lines, samples = ds.sizes["y"], ds.sizes["x"]
            view = _read(ds, input_path, "view")
            record["read_seconds"] += _time.perf_counter() - started
            # Filled by name, block by block; NaN (the fill value in the file) until then.
            location = {variable.name: np.full((lines, samples), np.nan, dtype=variable.dtype)
                        for variable in LOCATION_OUTPUTS}
            for first in range(0, lines, chunk_lines):
                block = slice(first, min(first + chunk_lines, lines))
                started = _time.perf_counter()
                state = [_read(ds, input_path, name, block)
                         for name in ("time", "position", "velocity", "attitude")]
                if np.isnat(state[0]).any():
                    bad = block.start + int(np.flatnonzero(np.isnat(state[0]))[0])
                    raise GranuleError(input_path, f"time is missing at line {bad}")
                record["read_seconds"] += _time.perf_counter() - started
                started = _time.perf_counter()
                result = locate(state[1], state[2], state[3], view, time=state[0])
                for variable in LOCATION_OUTPUTS:
                    location[variable.name][block] = getattr(result, variable.field)
                record["compute_seconds"] += _time.perf_counter() - started
            started = _time.perf_counter()
            output = _output_dataset(ds, location, history)
        finally:
            ds.close()
        chunks = (min(chunk_lines, lines), samples)
        encoding = {
            variable.name: {"dtype": variable.dtype.name, "zlib": True,
                            "complevel": _COMPRESSION_LEVEL, "shuffle": True,
                            "_FillValue": variable.dtype.type(variable.fill_value),
                            "chunksizes": chunks}
            for variable in LOCATION_OUTPUTS
        }
        partial = _temporary_path(out_path)
        try:
            output.to_netcdf(partial, format="NETCDF4", engine="netcdf4", encoding=encoding)
        except Exception as exc:
            raise GranuleError(input_path, f"cannot write {out_path}: {_short(exc)}") from exc
        os.replace(partial, out_path)
        partial = None
        record["write_seconds"] = _time.perf_counter() - started
        record["lines"], record["samples"] = lines, lines * samples
    except GranuleError as exc:
        record["status"], record["reason"] = "failed", str(exc)
    except Exception as exc:  # anything else is reported against the input, never lost
        record["status"] = "failed"
        record["reason"] = f"{input_path}: {type(exc).__name__}: {exc}"
    finally:
        if partial is not None and os.path.exists(partial):
            os.remove(partial)
    return record


def _utc_now():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


class CampaignResult:
    """What a campaign did: one record per granule (see :func:`geolocate_granule`), in input order.

    ``done`` (geolocated now), ``skipped`` (output already there) and ``failed`` are lists of
    records; ``seconds`` is the wall time from sending the tasks to the last result;
    ``samples_per_second`` counts the samples geolocated now over that time.
    """

    def __init__(self, records: List[Dict[str, Any]], seconds: float) -> None:
        self.records = records
        self.seconds = seconds

    def _with(self, status):
        return [r for r in self.records if r["status"] == status]

    @property
    def done(self):
        return self._with("done")

    @property
    def skipped(self):
        return self._with("skipped")

    @property
    def failed(self):
        return self._with("failed")

    @property
    def samples(self):
        return sum(r["samples"] for r in self.done)

    @property
    def samples_per_second(self):
        return self.samples / self.seconds if self.seconds > 0 else 0.0

    @property
    def ok(self):
        return not self.failed

    def summary(self):
        """One line: granules done (of which skipped), failed, samples and samples per second."""
        return (
            f"{len(self.done) + len(self.skipped)} granules done ({len(self.skipped)} skipped), "
            f"{len(self.failed)} failed; {self.samples:,} samples in {self.seconds:.2f} s, "
            f"{self.samples_per_second:,.0f} samples/s"
        )


class _Progress:
    """A progress bar on a terminal, rewritten in place; silent elsewhere unless forced."""

    def __init__(self, total, enabled, stream=sys.stderr):
        self.total, self.stream = total, stream
        self.enabled = stream.isatty() if enabled is None else bool(enabled)
        self.started = _time.perf_counter()

    def show(self, finished, failed):
        if not self.enabled:
            return
        width = 30
        filled = width * finished // max(self.total, 1)
        elapsed = _time.perf_counter() - self.started
        self.stream.write(
            f"\rgeolocate [{'#' * filled}{'.' * (width - filled)}] {finished}/{self.total}"
            f" granules, {failed} failed, {elapsed:.0f} s"
        )
        self.stream.flush()

    def close(self):
        if self.enabled:
            self.stream.write("\n")
            self.stream.flush()


def _local_cluster(workers):
    from distributed import LocalCluster

    return LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
        dashboard_address=None, scheduler_port=0,
    )


def geolocate_files(inputs: Sequence[PathLike], out_dir: PathLike, *,
                    scheduler: Optional[str] = None, workers: Optional[int] = None,
                    chunk_lines: int = DEFAULT_CHUNK_LINES, overwrite: bool = False,
                    progress: Optional[bool] = None, client: Any = None,
                    timeout: Optional[float] = None) -> CampaignResult:
    """Geolocate granule files on a Dask cluster, one CF output file per granule.

    Parameters
    ----------
    inputs : sequence of str or os.PathLike
        Granule files (layout of :mod:`geonav.granules`). Their output names must differ.
    out_dir : str or os.PathLike
        Directory of the outputs (created if missing); each is named after its input
        (:func:`output_path`).
    scheduler : str, optional
        Address of a running ``dask.distributed`` scheduler, whose workers see the same files
        and import geonav. Default: a ``LocalCluster`` for the campaign.
    workers : int, optional
        Worker processes of the local cluster (one thread each); default the cores.
    chunk_lines : int
        Scan lines read and geolocated at a time.
    overwrite : bool
        Redo granules whose output exists (otherwise they are skipped).
    progress : bool, optional
        Show a progress bar on standard error (default: when it is a terminal).
    client : distributed.Client, optional
        Use this client instead of ``scheduler``/``workers``.
    timeout : float, optional
        Seconds to wait for the last granule (default: no limit); then ``TimeoutError``.

    Returns
    -------
    CampaignResult
        Failures are in ``result.failed``, each with its reason; nothing is raised for a granule.

    Raises
    ------
    ValueError
        For arguments that cannot make a campaign (no inputs, two inputs with one output name,
        ``workers`` or ``chunk_lines`` below 1, both ``scheduler`` and ``workers``).
    OSError
        When the output directory cannot be made.
    ConnectionError
        When the scheduler cannot be reached (within ``distributed.comm.timeouts.connect``).
    TimeoutError
        When ``timeout`` passes before the last granule is done (the outputs finished by then
        are complete, the others absent).
    """
    inputs = [os.path.abspath(os.fspath(p)) for p in inputs]
    if not inputs:
        raise ValueError("no input granules")
    if chunk_lines < 1:
        raise ValueError(f"chunk_lines must be at least 1, got {chunk_lines}")
    if workers is not None and workers < 1:
        raise ValueError(f"workers must be at least 1, got {workers}")
    if scheduler is not None and workers is not None:
        raise ValueError("give either a scheduler address or a number of local workers, not both")
    out_dir = os.path.abspath(os.fspath(out_dir))
    outputs = [output_path(p, out_dir) for p in inputs]
    seen: Dict[str, PathLike] = {}
    for source, target in zip(inputs, outputs):
        if target in seen:
            raise ValueError(f"{seen[target]} and {source} would both write {target}")
        seen[target] = source
    try:
        os.makedirs(out_dir, exist_ok=True)
    except OSError as exc:
        raise OSError(exc.errno, f"cannot make the output directory {out_dir}: "
                                 f"{exc.strerror or exc}") from exc

    from distributed import Client, wait

    cluster = None
    own_client = client is None
    if own_client:
        if scheduler is None:
            cluster = _local_cluster(workers or default_workers())
            client = Client(cluster)
        else:
            try:  # within distributed.comm.timeouts.connect (30 s unless configured)
                client = Client(scheduler)
            except (OSError, TimeoutError) as exc:
                raise ConnectionError(f"cannot reach the scheduler at {scheduler}: {exc}") from exc
    try:
        stamp = _utc_now()
        campaign = uuid.uuid4().hex[:8]
        started = _time.perf_counter()
        futures = {}
        for index, (source, target) in enumerate(zip(inputs, outputs)):
            history = f"{stamp}: python3 -m geonav geolocate {os.path.basename(source)}"
            future = client.submit(
                geolocate_granule, source, target, chunk_lines, overwrite, history,
                key=f"geonav-granule-{campaign}-{index}",
            )
            futures[future] = index
        records: List[Any] = [None] * len(inputs)
        bar = _Progress(len(inputs), progress)
        finished = failed = 0
        for future in _completed(futures, timeout, wait):
            index = futures[future]
            try:
                record = future.result()
            except Exception as exc:  # e.g. the workers running it kept dying
                record = {
                    "input": inputs[index], "output": outputs[index], "status": "failed",
                    "reason": f"{inputs[index]}: {type(exc).__name__}: {exc}",
                    "lines": 0, "samples": 0,
                    "read_seconds": 0.0, "compute_seconds": 0.0, "write_seconds": 0.0,
                }
            records[index] = record
            finished += 1
            failed += record["status"] == "failed"
            bar.show(finished, failed)
        seconds = _time.perf_counter() - started
        bar.close()
    finally:
        if own_client:
            client.close()
            if cluster is not None:
                cluster.close()
        _remove_partial_files(outputs)
    return CampaignResult(records, seconds)


def _completed(futures, timeout, wait):
    """The futures as they finish; TimeoutError when ``timeout`` seconds pass before the last."""
    deadline = None if timeout is None else _time.monotonic() + timeout
    pending = set(futures)
    while pending:
        remaining = None if deadline is None else max(deadline - _time.monotonic(), 0.0)
        try:
            done, pending = wait(pending, timeout=remaining, return_when="FIRST_COMPLETED")
        except TimeoutError:
            raise TimeoutError(f"{len(pending)} granules not done after {timeout} s") from None
        yield from done


def _remove_partial_files(outputs):
    """Remove the temporary files of attempts that did not finish (their worker died, or the
    campaign was interrupted): only complete files keep an output's name."""
    for target in outputs:
        directory, name = os.path.split(target)
        for stale in glob.glob(os.path.join(directory, glob.escape(f".{name}.") + "*.part")):
            try:
                os.remove(stale)
            except FileNotFoundError:
                pass
