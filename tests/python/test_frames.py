"""The frame and time-scale routines of the C library against astropy's own
transformations (and skyfield's frame bias, and ERFA's chain through
python3-erfa for what astropy leaves out), called through ctypes.

astropy's GCRS -> ITRS and TETE -> ITRS run at an Earth orientation the test
chooses: a fixed IERS table whose UT1 - UTC and polar motion are constants
set for each instant, so that the library and astropy see the same EOP.
astropy applies no celestial pole offsets, so dX = dY = 0 there; the offsets
are checked against ERFA's chain.  Velocities in astropy come from its finite
differences of the transformation: the Earth-relative velocity.
"""

import ctypes
import os
import warnings

import numpy as np
import pytest

erfa = pytest.importorskip("erfa")
astropy = pytest.importorskip("astropy")

import astropy.units as u  # noqa: E402
from astropy.coordinates import (  # noqa: E402
    GCRS, ITRS, TETE, CartesianDifferential, CartesianRepresentation)
from astropy.time import Time  # noqa: E402
from astropy.utils import iers  # noqa: E402

NAV_FRAME_GCRS, NAV_FRAME_J2000, NAV_FRAME_MOD, NAV_FRAME_TOD, NAV_FRAME_TEME = range(5)
NAV_TIME_UTC, NAV_TIME_TAI, NAV_TIME_TT, NAV_TIME_GPS, NAV_TIME_UT1 = range(5)
NAV_TIME_OK, NAV_TIME_STALE, NAV_TIME_BEFORE_UTC = 0, 1, -1

D3 = ctypes.c_double * 3


class Eop(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in ("dut1", "xp", "yp", "dx", "dy")]


class Rotation(ctypes.Structure):
    _fields_ = [("m", (ctypes.c_double * 3) * 3), ("m_dot", (ctypes.c_double * 3) * 3)]


@pytest.fixture(scope="module")
def lib():
    library = ctypes.CDLL(os.environ["GEONAV_LIBRARY"])
    library.nav_time_convert.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_double,
                                         ctypes.c_double, ctypes.c_double,
                                         ctypes.POINTER(ctypes.c_double),
                                         ctypes.POINTER(ctypes.c_double)]
    library.nav_frame_rotation.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                           ctypes.POINTER(Eop), ctypes.POINTER(Rotation)]
    library.nav_teme_to_ecef.argtypes = [ctypes.c_double] * 5 + [D3] * 4
    for name in ("nav_frame_to_itrs", "nav_frame_from_itrs"):
        getattr(library, name).argtypes = [
            ctypes.c_int, np.ctypeslib.ndpointer(np.float64), np.ctypeslib.ndpointer(np.float64),
            np.ctypeslib.ndpointer(Eop), ctypes.c_int] + [np.ctypeslib.ndpointer(np.float64)] * 4
    return library


class FixedEop(iers.IERS):
    """An IERS table that answers one UT1 - UTC and one pole at every time."""

    dut1 = 0.0
    xp = 0.0
    yp = 0.0

    def ut1_utc(self, jd1, jd2=0.0, return_status=False):
        shape = np.broadcast(jd1, jd2).shape
        value = np.full(shape, self.dut1) * u.s
        return (value, np.zeros(shape, int)) if return_status else value

    def pm_xy(self, jd1, jd2=0.0, return_status=False):
        if hasattr(jd1, "jd1"):
            jd1, jd2 = jd1.jd1, jd1.jd2
        shape = np.broadcast(jd1, jd2).shape
        x = np.full(shape, self.xp) * u.arcsec
        y = np.full(shape, self.yp) * u.arcsec
        return (x, y, np.zeros(shape, int)) if return_status else (x, y)


@pytest.fixture(scope="module")
def fixed_eop():
    table = FixedEop()
    with iers.earth_orientation_table.set(table), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        yield table


