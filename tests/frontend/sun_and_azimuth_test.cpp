// The Sun of an instant depends on that instant alone, and azimuths turn
// from -180..180 to 0..360 exactly.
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
        {-smallest, 360.0 - static_cast<double>(smallest)},
        {-1e-3f, 360.0 + static_cast<double>(-1e-3f)},  // in double, not rounded to float
    };
    for (const AzimuthCase &c : cases) {
        EXPECT_TRUE(same_bits(geonav_frontend::compass_azimuth(c.azimuth), c.expected))
            << c.azimuth << " gave " << geonav_frontend::compass_azimuth(c.azimuth);
    }
    EXPECT_TRUE(std::isnan(geonav_frontend::compass_azimuth(std::nanf(""))));
}

}  // namespace
