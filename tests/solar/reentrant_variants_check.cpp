// The reentrant solar routines against the routines of the exported cache:
// one sequence of calls through both, outputs and cache contents compared
// bit for bit after every call.
//
// A program of its own, each test run by CTest in a process of its own, so
// that the exported cache starts empty as the caller-owned one does.  Run by
// hand, later tests start from whatever the earlier ones left, and the
// caller-owned cache is set to the same state first.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

// One instant of the sequence, with a ground point for the solar angles.
struct Step {
    int year;
    int day;
    double sec;  // UT seconds of the day, not necessarily normalised
    float lon, lat;
    const char *what;
};

// Day keys count from noon (J2000 day count truncated toward zero), so the
// sequence starts empty at key -9999, the key that also marks "nothing
// yet", and crosses keys both ways, around the key 0 that spans two days.
// clang-format off
const Step kSequence[] = {
    {1972, 229, 0.0, 10.0f, 45.0f, "empty cache, key -9999"},
    {1972, 229, 21600.0, -75.5f, 30.0f, "same key: hit"},
    {1972, 229, 43200.0, 120.0f, -60.0f, "t = -9999 exactly: hit"},
    {1972, 230, 0.0, 0.0f, 0.0f, "next key: refill"},
    {1999, 365, 43200.0, 179.9f, 89.5f, "key -1"},
    {2000, 1, 0.0, -179.9f, -89.5f, "key 0, first day"},
    {2000, 2, 39600.0, 33.3f, 12.0f, "key 0, second day: hit"},
    {2000, 2, 43200.0, 33.3f, 12.0f, "key 1 from noon"},
    {2000, 1, 90000.0, -45.0f, 60.0f, "25:00 on day 1: back to key 0"},
    {2024, 60, 45000.0, 151.2f, -33.9f, "leap day"},
    {2024, 60, 45000.0, 151.2f, -33.9f, "the same call again"},
    {2100, 365, 86399.0, 0.0f, 90.0f, "far future, at the pole"},
    {1972, 229, 0.0, 10.0f, 45.0f, "back to key -9999, now a miss"},
};
// clang-format on

// A routine of the exported cache and its reentrant twin, each storing its
// outputs widened to double (the widening keeps every bit of a float).
struct Variant {
    const char *name;
    void (*shared)(const Step &, double out[4]);
    void (*own)(geonav_nutation *, const Step &, double out[4]);
};

double fractional_day(const Step &s) { return static_cast<double>(s.day) + s.sec / 86400.0; }
float hours(const Step &s) { return static_cast<float>(s.sec / 3600.0); }

template <typename T> void widen(const T *in, double out[4])
{
    for (int k = 0; k < 4; ++k) out[k] = static_cast<double>(in[k]);
}

