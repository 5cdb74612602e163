// Solar zenith and azimuth at a ground point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "geonav.h"
#include "solar/cache_control.h"

namespace {

using solar_test::move_cache_away;

constexpr double kDegreesPerRadian = 57.29577951308232;

struct Angles {
    float zenith, azimuth;
};

Angles sun_angles(int year, int day, float hours, float lon, float lat)
{
    Angles a{-1.0f, -1.0f};
    sunangs_(&year, &day, &hours, &lon, &lat, &a.zenith, &a.azimuth);
    return a;
}

struct SunangsCase {
    int year, day;
    float hours, lon, lat;
    double zenith, azimuth;
};

// Values with the cache refilled at the instant.  The third row's azimuth
// comes from a negative arc tangent brought into 0..360.
// clang-format off
const SunangsCase kSunangsCases[] = {
    {2000, 1, 12.0f, 0.0f, 0.0f, 23.0465, 178.0717},
    {2023, 172, 12.0f, 0.0f, 23.44f, 0.4048, 90.1651},
    {2024, 355, 20.5f, -122.3f, 37.8f, 61.4719, 185.9609},
    {2000, 80, 6.0f, -75.0f, 40.0f, 138.2699, 19.9642},
};
// clang-format on

TEST(Sunangs, KnownAngles)
{
    for (const auto &c : kSunangsCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.day << " " << c.hours << " h at "
                                        << c.lon << ", " << c.lat);
        move_cache_away();
        const Angles a = sun_angles(c.year, c.day, c.hours, c.lon, c.lat);
        EXPECT_NEAR(a.zenith, c.zenith, 6e-5);
        EXPECT_NEAR(a.azimuth, c.azimuth, 6e-5);
    }
}

// The point under the Sun, from the double-precision Earth-fixed vector
// (spherical latitude, as sunangs_ takes it).
struct SubsolarPoint {
    float lon, lat;
};

SubsolarPoint subsolar_point(int year, int day, double sec)
{
    double sun[3], distance;
    getUnitRotatingSunVector<double>(year, day, sec, sun, distance);
    return {static_cast<float>(std::atan2(sun[1], sun[0]) * kDegreesPerRadian),
            static_cast<float>(std::asin(sun[2]) * kDegreesPerRadian)};
}

// Around the point under the Sun: at most 0.05 degrees from it the azimuth
// is 0; farther out it points back toward that point.
TEST(Sunangs, AzimuthThresholdNearTheSubsolarPoint)
{
    struct Case {
        float dlon, dlat;
        bool suppressed;
        double azimuth;  // where the Sun is seen, when not suppressed
    };
    // clang-format off
    const Case cases[] = {
        {0.0f, 0.0f, true, 0.0},      {0.03f, 0.0f, true, 0.0},
        {0.0f, -0.04f, true, 0.0},    {0.06f, 0.0f, false, 270.0},
        {-0.06f, 0.0f, false, 90.0},  {0.0f, 0.06f, false, 180.0},
        {0.0f, -0.5f, false, 0.0},  // Sun to the north: near 0 or 360
    };
    // clang-format on
    const int year = 2019, day = 250;
    const float hours = 9.25f;
    const SubsolarPoint p = subsolar_point(year, day, hours * 3600.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.dlon << ", " << c.dlat);
        const Angles a = sun_angles(year, day, hours, p.lon + c.dlon, p.lat + c.dlat);
        const double offset = std::hypot(c.dlon * std::cos(p.lat / kDegreesPerRadian), c.dlat);
        EXPECT_NEAR(a.zenith, offset, 2e-3);
        if (c.suppressed) {
            EXPECT_LE(a.zenith, 0.05f);
            EXPECT_EQ(a.azimuth, 0.0f);
        } else {
            EXPECT_GT(a.zenith, 0.05f);
            EXPECT_NEAR(std::remainder(a.azimuth - c.azimuth, 360.0), 0.0, 2.0);
        }
    }
}

// Over a day and a spread of places: zenith and azimuth agree with the
// double-precision Earth-fixed vector resolved in the local frame, and the
// azimuth lies in [0, 360).
TEST(Sunangs, AgreesWithTheEarthFixedVector)
{
    const float places[][2] = {
        {0.0f, 51.5f}, {-122.3f, 37.8f}, {151.2f, -33.9f}, {18.0f, 78.2f}, {-70.0f, -0.1f}};
    const int year = 2005, day = 123;
    for (const auto &place : places) {
        for (float hours = 0.0f; hours < 24.0f; hours += 1.5f) {
            SCOPED_TRACE(testing::Message()
                         << place[0] << ", " << place[1] << " " << hours << " h");
            int y = year, d = day;
            double sec = hours * 3600.0, sun[3], distance;
            getUnitRotatingSunVector<double>(y, d, sec, sun, distance);
            const double lon = place[0] / kDegreesPerRadian, lat = place[1] / kDegreesPerRadian;
            const double up = std::cos(lat) * (std::cos(lon) * sun[0] + std::sin(lon) * sun[1]) +
                              std::sin(lat) * sun[2];
            const double east = -std::sin(lon) * sun[0] + std::cos(lon) * sun[1];
            const double north =
                -std::sin(lat) * (std::cos(lon) * sun[0] + std::sin(lon) * sun[1]) +
                std::cos(lat) * sun[2];
            const double zenith = std::acos(up) * kDegreesPerRadian;
            const double azimuth = std::atan2(east, north) * kDegreesPerRadian;

            const Angles a = sun_angles(year, day, hours, place[0], place[1]);
            EXPECT_NEAR(a.zenith, zenith, 2e-3);
            EXPECT_NEAR(std::remainder(a.azimuth - azimuth, 360.0), 0.0, 2e-3);
            EXPECT_GE(a.azimuth, 0.0f);
            EXPECT_LT(a.azimuth, 360.0f);
        }
    }
}

// At the poles the east direction comes from the tiny horizontal part of
// the up vector; the zenith is 90 degrees minus (north) or plus (south) the
// declination, and the azimuth is a number.
TEST(Sunangs, Poles)
{
    const int year = 2022, day = 100;
    const float hours = 15.0f;
    double sun[3], distance;
    getUnitInertialSunVector<double>(year, day, hours * 3600.0, sun, distance);
    const double declination = std::asin(sun[2]) * kDegreesPerRadian;
    const Angles north = sun_angles(year, day, hours, 30.0f, 90.0f);
    const Angles south = sun_angles(year, day, hours, 30.0f, -90.0f);
    EXPECT_NEAR(north.zenith, 90.0 - declination, 1e-3);
    EXPECT_NEAR(south.zenith, 90.0 + declination, 1e-3);
    for (const Angles &a : {north, south}) {
        EXPECT_TRUE(std::isfinite(a.azimuth));
        EXPECT_GE(a.azimuth, 0.0f);
        EXPECT_LT(a.azimuth, 360.0f);
    }
}

TEST(Sunangs, NotANumberGivesZeroAzimuth)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto &in : {std::pair<float, float>{nan, 10.0f}, {10.0f, nan}}) {
        const Angles a = sun_angles(2000, 1, 12.0f, in.first, in.second);
        EXPECT_TRUE(std::isnan(a.zenith));
        EXPECT_EQ(a.azimuth, 0.0f);
    }
    const Angles late = sun_angles(2000, 1, nan, 0.0f, 0.0f);
    EXPECT_TRUE(std::isnan(late.zenith));
    EXPECT_EQ(late.azimuth, 0.0f);
}

}  // namespace
