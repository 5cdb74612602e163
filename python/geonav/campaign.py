"""Geolocation campaigns: granule files in, CF geolocation files out, on a Dask cluster.

:func:`geolocate_files` geolocates each input granule (the layout of :mod:`geonav.granules`) in
one task of a ``dask.distributed`` cluster: a running scheduler given by its address, or a
``LocalCluster`` of worker processes on 127.0.0.1 started for the campaign. A task reads its
granule lazily, a block of scan lines at a time, geolocates each block with :func:`geonav.locate`
(the Sun from each line's time) and writes one output file, ``<input stem>_geo.nc`` in the output
directory: one variable per row of the table of outputs (``geonav._schema.LOCATION_OUTPUTS``, the table of
``docs/granules.md``: name, CF ``standard_name``, ``long_name``, ``units`` and ``valid_range``).

All are float32 on dims ``(y, x)``, zlib-compressed in chunks of whole scan lines, with
``_FillValue = -999`` where ``locate`` gives NaN (a line of sight that misses the Earth, a
spacecraft inside it); readers that apply the fill value (xarray does) get the NaN back. The
input's ``time`` is the coordinate of ``y``; the input's other variables on ``y`` and ``x`` are
carried through, and so are its global attributes, with ``Conventions = "CF-1.8"`` and a line
prepended to ``history``. A task runs on the cores its worker may take (on a local cluster, the
cores shared among its workers): it geolocates its blocks and compresses the chunks of its output
on that many threads, the results and the file being those of a single-threaded task. With
``output_format="zarr"`` each output is instead a Zarr v2 store, ``<input stem>_geo.zarr``: the
same variables, CF attributes, chunks and ``_FillValue``, compressed losslessly with Blosc (lz4
and the byte shuffle, about a tenth of zlib's time), with consolidated metadata; its finishing
mark is among the root group's attributes, and it follows every rule below as a file does.

Files are written under a temporary name that carries the campaign's identity
(``.<output name>.<run>.<random>.part``, ``<run>`` the process id, its start time, a mark of the
machine, whether the workers are the campaign's own, and a random token), marked as
finished (the global attributes ``geonav_input``, the input's absolute path, and
``geonav_version``, written last) and then renamed. A granule is skipped, unless ``overwrite`` is
set, only when a file of its output's name carries the mark for this input and this version; an
output file of another input, or a file geonav did not finish, is never replaced without
``overwrite`` (the granule fails, saying so), and an output name that is also one of the inputs
is refused before any work. The work of a granule depends on its input file alone (the history
line carries the campaign's start time, fixed before the tasks are sent), so a task that Dask
reruns after its worker died writes the same file; the temporary files of this campaign's dead
attempts are removed when it ends. So are the temporaries of its outputs that no live campaign
owns: those of a campaign of this machine that has ended (its process gone, or its id taken by a
process started at another time) when its workers were its own local cluster, which end with it;
and any other's once nothing in it has changed for longer than ``task_timeout`` (no task still
writes it then). The temporaries of a live campaign are left alone, however old; the result
lists each removal (``CampaignResult.removed``) and the command prints one line for it. A granule
that cannot be read, is not laid out as documented, is not a regular file, or takes longer than
the time limit of a granule fails with a message naming the file and the reason; the others
still complete.

With a DEM (``dem``, and ``geoid`` for heights above the geoid), each block is geolocated with
``locate(..., dem=)`` on the terrain, and the output gains ``height`` (float32, metres above the
ellipsoid, ``_FillValue = -99999``) and ``status`` (int8, a CF flag variable with
``flag_values`` and ``flag_meanings``), from the table of terrain outputs. The DEM is read once
in the calling process, to refuse a bad file before any work, and once in each worker process:
the tasks carry its file names, not its heights. The output's global attributes ``geonav_dem``
and ``geonav_geoid`` name the files, and a finished output made on other ground (or on none)
is redone, not skipped.

A granule that names ancillary files for its orbit and attitude (``orbit_file``,
``attitude_file``: see :mod:`geonav.granules`) has them recorded in its output's global attribute
``geonav_ancillary``: a JSON list of each file's name, size, modification time and SHA-256. A
finished output made from other files, or from other contents of them, is redone, not skipped.
Each worker process reads each file once (again only when it changes).

The local cluster's scheduler and workers listen on 127.0.0.1 only, and no HTTP server runs
unless a dashboard address is given. When :func:`geolocate_files` returns, every process it
started has ended. Its workers are started as Python starts processes, by running the main
script again: a script calls it under ``if __name__ == "__main__":``, and a call outside the
guard is refused at once, naming its line, instead of starting workers without end.
"""

from __future__ import annotations

import contextlib
import datetime
import errno
import functools
import logging
import os
import json
import re
import shutil
import signal
import stat
import sys
import tempfile
import threading
import time as _time
import uuid
from typing import Any, Dict, List, Optional, Sequence

import numpy as np

from . import _writers
from ._schema import GROUND_COORDINATES, LOCATION_OUTPUTS, TERRAIN_OUTPUTS
from .granules import GranuleError, PathLike, _short, open_granule
from .navigation import locate
from .terrain import Dem

_log = logging.getLogger("geonav.campaign")

__all__ = [
    "CampaignResult",
    "DEFAULT_CHUNK_LINES",
    "DEFAULT_CONNECT_TIMEOUT",
    "DEFAULT_TASK_TIMEOUT",
    "FILL_VALUE",
    "FORMATS",
    "default_workers",
    "geolocate_files",
    "geolocate_granule",
    "output_path",
    "task_threads",
]

DEFAULT_CHUNK_LINES = 256
# Seconds one granule may take before it is reported as failed and its worker restarted: a full
# granule takes about 2 s on one core, so only a task that is stuck reaches it.
DEFAULT_TASK_TIMEOUT = 3600.0
# Seconds to keep trying to reach a running scheduler.
DEFAULT_CONNECT_TIMEOUT = 30.0
# The global attributes that mark an output as finished, written last before the rename.
_MARK_INPUT = "geonav_input"
_MARK_VERSION = "geonav_version"
# The global attributes that name the ground of an output made on a DEM.
_MARK_DEM = "geonav_dem"
_MARK_GEOID = "geonav_geoid"
# The global attribute that records the ancillary files an output was made from.
_MARK_ANCILLARY = "geonav_ancillary"
# The fill value of every output (one for all, so that it stays a single number).
FILL_VALUE = np.float32(LOCATION_OUTPUTS[0].fill_value)
# zlib level of the outputs (with the shuffle filter): on a full granule level 1 makes files within
# a few per cent of level 4's size (26 against 25 MB, from 67 MB raw) in three quarters of the time.
_COMPRESSION_LEVEL = 1

