// The orbit-input routines: TEME to Earth-fixed (velocity relative to the
// turning Earth, UT1, polar motion; against ERFA's chain), the ephemeris
// table interpolations (exact on their own polynomials, refused tables and
// times leave the outputs untouched), and the cross-track views (nadir at the
// sub-spacecraft point, mirror images).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"

#ifdef GEONAV_HAVE_ERFA
#include <erfa.h>
#endif

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;
constexpr double kRadPerArcsec = kPi / (180.0 * 3600.0);
constexpr double kOmega = 7.29211585494e-05;  // the library's rotation rate, rad/s

double distance(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

double length(const double a[3])
{
    const double zero[3] = {0.0, 0.0, 0.0};
    return distance(a, zero);
}

// ---------------------------------------------------------------------------
// TEME to Earth-fixed
// ---------------------------------------------------------------------------

struct FrameCase {
    double utc_a, utc_b, dut1, xp, yp;
};

// Dates from 1990 to 2030 with UT1 - UTC and polar motion of the sizes the
// IERS publishes, and the case without either.
const FrameCase kFrameCases[] = {
    {2447892.5, 0.3125, 0.3285, -0.1296, 0.1776},
    {2451544.5, 0.5, 0.3554, 0.0434, 0.3778},
    {2455197.5, 0.87654321, 0.1143, 0.0349, 0.1990},
    {2460390.5, 0.4296, -0.1530, 0.0127, 0.3811},
    {2462502.5, 0.01, -0.2, 0.25, 0.35},
    {2460390.5, 0.4296, 0.0, 0.0, 0.0},
};

const double kRTeme[3] = {-2436.2159, 5832.1374, 3315.8612};  // km, |r| = 7141 km
const double kVTeme[3] = {-1.4617, -3.9881, 5.9408};          // km/s

// A point at rest on the turning Earth has no Earth-relative velocity: its
// TEME velocity is w x r about the TEME z axis (the pole of rotation, up to
// nutation of the pole, which TEME does not model).  With polar motion too,
// since the rotation vector turns with the frame.
TEST(NavTemeToEcef, AtRestOnTheEarthHasNoVelocity)
{
    for (const FrameCase &c : kFrameCases) {
        const double v_rest[3] = {-kOmega * kRTeme[1], kOmega * kRTeme[0], 0.0};
        double r[3], v[3];
        nav_teme_to_ecef(c.utc_a, c.utc_b, c.dut1, c.xp, c.yp, kRTeme, v_rest, r, v);
        EXPECT_LT(length(v), 1e-15) << c.utc_a;
        EXPECT_NEAR(length(r), length(kRTeme), 1e-9);
    }
}

// The velocity is the time derivative of the Earth-fixed position: for a
// straight TEME track r(t) = r0 + v t, a central difference of the
// converted positions over +-0.5 s matches the converted velocity to
// 1e-8 km/s (the difference's own error, about w^2 |v| dt^2 / 2, is
// 5e-9 km/s).
// The Earth's rotation vector taken along z rather than the pole of rotation
// is off by 8e-7 km/s with this polar motion.
TEST(NavTemeToEcef, VelocityIsTheDerivativeOfThePosition)
{
    const double dt = 0.5;
    for (const FrameCase &c : kFrameCases) {
        double r_before[3], r_after[3], r[3], v[3], unused[3];
        double r0[3], r1[3];
        for (int k = 0; k < 3; ++k) {
            r0[k] = kRTeme[k] - kVTeme[k] * dt;
            r1[k] = kRTeme[k] + kVTeme[k] * dt;
        }
        nav_teme_to_ecef(c.utc_a, c.utc_b - dt / 86400.0, c.dut1, c.xp, c.yp, r0, kVTeme, r_before,
                         unused);
        nav_teme_to_ecef(c.utc_a, c.utc_b + dt / 86400.0, c.dut1, c.xp, c.yp, r1, kVTeme, r_after,
                         unused);
        nav_teme_to_ecef(c.utc_a, c.utc_b, c.dut1, c.xp, c.yp, kRTeme, kVTeme, r, v);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((r_after[k] - r_before[k]) / (2.0 * dt), v[k], 1e-8) << c.utc_a << " " << k;
        }
    }
}

