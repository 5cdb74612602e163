// Reads a DEM for the tool's locate --dem with GDAL's C API (the tool links GDAL; the library
// reads no file), as the Python package's geonav.Dem.from_file reads one: band 1 as int16 (when
// the file stores int16) or widened to double, with its scale, offset, no-data value and
// coordinate system.  What is made of them is the front-end layer's HeightSource, which the
// Python package uses too, so the tool's terrain answers are the bits of
// geonav.locate(..., dem=) on the same files.
//
// GDAL is loaded when a DEM is first read, not when the tool starts: it brings a hundred shared
// libraries, and the tool's other commands start in a few megabytes without them.
#include "dem_file.h"

#include <dlfcn.h>

#include <stdexcept>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

namespace geonav_cli {

namespace {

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
    decltype(&OSRGetAngularUnits) angular_units;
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
        look_up(library, "OSRGetAngularUnits", g.angular_units);
        look_up(library, "OSRDestroySpatialReference", g.destroy_srs);
        g.all_register();
        return g;
    }();
    return loaded;
}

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

// Band 1 of a raster as read: its metadata and values (int16 as stored when keep_int16 and the
// file stores int16, else widened to double), the raw raster pointing into them.
struct Raster {
    geonav_frontend::RawRaster raw;
    std::vector<std::int16_t> int16_values;
    std::vector<double> real_values;
};

geonav_frontend::RasterCrs crs_of(const Gdal &g, GDALDatasetH dataset)
{
    geonav_frontend::RasterCrs crs;
    const char *wkt = g.projection_ref(dataset);
    if (wkt == nullptr || wkt[0] == '\0') return crs;
    crs.present = true;
    OGRSpatialReferenceH srs = g.new_srs(wkt);
    if (srs != nullptr) {
        crs.geographic = g.is_geographic(srs) != 0;
        crs.angular_unit = crs.geographic ? g.angular_units(srs, nullptr) : 0.0;
        g.destroy_srs(srs);
    }
    return crs;
}

void read_raster(const std::string &path, const char *what, bool keep_int16, Raster &raster)
{
    // Before opening: a FIFO or a device would block the open, a directory mislead it.
    const std::string problem = geonav_frontend::raster_file_problem(path);
    if (!problem.empty()) throw file_error(what, path, problem);
    const Gdal &g = gdal();
    g.push_error_handler(g.quiet_error_handler);
    Dataset dataset{g.open(path.c_str(), GA_ReadOnly)};
    g.pop_error_handler();
    if (dataset.handle == nullptr || g.raster_count(dataset.handle) < 1) {
        throw file_error(what, path, "is not a raster GDAL reads");
    }
    geonav_frontend::RawRaster &raw = raster.raw;
    raw.crs = crs_of(g, dataset.handle);
    if (g.geo_transform(dataset.handle, raw.transform) != CE_None) {
        throw file_error(what, path, "has no geotransform");
    }
    GDALRasterBandH band = g.raster_band(dataset.handle, 1);
    raw.width = g.band_width(band);
    raw.height = g.band_height(band);
    int has = 0;
    const double scale = g.scale(band, &has);
    if (has) raw.scale = scale;
    const double offset = g.offset(band, &has);
    if (has) raw.offset = offset;
    const double nodata = g.nodata(band, &has);
    raw.has_nodata = has != 0;
    raw.nodata = raw.has_nodata ? nodata : 0.0;
    const std::size_t count =
        static_cast<std::size_t>(raw.width) * static_cast<std::size_t>(raw.height);
    CPLErr read = CE_None;
    if (keep_int16 && g.data_type(band) == GDT_Int16) {
        raster.int16_values.resize(count);
        read = g.raster_io(band, GF_Read, 0, 0, raw.width, raw.height,
                           raster.int16_values.data(), raw.width, raw.height, GDT_Int16, 0, 0);
        raw.int16 = raster.int16_values.data();
    } else {
        raster.real_values.resize(count);
        read = g.raster_io(band, GF_Read, 0, 0, raw.width, raw.height, raster.real_values.data(),
                           raw.width, raw.height, GDT_Float64, 0, 0);
        raw.real = raster.real_values.data();
    }
    if (read != CE_None) {
        throw file_error(what, path, "cannot be read: " + std::string(g.last_error()));
    }
}

}  // namespace

bool dem_files_supported()
{
    return true;
}

DemFile::DemFile(const std::string &path, const std::string &geoid_path)
{
    Raster heights, undulation;
    read_raster(path, "DEM", true, heights);
    if (!geoid_path.empty()) read_raster(geoid_path, "geoid", false, undulation);
    try {
        source_ = std::make_unique<geonav_frontend::HeightSource>(
            heights.raw, geoid_path.empty() ? nullptr : &undulation.raw);
    } catch (const geonav_frontend::SourceError &error) {
        if (error.role() == geonav_frontend::RasterRole::kGeoid) {
            throw file_error("geoid", geoid_path, error.what());
        }
        throw file_error("DEM", path, error.what());
    }
}

}  // namespace geonav_cli
