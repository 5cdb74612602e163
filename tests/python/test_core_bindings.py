"""The compiled module's bindings: the threads of ``workers`` (any count asked, a machine that
cannot start them) and the azimuths as the loops store them (NaN without a zenith, never a full
turn)."""

import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import geonav
from geonav import _core
from conftest import Reference, orbit_states, same_bits, scan_views

T0 = np.datetime64("2024-03-20T09:30:00")


def scene(lines=3000, samples=64):
    pos, vel = orbit_states(np.linspace(0.0, 300.0, lines))
    return pos, vel, np.zeros_like(pos), scan_views(np.linspace(-60.0, 60.0, samples))


@pytest.mark.parametrize("workers", [2**31, 10**6, 2**80, np.int64(2**40)],
                         ids=["2**31", "10**6", "2**80", "int64"])
def test_more_workers_than_the_machine_has_give_the_bits_of_one(workers):
    pos, vel, att, view = scene(lines=400)
    one = geonav.locate(pos, vel, att, view, sun=[1.0, 0.2, 0.3])
    many = geonav.locate(pos, vel, att, view, sun=[1.0, 0.2, 0.3], workers=workers)
    for name in one._fields:
        assert same_bits(getattr(many, name), getattr(one, name)), name
    lon = np.linspace(-180, 180, 70_000, dtype=np.float32)
    assert same_bits(geonav.sun_angles(T0, lon, 10.0, workers=workers).azimuth,
                     geonav.sun_angles(T0, lon, 10.0).azimuth)


@pytest.mark.parametrize("workers, error", [
    (0, ValueError), (-(2**70), ValueError), ("many", TypeError), (2.0, TypeError),
    (True, TypeError), (None, TypeError)])
def test_the_compiled_module_names_workers_in_its_refusals(workers, error):
    pos, vel, att, view = scene(lines=2)
    with pytest.raises(error, match="^workers: "):
        _core.locate_with_sun(np.ones((2, 3), np.float32), pos, vel, att, view, False, workers)
    with pytest.raises(error, match="^workers: "):
        _core.view_angles(pos, np.zeros(2, np.float32), np.zeros(2, np.float32), workers)


def test_threads_the_system_refuses_leave_the_work_to_the_calling_thread(tmp_path):
    # An address space too small for the threads' stacks: every thread start fails, and the
    # call still answers, with the bits of workers=1.
    script = textwrap.dedent("""
        import resource, sys
        import numpy as np
        import geonav
        sys.path.insert(0, %r)
        from conftest import orbit_states, scan_views
        pos, vel = orbit_states(np.linspace(0.0, 300.0, 3000))
        views = scan_views(np.linspace(-60.0, 60.0, 64))
        args = (pos, vel, np.zeros_like(pos), views)
        want = geonav.locate(*args, sun=[1.0, 0.2, 0.3]).lon
        with open("/proc/self/status") as status:
            size = next(int(l.split()[1]) for l in status if l.startswith("VmSize")) * 1024
        # Room for the outputs (six of 3000 x 64 floats) but not for one 8 MiB thread stack.
        resource.setrlimit(resource.RLIMIT_AS, (size + (6 << 20), resource.RLIM_INFINITY))
        got = geonav.locate(*args, sun=[1.0, 0.2, 0.3], workers=64).lon
        print(np.array_equal(got.view(np.uint32), want.view(np.uint32)))
    """) % os.path.dirname(__file__)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "True"


@pytest.fixture(scope="module")
def reference():
    return Reference(os.environ["GEONAV_LIBRARY"])


def test_an_azimuth_of_a_full_turn_is_stored_as_0(reference):
    # A spacecraft a hair west of due north: get_zenaz turns its tiny negative azimuth to 360.
    lon, lat = np.float32(-179.4635772705078), np.float32(66.28443908691406)
    pos = np.array([-2637.50048828125, -24.693904876708984, 6553.875], np.float32)
    _, c_azimuth = reference.get_zenaz(pos, lon, lat)
    assert c_azimuth == 360.0
    angles = geonav.view_angles(pos, lon, lat)
    assert angles.azimuth == 0.0 and angles.zenith > 1.0
    # Every azimuth the package gives lies in [0, 360).
    pos, vel, att, view = scene(lines=200, samples=301)
    located = geonav.locate(pos, vel, att, view, time=T0 + np.arange(200) * np.timedelta64(9, "s"))
    rng = np.random.default_rng(4)
    points = rng.uniform(-180, 180, 50_000).astype(np.float32)
    heights = rng.uniform(-90, 90, 50_000).astype(np.float32)
    for name, azimuth in [("solar", located.solar_azimuth), ("sensor", located.sensor_azimuth),
                          ("sun_angles", geonav.sun_angles(T0, points, heights).azimuth),
                          ("fast", geonav.sun_angles(T0, points, heights, exact=False).azimuth),
                          ("view_angles", geonav.view_angles(pos[0], points, heights).azimuth)]:
        finite = azimuth[np.isfinite(azimuth)]
        assert finite.size and (finite >= 0).all() and (finite < 360).all(), name


NAN = np.float32(np.nan)
NO_POINT = [  # (name, call): both angles NaN where the point, the time or the position is NaN
    ("sun_angles lon", lambda: geonav.sun_angles(T0, [NAN, 10.0], [5.0, 5.0])),
    ("sun_angles lat", lambda: geonav.sun_angles(T0, [10.0, 10.0], [NAN, 5.0])),
    ("sun_angles time", lambda: geonav.sun_angles([np.datetime64("NaT"), T0], 10.0, 5.0)),
    ("fast sun_angles lon", lambda: geonav.sun_angles(T0, [NAN, 10.0], [5.0, 5.0], exact=False)),
    ("fast sun_angles lat", lambda: geonav.sun_angles(T0, [10.0, 10.0], [NAN, 5.0], exact=False)),
    ("view_angles lon", lambda: geonav.view_angles([7000.0, 0.0, 0.0], [NAN, 0.5], [0.0, 0.5])),
    ("view_angles lat", lambda: geonav.view_angles([7000.0, 0.0, 0.0], [0.5, 0.5], [NAN, 0.5])),
    ("view_angles pos", lambda: geonav.view_angles([[NAN, 0.0, 0.0], [7000.0, 0, 0]],
                                                   [0.5, 0.5], [0.5, 0.5])),
]


@pytest.mark.parametrize("name, call", NO_POINT, ids=[n for n, _ in NO_POINT])
def test_no_point_gives_no_azimuth(name, call):
    zenith, azimuth = call()
    assert np.isnan(zenith[0]) and np.isnan(azimuth[0]), (zenith, azimuth)
    assert np.isfinite(zenith[1]) and np.isfinite(azimuth[1])
