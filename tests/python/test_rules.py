"""The rules every function follows: broadcasting, scalars, dtypes, times."""

import datetime as dt

import numpy as np
import pytest

import geonav
from conftest import same_bits, scan_views

T0 = np.datetime64("2024-06-01T10:00:00")
POS = np.array([6000.0, 3000.0, 2000.0], dtype=np.float32)
VEL = np.array([0.0, -2.0, 7.0], dtype=np.float32)
VIEWS = scan_views([0.0, 30.0, -30.0])


# Each function, called on a scalar element: the outputs are numpy scalars
# (or arrays of the core shape alone).
SCALAR_CALLS = [
    ("position", lambda: geonav.position(10.0, 20.0), [(3,)]),
    ("view_angles", lambda: geonav.view_angles(POS, 25.0, 18.0), [(), ()]),
    ("sun_angles", lambda: geonav.sun_angles(T0, 10.0, 45.0), [(), ()]),
    ("sun_vector", lambda: geonav.sun_vector(T0), [(3,), ()]),
    ("orientation", lambda: geonav.orientation(POS, VEL, [0, 0, 0]), [(3, 3), (10,)]),
    ("locate", lambda: geonav.locate(POS, VEL, [0, 0, 0], VIEWS, time=T0), [(3,)] * 6),
    ("jd", lambda: geonav.jd(2024, 6, 1), [()]),
    ("jdate", lambda: geonav.jdate(2451545), [(), ()]),
    ("jddate", lambda: geonav.jddate(2451545), [(), (), ()]),
    ("year_day_seconds", lambda: geonav.year_day_seconds(T0), [(), (), ()]),
]


@pytest.mark.parametrize("name, call, shapes", SCALAR_CALLS, ids=[c[0] for c in SCALAR_CALLS])
def test_scalar_in_gives_numpy_scalar_out(name, call, shapes):
    result = call()
    outputs = result if isinstance(result, tuple) else (result,)
    assert [np.shape(o) for o in outputs] == shapes
    for out, shape in zip(outputs, shapes):
        if shape == ():
            assert isinstance(out, np.generic), (name, type(out))
        else:
            assert isinstance(out, np.ndarray), (name, type(out))


def test_leading_dims_broadcast_and_match_elementwise_calls():
    lon = np.array([[0.0], [10.0], [20.0]])  # (3, 1)
    lat = np.array([-30.0, 0.0, 30.0, 60.0])  # (4,)
    times = T0 + np.array([0, 3600], dtype="timedelta64[s]").reshape(2, 1, 1)  # (2, 1, 1)
    zenith, azimuth = geonav.sun_angles(times, lon, lat)
    assert zenith.shape == azimuth.shape == (2, 3, 4)
    for index in np.ndindex(2, 3, 4):
        z, a = geonav.sun_angles(times[index[0], 0, 0], lon[index[1], 0], lat[index[2]])
        assert same_bits(zenith[index], z) and same_bits(azimuth[index], a)


def test_locate_broadcasts_line_state_and_views():
    pos = np.stack([POS, POS * 1.01])  # (2, 3)
    views = np.stack([VIEWS, VIEWS[::-1]])[:, None]  # (2, 1, 3, 3)
    out = geonav.locate(pos, VEL, [0, 0, 0], views, sun=[1, 0, 0])
    assert out.lon.shape == (2, 2, 3)
    single = geonav.locate(pos[1], VEL, [0, 0, 0], VIEWS[::-1], sun=[1, 0, 0])
    assert same_bits(out.lat[1, 1], single.lat)


# The dtype table: each accepted kind converts explicitly to float32; each
# refused kind raises TypeError with the argument named.
ACCEPTED = [np.float16, np.float32, np.float64, np.longdouble, np.int8, np.int16, np.int32,
            np.int64, np.uint8, np.uint16, np.uint32, np.uint64]


@pytest.mark.parametrize("dtype", ACCEPTED, ids=lambda d: np.dtype(d).name)
def test_real_and_integer_inputs_are_converted_to_float32(dtype):
    lon = np.array([10, 45], dtype=dtype)
    got = geonav.position(lon, np.array([20, 30], dtype=dtype))
    want = geonav.position(lon.astype(np.float32), np.array([20, 30], dtype=np.float32))
    assert got.dtype == np.float32 and same_bits(got, want)


def test_float64_positions_are_rounded_to_float32_first():
    pos = np.array([7000.0000001, 0.0, 0.0])
    got = geonav.view_angles(pos, 1.0, 1.0)
    want = geonav.view_angles(pos.astype(np.float32), 1.0, 1.0)
    assert same_bits(got.zenith, want.zenith)


REFUSED = [
    (np.array([1 + 2j]), "complex"),
    (np.array([True]), "bool"),
    (np.array([object()]), "object"),
    (np.array(["10"]), "string"),
    (np.array([b"10"]), "bytes"),
    (np.array(["2024-01-01"], dtype="datetime64[D]"), "datetime64"),
]


@pytest.mark.parametrize("value, kind", REFUSED, ids=[k for _, k in REFUSED])
def test_refused_kinds_raise_type_error_naming_the_argument(value, kind):
    with pytest.raises(TypeError, match=rf"^sun_angles: lat has dtype \S+ \({kind}\)"):
        geonav.sun_angles(T0, 0.0, value)


