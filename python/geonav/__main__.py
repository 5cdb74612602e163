"""``python3 -m geonav``: make demo granules, and geolocate granule files on a Dask cluster.

    python3 -m geonav make-granules N --out DIR [--lines L] [--start TIME] [--tle FILE]
                                [--samples S] [--scan-angles FIRST LAST | --views FILE]
                                [--orbit-file FILE [--satellite ID] [--attitude-file FILE]]
    python3 -m geonav geolocate INPUT... --out DIR [--scheduler ADDRESS | --workers N]
                                [--chunk-lines N] [--format netcdf|zarr] [--overwrite]
                                [--task-timeout SECONDS]
                                [--connect-timeout SECONDS] [--dashboard ADDRESS]
                                [--dem FILE [--geoid FILE]]

Exit status: 0 when everything was done, 1 when a granule failed (the others are still done),
2 for a command line or an output directory that cannot be used, 130 when interrupted (the
outputs finished by then are kept, and every process the command started has ended).
"""

from __future__ import annotations

import argparse
import sys


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not an integer: {text!r}") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be at least 1, got {value}")
    return value


def _seconds(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number of seconds: {text!r}") from None
    if not value > 0 or value == float("inf"):
        raise argparse.ArgumentTypeError(f"must be a number of seconds above 0, got {text}")
    return value


def _at_least_two(text):
    value = _positive(text)
    if value < 2:
        raise argparse.ArgumentTypeError(f"must be at least 2, got {value}")
    return value


def _time(text):
    from .granules import parse_time

    try:
        return parse_time(text)
    except ValueError as exc:
        raise argparse.ArgumentTypeError(str(exc)) from None


def _parser():
    from .campaign import DEFAULT_CHUNK_LINES, DEFAULT_CONNECT_TIMEOUT, DEFAULT_TASK_TIMEOUT
    from .granules import GRANULE_LINES, GRANULE_SAMPLES

    parser = argparse.ArgumentParser(
        prog="python3 -m geonav",
        description="Makes demo granules, and geolocates granule files on a Dask cluster.",
        epilog="Exit status: 0 when everything was done, 1 when a granule failed (the others "
               "are still done), 2 for a command line or an output directory that cannot be used, "
               "130 when interrupted.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    make = commands.add_parser(
        "make-granules",
        help="write demo granules (a sun-synchronous orbit and a cross-track scanner)",
        description="Writes N consecutive granules of the demo's orbit and scanner, NetCDF-4 in "
                    "the layout geolocate reads, named geonav_demo_<start time>.nc; with --tle "
                    "the orbit of an element set, and with --scan-angles or --views a scanner "
                    "of your own.",
    )
    make.add_argument("count", metavar="N", type=_positive, help="number of granules")
    make.add_argument("--out", required=True, metavar="DIR", help="directory to write them to")
    make.add_argument("--lines", type=_positive, default=GRANULE_LINES,
                      help=f"scan lines per granule, 300/2030 s apart (default {GRANULE_LINES})")
    make.add_argument("--samples", type=_at_least_two, default=None,
                      help=f"samples per line (default {GRANULE_SAMPLES}), from -55 to +55 "
                           "degrees, or over --scan-angles")
    scanner = make.add_mutually_exclusive_group()
    scanner.add_argument("--scan-angles", nargs="+", metavar="ANGLE",
                         help="a cross-track scanner of your own: the scan angles of the first "
                              "and last samples, degrees, positive to the right of the flight "
                              "(--scan-angles -50 50, or --scan-angles=-50,50)")
    scanner.add_argument("--views", metavar="FILE",
                         help="a scanner of your own: the sensor-frame view vector of each "
                              "sample (z to nadir, y to the right of the flight), a .npy array "
                              "of shape (samples, 3) or a text table of three numbers a line; "
                              "its rows are the samples")
    make.add_argument("--start", type=_time, default=None,
                      help="UTC of the first line, ISO (default 2024-06-21T10:30:00Z, or the "
                           "TLE's epoch with --tle)")
    make.add_argument("--tle", metavar="FILE",
                      help="fly the orbit of the element set in FILE (its two lines, optionally "
                           "after a name line): the granules carry the TLE instead of position "
                           "and velocity")
    make.add_argument("--orbit-file", metavar="FILE",
                      help="fly the orbit of an OEM or SP3 file: the granules name it instead of "
                           "carrying position and velocity (--start defaults to its first "
                           "record)")
    make.add_argument("--satellite", metavar="ID",
                      help="the satellite of an SP3 --orbit-file that holds several (as G01)")
    make.add_argument("--attitude-file", metavar="FILE",
                      help="the attitude of an AEM file, named by the granules instead of the "
                           "zero attitude (with --orbit-file)")

    locate = commands.add_parser(
        "geolocate", help="geolocate granule files on a Dask cluster",
        description="Geolocates each granule into DIR/<input stem>_geo.nc or .zarr (CF, float32, "
                    "compressed), one Dask task per granule.",
    )
    locate.add_argument("inputs", nargs="+", metavar="INPUT", help="granule files")
    locate.add_argument("--out", required=True, metavar="DIR", help="directory of the outputs")
    where = locate.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="address of a running dask.distributed scheduler")
    where.add_argument("--workers", type=_positive, metavar="N",
                       help="worker processes of the local cluster (default: the cores, "
                            "but no more than the granules)")
    locate.add_argument("--chunk-lines", type=_positive, default=DEFAULT_CHUNK_LINES, metavar="N",
                        help="scan lines read and geolocated at a time "
                             f"(default {DEFAULT_CHUNK_LINES})")
    locate.add_argument("--format", choices=("netcdf", "zarr"), default="netcdf",
                        help="outputs as NetCDF-4 files, DIR/<input stem>_geo.nc (default), or "
                             "as Zarr stores, DIR/<input stem>_geo.zarr")
    locate.add_argument("--overwrite", action="store_true",
                        help="redo granules whose output exists (default: skip finished ones)")
    locate.add_argument("--task-timeout", type=_seconds, default=DEFAULT_TASK_TIMEOUT,
                        metavar="SECONDS",
                        help="time limit of one granule, after which it fails and its worker is "
                             "restarted; also how long another campaign's temporary output must "
                             "be unchanged to be removed as abandoned when its owner cannot be "
                             f"asked (default {DEFAULT_TASK_TIMEOUT:g})")
    locate.add_argument("--connect-timeout", type=_seconds, default=DEFAULT_CONNECT_TIMEOUT,
                        metavar="SECONDS",
                        help="how long to keep trying to reach --scheduler "
                             f"(default {DEFAULT_CONNECT_TIMEOUT:g})")
    locate.add_argument("--dashboard", metavar="ADDRESS",
                        help="serve the local cluster's dashboard at HOST:PORT (default: no "
                             "HTTP server)")
    locate.add_argument("--dem", metavar="FILE",
                        help="geolocate on the terrain of this longitude/latitude raster of "
                             "heights in metres (any file GDAL reads); the outputs gain height "
                             "and status")
    locate.add_argument("--geoid", metavar="FILE",
                        help="the DEM's heights are above this geoid grid (such as "
                             "/usr/share/proj/egm96_15.gtx), not above the ellipsoid")
    return parser


