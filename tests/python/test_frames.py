"""geonav.frames against astropy's own transformations (and skyfield's frame
bias, and ERFA's chain through python3-erfa for what astropy leaves out): the
time scales, the Earth orientation tables and their IERS files, and the
inertial frames to Earth-fixed and back.

astropy's GCRS -> ITRS and TETE -> ITRS run at an Earth orientation the test
chooses: a fixed IERS table whose UT1 - UTC and polar motion are set for each
instant to what the package's EOP interpolates there, so that both see the
same EOP.  astropy applies no celestial pole offsets, so dX = dY = 0 there;
the offsets are checked against ERFA's chain.  Velocities in astropy come
from its finite differences of the transformation: the Earth-relative
velocity.
"""

import subprocess
import sys
import textwrap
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

from geonav import _time, frames, orbit  # noqa: E402

MM = 1e-6     # 1 mm in km
MM_S = 1e-6   # 1 mm/s in km/s
NS = np.timedelta64(1, "ns")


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


@pytest.fixture(autouse=True)
def quiet_leap_seconds():
    """Most instants lie past ERFA's leap-second table: its warning is tested on its own."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", frames.LeapSecondWarning)
        yield


# A daily table over 1960-2100 with values within what the IERS has published.
FIRST_MJD, LAST_MJD = 36934.0, 88070.0


def daily_eop(seed, offsets=False, method="linear"):
    rng = np.random.default_rng(seed)
    mjd = np.arange(FIRST_MJD, LAST_MJD + 1.0)
    n = mjd.size
    dx = rng.uniform(-0.5e-3, 0.5e-3, n) if offsets else None
    dy = rng.uniform(-0.5e-3, 0.5e-3, n) if offsets else None
    return frames.EOP(mjd, rng.uniform(-0.9, 0.9, n), rng.uniform(-0.3, 0.5, n),
                      rng.uniform(-0.1, 0.7, n), dx, dy, method=method)


def random_cases(count, seed):
    """UTC instants from 1960 to 2100 (datetime64[ns]) and low-orbit states."""
    rng = np.random.default_rng(seed)
    start = np.datetime64("1960-01-01T00:00:00", "ns")
    span = (np.datetime64("2100-01-01", "ns") - start) / NS
    times = start + rng.uniform(0.0, span, count).astype(np.int64) * NS
    direction = rng.normal(size=(count, 3))
    direction /= np.linalg.norm(direction, axis=1)[:, None]
    r = direction * rng.uniform(6700.0, 7300.0, count)[:, None]
    across = np.cross(direction, rng.normal(size=(count, 3)))
    across /= np.linalg.norm(across, axis=1)[:, None]
    v = across * 7.5 + direction * rng.uniform(-0.05, 0.05, count)[:, None]
    return times, r, v


def utc_jd(times):
    """astropy's two-part UTC Julian dates of datetime64 clock readings (ERFA's quasi JD)."""
    t = Time(times, format="datetime64", scale="utc")
    return t.jd1, t.jd2


def astropy_to_itrs(fixed_eop, frame_class, times, eop, r, v):
    """astropy's transformation of each state at the EOP the package interpolates."""
    jd = utc_jd(times)
    values = eop.at(times)
    r_out = np.zeros_like(r)
    v_out = np.zeros_like(v)
    for k in range(len(times)):
        fixed_eop.dut1, fixed_eop.xp, fixed_eop.yp = values.dut1[k], values.xp[k], values.yp[k]
        t = Time(jd[0][k], jd[1][k], format="jd", scale="utc")
        rep = CartesianRepresentation(r[k] * u.km, differentials=CartesianDifferential(
            v[k] * u.km / u.s))
        itrs = frame_class(rep, obstime=t).transform_to(ITRS(obstime=t))
        r_out[k] = itrs.cartesian.xyz.to_value(u.km)
        v_out[k] = itrs.cartesian.differentials["s"].d_xyz.to_value(u.km / u.s)
    return r_out, v_out


def worst(a, b):
    return np.max(np.linalg.norm(a - b, axis=-1))


