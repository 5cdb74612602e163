"""The package's shape: one table of outputs behind every result and file, routines that pickle
as objects, and the campaign code imported only when used."""

import ast
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import geonav
from geonav import _schema, campaign, navigation

from conftest import orbit_states, same_bits, scan_views

VIEWS = [-55.0, -20.0, 0.0, 30.0, 55.0, 75.0]
SOURCE = os.environ.get("GEONAV_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def test_documented_output_table_is_the_table_of_outputs():
    with open(os.path.join(SOURCE, "docs", "granules.md"), encoding="utf-8") as doc:
        text = doc.read()
    table = _schema.markdown_table()
    assert table in text, (
        "docs/granules.md's table of outputs differs from the library's; paste "
        "geonav._schema.markdown_table() there:\n" + table)


def _declared_location_fields():
    """The fields of the Location that type checkers see (declared under TYPE_CHECKING)."""
    with open(navigation.__file__, encoding="utf-8") as source:
        tree = ast.parse(source.read())
    for node in ast.walk(tree):
        if isinstance(node, ast.ClassDef) and node.name == "Location":
            return [item.target.id for item in node.body if isinstance(item, ast.AnnAssign)]
    raise AssertionError("navigation.py declares no Location class")


def test_result_fields_and_campaign_variables_follow_the_table():
    fields = [variable.field for variable in _schema.LOCATION_OUTPUTS]
    assert list(geonav.Location._fields) == fields
    assert _declared_location_fields() == fields
    assert not hasattr(campaign, "OUTPUT_VARIABLES")  # the table is read from _schema alone


def test_xarray_results_carry_the_tables_attributes():
    xr = pytest.importorskip("xarray")
    pos, vel = orbit_states([0.0, 10.0])
    located = geonav.locate(xr.DataArray(pos, dims=("y", "xyz")),
                            xr.DataArray(vel, dims=("y", "xyz")), [0.0, 0.0, 0.0],
                            scan_views([-50.0, 0.0, 50.0, 70.0]), sun=[1.0, 0.0, 0.0])
    for variable, values in zip(_schema.LOCATION_OUTPUTS, located):
        assert values.name == variable.name
        assert values.attrs == {"standard_name": variable.standard_name,
                                "units": variable.units}


def test_a_dask_graph_pickles_without_a_table_of_routines():
    """A distributed scheduler pickles the graph: it must hold the routine, not its name."""
    da = pytest.importorskip("dask.array")
    pos, vel = orbit_states(np.arange(6) * 2.0)
    times = np.datetime64("2024-06-21T10:30:00", "us") + np.arange(6) * np.timedelta64(2, "s")
    lazy = geonav.locate(da.from_array(pos, chunks=(2, 3)), vel, [0.0, 0.0, 0.0], scan_views(VIEWS),
                         time=da.from_array(times, chunks=2))
    from dask.local import get_sync

    graph = dict(lazy.lon.__dask_graph__())
    restored = pickle.loads(pickle.dumps(graph))
    rows = get_sync(restored, lazy.lon.__dask_keys__())
    lon = np.concatenate([np.concatenate(row, axis=1) for row in rows], axis=0)
    eager = geonav.locate(pos, vel, [0.0, 0.0, 0.0], scan_views(VIEWS), time=times)
    assert same_bits(lon, eager.lon)


TLE = ("1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998",
       "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280")
IMPORTS = [
    # (statement, modules that must not be loaded after it)
    ("import geonav", ["geonav.campaign", "geonav.granules", "dask", "xarray", "distributed"]),
    ("import geonav; geonav.sun_vector(__import__('numpy').datetime64('2024-01-01'))",
     ["geonav.campaign", "dask", "xarray"]),
    # Every public function of orbit and scan on numpy arrays.
    ("import numpy as np, geonav\n"
     "t = np.datetime64('2024-06-01T12:00') + np.arange(10) * np.timedelta64(60, 's')\n"
     f"s = geonav.orbit.from_tle(geonav.orbit.Tle({TLE[0]!r}, {TLE[1]!r}), t)\n"
     "e = geonav.orbit.teme_to_ecef(t, s.pos, s.vel)\n"
     "geonav.orbit.interpolate(t, s.pos, s.vel, t[1:])\n"
     "geonav.orbit.sidereal_time(t)\n"
     "geonav.scan.cross_track(np.linspace(-50, 50, 5))",
     ["geonav.campaign", "dask", "xarray"]),
]


@pytest.mark.parametrize("statement, absent", IMPORTS)
def test_campaign_code_is_imported_when_first_used(statement, absent):
    check = f"{statement}\nimport sys\nprint([m for m in {absent!r} if m in sys.modules])"
    done = subprocess.run([sys.executable, "-c", check], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "[]"


def test_geolocate_files_is_public_and_resolves_lazily():
    assert "geolocate_files" in geonav.__all__
    assert geonav.geolocate_files is campaign.geolocate_files
    with pytest.raises(AttributeError, match="no_such_name"):
        geonav.no_such_name  # noqa: B018
