// Scalar and array helpers: exact values, the summation order, the clamp of
// the great-circle cosine and the truncating remainder.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct ConversionCase {
    double in;
    double expected;
};

// 3 degrees and 9 radians tell one multiplication from a division by the
// reciprocal constant (0.052359877559829883 and 515.66201561774085).
// clang-format off
const ConversionCase kDeg2radCases[] = {
    {180.0, kPi},
    {1.0, 0.017453292519943295},
    {3.0, 0.05235987755982989},
    {-90.0, -1.5707963267948966},
};
// clang-format on

// clang-format off
const ConversionCase kRad2degCases[] = {
    {kPi, 180.0},
    {1.0, 57.29577951308232},
    {9.0, 515.66201561774096},
    {-kPi / 2.0, -90.0},
};
// clang-format on

TEST(AngleConversion, Deg2rad)
{
    for (const auto &c : kDeg2radCases) {
        EXPECT_EQ(deg2rad(c.in), c.expected) << c.in;
    }
}

TEST(AngleConversion, Rad2deg)
{
    for (const auto &c : kRad2degCases) {
        EXPECT_EQ(rad2deg(c.in), c.expected) << c.in;
    }
}

struct DistanceCase {
    double lat1, lon1, lat2, lon2;
    double expected;
    const char *what;
};

// clang-format off
const DistanceCase kDistanceCases[] = {
    {0, 0, 0, 90, 1.5707963267948966, "quarter turn along the equator"},
    {0, 0, 0, 180, kPi, "antipodes on the equator"},
    {90, 0, -90, 0, kPi, "pole to pole"},
    {0, 0, 0, 1, 0.017453292519941554, "one degree, with the formula's rounding"},
    {45, 30, 45, 30, 0.0, "identical points whose cosine rounds to 1"},
    {35.5, 139.7, 51.5, -0.13, 1.5035449306443962, "general pair"},
    // Converting each longitude before subtracting gives 2.7920848498765358.
    {30, 100.1, -20, -60.7, 2.7920848498765363, "longitude difference formed in degrees"},
    // Cosine rounds to 1 + 2^-52 and to -1 - 2^-52: unclamped, acos gives NaN.
    {-82, -180, -82, -180, 0.0, "cosine above 1 is clamped"},
    {-82, -180, 82, 0, kPi, "cosine below -1 is clamped"},
};
// clang-format on

TEST(AngularDistance, KnownPairs)
{
    for (const auto &c : kDistanceCases) {
        EXPECT_EQ(angular_distance(c.lat1, c.lon1, c.lat2, c.lon2), c.expected) << c.what;
    }
}

// No special case for identical points: a cosine just below 1 leaves a
// small angle, about 1.49e-8 rad.
TEST(AngularDistance, IdenticalPointsCanGiveSmallAngle)
{
    EXPECT_EQ(angular_distance(10, 20, 10, 20), std::acos(1.0 - 0x1p-53));
    EXPECT_NEAR(angular_distance(10, 20, 10, 20), 1.49e-8, 0.01e-8);
}

TEST(AngularDistance, NanPassesThrough)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(angular_distance(nan, 0, 0, 0)));
    EXPECT_TRUE(std::isnan(angular_distance(0, 0, 0, nan)));
}

// Same and opposite points over a grid: rounding beyond +-1 must never
// reach acos, and the result stays within 0 to pi.
TEST(AngularDistance, StaysWithinZeroToPiForSameAndOppositePoints)
{
    for (int lat = -90; lat <= 90; ++lat) {
        for (int lon = -180; lon <= 180; lon += 3) {
            const double same = angular_distance(lat, lon, lat, lon);
            const double opposite = angular_distance(lat, lon, -lat, lon + 180);
            ASSERT_TRUE(same >= 0.0 && same < 1e-7) << lat << " " << lon << ": " << same;
            ASSERT_TRUE(opposite <= kPi && opposite > kPi - 1e-7)
                << lat << " " << lon << ": " << opposite;
        }
    }
}

TEST(SquareNormDot, KnownSums)
{
    const double v[] = {3.0, 4.0};
    const double a[] = {1.0, 2.0, 3.0};
    const double b[] = {4.0, 5.0, 6.0};
    EXPECT_EQ(square(v, 2), 25.0);
    EXPECT_EQ(norm(v, 2), 5.0);
    EXPECT_EQ(dot(a, b, 3), 32.0);
    EXPECT_EQ(norm(a, 3), std::sqrt(14.0));
}

TEST(SquareNormDot, EmptyArraysAreNotRead)
{
    EXPECT_EQ(square(nullptr, 0), 0.0);
    EXPECT_EQ(norm(nullptr, 0), 0.0);
    EXPECT_EQ(dot(nullptr, nullptr, 0), 0.0);
}

TEST(SquareNormDot, ReadOnlyTheFirstNElements)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double v[] = {3.0, nan};
    const double w[] = {2.0, nan};
    EXPECT_EQ(square(v, 1), 9.0);
    EXPECT_EQ(norm(v, 1), 3.0);
    EXPECT_EQ(dot(v, w, 1), 6.0);
}

// 1e16 + 1 rounds back to 1e16, so taking the terms in index order loses
// each 1; any reordering (reverse, pairwise) keeps them and gives 1e16 + 4.
TEST(SquareNormDot, SumInIndexOrder)
{
    const double v[] = {1e8, 1.0, 1.0, 1.0, 1.0};
    const double a[] = {1e16, 1.0, 1.0, 1.0, 1.0};
    const double ones[] = {1.0, 1.0, 1.0, 1.0, 1.0};
    EXPECT_EQ(square(v, 5), 1e16);
    EXPECT_EQ(dot(a, ones, 5), 1e16);
}

// Each product is rounded before it is added: x*x - x*x is 0, whereas a fused
// multiply-add would leave the rounding error of x*x (-2^-54).
TEST(SquareNormDot, ProductsRoundedBeforeAdding)
{
    const double x = 1.0 + 0x1p-27;
    const double a[] = {x, -x};
    const double b[] = {x, x};
    EXPECT_EQ(dot(a, b, 2), 0.0);
}

struct DmodCase {
    double a, b;
    double expected;
};

// clang-format off
const DmodCase kDmodCases[] = {
    {370.0, 360.0, 10.0},
    {725.5, 360.0, 5.5},
    {-725.5, 360.0, -5.5},  // truncating: the sign of a, not 354.5
    {-30.0, 360.0, -30.0},
    {360.0, 360.0, 0.0},
    {10.0, 360.0, 10.0},
    {0.3, 0.1, 0.09999999999999998},  // 0.3 / 0.1 rounds below 3
    {1.0, 0.1, 0.0},  // 1 / 0.1 rounds to 10: not fmod's exact 0.09999999999999995
    {1e10, 360.0, 280.0},
    {2147483647.5, 1.0, 0.5},  // largest quotient an int holds
};
// clang-format on

TEST(Dmod, KnownRemainders)
{
    for (const auto &c : kDmodCases) {
        EXPECT_EQ(dmod(c.a, c.b), c.expected) << c.a << " mod " << c.b;
    }
}

}  // namespace
