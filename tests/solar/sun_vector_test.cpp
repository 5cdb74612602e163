// Inertial and Earth-fixed Sun vectors and the Greenwich hour angle.
//
// Known values are those of a cache refilled at the instant itself (what a
// fresh process gives); the fixture moves the cache away first so the
// request refills whatever ran before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geonav.h"
#include "support/test_support.h"
#include "solar/cache_control.h"

namespace {

using solar_test::move_cache_away;

template <typename T> T length(const T v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

using test_support::same_bits;

struct Instant {
    int year, day;
    double sec;
};

// A spread of instants: the epoch, both solstices and an equinox, before
// 2000 and far from it, and unnormalised seconds.
// clang-format off
const Instant kInstants[] = {
    {2000, 1, 43200.0}, {2023, 172, 43200.0}, {2024, 355, 73800.0},
    {2000, 80, 21600.0}, {1972, 229, 0.0},    {1995, 300, 12345.678},
    {2035, 200, 86399.999}, {2010, 5, -3600.0}, {2010, 5, 90000.0},
};
// clang-format on

// ---------------------------------------------------------------------------
// Inertial vector
// ---------------------------------------------------------------------------

TEST(InertialSunVector, EpochWithCacheFilledThere)
{
    move_cache_away();
    double sun[3], distance;
    getUnitInertialSunVector<double>(2000, 1, 43200.0, sun, distance);
    EXPECT_NEAR(sun[0], 0.1799664, 1e-7);
    EXPECT_NEAR(sun[1], -0.9025132, 1e-7);
    EXPECT_NEAR(sun[2], -0.3912571, 1e-7);
    EXPECT_NEAR(distance, 0.9833061, 1e-7);
    // Apparent longitude 280.3678009 and true obliquity of the epoch.
    const double longitude = std::atan2(sun[1] / std::cos(eps / 57.29577951), sun[0]);
    EXPECT_NEAR(longitude * 57.29577951 + 360.0, 280.3678009, 1e-6);
}

// The float instantiation computes in double and narrows only what it
// stores: with the same cache contents its results are the narrowed double
// results, bit for bit.  sun2000 is the float instantiation under another
// name.
TEST(InertialSunVector, FloatIsNarrowedDoubleAndSun2000IsFloat)
{
    for (const auto &i : kInstants) {
        SCOPED_TRACE(testing::Message() << i.year << "-" << i.day << " " << i.sec << " s");
        double sun_d[3], distance_d;
        float sun_f[3], distance_f, sun_p[3], distance_p;
        getUnitInertialSunVector<double>(i.year, i.day, i.sec, sun_d, distance_d);
        getUnitInertialSunVector<float>(i.year, i.day, i.sec, sun_f, distance_f);
        sun2000(i.year, i.day, i.sec, sun_p, &distance_p);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(same_bits(sun_f[k], static_cast<float>(sun_d[k]))) << "component " << k;
            EXPECT_TRUE(same_bits(sun_p[k], sun_f[k])) << "component " << k;
        }
        EXPECT_TRUE(same_bits(distance_f, static_cast<float>(distance_d)));
        EXPECT_TRUE(same_bits(distance_p, distance_f));
        EXPECT_NEAR(length(sun_d), 1.0, 1e-15);
    }
}

// The same over every 10 minutes of a year: rounding the distance before
// the aberration term, or rotating the float inertial vector, changes a
// float result only now and then, so a few instants cannot show it.
TEST(InertialSunVector, FloatIsNarrowedDoubleEveryTenMinutes)
{
    int mismatches = 0;
    for (int day = 1; day <= 365; ++day) {
        for (int minute = 0; minute < 1440; minute += 10) {
            int year = 2007, d = day;
            double sec = minute * 60.0;
            double inertial_d[3], fixed_d[3], r_d;
            float inertial_f[3], fixed_f[3], r_f;
            getUnitInertialSunVector<double>(year, day, sec, inertial_d, r_d);
            getUnitInertialSunVector<float>(year, day, sec, inertial_f, r_f);
            getUnitRotatingSunVector<double>(year, d, sec, fixed_d, r_d);
            getUnitRotatingSunVector<float>(year, d, sec, fixed_f, r_f);
            for (int k = 0; k < 3; ++k) {
                mismatches += !same_bits(inertial_f[k], static_cast<float>(inertial_d[k]));
                mismatches += !same_bits(fixed_f[k], static_cast<float>(fixed_d[k]));
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Seconds are not normalised: 86400 s on day n is 0 s on day n + 1 (the
// same day count to the bit), and likewise across a year end.
TEST(InertialSunVector, SecondsBeyondTheDayMoveTheInstant)
{
    // clang-format off
    const Instant pairs[][2] = {
        {{2000, 1, 86400.0}, {2000, 2, 0.0}},
        {{2010, 5, -21600.0}, {2010, 4, 64800.0}},
        {{1999, 365, 86400.0 + 43200.0}, {2000, 1, 43200.0}},
    };
    // clang-format on
    for (const auto &p : pairs) {
        SCOPED_TRACE(testing::Message() << p[0].year << "-" << p[0].day << " " << p[0].sec);
        double a[3], b[3], ra, rb;
        move_cache_away();
        getUnitInertialSunVector<double>(p[0].year, p[0].day, p[0].sec, a, ra);
        move_cache_away();
        getUnitInertialSunVector<double>(p[1].year, p[1].day, p[1].sec, b, rb);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]) << "component " << k;
        EXPECT_EQ(ra, rb);
    }
}

// ---------------------------------------------------------------------------
// Greenwich hour angle
// ---------------------------------------------------------------------------

struct HourAngleCase {
    int year;
    double day;
    double gha;
};

// clang-format off
const HourAngleCase kHourAngleCases[] = {
    {2000, 1.5, 280.4570423},    // t = 0, equation of the equinoxes -0.0035761
    {1999, 365.0, 98.9785789},   // t = -1.5, day key -1
};
// clang-format on

TEST(Gha2000, KnownValues)
{
    for (const auto &c : kHourAngleCases) {
        SCOPED_TRACE(testing::Message() << c.year << " " << c.day);
        move_cache_away();
        double gha = -1.0;
        gha2000(c.year, c.day, &gha);
        EXPECT_NEAR(gha, c.gha, 1e-7);
    }
}

TEST(Gha2000, EquationOfTheEquinoxesAtTheEpoch)
{
    move_cache_away();
    double gha;
    gha2000(2000, 1.5, &gha);
    EXPECT_NEAR(gha - 100.4606184 - 180.0, -0.0035761, 1e-7);
}

// Never negative, also far before 2000 where the unreduced angle is
// negative, and inside [0, 360) everywhere; the angle advances by the
// sidereal rate 360.9856473663 degrees a day (1.0027379 turns).
TEST(Gha2000, RangeAndRate)
{
    for (int year : {1900, 1950, 1972, 1999, 2000, 2035, 2100}) {
        for (double day = 1.0; day < 366.0; day += 0.37) {
            SCOPED_TRACE(testing::Message() << year << " " << day);
            double gha;
            gha2000(year, day, &gha);
            EXPECT_GE(gha, 0.0);
            EXPECT_LT(gha, 360.0);
        }
    }
    // Within one day key (the cache is not refilled), one hour later.
    double a, b;
    gha2000(2015, 100.5, &a);
    gha2000(2015, 100.5 + 1.0 / 24.0, &b);
    EXPECT_NEAR(std::remainder(b - a - 360.9856473663 / 24.0, 360.0), 0.0, 1e-9);
}

TEST(Gha2000, ByReferenceTwinForwards)
{
    const int year = 2017;
    const double day = 123.456;
    double plain, twin;
    gha2000(year, day, &plain);
    gha2000_(&year, &day, &twin);
    EXPECT_EQ(plain, twin);
}

// ---------------------------------------------------------------------------
// Earth-fixed vector
// ---------------------------------------------------------------------------

struct RotatingCase {
    int year, day;
    double sec;
    double x, y, z, distance;
};

// clang-format off
const RotatingCase kRotatingCases[] = {
    {2000, 1, 43200.0, 0.9201871, 0.0131728, -0.3912571, 0.9833061},
    {2023, 172, 43200.0, 0.9174623, 0.0070646, 0.3977599, 1.0162364},
};
// clang-format on

TEST(RotatingSunVector, KnownValues)
{
    for (const auto &c : kRotatingCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.day);
        int year = c.year, day = c.day;
        double sec = c.sec;
        double sun[3], distance;
        move_cache_away();
        getUnitRotatingSunVector<double>(year, day, sec, sun, distance);
        EXPECT_NEAR(sun[0], c.x, 1e-7);
        EXPECT_NEAR(sun[1], c.y, 1e-7);
        EXPECT_NEAR(sun[2], c.z, 1e-7);
        EXPECT_NEAR(distance, c.distance, 1e-7);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(sec, c.sec);
    }
}

// The rotation is about the pole: z and the distance are those of the
// inertial vector, the length stays one, and the angle turned is the hour
// angle.  The float instantiation, and l_sun_, narrow the double rotation
// once.
TEST(RotatingSunVector, RotationOfTheInertialVectorByTheHourAngle)
{
    for (const auto &i : kInstants) {
        SCOPED_TRACE(testing::Message() << i.year << "-" << i.day << " " << i.sec << " s");
        int year = i.year, day = i.day;
        double sec = i.sec;
        double inertial[3], r_inertial, fixed[3], r_fixed, gha;
        float fixed_f[3], r_f, twin[3], r_twin;
        getUnitInertialSunVector<double>(i.year, i.day, i.sec, inertial, r_inertial);
        getUnitRotatingSunVector<double>(year, day, sec, fixed, r_fixed);
        getUnitRotatingSunVector<float>(year, day, sec, fixed_f, r_f);
        l_sun_(&year, &day, &sec, twin, &r_twin);
        gha2000(i.year, i.day + i.sec / 86400.0, &gha);

        EXPECT_EQ(fixed[2], inertial[2]);
        EXPECT_EQ(r_fixed, r_inertial);
        EXPECT_NEAR(length(fixed), 1.0, 1e-15);
        const double turned = std::atan2(inertial[1], inertial[0]) - std::atan2(fixed[1], fixed[0]);
        // The routine turns by gha / 57.29577951 radians; wrap in radians,
        // since 2 pi times that factor is not quite 360.
        const double two_pi = 6.283185307179586;
        EXPECT_NEAR(std::remainder(turned - gha / 57.29577951, two_pi), 0.0, 1e-13);

        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(same_bits(fixed_f[k], static_cast<float>(fixed[k]))) << "component " << k;
            EXPECT_TRUE(same_bits(twin[k], fixed_f[k])) << "component " << k;
        }
        EXPECT_TRUE(same_bits(r_f, static_cast<float>(r_fixed)));
        EXPECT_TRUE(same_bits(r_twin, r_f));
    }
}

}  // namespace