// UT1 - UTC is a shift of the time, and polar motion moves the pole of
// rotation to x = x_p, y = -y_p (radians times the radius).
TEST(NavTemeToEcef, Ut1AndPolarMotion)
{
    const double r_pole[3] = {0.0, 0.0, 7000.0};
    const double still[3] = {0.0, 0.0, 0.0};
    for (const FrameCase &c : kFrameCases) {
        double r_shifted[3], v_shifted[3], r[3], v[3];
        nav_teme_to_ecef(c.utc_a, c.utc_b + c.dut1 / 86400.0, 0.0, c.xp, c.yp, kRTeme, kVTeme,
                         r_shifted, v_shifted);
        nav_teme_to_ecef(c.utc_a, c.utc_b, c.dut1, c.xp, c.yp, kRTeme, kVTeme, r, v);
        EXPECT_LT(distance(r, r_shifted), 1e-8);
        EXPECT_LT(distance(v, v_shifted), 1e-12);

        nav_teme_to_ecef(c.utc_a, c.utc_b, c.dut1, c.xp, c.yp, r_pole, still, r, v);
        EXPECT_NEAR(r[0], 7000.0 * c.xp * kRadPerArcsec, 1e-9);
        EXPECT_NEAR(r[1], -7000.0 * c.yp * kRadPerArcsec, 1e-9);
    }
}

#ifdef GEONAV_HAVE_ERFA
// Against ERFA's own chain: r = pom00(xp, yp, 0) R3(gmst82(UT1)) r_teme,
// v = pom00 (R3 v_teme - w x R3 r_teme): within 1 micrometre and 1e-9 km/s.
TEST(NavTemeToEcef, MatchesErfaChain)
{
    for (const FrameCase &c : kFrameCases) {
        const double theta = eraGmst82(c.utc_a, c.utc_b + c.dut1 / 86400.0);
        double rz[3][3], w[3][3];
        eraIr(rz);
        eraRz(theta, rz);
        eraPom00(c.xp * kRadPerArcsec, c.yp * kRadPerArcsec, 0.0, w);
        double r_teme[3] = {kRTeme[0], kRTeme[1], kRTeme[2]};
        double v_teme[3] = {kVTeme[0], kVTeme[1], kVTeme[2]};
        double r_pef[3], v_turned[3];
        eraRxp(rz, r_teme, r_pef);
        eraRxp(rz, v_teme, v_turned);
        double v_pef[3] = {v_turned[0] + kOmega * r_pef[1], v_turned[1] - kOmega * r_pef[0],
                           v_turned[2]};
        double r_want[3], v_want[3], r[3], v[3];
        eraRxp(w, r_pef, r_want);
        eraRxp(w, v_pef, v_want);
        nav_teme_to_ecef(c.utc_a, c.utc_b, c.dut1, c.xp, c.yp, kRTeme, kVTeme, r, v);
        EXPECT_LT(distance(r, r_want), 1e-9) << c.utc_a;
        EXPECT_LT(distance(v, v_want), 1e-12) << c.utc_a;
    }
}
#else
TEST(NavTemeToEcef, MatchesErfaChain) { GTEST_SKIP() << "ERFA not found"; }
#endif

// ---------------------------------------------------------------------------
// Ephemeris tables
// ---------------------------------------------------------------------------

// A polynomial track of degree `degree` in t (coefficients differ by axis and
// power), its position and velocity.
void polynomial_state(int degree, double t, double pos[3], double vel[3])
{
    for (int c = 0; c < 3; ++c) {
        double p = 0.0, v = 0.0;
        for (int d = degree; d >= 0; --d) {
            const double coefficient = 1.0 + 0.5 * c - 0.3 * d;
            p = p * t + coefficient;
            if (d > 0) {
                v = v * t + d * coefficient;
            }
        }
        pos[c] = p;
        vel[c] = v;
    }
}

struct Table {
    std::vector<double> t;
    std::vector<double> pos, vel;  // n x 3
    int n() const { return static_cast<int>(t.size()); }
    const double (*p() const)[3] { return reinterpret_cast<const double(*)[3]>(pos.data()); }
    const double (*v() const)[3] { return reinterpret_cast<const double(*)[3]>(vel.data()); }
};

// Unevenly spaced times 0 .. about 2 in n steps, with the track's states.
Table polynomial_table(int degree, int n)
{
    Table table;
    for (int i = 0; i < n; ++i) {
        const double t = 0.2 * i + 0.013 * (i % 3);
        double p[3], v[3];
        polynomial_state(degree, t, p, v);
        table.t.push_back(t);
        table.pos.insert(table.pos.end(), p, p + 3);
        table.vel.insert(table.vel.end(), v, v + 3);
    }
    return table;
}