@pytest.mark.parametrize("value", [1.5, np.array([2024.0]), True])
def test_calendar_helpers_take_integers_only(value):
    with pytest.raises(TypeError, match="jd: year has dtype .*give integers"):
        geonav.jd(value, 1, 1)


def test_calendar_helpers_refuse_values_beyond_32_bits():
    with pytest.raises(ValueError, match="jdate: jday holds values outside the 32-bit range"):
        geonav.jdate(np.array([2 ** 31]))


SHAPE_ERRORS = [
    (lambda: geonav.view_angles(np.zeros((4, 2)), 0.0, 0.0),
     r"view_angles: pos must have shape \(\.\.\., 3\), got \(4, 2\)"),
    (lambda: geonav.locate(POS, VEL, [0, 0, 0], np.zeros(3), sun=[1, 0, 0]),
     r"locate: view must have shape \(\.\.\., n, 3\), got \(3,\)"),
    (lambda: geonav.locate(POS, VEL, [0, 0, 0], np.zeros((5, 4)), sun=[1, 0, 0]),
     r"locate: view must have shape \(\.\.\., n, 3\), got \(5, 4\)"),
    (lambda: geonav.locate(np.zeros((4, 3)), np.zeros((5, 3)), [0, 0, 0], VIEWS, sun=[1, 0, 0]),
     r"locate: vel of shape \(5, 3\) does not broadcast against pos of shape \(4, 3\)"),
    (lambda: geonav.sun_angles(np.full(3, T0), np.zeros(2), 0.0),
     r"sun_angles: lon of shape \(2,\) does not broadcast against time of shape \(3,\)"),
]


@pytest.mark.parametrize("call, message", SHAPE_ERRORS)
def test_shape_errors_name_the_argument_and_the_shapes(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_nan_passes_through():
    zenith, azimuth = geonav.view_angles(POS, np.nan, 10.0)
    assert np.isnan(zenith)
    assert np.isnan(geonav.position(0.0, np.nan)).all()


def test_locate_needs_exactly_one_source_of_the_sun():
    for kwargs in ({}, {"sun": [1, 0, 0], "time": T0}):
        with pytest.raises(TypeError, match="exactly one of sun= and time="):
            geonav.locate(POS, VEL, [0, 0, 0], VIEWS, **kwargs)


def test_sun_vector_options_are_checked():
    with pytest.raises(ValueError, match="frame must be"):
        geonav.sun_vector(T0, frame="ecliptic")
    with pytest.raises(TypeError, match="dtype must be numpy.float32 or numpy.float64"):
        geonav.sun_vector(T0, dtype=np.int32)


# Times: the same instant in every accepted form gives the same bits.
UTC_PLUS_2 = dt.timezone(dt.timedelta(hours=2))
SAME_INSTANT = [
    np.datetime64("2024-06-01T10:00:00"),
    np.datetime64("2024-06-01T10:00:00.000000000"),
    np.datetime64("2024-06-01T10:00", "m"),
    dt.datetime(2024, 6, 1, 10, 0, 0),
    dt.datetime(2024, 6, 1, 12, 0, 0, tzinfo=UTC_PLUS_2),
    dt.datetime(2024, 6, 1, 10, 0, 0, tzinfo=dt.timezone.utc),
]


@pytest.mark.parametrize("time", SAME_INSTANT, ids=repr)
def test_every_form_of_a_time_gives_the_same_result(time):
    want = geonav.sun_vector(np.datetime64("2024-06-01T10:00:00", "s"))
    got = geonav.sun_vector(time)
    assert same_bits(got.unit, want.unit) and same_bits(got.distance_au, want.distance_au)


SPLITS = [  # time, year, day of year, seconds of day
    (np.datetime64("2024-12-31T23:59:59.999999999"), 2024, 366, 86399.999999999),
    (np.datetime64("1969-12-31T23:00:00.5"), 1969, 365, 82800.5),
    (np.datetime64("2000-03-01"), 2000, 61, 0.0),
    (np.datetime64("2023-02", "M"), 2023, 32, 0.0),
    ([dt.datetime(2024, 1, 1, 0, 30, tzinfo=UTC_PLUS_2)], 2023, 365, 81000.0),
]


@pytest.mark.parametrize("time, year, day, seconds", SPLITS, ids=repr)
def test_times_split_into_year_day_and_seconds(time, year, day, seconds):
    y, d, s = geonav.year_day_seconds(time)
    assert (int(np.squeeze(y)), int(np.squeeze(d)), float(np.squeeze(s))) == (year, day, seconds)


def test_nat_gives_nan_where_the_time_enters():
    zenith, azimuth = geonav.sun_angles(np.array(["NaT", T0], dtype="datetime64[s]"), 0.0, 0.0)
    assert np.isnan(zenith[0]) and np.isfinite(zenith[1])
    out = geonav.locate(POS, VEL, [0, 0, 0], VIEWS, time=np.datetime64("NaT"))
    assert np.isfinite(out.lon).all() and np.isnan(out.solar_zenith).all()


@pytest.mark.parametrize("time", [1.5, "2024-06-01", [1, 2]], ids=repr)
def test_times_that_are_not_datetimes_are_refused(time):
    with pytest.raises(TypeError, match="sun_vector: time must"):
        geonav.sun_vector(time)
