// A DEM file for the tool's locate --dem: band 1 of a longitude/latitude raster read with
// GDAL (with an optional geoid grid read the same way), prepared for the terrain routines.
#ifndef GEONAV_TOOLS_DEM_FILE_H
#define GEONAV_TOOLS_DEM_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "geonav.h"

namespace geonav_cli {

// Whether the tool was built with GDAL (locate --dem and --geoid exist).
bool dem_files_supported();

// The heights (and geoid) as read, and the geonav_dem that points into them.  Not copyable.
class DemFile {
public:
    // Reads `path` (and `geoid_path` unless empty).  Throws std::runtime_error with a message
    // that names the file and says why: no such file, not a raster GDAL reads, no
    // geotransform, not on a longitude/latitude grid, or a grid the library refuses.
    DemFile(const std::string &path, const std::string &geoid_path);
    DemFile(const DemFile &) = delete;
    DemFile &operator=(const DemFile &) = delete;

    const geonav_dem &dem() const { return dem_; }

private:
    std::vector<std::int16_t> int16_heights_;
    std::vector<float> float_heights_;
    std::vector<float> geoid_values_;
    geonav_grid heights_{};
    geonav_grid geoid_{};
    std::vector<float> bounds_;
    geonav_dem dem_{};
};

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_DEM_FILE_H
