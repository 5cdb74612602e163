# The Debian packages the project needs, sourced by the scripts.
# To build the library, its examples and the command-line tool:
GEONAV_BUILD_PACKAGES=(g++ gcc make cmake pkg-config libgsl-dev libboost-dev libgtest-dev)
# To run every test: a Fortran compiler for the Fortran callers, and the
# independent references the tests compare against.
GEONAV_TEST_PACKAGES=(gfortran liberfa-dev libgeographiclib-dev)
# To prove the tests under faults (scripts/ci-robustness): GCC's sanitizer
# runtimes come with gcc; memcheck and the fuzzing compiler are extra.
GEONAV_ROBUSTNESS_PACKAGES=(valgrind clang libclang-rt-14-dev)