@pytest.mark.parametrize("frame, frame_class, seed", [
    ("gcrs", GCRS, 1),
    ("tod", TETE, 2),
])
def test_to_itrs_matches_astropy(fixed_eop, frame, frame_class, seed):
    """200 instants 1960-2100: positions within 1 mm, Earth-relative
    velocities within 0.1 mm/s of astropy's, and back again."""
    times, r, v = random_cases(200, seed)
    eop = daily_eop(seed)
    got = frames.to_itrs(times, r, v, frame=frame, eop=eop)
    r_ref, v_ref = astropy_to_itrs(fixed_eop, frame_class, times, eop, r, v)
    position, velocity = worst(got.pos, r_ref), worst(got.vel, v_ref)
    print(f"{frame}: worst position {position / MM:.4f} mm, "
          f"worst velocity {velocity / MM_S:.5f} mm/s")
    assert position < 1.0 * MM
    assert velocity < 0.1 * MM_S
    back = frames.from_itrs(times, got.pos, got.vel, frame=frame, eop=eop)
    assert worst(back.pos, r) < 1e-9 and worst(back.vel, v) < 1e-12


def skyfield_bias():
    """skyfield's frame bias, ICRS (GCRS axes) to the J2000 mean frame."""
    from skyfield import framelib
    return np.array(framelib.ICRS_to_J2000)


def test_j2000_is_gcrs_through_the_frame_bias(fixed_eop):
    """A J2000 state turned into GCRS by skyfield's frame bias and then into
    ITRS by astropy: within 1 mm and 0.1 mm/s; dropping the bias moves it
    by metres."""
    times, r, v = random_cases(200, 3)
    eop = daily_eop(3)
    bias = skyfield_bias()
    got = frames.to_itrs(times, r, v, frame="j2000", eop=eop)
    r_ref, v_ref = astropy_to_itrs(fixed_eop, GCRS, times, eop, r @ bias, v @ bias)
    position, velocity = worst(got.pos, r_ref), worst(got.vel, v_ref)
    print(f"j2000: worst position {position / MM:.4f} mm, velocity {velocity / MM_S:.5f} mm/s")
    assert position < 1.0 * MM and velocity < 0.1 * MM_S
    unbiased = frames.to_itrs(times, r, v, frame="gcrs", eop=eop)
    assert worst(unbiased.pos, got.pos) > 0.3e-3


def erfa_chain(jd, values, frame_matrix, r, v):
    """ERFA's CIO chain assembled here: positions through W Rz(ERA) C B^T,
    the velocity by a centred difference of that matrix over +-1 SI second (taken
    in TAI: a UTC day with a leap second has 86401 of them)."""
    tai_a, tai_b = erfa.utctai(*jd)

    def matrix(seconds):
        tai = (tai_a, tai_b + seconds / 86400.0)
        utc = erfa.taiutc(*tai) if seconds else jd
        tt = erfa.taitt(*tai)
        ut1 = erfa.utcut1(*utc, values[0])
        x, y = erfa.bpn2xy(erfa.pnm06a(*tt))
        s = erfa.s06(*tt, x, y)
        das2r = erfa.DAS2R
        c = erfa.c2ixys(x + values[3] * das2r, y + values[4] * das2r, s)
        w = erfa.pom00(values[1] * das2r, values[2] * das2r, erfa.sp00(*tt))
        return erfa.c2tcio(c, erfa.era00(*ut1), w) @ frame_matrix(tt).T
    m = matrix(0.0)
    m_dot = (matrix(1.0) - matrix(-1.0)) / 2.0
    return m @ r, m @ v + m_dot @ r


@pytest.mark.parametrize("frame, frame_matrix", [
    ("mod", lambda tt: erfa.pmat06(*tt)),
    ("gcrs", lambda tt: np.eye(3)),
])
def test_mod_and_pole_offsets_against_erfa_chain(frame, frame_matrix):
    """Mean of date, and the celestial pole offsets dX, dY of the EOP (which
    astropy leaves out), against ERFA's chain put together independently; the
    offsets themselves move a low-orbit position by decimetres to metres."""
    times, r, v = random_cases(50, 4)
    eop = daily_eop(5, offsets=True)
    got = frames.to_itrs(times, r, v, frame=frame, eop=eop)
    jd = utc_jd(times)
    values = np.stack(eop.at(times), axis=1)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for k in range(len(times)):
            r_ref, v_ref = erfa_chain((jd[0][k], jd[1][k]), values[k], frame_matrix,
                                      r[k], v[k])
            assert np.linalg.norm(got.pos[k] - r_ref) < 1.0 * MM
            assert np.linalg.norm(got.vel[k] - v_ref) < 0.1 * MM_S
    plain = frames.EOP(eop.mjd, eop.dut1, eop.xp, eop.yp)
    assert worst(frames.to_itrs(times, r, v, frame=frame, eop=plain).pos, got.pos) > 1e-5