// Hermite is exact on a cubic, Lagrange on a polynomial of degree 7: a wrong
// basis, interval or window fails at once.  Times include the table's ends
// and one of its points.
TEST(NavInterpolate, ExactOnTheirOwnPolynomials)
{
    struct Case {
        const char *method;
        int degree;
    };
    const Case cases[] = {{"hermite", 3}, {"lagrange", 7}};
    for (const Case &c : cases) {
        const Table table = polynomial_table(c.degree, 12);
        const double times[] = {0.0, 0.05, 0.413, 1.0, 1.777, table.t[5], table.t.back()};
        const int m = sizeof times / sizeof times[0];
        double pos[m][3], vel[m][3];
        const int status = std::string(c.method) == "hermite"
                               ? nav_interpolate_hermite(table.t.data(), table.p(), table.v(),
                                                         table.n(), times, m, pos, vel)
                               : nav_interpolate_lagrange(table.t.data(), table.p(), table.n(),
                                                          times, m, pos, vel);
        ASSERT_EQ(status, NAV_TABLE_OK) << c.method;
        for (int k = 0; k < m; ++k) {
            double p[3], v[3];
            polynomial_state(c.degree, times[k], p, v);
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(pos[k][j], p[j], 1e-11 * (1 + std::fabs(p[j]))) << c.method << k;
                EXPECT_NEAR(vel[k][j], v[j], 1e-9 * (1 + std::fabs(v[j]))) << c.method << k;
            }
        }
    }
}

// A cubic track is not a degree-4 one: Hermite on a quartic is off between
// the points, so the exactness above is not a property of any smooth track.
TEST(NavInterpolate, HermiteIsOnlyCubic)
{
    const Table table = polynomial_table(4, 6);
    const double t = 0.5 * (table.t[2] + table.t[3]);
    double pos[1][3], p[3], v[3];
    ASSERT_EQ(nav_interpolate_hermite(table.t.data(), table.p(), table.v(), table.n(), &t, 1, pos,
                                      nullptr),
              NAV_TABLE_OK);
    polynomial_state(4, t, p, v);
    EXPECT_GT(std::fabs(pos[0][0] - p[0]), 1e-6);
}

