// The front ends' terrain: the raster policy of the height source (what is kept, what is no
// data, the angular unit, the refusals and their wording) and the masked terrain line (the
// bits of nav_terrain_line, a miss NaN in the seven values, azimuths as asked).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "geonav_constants.h"
#include "geonav_frontend/sun.h"
#include "geonav_frontend/terrain.h"
#include "support/test_support.h"

namespace {

using geonav_frontend::HeightSource;
using geonav_frontend::RawRaster;
using geonav_frontend::RasterRole;
using geonav_frontend::SourceError;
using test_support::same_bits;

constexpr double kInf = std::numeric_limits<double>::infinity();

// 4 x 4 cells of one degree over 10..14 E, 44..40 N, in degrees.
RawRaster raster_of(const double *values)
{
    // Cell k lies in row k / 4 from the north and column k % 4 from the west, so index 5 has its
    // centre at 11.5 E, 42.5 N. The raster keeps only the pointer, so the caller's values have to
    // outlive it. Callers with int16 values pass null here and set that pointer themselves.
    RawRaster raster;
    const double transform[6] = {10.0, 1.0, 0.0, 44.0, 0.0, -1.0};
    for (int k = 0; k < 6; ++k) raster.transform[k] = transform[k];
    raster.width = 4;
    raster.height = 4;
    raster.real = values;
    return raster;
}

// A refused lookup becomes NaN, so that tests can check one value; h is unset until the call
// succeeds and is read only then.
double height_at(const HeightSource &source, double lon, double lat)
{
    double h;
    return nav_dem_height(&source.dem(), lon, lat, &h) ? h : std::nan("");
}

TEST(HeightSource, RawValuesThePolicyTakesAsNoData)
{
    std::vector<double> values(16, 500.0);
    values[0] = kInf;      // 10.5 E, 43.5 N
    values[1] = -9999.0;   // the no-data value
    values[2] = std::nan("");
    RawRaster heights = raster_of(values.data());
    heights.has_nodata = true;
    heights.nodata = -9999.0;
    const HeightSource source(heights, nullptr);
    EXPECT_EQ(source.dem().max_height, 500.0);  // the infinity is no bound
    EXPECT_TRUE(std::isnan(height_at(source, 10.5, 43.5)));
    EXPECT_TRUE(std::isnan(height_at(source, 11.5, 43.5)));
    EXPECT_TRUE(std::isnan(height_at(source, 12.5, 43.5)));
    // Two rows south of the three bad cells, whose lack of data must not spread this far.
    EXPECT_EQ(height_at(source, 12.5, 41.5), 500.0);
    EXPECT_EQ(source.dem().tile, geonav_frontend::kDemTile);
}

TEST(HeightSource, Int16HeightsAreKeptAndAnInt16GeoidHasItsNoData)
{
    std::vector<std::int16_t> stored(16, 120);
    stored[5] = -32768;
    RawRaster heights = raster_of(nullptr);
    heights.int16 = stored.data();
    heights.has_nodata = true;
    // Given in stored units and compared before the scale: the raw -32768 is no data, though
    // scaled it would be -16384.
    heights.nodata = -32768;
    heights.scale = 0.5;  // applied by the library to the kept values
    std::vector<std::int16_t> undulation(16, 40);
    undulation[15] = -32768;
    RawRaster geoid = raster_of(nullptr);
    geoid.int16 = undulation.data();
    geoid.has_nodata = true;
    geoid.nodata = -32768;
    geoid.offset = 0.25;  // metres after the scale, in float
    const HeightSource source(heights, &geoid);
    EXPECT_EQ(source.dem().heights->type, GEONAV_GRID_INT16);
    // 120 * 0.5 = 60 m of height plus 40 + 0.25 m of geoid. All are exact in binary, so no
    // tolerance is needed.
    EXPECT_EQ(height_at(source, 10.5, 43.5), 60.0 + 40.25);
    EXPECT_TRUE(std::isnan(height_at(source, 11.5, 42.5)));  // the heights' no data
    EXPECT_TRUE(std::isnan(height_at(source, 13.5, 40.5)));  // the geoid's, not -32768 m
}

TEST(HeightSource, TheAngularUnitOfTheGridIsHonoured)
{
    std::vector<double> values(16);
    // Heights rise by 10 per column east and 40 per row south, so a grid laid down with the wrong
    // unit or origin gives other heights.
    for (int k = 0; k < 16; ++k) values[static_cast<std::size_t>(k)] = 10.0 * k;
    const RawRaster in_degrees = raster_of(values.data());
    RawRaster in_radians = raster_of(values.data());
    // The last number is the size of one grid unit in radians, 1 for radians themselves. With crs
    // left alone, as for in_degrees, the transform is read as degrees.
    in_radians.crs = {true, true, 1.0};
    // Only origins and steps are converted; elements 2 and 4 are the rotation terms and are zero.
    for (int k : {0, 1, 3, 5}) in_radians.transform[k] *= geonav::kRadiansPerDegree;
    RawRaster in_wkt_degrees = raster_of(values.data());
    in_wkt_degrees.crs = {true, true, 0.0174532925199433};  // as WKT writes a degree
    const HeightSource a(in_degrees, nullptr), b(in_radians, nullptr), c(in_wkt_degrees, nullptr);
    for (const double lon : {10.5, 11.7, 13.2}) {
        EXPECT_NEAR(height_at(b, lon, 41.8), height_at(a, lon, 41.8), 1e-9) << lon;
        // The fifteen-digit degree of WKT is not the same double as pi / 180, yet must count as
        // exactly one degree. Radians need a real conversion and agree only to rounding.
        EXPECT_TRUE(same_bits(height_at(c, lon, 41.8), height_at(a, lon, 41.8))) << lon;
    }
}

struct RefusalCase {
    const char *what;
    double transform[6];
    geonav_frontend::RasterCrs crs;
    const char *words;
};

TEST(HeightSource, RefusalsNameTheRasterAndSayWhy)
{
    std::vector<double> values(16, 1.0);
    // clang-format off
    const RefusalCase cases[] = {
        {"projected", {10, 1, 0, 44, 0, -1}, {true, false, 0.0}, "is not on a longitude/latitude grid"},
        {"no unit", {10, 1, 0, 44, 0, -1}, {true, true, 0.0}, "of no known angular unit"},
        {"zero step", {10, 0, 0, 44, 0, -1}, {}, "has a zero or non-finite step"},
        {"rotated", {10, 1, 0.1, 44, 0, -1}, {}, "or is rotated"},
        {"NaN origin", {std::nan(""), 1, 0, 44, 0, -1}, {}, "a non-finite origin"},
    };
    // clang-format on
    for (const RefusalCase &c : cases) {
        RawRaster raster = raster_of(values.data());
        for (int k = 0; k < 6; ++k) raster.transform[k] = c.transform[k];
        raster.crs = c.crs;
        // Each fault is tried in both roles. The geoid run gets sound heights beside it, so that
        // the error can only come from the geoid.
        for (RasterRole role : {RasterRole::kHeights, RasterRole::kGeoid}) {
            const RawRaster good = raster_of(values.data());
            try {
                if (role == RasterRole::kHeights) {
                    HeightSource source(raster, nullptr);
                } else {
                    HeightSource source(good, &raster);
                }
                ADD_FAILURE() << c.what << " was taken";
            } catch (const SourceError &error) {
                // Both rasters go into one constructor, so role() has to point at the one at
                // fault.
                EXPECT_EQ(error.role(), role) << c.what;
                EXPECT_NE(std::string(error.what()).find(c.words), std::string::npos)
                    << c.what << ": " << error.what();
            }
        }
    }
    RawRaster empty = raster_of(values.data());
    empty.width = 0;
    EXPECT_THROW(HeightSource(empty, nullptr), SourceError);
    // A negative tile is the caller's mistake, not the raster's, and is expected as
    // std::invalid_argument.
    EXPECT_THROW(HeightSource(raster_of(values.data()), nullptr, -1), std::invalid_argument);
}

TEST(GridErrorText, EveryLibraryCodeHasItsOwnWords)
{
    const std::string grid = geonav_frontend::grid_error_text(GEONAV_TERRAIN_EGRID);
    const std::string step = geonav_frontend::grid_error_text(GEONAV_TERRAIN_ESTEP);
    const std::string dem = geonav_frontend::grid_error_text(GEONAV_TERRAIN_EDEM);
    EXPECT_NE(grid, step);
    EXPECT_NE(step, dem);
    EXPECT_NE(grid.find("no values"), std::string::npos);
    // A code without words of its own is quoted by number.
    EXPECT_NE(geonav_frontend::grid_error_text(-99).find("-99"), std::string::npos);
}

TEST(RasterFileProblem, OnlyARegularFileIsOpened)
{
    // A regular file by kind although its size reads as zero, so size must not decide. The test
    // relies on a Linux system with /proc, a /tmp directory and /dev/null.
    EXPECT_EQ(geonav_frontend::raster_file_problem("/proc/self/status"), "");
    EXPECT_EQ(geonav_frontend::raster_file_problem("/no/such/file.tif"), "does not exist");
    EXPECT_EQ(geonav_frontend::raster_file_problem("/tmp"),
              "is not a regular file (it is a directory)");
    EXPECT_EQ(geonav_frontend::raster_file_problem("/dev/null"),
              "is not a regular file (it is a device)");
}

// A scan across a 1 km plateau from 705 km above 42 N 8 E, heading north: ground, a miss past
// the limb.
TEST(LocateTerrainLine, TheBitsOfTheLineCallAMissNaNAndAzimuthsAsAsked)
{
    std::vector<double> values(16, 1000.0);
    const HeightSource source(raster_of(values.data()), nullptr, 0);
    float pos[3], vel[3], angles[3] = {0.0f, 0.0f, 0.0f}, sun[3] = {0.6f, -0.8f, 0.1f};
    nav_get_pos(pos, 42.0f, 8.0f, 705.0f);
    nav_get_vel(vel, 42.0f, 1.0f, 8.0f, 0.0f);
    for (float &v : vel) v *= 7.5f;
    // The first view leans 30 degrees east: 705 km * tan 30 is about 407 km, five degrees of
    // longitude at 42 N, landing near 13 E on the plateau. The third looks west, off the grid; the
    // fourth, at 70 degrees, passes the limb.
    const float view[4][3] = {{0.0f, 0.5f, 0.8660254f}, {0.0f, 0.42261827f, 0.9063078f},
                              {0.0f, -0.2f, 0.98f}, {0.0f, 0.9396926f, 0.3420201f}};
    float lon[4], lat[4], height[4], sz[4], sa[4], vz[4], va[4];
    int want_status[4];
    ASSERT_EQ(nav_terrain_line(&source.dem(), sun, pos, vel, angles, view, 4, lon, lat, height,
                               sz, sa, vz, va, want_status),
              0);
    for (auto azimuths : {geonav_frontend::Azimuths::kSigned, geonav_frontend::Azimuths::kCompass}) {
        float values_out[geonav_frontend::kOutputCount][4], heights_out[4];
        std::int8_t status[4];
        // out only points at the arrays above, so its location pointers have to be filled before
        // the call.
        geonav_frontend::TerrainOut out{{}, heights_out, status};
        for (int v = 0; v < geonav_frontend::kOutputCount; ++v) out.location[v] = values_out[v];
        geonav_frontend::locate_terrain_line(source.dem(), sun, pos, vel, angles, view, 4, out,
                                             azimuths);
        // Same order as the entries of kLocationOutputs, whose azimuth flag is looked up by this
        // index below.
        const float *want[geonav_frontend::kOutputCount] = {lon, lat, sz, sa, vz, va};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(status[k], want_status[k]) << k;
            // What the library leaves in its own outputs on a miss is not compared; here all seven
            // values have to be NaN.
            if (want_status[k] == GEONAV_TERRAIN_MISS) {
                for (auto &column : values_out) EXPECT_TRUE(std::isnan(column[k])) << k;
                EXPECT_TRUE(std::isnan(heights_out[k]));
                continue;
            }
            EXPECT_TRUE(same_bits(heights_out[k], height[k])) << k;
            for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
                // The compass option turns only the azimuth columns. The expected value goes
                // through stored_azimuth, so a sum that rounds to 360 becomes 0.
                const bool turn = azimuths == geonav_frontend::Azimuths::kCompass &&
                                  geonav_frontend::kLocationOutputs[v].azimuth;
                const float expected = turn ? geonav_frontend::stored_azimuth(want[v][k])
                                            : want[v][k];
                EXPECT_TRUE(same_bits(values_out[v][k], expected)) << v << " " << k;
            }
        }
        // Keeps both branches above in use: should the scene change so that the first view misses
        // or the last one hits, these checks fail.
        EXPECT_EQ(status[0], GEONAV_TERRAIN_GROUND);
        EXPECT_EQ(status[3], GEONAV_TERRAIN_MISS);
        EXPECT_LT(sa[2], 0.0f);  // a negative azimuth among the samples, turned when asked
    }
}

}  // namespace
