"""The build backend: an sdist and a wheel with `python3 -m build`, an editable install, the
settings passed to CMake, and the one version everywhere.

Everything runs offline with Debian's packages (`--no-isolation`, `--no-index`).
"""

import os
import pathlib
import re
import subprocess
import sys
import tarfile
import zipfile

import numpy as np
import pytest

import geonav

SOURCE = pathlib.Path(os.environ.get("GEONAV_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD = os.environ.get("GEONAV_BUILD_DIR")
PYTHON = os.environ.get("GEONAV_PYTHON", sys.executable)

sys.path.insert(0, str(SOURCE / "python" / "build_backend"))
import geonav_build  # noqa: E402


def cmake_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*geonav\s+VERSION\s+([0-9.]+)", text).group(1)


def offline_env():
    env = {k: os.environ[k] for k in ("PATH", "HOME", "LANG", "TMPDIR") if k in os.environ}
    env.update(PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
               PYTHONDONTWRITEBYTECODE="1")
    return env


def metadata_field(text, field):
    return [line.split(": ", 1)[1] for line in text.splitlines()
            if line.startswith(field + ": ")]


def test_the_version_is_written_once_and_read_everywhere():
    version = cmake_version()
    assert geonav.__version__ == version
    assert not re.search(r"^version\s*=", (SOURCE / "pyproject.toml").read_text(), re.M)
    assert not re.search(r"\b\d+\.\d+\.\d+\b", (SOURCE / "python/geonav/__init__.py").read_text())
    assert metadata_field(geonav_build._metadata(), "Version") == [version]
    if BUILD:
        tool = pathlib.Path(BUILD) / "tools" / "geonav" / "geonav"
        run = subprocess.run([str(tool), "--version"], capture_output=True, text=True)
        assert run.stdout == f"geonav {version}\n"


def test_python_build_makes_an_sdist_and_a_wheel_offline(tmp_path):
    out = tmp_path / "dist"
    run = subprocess.run([PYTHON, "-m", "build", "--no-isolation", "--sdist", "--wheel",
                          "--outdir", str(out), str(SOURCE)],
                         capture_output=True, text=True, env=offline_env(), cwd=tmp_path,
                         timeout=900)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-5000:]
    version = cmake_version()
    base = f"geonav-{version}"

    with tarfile.open(out / f"{base}.tar.gz") as sdist:
        names = sdist.getnames()
        info = sdist.extractfile(f"{base}/PKG-INFO").read().decode()
    assert all(name.startswith(base + "/") for name in names)
    for needed in ("CMakeLists.txt", "pyproject.toml", "include/geonav.h",
                   "python/build_backend/geonav_build.py", "tools/geonav/help.cpp"):
        assert f"{base}/{needed}" in names, needed
    # No build tree, checkout or generated output travels in the sdist.
    assert not [n for n in names if re.match(rf"{base}/(build[^/]*|\.git)(/|$)", n)]
    assert metadata_field(info, "Version") == [version]

    wheels = list(out.glob(f"{base}-*.whl"))
    assert len(wheels) == 1, list(out.iterdir())
    with zipfile.ZipFile(wheels[0]) as wheel:
        members = wheel.namelist()
        metadata = wheel.read(f"{base}.dist-info/METADATA").decode()
        version_file = wheel.read("geonav/_version.py").decode()
    assert any(re.fullmatch(r"geonav/_core\..*\.so", m) for m in members), members
    assert "geonav/libgeonav.so.0" in members
    assert f'__version__ = "{version}"' in version_file
    # The metadata is [project]'s.
    assert metadata_field(metadata, "Version") == [version]
    assert metadata_field(metadata, "Requires-Python") == [">=3.8"]
    assert metadata_field(metadata, "Provides-Extra") == ["dask", "xarray"]
    assert 'dask; extra == "dask"' in metadata_field(metadata, "Requires-Dist")

    # The sdist holds all that a wheel needs: one builds from it, outside any checkout.
    with tarfile.open(out / f"{base}.tar.gz") as sdist:
        sdist.extractall(tmp_path / "unpacked")
    run = subprocess.run([PYTHON, "-m", "build", "--no-isolation", "--wheel",
                          "--outdir", str(tmp_path / "from-sdist"),
                          str(tmp_path / "unpacked" / base)],
                         capture_output=True, text=True, env=offline_env(), cwd=tmp_path,
                         timeout=900)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-5000:]
    assert [w.name for w in (tmp_path / "from-sdist").glob("*.whl")] == [wheels[0].name]


def test_an_editable_install_imports_the_package_built_with_the_settings_given(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", str(venv)], check=True,
                   timeout=120)
    build_dir = tmp_path / "editable-build"
    run = subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install",
                          "--no-build-isolation", "--no-index", "-e", str(SOURCE),
                          "--config-settings", f"build-dir={build_dir}",
                          "--config-settings", "cmake.build-type=Debug",
                          "--config-settings", "cmake.define.GEONAV_BUILD_EXAMPLES=ON"],
                         capture_output=True, text=True, env=offline_env(), cwd=tmp_path,
                         timeout=900)
    assert run.returncode == 0, run.stdout[-5000:] + run.stderr[-5000:]

    # The settings reached CMake: its cache holds them.
    cache = (build_dir / "CMakeCache.txt").read_text()
    assert "CMAKE_BUILD_TYPE:STRING=Debug" in cache
    assert re.search(r"^GEONAV_BUILD_EXAMPLES:\w+=ON$", cache, re.M)

    check = ("import geonav, numpy as np\n"
             "p = geonav.position(-30.0, 0.0, 705.0)\n"
             "line = geonav.locate(p, [0, 0, 7.5], [0, 0, 0], [[0, 0, 1]],"
             " time=np.datetime64('2024-06-01T10:00'))\n"
             "print(geonav.__file__)\nprint(geonav.__version__)\n"
             "print(line.lat.tobytes().hex())\n")
    run = subprocess.run([str(venv / "bin" / "python"), "-E", "-s", "-c", check],
                         capture_output=True, text=True, env=offline_env(), cwd=tmp_path,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    module, version, lat = run.stdout.splitlines()
    assert pathlib.Path(module).resolve().is_relative_to((build_dir / "python").resolve())
    assert version == cmake_version()
    expected = geonav.locate(geonav.position(-30.0, 0.0, 705.0), [0, 0, 7.5], [0, 0, 0],
                             [[0, 0, 1]], time=np.datetime64("2024-06-01T10:00"))
    assert lat == expected.lat.tobytes().hex()


@pytest.mark.parametrize("settings, defines", [
    ({}, ["-DCMAKE_BUILD_TYPE=RelWithDebInfo"]),
    ({"cmake.build-type": "Debug"}, ["-DCMAKE_BUILD_TYPE=Debug"]),
    ({"cmake.define.GEONAV_BUILD_PYTHON": "ON", "cmake.define.X": ["a", "b"]},
     ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DGEONAV_BUILD_PYTHON=ON", "-DX=a;b"]),
])
def test_settings_become_cmake_defines(settings, defines):
    assert geonav_build._cmake_defines(geonav_build._settings(settings)) == defines


def test_an_unknown_setting_is_refused_by_name():
    with pytest.raises(RuntimeError, match="unknown setting.*cmake.defines.X"):
        geonav_build._settings({"cmake.defines.X": "1"})
