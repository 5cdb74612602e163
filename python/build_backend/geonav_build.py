"""An in-tree PEP 517 backend: the wheel of geonav, made by the CMake build.

``pip install .`` calls ``build_wheel``, which configures the project in a
temporary directory (tests, examples and benchmarks off), builds it, installs
it into a staging prefix laid out for a wheel (the package at the top, the
library inside the package, the module's run path ``$ORIGIN``) and zips the
package into a wheel.  The wheel holds its own copy of libgeonav, so the
installed module finds it wherever the environment is.  Nothing is fetched:
the build uses the interpreter that runs pip, with its numpy and pybind11.
"""

from __future__ import annotations

import base64
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAME = "geonav"
# Jobs of the build: the project's limit on a shared machine.
MAX_JOBS = 6


def _version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*geonav\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("geonav_build: no project version in CMakeLists.txt")
    return match.group(1)


def _tag() -> str:
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi = python + getattr(sys, "abiflags", "")
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{abi}-{platform}"


def _dist_info() -> str:
    return f"{NAME}-{_version()}.dist-info"


def _metadata() -> str:
    return (
        "Metadata-Version: 2.1\n"
        f"Name: {NAME}\n"
        f"Version: {_version()}\n"
        "Summary: Navigation and solar-geometry routines for satellite ground processing\n"
        "Requires-Python: >=3.8\n"
        "Requires-Dist: numpy\n"
        "Provides-Extra: dask\n"
        "Requires-Dist: dask; extra == \"dask\"\n"
        "Provides-Extra: xarray\n"
        "Requires-Dist: xarray; extra == \"xarray\"\n"
    )


def _wheel_file() -> str:
    return (
        "Wheel-Version: 1.0\n"
        "Generator: geonav_build\n"
        "Root-Is-Purelib: false\n"
        f"Tag: {_tag()}\n"
    )


def _run(command, log):
    log.write("+ " + " ".join(str(c) for c in command) + "\n")
    log.flush()
    result = subprocess.run([str(c) for c in command], stdout=log, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        log.flush()
        sys.stderr.write(pathlib.Path(log.name).read_text()[-20000:])
        raise RuntimeError(f"geonav_build: {command[0]} failed with status {result.returncode}")


def _build_package(work: pathlib.Path) -> pathlib.Path:
    """Builds and stages the package; returns the staged package directory."""
    build = work / "build"
    stage = work / "stage"
    jobs = str(max(1, min(MAX_JOBS, os.cpu_count() or 1)))
    with open(work / "build.log", "w") as log:
        _run(["cmake", "-S", ROOT, "-B", build,
              "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
              "-DBUILD_TESTING=OFF",
              "-DGEONAV_BUILD_EXAMPLES=OFF",
              f"-DPython3_EXECUTABLE={sys.executable}",
              "-DGEONAV_PYTHON_INSTALL_DIR=.",
              f"-DCMAKE_INSTALL_LIBDIR={NAME}"], log)
        _run(["cmake", "--build", build, "-j", jobs], log)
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


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = pathlib.Path(metadata_directory) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata())
    (info / "WHEEL").write_text(_wheel_file())
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    wheel_name = f"{NAME}-{_version()}-{_tag()}.whl"
    work = pathlib.Path(tempfile.mkdtemp(prefix="geonav-wheel-"))
    try:
        package = _build_package(work)
        target = pathlib.Path(wheel_directory) / wheel_name
        records = []
        with zipfile.ZipFile(target, "w", compression=zipfile.ZIP_DEFLATED) as wheel:
            def add(name: str, data: bytes, mode: int = 0o644) -> None:
                info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
                info.external_attr = (mode & 0xFFFF) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(info, data)
                records.append(_record_line(name, data))

            for name, path in _package_files(package):
                add(name, path.read_bytes(), 0o755 if name.endswith(".so") or ".so." in name
                    else 0o644)
            info = _dist_info()
            add(f"{info}/METADATA", _metadata().encode())
            add(f"{info}/WHEEL", _wheel_file().encode())
            records.append(f"{info}/RECORD,,")
            wheel.writestr(f"{info}/RECORD", "\n".join(records) + "\n")
        return wheel_name
    finally:
        shutil.rmtree(work, ignore_errors=True)