def random_cases(count, seed):
    """Instants from 1960 to 2100 (UTC Julian dates), EOP within the ranges
    the IERS has published, and low-orbit states."""
    rng = np.random.default_rng(seed)
    start = 2436934.5  # 1960 January 1
    end = 2488069.5    # 2100 January 1
    day = np.floor(rng.uniform(start, end, count)) + 0.5
    fraction = rng.uniform(0.0, 1.0, count)
    eop = np.zeros(count, dtype=Eop)
    eop["dut1"] = rng.uniform(-0.9, 0.9, count)
    eop["xp"] = rng.uniform(-0.3, 0.5, count)
    eop["yp"] = rng.uniform(-0.1, 0.7, count)
    direction = rng.normal(size=(count, 3))
    direction /= np.linalg.norm(direction, axis=1)[:, None]
    r = direction * rng.uniform(6700.0, 7300.0, count)[:, None]
    across = np.cross(direction, rng.normal(size=(count, 3)))
    across /= np.linalg.norm(across, axis=1)[:, None]
    v = across * 7.5 + direction * rng.uniform(-0.05, 0.05, count)[:, None]
    return day, fraction, eop, r, v


def library_to_itrs(lib, frame, day, fraction, eop, r, v):
    n = len(day)
    r_itrs = np.zeros((n, 3))
    v_itrs = np.zeros((n, 3))
    status = lib.nav_frame_to_itrs(frame, np.ascontiguousarray(day), np.ascontiguousarray(fraction),
                                   np.ascontiguousarray(eop), n, np.ascontiguousarray(r),
                                   np.ascontiguousarray(v), r_itrs, v_itrs)
    assert status in (NAV_TIME_OK, NAV_TIME_STALE)
    return r_itrs, v_itrs


def astropy_to_itrs(fixed_eop, frame_class, day, fraction, eop, r, v):
    """astropy's transformation of each state at its own EOP."""
    r_out = np.zeros_like(r)
    v_out = np.zeros_like(v)
    for k in range(len(day)):
        fixed_eop.dut1, fixed_eop.xp, fixed_eop.yp = eop["dut1"][k], eop["xp"][k], eop["yp"][k]
        t = Time(day[k], fraction[k], format="jd", scale="utc")
        rep = CartesianRepresentation(r[k] * u.km, differentials=CartesianDifferential(
            v[k] * u.km / u.s))
        itrs = frame_class(rep, obstime=t).transform_to(ITRS(obstime=t))
        r_out[k] = itrs.cartesian.xyz.to_value(u.km)
        v_out[k] = itrs.cartesian.differentials["s"].d_xyz.to_value(u.km / u.s)
    return r_out, v_out


MM = 1e-6     # 1 mm in km
MM_S = 1e-6   # 1 mm/s in km/s


def worst(a, b):
    return np.max(np.linalg.norm(a - b, axis=1))


@pytest.mark.parametrize("frame, frame_class, seed", [
    (NAV_FRAME_GCRS, GCRS, 1),
    (NAV_FRAME_TOD, TETE, 2),
])
def test_to_itrs_matches_astropy(lib, fixed_eop, frame, frame_class, seed):
    """200 instants 1960-2100: positions within 1 mm, Earth-relative
    velocities within 0.1 mm/s of astropy's, and back again."""
    day, fraction, eop, r, v = random_cases(200, seed)
    r_lib, v_lib = library_to_itrs(lib, frame, day, fraction, eop, r, v)
    r_ref, v_ref = astropy_to_itrs(fixed_eop, frame_class, day, fraction, eop, r, v)
    position, velocity = worst(r_lib, r_ref), worst(v_lib, v_ref)
    print(f"frame {frame}: worst position {position / MM:.4f} mm, "
          f"worst velocity {velocity / MM_S:.5f} mm/s")
    assert position < 1.0 * MM
    assert velocity < 0.1 * MM_S

    r_back = np.zeros_like(r)
    v_back = np.zeros_like(v)
    assert lib.nav_frame_from_itrs(frame, day, fraction, eop, len(day), r_lib, v_lib,
                                   r_back, v_back) in (NAV_TIME_OK, NAV_TIME_STALE)
    assert worst(r_back, r) < 1e-9 and worst(v_back, v) < 1e-12


def skyfield_bias():
    """skyfield's frame bias, ICRS (GCRS axes) to the J2000 mean frame."""
    from skyfield import framelib
    return np.array(framelib.ICRS_to_J2000)