def test_teme_is_the_orbit_modules_and_eop_reaches_every_orbit_function():
    """The TEME frame of to_itrs is teme_to_ecef's; eop= of the orbit functions
    is the interpolated dut1, xp, yp given by hand, to the bit, and not both."""
    times, r, v = random_cases(20, 6)
    times = np.datetime64("2024-06-01T06:00", "ns") + (times - times[0]) % np.timedelta64(1, "D")
    eop = daily_eop(6)
    values = eop.at(times)
    by_hand = orbit.teme_to_ecef(times, r, v, dut1=values.dut1, xp=values.xp, yp=values.yp)
    through = orbit.teme_to_ecef(times, r, v, eop=eop)
    assert np.array_equal(by_hand.pos, through.pos) and np.array_equal(by_hand.vel, through.vel)
    framed = frames.to_itrs(times, r, v, frame="teme", eop=eop)
    assert worst(framed.pos, by_hand.pos) < 1e-9 and worst(framed.vel, by_hand.vel) < 1e-12
    assert np.array_equal(orbit.sidereal_time(times, eop=eop),
                          orbit.sidereal_time(times, dut1=values.dut1))
    with pytest.raises(ValueError, match=r"^teme_to_ecef: give eop= or dut1=, not both"):
        orbit.teme_to_ecef(times, r, v, dut1=0.1, eop=eop)
    with pytest.raises(TypeError, match=r"^from_tle: eop must be a geonav.frames.EOP"):
        orbit._orientation_of("from_tle", times, None, None, None, eop="finals2000A.all")


def test_results_depend_on_each_instant_alone():
    """A granule of 1-s lines over twenty minutes: one call, the lines one by
    one, a shuffled order and dask blocks give every line the same bits (the
    model's knots are fixed in time, not started at a call's first instant)."""
    da = pytest.importorskip("dask.array")
    n = 1200
    times = np.datetime64("2023-05-04T10:03:17.25", "ns") + np.arange(n) * np.timedelta64(1, "s")
    _, r, v = random_cases(n, 7)
    eop = daily_eop(7, offsets=True, method="lagrange")
    whole = frames.to_itrs(times, r, v, frame="tod", eop=eop)
    order = np.random.default_rng(8).permutation(n)
    shuffled = frames.to_itrs(times[order], r[order], v[order], frame="tod", eop=eop)
    assert np.array_equal(shuffled.pos, whole.pos[order])
    for k in (0, 599, 1199):
        one = frames.to_itrs(times[k], r[k], v[k], frame="tod", eop=eop)
        assert np.array_equal(one.pos, whole.pos[k]) and np.array_equal(one.vel, whole.vel[k])
    lazy = frames.to_itrs(da.from_array(times, chunks=77), da.from_array(r, chunks=(77, 3)),
                          da.from_array(v, chunks=(77, 3)), frame="tod", eop=eop)
    assert np.array_equal(lazy.pos.compute(), whole.pos)
    assert np.array_equal(lazy.vel.compute(), whole.vel)


@pytest.mark.parametrize("utc", [
    (2436934.5, 0.25),   # 1960: the first year of UTC, drifting offset
    (2441317.5, 0.1),    # 1972 January 1, the first whole leap second
    (2457753.5, 0.9),    # 2016 December 31, before the last leap second
    (2457754.5, 0.1),    # 2017 January 1, after it
    (2460462.5, 0.545),
])
def test_time_scales_match_astropy(utc):
    dut1 = -0.153
    t = Time(utc[0], utc[1], format="jd", scale="utc")
    t.delta_ut1_utc = dut1
    start = (np.array([utc[0]]), np.array([utc[1]]))
    for scale, reference in [("tai", t.tai), ("tt", t.tt), ("ut1", t.ut1)]:
        out = frames.convert(start, "utc", scale, dut1=dut1)
        assert abs(((out.a[0] - reference.jd1) + (out.b[0] - reference.jd2)) * 86400.0) < 2e-6
        back = frames.convert((reference.jd1, reference.jd2), scale, "UTC", dut1=dut1)
        assert abs(((back.a - utc[0]) + (back.b - utc[1])) * 86400.0) < 2e-6
    gps = frames.convert(start, "utc", "gps")
    tai_minus_gps = ((t.tai.jd1 - gps.a[0]) + (t.tai.jd2 - gps.b[0])) * 86400.0
    assert abs(tai_minus_gps - 19.0) < 2e-5


