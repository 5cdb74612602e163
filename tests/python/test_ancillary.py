"""geonav.ancillary: OEM, AEM and SP3 files read, written and interpolated against SGP4 truth."""

import os
import re

import numpy as np
import pytest

from geonav import ancillary, orbit

LINE1 = "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998"
LINE2 = "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280"
T0 = np.datetime64("2024-06-01T12:00:00", "ns")
# An hour of records 60 s apart, and odd times between them.
RECORDS = T0 + (np.arange(61) * 60).astype("timedelta64[s]")
ODD = RECORDS[:-1] + np.timedelta64(17_317_123, "us")
SECOND = np.timedelta64(1, "s")


def sgp4(times):
    return orbit.from_tle(LINE1, LINE2, times)


def write_sp3(path, times, pos, satellite="G01", time_system="GPS", velocity=None,
              interval=300.0):
    """An SP3-c file of one satellite: positions (km) at epochs ``times`` given in the file's
    time system, rounded to the format's millimetre."""
    start = times[0].astype("datetime64[us]").astype(object)
    mjd = int((times[0].astype("datetime64[D]") - np.datetime64("1858-11-17")) // np.timedelta64(1, "D"))
    fraction = (times[0] - times[0].astype("datetime64[D]")) / np.timedelta64(1, "D")
    week, day = divmod(mjd - 44244, 7)
    sow = day * 86400.0 + fraction * 86400.0
    flag = "V" if velocity is not None else "P"
    lines = [f"#c{flag}{start.year:4d} {start.month:2d} {start.day:2d} {start.hour:2d} "
             f"{start.minute:2d} {start.second + start.microsecond / 1e6:11.8f} "
             f"{len(times):7d} ORBIT IGS14 FIT  TST",
             f"## {week:4d} {sow:15.8f} {interval:14.8f} {mjd:5d} {fraction:15.13f}",
             f"+    1   {satellite}" + "  0" * 16]
    lines += ["+        " + "  0" * 17] * 4
    lines += ["++         7" + "  0" * 16] + ["++       " + "  0" * 17] * 4
    lines += [f"%c G  cc {time_system:3s} ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc",
              "%c cc cc ccc ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc",
              "%f  1.2500000  1.025000000  0.00000000000  0.000000000000000",
              "%f  0.0000000  0.000000000  0.00000000000  0.000000000000000",
              "%i    0    0    0    0      0      0      0      0         0",
              "%i    0    0    0    0      0      0      0      0         0",
              "/* a smooth orbit", "/*", "/*", "/*"]
    for k, t in enumerate(times):
        e = t.astype("datetime64[us]").astype(object)
        lines.append(f"*  {e.year:4d} {e.month:2d} {e.day:2d} {e.hour:2d} {e.minute:2d} "
                     f"{e.second + e.microsecond / 1e6:11.8f}")
        lines.append(f"P{satellite}{pos[k, 0]:14.6f}{pos[k, 1]:14.6f}{pos[k, 2]:14.6f}"
                     f"{999999.999999:14.6f}")
        if velocity is not None:
            v = velocity[k] * 1e4  # dm/s
            lines.append(f"V{satellite}{v[0]:14.6f}{v[1]:14.6f}{v[2]:14.6f}{999999.999999:14.6f}")
    lines.append("EOF")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


@pytest.fixture(scope="module")
def truth():
    return sgp4(RECORDS)


# The frames an OEM of SGP4 states is written in: Earth-fixed as they are, and J2000 through
# the library's frame routines.
FRAMES = [("ITRF2014", None), ("EME2000", ancillary.INERTIAL_FRAMES["EME2000"]),
          ("TEME", ancillary.INERTIAL_FRAMES["TEME"])]


@pytest.mark.parametrize("frame, code", FRAMES)
def test_sgp4_states_written_as_oem_read_back_bit_for_bit_and_interpolate_within_half_a_metre(
        tmp_path, truth, frame, code):
    pos, vel = (truth.pos, truth.vel) if code is None else \
        ancillary._from_itrs(code, RECORDS, truth.pos, truth.vel)
    path = tmp_path / "sgp4.oem"
    ancillary.write_oem(path, RECORDS, pos, vel, frame=frame, interpolation="HERMITE",
                        interpolation_degree=3, object_name="SAT")
    oem = ancillary.read_oem(path)
    assert oem.times.dtype == np.dtype("datetime64[ns]")
    assert (oem.times == RECORDS).all()
    assert oem.pos.tobytes() == pos.tobytes() and oem.vel.tobytes() == vel.tobytes()
    assert (oem.frame, oem.time_system, len(oem.segments)) == (frame, "UTC", 1)
    assert oem.segments[0].metadata["OBJECT_NAME"] == "SAT"
    # At the records, the frame turn and its inverse give back the Earth-fixed truth.
    at = oem.states(RECORDS)
    assert np.abs(at.pos - truth.pos).max() < 1e-8
    assert np.abs(at.vel - truth.vel).max() < 1e-11
    # Between them, cubic Hermite of 60-s records against SGP4 itself.
    odd = oem.states(ODD)
    expected = sgp4(ODD)
    assert np.abs(odd.pos - expected.pos).max() * 1e3 < 0.5
    assert np.abs(odd.vel - expected.vel).max() * 1e3 < 1e-3 * 1e3  # 1 m/s


def test_the_earth_orientation_enters_the_turn_of_an_inertial_frame(tmp_path, truth):
    from geonav import frames

    pos, vel = ancillary._from_itrs(ancillary.INERTIAL_FRAMES["GCRF"], RECORDS, truth.pos,
                                    truth.vel)
    path = tmp_path / "gcrf.oem"
    ancillary.write_oem(path, RECORDS, pos, vel, frame="GCRF")
    oem = ancillary.read_oem(path)
    eop = frames.EOP([60462.0, 60463.0], [-0.02, -0.02], [0.1, 0.1], [0.4, 0.4])
    turned = oem.states(ODD[:4], eop=eop)
    plain = oem.states(ODD[:4])
    # 20 ms of UT1 - UTC turn the Earth by 0.3 arc seconds: about 10 m at 7000 km.
    shift = np.linalg.norm(turned.pos - plain.pos, axis=1) * 1e3
    assert ((shift > 5) & (shift < 30)).all(), shift
    same = oem.states(ODD[:4], eop={"dut1": -0.02, "xp": 0.1, "yp": 0.4})
    assert np.abs(same.pos - turned.pos).max() < 1e-9


def test_states_keep_the_shape_of_the_times_and_follow_the_files_degree(tmp_path, truth):
    path = tmp_path / "lagrange.oem"
    ancillary.write_oem(path, RECORDS, truth.pos, truth.vel, interpolation="LAGRANGE",
                        interpolation_degree=7)
    oem = ancillary.read_oem(path)
    grid = ODD[:12].reshape(3, 4)
    states = oem.states(grid)
    assert states.pos.shape == (3, 4, 3) and states.vel.shape == (3, 4, 3)
    expected = sgp4(grid.reshape(-1))
    # Lagrange of degree 7 on positions is far closer than cubic Hermite.
    assert np.abs(states.pos.reshape(-1, 3) - expected.pos).max() < 1e-5


TIME_SYSTEMS = ["UTC", "TAI", "TT", "GPS"]


@pytest.mark.parametrize("scale", TIME_SYSTEMS)
def test_every_time_system_gives_the_same_utc_times_and_states(tmp_path, truth, scale):
    path = tmp_path / f"{scale}.oem"
    ancillary.write_oem(path, RECORDS, truth.pos, truth.vel, time_system=scale)
    text = path.read_text()
    if scale != "UTC":  # the file's own times are not the UTC ones
        assert "2024-06-01T12:00:00 " not in text
    oem = ancillary.read_oem(path)
    assert (oem.times == RECORDS).all()
    states = oem.states(ODD[:5])
    ancillary.write_oem(tmp_path / "utc.oem", RECORDS, truth.pos, truth.vel)
    reference = ancillary.read_oem(tmp_path / "utc.oem").states(ODD[:5])
    assert np.abs(states.pos - reference.pos).max() < 1e-9


def oem_text(tmp_path, truth, **kw):
    path = tmp_path / "base.oem"
    ancillary.write_oem(path, RECORDS[:5], truth.pos[:5], truth.vel[:5], **kw)
    return path.read_text()


# A file the library reads but this package cannot convert: the keyword and value are named.
REFUSED = [
    ("TIME_SYSTEM = UTC", "TIME_SYSTEM = TDB", r"TIME_SYSTEM: 'TDB'"),
    ("REF_FRAME = ITRF2014", "REF_FRAME = RTN", r"REF_FRAME: 'RTN'"),
    ("CENTER_NAME = EARTH", "CENTER_NAME = MOON", r"CENTER_NAME: 'MOON'"),
]


@pytest.mark.parametrize("old, new, message", REFUSED)
def test_frames_centres_and_time_systems_not_converted_are_refused_by_name(
        tmp_path, truth, old, new, message):
    text = oem_text(tmp_path, truth).replace(old, new)
    path = tmp_path / "refused.oem"
    path.write_text(text)
    with pytest.raises(ValueError, match=re.escape(str(path)) + ".*" + message):
        ancillary.read_oem(path)


def test_a_bad_file_raises_the_readers_file_line_and_field(tmp_path, truth):
    lines = oem_text(tmp_path, truth).splitlines()
    truncated = tmp_path / "truncated.oem"
    truncated.write_text("\n".join(lines[:-1]) + "\n")  # the last record lost
    with pytest.raises(ValueError, match=re.escape(str(truncated)) + r":\d+: STOP_TIME: "):
        ancillary.read_oem(truncated)
    missing = tmp_path / "missing.oem"
    missing.write_text("\n".join(line for line in lines if not line.startswith("OBJECT_ID")))
    with pytest.raises(ValueError, match=r"missing.oem:\d+: OBJECT_ID: "):
        ancillary.read_oem(missing)
    with pytest.raises(ValueError, match="no-such.oem"):
        ancillary.read_oem(tmp_path / "no-such.oem")


def test_times_outside_the_records_are_refused_never_extrapolated(tmp_path, truth):
    path = tmp_path / "short.oem"
    ancillary.write_oem(path, RECORDS[:10], truth.pos[:10], truth.vel[:10])
    oem = ancillary.read_oem(path)
    with pytest.raises(ValueError, match=r"times\[1\].*no segment"):
        oem.states(np.array([RECORDS[0], RECORDS[9] + SECOND]))
    with pytest.raises(ValueError, match="NaT"):
        oem.states(np.array([RECORDS[0], np.datetime64("NaT")], dtype="datetime64[ns]"))


def test_segments_are_kept_apart_and_a_gap_between_them_is_refused(tmp_path, truth):
    first = tmp_path / "first.oem"
    ancillary.write_oem(first, RECORDS[:20], truth.pos[:20], truth.vel[:20])
    second = tmp_path / "second.oem"
    ancillary.write_oem(second, RECORDS[30:], truth.pos[30:], truth.vel[30:])
    # Two segments in one file: the second's metadata and data appended.
    tail = second.read_text().split("META_START", 1)[1]
    both = tmp_path / "both.oem"
    both.write_text(first.read_text() + "\nMETA_START" + tail)
    oem = ancillary.read_oem(both)
    assert len(oem.segments) == 2 and oem.times.size == 20 + 31
    inside = np.array([ODD[3], ODD[40]])
    assert np.abs(oem.states(inside).pos - sgp4(inside).pos).max() < 1e-3
    with pytest.raises(ValueError, match="no segment"):
        oem.states(ODD[25])


def test_accelerations_and_comments_are_written_and_read_back(tmp_path, truth):
    acc = np.full((5, 3), 1e-3) / 3.0
    path = tmp_path / "acc.oem"
    ancillary.write_oem(path, RECORDS[:5], truth.pos[:5], truth.vel[:5], acc=acc,
                        comment="made by a test\nsecond line")
    oem = ancillary.read_oem(path)
    assert oem.segments[0].acc.tobytes() == acc.tobytes()
    assert oem.header["COMMENT"] == "made by a test\nsecond line"


# ---------------------------------------------------------------------------
# AEM
# ---------------------------------------------------------------------------

def random_quaternions(n, seed=3):
    rng = np.random.default_rng(seed)
    q = rng.normal(size=(n, 4))
    q /= np.linalg.norm(q, axis=1)[:, None]
    # Slowly turning: each a small step from the one before, so that the table is smooth.
    steps = np.cumsum(rng.normal(scale=0.02, size=(n, 3)), axis=0)
    angle = np.linalg.norm(steps, axis=1)
    axis = steps / angle[:, None]
    return np.column_stack([axis * np.sin(angle / 2)[:, None], np.cos(angle / 2)])


def conjugate(q_last):
    return np.column_stack([-q_last[:, :3], q_last[:, 3]])


# One attitude in four spellings: (REF_FRAME_A, REF_FRAME_B, ATTITUDE_DIR, QUATERNION_TYPE,
# the quaternions as stored from the scalar-last frame-to-body ones).
SPELLINGS = [
    ("EME2000", "SC_BODY_1", "A2B", "LAST", lambda q: q),
    ("EME2000", "SC_BODY_1", "A2B", "FIRST", lambda q: q[:, [3, 0, 1, 2]]),
    ("EME2000", "SC_BODY_1", "B2A", "LAST", conjugate),
    ("SC_BODY_1", "EME2000", "A2B", "FIRST", lambda q: conjugate(q)[:, [3, 0, 1, 2]]),
    ("SC_BODY_1", "EME2000", "B2A", "LAST", lambda q: q),
]


def test_quaternions_of_both_scalar_conventions_and_directions_give_the_same_matrices(tmp_path):
    times = RECORDS[:20]
    q = random_quaternions(times.size)
    at = ODD[:19]
    matrices = []
    for k, (a, b, direction, kind, spell) in enumerate(SPELLINGS):
        path = tmp_path / f"att{k}.aem"
        stored = spell(q)
        ancillary.write_aem(path, times, stored, ref_frame_a=a, ref_frame_b=b,
                            attitude_dir=direction, quaternion_type=kind)
        aem = ancillary.read_aem(path)
        assert aem.quaternions.tobytes() == stored.tobytes()
        assert (aem.times == times).all() and aem.reference == "EME2000"
        matrices.append(aem.quaternions_at(at).matrices())
    for m in matrices[1:]:
        assert np.abs(m - matrices[0]).max() < 1e-12
    # v_body = B v_ref: B of the frame-to-body quaternion turns the reference by its angle.
    assert np.allclose(matrices[0] @ np.swapaxes(matrices[0], 1, 2), np.eye(3), atol=1e-12)


def quaternion_of(r):
    """The scalar-last unit quaternion of a rotation matrix (Shepperd's choice of the largest
    component, so that any angle is well conditioned)."""
    trace = np.trace(r)
    k = int(np.argmax([r[0, 0], r[1, 1], r[2, 2], trace]))
    if k == 3:
        w = np.sqrt(1.0 + trace) / 2.0
        v = np.array([r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1]]) / (4.0 * w)
        return np.append(v, w)
    i, j, l = k, (k + 1) % 3, (k + 2) % 3
    v = np.empty(3)
    v[i] = np.sqrt(1.0 + r[i, i] - r[j, j] - r[l, l]) / 2.0
    v[j] = (r[j, i] + r[i, j]) / (4.0 * v[i])
    v[l] = (r[l, i] + r[i, l]) / (4.0 * v[i])
    w = (r[l, j] - r[j, l]) / (4.0 * v[i])
    return np.append(v, w)