def test_j2000_is_gcrs_through_the_frame_bias(lib, fixed_eop):
    """A J2000 state turned into GCRS by skyfield's frame bias and then into
    ITRS by astropy: within 1 mm and 0.1 mm/s; dropping the bias moves it
    by metres."""
    day, fraction, eop, r, v = random_cases(200, 3)
    bias = skyfield_bias()
    r_gcrs = r @ bias   # bias^T r for each row
    v_gcrs = v @ bias
    r_lib, v_lib = library_to_itrs(lib, NAV_FRAME_J2000, day, fraction, eop, r, v)
    r_ref, v_ref = astropy_to_itrs(fixed_eop, GCRS, day, fraction, eop, r_gcrs, v_gcrs)
    position, velocity = worst(r_lib, r_ref), worst(v_lib, v_ref)
    print(f"J2000: worst position {position / MM:.4f} mm, velocity {velocity / MM_S:.5f} mm/s")
    assert position < 1.0 * MM and velocity < 0.1 * MM_S
    r_unbiased, _ = library_to_itrs(lib, NAV_FRAME_GCRS, day, fraction, eop, r, v)
    assert worst(r_unbiased, r_lib) > 0.3e-3


def erfa_chain(day, fraction, eop, frame_matrix, r, v):
    """ERFA's CIO chain assembled here: positions through W Rz(ERA) C B^T,
    the velocity by a centred difference of that matrix over +-1 s."""
    def matrix(utc_b):
        tai = erfa.utctai(day, utc_b)
        tt = erfa.taitt(*tai)
        ut1 = erfa.utcut1(day, utc_b, eop["dut1"])
        x, y = erfa.bpn2xy(erfa.pnm06a(*tt))
        s = erfa.s06(*tt, x, y)
        das2r = erfa.DAS2R
        c = erfa.c2ixys(x + eop["dx"] * das2r, y + eop["dy"] * das2r, s)
        w = erfa.pom00(eop["xp"] * das2r, eop["yp"] * das2r, erfa.sp00(*tt))
        return erfa.c2tcio(c, erfa.era00(*ut1), w) @ frame_matrix(tt).T
    m = matrix(fraction)
    step = 1.0 / 86400.0
    m_dot = (matrix(fraction + step) - matrix(fraction - step)) / 2.0
    return m @ r, m @ v + m_dot @ r


@pytest.mark.parametrize("frame, frame_matrix", [
    (NAV_FRAME_MOD, lambda tt: erfa.pmat06(*tt)),
    (NAV_FRAME_GCRS, lambda tt: np.eye(3)),
])
def test_mod_and_pole_offsets_against_erfa_chain(lib, frame, frame_matrix):
    """Mean of date, and the celestial pole offsets dX, dY (which astropy
    leaves out), against ERFA's chain put together independently; the
    offsets themselves move a low-orbit position by decimetres to metres."""
    day, fraction, eop, r, v = random_cases(50, 4)
    rng = np.random.default_rng(5)
    eop["dx"] = rng.uniform(-0.5e-3, 0.5e-3, len(day))
    eop["dy"] = rng.uniform(-0.5e-3, 0.5e-3, len(day))
    r_lib, v_lib = library_to_itrs(lib, frame, day, fraction, eop, r, v)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for k in range(len(day)):
            r_ref, v_ref = erfa_chain(day[k], fraction[k], eop[k], frame_matrix, r[k], v[k])
            assert np.linalg.norm(r_lib[k] - r_ref) < 1.0 * MM
            assert np.linalg.norm(v_lib[k] - v_ref) < 0.1 * MM_S
    no_offsets = eop.copy()
    no_offsets["dx"] = no_offsets["dy"] = 0.0
    r_plain, _ = library_to_itrs(lib, frame, day, fraction, no_offsets, r, v)
    assert worst(r_plain, r_lib) > 1e-5


def test_teme_is_nav_teme_to_ecef(lib):
    """The TEME frame of the conversions is nav_teme_to_ecef's."""
    day, fraction, eop, r, v = random_cases(20, 6)
    day = np.full_like(day, 2460462.5)
    r_lib, v_lib = library_to_itrs(lib, NAV_FRAME_TEME, day, fraction, eop, r, v)
    for k in range(len(day)):
        r_out, v_out = D3(), D3()
        lib.nav_teme_to_ecef(day[k], fraction[k], eop["dut1"][k], eop["xp"][k], eop["yp"][k],
                             D3(*r[k]), D3(*v[k]), r_out, v_out)
        assert np.allclose(r_out[:], r_lib[k], rtol=0, atol=1e-9)
        assert np.allclose(v_out[:], v_lib[k], rtol=0, atol=1e-12)


