// The nutation cache as a new process finds it.  This program holds one
// test so that it always runs first in its process, alone or with ctest.
#include <gtest/gtest.h>

#include "geonav.h"
#include "solar/cache_control.h"

namespace {

// Empty at load, and the first request fills it although its day key is
// -9999, the value that also stands for "nothing computed yet": the instant
// is 1972-08-16 00:00 UT, t = -9999.5.
TEST(FreshNutationCache, FirstRequestFillsEvenForKeyMinus9999)
{
    ASSERT_EQ(nutime, -9999);
    ASSERT_EQ(dpsi, 0.0);
    ASSERT_EQ(eps, 0.0);

    double sun[3], distance;
    getUnitInertialSunVector<double>(1972, 229, 0.0, sun, distance);
    const solar_test::Nutation first = solar_test::nutation_at(-9999.5);
    EXPECT_EQ(nutime, -9999);
    EXPECT_EQ(dpsi, first.dpsi);
    EXPECT_EQ(eps, first.eps);
    EXPECT_NE(dpsi, 0.0);

    // Later in the same key: a hit, the values of the first instant stay.
    double gha;
    gha2000(1972, 229.25, &gha);  // t = -9999.25
    EXPECT_EQ(nutime, -9999);
    EXPECT_EQ(dpsi, first.dpsi);
    EXPECT_EQ(eps, first.eps);

    // The next key refills at its own instant.
    gha2000(1972, 230.0, &gha);  // t = -9998.5
    const solar_test::Nutation next = solar_test::nutation_at(-9998.5);
    EXPECT_EQ(nutime, -9998);
    EXPECT_EQ(dpsi, next.dpsi);
    EXPECT_EQ(eps, next.eps);
}

}  // namespace