def test_aem_angles_give_the_orientation_of_the_quaternion(tmp_path, truth):
    """The attitude angles made of an Earth-fixed quaternion reproduce, through nav_gd_orient,
    the body axes the quaternion gives."""
    import geonav

    times = RECORDS[:5]
    zero = geonav.orientation(truth.pos[:5], truth.vel[:5], np.zeros((5, 3)))
    orbit_rows = zero.matrix.astype(np.float64)  # the orbit frame: M at zero attitude
    wanted = np.radians([2.0, -1.5, 3.0])
    c, s = np.cos(wanted), np.sin(wanted)
    rx = np.array([[1, 0, 0], [0, c[0], s[0]], [0, -s[0], c[0]]])
    ry = np.array([[c[1], 0, -s[1]], [0, 1, 0], [s[1], 0, c[1]]])
    rz = np.array([[c[2], s[2], 0], [-s[2], c[2], 0], [0, 0, 1]])
    body = (rz @ ry @ rx) @ orbit_rows  # body axes in Earth-fixed components
    q = np.array([quaternion_of(m.T) for m in body])  # scalar last, frame to body
    path = tmp_path / "itrf.aem"
    ancillary.write_aem(path, times, q, ref_frame_a="ITRF2014", ref_frame_b="SC_BODY_1")
    angles = ancillary.read_aem(path).angles(times, truth.pos[:5], truth.vel[:5])
    assert np.abs(angles - np.degrees(wanted)).max() < 1e-4


