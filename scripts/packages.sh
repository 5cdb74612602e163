# The Debian packages the project needs, and the helpers the scripts share;
# sourced by the scripts.
# To build the library, its examples and the command-line tool, and to read
# the tool's manual page in the build tree (man -l needs man-db):
GEONAV_BUILD_PACKAGES=(g++ gcc make cmake pkg-config libgsl-dev libboost-dev libgtest-dev
    man-db)
# The fast-mode kernels (fastmath/) are built wherever SLEEF is found.
GEONAV_BUILD_PACKAGES+=(libsleef-dev)
# To run every test: a Fortran compiler for the Fortran callers, the
# independent references the tests compare against, the Python package's
# build and test stack, and the reference-page generator whose warnings the
# documentation test turns into failures; h5py, zarr and numcodecs for the
# output writers, and ncdump to read their files as netCDF's own tool does.
# libnova is a peer of the benchmarks only, but the default build configures
# them where Google Benchmark is installed (as on a stock machine), and a peer
# not found there would read as a skip.  GDAL reads the DEM tiles of the
# terrain tests, and PROJ (with its EGM96 geoid grid) is their reference for
# the undulation.
GEONAV_TEST_PACKAGES=(gfortran liberfa-dev libgeographiclib-dev libnova-dev
    python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-dask
    python3-distributed python3-xarray python3-netcdf4 python3-pyorbital python3-venv
    python3-pip python3-setuptools python3-wheel python3-build
    doxygen groff-base
    python3-mypy
    python3-h5py python3-zarr python3-numcodecs netcdf-bin
    python3-sgp4 python3-skyfield python3-erfa
    python3-psutil
    python3-gdal proj-data python3-pyproj
    python3-pandas)
# The tool's locate --dem reads DEM files with GDAL's C API.
GEONAV_TEST_PACKAGES+=(libgdal-dev)
# The frame and time-scale routines link ERFA (its IAU models and leap
# seconds), found through pkg-config; astropy's own GCRS to ITRS
# transformation is the reference of their tests.
GEONAV_BUILD_PACKAGES+=(liberfa-dev)
GEONAV_TEST_PACKAGES+=(python3-astropy)
# To measure speed (scripts/bench): the benchmark library, callgrind and the
# peer libraries.
GEONAV_BENCH_PACKAGES=(libbenchmark-dev valgrind libnova-dev liberfa-dev libgeographiclib-dev python3)
# The inverse geolocation's benchmark and accuracy comparison: a kd-tree of the forward
# output (GDAL's geolocation arrays come with python3-gdal above); the resampling example
# interpolates with scipy.
GEONAV_BENCH_PACKAGES+=(python3-pykdtree)
GEONAV_TEST_PACKAGES+=(python3-scipy)
# The tool's inverse reads granule files with the netCDF C library.
GEONAV_TEST_PACKAGES+=(libnetcdf-dev)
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
# "skipped" or "not found" ("ERFA not found: the tests against it will be
# skipped", "Could NOT find Python3"), less CMake's own probes ("Check for
# working compiler - skipped", "Looking for pthread_create in pthreads - not
# found"), which say nothing about a missing dependency.
geonav_configure_skips() {
    grep -i -e 'skipped' -e 'not found' -e 'could not find' \
            "$GEONAV_LOG_DIR/configure.log" 2>/dev/null \
        | grep -v -i -e '- skipped$' -e '- not found$' \
                     -e '^-- \(Looking for\|Performing Test\|Check\|Detecting\)' \
        | sed 's/^-- *//' || true
}

# What the last configure left out and why, in one line for the set-up's
# output: "the Python package (no Python 3 with numpy); the comparisons with
# ERFA; ...", each part named with what it lacks; empty when nothing was left
# out.  CMake's own "Could NOT find" lines repeat what the project's messages
# say, and are dropped.
geonav_configure_skips_line() {
    geonav_configure_skips | awk '
        /^Could NOT find/ { next }
        {
            at = index($0, ": ")
            if (at == 0) { item = $0 }
            else {
                cause = substr($0, 1, at - 1)
                effect = substr($0, at + 2)
                sub(/ not found.*$/, "", cause)
                sub(/^No /, "", cause)
                sub(/ \(.*\)$/, "", cause)
                sub(/ (is|are|will be) (not built|skipped|left out).*$/, "", effect)
                sub(/ with it$/, " with " cause, effect)
                item = effect
                if (index(effect, cause) == 0) item = item " (no " cause ")"
            }
            if (!(item in seen)) { seen[item] = 1; line = line (line == "" ? "" : "; ") item }
        }
        END { if (line != "") print line }'
}

# ctest's verbose log (ctest -V) boiled down.  geonav_ctest_listed LOG
# HEADING prints the "NUMBER - NAME (WHY)" lines that ctest's summary lists
# under HEADING ("The following tests FAILED:", "The following tests did not
# run:").
geonav_ctest_listed() {
    awk -v heading="$2" '
        index($0, heading) == 1 { on = 1; next }
        on && /^[ \t]+[0-9]+ - / { sub(/^[ \t]+/, ""); print; next }
        on { on = 0 }
    ' "$1"
}

# geonav_ctest_report LOG: the output of each failing test, then ctest's
# summary (or the end of the log when ctest stopped before one).
geonav_ctest_report() {
    local log=$1 failed number name rest
    failed=$(geonav_ctest_listed "$log" "The following tests FAILED:")
    if [ -n "$failed" ]; then
        while read -r number _ name rest; do
            echo "---- output of test $number, $name $rest"
            grep "^$number: " "$log" | sed "s/^$number: //" | tail -n 200
        done <<< "$failed"
        echo "----"
    fi
    sed -n '/% tests passed, /,$p' "$log" \
        | grep -v -e '^Errors while running CTest' -e '^Output from these tests' \
                  -e '^Use "--rerun-failed' || tail -n 40 "$log"
}

# geonav_ctest_skip_reasons LOG < listed-lines: "  NAME: why" for each
# skipped test, the reason being what a GoogleTest skip printed after
# "Skipped", or a "SKIPPED: why" line of a script test.
geonav_ctest_skip_reasons() {
    local log=$1 number name rest why
    while read -r number _ name rest; do
        why=$(grep "^$number: " "$log" | sed "s/^$number: //" | awk '
            /: Skipped$/ { getline; print; exit }
            /^SKIPPED: / { sub(/^SKIPPED: /, ""); print; exit }')
        echo "  $name: ${why:-no reason given}"
    done
}
