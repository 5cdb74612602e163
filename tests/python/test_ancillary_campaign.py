"""Granules that name ancillary files for their orbit and attitude, and campaigns run from them.

An OEM (EME2000) and an AEM (EME2000 to the body) of one SGP4 orbit, and an SP3 (GPS time) of
it; granules made from them by make_granules; campaigns on a LocalCluster of two worker
processes on 127.0.0.1 whose outputs are checked bit for bit against geonav.locate run in this
process on the files' own interpolation.
"""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

xr = pytest.importorskip("xarray")
pytest.importorskip("netCDF4")
pytest.importorskip("distributed")

import geonav  # noqa: E402
from geonav import _core, ancillary, campaign, granules  # noqa: E402
from geonav._schema import LOCATION_OUTPUTS  # noqa: E402

from test_ancillary import quaternion_of, sgp4, write_sp3  # noqa: E402

T0 = np.datetime64("2024-06-01T12:00:00", "ns")
LINES, SAMPLES, CHUNK = 40, 30, 16
CAMPAIGN_TIMEOUT = 120
# The body's attitude the AEM gives, degrees about the orbit frame's x, y and z.
ANGLES = np.array([1.0, -0.5, 2.0])


def assert_same_bits(actual, expected, what):
    actual = np.asarray(actual)
    expected = np.asarray(expected, dtype=np.float32)
    assert actual.shape == expected.shape, what
    missing = np.isnan(expected)
    assert np.array_equal(np.isnan(actual), missing), what
    assert np.array_equal(actual.view(np.uint32)[~missing], expected.view(np.uint32)[~missing]), \
        what


def j2000_rotation(times):
    """r_itrs = R r_j2000 at each time, from the library's frame turn of the unit vectors."""
    n = times.size
    days, seconds = ancillary._day_seconds(times)
    columns = []
    for k in range(3):
        unit = np.zeros((n, 3))
        unit[:, k] = 1.0
        status, r, _ = _core.frame_to_itrs(_core.FRAME_J2000, days, seconds, None, unit,
                                           np.zeros((n, 3)))
        assert status >= 0
        columns.append(r)
    return np.stack(columns, axis=-1)


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    directory = tmp_path_factory.mktemp("ancillary")
    times = T0 + (np.arange(21) * 60).astype("timedelta64[s]")
    truth = sgp4(times)
    pos, vel = ancillary._from_itrs(_core.FRAME_J2000, times, truth.pos, truth.vel)
    oem = directory / "orbit.oem"
    ancillary.write_oem(oem, times, pos, vel, frame="EME2000", interpolation="HERMITE",
                        interpolation_degree=5)
    # Body axes in Earth-fixed components (M of nav_gd_orient at the angles), then in J2000.
    body_itrs = geonav.orientation(truth.pos, truth.vel, np.tile(ANGLES, (times.size, 1)))
    body = body_itrs.matrix.astype(np.float64) @ j2000_rotation(times)
    q = np.array([quaternion_of(b.T) for b in body])
    q /= np.linalg.norm(q, axis=1)[:, None]
    aem = directory / "attitude.aem"
    ancillary.write_aem(aem, times, q, ref_frame_a="EME2000", ref_frame_b="SC_BODY_1")
    epochs = T0 + (np.arange(13) * 300).astype("timedelta64[s]")
    sp3 = directory / "orbit.sp3"
    write_sp3(sp3, epochs + np.timedelta64(18, "s"), sgp4(epochs).pos)
    return {"oem": str(oem), "aem": str(aem), "sp3": str(sp3), "dir": directory}


@pytest.fixture(scope="module")
def made(files):
    oem_granules = granules.make_granules(2, files["dir"] / "oem", lines=LINES, samples=SAMPLES,
                                          start=T0 + np.timedelta64(90, "s"),
                                          orbit_file=files["oem"], attitude_file=files["aem"])
    sp3_granules = granules.make_granules(1, files["dir"] / "sp3", lines=LINES, samples=SAMPLES,
                                          start=T0 + np.timedelta64(1000, "s"),
                                          orbit_file=files["sp3"])
    return oem_granules, sp3_granules


def expected_location(path, files):
    """locate on the files' own states and attitude at the granule's line times, read here."""
    with xr.open_dataset(path) as raw:
        times, view = raw.time.values, raw.view.values
        attrs = dict(raw.attrs)
        attitude = raw.attitude.values if "attitude" in raw.variables else None
    if attrs["orbit_file"].endswith(".sp3"):
        state = ancillary.read_sp3(attrs["orbit_file"]).states("G01", times)
    else:
        state = ancillary.read_oem(attrs["orbit_file"]).states(times)
    if "attitude_file" in attrs:
        attitude = ancillary.read_aem(attrs["attitude_file"]).angles(times, state.pos, state.vel)
    return geonav.locate(state.pos, state.vel, attitude, view, time=times), attitude, state


def test_campaigns_run_from_oem_and_aem_and_from_sp3(files, made, tmp_path):
    oem_granules, sp3_granules = made
    paths = oem_granules + sp3_granules
    result = geonav.geolocate_files(paths, tmp_path, workers=2, chunk_lines=CHUNK,
                                    timeout=CAMPAIGN_TIMEOUT)
    assert [r["status"] for r in result.records] == ["done"] * 3, result.records
    for path in paths:
        expected, attitude, state = expected_location(path, files)
        with xr.open_dataset(campaign.output_path(path, tmp_path)) as out:
            for variable, values in zip(LOCATION_OUTPUTS, expected):
                assert_same_bits(out[variable.name].values, values, f"{variable.name} of {path}")
            marks = json.loads(out.attrs["geonav_ancillary"])
        named = [files["oem"], files["aem"]] if path in oem_granules else [files["sp3"]]
        assert [m["name"] for m in marks] == named
        for mark, name in zip(marks, named):
            assert mark["size"] == os.path.getsize(name) and len(mark["sha256"]) == 64
        if path in oem_granules:
            # The AEM's quaternions give back the angles they were made of.
            assert np.abs(attitude - ANGLES).max() < 1e-4
        # The interpolated orbit is SGP4's within half a metre.
        with xr.open_dataset(path) as raw:
            assert np.abs(state.pos - sgp4(raw.time.values).pos).max() < 0.5e-3 * (
                1 if path in oem_granules else 100)