def test_the_attitude_of_an_aem_is_what_locate_takes(tmp_path, truth):
    """locate with the AEM's attitude object and with the angles made of it gives the same
    ground points (to the float rounding of the two routes)."""
    import geonav

    times = RECORDS[:6]
    q = random_quaternions(times.size, seed=5) * 0.01
    q[:, 3] = np.sqrt(1.0 - np.sum(q[:, :3] ** 2, axis=1))  # near the orbit frame's turn
    path = tmp_path / "j2000.aem"
    ancillary.write_aem(path, times, q, ref_frame_a="EME2000", ref_frame_b="SC_BODY_1")
    aem = ancillary.read_aem(path)
    # A body that looks down: the quaternion of the orbit frame in J2000 at each time.
    days, seconds = ancillary._day_seconds(times)
    units = [ancillary._core.frame_to_itrs(ancillary._core.FRAME_J2000, days, seconds, None,
                                           np.tile(e, (times.size, 1)), np.zeros((times.size, 3)))
             for e in np.eye(3)]
    rotation = np.stack([u[1] for u in units], axis=-1)  # r_itrs = R r_j2000
    orbit_rows = geonav.orientation(truth.pos[:6], truth.vel[:6], np.zeros((6, 3))).matrix
    body = orbit_rows.astype(np.float64) @ rotation
    down = np.array([quaternion_of(b.T) for b in body])
    ancillary.write_aem(path, times, down, ref_frame_a="EME2000", ref_frame_b="SC_BODY_1")
    aem = ancillary.read_aem(path)
    at = ODD[:5]
    state = sgp4(at)
    views = np.array([[0.0, np.sin(a), np.cos(a)] for a in np.radians([-40.0, 0.0, 40.0])],
                     dtype=np.float32)
    by_object = geonav.locate(state.pos, state.vel, aem.attitude(at), views, time=at)
    by_angles = geonav.locate(state.pos, state.vel, aem.angles(at, state.pos, state.vel), views,
                              time=at)
    assert np.abs(by_object.lon - by_angles.lon).max() < 1e-4
    assert np.abs(by_object.lat - by_angles.lat).max() < 1e-4
    assert np.isfinite(by_object.lon).all()