_INPUT_VARIABLES = ("time", "position", "velocity", "attitude", "view")
# Encoding keys carried from an input variable to its copy in the output.
_CARRIED_ENCODING = ("dtype", "_FillValue", "units", "calendar", "scale_factor", "add_offset")


def default_workers(granules: Optional[int] = None) -> int:
    """The number of cores this process may run on; no more than ``granules`` when given."""
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    return cores if granules is None else max(1, min(cores, granules))


# The output formats and the extension of each one's outputs.
FORMATS = {"netcdf": ".nc", "zarr": ".zarr"}


def _check_format(output_format):
    if output_format not in FORMATS:
        raise ValueError(f"output format must be one of {', '.join(FORMATS)}, "
                         f"got {output_format!r}")


def output_path(input_path: PathLike, out_dir: PathLike, output_format: str = "netcdf") -> str:
    """The output of a granule: ``<out_dir>/<input name without extension>_geo.nc``, or
    ``_geo.zarr`` (a directory) for the Zarr format."""
    _check_format(output_format)
    stem = os.path.splitext(os.path.basename(os.fspath(input_path)))[0]
    return os.path.join(os.fspath(out_dir), stem + "_geo" + FORMATS[output_format])


def _remove_path(path):
    """Remove a file, or a directory tree (a Zarr store's temporary)."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    else:
        with contextlib.suppress(FileNotFoundError):
            os.remove(path)


def task_threads(workers: int) -> int:
    """Threads of a task on each of ``workers`` worker processes on this machine: the cores
    shared among them, at least one, and no more than the writers' own default (their
    compression gains little beyond it)."""
    return max(1, min(_writers.default_threads(), default_workers() // max(workers, 1)))


# A campaign's identity in its temporary names: ``<pid>-<start>-<machine>-<kind><token>``, the
# process id, its start time (centiseconds since the Unix epoch), a mark of the machine and the
# process namespace (8 hex digits), ``L`` when the campaign's workers are its own local cluster
# (they end with it) or ``S`` when they belong to a scheduler (they may outlive it), and a random
# token. A process id is reused once its process ends; the start time tells the new one apart.
_RUN = re.compile(r"^(\d+)-(\d+)-([0-9a-f]{8})-([LS])[0-9a-f]{8}$")
_THIS_PROCESS: Dict[int, str] = {}


@functools.lru_cache(maxsize=None)
def _machine():
    """8 hex digits naming this machine's boot and process namespace: two processes with one
    mark see the same process ids."""
    import hashlib
    import socket

    parts = [socket.gethostname(), "", ""]
    with contextlib.suppress(OSError):
        with open("/proc/sys/kernel/random/boot_id", encoding="ascii") as f:
            parts[1] = f.read().strip()
    with contextlib.suppress(OSError):
        parts[2] = os.readlink("/proc/self/ns/pid")
    return hashlib.sha1("\0".join(parts).encode()).hexdigest()[:8]


def _started(pid):
    """The start time of process ``pid``, centiseconds since the Unix epoch; None when there is no
    such process, -1 when it cannot be known."""
    import psutil

    try:
        return int(round(psutil.Process(pid).create_time() * 100))
    except psutil.NoSuchProcess:
        return None
    except psutil.Error:
        return -1


def _run_identity(local=False):
    """The identity of a campaign in its temporary file names (see ``_RUN``)."""
    pid = os.getpid()
    if pid not in _THIS_PROCESS:  # a forked child is a process of its own
        _THIS_PROCESS.clear()
        _THIS_PROCESS[pid] = f"{pid}-{_started(pid)}-{_machine()}"
    return f"{_THIS_PROCESS[pid]}-{'L' if local else 'S'}{uuid.uuid4().hex[:8]}"


def _newest_change(path):
    """The latest modification time of a file, or of a directory and everything in it."""
    newest = os.lstat(path).st_mtime
    if os.path.isdir(path) and not os.path.islink(path):
        for directory, subdirectories, files in os.walk(path):
            for name in subdirectories + files:
                with contextlib.suppress(OSError):
                    newest = max(newest, os.lstat(os.path.join(directory, name)).st_mtime)
    return newest


def _abandoned(run, path, task_timeout):
    """Why the temporary ``path`` of campaign ``run`` belongs to no live campaign, or None.

    A campaign of this machine whose process has ended (its id gone, or taken by a process
    started at another time) and whose workers were its own has left it for good. Any other's
    (a live campaign's is kept however old) is taken for left once nothing in it has changed
    for longer than ``task_timeout``, the time a granule's task may take: no task still writes
    it then."""
    owner = _RUN.match(run)
    if owner is not None and owner.group(3) == _machine():
        pid, started = int(owner.group(1)), int(owner.group(2))
        now_started = _started(pid)
        if now_started is not None and (now_started == -1 or abs(now_started - started) <= 1):
            return None
        if owner.group(4) == "L":
            return f"its campaign, process {pid}, has ended"
    if task_timeout is None:
        return None
    try:
        idle = _time.time() - _newest_change(path)
    except OSError:
        return None
    if idle > task_timeout:
        return (f"unchanged for {idle:.0f} s, longer than the time limit of a granule "
                f"({task_timeout:g} s)")
    return None


def _temporary_path(path, run):
    directory, name = os.path.split(path)
    return os.path.join(directory, f".{name}.{run}.{uuid.uuid4().hex[:12]}.part")


def _temporary_run(entry):
    """(output name, run) of a temporary file name, or None for any other name."""
    if not (entry.startswith(".") and entry.endswith(".part")):
        return None
    parts = entry[1:-len(".part")].rsplit(".", 2)
    if len(parts) != 3:
        return None
    return parts[0], parts[1]


def _version():
    from ._version import __version__

    return __version__


def _zarr_finished_by(path):
    """(input, version) in the finishing mark of a Zarr store: the root group's attributes in its
    consolidated metadata, which is written after every chunk; None without it."""
    try:
        with open(os.path.join(path, ".zmetadata"), encoding="utf-8") as f:
            attrs = json.load(f)["metadata"][".zattrs"]
        return str(attrs[_MARK_INPUT]), str(attrs[_MARK_VERSION])
    except (OSError, ValueError, KeyError, TypeError):
        return None


def _finished_by(path):
    """(input, version) in the finishing mark of an output file (or Zarr store: a directory);
    None when it carries none, is not a regular file or store or cannot be read;
    FileNotFoundError when there is nothing."""
    import netCDF4

    mode = os.stat(path).st_mode
    if stat.S_ISDIR(mode):
        return _zarr_finished_by(path)
    if not stat.S_ISREG(mode):
        return None
    try:
        with _hdf5_quiet(), netCDF4.Dataset(path, "r") as ds:
            names = ds.ncattrs()
            if _MARK_INPUT not in names or _MARK_VERSION not in names:
                return None
            return str(ds.getncattr(_MARK_INPUT)), str(ds.getncattr(_MARK_VERSION))
    except OSError as exc:
        if isinstance(exc, FileNotFoundError):
            raise
        return None
    except Exception:
        return None


def _existing_output(input_path, out_path):
    """What is under an output's name: "absent", "done" (finished from this input by this
    version), "older" (finished from this input by another version), or a reason not to
    replace it."""
    try:
        mark = _finished_by(out_path)
    except FileNotFoundError:
        return "absent"
    if mark is None:
        return (f"{out_path} exists and is not a finished geolocation output; "
                "it is left as it is (overwrite replaces it)")
    source, version = mark
    if source != input_path:
        return (f"{out_path} holds the output of {source}; it is left as it is "
                "(overwrite replaces it)")
    return "done" if version == _version() else "older"


# HDF5 prints its error stack to the process's standard error from whichever thread meets the
# error; a write is serialised behind HDF5's own lock anyway, so the campaign holds this lock
# while it sends the descriptor to a file of its own, then logs what was printed.
_STDERR_LOCK = threading.Lock()
_HDF5_LINE = re.compile(r"^(HDF5-DIAG:|\s+#\d{3}:|\s+major:|\s+minor:|, filename = )")
_ERRNO = re.compile(r"errno = (\d+)")


class _Captured:
    text = ""

    def errno(self):
        """The first errno HDF5 reported, or None."""
        found = _ERRNO.search(self.text)
        return int(found.group(1)) if found else None


@contextlib.contextmanager
def _hdf5_quiet():
    """Keep HDF5's diagnostics off standard error: they go to this module's log at debug level;
    anything else printed meanwhile is passed on."""
    captured = _Captured()
    with _STDERR_LOCK:
        try:
            sink = tempfile.TemporaryFile(mode="w+b")
        except OSError:  # nowhere to put them: leave standard error as it is
            yield captured
            return
        with sink:
            sys.stderr.flush()
            saved = os.dup(2)
            os.dup2(sink.fileno(), 2)
            try:
                yield captured
            finally:
                sys.stderr.flush()
                os.dup2(saved, 2)
                os.close(saved)
                sink.seek(0)
                captured.text = sink.read().decode("utf-8", "replace")
    if captured.text:
        kept = [line for line in captured.text.splitlines(True) if not _HDF5_LINE.match(line)]
        if len(kept) < len(captured.text.splitlines()):
            _log.debug("HDF5 diagnostics:\n%s", captured.text)
        if kept:
            sys.stderr.write("".join(kept))
            sys.stderr.flush()


def _release(partial):
    """Let go of a file that a failed write left open: close it in xarray's cache of open files,
    then point any descriptor still on it at /dev/null, so that its space is freed when it is
    removed and no later write lands in it."""
    try:
        from xarray.backends.file_manager import FILE_CACHE

        for key in list(FILE_CACHE.keys()):
            if partial in key[1]:
                handle = FILE_CACHE.pop(key, None)
                if handle is not None:
                    with contextlib.suppress(Exception):
                        handle.close()
    except Exception:  # pragma: no cover - a layout of xarray without the cache
        pass
    fds = "/proc/self/fd"
    if not os.path.isdir(fds):
        return
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target in (partial, partial + " (deleted)"):
            null = os.open(os.devnull, os.O_RDWR)
            try:
                os.dup2(null, int(fd))
            finally:
                os.close(null)


def _write_output(output, partial, encoding, input_path, out_path, output_format="netcdf",
                  threads=1):
    """Write the output dataset under ``partial``, mark it finished (the attributes naming its
    input and this version, last) and rename it to ``out_path``; GranuleError with the reason in
    one line when it fails. The chunks are compressed on ``threads`` threads: the file is the
    one ``to_netcdf`` writes with ``encoding`` whatever their number; a Zarr store has the same
    variables, attributes, chunks and fill values, compressed with Blosc."""
    description = _writers.dataset_variables(output, encoding)
    mark = {_MARK_INPUT: input_path, _MARK_VERSION: _version()}
    write = _writers.write_zarr if output_format == "zarr" else _writers.write_netcdf
    with _hdf5_quiet() as captured:
        try:
            write(out_path, **description, threads=max(threads, 1) if output_format == "zarr"
                  else threads, temporary=partial, final_attrs=mark)
            failure = None
        except Exception as exc:
            failure = exc
            _release(partial)  # closing it may report the error again: kept quiet too
    if failure is None:
        return
    # netCDF says "HDF error" whatever the cause; HDF5 names the errno only when its diagnostics
    # are printed in this thread. Otherwise a write of the file system's own says what it is.
    code = captured.errno() or _write_errno(os.path.dirname(partial)) \
        or getattr(failure, "errno", None)
    if code and code > 0:
        words = os.strerror(code)
        words = words[:1].lower() + words[1:]
        raise GranuleError(input_path, f"{words} (writing {out_path})") from failure
    raise GranuleError(input_path, f"cannot write {out_path}: {_short(failure)}") from failure


# Bytes a probe writes to learn why a write failed: more than a chunk of an output's lines.
_PROBE_BYTES = 1 << 20


def _write_errno(directory):
    """The errno of writing and syncing ``_PROBE_BYTES`` to a new file in ``directory`` (the
    file removed), or None when that works."""
    probe = os.path.join(directory, f".geonav-probe.{_run_identity()}")
    try:
        fd = os.open(probe, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o600)
    except OSError as exc:
        return exc.errno
    try:
        block = memoryview(bytes(_PROBE_BYTES))
        while block:
            block = block[os.write(fd, block):]
        os.fsync(fd)
        return None
    except OSError as exc:
        return exc.errno
    finally:
        os.close(fd)
        with contextlib.suppress(OSError):
            os.remove(probe)


def _not_regular(path):
    """Why ``path`` (after following symbolic links) is not a regular file, or None."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return "no such file"
    except OSError as exc:
        return exc.strerror or str(exc)
    if stat.S_ISREG(mode):
        return None
    kinds = [(stat.S_ISDIR, "a directory"), (stat.S_ISFIFO, "a FIFO"),
             (stat.S_ISCHR, "a character device"), (stat.S_ISBLK, "a block device"),
             (stat.S_ISSOCK, "a socket")]
    kind = next((name for test, name in kinds if test(mode)), "not a plain file")
    return f"not a regular file ({kind})"