def test_per_instant_rotation_agrees_with_the_array(lib):
    """nav_frame_rotation at each instant and nav_frame_to_itrs over a
    five-minute granule of 1-s lines (interpolated knots) agree to 0.02 mm."""
    n = 300
    day = np.full(n, 2459000.5)
    fraction = 0.3 + np.arange(n) / 86400.0
    _, _, eop, r, v = random_cases(n, 7)
    eop[:] = eop[0]
    r_lib, v_lib = library_to_itrs(lib, NAV_FRAME_TOD, day, fraction, eop, r, v)
    for k in range(0, n, 37):
        rot = Rotation()
        e = Eop(*[float(eop[name][k]) for name in ("dut1", "xp", "yp", "dx", "dy")])
        assert lib.nav_frame_rotation(NAV_FRAME_TOD, day[k], fraction[k], ctypes.byref(e),
                                      ctypes.byref(rot)) == NAV_TIME_OK
        m = np.array(rot.m)
        m_dot = np.array(rot.m_dot)
        assert np.linalg.norm(m @ r[k] - r_lib[k]) < 0.02 * MM
        assert np.linalg.norm(m @ v[k] + m_dot @ r[k] - v_lib[k]) < 1e-3 * MM_S


def convert(lib, source, target, a, b, dut1=0.0):
    out_a, out_b = ctypes.c_double(), ctypes.c_double()
    status = lib.nav_time_convert(source, target, a, b, dut1, ctypes.byref(out_a),
                                  ctypes.byref(out_b))
    return status, out_a.value + out_b.value, (out_a.value, out_b.value)


@pytest.mark.parametrize("utc", [
    (2436934.5, 0.25),   # 1960: the first year of UTC, drifting offset
    (2441317.5, 0.1),    # 1972 January 1, the first whole leap second
    (2457753.5, 0.9),    # 2016 December 31, before the last leap second
    (2457754.5, 0.1),    # 2017 January 1, after it
    (2460462.5, 0.545),
])
def test_time_scales_match_astropy(lib, utc):
    dut1 = -0.153
    t = Time(utc[0], utc[1], format="jd", scale="utc")
    t.delta_ut1_utc = dut1
    for scale, reference in [(NAV_TIME_TAI, t.tai), (NAV_TIME_TT, t.tt), (NAV_TIME_UT1, t.ut1)]:
        status, _, out = convert(lib, NAV_TIME_UTC, scale, *utc, dut1)
        assert status == NAV_TIME_OK
        assert abs(((out[0] - reference.jd1) + (out[1] - reference.jd2)) * 86400.0) < 2e-6
        # and back
        status, _, back = convert(lib, scale, NAV_TIME_UTC, reference.jd1, reference.jd2, dut1)
        assert status == NAV_TIME_OK
        assert abs(((back[0] - utc[0]) + (back[1] - utc[1])) * 86400.0) < 2e-6
    status, _, gps = convert(lib, NAV_TIME_UTC, NAV_TIME_GPS, *utc)
    tai_minus_gps = ((t.tai.jd1 - gps[0]) + (t.tai.jd2 - gps[1])) * 86400.0
    assert status == NAV_TIME_OK and abs(tai_minus_gps - 19.0) < 2e-5


def test_time_scale_edges(lib):
    """Before 1960 is refused, far beyond the table answered with a warning,
    and TT, TAI and GPS convert among themselves at any date."""
    status, _, _ = convert(lib, NAV_TIME_UTC, NAV_TIME_TT, 2436933.5, 0.5)
    assert status == NAV_TIME_BEFORE_UTC
    status, total, _ = convert(lib, NAV_TIME_UTC, NAV_TIME_TT, 2488069.5, 0.5)
    assert status == NAV_TIME_STALE and abs((total - 2488070.0) * 86400.0 - 69.184) < 1e-4
    status, total, _ = convert(lib, NAV_TIME_TT, NAV_TIME_GPS, 2400000.5, 0.5)
    assert status == NAV_TIME_OK and abs((2400001.0 - total) * 86400.0 - 51.184) < 1e-4
    assert convert(lib, 9, NAV_TIME_TT, 2451545.0, 0.0)[0] == -3