def test_aem_refusals_name_the_file_and_the_field(tmp_path):
    path = tmp_path / "base.aem"
    ancillary.write_aem(path, RECORDS[:3], random_quaternions(3))
    text = path.read_text()
    cases = [
        (text.replace("REF_FRAME_A = EME2000", "REF_FRAME_A = LVLH"), "REF_FRAME_A, REF_FRAME_B"),
        (text.replace("DATA_STOP", ""), "DATA_STOP"),
        (text.replace("TIME_SYSTEM = UTC", "TIME_SYSTEM = MET"), "TIME_SYSTEM: 'MET'"),
    ]
    for k, (bad, field) in enumerate(cases):
        bad_path = tmp_path / f"bad{k}.aem"
        bad_path.write_text(bad)
        with pytest.raises(ValueError, match=re.escape(str(bad_path)) + ".*" + field):
            ancillary.read_aem(bad_path)
    aem = ancillary.read_aem(path)
    with pytest.raises(ValueError, match="no segment"):
        aem.attitude(RECORDS[5])


# ---------------------------------------------------------------------------
# SP3
# ---------------------------------------------------------------------------

def test_sp3_of_a_smooth_orbit_interpolates_within_centimetres_in_gps_time(tmp_path):
    utc = T0 + (np.arange(25) * 300).astype("timedelta64[s]")
    state = sgp4(utc)
    gps = utc + 18 * SECOND  # GPS - UTC in 2024
    path = tmp_path / "orbit.sp3"
    write_sp3(path, gps, state.pos)
    sp3 = ancillary.read_sp3(path)
    assert sp3.satellites == ["G01"] and sp3.time_system == "GPS"
    assert (sp3.times == utc).all()
    assert np.abs(sp3.positions("G01") - state.pos).max() < 1e-6
    # Away from the ends, degree 9 across 5-min epochs of a low orbit.
    middle = utc[8:16] + np.timedelta64(131_250, "ms")
    got = sp3.states("G01", middle)
    expected = sgp4(middle)
    assert np.abs(got.pos - expected.pos).max() < 0.05e-3 * 1e3  # 5 cm
    assert np.abs(got.vel - expected.vel).max() < 1e-4
    with pytest.raises(ValueError, match="no satellite 'G02'"):
        sp3.states("G02", middle)
    with pytest.raises(ValueError, match="outside"):
        sp3.states("G01", utc[-1] + SECOND)