// Every refused table or time returns its code and writes nothing, also where
// all times but the last are good.
TEST(NavInterpolate, RefusedCasesLeaveOutputsUntouched)
{
    const Table good = polynomial_table(3, 10);
    Table equal = good;
    equal.t[4] = equal.t[3];
    Table decreasing = good;
    decreasing.t[7] = decreasing.t[6] - 0.1;
    Table with_nan = good;
    with_nan.t[2] = kNaN;
    // An infinity at either end passes the comparison with its neighbour:
    // refused all the same.
    Table inf_last = good;
    inf_last.t.back() = kInf;
    Table inf_first = good;
    inf_first.t[0] = -kInf;
    Table short_table = polynomial_table(3, 7);  // enough for Hermite, not for Lagrange
    Table one_point = polynomial_table(3, 1);

    struct Case {
        const char *what;
        const Table *table;
        std::vector<double> times;
        int hermite, lagrange;
    };
    const double last = good.t.back();
    const Case cases[] = {
        {"before the first time", &good, {0.5, -1e-9}, NAV_TABLE_OUTSIDE, NAV_TABLE_OUTSIDE},
        {"after the last time",
         &good,
         {0.5, 1.0, last + 1e-9},
         NAV_TABLE_OUTSIDE,
         NAV_TABLE_OUTSIDE},
        {"NaN time", &good, {0.5, kNaN}, NAV_TABLE_OUTSIDE, NAV_TABLE_OUTSIDE},
        {"two equal table times",
         &equal,
         {0.5},
         NAV_TABLE_NOT_INCREASING,
         NAV_TABLE_NOT_INCREASING},
        {"decreasing table time",
         &decreasing,
         {0.5},
         NAV_TABLE_NOT_INCREASING,
         NAV_TABLE_NOT_INCREASING},
        {"NaN table time", &with_nan, {0.5}, NAV_TABLE_NOT_INCREASING, NAV_TABLE_NOT_INCREASING},
        {"+inf last table time", &inf_last, {0.5}, NAV_TABLE_NOT_INCREASING,
         NAV_TABLE_NOT_INCREASING},
        {"-inf first table time", &inf_first, {0.5}, NAV_TABLE_NOT_INCREASING,
         NAV_TABLE_NOT_INCREASING},
        {"seven points", &short_table, {0.5}, NAV_TABLE_OK, NAV_TABLE_TOO_FEW_POINTS},
        {"one point", &one_point, {0.0}, NAV_TABLE_TOO_FEW_POINTS, NAV_TABLE_TOO_FEW_POINTS},
    };
    const double sentinel = -12345.0;
    for (const Case &c : cases) {
        const int m = static_cast<int>(c.times.size());
        for (const char *method : {"hermite", "lagrange"}) {
            std::vector<double> pos(3 * m, sentinel), vel(3 * m, sentinel);
            auto *p = reinterpret_cast<double(*)[3]>(pos.data());
            auto *v = reinterpret_cast<double(*)[3]>(vel.data());
            const bool hermite = std::string(method) == "hermite";
            const int status =
                hermite ? nav_interpolate_hermite(c.table->t.data(), c.table->p(), c.table->v(),
                                                  c.table->n(), c.times.data(), m, p, v)
                        : nav_interpolate_lagrange(c.table->t.data(), c.table->p(), c.table->n(),
                                                   c.times.data(), m, p, v);
            const int expected = hermite ? c.hermite : c.lagrange;
            EXPECT_EQ(status, expected) << c.what << ", " << method;
            if (expected != NAV_TABLE_OK) {
                for (int k = 0; k < 3 * m; ++k) {
                    EXPECT_EQ(pos[k], sentinel) << c.what << ", " << method;
                    EXPECT_EQ(vel[k], sentinel) << c.what << ", " << method;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Cross-track views
// ---------------------------------------------------------------------------

struct Ground {
    float lon, lat, sensor_zenith;
};

Ground locate(const float pos[3], const float vel[3], const float view[3])
{
    float rows[3][3];
    float *m[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    nav_gd_orient(pos, vel, angles, m, coef);
    const float sun[3] = {1.0f, 0.0f, 0.0f};
    Ground g;
    float solar_zenith, solar_azimuth, sensor_azimuth;
    nav_get_geonav(sun, pos, view, coef, m, &g.lon, &g.lat, &solar_zenith, &solar_azimuth,
                   &g.sensor_zenith, &sensor_azimuth);
    return g;
}

// Scan angle 0 looks along nav_gd_orient's nadir: it meets the ellipsoid at
// the point below the spacecraft, within 0.0002 degrees (20 m) of the
// geodetic latitude and longitude the position was made from, seen at zero
// zenith.
TEST(NavCrossTrackViews, ZeroLooksAtTheSubSpacecraftPoint)
{
    const float lats[] = {0.0f, 30.0f, -55.0f, 75.0f, 89.0f};
    for (float lat : lats) {
        float pos[3], vel[3];
        nav_get_pos(pos, lat, 40.0f, 830.0f);
        nav_get_vel(vel, lat, 1.0f, 40.0f, -0.2f);
        for (float &x : vel) x *= 7.4f;
        const float scan = 0.0f;
        float view[1][3];
        nav_cross_track_views(&scan, 1, 0.0f, view);
        EXPECT_EQ(view[0][0], 0.0f);
        EXPECT_EQ(view[0][1], 0.0f);
        EXPECT_EQ(view[0][2], 1.0f);
        const Ground g = locate(pos, vel, view[0]);
        EXPECT_NEAR(g.lat, lat, 3e-5) << lat;
        EXPECT_NEAR(g.lon, 40.0f, 3e-5) << lat;
        EXPECT_LT(g.sensor_zenith, 0.001f) << lat;
    }
}

// Opposite scan angles are mirror images across the ground track: over the
// equator with the (corrected) velocity due north, the sensor's x-z plane is
// the meridian plane, so +s and -s give one latitude and opposite
// longitudes; the tilt moves both north together.  Positive angles look to
// the right of the track (east, flying north).
TEST(NavCrossTrackViews, OppositeAnglesAreMirrorImages)
{
    const float pos[3] = {7208.137f, 0.0f, 0.0f};
    // nav_gd_orient adds w x p back: this velocity makes its v' due north.
    const float vel[3] = {0.0f, static_cast<float>(-kOmega * 7208.137), 7.45f};
    const float scans[] = {0.5f, 10.0f, 33.3f, 55.0f, 59.0f};
    const float tilts[] = {0.0f, 20.0f, -20.0f};
    for (float tilt : tilts) {
        for (float s : scans) {
            const float pair[2] = {s, -s};
            float view[2][3];
            nav_cross_track_views(pair, 2, tilt, view);
            EXPECT_EQ(view[0][1], -view[1][1]);
            EXPECT_EQ(view[0][0], view[1][0]);
            EXPECT_EQ(view[0][2], view[1][2]);
            const Ground right = locate(pos, vel, view[0]);
            const Ground left = locate(pos, vel, view[1]);
            EXPECT_GT(right.lon, 0.0f) << s;
            EXPECT_NEAR(right.lon, -left.lon, 1e-5) << s << " " << tilt;
            EXPECT_NEAR(right.lat, left.lat, 1e-5) << s << " " << tilt;
            EXPECT_NEAR(right.sensor_zenith, left.sensor_zenith, 1e-5) << s << " " << tilt;
            if (tilt > 0.0f) {
                EXPECT_GT(right.lat, 0.0f) << s;
            } else if (tilt < 0.0f) {
                EXPECT_LT(right.lat, 0.0f) << s;
            }
        }
    }
}

}  // namespace
