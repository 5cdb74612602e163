// The Sun of an instant depends on that instant alone, and azimuths turn
// from -180..180 to 0 <= azimuth < 360 exactly, in double or as stored.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geonav.h"
#include "geonav_frontend/sun.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

TEST(SunAt, DependsOnTheInstantAloneNotOnTheCallsBefore)
{
    // Two instants of one day: the day-keyed shared cache would serve the second with the
    // nutation of the first; sun_at answers as a fresh process would.
    const double first = 600.0, second = 80000.0;
    float fresh[3], fresh_distance;
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    l_sun_r(&cache, 2024, 173, second, fresh, &fresh_distance);

    float before[3], distance;
    geonav_frontend::sun_at(2024, 173, first, before, distance);
    float sun[3];
    geonav_frontend::sun_at(2024, 173, second, sun, distance);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(sun[i], fresh[i])) << i;
    EXPECT_TRUE(same_bits(distance, fresh_distance));
}

struct AzimuthCase {
    float azimuth;
    double expected;
};

TEST(CompassAzimuth, NegativeAzimuthsGainAFullTurnInDouble)
{
    const float smallest = std::numeric_limits<float>::denorm_min();
    const AzimuthCase cases[] = {
        {0.0f, 0.0},
        {-0.0f, -0.0},  // not below zero: kept
        {90.5f, 90.5},
        {180.0f, 180.0},
        {-180.0f, 180.0},
        {-90.25f, 269.75},
        {-smallest, 0.0},  // the double sum is a full turn: the same direction, 0
        {-1e-3f, 360.0 + static_cast<double>(-1e-3f)},  // in double, not rounded to float
    };
    for (const AzimuthCase &c : cases) {
        EXPECT_TRUE(same_bits(geonav_frontend::compass_azimuth(c.azimuth), c.expected))
            << c.azimuth << " gave " << geonav_frontend::compass_azimuth(c.azimuth);
    }
    EXPECT_TRUE(std::isnan(geonav_frontend::compass_azimuth(std::nanf(""))));
}

struct StoredCase {
    float azimuth;
    float expected;
};

TEST(StoredAzimuth, IsTheFloatSumAndNeverAFullTurn)
{
    // clang-format off
    const StoredCase cases[] = {
        {0.0f, 0.0f},
        {-0.0f, -0.0f},
        {179.99998f, 179.99998f},
        {-180.0f, 180.0f},
        {-0.1f, 359.9f},            // 360 - 0.1 rounded to float once
        {-1e-3f, 359.999f},
        {-2e-5f, 359.99997f},       // rounds to the float just below a full turn
        {-1e-6f, 0.0f},             // the float sum is 360: 0
        {-std::numeric_limits<float>::denorm_min(), 0.0f},
        {360.0f, 0.0f},             // a routine's own turn to 360 (get_zenaz's)
        {359.99997f, 359.99997f},
    };
    // clang-format on
    for (const StoredCase &c : cases) {
        const float got = geonav_frontend::stored_azimuth(c.azimuth);
        EXPECT_TRUE(same_bits(got, c.expected)) << c.azimuth << " gave " << got;
        const float sum = c.azimuth < 0.0f ? c.azimuth + 360.0f : c.azimuth;  // no FMA here
        if (sum != 360.0f) EXPECT_TRUE(same_bits(got, sum)) << c.azimuth;  // the float sum
    }
    // Every float of -180..0 turns into [0, 360).
    for (float a = -180.0f; a < 0.0f; a = std::nextafter(a, 0.0f) + 1e-3f) {
        const float got = geonav_frontend::stored_azimuth(a);
        ASSERT_TRUE(got >= 0.0f && got < 360.0f) << a;
    }
    EXPECT_TRUE(std::isnan(geonav_frontend::stored_azimuth(std::nanf(""))));
    EXPECT_EQ(geonav_frontend::stored_azimuth(-1e-300), 0.0);
    EXPECT_EQ(geonav_frontend::stored_azimuth(-90.25), 269.75);
}

}  // namespace