def _scan_angles(words):
    """(first, last) of --scan-angles: two numbers, as two words or one "FIRST,LAST"."""
    fields = [field for word in words for field in word.split(",") if field.strip()]
    try:
        angles = [float(field) for field in fields]
    except ValueError:
        angles = []
    if len(angles) != 2 or not all(abs(angle) < float("inf") for angle in angles):
        raise ValueError(f"expected two finite numbers of degrees, the first and last samples' "
                         f"scan angles, got {' '.join(words)!r}")
    return angles[0], angles[1]


def _make_granules(args):
    from .granules import GRANULE_SAMPLES, make_granules, read_tle_file, read_view_table

    scan_angles = view = None
    if args.views is not None:
        if args.samples is not None:
            print("geonav make-granules: --samples is for the demo's scanner or --scan-angles; "
                  "the rows of --views are the samples", file=sys.stderr)
            return 2
        try:
            view = read_view_table(args.views)
        except ValueError as exc:
            print(f"geonav make-granules: --views {exc}", file=sys.stderr)
            return 2
    if args.scan_angles is not None:
        try:
            scan_angles = _scan_angles(args.scan_angles)
        except ValueError as exc:
            print(f"geonav make-granules: --scan-angles: {exc}", file=sys.stderr)
            return 2
    samples = GRANULE_SAMPLES if args.samples is None else args.samples
    tle = None
    if args.tle is not None:
        try:
            tle = read_tle_file(args.tle)
        except ValueError as exc:
            print(f"geonav make-granules: --tle {exc}", file=sys.stderr)
            return 2
    if args.orbit_file is None and (args.attitude_file is not None or args.satellite is not None):
        print("geonav make-granules: --attitude-file and --satellite go with --orbit-file",
              file=sys.stderr)
        return 2
    if args.orbit_file is not None and args.tle is not None:
        print("geonav make-granules: give --tle or --orbit-file, not both", file=sys.stderr)
        return 2
    try:
        paths = make_granules(args.count, args.out, lines=args.lines, samples=samples,
                              start=args.start, tle=tle, scan_angles=scan_angles, view=view,
                              orbit_file=args.orbit_file, attitude_file=args.attitude_file,
                              satellite=args.satellite)
    except ValueError as exc:  # e.g. the TLE does not propagate over the granules' times
        where = "" if args.tle is None else f"--tle {args.tle}: "
        if args.orbit_file is not None:
            where = f"--orbit-file {args.orbit_file}: "
        print(f"geonav make-granules: {where}{exc}", file=sys.stderr)
        return 2
    except OSError as exc:
        print(f"geonav make-granules: cannot write to {args.out}: {exc.strerror or exc}",
              file=sys.stderr)
        return 2
    for path in paths:
        print(path)
    return 0


