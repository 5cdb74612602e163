"""Shared fixtures: the built library through ctypes, and a small scan geometry.

CTest runs these files with PYTHONPATH pointing at the build tree's package
and GEONAV_LIBRARY at the built libgeonav, so that the package under test
and the reference calls use the same library.
"""

import ctypes
import os

import numpy as np
import pytest

c_float_p = ctypes.POINTER(ctypes.c_float)
F3 = ctypes.c_float * 3
F10 = ctypes.c_float * 10


class Nutation(ctypes.Structure):
    """The caller-owned nutation cache, as the header lays it out."""

    _fields_ = [
        ("day_key", ctypes.c_int),
        ("dpsi", ctypes.c_double),
        ("eps", ctypes.c_double),
        ("filled", ctypes.c_int),
    ]

    @classmethod
    def fresh(cls):
        return cls(-9999, 0.0, 0.0, 0)


class Reference:
    """The C routines, called one element at a time through ctypes."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)

    def orient(self, pos, vel, attitude):
        rows = [F3() for _ in range(3)]
        pointers = (c_float_p * 3)(*[ctypes.cast(r, c_float_p) for r in rows])
        coef = F10()
        self.lib.nav_gd_orient(F3(*pos), F3(*vel), F3(*attitude), pointers, coef)
        return pointers, rows, coef

    def geonav(self, sun, pos, view, orient):
        pointers, _, coef = orient
        outs = [ctypes.c_float() for _ in range(6)]
        self.lib.nav_get_geonav(F3(*sun), F3(*pos), F3(*view), coef, pointers,
                                *[ctypes.byref(o) for o in outs])
        return [o.value for o in outs]

    def l_sun(self, year, day, sec):
        sun = F3()
        distance = ctypes.c_float()
        self.lib.l_sun_r(ctypes.byref(Nutation.fresh()), ctypes.c_int(year), ctypes.c_int(day),
                         ctypes.c_double(sec), sun, ctypes.byref(distance))
        return np.array(sun[:], dtype=np.float32), np.float32(distance.value)

    def sun2000(self, year, day, sec):
        sun = F3()
        distance = ctypes.c_float()
        self.lib.sun2000_r(ctypes.byref(Nutation.fresh()), ctypes.c_int(year), ctypes.c_int(day),
                           ctypes.c_double(sec), sun, ctypes.byref(distance))
        return np.array(sun[:], dtype=np.float32), np.float32(distance.value)

    def sunangs(self, year, day, hours, lon, lat):
        zenith, azimuth = ctypes.c_float(), ctypes.c_float()
        self.lib.sunangs_r(ctypes.byref(Nutation.fresh()), ctypes.c_int(year), ctypes.c_int(day),
                           ctypes.c_float(hours), ctypes.c_float(lon), ctypes.c_float(lat),
                           ctypes.byref(zenith), ctypes.byref(azimuth))
        return np.float32(zenith.value), np.float32(azimuth.value)

    def get_zenaz(self, pos, lon, lat):
        zenith, azimuth = ctypes.c_float(), ctypes.c_float()
        self.lib.get_zenaz(F3(*pos), ctypes.c_float(lon), ctypes.c_float(lat),
                           ctypes.byref(zenith), ctypes.byref(azimuth))
        return np.float32(zenith.value), np.float32(azimuth.value)

    def nav_get_pos(self, lat, lon, alt):
        pos = F3()
        self.lib.nav_get_pos(pos, ctypes.c_float(lat), ctypes.c_float(lon), ctypes.c_float(alt))
        return np.array(pos[:], dtype=np.float32)

    def jd(self, year, month, day):
        self.lib.jd.restype = ctypes.c_int
        return self.lib.jd(ctypes.c_int(year), ctypes.c_int(month), ctypes.c_int(day))

    def jddate(self, jday):
        y, m, d = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        self.lib.jddate(ctypes.c_int(jday), ctypes.byref(y), ctypes.byref(m), ctypes.byref(d))
        return y.value, m.value, d.value

    def jdate(self, jday):
        y, d = ctypes.c_int(), ctypes.c_int()
        self.lib.jdate(ctypes.c_int(jday), ctypes.byref(y), ctypes.byref(d))
        return y.value, d.value


@pytest.fixture(scope="session")
def reference():
    path = os.environ.get("GEONAV_LIBRARY")
    if not path:
        pytest.fail("GEONAV_LIBRARY must name the built libgeonav (CTest sets it)")
    return Reference(path)


def same_bits(a, b):
    """Equal to the last bit, NaN matching NaN (and -0.0 not matching 0.0)."""
    a = np.asarray(a)
    b = np.asarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


# ---------------------------------------------------------------------------
# A small scan: a 705 km sun-synchronous orbit, lines at a few places along
# it (over the equator, at high latitude, descending), and a cross-track
# scanner with samples on the ground, at the limb, past it and looking up.
# ---------------------------------------------------------------------------

EARTH_RADIUS = 6378.137  # km
ALTITUDE = 705.0  # km
INCLINATION = np.radians(98.2)
SPEED = 7.5  # km/s

# Scan angle (degrees from nadir, across the track) and whether that line of
# sight meets the Earth in front of the sensor from 705 km.  The limb is
# about 64 degrees from nadir.
SCAN_ANGLES = [
    (0.0, True),
    (20.0, True),
    (-55.0, True),
    (62.0, True),
    (-70.0, False),   # past the limb
    (180.0, False),   # straight up: both crossings behind the spacecraft
]


def orbit_states(arguments_deg):
    """Positions (km) and velocities (km/s) at arguments of latitude (degrees)."""
    u = np.radians(np.asarray(arguments_deg, dtype=np.float64))
    r = EARTH_RADIUS + ALTITUDE
    node = np.radians(-30.0)
    # In-plane unit vectors of a circular orbit, turned by inclination and node.
    p = np.array([np.cos(node), np.sin(node), 0.0])
    q = np.array([-np.sin(node) * np.cos(INCLINATION), np.cos(node) * np.cos(INCLINATION),
                  np.sin(INCLINATION)])
    pos = r * (np.cos(u)[:, None] * p + np.sin(u)[:, None] * q)
    vel = SPEED * (-np.sin(u)[:, None] * p + np.cos(u)[:, None] * q)
    return pos.astype(np.float32), vel.astype(np.float32)


def scan_views(angles_deg):
    a = np.radians(np.asarray(angles_deg, dtype=np.float64))
    return np.stack([np.zeros_like(a), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)


@pytest.fixture(scope="session")
def scan():
    pos, vel = orbit_states([0.0, 45.0, 80.0, 100.0, 200.0])
    attitude = np.array([[0.0, 0.0, 0.0], [0.5, -0.3, 0.1], [0.0, 0.0, 0.0],
                         [-1.0, 0.2, 0.0], [0.0, 0.0, 2.0]], dtype=np.float32)
    views = scan_views([a for a, _ in SCAN_ANGLES])
    meets = np.array([m for _, m in SCAN_ANGLES])
    # Hours apart within one day key of the nutation cache (which turns at
    # noon): a cache shared between lines would give later lines the
    # nutation of the first, a few thousandths of an arc second off.
    times = np.datetime64("2024-06-01T12:30:00") + np.array(
        [0, 7, 3, 11, 11], dtype="timedelta64[h]") + np.array(
        [0, 0, 0, 0, 1500], dtype="timedelta64[ms]")
    return {"pos": pos, "vel": vel, "attitude": attitude, "view": views, "meets": meets,
            "time": times}
