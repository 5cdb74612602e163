// The tool built without GDAL: locate has no --dem option.
#include <stdexcept>

#include "dem_file.h"

namespace geonav_cli {

bool dem_files_supported()
{
    return false;
}

DemFile::DemFile(const std::string &, const std::string &)
{
    throw std::runtime_error("this geonav was built without GDAL: it reads no DEM");
}

}  // namespace geonav_cli
