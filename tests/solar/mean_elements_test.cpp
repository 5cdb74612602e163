// Mean elements, nutation and the Earth-Sun distance series.
#include <gtest/gtest.h>

#include <cmath>

#include "geonav.h"
#include "solar/cache_control.h"

namespace {

struct ElementsCase {
    double t;
    double sun_longitude, sun_anomaly, moon_longitude, node_longitude;
};

// Values at the epoch, one day before, and late enough for the node
// longitude to have gone negative (the reduction keeps the sign).
const ElementsCase kElementsCases[] = {
    {0.0, 280.46592, 357.52772, 218.31643, 125.04452},
    {-1.0, 279.4802726484, 356.5421197169, 205.14003352, 125.0974737648},
    {3000.0, 357.4079748, 74.3285693, 147.50587, -33.8167744},
    // Before J2000 the unreduced longitudes and anomaly are negative: no fold
    // into 0..360; the node has passed 360 and is reduced to 294.58.
    {-10000.0, -216.007596, -138.475111, -145.64837, 294.582168},
};

TEST(Ephparms, KnownElements)
{
    for (const auto &c : kElementsCases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        double l, g, lm, node;
        ephparms(c.t, &l, &g, &lm, &node);
        EXPECT_NEAR(l, c.sun_longitude, 1e-7);
        EXPECT_NEAR(g, c.sun_anomaly, 1e-7);
        EXPECT_NEAR(lm, c.moon_longitude, 1e-7);
        EXPECT_NEAR(node, c.node_longitude, 1e-7);
    }
}

TEST(Ephparms, ReductionKeepsSignAndStaysInsideOneTurn)
{
    for (double t = -40000.0; t <= 40000.0; t += 97.3) {
        double values[4];
        ephparms(t, &values[0], &values[1], &values[2], &values[3]);
        for (double v : values) {
            EXPECT_GT(v, -360.0) << "t = " << t;
            EXPECT_LT(v, 360.0) << "t = " << t;
        }
        // The node regresses from 125 degrees: positive before t of about
        // 2361.4, negative after (until a whole turn back, far beyond).
        if (t > 2362.0) EXPECT_LT(values[3], 0.0) << "t = " << t;
        if (t < 2361.0) EXPECT_GT(values[3], 0.0) << "t = " << t;
    }
}

struct NutationCase {
    double t;
    double dpsi, eps;
};

const NutationCase kNutationCases[] = {
    {0.0, -0.0038976576, 23.4376743503},
    // Half a nodal period (about 3399.7 days) later the leading term has
    // changed sign.
    {3400.0, 0.0035326902, 23.4396183750},
};

TEST(Nutate, KnownValuesWithTheirOwnElements)
{
    for (const auto &c : kNutationCases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        double l, g, lm, node;
        ephparms(c.t, &l, &g, &lm, &node);
        double dpsi_out = 99.0, eps_out = 99.0;
        nutate(c.t, l, g, lm, node, &dpsi_out, &eps_out);
        EXPECT_NEAR(dpsi_out, c.dpsi, 1e-7);
        EXPECT_NEAR(eps_out, c.eps, 1e-7);
    }
}

TEST(Nutate, LeavesTheCacheAlone)
{
    solar_test::move_cache_away();
    const int key = nutime;
    const double cached_dpsi = dpsi;
    const double cached_eps = eps;
    double l, g, lm, node, p, e;
    ephparms(1234.5, &l, &g, &lm, &node);
    nutate(1234.5, l, g, lm, node, &p, &e);
    EXPECT_EQ(nutime, key);
    EXPECT_EQ(dpsi, cached_dpsi);
    EXPECT_EQ(eps, cached_eps);
}

struct DistanceCase {
    int year, day, msec;
    double au;
    double tolerance;
};

const DistanceCase kDistanceCases[] = {
    {2000, 1, 43200000, 0.98330607, 1e-8},
    {2023, 185, 0, 1.0167038, 1e-7},
    // Near perihelion and aphelion of 2024 (3 January, 5 July), and near
    // the equinoxes, where the distance changes fastest with the anomaly
    // and so shows the degrees-per-radian factor of this routine.
    {2024, 3, 0, 0.9832939271044, 1e-11},
    {2024, 187, 0, 1.0167099593537, 1e-11},
    {2024, 95, 0, 1.0001205412950, 1e-11},
    {1980, 300, 5000000, 0.9939874799617, 1e-11},
};

TEST(Esdist, KnownDistances)
{
    for (const auto &c : kDistanceCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.day << " " << c.msec << " ms");
        EXPECT_NEAR(esdist_(&c.year, &c.day, &c.msec), c.au, c.tolerance);
    }
}

TEST(Esdist, MillisecondsOfTheNextDayRollOver)
{
    const int year = 2010, day = 77, next_day = 78;
    const int one_day = 86400000, noon = 43200000;
    const int msec_late = one_day + noon;
    EXPECT_NEAR(esdist_(&year, &day, &msec_late), esdist_(&year, &next_day, &noon), 1e-15);
}

// Over a century: the distance stays inside 1.00014 +- 0.01685 AU, and the
// Sun-vector routine's distance for the same instant agrees to 1e-7 AU
// without being the same computation (other reduction, other factor).
TEST(Esdist, AgreesWithTheSunVectorDistance)
{
    bool any_bit_difference = false;
    for (int year = 1950; year <= 2050; year += 5) {
        for (int day = 1; day <= 365; day += 7) {
            const int msec = (day * 3600000) % 86400000;
            const double es = esdist_(&year, &day, &msec);
            double sun[3], distance;
            getUnitInertialSunVector<double>(year, day, msec / 1000.0, sun, distance);
            SCOPED_TRACE(testing::Message() << year << "-" << day);
            EXPECT_NEAR(es, distance, 1e-7);
            EXPECT_LE(std::fabs(es - 1.00014), 0.01685);
            EXPECT_LE(std::fabs(distance - 1.00014), 0.01685);
            any_bit_difference = any_bit_difference || es != distance;
        }
    }
    EXPECT_TRUE(any_bit_difference);
}

}  // namespace
