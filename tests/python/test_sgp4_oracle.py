"""The library's SGP4 and TLE reader against python3-sgp4, the test oracle.

Random element sets, near-Earth and deep-space (the one-day and half-day
resonances among them), written as TLE lines and read by both; their states
at random times within 1e-6 km and 1e-9 km/s, and the same error code where
python3-sgp4 fails.  The library is called through ctypes (GEONAV_LIBRARY),
so this holds the C interface itself.  python3-sgp4 is required: without it
the test fails, naming the package.
"""

import ctypes
import os
import random

import numpy as np
import pytest

try:
    from sgp4.api import WGS72, WGS84, Satrec
except ImportError as error:  # pragma: no cover - the failure names the package
    raise ImportError("these tests compare with python3-sgp4 (Debian: python3-sgp4)") from error

POSITION_TOLERANCE = 1e-6  # km
VELOCITY_TOLERANCE = 1e-9  # km/s
JD_1950 = 2433281.5

LIB = ctypes.CDLL(os.environ["GEONAV_LIBRARY"])
D3 = ctypes.c_double * 3


class Tle(ctypes.Structure):
    """geonav_tle, as the header lays it out."""

    _fields_ = [
        ("satellite", ctypes.c_char * 6),
        ("classification", ctypes.c_char),
        ("designator", ctypes.c_char * 9),
        ("satellite_number", ctypes.c_long),
        ("epoch_year", ctypes.c_int),
        ("epoch_day", ctypes.c_double),
        ("epoch_jd", ctypes.c_double),
        ("epoch_jd_frac", ctypes.c_double),
        ("mean_motion_dot", ctypes.c_double),
        ("mean_motion_ddot", ctypes.c_double),
        ("bstar", ctypes.c_double),
        ("ephemeris_type", ctypes.c_int),
        ("element_number", ctypes.c_int),
        ("inclination", ctypes.c_double),
        ("raan", ctypes.c_double),
        ("eccentricity", ctypes.c_double),
        ("argument_of_perigee", ctypes.c_double),
        ("mean_anomaly", ctypes.c_double),
        ("mean_motion", ctypes.c_double),
        ("revolution_number", ctypes.c_long),
    ]


class Record(ctypes.Structure):
    """geonav_sgp4: the public fields, then the model's terms (opaque here)."""

    _fields_ = [
        ("epoch_jd", ctypes.c_double),
        ("epoch_jd_frac", ctypes.c_double),
        ("mean_motion", ctypes.c_double),
        ("semi_major_axis", ctypes.c_double),
        ("terms", ctypes.c_double * 92),
        ("satellite_number", ctypes.c_int),
        ("deep_space", ctypes.c_int),
        ("gravity", ctypes.c_int),
        ("mode", ctypes.c_int),
        ("isimp", ctypes.c_int),
        ("irez", ctypes.c_int),
    ]


LIB.nav_tle_parse.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
                              ctypes.POINTER(Tle), ctypes.c_void_p]
LIB.nav_sgp4_init.argtypes = [ctypes.POINTER(Tle), ctypes.c_int, ctypes.c_int,
                              ctypes.POINTER(Record)]
LIB.nav_sgp4_propagate.argtypes = [ctypes.POINTER(Record), ctypes.c_double, D3, D3]
LIB.nav_sgp4_propagate_jd.argtypes = [ctypes.POINTER(Record), ctypes.c_double,
                                      ctypes.c_double, D3, D3]

GRAVITY = {WGS72: 0, WGS84: 1}
MODE = {"i": 0, "a": 1}


def checksum(line):
    total = sum(int(c) for c in line[:68] if c.isdigit()) + line[:68].count("-")
    return line[:68] + str(total % 10)


def implied(value_mantissa, exponent, sign):
    return f"{sign}{value_mantissa:05d}{exponent:+d}"


def random_lines(rng, kind, number):
    """Two TLE lines of a random element set of the given kind."""
    if kind == "near":
        revs = rng.uniform(11.0, 16.4)
        ecc = rng.uniform(0.0, 0.05) if rng.random() < 0.8 else rng.uniform(0.05, 0.25)
    elif kind == "one-day":
        revs = rng.uniform(0.95, 1.05)
        ecc = rng.uniform(0.0, 0.02)
    elif kind == "half-day":
        revs = rng.uniform(1.95, 2.08)
        ecc = rng.uniform(0.5, 0.75)
    else:  # other deep-space orbits
        revs = rng.uniform(0.2, 6.3)
        ecc = rng.uniform(0.0, 0.7)
    year = rng.choice([98, 3, 12, 24])
    day = rng.uniform(1.0, 365.0)
    ndot = rng.uniform(-1e-4, 1e-3)
    ndot_text = ("-" if ndot < 0 else " ") + f"{abs(ndot):.8f}"[1:]  # "-.00001234"
    nddot_text = implied(rng.randrange(0, 99999), -rng.randrange(0, 9), " ")
    bstar_text = implied(rng.randrange(10000, 99999), rng.randrange(-6, -2),
                         rng.choice(" -") if kind == "near" else " ")
    line1 = (f"1 {number:05d}U 24001A   {year:02d}{day:012.8f} {ndot_text} {nddot_text} "
             f"{bstar_text} 0  9990")
    line2 = (f"2 {number:05d} {rng.uniform(0.0, 180.0):8.4f} {rng.uniform(0.0, 360.0):8.4f} "
             f"{round(ecc * 1e7):07d} {rng.uniform(0.0, 360.0):8.4f} {rng.uniform(0.0, 360.0):8.4f} "
             f"{revs:11.8f}{rng.randrange(0, 99999):5d}0")
    assert len(line1) == len(line2) == 69
    return checksum(line1), checksum(line2)