def test_an_output_made_from_other_ancillary_data_is_redone(files, tmp_path):
    directory = tmp_path / "in"
    aem = tmp_path / "attitude.aem"
    aem.write_bytes(open(files["aem"], "rb").read())
    path = granules.make_granules(1, directory, lines=LINES, samples=SAMPLES,
                                  start=T0 + np.timedelta64(90, "s"), orbit_file=files["oem"],
                                  attitude_file=aem)[0]
    out = tmp_path / "out"
    first = geonav.geolocate_files([path], out, workers=1, timeout=CAMPAIGN_TIMEOUT)
    assert first.records[0]["status"] == "done"
    again = geonav.geolocate_files([path], out, workers=1, timeout=CAMPAIGN_TIMEOUT)
    assert again.records[0]["status"] == "skipped"
    # The same attitude file with other contents (a new creation date): the output is redone.
    text = aem.read_text().replace("CREATION_DATE = ", "CREATION_DATE = 2027-01-01T00:00:00\n#")
    text = "\n".join(line for line in text.splitlines() if not line.startswith("#"))
    aem.write_text(text + "\n")
    redone = geonav.geolocate_files([path], out, workers=1, timeout=CAMPAIGN_TIMEOUT)
    assert redone.records[0]["status"] == "done"
    with xr.open_dataset(campaign.output_path(path, out)) as output:
        marks = json.loads(output.attrs["geonav_ancillary"])
    assert marks[1]["sha256"] == __import__("hashlib").sha256(aem.read_bytes()).hexdigest()


def test_each_file_is_read_once_per_process(files, made, monkeypatch):
    reads = []
    original = ancillary.read_oem
    monkeypatch.setattr(ancillary, "read_oem", lambda path: reads.append(path) or original(path))
    monkeypatch.setattr(granules, "_READ_FILES", {})
    for path in made[0]:
        with granules.open_granule(path) as ds:
            assert ds.position.dtype == np.float64 and ds.attitude.dims == ("y", "xyz")
    assert reads == [files["oem"]]


def ancillary_granule(path, files, start, **kw):
    times = start + np.arange(LINES) * np.timedelta64(147783, "us")
    ds = granules.ancillary_granule_dataset(times, files["oem"], granules.demo_view_vectors(SAMPLES),
                                            **kw)
    granules.write_granule(ds, path)
    return str(path)


def test_granules_naming_files_are_refused_with_the_reason(files, tmp_path):
    late = ancillary_granule(tmp_path / "late.nc", files, T0 + np.timedelta64(2, "h"))
    with pytest.raises(granules.GranuleError, match="orbit_file: .*orbit.oem.*no segment"):
        granules.open_granule(late)
    ds = granules.ancillary_granule_dataset(
        T0 + np.arange(LINES) * np.timedelta64(1, "s"), tmp_path / "absent.oem",
        granules.demo_view_vectors(SAMPLES))
    granules.write_granule(ds, tmp_path / "absent.nc")
    with pytest.raises(granules.GranuleError, match="orbit_file: .*absent.oem"):
        granules.open_granule(tmp_path / "absent.nc")
    both = ds.assign(position=(("y", "xyz"), np.zeros((LINES, 3)), {"units": "km"}))
    granules.write_granule(both, tmp_path / "both.nc")
    with pytest.raises(granules.GranuleError, match="names an orbit_file and carries the "
                                                     "variable.s. position"):
        granules.open_granule(tmp_path / "both.nc")
    wrong = ancillary_granule(tmp_path / "wrong.nc", files, T0 + np.timedelta64(90, "s"),
                              attitude_file=files["oem"])
    with pytest.raises(granules.GranuleError, match="attitude_file: .*orbit.oem: is an OEM file, expected AEM"):
        granules.open_granule(wrong)


def run_cli(*args):
    return subprocess.run([sys.executable, "-m", "geonav", *map(str, args)],
                          capture_output=True, text=True, timeout=180)


def test_make_granules_command_takes_ancillary_files(files, tmp_path):
    done = run_cli("make-granules", 1, "--out", tmp_path / "a", "--lines", LINES, "--samples",
                   SAMPLES, "--orbit-file", files["sp3"], "--satellite", "G01")
    assert done.returncode == 0, done.stderr
    (path,) = done.stdout.split()
    with xr.open_dataset(path) as raw:
        assert raw.attrs["orbit_file"] == files["sp3"] and raw.attrs["orbit_satellite"] == "G01"
        assert raw.time.values[0] == T0  # the file's first epoch, in UTC
    for args, message in [(("--attitude-file", files["aem"]), "go with --orbit-file"),
                          (("--orbit-file", files["oem"], "--start", "2024-06-02T00:00:00"),
                           "no segment")]:
        refused = run_cli("make-granules", 1, "--out", tmp_path / "b", "--lines", LINES, *args)
        assert refused.returncode == 2 and message in refused.stderr, refused.stderr
        assert not os.path.exists(tmp_path / "b") or not os.listdir(tmp_path / "b")
