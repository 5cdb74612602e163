// Reads a DEM for the tool's locate --dem with GDAL's C API (the tool links GDAL; the library
// reads no file), as the Python package's geonav.Dem.from_file reads one: band 1 with its scale,
// offset and no-data value; int16 values kept as they are, any other type as float with its
// no-data values turned into NaN; a geoid grid as float, scaled to metres; tiles of 16 cells.
// So the tool's terrain answers are the bits of geonav.locate(..., dem=) on the same files.
//
// GDAL is loaded when a DEM is first read, not when the tool starts: it brings a hundred shared
// libraries, and the tool's other commands start in a few megabytes without them.
#include "dem_file.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

namespace geonav_cli {

namespace {

// Cells per side of the tiles whose height bounds shorten the search.
constexpr int kTile = 16;

// The GDAL calls the reader makes, looked up in the library loaded at run time.
struct Gdal {
    decltype(&GDALAllRegister) all_register;
    decltype(&GDALOpen) open;
    decltype(&GDALClose) close;
    decltype(&GDALGetRasterCount) raster_count;
    decltype(&GDALGetProjectionRef) projection_ref;
    decltype(&GDALGetGeoTransform) geo_transform;
    decltype(&GDALGetRasterBand) raster_band;
    decltype(&GDALGetRasterBandXSize) band_width;
    decltype(&GDALGetRasterBandYSize) band_height;
    decltype(&GDALGetRasterScale) scale;
    decltype(&GDALGetRasterOffset) offset;
    decltype(&GDALGetRasterNoDataValue) nodata;
    decltype(&GDALGetRasterDataType) data_type;
    decltype(&GDALRasterIO) raster_io;
    decltype(&CPLPushErrorHandler) push_error_handler;
    decltype(&CPLPopErrorHandler) pop_error_handler;
    decltype(&CPLQuietErrorHandler) quiet_error_handler;
    decltype(&CPLGetLastErrorMsg) last_error;
    decltype(&OSRNewSpatialReference) new_srs;
    decltype(&OSRIsGeographic) is_geographic;
    decltype(&OSRDestroySpatialReference) destroy_srs;
};

template <typename F> void look_up(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("GDAL (" GEONAV_GDAL_LIBRARY ") lacks ") + name);
    }
}

// GDAL, loaded once (and kept for the life of the process).
const Gdal &gdal()
{
    static const Gdal loaded = [] {
        void *library = dlopen(GEONAV_GDAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error(std::string("cannot load GDAL (" GEONAV_GDAL_LIBRARY
                                                 "): ") + dlerror());
        }
        Gdal g{};
        look_up(library, "GDALAllRegister", g.all_register);
        look_up(library, "GDALOpen", g.open);
        look_up(library, "GDALClose", g.close);
        look_up(library, "GDALGetRasterCount", g.raster_count);
        look_up(library, "GDALGetProjectionRef", g.projection_ref);
        look_up(library, "GDALGetGeoTransform", g.geo_transform);
        look_up(library, "GDALGetRasterBand", g.raster_band);
        look_up(library, "GDALGetRasterBandXSize", g.band_width);
        look_up(library, "GDALGetRasterBandYSize", g.band_height);
        look_up(library, "GDALGetRasterScale", g.scale);
        look_up(library, "GDALGetRasterOffset", g.offset);
        look_up(library, "GDALGetRasterNoDataValue", g.nodata);
        look_up(library, "GDALGetRasterDataType", g.data_type);
        look_up(library, "GDALRasterIO", g.raster_io);
        look_up(library, "CPLPushErrorHandler", g.push_error_handler);
        look_up(library, "CPLPopErrorHandler", g.pop_error_handler);
        look_up(library, "CPLQuietErrorHandler", g.quiet_error_handler);
        look_up(library, "CPLGetLastErrorMsg", g.last_error);
        look_up(library, "OSRNewSpatialReference", g.new_srs);
        look_up(library, "OSRIsGeographic", g.is_geographic);
        look_up(library, "OSRDestroySpatialReference", g.destroy_srs);
        g.all_register();
        return g;
    }();
    return loaded;
}

// The raster as read: its geotransform, size, scale, offset and no-data value, and its values
// as int16 (when it stores int16) or float.
struct Raster {
    double transform[6];
    int width = 0;
    int height = 0;
    double scale = 1.0;
    double offset = 0.0;
    bool has_nodata = false;
    double nodata = 0.0;
    std::vector<std::int16_t> int16_values;
    std::vector<float> float_values;
};

// Closes a GDAL dataset on every way out.
struct Dataset {
    GDALDatasetH handle;
    ~Dataset()
    {
        if (handle != nullptr) gdal().close(handle);
    }
};

std::runtime_error file_error(const char *what, const std::string &path, const std::string &why)
{
    return std::runtime_error(std::string(what) + " '" + path + "' " + why);
}

