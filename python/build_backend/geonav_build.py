"""An in-tree PEP 517 / PEP 660 backend: geonav's sdist and wheels, made by the CMake build.

Hooks: ``build_sdist``, ``build_wheel``, ``build_editable``, their ``get_requires_for_*``
and the ``prepare_metadata_for_build_wheel`` / ``_editable`` hooks.  Nothing is fetched: the
build uses the interpreter that runs the frontend, with its numpy and pybind11, so use
``pip install --no-build-isolation --no-index .`` or ``python3 -m build --no-isolation``.

The version is the CMake ``project(geonav VERSION ...)``, the one place it is written
(``pyproject.toml`` declares it dynamic); the rest of the metadata is ``[project]``'s.

A wheel: the project is configured in a temporary directory (tests, examples and benchmarks
off), built, installed into a staging prefix laid out for a wheel (the package at the top, the
library inside the package, the module's run path ``$ORIGIN``) and zipped.  The wheel holds its
own copy of libgeonav, so the installed module finds it wherever the environment is.

An editable install: the project is configured and built in a directory that stays (the
``build-dir`` setting, by default ``build/editable`` in the source tree), and the wheel holds
only a ``.pth`` file that puts that build tree's ``python`` directory on ``sys.path``: the
package assembled there, whose module finds the build tree's library.  After a change,
``cmake --build BUILD_DIR`` brings the installed package up to date.

Settings, the names and forms of scikit-build-core's (``pip install -C KEY=VALUE``,
``python3 -m build -C KEY=VALUE``), each overriding ``[tool.scikit-build]`` in pyproject.toml:

``cmake.define.NAME=VALUE``  passed to CMake as ``-DNAME=VALUE`` (any number of them)
``cmake.build-type=TYPE``    ``CMAKE_BUILD_TYPE`` (default RelWithDebInfo)
``build-dir=DIR``            the build directory of an editable install (relative to the
                             source tree, or absolute)
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

try:
    import tomllib
except ImportError:  # Python before 3.11
    import tomli as tomllib  # type: ignore[no-redef]

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAME = "geonav"
# Jobs of the build: the project's limit on a shared machine.
MAX_JOBS = 6
# A fixed time stamp for the archives' members, so that the same tree gives the same archive.
ARCHIVE_DATE = (2020, 1, 1, 0, 0, 0)
ARCHIVE_MTIME = 1577836800
# Left out of an sdist: build trees, version control, caches and what the demos write.
SDIST_EXCLUDED = re.compile(
    r"^(build[^/]*|out|dist|granules|geo)/"
    r"|(^|/)(\.git|__pycache__|[^/]*\.egg-info)(/|$)"
    r"|(^|/)(swath\.csv|swath\.svg|build\.log)$|\.pyc$")


# ---------------------------------------------------------------------------
# Metadata
# ---------------------------------------------------------------------------

def _pyproject() -> dict:
    with open(ROOT / "pyproject.toml", "rb") as file:
        return tomllib.load(file)


def _version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*geonav\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("geonav_build: no project version in CMakeLists.txt")
    return match.group(1)


def _project() -> dict:
    project = _pyproject().get("project", {})
    if project.get("name") != NAME:
        raise RuntimeError(f"geonav_build: pyproject.toml's [project] must name {NAME!r}")
    if "version" in project or "version" not in project.get("dynamic", []):
        raise RuntimeError("geonav_build: the version is CMakeLists.txt's; pyproject.toml's "
                           "[project] declares dynamic = [\"version\"] and no version")
    return project


def _metadata() -> str:
    """The core metadata (METADATA, PKG-INFO) from [project] and the CMake version."""
    project = _project()
    lines = ["Metadata-Version: 2.1", f"Name: {NAME}", f"Version: {_version()}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    for requirement in project.get("dependencies", []):
        lines.append(f"Requires-Dist: {requirement}")
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        for requirement in requirements:
            lines.append(f'Requires-Dist: {requirement}; extra == "{extra}"')
    return "\n".join(lines) + "\n"


def _tag() -> str:
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi = python + getattr(sys, "abiflags", "")
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{abi}-{platform}"


def _dist_info() -> str:
    return f"{NAME}-{_version()}.dist-info"


def _wheel_file() -> str:
    return (
        "Wheel-Version: 1.0\n"
        "Generator: geonav_build\n"
        "Root-Is-Purelib: false\n"
        f"Tag: {_tag()}\n"
    )


# ---------------------------------------------------------------------------
# Settings
# ---------------------------------------------------------------------------

def _settings(config_settings) -> dict:
    """[tool.scikit-build] with the frontend's settings over it, as flat dotted keys."""
    flat: dict = {}

    def walk(prefix: str, table: dict) -> None:
        for key, value in table.items():
            name = f"{prefix}{key}"
            if isinstance(value, dict):
                walk(name + ".", value)
            else:
                flat[name] = value

    walk("", _pyproject().get("tool", {}).get("scikit-build", {}))
    for key, value in (config_settings or {}).items():
        flat[key] = value
    known = ("cmake.define.", "cmake.build-type", "build-dir")
    unknown = [key for key in flat if not key.startswith(known)]
    if unknown:
        raise RuntimeError(f"geonav_build: unknown setting(s) {', '.join(sorted(unknown))}; "
                           "known: cmake.define.NAME, cmake.build-type, build-dir")
    return flat


