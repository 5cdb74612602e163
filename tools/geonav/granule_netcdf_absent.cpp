// A tool built without the netCDF library: granule files are refused with the reason, and
// swath tables still read.
#include <stdexcept>

#include "granule_netcdf.h"

namespace geonav_cli {

bool granule_files_supported() { return false; }

GranuleArrays read_granule_netcdf(const std::string &path)
{
    throw std::runtime_error(path + ": a NetCDF granule, which this build does not read (the "
                                    "netCDF library, Debian: libnetcdf-dev); give its swath "
                                    "table (geonav.Swath.from_granule(...).write_table(...))");
}

}  // namespace geonav_cli
