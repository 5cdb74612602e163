# The Debian packages the project needs, sourced by the scripts.
# To build the library, its examples and the command-line tool:
GEONAV_BUILD_PACKAGES=(g++ gcc make cmake pkg-config libgsl-dev libboost-dev libgtest-dev)
# To run every test: a Fortran compiler for the Fortran callers, and the
# independent references the tests compare against.
GEONAV_TEST_PACKAGES=(gfortran liberfa-dev libgeographiclib-dev)