// clang-format off
const Variant kVariants[] = {
    {"sun2000",
     [](const Step &s, double out[4]) {
         float f[4];
         sun2000(s.year, s.day, s.sec, f, &f[3]);
         widen(f, out);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         float f[4];
         sun2000_r(c, s.year, s.day, s.sec, f, &f[3]);
         widen(f, out);
     }},
    {"getUnitInertialSunVector_float",
     [](const Step &s, double out[4]) {
         float f[4];
         getUnitInertialSunVector<float>(s.year, s.day, s.sec, f, f[3]);
         widen(f, out);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         float f[4];
         getUnitInertialSunVector<float>(*c, s.year, s.day, s.sec, f, f[3]);
         widen(f, out);
     }},
    {"getUnitInertialSunVector_double",
     [](const Step &s, double out[4]) {
         getUnitInertialSunVector<double>(s.year, s.day, s.sec, out, out[3]);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         getUnitInertialSunVector<double>(*c, s.year, s.day, s.sec, out, out[3]);
     }},
    {"gha2000",
     [](const Step &s, double out[4]) {
         gha2000(s.year, fractional_day(s), &out[0]);
         out[1] = out[2] = out[3] = 0.0;
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         gha2000_r(c, s.year, fractional_day(s), &out[0]);
         out[1] = out[2] = out[3] = 0.0;
     }},
    {"gha2000_twin",
     [](const Step &s, double out[4]) {
         const double day = fractional_day(s);
         gha2000_(&s.year, &day, &out[0]);
         out[1] = out[2] = out[3] = 0.0;
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         gha2000_r(c, s.year, fractional_day(s), &out[0]);
         out[1] = out[2] = out[3] = 0.0;
     }},
    {"l_sun",
     [](const Step &s, double out[4]) {
         float f[4];
         l_sun_(&s.year, &s.day, &s.sec, f, &f[3]);
         widen(f, out);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         float f[4];
         l_sun_r(c, s.year, s.day, s.sec, f, &f[3]);
         widen(f, out);
     }},
    {"getUnitRotatingSunVector_float",
     [](const Step &s, double out[4]) {
         int year = s.year, day = s.day;
         double sec = s.sec;
         float f[4];
         getUnitRotatingSunVector<float>(year, day, sec, f, f[3]);
         widen(f, out);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         float f[4];
         getUnitRotatingSunVector<float>(*c, s.year, s.day, s.sec, f, f[3]);
         widen(f, out);
     }},
    {"getUnitRotatingSunVector_double",
     [](const Step &s, double out[4]) {
         int year = s.year, day = s.day;
         double sec = s.sec;
         getUnitRotatingSunVector<double>(year, day, sec, out, out[3]);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         getUnitRotatingSunVector<double>(*c, s.year, s.day, s.sec, out, out[3]);
     }},
    {"sunangs",
     [](const Step &s, double out[4]) {
         const float h = hours(s);
         float f[4] = {0, 0, 0, 0};
         sunangs_(&s.year, &s.day, &h, &s.lon, &s.lat, &f[0], &f[1]);
         widen(f, out);
     },
     [](geonav_nutation *c, const Step &s, double out[4]) {
         float f[4] = {0, 0, 0, 0};
         sunangs_r(c, s.year, s.day, hours(s), s.lon, s.lat, &f[0], &f[1]);
         widen(f, out);
     }},
};
// clang-format on

constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];

// The exported cache as a cache object.  A filled cache always holds an
// obliquity near 23.4 degrees, so zeros with key -9999 mean "still empty".
geonav_nutation copy_of_shared_cache()
{
    geonav_nutation c;
    c.day_key = nutime;
    c.dpsi = dpsi;
    c.eps = eps;
    c.filled = (nutime == -9999 && dpsi == 0.0 && eps == 0.0) ? 0 : 1;
    return c;
}

// Runs the sequence, step k through the variant pick(k), on both caches.
template <typename Pick> void run_sequence(Pick pick)
{
    geonav_nutation own = copy_of_shared_cache();
    for (const Step &s : kSequence) {
        const Variant &v = kVariants[pick(&s - kSequence)];
        SCOPED_TRACE(std::string(v.name) + ": " + s.what);
        double expected[4], actual[4];
        v.shared(s, expected);
        v.own(&own, s, actual);
        EXPECT_TRUE(same_bits(actual, expected, 4));

        int key = 0, empty = 1;
        double cached_dpsi = 0.0, cached_eps = 0.0;
        geonav_nutation_get(&own, &key, &cached_dpsi, &cached_eps, &empty);
        EXPECT_EQ(key, nutime);
        EXPECT_TRUE(same_bits(cached_dpsi, dpsi));
        EXPECT_TRUE(same_bits(cached_eps, eps));
        EXPECT_EQ(empty, 0);
    }
}

class ReentrantVariant : public ::testing::TestWithParam<int> {};

TEST_P(ReentrantVariant, SequenceMatchesTheExportedCacheBitForBit)
{
    const int index = GetParam();
    run_sequence([index](long) { return index; });
}

INSTANTIATE_TEST_SUITE_P(EachRoutine, ReentrantVariant, ::testing::Range(0, kVariantCount),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(kVariants[info.param].name);
                         });

// The routines interleaved on one cache, each step through the next one, so
// that a refill left by one routine is what the next one finds.
TEST(ReentrantVariants, InterleavedRoutinesShareOneCacheAsTheExportedOne)
{
    run_sequence([](long k) { return static_cast<int>(k % kVariantCount); });
    run_sequence([](long k) { return static_cast<int>((k * 5 + 3) % kVariantCount); });
}

}  // namespace