def test_sp3_velocities_of_the_file_are_used_and_other_time_systems_refused(tmp_path):
    utc = T0 + (np.arange(12) * 300).astype("timedelta64[s]")
    state = sgp4(utc)
    path = tmp_path / "velocity.sp3"
    write_sp3(path, utc, state.pos, time_system="UTC", velocity=state.vel)
    sp3 = ancillary.read_sp3(path)
    assert np.abs(sp3.velocities("G01") - state.vel).max() < 1e-9
    at = sp3.states("G01", utc[3:5])
    assert np.abs(at.vel - state.vel[3:5]).max() < 1e-9
    refused = tmp_path / "glonass.sp3"
    write_sp3(refused, utc, state.pos, time_system="GLO")
    with pytest.raises(ValueError, match=re.escape(str(refused)) + ".*TIME_SYSTEM: 'GLO'"):
        ancillary.read_sp3(refused)


def test_a_written_file_is_never_half_written(tmp_path, truth):
    path = tmp_path / "keep.oem"
    ancillary.write_oem(path, RECORDS[:3], truth.pos[:3], truth.vel[:3])
    before = path.read_bytes()
    bad = truth.pos[:3].copy()
    bad[1, 0] = np.nan
    with pytest.raises(ValueError):
        ancillary.write_oem(path, RECORDS[:3], bad, truth.vel[:3])
    assert path.read_bytes() == before
    assert not os.path.exists(str(path) + ".part")
