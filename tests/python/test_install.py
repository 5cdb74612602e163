"""The package installed two ways imports and runs from a clean interpreter.

`cmake --install` into a fresh prefix (then moved, which the module's
relative run path must survive), and `pip install .` into a fresh virtual
environment, offline.  Each time a new interpreter that ignores PYTHONPATH
and the user's site imports the installed package, geolocates two samples
with the bits of the build tree's package, and has exactly one libgeonav
loaded: the installed one.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig

import numpy as np
import pytest

import geonav

SOURCE = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = os.environ.get("GEONAV_BUILD_DIR")
PYTHON = os.environ.get("GEONAV_PYTHON", sys.executable)

CHECK = """
import sys
if {site!r}:
    sys.path.insert(0, {site!r})
import numpy as np
import geonav
line = geonav.locate(geonav.position(-30.0, 0.0, 705.0), [0, 0, 7.5], [0, 0, 0],
                     [[0, 0, 1], [0, 0.5, 0.866]], time=np.datetime64("2024-06-01T10:00"))
with open("/proc/self/maps") as maps:
    libraries = sorted({{row.split()[-1] for row in maps if "libgeonav" in row}})
print(geonav.__file__)
print(len(libraries), libraries[0])
print(line.lat.tobytes().hex(), line.solar_zenith.tobytes().hex())
"""


def expected_values():
    line = geonav.locate(geonav.position(-30.0, 0.0, 705.0), [0, 0, 7.5], [0, 0, 0],
                         [[0, 0, 1], [0, 0.5, 0.866]], time=np.datetime64("2024-06-01T10:00"))
    return f"{line.lat.tobytes().hex()} {line.solar_zenith.tobytes().hex()}"


def clean_env():
    keep = {k: os.environ[k] for k in ("PATH", "HOME", "LANG", "TMPDIR") if k in os.environ}
    return keep


def check_installed(python, site, root, cwd):
    run = subprocess.run([str(python), "-E", "-s", "-c", CHECK.format(site=str(site or ""))],
                         capture_output=True, text=True, env=clean_env(), cwd=cwd, timeout=120)
    assert run.returncode == 0, run.stderr
    module, libraries, values = run.stdout.splitlines()
    root = os.path.realpath(root)
    assert os.path.realpath(module).startswith(root + os.sep), module
    count, library = libraries.split(" ", 1)
    assert count == "1" and os.path.realpath(library).startswith(root + os.sep), libraries
    assert values == expected_values()


@pytest.mark.skipif(not BUILD, reason="GEONAV_BUILD_DIR names the build tree (CTest sets it)")
def test_cmake_install_into_a_fresh_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    run = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
    version = sysconfig.get_python_version()
    site = pathlib.Path("lib") / f"python{version}" / "dist-packages"
    assert (prefix / site / "geonav" / "__init__.py").is_file()
    assert (prefix / site / "geonav" / "py.typed").is_file()
    # The manual page installed is the one made from the help texts, and the package's version
    # file is installed beside its modules.
    installed_page = prefix / "share" / "man" / "man1" / "geonav.1"
    assert installed_page.read_text() == (pathlib.Path(BUILD) / "tools/geonav/geonav.1").read_text()
    assert (prefix / site / "geonav" / "_version.py").is_file()
    moved = tmp_path / "moved"
    shutil.move(str(prefix), str(moved))
    check_installed(PYTHON, moved / site, moved, tmp_path)


def test_pip_install_into_a_fresh_virtual_environment(tmp_path):
    has_pip = subprocess.run([PYTHON, "-c", "import ensurepip, pip"], capture_output=True)
    if has_pip.returncode != 0:
        pytest.skip("venv and pip are not installed for this interpreter "
                    "(Debian: python3-venv, python3-pip)")
    venv = tmp_path / "venv"
    subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", str(venv)], check=True,
                   timeout=120)
    env = clean_env()
    env.update(PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
               PYTHONDONTWRITEBYTECODE="1")
    run = subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install",
                          "--no-build-isolation", "--no-index", str(SOURCE)],
                         capture_output=True, text=True, env=env, cwd=tmp_path, timeout=900)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-5000:]
    check_installed(venv / "bin" / "python", None, venv, tmp_path)