Raster read_raster(const std::string &path, const char *what, bool keep_int16)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        throw file_error(what, path, "does not exist");
    }
    const Gdal &g = gdal();
    g.push_error_handler(g.quiet_error_handler);
    Dataset dataset{g.open(path.c_str(), GA_ReadOnly)};
    g.pop_error_handler();
    if (dataset.handle == nullptr || g.raster_count(dataset.handle) < 1) {
        throw file_error(what, path, "is not a raster GDAL reads");
    }
    const char *wkt = g.projection_ref(dataset.handle);
    if (wkt != nullptr && wkt[0] != '\0') {
        OGRSpatialReferenceH srs = g.new_srs(wkt);
        const bool geographic = srs != nullptr && g.is_geographic(srs) != 0;
        if (srs != nullptr) g.destroy_srs(srs);
        if (!geographic) {
            throw file_error(what, path,
                             "is not on a longitude/latitude grid (reproject it to EPSG:4326 "
                             "first)");
        }
    }
    Raster raster;
    if (g.geo_transform(dataset.handle, raster.transform) != CE_None) {
        throw file_error(what, path, "has no geotransform");
    }
    GDALRasterBandH band = g.raster_band(dataset.handle, 1);
    raster.width = g.band_width(band);
    raster.height = g.band_height(band);
    int has = 0;
    const double scale = g.scale(band, &has);
    if (has) raster.scale = scale;
    const double offset = g.offset(band, &has);
    if (has) raster.offset = offset;
    const double nodata = g.nodata(band, &has);
    raster.has_nodata = has != 0;
    raster.nodata = nodata;
    const std::size_t count =
        static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height);
    CPLErr read = CE_None;
    if (keep_int16 && g.data_type(band) == GDT_Int16) {
        raster.int16_values.resize(count);
        read = g.raster_io(band, GF_Read, 0, 0, raster.width, raster.height,
                            raster.int16_values.data(), raster.width, raster.height, GDT_Int16, 0,
                            0);
    } else {
        // Read as double, then stored as float with no-data values as NaN: the comparison
        // with the no-data value is made on the values as the file holds them.
        std::vector<double> values(count);
        read = g.raster_io(band, GF_Read, 0, 0, raster.width, raster.height, values.data(),
                            raster.width, raster.height, GDT_Float64, 0, 0);
        raster.float_values.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            raster.float_values[k] = raster.has_nodata && values[k] == raster.nodata
                                         ? std::numeric_limits<float>::quiet_NaN()
                                         : static_cast<float>(values[k]);
        }
        raster.has_nodata = false;
    }
    if (read != CE_None) {
        throw file_error(what, path, "cannot be read: " + std::string(g.last_error()));
    }
    return raster;
}

geonav_grid grid_of(const Raster &raster, int type, const void *values, double scale,
                    double offset)
{
    geonav_grid grid{};
    for (int k = 0; k < 6; ++k) grid.transform[k] = raster.transform[k];
    grid.width = raster.width;
    grid.height = raster.height;
    grid.type = type;
    grid.values = values;
    grid.scale = scale;
    grid.offset = offset;
    grid.has_nodata = raster.has_nodata ? 1 : 0;
    grid.nodata = raster.has_nodata ? raster.nodata : 0.0;
    return grid;
}

std::string grid_error(int status)
{
    if (status == GEONAV_TERRAIN_ESTEP) {
        return "has a zero or non-finite step or origin, or a rotation";
    }
    return "has no values or an empty size";
}

}  // namespace

bool dem_files_supported()
{
    return true;
}

DemFile::DemFile(const std::string &path, const std::string &geoid_path)
{
    Raster heights = read_raster(path, "DEM", true);
    if (!heights.int16_values.empty()) {
        int16_heights_ = std::move(heights.int16_values);
        heights_ = grid_of(heights, GEONAV_GRID_INT16, int16_heights_.data(), heights.scale,
                           heights.offset);
    } else {
        float_heights_ = std::move(heights.float_values);
        heights_ = grid_of(heights, GEONAV_GRID_FLOAT32, float_heights_.data(), heights.scale,
                           heights.offset);
    }
    int status = nav_grid_check(&heights_);
    if (status != 0) throw file_error("DEM", path, grid_error(status));
    const geonav_grid *geoid = nullptr;
    if (!geoid_path.empty()) {
        Raster undulation = read_raster(geoid_path, "geoid", false);
        // Metres in float, as the Python package scales them.
        const float scale = static_cast<float>(undulation.scale);
        const float offset = static_cast<float>(undulation.offset);
        geoid_values_ = std::move(undulation.float_values);
        for (float &value : geoid_values_) {
            const float scaled = value * scale;
            value = scaled + offset;
        }
        geoid_ = grid_of(undulation, GEONAV_GRID_FLOAT32, geoid_values_.data(), 1.0, 0.0);
        status = nav_grid_check(&geoid_);
        if (status != 0) throw file_error("geoid", geoid_path, grid_error(status));
        geoid = &geoid_;
    }
    bounds_.resize(2 * nav_dem_tile_count(&heights_, kTile));
    status = nav_dem_init(&dem_, &heights_, geoid, kTile, bounds_.empty() ? nullptr : bounds_.data());
    if (status != 0) throw file_error("DEM", path, grid_error(status));
}

}  // namespace geonav_cli
