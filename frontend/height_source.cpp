// A height source prepared from rasters as read, and the wording of the
// library's grid errors.  See terrain.h.
//
// The raw values are compared with the no-data value as the file holds them
// (in double, before any rounding to float), so a no-data value that float
// cannot hold still marks its cells.
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "geonav_constants.h"
#include "geonav_frontend/terrain.h"

namespace geonav_frontend {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An angular unit within this relative distance of a degree is a degree (WKT
// writes it with 16 digits, 0.0174532925199433).
constexpr double kDegreeTolerance = 1e-12;

bool no_data(const RawRaster &raster, double value)
{
    return !std::isfinite(value) || (raster.has_nodata && value == raster.nodata);
}

// The geotransform in degrees: as given for a raster in degrees (or without a
// coordinate system), turned from the CRS's unit otherwise.
void degrees_transform(const RawRaster &raster, RasterRole role, double transform[6])
{
    const RasterCrs &crs = raster.crs;
    if (crs.present && !crs.geographic) {
        throw SourceError(role, "is not on a longitude/latitude grid (reproject it to "
                                "EPSG:4326 first)");
    }
    double factor = 1.0;
    if (crs.present) {
        if (!(crs.angular_unit > 0.0) || !std::isfinite(crs.angular_unit)) {
            throw SourceError(role, "has a longitude/latitude grid of no known angular unit");
        }
        const double degrees = crs.angular_unit / geonav::kRadiansPerDegree;
        if (std::fabs(degrees - 1.0) > kDegreeTolerance) factor = degrees;
    }
    for (int k = 0; k < 6; ++k) {
        transform[k] = factor == 1.0 ? raster.transform[k] : raster.transform[k] * factor;
    }
}

std::size_t cell_count(const RawRaster &raster)
{
    if (raster.width < 0 || raster.height < 0) return 0;
    return static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height);
}

geonav_grid grid_of(const RawRaster &raster, RasterRole role, int type, const void *values)
{
    geonav_grid grid{};
    degrees_transform(raster, role, grid.transform);
    grid.width = raster.width;
    grid.height = raster.height;
    grid.type = type;
    grid.values = values;
    grid.scale = 1.0;
    grid.offset = 0.0;
    return grid;
}

void check(RasterRole role, int status)
{
    if (status != 0) throw SourceError(role, grid_error_text(status));
}

}  // namespace

std::string grid_error_text(int code)
{
    switch (code) {
    case GEONAV_TERRAIN_EGRID:
        return "has no values, an empty size or an unknown value type";
    case GEONAV_TERRAIN_ESTEP:
        return "has a zero or non-finite step, a non-finite origin, or is rotated";
    case GEONAV_TERRAIN_EDEM:
        return "gives no prepared height source: its bounds are not finite and ordered";
    default:
        return "is refused by the terrain routines (error " + std::to_string(code) + ")";
    }
}

std::string raster_file_problem(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "does not exist";
    if (S_ISREG(info.st_mode)) return "";
    const char *kind = S_ISDIR(info.st_mode)    ? "a directory"
                       : S_ISFIFO(info.st_mode) ? "a FIFO"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                         : "not a file";
    return std::string("is not a regular file (it is ") + kind + ")";
}

HeightSource::HeightSource(const RawRaster &heights, const RawRaster *geoid, int tile)
{
    const std::size_t cells = cell_count(heights);
    if (heights.int16 != nullptr) {
        int16_heights_.assign(heights.int16, heights.int16 + cells);
        heights_ = grid_of(heights, RasterRole::kHeights, GEONAV_GRID_INT16,
                           int16_heights_.data());
        heights_.has_nodata = heights.has_nodata ? 1 : 0;
        heights_.nodata = heights.has_nodata ? heights.nodata : 0.0;
    } else {
        float_heights_.resize(cells);
        for (std::size_t k = 0; k < cells; ++k) {
            const double value = heights.real[k];
            float_heights_[k] = no_data(heights, value) ? kNaN : static_cast<float>(value);
        }
        heights_ = grid_of(heights, RasterRole::kHeights, GEONAV_GRID_FLOAT32,
                           float_heights_.data());
    }
    heights_.scale = heights.scale;
    heights_.offset = heights.offset;
    if (heights_.values == nullptr || cells == 0) heights_.values = nullptr;
    check(RasterRole::kHeights, nav_grid_check(&heights_));

    const geonav_grid *undulation = nullptr;
    if (geoid != nullptr) {
        // Metres in float: the stored value (int16 values widened), times the
        // scale, plus the offset, each step rounded to float.
        const std::size_t geoid_cells = cell_count(*geoid);
        const float scale = static_cast<float>(geoid->scale);
        const float offset = static_cast<float>(geoid->offset);
        geoid_values_.resize(geoid_cells);
        for (std::size_t k = 0; k < geoid_cells; ++k) {
            const double raw = geoid->int16 != nullptr ? static_cast<double>(geoid->int16[k])
                                                       : geoid->real[k];
            if (no_data(*geoid, raw)) {
                geoid_values_[k] = kNaN;
                continue;
            }
            const float scaled = static_cast<float>(raw) * scale;
            geoid_values_[k] = scaled + offset;
        }
        geoid_ = grid_of(*geoid, RasterRole::kGeoid, GEONAV_GRID_FLOAT32,
                         geoid_cells == 0 ? nullptr : geoid_values_.data());
        check(RasterRole::kGeoid, nav_grid_check(&geoid_));
        undulation = &geoid_;
    }
    if (tile < 0) throw std::invalid_argument("tile: must be 0 or more, got " + std::to_string(tile));
    bounds_.resize(2 * nav_dem_tile_count(&heights_, tile));
    check(RasterRole::kHeights, nav_dem_init(&dem_, &heights_, undulation, tile,
                                             bounds_.empty() ? nullptr : bounds_.data()));
}

}  // namespace geonav_frontend