def _cmake_value(value) -> str:
    if isinstance(value, bool):
        return "ON" if value else "OFF"
    if isinstance(value, list):
        return ";".join(str(v) for v in value)
    return str(value)


def _cmake_defines(settings: dict) -> list:
    """-D options: the build type, then each cmake.define.NAME in the order given."""
    defines = [f"-DCMAKE_BUILD_TYPE={settings.get('cmake.build-type', 'RelWithDebInfo')}"]
    for key, value in settings.items():
        if key.startswith("cmake.define."):
            defines.append(f"-D{key[len('cmake.define.'):]}={_cmake_value(value)}")
    return defines


# ---------------------------------------------------------------------------
# The CMake build
# ---------------------------------------------------------------------------

def _run(command, log):
    log.write("+ " + " ".join(str(c) for c in command) + "\n")
    log.flush()
    result = subprocess.run([str(c) for c in command], stdout=log, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        log.flush()
        sys.stderr.write(pathlib.Path(log.name).read_text()[-20000:])
        raise RuntimeError(f"geonav_build: {command[0]} failed with status {result.returncode}")


def _jobs() -> str:
    return str(max(1, min(MAX_JOBS, os.cpu_count() or 1)))


def _configure_and_build(build: pathlib.Path, defines: list, log) -> None:
    _run(["cmake", "-S", ROOT, "-B", build,
          "-DBUILD_TESTING=OFF",
          "-DGEONAV_BUILD_EXAMPLES=OFF",
          f"-DPython3_EXECUTABLE={sys.executable}",
          *defines], log)
    _run(["cmake", "--build", build, "-j", _jobs()], log)


def _build_package(work: pathlib.Path, defines: list) -> pathlib.Path:
    """Builds and stages the package; returns the staged package directory."""
    build = work / "build"
    stage = work / "stage"
    with open(work / "build.log", "w") as log:
        _configure_and_build(build, [*defines,
                                     "-DGEONAV_PYTHON_INSTALL_DIR=.",
                                     f"-DCMAKE_INSTALL_LIBDIR={NAME}"], log)
        _run(["cmake", "--install", build, "--prefix", stage], log)
    package = stage / NAME
    if not any(package.glob("_core*.so")):
        raise RuntimeError("geonav_build: the compiled module was not built "
                           "(are numpy and pybind11 installed for this interpreter?)")
    return package


def _package_files(package: pathlib.Path):
    """(path in the wheel, file) for the package; the library under its soname."""
    for path in sorted(package.iterdir()):
        name = path.name
        if name.endswith((".py", ".pyi")) or name == "py.typed" or name.startswith("_core"):
            yield f"{NAME}/{name}", path
        elif re.fullmatch(r"libgeonav\.so\.\d+", name):
            yield f"{NAME}/{name}", path.resolve()


# ---------------------------------------------------------------------------
# Archives
# ---------------------------------------------------------------------------

def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _write_wheel(target: pathlib.Path, members) -> None:
    """A wheel of (name, bytes, mode) members and the dist-info of this build."""
    records = []
    with zipfile.ZipFile(target, "w", compression=zipfile.ZIP_DEFLATED) as wheel:
        def add(name: str, data: bytes, mode: int = 0o644) -> None:
            info = zipfile.ZipInfo(name, date_time=ARCHIVE_DATE)
            info.external_attr = (mode & 0xFFFF) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
            records.append(_record_line(name, data))

        for name, data, mode in members:
            add(name, data, mode)
        info = _dist_info()
        add(f"{info}/METADATA", _metadata().encode())
        add(f"{info}/WHEEL", _wheel_file().encode())
        records.append(f"{info}/RECORD,,")
        wheel.writestr(f"{info}/RECORD", "\n".join(records) + "\n")


def _source_files():
    """The files of the source tree, relative paths in order: git's list where the tree is a
    checkout, else every file less the build trees and what the demos write."""
    command = ["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others",
               "--exclude-standard"]
    listed = subprocess.run(command, capture_output=True) if (ROOT / ".git").exists() else None
    if listed is not None and listed.returncode == 0:
        names = [n for n in listed.stdout.decode().split("\0") if n]
    else:
        names = [str(p.relative_to(ROOT)) for p in ROOT.rglob("*") if p.is_file()]
    return sorted(n for n in names
                  if not SDIST_EXCLUDED.search(n) and (ROOT / n).is_file())


# ---------------------------------------------------------------------------
# The hooks
# ---------------------------------------------------------------------------

def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = pathlib.Path(metadata_directory) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata())
    (info / "WHEEL").write_text(_wheel_file())
    return info.name


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return prepare_metadata_for_build_wheel(metadata_directory, config_settings)


