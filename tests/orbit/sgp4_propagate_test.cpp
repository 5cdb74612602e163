// SGP4 initialisation and propagation beyond the verification set: what the
// record and the statuses promise (nothing written on a failure, a refused
// record left untouched, the Julian-date form equal to the minutes form),
// the choice of branch, and the gravity models and modes.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

// Near-Earth (28057, 14.35 rev/day), deep-space one-day resonant (24208,
// 1.0078 rev/day), and a low-perigee set that decays within the hour
// (28872) from the verification set.
const char kNear1[] = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
const char kNear2[] = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";
const char kDeep1[] = "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600";
const char kDeep2[] = "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119";
const char kDecay1[] = "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534";
const char kDecay2[] = "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708";

geonav_sgp4 record(const char *line1, const char *line2, int gravity = NAV_SGP4_WGS72,
                   int mode = NAV_SGP4_IMPROVED)
{
    geonav_tle tle;
    EXPECT_EQ(nav_tle_parse(line1, line2, 0, &tle, nullptr), NAV_TLE_OK);
    geonav_sgp4 sat;
    EXPECT_EQ(nav_sgp4_init(&tle, gravity, mode, &sat), NAV_SGP4_OK);
    return sat;
}

double distance(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(Sgp4Init, BranchByPeriodAndPublicFields)
{
    const geonav_sgp4 near = record(kNear1, kNear2);
    const geonav_sgp4 deep = record(kDeep1, kDeep2);
    EXPECT_EQ(near.deep_space, 0);
    EXPECT_EQ(deep.deep_space, 1);
    EXPECT_EQ(deep.irez, 1);  // one-day resonance
    EXPECT_EQ(near.satellite_number, 28057);
    EXPECT_EQ(near.epoch_jd, 2453912.5);
    EXPECT_EQ(near.epoch_jd_frac, 0.78615833);
    // The Brouwer mean motion lies 0.06 % above the TLE's Kozai 14.35478080
    // rev/day here; the semi-major axis is about 770 km above the equator.
    EXPECT_NEAR(near.mean_motion * 1440.0 / (2.0 * 3.141592653589793), 14.3635, 1e-3);
    EXPECT_NEAR(near.semi_major_axis * 6378.135, 7148.7, 0.1);
}

TEST(Sgp4Init, RefusedElementsLeaveTheRecordUntouched)
{
    geonav_tle good;
    ASSERT_EQ(nav_tle_parse(kNear1, kNear2, 0, &good, nullptr), NAV_TLE_OK);
    struct Case {
        const char *what;
        double geonav_tle::*field;
        double value;
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {"eccentricity 1",        &geonav_tle::eccentricity, 1.0,  NAV_SGP4_MEAN_ELEMENTS},
        {"negative eccentricity", &geonav_tle::eccentricity, -0.1, NAV_SGP4_MEAN_ELEMENTS},
        {"NaN inclination",       &geonav_tle::inclination,  std::numeric_limits<double>::quiet_NaN(), NAV_SGP4_MEAN_ELEMENTS},
        {"mean motion 0",         &geonav_tle::mean_motion,  0.0,  NAV_SGP4_MEAN_MOTION},
        {"negative mean motion",  &geonav_tle::mean_motion,  -14.0, NAV_SGP4_MEAN_MOTION},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        geonav_tle tle = good;
        tle.*c.field = c.value;
        geonav_sgp4 sat, untouched;
        std::memset(&sat, 0x3c, sizeof sat);
        std::memcpy(&untouched, &sat, sizeof sat);
        EXPECT_EQ(nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &sat), c.status);
        EXPECT_EQ(std::memcmp(&sat, &untouched, sizeof sat), 0);
    }
    geonav_sgp4 sat;
    EXPECT_EQ(nav_sgp4_init(&good, 3, NAV_SGP4_IMPROVED, &sat), NAV_SGP4_UNKNOWN_MODEL);
    EXPECT_EQ(nav_sgp4_init(&good, NAV_SGP4_WGS72, 2, &sat), NAV_SGP4_UNKNOWN_MODEL);
}

