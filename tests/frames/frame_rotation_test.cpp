// The whole-array frame conversions: there and back for every frame, the
// optional arguments, and what a refused instant leaves.  Their accuracy
// against astropy is tests/python/test_frames.py's.
#include <cmath>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

constexpr int kStates = 3;

// Three instants as two-part Julian Dates, each with a state in km and km/s. The third lies on the
// z axis, where the turning Earth adds next to no speed.
struct States {
    double utc_a[kStates] = {2460462.5, 2460462.5, 2441317.5};
    // Half a second after the first instant. A double near 2460462.5 days resolves only about 40
    // microseconds, so the day fraction is kept apart.
    double utc_b[kStates] = {0.545, 0.545 + 0.5 / 86400.0, 0.1};
    geonav_eop eop[kStates] = {{-0.153, 0.1012, 0.4123, 0.0003, -0.0002},
                               {-0.153, 0.1012, 0.4123, 0.0003, -0.0002},
                               {-0.04, 0.02, 0.1, 0.0, 0.0}};
    double r[kStates][3] = {
        {4382.12, 1410.77, -5543.31}, {-6800.0, 1200.0, 300.0}, {0.0, 0.0, 7078.0}};
    double v[kStates][3] = {{1.2, 7.1, 0.9}, {0.4, -2.1, 7.2}, {7.5, 0.0, 0.0}};
};

TEST(FrameConversion, ThereAndBackForEveryFrame)
{
    const States s;
    // Walks the integer codes in order, so a frame coded outside GCRS to TEME is not tested until
    // these bounds change.
    for (int frame = NAV_FRAME_GCRS; frame <= NAV_FRAME_TEME; ++frame) {
        // Both directions must get the same eop or the round trip would not close; null leaves it
        // out and still succeeds. The cast on nullptr gives the braced list a single element type.
        for (const geonav_eop *eop :
             {static_cast<const geonav_eop *>(s.eop), static_cast<const geonav_eop *>(nullptr)}) {
            double r_itrs[kStates][3], v_itrs[kStates][3], r[kStates][3], v[kStates][3];
            ASSERT_EQ(
                nav_frame_to_itrs(frame, s.utc_a, s.utc_b, eop, kStates, s.r, s.v, r_itrs, v_itrs),
                NAV_TIME_OK);
            ASSERT_EQ(
                nav_frame_from_itrs(frame, s.utc_a, s.utc_b, eop, kStates, r_itrs, v_itrs, r, v),
                NAV_TIME_OK);
            for (int k = 0; k < kStates; ++k) {
                for (int c = 0; c < 3; ++c) {
                    // In km and km/s these are a micrometre and a nanometre per second, about a
                    // thousand times the rounding step of a double at 6800 and at 7.
                    EXPECT_NEAR(r[k][c], s.r[k][c], 1e-9) << frame;
                    EXPECT_NEAR(v[k][c], s.v[k][c], 1e-12) << frame;
                }
                // The Earth-relative speed differs from the inertial one by
                // the turning Earth's, about 0.5 km/s at 7000 km at most.
                const double inertial = std::hypot(s.v[k][0], s.v[k][1], s.v[k][2]);
                const double relative = std::hypot(v_itrs[k][0], v_itrs[k][1], v_itrs[k][2]);
                // By the triangle inequality the speeds differ by at most the Earth's rotation
                // rate times the distance from its axis: 7.292e-5 rad/s * 6905 km = 0.504 km/s for
                // the second state.
                EXPECT_LT(std::fabs(inertial - relative), 0.53);
                EXPECT_NEAR(std::hypot(r_itrs[k][0], r_itrs[k][1], r_itrs[k][2]),
                            std::hypot(s.r[k][0], s.r[k][1], s.r[k][2]), 1e-9);
            }
            // Positions alone: the velocities may be left out both ways.
            double r_only[kStates][3];
            ASSERT_EQ(nav_frame_to_itrs(frame, s.utc_a, s.utc_b, eop, kStates, s.r, nullptr, r_only,
                                        nullptr),
                      NAV_TIME_OK);
            EXPECT_EQ(r_only[1][2], r_itrs[1][2]);
        }
    }
}

TEST(FrameConversion, ThePerInstantRotationIsTheArraysFirst)
{
    const States s;
    geonav_frame_rotation one, many[kStates];
    ASSERT_EQ(nav_frame_rotation(NAV_FRAME_TOD, s.utc_a[0], s.utc_b[0], &s.eop[0], &one),
              NAV_TIME_OK);
    ASSERT_EQ(nav_frame_rotations(NAV_FRAME_TOD, s.utc_a, s.utc_b, s.eop, kStates, many),
              NAV_TIME_OK);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Compared without a tolerance: the single call and the array call have to reach the
            // same doubles, rates included.
            EXPECT_EQ(one.m[i][j], many[0].m[i][j]);
            EXPECT_EQ(one.m_dot[i][j], many[0].m_dot[i][j]);
        }
    }
}

TEST(FrameConversion, StatusesAndWhatARefusalLeaves)
{
    States s;
    struct Case {
        const char *what;
        int frame;
        double utc_a;
        int status;
        bool written;
    };
    // A stale date is a status that comes with results; the other statuses leave the outputs
    // untouched.
    const Case cases[] = {
        {"1959", NAV_FRAME_GCRS, 2436900.5, NAV_TIME_BEFORE_UTC, false},
        {"1959 in TEME", NAV_FRAME_TEME, 2436900.5, NAV_TIME_BEFORE_UTC, false},
        {"NaN date", NAV_FRAME_GCRS, NAN, NAV_TIME_BAD_DATE, false},
        {"no such frame", 5, 2460462.5, NAV_TIME_BAD_SCALE, false},
        {"2100, past the leap-second table", NAV_FRAME_J2000, 2488069.5, NAV_TIME_STALE, true},
    };
    for (const auto &c : cases) {
        // The replaced date goes last, behind two good instants, so a conversion that wrote as it
        // went would already have filled the first rows before refusing.
        s.utc_a[2] = c.utc_a;
        double r_itrs[kStates][3], v_itrs[kStates][3];
        for (int k = 0; k < kStates; ++k)
            for (int j = 0; j < 3; ++j) r_itrs[k][j] = v_itrs[k][j] = 99.0;
        EXPECT_EQ(
            nav_frame_to_itrs(c.frame, s.utc_a, s.utc_b, s.eop, kStates, s.r, s.v, r_itrs, v_itrs),
            c.status)
            << c.what;
        EXPECT_EQ(r_itrs[0][0] != 99.0, c.written) << c.what;
        EXPECT_EQ(v_itrs[0][0] != 99.0, c.written) << c.what;
        geonav_frame_rotation rot;
        // Elements of a rotation matrix lie within -1 to 1, so 99 can only be the value put here.
        rot.m[0][0] = 99.0;
        EXPECT_EQ(nav_frame_rotation(c.frame, s.utc_a[2], s.utc_b[2], nullptr, &rot), c.status)
            << c.what;
        EXPECT_EQ(rot.m[0][0] != 99.0, c.written) << c.what;
    }
}

}  // namespace