# The granules this worker process is running, by campaign: (run, input) -> time.time() at start.
_RUNNING: Dict[Any, float] = {}


def _running_for(run):
    """Seconds each granule of campaign ``run`` has been running in this process (run on the
    workers by the campaign to enforce the time limit of a granule)."""
    now = _time.time()
    return {source: now - started for (owner, source), started in list(_RUNNING.items())
            if owner == run}


def _read(ds, path, name, part=None):
    """Variable ``name``, all of it or the scan lines of the slice ``part``, as a numpy array."""
    try:
        return ds[name].values if part is None else ds[name].isel(y=part).values
    except Exception as exc:
        where = "" if part is None else f" (lines {part.start} to {part.stop - 1})"
        raise GranuleError(path, f"cannot read {name}{where}: {_short(exc)}") from exc


def _outputs(dem):
    """The output variables of a geolocation: the six, and on a DEM the terrain's two."""
    return LOCATION_OUTPUTS + (TERRAIN_OUTPUTS if dem is not None else ())


def _ground(dem):
    """The global attributes naming the ground of an output: its DEM's and geoid's files."""
    if dem is None:
        return {}
    path, geoid = dem.files()
    return {_MARK_DEM: path, _MARK_GEOID: geoid or ""}


def _on_other_ground(out_path, dem):
    """Whether a finished output was made on another DEM (or geoid), or on none, than ``dem``."""
    import netCDF4

    try:
        if os.path.isdir(out_path):  # a Zarr store: its root attributes, consolidated
            with open(os.path.join(out_path, ".zmetadata"), encoding="utf-8") as f:
                attrs = json.load(f)["metadata"][".zattrs"]
            made = {name: str(attrs[name]) for name in (_MARK_DEM, _MARK_GEOID) if name in attrs}
        else:
            with _hdf5_quiet(), netCDF4.Dataset(out_path, "r") as ds:
                made = {name: str(ds.getncattr(name)) for name in (_MARK_DEM, _MARK_GEOID)
                        if name in ds.ncattrs()}
    except Exception:
        return True
    return made != _ground(dem)


