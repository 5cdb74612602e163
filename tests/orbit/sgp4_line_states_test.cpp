// The Earth-fixed states of a line's times: each the propagation then
// nav_teme_to_ecef, bit for bit; the float variant each component of the
// double state rounded once; a failing time stops the call there, with the
// states before it written and the rest untouched.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

const char kNear1[] = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
const char kNear2[] = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";
const char kDecay1[] = "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534";
const char kDecay2[] = "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708";

// Earth orientation of a day: UT1 - UTC (s) and polar motion (arc seconds).
constexpr double kDut1 = -0.153;
constexpr double kXp = 0.1012;
constexpr double kYp = 0.4123;

geonav_sgp4 record(const char *line1, const char *line2)
{
    geonav_tle tle;
    EXPECT_EQ(nav_tle_parse(line1, line2, 0, &tle, nullptr), NAV_TLE_OK);
    geonav_sgp4 sat;
    EXPECT_EQ(nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &sat), NAV_SGP4_OK);
    return sat;
}

// n scan-line times every 1.478 s from a start, as two-part dates that
// cross a midnight (the day part changes within the line).
void line_times(double start_jd, double start_frac, int n, std::vector<double> &a,
                std::vector<double> &b)
{
    a.resize(n);
    b.resize(n);
    for (int i = 0; i < n; ++i) {
        const double frac = start_frac + i * 1.478 / 86400.0;
        a[i] = start_jd + std::floor(frac);
        b[i] = frac - std::floor(frac);
    }
}

TEST(Sgp4LineStates, EachStateIsThePropagationThenTheFrameTurn)
{
    const geonav_sgp4 sat = record(kNear1, kNear2);
    const int n = 300;
    std::vector<double> a, b;
    line_times(2453913.5, 0.9975, n, a, b);
    std::vector<double> pos(3 * n), vel(3 * n);
    std::vector<float> posf(3 * n), velf(3 * n);
    int failed = 99;
    ASSERT_EQ(nav_sgp4_line_states(&sat, a.data(), b.data(), n, kDut1, kXp, kYp,
                                   reinterpret_cast<double(*)[3]>(pos.data()),
                                   reinterpret_cast<double(*)[3]>(vel.data()), &failed),
              NAV_SGP4_OK);
    EXPECT_EQ(failed, -1);
    failed = 99;
    ASSERT_EQ(nav_sgp4_line_states_f(&sat, a.data(), b.data(), n, kDut1, kXp, kYp,
                                     reinterpret_cast<float(*)[3]>(posf.data()),
                                     reinterpret_cast<float(*)[3]>(velf.data()), &failed),
              NAV_SGP4_OK);
    EXPECT_EQ(failed, -1);
    for (int i = 0; i < n; ++i) {
        double r_teme[3], v_teme[3], r[3], v[3];
        ASSERT_EQ(nav_sgp4_propagate_jd(&sat, a[i], b[i], r_teme, v_teme), NAV_SGP4_OK);
        nav_teme_to_ecef(a[i], b[i], kDut1, kXp, kYp, r_teme, v_teme, r, v);
        ASSERT_TRUE(same_bits(&pos[3 * i], r, 3)) << "line " << i;
        ASSERT_TRUE(same_bits(&vel[3 * i], v, 3)) << "line " << i;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(same_bits(posf[3 * i + k], static_cast<float>(r[k]))) << "line " << i;
            ASSERT_TRUE(same_bits(velf[3 * i + k], static_cast<float>(v[k]))) << "line " << i;
        }
    }
    // The frame turn and polar motion are rotations: the radius is kept.
    double r_teme[3], v_teme[3];
    ASSERT_EQ(nav_sgp4_propagate_jd(&sat, a[0], b[0], r_teme, v_teme), NAV_SGP4_OK);
    EXPECT_NEAR(std::hypot(std::hypot(pos[0], pos[1]), pos[2]),
                std::hypot(std::hypot(r_teme[0], r_teme[1]), r_teme[2]), 1e-9);
}

TEST(Sgp4LineStates, AFailingTimeStopsTheCallThere)
{
    // Decays between 50 and 55 minutes after its epoch.
    const geonav_sgp4 sat = record(kDecay1, kDecay2);
    const int n = 8;
    std::vector<double> a(n, sat.epoch_jd), b(n);
    for (int i = 0; i < n; ++i) {
        b[i] = sat.epoch_jd_frac + 10.0 * i / 1440.0;  // every 10 minutes
    }
    const float sentinel = -7.0f;
    std::vector<float> pos(3 * n, sentinel), vel(3 * n, sentinel);
    int failed = 99;
    EXPECT_EQ(nav_sgp4_line_states_f(&sat, a.data(), b.data(), n, kDut1, kXp, kYp,
                                     reinterpret_cast<float(*)[3]>(pos.data()),
                                     reinterpret_cast<float(*)[3]>(vel.data()), &failed),
              NAV_SGP4_DECAYED);
    EXPECT_EQ(failed, 6);
    for (int i = 0; i < n; ++i) {
        const bool written = pos[3 * i] != sentinel;
        EXPECT_EQ(written, i < failed) << "line " << i;
        EXPECT_EQ(vel[3 * i + 2] != sentinel, i < failed) << "line " << i;
    }
    // n = 0 writes nothing and succeeds; a NULL failed is allowed.
    EXPECT_EQ(nav_sgp4_line_states_f(&sat, a.data(), b.data(), 0, kDut1, kXp, kYp,
                                     reinterpret_cast<float(*)[3]>(pos.data()),
                                     reinterpret_cast<float(*)[3]>(vel.data()), nullptr),
              NAV_SGP4_OK);
    std::vector<double> posd(3 * n), veld(3 * n);
    EXPECT_EQ(nav_sgp4_line_states(&sat, a.data(), b.data(), n, 0.0, 0.0, 0.0,
                                   reinterpret_cast<double(*)[3]>(posd.data()),
                                   reinterpret_cast<double(*)[3]>(veld.data()), nullptr),
              NAV_SGP4_DECAYED);
}

}  // namespace