TEST(Sgp4Propagate, FailuresWriteNothing)
{
    const geonav_sgp4 decaying = record(kDecay1, kDecay2);
    const geonav_sgp4 near = record(kNear1, kNear2);
    struct Case {
        const char *what;
        const geonav_sgp4 *sat;
        double minutes;
        int status;
    };
    const Case cases[] = {
        {"decayed", &decaying, 60.0, NAV_SGP4_DECAYED},
        {"NaN time", &near, std::numeric_limits<double>::quiet_NaN(), NAV_SGP4_TIME_NOT_FINITE},
        {"infinite time", &near, std::numeric_limits<double>::infinity(), NAV_SGP4_TIME_NOT_FINITE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double r[3] = {-1.0, -2.0, -3.0}, v[3] = {-4.0, -5.0, -6.0};
        EXPECT_EQ(nav_sgp4_propagate(c.sat, c.minutes, r, v), c.status);
        const double r0[3] = {-1.0, -2.0, -3.0}, v0[3] = {-4.0, -5.0, -6.0};
        EXPECT_TRUE(same_bits(r, r0, 3));
        EXPECT_TRUE(same_bits(v, v0, 3));
    }
}

TEST(Sgp4Propagate, JulianDateFormIsTheMinutesForm)
{
    const geonav_sgp4 sats[] = {record(kNear1, kNear2), record(kDeep1, kDeep2)};
    for (const auto &sat : sats) {
        for (double day : {-1.75, 0.0, 0.3125, 2.0, 40.0}) {
            const double utc_a = 2453912.5 + std::floor(day);
            const double utc_b = day - std::floor(day) + 0.123;
            double r1[3], v1[3], r2[3], v2[3];
            ASSERT_EQ(nav_sgp4_propagate_jd(&sat, utc_a, utc_b, r1, v1), NAV_SGP4_OK);
            const double minutes =
                (utc_a - sat.epoch_jd) * 1440.0 + (utc_b - sat.epoch_jd_frac) * 1440.0;
            ASSERT_EQ(nav_sgp4_propagate(&sat, minutes, r2, v2), NAV_SGP4_OK);
            EXPECT_TRUE(same_bits(r1, r2, 3));
            EXPECT_TRUE(same_bits(v1, v2, 3));
        }
    }
}

// The resonance integration restarts at the epoch on each call: a time
// reached after others in any order has the same bits as on its own.
TEST(Sgp4Propagate, DeepSpaceResultsDoNotDependOnEarlierCalls)
{
    const geonav_sgp4 sat = record(kDeep1, kDeep2);
    const double times[] = {10000.0, 1440.0, -3000.0, 20000.0, 10000.0};
    double alone_r[3], alone_v[3];
    ASSERT_EQ(nav_sgp4_propagate(&sat, 10000.0, alone_r, alone_v), NAV_SGP4_OK);
    for (double t : times) {
        double r[3], v[3];
        ASSERT_EQ(nav_sgp4_propagate(&sat, t, r, v), NAV_SGP4_OK);
        if (t == 10000.0) {
            EXPECT_TRUE(same_bits(r, alone_r, 3));
            EXPECT_TRUE(same_bits(v, alone_v, 3));
        }
    }
}

// WGS-84 and the older constants move a state a little, not a lot: a model
// chosen by a wrong number would move it by far more.  The improved and the
// original mode differ only in the deep-space branch (by the sidereal time
// of the epoch, a few nanometres in 2006), and not at all near the Earth.
TEST(Sgp4Propagate, GravityModelsAndModes)
{
    struct Case {
        const char *what;
        const char *line1, *line2;
        int gravity, mode;
        double minutes;
        double low, high;  // km between this state and the WGS-72 improved one
    };
    // clang-format off
    const Case cases[] = {
        {"near Earth, WGS-84",       kNear1, kNear2, NAV_SGP4_WGS84,     NAV_SGP4_IMPROVED, 1440.0, 1e-3, 5.0},
        {"near Earth, old WGS-72",   kNear1, kNear2, NAV_SGP4_WGS72_OLD, NAV_SGP4_IMPROVED, 1440.0, 1e-6, 1e-2},
        {"near Earth, AFSPC mode",   kNear1, kNear2, NAV_SGP4_WGS72,     NAV_SGP4_AFSPC,    1440.0, 0.0,  0.0},
        {"deep space, AFSPC mode",   kDeep1, kDeep2, NAV_SGP4_WGS72,     NAV_SGP4_AFSPC,    1440.0, 0.0,  1e-3},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const geonav_sgp4 base = record(c.line1, c.line2);
        const geonav_sgp4 other = record(c.line1, c.line2, c.gravity, c.mode);
        double r0[3], v0[3], r1[3], v1[3];
        ASSERT_EQ(nav_sgp4_propagate(&base, c.minutes, r0, v0), NAV_SGP4_OK);
        ASSERT_EQ(nav_sgp4_propagate(&other, c.minutes, r1, v1), NAV_SGP4_OK);
        const double d = distance(r0, r1);
        EXPECT_GE(d, c.low);
        EXPECT_LE(d, c.high);
    }
}

}  // namespace
