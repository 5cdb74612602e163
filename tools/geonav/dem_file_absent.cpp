// The tool built without GDAL: it has no DEM reader.  locate still knows --dem and --geoid, so
// that asking for them says what is missing and how to get it instead of "unknown option".
#include <stdexcept>

#include "dem_file.h"

namespace geonav_cli {

namespace {

// Why this build refuses --dem and --geoid, and what adds the reader.
constexpr const char *kNoDemReader =
    "this geonav was built without a DEM reader (GDAL was not found when it was built); "
    "install the Debian package libgdal-dev and build geonav again";

}  // namespace

bool dem_files_supported()
{
    return false;
}

DemFile::DemFile(const std::string &, const std::string &)
{
    throw std::runtime_error(kNoDemReader);
}

}  // namespace geonav_cli