def build_sdist(sdist_directory, config_settings=None):
    """geonav-VERSION.tar.gz: the source tree under geonav-VERSION/, with PKG-INFO."""
    base = f"{NAME}-{_version()}"
    target = pathlib.Path(sdist_directory) / f"{base}.tar.gz"

    def member(name: str, size: int, mode: int) -> tarfile.TarInfo:
        info = tarfile.TarInfo(f"{base}/{name}")
        info.size = size
        info.mode = mode
        info.mtime = ARCHIVE_MTIME
        info.uname = info.gname = "root"
        return info

    with tarfile.open(target, "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for name in _source_files():
            path = ROOT / name
            data = path.read_bytes()
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            sdist.addfile(member(name, len(data), mode), io.BytesIO(data))
        info = _metadata().encode()
        sdist.addfile(member("PKG-INFO", len(info), 0o644), io.BytesIO(info))
    return target.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    defines = _cmake_defines(_settings(config_settings))
    wheel_name = f"{NAME}-{_version()}-{_tag()}.whl"
    work = pathlib.Path(tempfile.mkdtemp(prefix="geonav-wheel-"))
    try:
        package = _build_package(work, defines)
        members = [(name, path.read_bytes(),
                    0o755 if name.endswith(".so") or ".so." in name else 0o644)
                   for name, path in _package_files(package)]
        _write_wheel(pathlib.Path(wheel_directory) / wheel_name, members)
        return wheel_name
    finally:
        shutil.rmtree(work, ignore_errors=True)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    settings = _settings(config_settings)
    build = pathlib.Path(str(settings.get("build-dir", "build/editable")))
    if not build.is_absolute():
        build = ROOT / build
    build.mkdir(parents=True, exist_ok=True)
    with open(build / "editable-build.log", "w") as log:
        _configure_and_build(build, _cmake_defines(settings), log)
    python = (build / "python").resolve()
    if not any((python / NAME).glob("_core*.so")):
        raise RuntimeError("geonav_build: the compiled module was not built "
                           "(are numpy and pybind11 installed for this interpreter?)")
    wheel_name = f"{NAME}-{_version()}-{_tag()}.whl"
    _write_wheel(pathlib.Path(wheel_directory) / wheel_name,
                 [(f"_{NAME}_editable.pth", f"{python}\n".encode(), 0o644)])
    return wheel_name