def _geolocate(args):
    from .campaign import geolocate_files

    if args.dashboard is not None and args.scheduler is not None:
        print("geonav geolocate: --dashboard is for the local cluster, not with --scheduler",
              file=sys.stderr)
        return 2
    if args.geoid is not None and args.dem is None:
        print("geonav geolocate: --geoid is for the heights of a DEM: give --dem too",
              file=sys.stderr)
        return 2
    if args.scheduler is not None:
        print(f"geonav geolocate: connecting to the scheduler at {args.scheduler} "
              f"(giving up after {args.connect_timeout:g} s)", file=sys.stderr, flush=True)
    try:
        result = geolocate_files(args.inputs, args.out, scheduler=args.scheduler,
                                 workers=args.workers, chunk_lines=args.chunk_lines,
                                 overwrite=args.overwrite, task_timeout=args.task_timeout,
                                 connect_timeout=args.connect_timeout, dashboard=args.dashboard,
                                 output_format=args.format,
                                 dem=args.dem, geoid=args.geoid)
    except ValueError as exc:
        print(f"geonav geolocate: {exc}", file=sys.stderr)
        return 2
    except OSError as exc:  # the output directory, or the scheduler
        print(f"geonav geolocate: {exc.strerror or exc}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("geonav geolocate: interrupted; the outputs finished so far are kept",
              file=sys.stderr)
        return 130
    for path, why in result.removed:
        print(f"geonav geolocate: removed {path}, a temporary output that no live campaign owns "
              f"({why})", file=sys.stderr)
    for record in result.failed:
        print(f"geonav geolocate: FAILED {record['reason']}", file=sys.stderr)
    print(f"geonav geolocate: {result.summary()}")
    return 0 if result.ok else 1


def main(argv=None):
    args = _parser().parse_args(argv)
    if args.command == "make-granules":
        return _make_granules(args)
    return _geolocate(args)


if __name__ == "__main__":
    sys.exit(main())