def test_time_scales_of_datetimes_and_from_the_eop():
    """datetime64 in, datetime64[ns] out; UT1 from an EOP's UT1 - UTC at each UTC instant,
    from whichever scale the instants are in."""
    t = np.array(["2017-01-01T00:00:10", "2024-06-01T12:00:00"], dtype="datetime64[ms]")
    tt = frames.convert(t, "utc", "tt")
    assert tt.dtype == np.dtype("datetime64[ns]")
    assert np.array_equal((tt - t) / NS, [69.184e9, 69.184e9])
    assert np.array_equal(frames.convert(tt, "tt", "utc"), t.astype("datetime64[ns]"))
    assert np.array_equal(frames.tai_minus_utc(t), [37.0, 37.0])
    # The clock of a day that ends in a leap second: noon is 36 s from TAI, not 36.5.
    noon = np.array(["2016-12-31T12:00", "2016-12-31T23:59:59.5", "1970-06-01T12:00"],
                    "datetime64[ms]")
    tai = frames.convert(noon, "utc", "tai")
    assert np.array_equal((tai - noon)[:2] / NS, [36e9, 36e9])
    assert (tai - noon)[2] / NS == pytest.approx(8.39277e9, abs=1e3)  # the drift of 1970
    assert np.array_equal(frames.convert(tai, "tai", "utc"), noon.astype("datetime64[ns]"))
    assert frames.tai_minus_utc(np.datetime64("1965-01-01")) == pytest.approx(3.5401, abs=1e-4)
    eop = frames.EOP([57753.0, 57754.0, 60462.0, 60463.0], [0.6, -0.4, 0.01, 0.01],
                     [0.0] * 4, [0.0] * 4)
    ut1 = frames.convert(t, "utc", "ut1", eop=eop)
    dut1 = eop.at(t).dut1
    assert np.allclose((ut1 - t) / NS / 1e9, dut1, atol=1e-9)
    from_tt = frames.convert(tt, "tt", "ut1", eop=eop)
    assert np.array_equal(from_tt, ut1)
    assert np.array_equal(frames.convert(ut1, "ut1", "utc", eop=eop), t.astype("datetime64[ns]"))


