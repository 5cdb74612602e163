// The tool built without GDAL: it has no DEM reader.  locate still knows --dem and --geoid, so
// that asking for them says what is missing and how to get it instead of "unknown option".
#include <stdexcept>

#include "dem_file.h"

namespace geonav_cli {

bool dem_files_supported()
{
    return false;
}

DemFile::DemFile(const std::string &, const std::string &)
{
    throw std::runtime_error(kNoDemReader);
}

}  // namespace geonav_cli