def library_record(line1, line2, gravity=0, mode=0):
    tle = Tle()
    assert LIB.nav_tle_parse(line1.encode(), line2.encode(), 0, ctypes.byref(tle), None) == 0
    record = Record()
    status = LIB.nav_sgp4_init(ctypes.byref(tle), gravity, mode, ctypes.byref(record))
    return tle, record, status


def oracle(line1, line2, tle, whichconst=WGS72, opsmode="i"):
    satrec = Satrec.twoline2rv(line1, line2, whichconst)
    # Both read the epoch into the same two parts.
    assert (tle.epoch_jd, tle.epoch_jd_frac) == (satrec.jdsatepoch, satrec.jdsatepochF), line1
    if opsmode != "i":
        # The older mode through the oracle's own initialisation, from the
        # epoch in days from 1950 as the library forms it.
        satrec.sgp4init(whichconst, opsmode, satrec.satnum,
                        (tle.epoch_jd + tle.epoch_jd_frac) - JD_1950, satrec.bstar,
                        satrec.ndot, satrec.nddot, satrec.ecco, satrec.argpo, satrec.inclo,
                        satrec.mo, satrec.no_kozai, satrec.nodeo)
    return satrec


def compare(rng, kind, count, times, whichconst=WGS72, opsmode="i"):
    worst = [0.0, 0.0]
    compared = 0
    for k in range(count):
        line1, line2 = random_lines(rng, kind, 10000 + k)
        tle, record, status = library_record(line1, line2, GRAVITY[whichconst], MODE[opsmode])
        satrec = oracle(line1, line2, tle, whichconst, opsmode)
        epoch_error = satrec.sgp4_tsince(0.0)[0]
        assert status == epoch_error, (line1, line2)
        if status:
            continue
        assert record.deep_space == (kind != "near"), (line1, line2)
        for _ in range(times):
            minutes = rng.uniform(-2880.0, 14400.0)
            r, v = D3(), D3()
            mine = LIB.nav_sgp4_propagate(ctypes.byref(record), minutes, r, v)
            error, r_oracle, v_oracle = satrec.sgp4_tsince(minutes)
            assert mine == error, (line1, line2, minutes)
            if error:
                continue
            for a, b in zip(r, r_oracle):
                worst[0] = max(worst[0], abs(a - b))
            for a, b in zip(v, v_oracle):
                worst[1] = max(worst[1], abs(a - b))
            compared += 1
            assert max(abs(a - b) for a, b in zip(r, r_oracle)) <= POSITION_TOLERANCE, \
                (line1, line2, minutes)
            assert max(abs(a - b) for a, b in zip(v, v_oracle)) <= VELOCITY_TOLERANCE, \
                (line1, line2, minutes)
    return compared, worst


@pytest.mark.parametrize("kind", ["near", "one-day", "half-day", "deep"])
def test_random_element_sets_agree_with_the_oracle(kind):
    compared, worst = compare(random.Random(f"sgp4-{kind}"), kind, 60, 25)
    print(f"{kind}: {compared} states, largest difference {worst[0]:.3g} km, {worst[1]:.3g} km/s")
    assert compared > 0


@pytest.mark.parametrize("whichconst, opsmode", [(WGS84, "i"), (WGS72, "a")])
@pytest.mark.parametrize("kind", ["near", "deep", "half-day"])
def test_other_gravity_model_and_mode_agree_with_the_oracle(kind, whichconst, opsmode):
    compared, _ = compare(random.Random(f"sgp4-{kind}-{opsmode}"), kind, 15, 10, whichconst,
                          opsmode)
    assert compared > 0


def test_julian_date_form_and_the_array_call_agree_with_the_oracle():
    rng = random.Random("sgp4-jd")
    for kind in ("near", "one-day", "deep"):
        for k in range(20):
            line1, line2 = random_lines(rng, kind, 20000 + k)
            tle, record, status = library_record(line1, line2)
            if status:
                continue
            satrec = oracle(line1, line2, tle)
            jd = np.array([tle.epoch_jd + rng.randrange(-2, 10) for _ in range(10)])
            fr = np.array([rng.random() for _ in range(10)])
            errors, r_array, v_array = satrec.sgp4_array(jd, fr)
            for i in range(len(jd)):
                r, v = D3(), D3()
                mine = LIB.nav_sgp4_propagate_jd(ctypes.byref(record), jd[i], fr[i], r, v)
                error, r_oracle, v_oracle = satrec.sgp4(jd[i], fr[i])
                assert mine == error == errors[i]
                if not error:
                    assert max(abs(a - b) for a, b in zip(r, r_oracle)) <= POSITION_TOLERANCE
                    assert max(abs(a - b) for a, b in zip(v, v_oracle)) <= VELOCITY_TOLERANCE
                    assert max(abs(a - b) for a, b in zip(r, r_array[i])) <= POSITION_TOLERANCE
