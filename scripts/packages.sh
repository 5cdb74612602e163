# The Debian packages the project needs, sourced by the scripts.
# To build the library, its examples and the command-line tool:
GEONAV_BUILD_PACKAGES=(g++ gcc make cmake pkg-config libgsl-dev libboost-dev libgtest-dev)
# To run every test: a Fortran compiler for the Fortran callers, the
# independent references the tests compare against, the Python package's
# build and test stack, and the reference-page generator whose warnings the
# documentation test turns into failures.
GEONAV_TEST_PACKAGES=(gfortran liberfa-dev libgeographiclib-dev
    python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-dask
    python3-distributed python3-xarray python3-netcdf4 python3-pyorbital python3-venv
    python3-pip python3-setuptools python3-wheel
    doxygen)
# To measure speed (scripts/bench): the benchmark library, callgrind and the
# peer libraries.
GEONAV_BENCH_PACKAGES=(libbenchmark-dev valgrind libnova-dev liberfa-dev libgeographiclib-dev python3)
# To prove the tests under faults (scripts/ci-robustness): GCC's sanitizer
# runtimes come with gcc; memcheck and the fuzzing compiler are extra.
GEONAV_ROBUSTNESS_PACKAGES=(valgrind clang libclang-rt-14-dev)

# Every package whose presence changes what a configure of build/ finds: when
# the installed set (or a version) changes, scripts/build configures afresh,
# so that an optional part found missing before is picked up.
GEONAV_OPTIONAL_PACKAGES=("${GEONAV_TEST_PACKAGES[@]}" "${GEONAV_BENCH_PACKAGES[@]}")

# The directory for the scripts' logs; created on first use.
GEONAV_LOG_DIR=build/logs

# Runs a command with its output going to a log file; on failure, prints the
# end of the log and its path, and returns the command's status.
#   geonav_logged LOG "what is being done" COMMAND...
geonav_logged() {
    local log=$1 what=$2
    shift 2
    mkdir -p "$(dirname "$log")"
    local status=0
    "$@" > "$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "geonav: $what failed (status $status); the end of its log:" >&2
        tail -n 40 "$log" >&2
        echo "geonav: full log: $log" >&2
    fi
    return "$status"
}

# Number of build jobs: GEONAV_JOBS, or every core.
geonav_jobs() {
    echo "${GEONAV_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# What the last configure of build/ left out and why: its messages that say
# "skipped" (CMake's own "Check for working compiler - skipped" aside).
geonav_configure_skips() {
    grep -i 'skipped' "$GEONAV_LOG_DIR/configure.log" 2>/dev/null \
        | grep -v -- '- skipped$' | sed 's/^-- *//' || true
}
