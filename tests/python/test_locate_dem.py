"""``locate(..., dem=)``: the terrain point through the same front end as
``locate`` (numpy, dask, xarray), the CF description of its two extra
outputs, and a Dem that travels to other processes cheaply and unchanged."""

import os
import pickle
import shutil

import numpy as np
import pytest

import geonav
from geonav import _schema, terrain
from conftest import same_bits

SOURCE = os.environ.get("GEONAV_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))
ELEV = os.path.join(SOURCE, "tests", "data", "elev.tif")
EGM96 = "/usr/share/proj/egm96_15.gtx"
SUN = np.array([0.3, 0.2, 0.9], np.float32)


def lines_over(lat_deg, lon_deg, n_lines, spacing_deg):
    """Spacecraft states 705 km up, flying north, one line every spacing_deg."""
    lats = lat_deg + spacing_deg * np.arange(n_lines)
    pos = np.stack([geonav.position(lon_deg, la, 705.0) for la in lats]).astype(np.float32)
    ahead = np.stack([geonav.position(lon_deg, la + 0.01, 705.0) for la in lats])
    vel = (ahead - pos) / np.linalg.norm(ahead - pos, axis=1)[:, None] * 7.5
    return pos, vel.astype(np.float32), np.zeros((n_lines, 3), np.float32)


def views(angles_deg):
    a = np.radians(np.asarray(angles_deg, float))
    return np.stack([np.zeros_like(a), np.sin(a), np.cos(a)], axis=-1).astype(np.float32)


# A scan across the tile from a spacecraft to its west: ground, no data beyond the tile's
# edge, and a miss at 75 degrees.
POS, VEL, ATT = lines_over(49.4, 3.2, 6, 0.08)
VIEW = views(np.concatenate([np.linspace(10, 45, 40), [75.0]]))
TIMES = np.datetime64("2024-06-21T10:30") + np.arange(6) * np.timedelta64(300, "ms")


@pytest.fixture(scope="module")
def dem():
    return geonav.Dem.from_file(ELEV, geoid=EGM96)


def same_results(got, want):
    assert type(got) is type(want)
    for name in want._fields:
        assert same_bits(np.asarray(getattr(got, name)), np.asarray(getattr(want, name))), name


@pytest.mark.parametrize("when", [{"sun": SUN}, {"time": TIMES}], ids=["sun", "time"])
def test_locate_with_a_dem_gives_the_same_bits_in_every_container(dem, when):
    da = pytest.importorskip("dask.array")
    xr = pytest.importorskip("xarray")
    want = geonav.locate(POS, VEL, ATT, VIEW, dem=dem, **when)
    assert type(want) is geonav.TerrainLocation
    assert set(want.status.ravel()) >= {terrain.GROUND, terrain.NO_DATA, terrain.MISS}

    chunked = {key: da.from_array(value, chunks=(2,) + np.shape(value)[1:])
               for key, value in when.items()}
    lazy = geonav.locate(da.from_array(POS, chunks=(2, 3)), da.from_array(VEL, chunks=(4, 3)),
                         ATT, VIEW, dem=dem, **chunked)
    assert all(isinstance(values, da.Array) for values in lazy)
    assert lazy.status.dtype == np.int8 and lazy.height.dtype == np.float32
    same_results(terrain.TerrainLocation(*(v.compute() for v in lazy)), want)

    labelled = {key: xr.DataArray(value, dims=("xyz",) if key == "sun" else ("y",))
                for key, value in when.items()}
    located = geonav.locate(xr.DataArray(POS, dims=("y", "xyz")),
                            xr.DataArray(VEL, dims=("y", "xyz")), ATT[0], VIEW, dem=dem,
                            **labelled)
    same_results(terrain.TerrainLocation(*(v.values for v in located)), want)
    assert [v.dims for v in located] == [("y", "x")] * 8


def test_without_a_dem_locate_is_unchanged_and_a_zero_dem_gives_its_bits():
    zero = geonav.Dem(np.zeros((180, 360), np.float32), [-180, 1, 0, 90, 0, -1])
    plain = geonav.locate(POS, VEL, ATT, VIEW, time=TIMES)
    assert type(plain) is geonav.Location
    on_zero = geonav.locate(POS, VEL, ATT, VIEW, time=TIMES, dem=zero)
    for name in plain._fields:
        assert same_bits(getattr(on_zero, name), getattr(plain, name)), name
    assert same_bits(on_zero.status[:, :-1], np.zeros((6, 40), np.int8))


def test_xarray_terrain_outputs_carry_the_tables_cf_attributes(dem):
    xr = pytest.importorskip("xarray")
    located = geonav.locate(xr.DataArray(POS, dims=("y", "xyz")),
                            xr.DataArray(VEL, dims=("y", "xyz")), ATT[0], VIEW, sun=SUN,
                            dem=dem)
    height, status = located.height, located.status
    assert (height.name, height.attrs) == ("height", {
        "standard_name": "height_above_reference_ellipsoid", "units": "m"})
    assert status.name == "status" and status.attrs["standard_name"] == "status_flag"
    assert status.attrs["flag_values"].dtype == np.int8
    flags = dict(zip(status.attrs["flag_values"].tolist(),
                     status.attrs["flag_meanings"].split()))
    assert flags == {terrain.GROUND: "ground", terrain.NO_DATA: "no_data",
                     terrain.OCCLUDED: "occluded", terrain.LIMITS: "limits_reached",
                     terrain.MISS: "miss"}
    assert [v.name for v in _schema.TERRAIN_OUTPUTS] == ["height", "status"]
    assert list(terrain.TerrainLocation._fields) == (
        [v.field for v in _schema.LOCATION_OUTPUTS + _schema.TERRAIN_OUTPUTS])


def test_documented_terrain_table_is_the_table_of_terrain_outputs():
    with open(os.path.join(SOURCE, "docs", "granules.md"), encoding="utf-8") as doc:
        text = doc.read()
    table = _schema.markdown_table(_schema.TERRAIN_OUTPUTS)
    assert table in text, ("docs/granules.md's table of terrain outputs differs from the "
                           "library's; paste this there:\n" + table)


def test_a_dem_from_files_travels_as_its_paths_and_is_read_once_per_process(dem, tmp_path):
    data = pickle.dumps(dem)
    assert len(data) < 1000  # the names, not the 95 x 90 heights and the 1440 x 721 geoid
    first, again = pickle.loads(data), pickle.loads(data)
    assert first is again
    same_results(geonav.locate(POS, VEL, ATT, VIEW, sun=SUN, dem=first),
                 geonav.locate(POS, VEL, ATT, VIEW, sun=SUN, dem=dem))

    # A file changed after the Dem was read is refused, not silently read anew.
    copy = tmp_path / "elev.tif"
    shutil.copy(ELEV, copy)
    travelling = pickle.dumps(geonav.Dem.from_file(copy))
    with open(copy, "ab") as tile:
        tile.write(b"\0")
    with pytest.raises(ValueError, match="changed since"):
        pickle.loads(travelling)
    os.remove(copy)
    with pytest.raises(FileNotFoundError, match="elev.tif"):
        pickle.loads(travelling)


def test_a_dem_from_arrays_travels_with_its_arrays():
    ramp = np.linspace(0, 3000, 95 * 90, dtype=np.float32).reshape(90, 95)
    geoid = (np.full((3, 3), 47.5, np.float32), [0.0, 5.0, 0, 55.0, 0, -5.0])
    made = geonav.Dem(ramp, [5.742, 1 / 120, 0, 50.192, 0, -1 / 120], nodata=-1.0,
                      geoid=geoid, tile=8)
    copy = pickle.loads(pickle.dumps(made))
    same_results(geonav.locate(POS, VEL, ATT, VIEW, sun=SUN, dem=copy),
                 geonav.locate(POS, VEL, ATT, VIEW, sun=SUN, dem=made))


def test_locate_refuses_what_is_not_a_dem():
    with pytest.raises(TypeError, match="dem must be a geonav Dem"):
        geonav.locate(POS, VEL, ATT, VIEW, sun=SUN, dem=ELEV)
    with pytest.raises(TypeError, match="exactly one of sun= and time="):
        geonav.locate(POS, VEL, ATT, VIEW, dem=geonav.Dem(np.zeros((2, 2)), [0, 1, 0, 1, 0, -1]))


def test_any_number_of_workers_gives_the_terrain_bits_of_one(dem):
    # Enough lines across the tile for every count below to get blocks of its own (a block
    # holds at least 16384 samples), with a time per line.
    pos, vel, att = lines_over(49.5, 3.2, 3000, 0.0002)
    view = views(np.linspace(16.0, 21.0, 41))
    times = np.datetime64("2024-06-21T10:30") + np.arange(3000) * np.timedelta64(167, "ms")
    for when in ({"sun": np.tile(SUN, (3000, 1))}, {"time": times}):
        one = geonav.locate(pos, vel, att, view, dem=dem, **when)
        assert np.count_nonzero(one.status == terrain.GROUND) > 30_000
        for workers in (2, 7):
            same_results(geonav.locate(pos, vel, att, view, dem=dem, workers=workers, **when),
                         one)