# Checksums of the ancillary files this process has hashed: (path, size, mtime) -> SHA-256.
_CHECKSUMS: Dict[Any, str] = {}


def _checksum(path, info):
    import hashlib

    key = (path, info.st_size, info.st_mtime_ns)
    if key not in _CHECKSUMS:
        digest = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        _CHECKSUMS[key] = digest.hexdigest()
    return _CHECKSUMS[key]


def _ancillary_mark(input_path):
    """The ancillary files a granule names, as its output records them: a JSON list of each
    file's name, size, modification time (UTC) and SHA-256; "" for a granule that names none.
    A file that cannot be read is recorded without its size and checksum (the granule then
    fails, saying why)."""
    from .granules import ancillary_files

    files = []
    with _hdf5_quiet():
        named = ancillary_files(input_path)
    for path in named:
        entry: Dict[str, Any] = {"name": path}
        try:
            info = os.stat(path)
            entry["size"] = info.st_size
            entry["mtime"] = datetime.datetime.fromtimestamp(
                info.st_mtime_ns // 1000 / 1e6, datetime.timezone.utc).isoformat()
            entry["sha256"] = _checksum(path, info)
        except OSError:
            pass
        files.append(entry)
    return json.dumps(files, sort_keys=True) if files else ""


def _on_other_ancillary(out_path, mark):
    """Whether a finished output was made from other ancillary files (or other contents of
    them) than ``mark`` records."""
    import netCDF4

    try:
        if os.path.isdir(out_path):
            with open(os.path.join(out_path, ".zmetadata"), encoding="utf-8") as f:
                made = str(json.load(f)["metadata"][".zattrs"].get(_MARK_ANCILLARY, ""))
        else:
            with _hdf5_quiet(), netCDF4.Dataset(out_path, "r") as ds:
                made = str(ds.getncattr(_MARK_ANCILLARY)) if _MARK_ANCILLARY in ds.ncattrs() \
                    else ""
    except Exception:
        return True
    return made != mark


def _output_dataset(ds, location, history, dem=None):
    import xarray as xr

    data = {variable.name: xr.Variable(("y", "x"), location[variable.name],
                                       variable.cf_attributes(("time",)))
            for variable in _outputs(dem)}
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
    attrs.update(_ground(dem))
    previous = str(attrs.get("history", "")).strip()
    attrs["history"] = history + ("\n" + previous if previous else "")
    return xr.Dataset(data, coords=coords, attrs=attrs)


def geolocate_granule(input_path: str, out_path: str, chunk_lines: int = DEFAULT_CHUNK_LINES,
                      overwrite: bool = False, history: Optional[str] = None,
                      run: Optional[str] = None, output_format: str = "netcdf",
                      threads: int = 1, dem: Optional[Dem] = None) -> Dict[str, Any]:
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
        Redo a granule whose output exists. Otherwise a granule is skipped when its output is
        finished (marked as made from this input by this version of geonav), redone when it was
        made from this input by another version, and failed, the file left alone, when a file of
        that name is anything else. A name that no output of ``output_format`` can take (a file
        or a plain directory for a Zarr store, a directory for a NetCDF file) fails the granule
        at once, before it is read, with ``overwrite`` or without.
    history : str, optional
        The line to prepend to the ``history`` attribute (default: this call's time and the input's
        name). A campaign fixes it before sending its tasks, so that a rerun writes the same file.
    run : str, optional
        The identity of the campaign, carried by the temporary file's name (default: this
        process's own), so that a campaign removes only its own temporary files.
    output_format : {"netcdf", "zarr"}
        NetCDF-4 (zlib level 1 with the shuffle), or a Zarr v2 store (Blosc lz4 with the
        shuffle, consolidated metadata, the finishing mark among the root group's attributes);
        both lossless, with the same variables, attributes and fill values.
    threads : int
        Threads of the task: geolocating each block (``locate``'s ``workers``) and compressing
        the output's chunks (any number gives the same output; 0: one thread, and the netCDF
        library writes every chunk itself).
    dem : geonav.Dem, optional
        Geolocate on this ground (a Dem read from files, :meth:`geonav.Dem.from_file`): the
        output gains ``height`` and ``status``. An output finished on other ground is redone.

    Returns
    -------
    dict
        ``input``, ``output``, ``status`` ("done", "skipped" or "failed"), ``reason`` (why it
        failed, else: the file, then why), ``lines``, ``samples``, and the seconds spent reading
        (``read_seconds``), geolocating (``compute_seconds``) and writing (``write_seconds``).
        Failures are returned, not raised.
    """
    record: Dict[str, Any] = {
        "input": input_path, "output": out_path, "status": "done", "reason": "",
        "lines": 0, "samples": 0,
        "read_seconds": 0.0, "compute_seconds": 0.0, "write_seconds": 0.0,
    }
    if run is None:
        run = _run_identity()
    if history is None:
        history = f"{_utc_now()}: python3 -m geonav geolocate {os.path.basename(input_path)}"
    partial = None
    _RUNNING[(run, input_path)] = _time.time()
    try:
        refusal = _writers.replace_refusal(out_path, output_format)
        if refusal is not None:  # before any work: no output could take that name
            raise GranuleError(input_path, f"{refusal}; it is left as it is, even with overwrite "
                                           "(remove it, or write to another directory)")
        ancillary = _ancillary_mark(input_path)
        if not overwrite:
            existing = _existing_output(input_path, out_path)
            if existing == "done" and _on_other_ground(out_path, dem):
                existing = "older"
            if existing == "done" and _on_other_ancillary(out_path, ancillary):
                existing = "older"
            if existing == "done":
                record["status"] = "skipped"
                return record
            if existing not in ("absent", "older"):
                raise GranuleError(input_path, existing)
        started = _time.perf_counter()
        refused = _not_regular(input_path)  # a FIFO or a device would block the open
        if refused is not None:
            raise GranuleError(input_path, refused)
        ds = open_granule(input_path)
        try:
            lines, samples = ds.sizes["y"], ds.sizes["x"]
            view = _read(ds, input_path, "view")
            record["read_seconds"] += _time.perf_counter() - started
            # Filled by name, block by block; NaN (the fill value in the file) until then.
            location = {variable.name: np.full((lines, samples), np.nan if
                                               variable.dtype.kind == "f" else
                                               variable.fill_value, dtype=variable.dtype)
                        for variable in _outputs(dem)}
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
                result = locate(state[1], state[2], state[3], view, time=state[0], dem=dem,
                                workers=max(threads, 1))
                for variable in _outputs(dem):
                    location[variable.name][block] = getattr(result, variable.field)
                record["compute_seconds"] += _time.perf_counter() - started
            started = _time.perf_counter()
            output = _output_dataset(ds, location, history, dem)
            if ancillary:
                output.attrs[_MARK_ANCILLARY] = ancillary
        finally:
            ds.close()
        chunks = (min(chunk_lines, lines), samples)
        encoding = {
            variable.name: {"dtype": variable.dtype.name, "zlib": True,
                            "complevel": _COMPRESSION_LEVEL, "shuffle": True,
                            # A flag variable is given everywhere: it has no fill value.
                            "_FillValue": variable.dtype.type(variable.fill_value)
                            if variable.dtype.kind == "f" else None,
                            "chunksizes": chunks}
            for variable in _outputs(dem)
        }
        partial = _temporary_path(out_path, run)
        _write_output(output, partial, encoding, input_path, out_path, output_format, threads)
        partial = None
        record["write_seconds"] = _time.perf_counter() - started
        record["lines"], record["samples"] = lines, lines * samples
    except GranuleError as exc:
        record["status"], record["reason"] = "failed", str(exc)
    except Exception as exc:  # anything else is reported against the input, never lost
        record["status"] = "failed"
        record["reason"] = f"{input_path}: {type(exc).__name__}: {exc}"
    finally:
        _RUNNING.pop((run, input_path), None)
        if partial is not None and os.path.lexists(partial):
            _remove_path(partial)
    return record


def _utc_now():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


class CampaignResult:
    """What a campaign did: one record per granule (see :func:`geolocate_granule`), in input order.

    ``done`` (geolocated now), ``skipped`` (output already there) and ``failed`` are lists of
    records; ``seconds`` is the wall time from sending the tasks to the last result;
    ``samples_per_second`` counts the samples geolocated now over that time; ``removed`` lists
    (path, why) for each temporary output of another campaign, one no live campaign owns, that
    this campaign removed.
    """

    def __init__(self, records: List[Dict[str, Any]], seconds: float,
                 removed: Sequence[Any] = ()) -> None:
        self.records = records
        self.seconds = seconds
        self.removed = list(removed)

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
        done = len(self.done) + len(self.skipped)
        return (
            f"{_count(done, 'granule')} done ({len(self.skipped)} skipped), "
            f"{len(self.failed)} failed; {_count(self.samples, 'sample')} in "
            f"{self.seconds:.2f} s, {self.samples_per_second:,.0f} samples/s"
        )


def _count(number, noun):
    """``1 granule``, ``2 granules``, ``1,354 samples``."""
    return f"{number:,} {noun}" + ("" if number == 1 else "s")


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
            f" {'granule' if self.total == 1 else 'granules'}, {failed} failed, {elapsed:.0f} s"
        )
        self.stream.flush()

    def close(self):
        if self.enabled:
            self.stream.write("\n")
            self.stream.flush()


def geolocate_files(inputs: Sequence[PathLike], out_dir: PathLike, *,
                    scheduler: Optional[str] = None, workers: Optional[int] = None,
                    chunk_lines: int = DEFAULT_CHUNK_LINES, overwrite: bool = False,
                    progress: Optional[bool] = None, client: Any = None,
                    timeout: Optional[float] = None,
                    task_timeout: Optional[float] = DEFAULT_TASK_TIMEOUT,
                    connect_timeout: float = DEFAULT_CONNECT_TIMEOUT,
                    dashboard: Optional[str] = None, output_format: str = "netcdf",
                    threads_per_task: Optional[int] = None, dem: Optional[PathLike] = None,
                    geoid: Optional[PathLike] = None) -> CampaignResult:
    """Geolocate granule files on a Dask cluster, one CF output file per granule.

    Parameters
    ----------
    inputs : sequence of str or os.PathLike
        Granule files (layout of :mod:`geonav.granules`). Their output names must differ, and
        none may be one of the inputs.
    out_dir : str or os.PathLike
        Directory of the outputs (created if missing; a file is made and removed in it first, to
        know that it can be written); each is named after its input (:func:`output_path`).
    scheduler : str, optional
        Address of a running ``dask.distributed`` scheduler, whose workers see the same files
        and import geonav. Default: a local cluster for the campaign, on 127.0.0.1 only.
    workers : int, optional
        Worker processes of the local cluster (one thread each); default the cores, but no more
        than the granules.
    chunk_lines : int
        Scan lines read and geolocated at a time.
    overwrite : bool
        Redo granules whose output exists (otherwise finished ones are skipped).
    progress : bool, optional
        Show a progress bar on standard error (default: when it is a terminal).
    client : distributed.Client, optional
        Use this client instead of ``scheduler``/``workers``.
    timeout : float, optional
        Seconds to wait for the last granule (default: no limit); then ``TimeoutError``.
    task_timeout : float, optional
        Seconds one granule may run (default 3600; None: no limit). A granule still running then
        is reported as failed, and its worker is restarted (a worker without a nanny is left).
    connect_timeout : float
        Seconds to keep trying to reach ``scheduler`` (default 30).
    dashboard : str, optional
        "HOST:PORT" of the local cluster's dashboard (default: no HTTP server at all).
    output_format : {"netcdf", "zarr"}
        ``<stem>_geo.nc`` NetCDF-4 files (the default) or ``<stem>_geo.zarr`` Zarr stores (see
        :func:`geolocate_granule`); the same rules of skipping, overwriting and completion.
    threads_per_task : int, optional
        Threads of each granule's task, geolocating and compressing (default: on a local
        cluster the cores shared among its workers, :func:`task_threads`; on a scheduler or
        client of your own, 1, as its workers' threads already take the cores). 0: one thread,
        the netCDF library compressing and writing every chunk itself.
    dem : str or os.PathLike, optional
        A longitude/latitude raster of ground heights that GDAL reads (metres above the
        ellipsoid, or above the geoid with ``geoid``): geolocate on the terrain, the outputs
        gaining ``height`` and ``status``. Read here first (a bad file is refused before any
        work), then once by each worker, which must see the same file.
    geoid : str or os.PathLike, optional
        The geoid undulation grid of the DEM's heights (such as
        ``/usr/share/proj/egm96_15.gtx``); only with ``dem``.

    Returns
    -------
    CampaignResult
        Failures are in ``result.failed``, each with its reason; nothing is raised for a granule.

    Raises
    ------
    ValueError
        For arguments that cannot make a campaign (no inputs, two inputs with one output name,
        an output name that is an input, ``workers`` or ``chunk_lines`` below 1, time limits
        not above 0, both ``scheduler`` and ``workers``, a dashboard with a scheduler, a geoid
        without a DEM, a DEM or geoid file that GDAL cannot read as a longitude/latitude grid).
    OSError
        When the output directory cannot be made or written, or the DEM or geoid file does not
        exist.
    ConnectionError
        When the scheduler cannot be reached within ``connect_timeout``.
    TimeoutError
        When ``timeout`` passes before the last granule is done (the outputs finished by then
        are complete, the others absent).
    KeyboardInterrupt
        Passed on after the clean-up (the cluster and its processes ended, this campaign's
        temporary files removed).
    RuntimeError
        When a local cluster is to be started from code that its workers would run again: a
        call at the top level of the main script, not under ``if __name__ == "__main__":``
        (Python starts each worker by running the main script again), or the call of such a
        worker. The message names the file and line; nothing is started or written.
    """
    inputs = [os.path.abspath(os.fspath(p)) for p in inputs]
    if not inputs:
        raise ValueError("no input granules")
    if chunk_lines < 1:
        raise ValueError(f"chunk_lines must be at least 1, got {chunk_lines}")
    if workers is not None and workers < 1:
        raise ValueError(f"workers must be at least 1, got {workers}")
    for name, value in (("task_timeout", task_timeout), ("connect_timeout", connect_timeout)):
        if value is not None and not value > 0:
            raise ValueError(f"{name} must be above 0 seconds, got {value}")
    if scheduler is not None and workers is not None:
        raise ValueError("give either a scheduler address or a number of local workers, not both")
    if dashboard is not None and (scheduler is not None or client is not None):
        raise ValueError("a dashboard is for the local cluster, not for a running scheduler")
    _check_format(output_format)
    if client is None and scheduler is None:
        where = _script_rerun_by_workers()
        if where is not None:
            raise RuntimeError(_GUARD_ADVICE.format(where=where))
    if threads_per_task is not None and threads_per_task < 0:
        raise ValueError(f"threads_per_task must be at least 0, got {threads_per_task}")
    ground = _open_dem(dem, geoid)
    out_dir = os.path.abspath(os.fspath(out_dir))
    outputs = [output_path(p, out_dir, output_format) for p in inputs]
    seen: Dict[str, PathLike] = {}
    for source, target in zip(inputs, outputs):
        if target in seen:
            raise ValueError(f"{seen[target]} and {source} would both write {target}")
        seen[target] = source
    _refuse_outputs_among_inputs(inputs, outputs)
    try:
        os.makedirs(out_dir, exist_ok=True)
    except OSError as exc:
        raise OSError(exc.errno, f"cannot make the output directory {out_dir}: "
                                 f"{exc.strerror or exc}") from exc
    run = _run_identity(local=client is None and scheduler is None)
    _probe_writable(out_dir, run)

    from distributed import Client

    cluster = None
    own_client = client is None
    local = own_client and scheduler is None
    started_processes = _children() if local else set()
    interrupted = _Interrupts()
    futures = {}
    removed: List[Any] = []
    try:
        if own_client:
            if scheduler is None:
                from ._loopback import local_cluster

                with _interrupts_for_this_thread_only():
                    cluster = local_cluster(workers or default_workers(len(inputs)), dashboard)
                    client = Client(cluster)
                if threads_per_task is None:
                    threads_per_task = task_threads(workers or default_workers(len(inputs)))
            else:
                try:
                    client = Client(scheduler, timeout=connect_timeout)
                except (OSError, TimeoutError) as exc:
                    raise ConnectionError(
                        f"cannot reach the scheduler at {scheduler} within "
                        f"{connect_timeout:g} s: {exc}") from exc
        threads = 1 if threads_per_task is None else threads_per_task
        stamp = _utc_now()
        started = _time.perf_counter()
        for index, (source, target) in enumerate(zip(inputs, outputs)):
            history = f"{stamp}: python3 -m geonav geolocate {os.path.basename(source)}"
            future = client.submit(
                geolocate_granule, source, target, chunk_lines, overwrite, history, run,
                output_format, threads,
                dem=ground, key=f"geonav-granule-{run}-{index}",
            )
            futures[future] = index
        records: List[Any] = [None] * len(inputs)
        bar = _Progress(len(inputs), progress)
        finished = failed = 0
        for future, record in _completed(client, futures, inputs, outputs, run, timeout,
                                         task_timeout, interrupted):
            index = futures[future]
            if record is None:
                try:
                    record = future.result()
                except Exception as exc:  # e.g. the workers running it kept dying
                    record = _failed_record(inputs[index], outputs[index],
                                            f"{type(exc).__name__}: {exc}")
            records[index] = record
            finished += 1
            failed += record["status"] == "failed"
            bar.show(finished, failed)
        seconds = _time.perf_counter() - started
        bar.close()
    finally:
        try:
            if futures and client is not None:
                with contextlib.suppress(Exception):
                    client.cancel(list(futures))
            if own_client and client is not None:
                client.close()
            if cluster is not None:
                cluster.close()
        finally:
            if local:
                tracker = _resource_tracker_pid()
                _end_processes(_children() - started_processes - {tracker})
                _stop_resource_tracker()
                _end_processes(_children() - started_processes)
            removed = _remove_partial_files(out_dir, outputs, run, task_timeout)
            interrupted.restore()
    return CampaignResult(records, seconds, removed)


_GUARD_ADVICE = ("geolocate_files starts worker processes, and each runs the calling script "
                 "again before it can work, so a call at the script's top level would start "
                 "workers without end: put it under  if __name__ == \"__main__\":  ({where})")


def _script_rerun_by_workers():
    """Where the calling script calls this campaign in code that each worker process it starts
    runs again ("file, line N"), or None. Python starts a worker ("spawn", as ``distributed``
    does) by running the main script once more under the name ``__mp_main__``: a call made at
    the script's top level, outside ``if __name__ == "__main__":``, would run there too. That is
    the case when this is such a worker (a frame runs as ``__mp_main__``), or when the main
    script's top-level code, at a line not under a test of ``__name__``, led here."""
    import ast
    import inspect

    frames = inspect.stack(0)
    try:
        for frame in frames:
            if frame.frame.f_globals.get("__name__") == "__mp_main__":
                return f"{frame.filename}, line {frame.lineno}"
        main = sys.modules.get("__main__")
        path = getattr(main, "__file__", None)
        spec_name = getattr(getattr(main, "__spec__", None), "name", None)
        if path is None or (spec_name is not None and (spec_name == "__main__"
                                                       or spec_name.endswith(".__main__"))):
            return None  # no script, or a package's __main__: the workers do not run it
        import dask

        if dask.config.get("distributed.worker.multiprocessing-method", "spawn") == "fork":
            return None
        top = next((frame for frame in reversed(frames) if frame.function == "<module>"
                    and frame.frame.f_globals is vars(main)), None)
        if top is None:
            return None
        line = top.frame.f_lineno
    finally:
        del frames
    try:
        with open(path, "rb") as f:
            tree = ast.parse(f.read(), filename=path)
    except (OSError, SyntaxError, ValueError):
        return None
    for node in ast.walk(tree):
        if isinstance(node, ast.If) and node.lineno <= line <= (node.end_lineno or node.lineno) \
                and any(isinstance(name, ast.Name) and name.id == "__name__"
                        for name in ast.walk(node.test)):
            return None
    return f"{path}, line {line}"


def _open_dem(dem, geoid):
    """The campaign's ground, read once here so that a bad file stops it before any work."""
    if dem is None:
        if geoid is not None:
            raise ValueError("a geoid is for the heights of a DEM: give the DEM too")
        return None
    try:
        return Dem.from_file(dem, geoid=geoid)
    except FileNotFoundError as exc:
        raise FileNotFoundError(errno.ENOENT, str(exc)) from None
    except ImportError as exc:
        raise ValueError(str(exc)) from None


class _Interrupts:
    """While a campaign runs in the main thread, Ctrl-C (SIGINT) only sets a flag, which the
    loop that collects the results turns into KeyboardInterrupt: so the interrupt never lands
    inside the cluster's own calls, and the clean-up that follows runs to its end."""

    def __init__(self):
        self.event = threading.Event()
        self.previous = None
        if threading.current_thread() is threading.main_thread():
            self.previous = signal.signal(signal.SIGINT, lambda number, frame: self.event.set())

    def check(self):
        if self.event.is_set():
            raise KeyboardInterrupt

    def restore(self):
        if self.previous is not None:
            signal.signal(signal.SIGINT, self.previous)
            self.previous = None


def _failed_record(source, target, reason):
    return {
        "input": source, "output": target, "status": "failed", "reason": f"{source}: {reason}",
        "lines": 0, "samples": 0,
        "read_seconds": 0.0, "compute_seconds": 0.0, "write_seconds": 0.0,
    }


def _refuse_outputs_among_inputs(inputs, outputs):
    """ValueError when an output would be written over one of the inputs (by name, through a
    symbolic link, or as another link to the same file)."""
    real = {}
    for source in inputs:
        real[os.path.realpath(source)] = source
    identities = {}
    for source in inputs:
        with contextlib.suppress(OSError):
            info = os.stat(source)
            identities[(info.st_dev, info.st_ino)] = source
    for source, target in zip(inputs, outputs):
        victim = real.get(os.path.realpath(target))
        if victim is None:
            with contextlib.suppress(OSError):
                info = os.stat(target)
                victim = identities.get((info.st_dev, info.st_ino))
        if victim is not None:
            raise ValueError(f"the output of {source}, {target}, is the input {victim}; "
                             "give another output directory")


def _probe_writable(out_dir, run):
    """OSError unless a file can be made and removed in the output directory."""
    probe = os.path.join(out_dir, f".geonav-probe.{run}")
    try:
        fd = os.open(probe, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o600)
        os.close(fd)
        os.remove(probe)
    except OSError as exc:
        raise OSError(exc.errno, f"cannot write to the output directory {out_dir}: "
                                 f"{exc.strerror or exc}") from exc


def _children():
    """The process ids of this process's descendants."""
    import psutil

    try:
        return {child.pid for child in psutil.Process().children(recursive=True)}
    except psutil.Error:
        return set()


@contextlib.contextmanager
def _interrupts_for_this_thread_only():
    """Block SIGINT while a cluster starts, so that the threads it starts, and the worker
    processes they start, inherit it blocked: a Ctrl-C at the terminal, which reaches the whole
    process group, then interrupts only this thread, and the campaign ends its cluster in
    order."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGINT})


def _resource_tracker_pid():
    """The process id of multiprocessing's resource tracker (started for the semaphores of a
    cluster's workers), or None."""
    from multiprocessing import resource_tracker

    return getattr(resource_tracker._resource_tracker, "_pid", None)


def _stop_resource_tracker():
    """End multiprocessing's resource tracker once the workers have ended: it ends when its pipe
    closes, so it would otherwise outlive this process by a moment."""
    from multiprocessing import resource_tracker

    with contextlib.suppress(Exception):
        resource_tracker._resource_tracker._stop()


def _end_processes(pids, grace=10.0):
    """Wait for the processes ``pids`` to end (a cluster's workers exit on their own once it is
    closed); terminate, then kill, those still running after ``grace`` seconds."""
    import psutil

    processes = []
    for pid in pids:
        with contextlib.suppress(psutil.Error):
            processes.append(psutil.Process(pid))
    _, alive = psutil.wait_procs(processes, timeout=grace)
    for signal_to_send in ("terminate", "kill"):
        for process in alive:
            with contextlib.suppress(psutil.Error):
                getattr(process, signal_to_send)()
        _, alive = psutil.wait_procs(alive, timeout=grace / 2)
        if not alive:
            break


def _completed(client, futures, inputs, outputs, run, timeout, task_timeout, interrupted):
    """(future, record) as the futures finish, record None when the future holds it; a granule
    running longer than ``task_timeout`` comes with a failed record, its future cancelled and its
    worker restarted. TimeoutError when ``timeout`` seconds pass before the last."""
    deadline = None if timeout is None else _time.monotonic() + timeout
    # How often the workers are asked how long their granules have run.
    poll = None if task_timeout is None else min(5.0, max(0.2, task_timeout / 10.0))
    asked = _time.monotonic()
    by_input = {inputs[index]: future for future, index in futures.items()}
    pending = set(futures)
    while pending:
        interrupted.check()
        done = {future for future in pending if future.done()}
        pending -= done
        for future in done:
            yield future, None
        if not pending:
            break
        now = _time.monotonic()
        if deadline is not None and now >= deadline:
            raise TimeoutError(f"{_count(len(pending), 'granule')} not done after {timeout} s")
        if poll is not None and now - asked >= poll:
            asked = now
            for worker, source in _overdue(client, run, task_timeout):
                future = by_input.get(source)
                if future not in pending:
                    continue
                pending.discard(future)
                future.cancel()
                _restart(client, worker)
                yield future, _failed_record(
                    source, outputs[futures[future]],
                    f"not done after {task_timeout:g} s, the time limit of a granule "
                    "(its worker was restarted)")
        if not done:
            _time.sleep(_WAIT_STEP)


# Seconds between looks at the futures still pending (their state is kept up to date by the
# client's own thread).
_WAIT_STEP = 0.02


def _overdue(client, run, task_timeout):
    """(worker address, input) of the granules of campaign ``run`` running longer than
    ``task_timeout`` seconds."""
    try:
        ages = client.run(_running_for, run, on_error="ignore")
    except Exception:  # a worker going away meanwhile: asked again at the next poll
        return []
    return [(worker, source) for worker, running in ages.items()
            if isinstance(running, dict)
            for source, seconds in running.items() if seconds > task_timeout]


def _restart(client, worker):
    """Restart a worker stuck in a granule (through its nanny); a worker without one is left."""
    with contextlib.suppress(Exception):
        client.restart_workers([worker], timeout=60)


def _remove_partial_files(out_dir, outputs, run, task_timeout=None):
    """Remove this campaign's temporary files of attempts that did not finish (their worker
    died, or the campaign was interrupted), and the temporaries of its outputs that no live
    campaign owns (see ``_abandoned``), in one scan of the output directory: only complete
    files keep an output's name, and a live campaign's temporary files are left alone.
    Returns (path, why) of each temporary of another campaign removed."""
    names = {os.path.basename(target) for target in outputs}
    removed: List[Any] = []
    try:
        entries = os.listdir(out_dir)
    except OSError:
        return removed
    for entry in entries:
        owner = _temporary_run(entry)
        if owner is None or owner[0] not in names:
            continue
        path = os.path.join(out_dir, entry)
        if owner[1] == run:
            _remove_path(path)
            continue
        why = _abandoned(owner[1], path, task_timeout)
        if why is not None:
            _remove_path(path)
            if not os.path.lexists(path):
                removed.append((path, why))
                _log.info("removed %s, a temporary output that no live campaign owns (%s)",
                          path, why)
    return removed
