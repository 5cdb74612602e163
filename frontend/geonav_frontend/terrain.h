// Terrain for the front ends: a height source prepared from rasters as a file
// reader gives them, and the terrain-corrected geolocation of scan lines with
// its misses masked.
//
// The tool reads its rasters with GDAL's C API, the Python package with
// GDAL's Python bindings (or takes arrays); both hand the raw values of band 1
// and the raster's metadata here, and everything after the reading is this
// layer's: the policy that turns raw values into grids, the tile bounds, the
// library's nav_dem_init, the wording of its errors, and the masked line.
// So the two front ends give the same bits on the same files.
#ifndef GEONAV_FRONTEND_TERRAIN_H
#define GEONAV_FRONTEND_TERRAIN_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "geonav.h"
#include "geonav_frontend/locate.h"
#include "geonav_frontend/outputs.h"

namespace geonav_frontend {

// Cells per side of the tiles whose height bounds shorten the search (16 is
// the library's advice for 30'' cells).
constexpr int kDemTile = 16;

// The wording of a library grid error code (GEONAV_TERRAIN_EGRID, _ESTEP,
// _EDEM): a clause that follows the name of the raster ("DEM 'x.tif' has a
// zero or non-finite step, ..."), as every refusal of this layer is worded.
std::string grid_error_text(int code);

// What is wrong with a raster file before it is opened: "" for a regular
// file (symbolic links followed), else "does not exist" or "is not a regular
// file (...)" (a FIFO, a directory or a device would block or mislead a
// reader).
std::string raster_file_problem(const std::string &path);

// What a raster's coordinate system says, as its reader found it.
struct RasterCrs {
    bool present = false;     // the raster has a coordinate system at all
    bool geographic = false;  // ... and it is a longitude/latitude one
    double angular_unit = 0;  // ... in units of this many radians (degree: pi/180)
};

// Band 1 of a raster as read, and its metadata by name.  The values are the
// reader's, row by row (width x height), not owned here: int16 values as the
// file stores them, or any other type widened to double (exactly, for every
// type up to 32 bits) in `real`; exactly one of the two is given.
struct RawRaster {
    double transform[6] = {0, 0, 0, 0, 0, 0};  // GDAL order, in the CRS's angular unit
    int width = 0;
    int height = 0;
    double scale = 1.0;   // metres = stored value * scale + offset
    double offset = 0.0;
    bool has_nodata = false;
    double nodata = 0.0;  // the stored value that means no data
    RasterCrs crs;        // no coordinate system: degrees are taken
    const std::int16_t *int16 = nullptr;
    const double *real = nullptr;
};

// Which raster of a source an error is about.
enum class RasterRole { kHeights, kGeoid };

// A source's refusal: which raster, and the clause of what is wrong.
class SourceError : public std::invalid_argument {
public:
    SourceError(RasterRole role, const std::string &what)
        : std::invalid_argument(what), role_(role)
    {}
    RasterRole role() const { return role_; }

private:
    RasterRole role_;
};

// A height source prepared for the terrain routines, owning its grids and
// tile bounds.  The raster policy:
//   - the coordinate system must be longitude/latitude; its angular unit is
//     honoured (a transform in radians is turned to degrees);
//   - int16 heights are kept as they are, with their no-data value;
//   - heights of any other type are float, a no-data or non-finite raw value
//     NaN (no data), the scale and offset kept for the library to apply;
//   - a geoid is float metres (value * scale + offset in float), a no-data or
//     non-finite raw value NaN, whatever its type;
//   - tiles of `tile` cells (kDemTile unless asked otherwise, 0 for none).
// Not copyable (the geonav_dem points into it); moving it is not offered.
class HeightSource {
public:
    // Throws SourceError naming the raster (heights or geoid) and what is
    // wrong with it (the library's refusals in the words of grid_error_text),
    // std::invalid_argument for a tile below 0.
    HeightSource(const RawRaster &heights, const RawRaster *geoid, int tile = kDemTile);
    HeightSource(const HeightSource &) = delete;
    HeightSource &operator=(const HeightSource &) = delete;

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

// Where a terrain-corrected geolocation writes: the six outputs of the table
// of outputs, and the two of the table of terrain outputs (kHeight, kStatus).
struct TerrainOut {
    LocationOut location;
    float *height;
    std::int8_t *status;
};

// Terrain-corrected geolocation of n samples of a line (view[k], sensor
// frame) against the Earth-fixed Sun `sun`: nav_terrain_geonav per sample on
// the frame's one nav_gd_orient, the bits of nav_terrain_line.  A sample of
// status GEONAV_TERRAIN_MISS is NaN in the six outputs and the height.  The
// azimuths as `azimuths` says.
void locate_terrain_samples(const geonav_dem &dem, const LineFrame &frame, const float sun[3],
                            const float (*view)[3], int n, const TerrainOut &out,
                            Azimuths azimuths);

// A whole line: nav_terrain_line, with the misses and azimuths as
// locate_terrain_samples makes them, to its bits (a position inside the
// ellipsoid gives GEONAV_TERRAIN_MISS for every sample).
void locate_terrain_line(const geonav_dem &dem, const float sun[3], const float pos[3],
                         const float vel[3], const float angles[3], const float (*view)[3], int n,
                         const TerrainOut &out, Azimuths azimuths);

// The outputs of `out` from sample `first` on.
TerrainOut terrain_out_from(const TerrainOut &out, std::size_t first);

}  // namespace geonav_frontend

#endif