@pytest.mark.parametrize("call, error, message", [
    (lambda: frames.convert(np.datetime64("1959-12-31T23:00"), "utc", "tai"), ValueError,
     r"^convert: time\[0\] = 1959-12-31T23:00:00 lies before 1960-01-01, where UTC is not"),
    (lambda: frames.to_itrs(np.array(["2000-01-01", "1955-06-01"], "datetime64[D]"),
                            [7000.0, 0, 0], [0, 7.5, 0]), ValueError,
     r"^to_itrs: time\[1\] = 1955-06-01T00:00:00 lies before 1960-01-01"),
    (lambda: frames.convert(np.datetime64("2000-01-01"), "utc", "ut1"), ValueError,
     r"^convert: UT1 needs UT1 - UTC: give dut1= \(seconds\) or eop="),
    (lambda: frames.convert(np.datetime64("2000-01-01"), "utc", "tcb"), ValueError,
     r"^convert: to_scale must be one of 'utc', 'tai', 'tt', 'gps', 'ut1', got 'tcb'"),
    (lambda: frames.convert(np.datetime64("2000-01-01"), "utc", "ut1", dut1=1.5), ValueError,
     r"^convert: dut1"),
    (lambda: frames.to_itrs(np.datetime64("2000-01-01"), [7000.0, 0, 0], [0, 7.5, 0],
                            frame="icrf2"), ValueError, r"^to_itrs: frame must be one of"),
    (lambda: frames.to_itrs(np.datetime64("2000-01-01"), [7000.0, 0, 0], [0, 7.5, 0],
                            eop=(0.1, 0.2, 0.3)), TypeError,
     r"^to_itrs: eop must be a geonav.frames.EOP"),
    (lambda: frames.to_itrs(np.datetime64("2000-01-03"), [7000.0, 0, 0], [0, 7.5, 0],
                            eop=frames.EOP([51544.0, 51545.0], [0.3] * 2, [0] * 2, [0] * 2)),
     ValueError, r"^to_itrs: the instant at MJD 51546.000000 \(element 0\) lies outside the EOP "
     r"table \(MJD 51544 to 51545\); the parameters are never extrapolated"),
])
def test_refusals_name_what_is_wrong(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_a_stale_leap_second_table_warns_and_nat_gives_nan():
    with pytest.warns(frames.LeapSecondWarning, match=r"^convert: time\[1\] = 2090-01-01T00:00:00 "
                      r"lies more than five years after the release of ERFA's leap-second"):
        frames.convert(np.array(["2000-01-01", "2090-01-01"], "datetime64[s]"), "utc", "tai")
    assert issubclass(frames.LeapSecondWarning, Warning)
    out = frames.to_itrs(np.array(["NaT", "2001-01-01"], "datetime64[s]"),
                         [[7000.0, 0, 0]] * 2, [[0, 7.5, 0]] * 2)
    assert np.isnan(out.pos[0]).all() and np.isfinite(out.pos[1]).all()
    assert np.isnat(frames.convert(np.datetime64("NaT", "s"), "utc", "tt"))


# --- Earth orientation tables ------------------------------------------------------------

def test_interpolation_methods_and_the_leap_second():
    """Linear gives the days' values and is straight between; Lagrange follows a
    cubic exactly; across the leap second of 2016 December 31 UT1 - UTC jumps
    by one second at midnight and runs smoothly on either side."""
    mjd = np.arange(60000.0, 60010.0)
    cubic = lambda x: 1e-4 * (x - 60004.3) ** 3 - 0.02 * (x - 60004.3)  # noqa: E731
    linear = frames.EOP(mjd, cubic(mjd), np.zeros(10), np.zeros(10))
    lagrange = linear.with_method("lagrange")
    at = np.datetime64("2023-02-25") + np.array([0, 7, 13, 30], "timedelta64[h]") + 10**6 * np.arange(4) * NS
    x = (_time.julian_date(at).whole - 2400000.5) + _time.julian_date(at).fraction
    assert np.allclose(lagrange.at(at).dut1, cubic(x), atol=1e-12, rtol=0)
    assert not np.allclose(linear.at(at).dut1, cubic(x), atol=1e-6, rtol=0)
    # At a table day the table's value, to the rounding of UT1 - TAI and back.
    assert linear.at(np.datetime64("2023-02-27")).dut1 == pytest.approx(cubic(60002.0), abs=1e-14)

    # UT1 - UTC around the leap second: -0.4105 on the 31st, 0.5795 on 1 January (UT1 - TAI
    # from -36.4105 to -36.4205); interpolating UT1 - UTC itself would give 0.0845 at noon on
    # the 31st, half a second from either side.
    leap = frames.EOP([57751.0, 57752.0, 57753.0, 57754.0, 57755.0],
                      [-0.3905, -0.4005, -0.4105, 0.5795, 0.5695], [0.0] * 5, [0.0] * 5)
    near = np.array(["2016-12-31T12:00", "2016-12-31T23:59:59", "2017-01-01T00:00:01",
                     "2017-01-01T12:00"], "datetime64[s]")
    dut1 = leap.at(near).dut1
    assert dut1 == pytest.approx([-0.4155, -0.4205, 0.5795, 0.5745], abs=1e-6)


@pytest.mark.parametrize("arguments, message", [
    (([1.0, 2.0], [0.1, 0.1], [0.0] * 2, [0.0] * 2, None, None, "lagrange"),
     r"^EOP: 2 days given; method 'lagrange' needs at least 4"),
    (([1.0, 1.0], [0.1, 0.1], [0.0] * 2, [0.0] * 2, None, None, "linear"),
     r"^EOP: mjd must be strictly increasing; mjd\[1\] = 1 does not follow"),
    (([1.0, 2.0], [0.1, 153.0], [0.0] * 2, [0.0] * 2, None, None, "linear"),
     r"^EOP: dut1\[1\] = 153.0 lies beyond ±0.9 s"),
    (([1.0, 2.0], [0.1, 0.1], [120.0, 0.0], [0.0] * 2, None, None, "linear"),
     r"^EOP: xp\[0\] = 120.0 lies beyond"),
    (([1.0, 2.0], [0.1, 0.1], [0.0] * 2, [0.0] * 2, [0.0, 0.3], None, "linear"),
     r"^EOP: dx\[1\] = 0.3 lies beyond ±0.1 arcsec"),
    (([1.0, 2.0], [0.1, 0.1], [0.0] * 2, [0.0] * 2, None, None, "spline"),
     r"^EOP: method must be one of 'linear', 'lagrange'"),
])
def test_eop_tables_are_checked_where_they_are_made(arguments, message):
    *columns, method = arguments
    with pytest.raises(ValueError, match=message):
        frames.EOP(*columns, method=method)


def finals_line(mjd, xp, yp, dut1, dx=None, dy=None):
    """A line of Bulletin A in its fixed columns (the date from the MJD)."""
    date = np.datetime64("1858-11-17") + np.timedelta64(int(mjd), "D")
    year, month, day = str(date).split("-")
    offsets = "" if dx is None else (f" I {dx:9.3f}{0.1:9.3f} {dy:9.3f}{0.1:9.3f}")
    return (f"{year[2:]}{int(month):2d}{int(day):2d} {mjd:8.2f} I {xp:9.6f}{0.00001:9.6f} "
            f"{yp:9.6f}{0.00001:9.6f}  I{dut1:10.7f}{0.0000050:10.7f} {1.2:7.4f}{0.01:7.4f} "
            f"{offsets}")


FINALS = [finals_line(60310.0, 0.101, 0.301, 0.0123456, 0.25, -0.15),
          finals_line(60311.0, 0.102, 0.302, 0.0113456, 0.26, -0.16),
          finals_line(60312.0, 0.103, 0.303, 0.0103456),
          "24 1 4 60313.00"]


def test_bulletin_a_files(tmp_path):
    """finals2000A.all: the columns read in their units (dX, dY in mas), the data ending
    at the first line without UT1 - UTC, predictions without offsets taking zeros;
    finals.all: the same numbers, its IAU 1980 offsets left out."""
    path = tmp_path / "finals2000A.all"
    path.write_text("\n".join(FINALS) + "\n")
    eop = frames.EOP.read(path)
    assert np.array_equal(eop.mjd, [60310.0, 60311.0, 60312.0])
    assert np.array_equal(eop.xp, [0.101, 0.102, 0.103]) and np.array_equal(eop.yp[2:], [0.303])
    assert np.array_equal(eop.dut1, [0.0123456, 0.0113456, 0.0103456])
    assert np.allclose(eop.dx, [0.25e-3, 0.26e-3, 0.0], rtol=0, atol=1e-15)
    assert np.allclose(eop.dy, [-0.15e-3, -0.16e-3, 0.0], rtol=0, atol=1e-15)
    old = tmp_path / "finals.all"
    old.write_text("\n".join(FINALS) + "\n")
    plain = frames.EOP.read(old)
    assert np.array_equal(plain.dut1, eop.dut1) and not plain.dx.any() and not plain.dy.any()


C04_14 = """ EARTH ORIENTATION PARAMETER (EOP) PRODUCT CENTER CNES/IERS
 EOP (IERS) 14 C04 TIME SERIES  consistent with ITRF 2014
      Date      MJD      x          y        UT1-UTC       LOD         dX        dY
                         "          "           s           s          "         "
     (0 h UTC)

2020   1   1  58849   0.076577   0.282336  -0.1772031   0.0003789   0.000087  -0.000049   0.000020   0.000020  0.0000100  0.0000100    0.000050    0.000050
2020   1   2  58850   0.075170   0.282604  -0.1775641   0.0003372   0.000091  -0.000053   0.000020   0.000020  0.0000100  0.0000100    0.000050    0.000050
"""

C04_20 = """# EOP 20 C04 TIME SERIES consistent with ITRF 2020
# YR  MM  DD  HH       MJD        x(")        y(")  UT1-UTC(s)       dX(")      dY(")
2020  01  01  00  58849.00    0.076577    0.282336  -0.1772031    0.000087   -0.000049    0.000000    0.000000   0.0003789
2020  01  02  00  58850.00    0.075170    0.282604  -0.1775641    0.000091   -0.000053    0.000000    0.000000   0.0003372
"""


def test_c04_files_in_both_layouts(tmp_path):
    for name, text in (("eopc04_14_IAU2000.62-now", C04_14), ("eopc04.1962-now", C04_20)):
        path = tmp_path / name
        path.write_text(text)
        for eop in (frames.EOP.read(path), frames.EOP.from_c04(path)):
            assert np.array_equal(eop.mjd, [58849.0, 58850.0]), name
            assert np.array_equal(eop.dut1, [-0.1772031, -0.1775641])
            assert np.array_equal(eop.xp, [0.076577, 0.075170])
            assert np.array_equal(eop.yp, [0.282336, 0.282604])
            assert np.array_equal(eop.dx, [0.000087, 0.000091])
            assert np.array_equal(eop.dy, [-0.000049, -0.000053])


@pytest.mark.parametrize("name, lines, message", [
    ("finals2000A.all", [FINALS[0], FINALS[1].replace("0.302", "0.3x2")],
     r"finals2000A.all:2: y_p \(columns 38-46\) is '0.3x2000', not a number"),
    ("finals2000A.all", [FINALS[1], FINALS[0]],
     r"finals2000A.all:2: MJD 60310 does not follow MJD 60311 of line 1"),
    ("finals2000A.all", [FINALS[0], FINALS[3], FINALS[1]],
     r"finals2000A.all:3: UT1 - UTC follows a line without it \(line 2\)"),
    ("finals2000A.all", [FINALS[0], FINALS[1].replace(" 0.0113456", "12.0113456")],
     r"finals2000A.all:2: dut1\[1\] = 12.0113456 lies beyond ±0.9 s"),
    ("finals2000A.all", ["24 1 4 60313.00", "24 1 5 60314.00"],
     r"finals2000A.all: holds no Earth orientation data"),
    ("eopc04.1962-now", C04_20.splitlines()[:3] + ["2020  01  02  00  58850.00  0.07 0.28"],
     r"eopc04.1962-now:4: not a line of the C04 series: expected at least 10 numbers"),
    ("eopc04.1962-now", C04_20.splitlines()[:3] +
     [C04_20.splitlines()[3].replace("-0.1775641", "-0.17756-1")],
     r"eopc04.1962-now:4: '-0.17756-1' is not a number"),
])
def test_bad_files_are_refused_naming_the_file_and_line(tmp_path, name, lines, message):
    path = tmp_path / name
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(ValueError, match=message):
        frames.EOP.read(path)
    with pytest.raises(ValueError, match=r"cannot read"):
        frames.EOP.read(tmp_path / "missing" / name)


def test_numpy_calls_import_neither_dask_nor_xarray():
    script = textwrap.dedent("""
        import sys
        import numpy as np
        from geonav import attitude, frames, orbit
        t = np.datetime64("2024-01-01T00:00") + np.arange(3) * np.timedelta64(1, "s")
        eop = frames.EOP([60309.0, 60311.0], [0.01, 0.02], [0.1, 0.1], [0.3, 0.3])
        s = frames.to_itrs(t, [[7000.0, 0.0, 0.0]] * 3, [[0.0, 1.0, 7.4]] * 3, eop=eop)
        frames.convert(t, "utc", "ut1", eop=eop)
        orbit.teme_to_ecef(t, [7000.0, 0, 0], [0, 7.5, 0], eop=eop)
        a = attitude.from_quaternions([[1.0, 0, 0, 0]] * 3, frame="gcrs", time=t, eop=eop)
        import geonav
        geonav.locate(s.pos, s.vel, a, [[0.0, 0.0, 1.0]], time=t)
        attitude.yaw_steering(s.pos, s.vel)
        attitude.interpolate(np.arange(3.0), [[1.0, 0, 0, 0]] * 3, [0.5])
        print(sorted(m for m in ("dask", "xarray") if m in sys.modules))
    """)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         check=True)
    assert out.stdout.strip() == "[]"


