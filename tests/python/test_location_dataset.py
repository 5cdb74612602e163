"""A result written as the campaign writes it: Location.to_dataset and geonav.write.

The same granule geolocated by the campaign (geolocate_granule) and in memory
(locate, then to_netcdf / geonav.write): the files must hold the same
variables with the same values, attributes, dtypes, fill values, chunks and
filters, and xarray must open ours with its CF attributes and coordinates.
"""

import numpy as np
import pytest

import geonav

xr = pytest.importorskip("xarray")
netCDF4 = pytest.importorskip("netCDF4")
zarr = pytest.importorskip("zarr")
granules = pytest.importorskip("geonav.granules")
campaign = pytest.importorskip("geonav.campaign")

LINES, SAMPLES = 300, 24  # more lines than a chunk, so that the chunking shows


@pytest.fixture(scope="module")
def scene(tmp_path_factory):
    offsets = np.arange(LINES) * 0.111
    time = np.datetime64("2024-06-01T10:00:00") + (offsets * 1e6).astype("timedelta64[us]")
    pos, vel = granules.demo_orbit_states(offsets, 10.0)
    view = granules.demo_view_vectors(SAMPLES)
    attitude = np.zeros((LINES, 3))
    directory = tmp_path_factory.mktemp("dataset")
    source = directory / "granule.nc"
    granules.write_granule(granules.granule_dataset(time, pos, vel, attitude, view), source)
    return directory, source, time, geonav.locate(pos, vel, attitude, view, time=time)


def variables(path):
    with netCDF4.Dataset(path) as ds:
        out = {}
        for name, var in ds.variables.items():
            var.set_auto_maskandscale(False)
            out[name] = (var.dimensions, var.dtype, var[...].tobytes(),
                         {k: np.asarray(var.getncattr(k)).tolist() for k in var.ncattrs()},
                         var.filters(), var.chunking())
        return out, ds.getncattr("Conventions")


def test_the_netcdf_file_is_the_campaigns(scene):
    directory, source, time, location = scene
    theirs = directory / "campaign.nc"
    record = campaign.geolocate_granule(str(source), str(theirs))
    assert record["status"] == "done", record
    ours = directory / "ours.nc"
    location.to_netcdf(ours, time=time)
    want, want_conventions = variables(theirs)
    got, conventions = variables(ours)
    assert conventions == want_conventions == "CF-1.8"
    assert sorted(got) == sorted(want)
    for name in want:
        assert got[name] == want[name], name


def test_xarray_opens_it_with_the_cf_attributes(scene):
    directory, _, time, location = scene
    path = directory / "opened.nc"
    geonav.write(location, path, time=time)
    with xr.open_dataset(path) as ds:
        assert set(ds.coords) == {"time", "longitude", "latitude"}
        assert np.array_equal(ds["time"].values, time.astype("datetime64[ns]"))
        for variable in geonav._schema.LOCATION_OUTPUTS:
            got = ds[variable.name]
            assert got.attrs["standard_name"] == variable.standard_name
            assert got.attrs["units"] == variable.units
            assert got.dtype == variable.dtype
            field = getattr(location, variable.field)
            assert np.array_equal(got.values, field, equal_nan=True), variable.name


def test_a_zarr_store_holds_the_same_variables_and_attributes(scene):
    directory, _, time, location = scene
    path = directory / "ours.zarr"
    geonav.write(location, path, time=time)
    with xr.open_zarr(path) as ds:
        for variable in geonav._schema.LOCATION_OUTPUTS:
            assert ds[variable.name].attrs["standard_name"] == variable.standard_name
            assert np.array_equal(ds[variable.name].values, getattr(location, variable.field),
                                  equal_nan=True)
    group = zarr.open_group(str(path), mode="r")
    assert group["sensor_zenith"].fill_value == geonav._schema.LOCATION_OUTPUTS[0].fill_value
    assert group["sensor_zenith"].attrs["coordinates"] == "longitude latitude time"


def test_a_terrain_result_keeps_its_height_and_status_flags(tmp_path):
    dem = geonav.Dem(np.full((180, 360), 250.0, np.float32), [-180, 1, 0, 90, 0, -1])
    pos, vel = granules.demo_orbit_states(np.arange(3) * 0.111, 10.0)
    result = geonav.locate(pos, vel, np.zeros((3, 3)), granules.demo_view_vectors(8),
                           sun=[1.0, 0.0, 0.0], dem=dem)
    path = tmp_path / "terrain.nc"
    result.to_netcdf(path)
    with xr.open_dataset(path) as ds:
        assert ds["height"].attrs["units"] == geonav._schema.location_output("height").units
        status = geonav._schema.location_output("status")
        assert ds["status"].attrs["flag_meanings"] == " ".join(status.flag_meanings)
        assert ds["status"].dtype == np.int8
        assert np.array_equal(ds["status"].values, result.status)
        assert "time" not in ds.coords
    with netCDF4.Dataset(path) as ds:
        assert ds["sensor_zenith"].getncattr("coordinates") == "longitude latitude"


def test_shapes_and_dataarrays(scene):
    _, _, time, location = scene
    line = geonav.Location(*(field[0] for field in location)).to_dataset()
    assert line["sensor_zenith"].dims == ("x",)
    pos, vel = granules.demo_orbit_states([0.0], 10.0)
    labelled = geonav.locate(xr.DataArray(pos, dims=("scan", "xyz")), vel[0], [0, 0, 0],
                             granules.demo_view_vectors(4), sun=[1.0, 0.0, 0.0])
    assert labelled.to_dataset()["sensor_zenith"].dims == ("scan", "x")
    with pytest.raises(ValueError, match=r"to_dataset: time of shape \(2,\) is not one per line"):
        location.to_dataset(time=time[:2])
    with pytest.raises(ValueError, match="write: format must be"):
        geonav.write(location, "x.nc", format="hdf4")
    with pytest.raises(TypeError, match="write: a Location"):
        geonav.write({"a": 1}, "x.nc")
