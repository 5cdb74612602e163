// Viewing zenith and azimuth at a ground point: get_zenaz.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadPerDeg = kPi / 180.0;
// Equatorial radius (km) and first eccentricity squared for f = 1/298.257.
constexpr double kEquatorialRadius = 6378.137;
constexpr double kEccentricitySq = 0.00669438499958795;

using test_support::azimuth_difference;

struct ZenazCase {
    const char *name;
    float lon, lat;
    float pos[3];
    float zenith, azimuth;
    float zenith_tolerance;
    float azimuth_tolerance = 0;  // exact unless given
};

}  // namespace

TEST(GetZenaz, KnownGeometry)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The ground point at longitude 0, latitude 0 is (6378.137, 0, 0): local
    // east is +y, north +z, up +x.
    // clang-format off
    const ZenazCase cases[] = {
        {"overhead", 0, 0, {7083.137f, 0, 0}, 0, 0, 1e-12f},
        {"east", 0, 0, {7000, 500, 0}, 38.8005210f, 90, 1e-5f},
        {"north", 0, 0, {7000, 0, 500}, 38.8005210f, 0, 1e-5f},
        {"west is 270, not -90", 0, 0, {7000, -500, 0}, 38.8005210f, 270, 1e-5f},
        {"south", 0, 0, {7000, 0, -500}, 38.8005210f, 180, 1e-5f},
        // 0.05 degrees is the threshold for the azimuth.
        {"zenith below the threshold", 0, 0, {7083.137f, 0.5f, 0}, 0.0406353f, 0, 1e-7f},
        {"zenith above the threshold", 0, 0, {7083.137f, 1.0f, 0}, 0.0812705f, 90, 1e-7f},
        {"zenith just below the threshold", 0, 0, {7083.137f, 0.61f, 0}, 0.0495750f, 0, 1e-7f},
        {"zenith just above the threshold", 0, 0, {7083.137f, 0.62f, 0}, 0.0503878f, 90, 1e-7f},
        // An azimuth of -1.1e-5 rounds to 360 when 360 is added in float.
        {"tiny negative azimuth becomes 360", 0, 0, {7000, -1e-4f, 500}, 38.8005210f, 360, 1e-5f},
        {"small negative azimuth", 0, 0, {7000, -1e-3f, 500}, 38.8005210f, 359.99988f, 1e-5f},
        {"below the horizon", 0, 0, {6000, 3000, 0}, 97.1839993f, 90, 1e-5f},
        {"far side of the Earth", 0, 0, {-7000, 0, 0}, 180, 0, 1e-5f},
        {"overhead at longitude 180", 180, 0, {-7000, 0, 0}, 0, 0, 1e-5f},
        // At the poles the ground point is at the polar radius 6356.7523 km
        // and east follows from the longitude alone.
        {"north pole", 0, 90, {0, 0, 7000}, 0, 0, 1e-13f},
        {"south pole", 0, -90, {0, 0, -7000}, 0, 0, 1e-13f},
        {"level with the north pole, longitude 0", 0, 90, {500, 0, 6356.7523f}, 90, 180, 1e-4f},
        {"level with the north pole, longitude 90", 90, 90, {0, 500, 6356.7523f}, 90, 180, 1e-4f},
        {"level with the equator, longitude 90", 90, 0, {0, 6378.137f, 500}, 90, 0, 1e-4f, 1e-10f},
        // GSL's product skips zero elements of the frame, so an infinite
        // coordinate meets only the non-zero ones: due north at zenith 90.
        {"infinite height north", 0, 0, {7000, 0, inf}, 90, 0, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        float zenith = -1, azimuth = -1;
        get_zenaz(c.pos, c.lon, c.lat, &zenith, &azimuth);
        EXPECT_NEAR(zenith, c.zenith, c.zenith_tolerance) << c.name;
        EXPECT_NEAR(azimuth, c.azimuth, c.azimuth_tolerance) << c.name;
    }
}

TEST(GetZenaz, NaNPositionGivesNaNZenithAndZeroAzimuth)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pos[3] = {nan, 0, 0};
    float zenith = -1, azimuth = -1;
    get_zenaz(pos, 0, 0, &zenith, &azimuth);
    EXPECT_TRUE(std::isnan(zenith));
    EXPECT_EQ(azimuth, 0.0f);
}

// A spacecraft placed in a known direction from the ground point, using the
// textbook geodetic-to-Cartesian formula (prime vertical radius) rather than
// the geocentric construction inside the routine, is seen at that zenith and
// azimuth everywhere on the Earth.
TEST(GetZenaz, RecoversTheDirectionOfASpacecraftPlacedFromTheGroundPoint)
{
    const float lats[] = {-89.0f, -60.0f, -30.0f, 0.0f, 15.0f, 45.0f, 75.0f, 89.5f};
    const float lons[] = {-170.0f, -90.0f, 0.0f, 37.0f, 120.0f, 180.0f};
    const double directions[][2] = {// zenith, azimuth (degrees)
                                    {40, 0},  {40, 90},  {40, 180}, {40, 270},
                                    {25, 30}, {70, 300}, {120, 135}};
    const double distance = 800.0;  // km

    for (float lat : lats) {
        for (float lon : lons) {
            const double phi = lat * kRadPerDeg, lambda = lon * kRadPerDeg;
            const double prime_vertical =
                kEquatorialRadius /
                std::sqrt(1.0 - kEccentricitySq * std::sin(phi) * std::sin(phi));
            const double ground[3] = {prime_vertical * std::cos(phi) * std::cos(lambda),
                                      prime_vertical * std::cos(phi) * std::sin(lambda),
                                      prime_vertical * (1.0 - kEccentricitySq) * std::sin(phi)};
            const double up[3] = {std::cos(phi) * std::cos(lambda),
                                  std::cos(phi) * std::sin(lambda), std::sin(phi)};
            const double east[3] = {-std::sin(lambda), std::cos(lambda), 0.0};
            const double north[3] = {-std::sin(phi) * std::cos(lambda),
                                     -std::sin(phi) * std::sin(lambda), std::cos(phi)};

            for (const auto &dir : directions) {
                const double zen = dir[0] * kRadPerDeg, az = dir[1] * kRadPerDeg;
                float pos[3];
                for (int k = 0; k < 3; ++k) {
                    const double look =
                        std::cos(zen) * up[k] +
                        std::sin(zen) * (std::sin(az) * east[k] + std::cos(az) * north[k]);
                    pos[k] = static_cast<float>(ground[k] + distance * look);
                }
                float zenith, azimuth;
                get_zenaz(pos, lon, lat, &zenith, &azimuth);
                EXPECT_NEAR(zenith, dir[0], 1e-3) << "lat " << lat << " lon " << lon;
                EXPECT_NEAR(azimuth_difference(azimuth, dir[1]), 0.0, 1e-3)
                    << "lat " << lat << " lon " << lon << " azimuth " << azimuth;
                EXPECT_GE(azimuth, 0.0f);
                EXPECT_LE(azimuth, 360.0f);
            }

            // Straight up: zenith 0, and so azimuth 0.
            float pos[3];
            for (int k = 0; k < 3; ++k) pos[k] = static_cast<float>(ground[k] + distance * up[k]);
            float zenith, azimuth;
            get_zenaz(pos, lon, lat, &zenith, &azimuth);
            EXPECT_LT(zenith, 1e-3f) << "lat " << lat << " lon " << lon;
            if (zenith <= 0.05f) {
                EXPECT_EQ(azimuth, 0.0f) << "lat " << lat << " lon " << lon;
            }
        }
    }
}