# --- The tool's frame command -------------------------------------------------------------

def tool(*args, text=""):
    import os
    import pathlib
    build = pathlib.Path(os.environ.get("GEONAV_BUILD_DIR",
                                        pathlib.Path(__file__).parents[2] / "build"))
    return subprocess.run([str(build / "tools" / "geonav" / "geonav"), *args], input=text,
                          capture_output=True, text=True)


def test_the_tools_frame_command_is_the_packages_conversion():
    """Each frame, with the Earth orientation of the options or of the record, and back with
    --inverse: the package's numbers to the tool's decimals; a leap-second day's clock as the
    package reads it; bad records answered in place, the others kept."""
    times = np.array(["2024-03-20T12:00:00", "2016-12-31T18:00:00.25", "1999-07-01T00:00:07"],
                     "datetime64[ms]")
    r = np.array([[7000.0, 0.0, 0.0], [-2153.1452, 5922.8735, 3371.2209], [1000.0, -2000, 6500]])
    v = np.array([[0.0, 1.0, 7.4], [-0.9917645, -3.9981153, 6.3876459], [7.0, 1.5, -0.6]])
    # One orientation for every instant: a table within each instant's day (a table across
    # the leap second would carry UT1 - TAI, not UT1 - UTC, through it).
    days = (times.astype("datetime64[D]") - np.datetime64("1858-11-17")).astype(float)
    tables = [frames.EOP([day, day + 0.99], [0.3] * 2, [0.05] * 2, [0.35] * 2, [2e-4] * 2,
                         [-1e-4] * 2) for day in days]
    values = [frames.EopValues(0.3, 0.05, 0.35, 2e-4, -1e-4)] * 3
    records = "\n".join(f"{np.datetime_as_string(t)}Z " + " ".join(f"{x:.7f}" for x in (*p, *q))
                        for t, p, q in zip(times, r, v))
    for frame in frames.FRAMES:
        parts = [frames.to_itrs(t, p, q, frame=frame, eop=e)
                 for t, p, q, e in zip(times, r, v, tables)]
        expected = frames.State(np.stack([x.pos for x in parts]), np.stack([x.vel for x in parts]))
        with_options = tool("frame", "--frame", frame.upper(), "-p", "6", "--dut1", "0.3",
                            "--xp", "0.05", "--yp", "0.35", "--dx", "2e-4", "--dy", "-1e-4",
                            text=records)
        per_record = tool("frame", "--frame", frame, "-p", "6", text="\n".join(
            f"{line} {e.dut1} {e.xp} {e.yp} {e.dx} {e.dy}"
            for line, e in zip(records.splitlines(), values)))
        assert with_options.returncode == 0, with_options.stderr
        assert with_options.stdout == per_record.stdout
        got = np.array([line.split() for line in with_options.stdout.splitlines()], float)
        assert np.abs(got[:, :3] - expected.pos).max() < 1e-6, frame
        assert np.abs(got[:, 3:] - expected.vel).max() < 1e-9, frame
        back = tool("frame", "--frame", frame, "--inverse", "-p", "6", "--dut1", "0.3", "--xp",
                    "0.05", "--yp", "0.35", "--dx", "2e-4", "--dy", "-1e-4", text="\n".join(
                        f"{np.datetime_as_string(t)}Z " + " ".join(f"{x:.9f}" for x in row)
                        for t, row in zip(times, got)))
        returned = np.array([line.split() for line in back.stdout.splitlines()], float)
        assert np.abs(returned[:, :3] - r).max() < 2e-6 and np.abs(returned[:, 3:] - v).max() < 2e-9

    mixed = tool("frame", text="2024 80 43200 7000 0 0 0 1 7.4\n"
                 "1959-12-31T12:00:00Z 7000 0 0 0 1 7.4\n# a comment\n"
                 "2024 80 43200 7000 0 0 0 1\n2024 80 43200 7000 0 0 0 1 7.4 0 0 0 0.5 0\n")
    lines = mixed.stdout.splitlines()
    assert mixed.returncode == 1 and len(lines) == 5
    assert lines[0] == "6996.5317 219.7145 16.4121 -0.0326985 0.4884819 7.4000183"
    assert lines[1] == "ERROR: field 1 (time): before 1960-01-01, where UTC is not defined"
    assert lines[2] == "# a comment"
    assert lines[3].startswith("ERROR: line: expected 9 fields (YEAR DOY SECONDS X Y Z VX VY "
                               "VZ), 12 (with DUT1 XP YP) or 14 (and DX DY), got 8")
    assert lines[4].startswith("ERROR: field 13 (dX): 0.5 is outside")
    bad = tool("frame", "--frame", "icrf", "--input-string", "x")
    assert bad.returncode == 2 and "option --frame: 'icrf' is not one of gcrs, j2000, mod, " \
        "tod, teme" in bad.stderr


