// The nutation cache shared by the Sun-vector and hour-angle routines.
//
// Every test first moves the cache to a day key that none of them uses, so
// each starts from a known state whether it runs alone or after the others
// in one process.  The fresh state of a new process is checked by a program
// of its own.
#include <gtest/gtest.h>

#include "geonav.h"
#include "solar/cache_control.h"

namespace {

using solar_test::Caller;
using solar_test::move_cache_away;
using solar_test::nutation_at;
using solar_test::request;

void expect_filled_at(double t, int key)
{
    const solar_test::Nutation n = nutation_at(t);
    EXPECT_EQ(nutime, key);
    EXPECT_EQ(dpsi, n.dpsi) << "dpsi is not the nutation of t = " << t;
    EXPECT_EQ(eps, n.eps) << "eps is not the obliquity of t = " << t;
}

struct KeyCase {
    double t;
    int key;
};

// Truncation toward zero: key 0 spans two days, keys below it cover
// (k - 1, k].  0.9990234375 is 1 - 1/1024.
// clang-format off
const KeyCase kKeyCases[] = {
    {0.0, 0},     {-0.5, 0},   {0.5, 0},    {0.9990234375, 0},
    {1.0, 1},     {10.25, 10}, {-0.9990234375, 0},
    {-1.0, -1},   {-1.5, -1},  {-2.0, -2},  {-123.75, -123},
};
// clang-format on

TEST(NutationCache, RefillStoresTheKeyAndTheNutationOfTheRequest)
{
    for (Caller caller : {Caller::kSunVector, Caller::kHourAngle}) {
        for (const auto &c : kKeyCases) {
            SCOPED_TRACE(testing::Message() << solar_test::caller_name(caller) << " t = " << c.t);
            move_cache_away();
            request(caller, c.t);
            expect_filled_at(c.t, c.key);
        }
    }
}

struct SequenceCase {
    Caller first, second;
    double t_first, t_second;
    bool same_key;
};

// Two requests in turn: within one day key the second is a hit and keeps
// the values of the first instant; across keys it refills at its own.  Every
// pairing of the two callers, since they share one cache.
// clang-format off
const SequenceCase kSequenceCases[] = {
    {Caller::kSunVector, Caller::kSunVector, 10.25, 10.75, true},
    {Caller::kSunVector, Caller::kSunVector, 10.75, 11.0, false},
    {Caller::kHourAngle, Caller::kHourAngle, 10.25, 10.75, true},
    {Caller::kHourAngle, Caller::kHourAngle, 10.75, 11.0, false},
    {Caller::kSunVector, Caller::kHourAngle, 10.25, 10.75, true},
    {Caller::kHourAngle, Caller::kSunVector, 10.25, 10.75, true},
    {Caller::kSunVector, Caller::kHourAngle, 0.9990234375, 1.0, false},
    {Caller::kHourAngle, Caller::kSunVector, -0.5, 0.5, true},
    {Caller::kSunVector, Caller::kHourAngle, -1.0, -0.9990234375, false},
    {Caller::kHourAngle, Caller::kSunVector, -1.5, -1.0, true},
};
// clang-format on

TEST(NutationCache, HitKeepsTheRefillingInstantAndNewKeyRefills)
{
    for (const auto &c : kSequenceCases) {
        SCOPED_TRACE(testing::Message()
                     << solar_test::caller_name(c.first) << " at " << c.t_first << ", then "
                     << solar_test::caller_name(c.second) << " at " << c.t_second);
        move_cache_away();
        request(c.first, c.t_first);
        const int first_key = nutime;
        request(c.second, c.t_second);
        if (c.same_key) {
            expect_filled_at(c.t_first, first_key);
            EXPECT_NE(dpsi, nutation_at(c.t_second).dpsi) << "a hit must not refill";
        } else {
            expect_filled_at(c.t_second, first_key + 1);
        }
    }
}

// Two calls for the same instant give different results when different
// earlier requests of the day interval filled the cache.
TEST(NutationCache, ResultsDependOnTheRefillingInstant)
{
    double gha_fresh, gha_after_earlier;
    move_cache_away();
    gha2000(2000, 11.75, &gha_fresh);  // t = 10.25, refills here
    move_cache_away();
    gha2000(2000, 11.5, &gha_after_earlier);   // t = 10.0, refills
    gha2000(2000, 11.75, &gha_after_earlier);  // same key: keeps t = 10.0
    EXPECT_NE(gha_fresh, gha_after_earlier);
    // The nutation changes by less than 0.2 arcsecond in a day.
    EXPECT_NEAR(gha_fresh, gha_after_earlier, 0.2 / 3600.0);
}

// The Earth-fixed vector runs the protocol twice for one instant (inertial
// vector, then hour angle); both find the same key, so its result is that
// of the refill at the instant.
TEST(NutationCache, RotatingVectorRefillsOnceAtItsInstant)
{
    int year = 2000, day = 11;
    double sec = 64800.0;  // t = 10.25
    double sun[3], distance;
    move_cache_away();
    getUnitRotatingSunVector<double>(year, day, sec, sun, distance);
    expect_filled_at(10.25, 10);
}

}  // namespace
