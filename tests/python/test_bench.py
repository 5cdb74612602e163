"""The benchmark calls its peers as their users do: the call forms of bench/python_bench.py."""

import datetime
import importlib.machinery
import os
import pathlib
import types

import numpy as np
import pytest

pyorbital = pytest.importorskip("pyorbital")
from pyorbital import astronomy, geoloc  # noqa: E402

SOURCE = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR",
                                     pathlib.Path(__file__).resolve().parents[2]))


@pytest.fixture(scope="module")
def bench():
    loader = importlib.machinery.SourceFileLoader(
        "python_bench", str(SOURCE / "bench" / "python_bench.py"))
    module = types.ModuleType(loader.name)
    module.__file__ = loader.path
    loader.exec_module(module)
    return module


class Recorder:
    """Stands for a peer function: records the arguments of each call, then makes it."""

    def __init__(self, function):
        self.function = function
        self.calls = []

    def __call__(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        return self.function(*args, **kwargs)


def test_get_alt_az_gets_a_datetime_at_one_instant_and_datetime64_per_point(bench,
                                                                             monkeypatch):
    recorder = Recorder(astronomy.get_alt_az)
    monkeypatch.setattr(astronomy, "get_alt_az", recorder)
    lon, lat = bench.random_points(np.random.default_rng(1), 8)
    bench.pyorbital_alt_az_one_instant(astronomy, bench.START, lon, lat)
    times = bench.START + np.arange(8) * np.timedelta64(1, "h")
    bench.pyorbital_alt_az_per_point(astronomy, times, lon, lat)
    (one, _), (per_point, _) = recorder.calls
    # One instant: a scalar datetime.datetime, the form of pyorbital's own examples, never a
    # datetime64 or an array of one time per point.
    assert type(one[0]) is datetime.datetime
    assert one[0] == bench.START.item()
    # An instant per point: one datetime64 array beside the points.
    assert isinstance(per_point[0], np.ndarray) and per_point[0].dtype.kind == "M"
    assert per_point[0].shape == lon.shape
    for args in (one, per_point):
        assert all(isinstance(a, np.ndarray) and a.dtype == np.float64 for a in args[1:])
    # Both give what pyorbital gives when called directly so.
    direct = astronomy.get_alt_az.function(bench.START.item(), lon, lat)
    assert np.array_equal(bench.pyorbital_alt_az_one_instant(astronomy, bench.START, lon,
                                                             lat)[0], direct[0])


def test_pyorbital_geolocation_takes_the_scan_times_from_its_scan_geometry(bench, monkeypatch):
    compute = Recorder(geoloc.compute_pixels)
    lonlatalt = Recorder(geoloc.get_lonlatalt)
    monkeypatch.setattr(geoloc, "compute_pixels", compute)
    monkeypatch.setattr(geoloc, "get_lonlatalt", lonlatalt)
    angles = np.radians(np.linspace(-55.0, 55.0, 5))
    sgeom = geoloc.ScanGeometry(np.vstack([np.tile(angles, 2), np.zeros(10)]),
                                np.repeat([0.0, 1.477], 5))
    lon, lat, _ = bench.pyorbital_geolocation(geoloc, bench.TLE, sgeom, bench.START)
    ((orbit, geometry, times), _), = compute.calls
    ((pixels, when), _), = lonlatalt.calls
    # The orbit as pyorbital's documentation gives it (a TLE pair), the scan's own times, and
    # the same times for the ground points.
    assert orbit == bench.TLE and geometry is sgeom
    assert np.array_equal(times, sgeom.times(bench.START)) and when is times
    assert lon.shape == (10,) and np.isfinite(lon).all() and np.isfinite(lat).all()