def test_dask_and_xarray_give_numpy_bits_for_times_and_eop():
    da = pytest.importorskip("dask.array")
    xr = pytest.importorskip("xarray")
    times = np.datetime64("2016-12-31T23:00", "ns") + np.arange(8) * np.timedelta64(450, "s")
    eop = frames.EOP([57753.0, 57754.0, 57755.0], [-0.4105, 0.5795, 0.5695], [0.1] * 3,
                     [0.3] * 3)
    lazy = da.from_array(times, chunks=3)
    assert np.array_equal(frames.convert(lazy, "utc", "ut1", eop=eop).compute(),
                          frames.convert(times, "utc", "ut1", eop=eop))
    assert np.array_equal(eop.at(lazy).dut1.compute(), eop.at(times).dut1)
    labelled = xr.DataArray(times, dims="line")
    r = xr.DataArray(np.tile([7000.0, 0.0, 0.0], (8, 1)), dims=("line", "xyz"))
    v = xr.DataArray(np.tile([0.0, 1.0, 7.4], (8, 1)), dims=("line", "xyz"))
    out = frames.to_itrs(labelled, r, v, frame="j2000", eop=eop)
    assert out.pos.dims == ("line", "xyz") and out.pos.attrs["units"] == "km"
    assert np.array_equal(out.vel.values,
                          frames.to_itrs(times, r.values, v.values, frame="j2000", eop=eop).vel)
