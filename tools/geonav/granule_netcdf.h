// The swath arrays of a granule file (the campaigns' NetCDF-4 layout, docs/granules.md) for the
// inverse command, read with the netCDF C library where the tool was built with it.
#ifndef GEONAV_TOOLS_GRANULE_NETCDF_H
#define GEONAV_TOOLS_GRANULE_NETCDF_H

#include <string>
#include <string_view>
#include <vector>

namespace geonav_cli {

struct GranuleArrays {
    std::vector<double> line_t;  // seconds from the first line's time
    std::vector<double> pos;     // lines x 3, km
    std::vector<double> vel;     // lines x 3, km/s
    std::vector<float> angles;   // lines x 3, degrees
    std::vector<float> view;     // samples x 3
};

// Whether this build reads granule files (the netCDF library was found).
bool granule_files_supported();

// Whether a file's first bytes are a NetCDF file's (classic "CDF" or HDF5-based NetCDF-4).
bool looks_like_netcdf(std::string_view start);

// The variables time, position, velocity, attitude and view of a granule; the times (an integer
// variable of CF units "<unit> since <epoch>") as seconds from the first line, each difference
// taken in whole nanoseconds.  Throws std::runtime_error "PATH: why" for a file that cannot be
// read, a variable missing or of the wrong dims, times of other units or of a real type, and a
// granule that carries its orbit as a TLE (whose states the Python package propagates).
GranuleArrays read_granule_netcdf(const std::string &path);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_GRANULE_NETCDF_H
