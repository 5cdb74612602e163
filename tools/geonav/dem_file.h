// A DEM file for the tool's locate --dem: band 1 of a longitude/latitude raster read with
// GDAL (with an optional geoid grid read the same way), prepared for the terrain routines.
#ifndef GEONAV_TOOLS_DEM_FILE_H
#define GEONAV_TOOLS_DEM_FILE_H

#include <memory>
#include <string>

#include "geonav.h"
#include "geonav_frontend/terrain.h"

namespace geonav_cli {

// Whether the tool was built with GDAL (locate --dem and --geoid exist).
bool dem_files_supported();

// The height source prepared from the files (the front-end layer's HeightSource).  Not
// copyable.
class DemFile {
public:
    // Reads `path` (and `geoid_path` unless empty).  Throws std::runtime_error with a message
    // that names the file and says why: no such file, not a regular file (checked before it is
    // opened), not a raster GDAL reads, no geotransform, not on a longitude/latitude grid, or a
    // grid the library refuses.
    DemFile(const std::string &path, const std::string &geoid_path);
    DemFile(const DemFile &) = delete;
    DemFile &operator=(const DemFile &) = delete;

    const geonav_dem &dem() const { return source_->dem(); }

private:
    std::unique_ptr<geonav_frontend::HeightSource> source_;
};

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_DEM_FILE_H
