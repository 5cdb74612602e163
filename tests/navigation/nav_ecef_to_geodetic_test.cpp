// Earth-fixed to geodetic coordinates: round trips through a forward
// conversion in extended precision at every latitude and at heights from
// near the centre to beyond the geostationary orbit; the points where the
// geometry is special (poles, equator, the centre and the evolute around
// it) against their known answers and against a brute-force search for the
// nearest point of the ellipse; nav_get_pos undone; NaN in, NaN out.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

constexpr long double kPiL = 3.141592653589793238462643383279503L;
constexpr double kA = 6378.137;
constexpr double kF = 1.0 / 298.257;
constexpr double kB = kA * (1.0 - kF);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Geodetic to Earth-fixed in long double: N = a / sqrt(1 - e^2 sin^2 phi),
// x, y = (N + h) cos phi (cos, sin) lambda, z = (N (1 - e^2) + h) sin phi.
void forward(double lon_deg, double lat_deg, double h, long double out[3])
{
    const long double f = 1.0L / 298.257L;
    const long double e2 = f * (2.0L - f);
    const long double phi = static_cast<long double>(lat_deg) * kPiL / 180.0L;
    const long double lam = static_cast<long double>(lon_deg) * kPiL / 180.0L;
    const long double n = static_cast<long double>(kA) / std::sqrt(1.0L - e2 * std::sin(phi) * std::sin(phi));
    out[0] = (n + h) * std::cos(phi) * std::cos(lam);
    out[1] = (n + h) * std::cos(phi) * std::sin(lam);
    out[2] = (n * (1.0L - e2) + h) * std::sin(phi);
}

struct Geo {
    double lon, lat, h;
};

Geo convert(const double pos[3])
{
    Geo g;
    nav_ecef_to_geodetic(pos, &g.lon, &g.lat, &g.h);
    return g;
}

// The distance from (p, q) in the meridian half-plane to the nearest point
// of the ellipse, by a dense scan of the parametric angle and a golden
// section search about the best sample.
double nearest_distance(double p, double q)
{
    auto dist = [&](long double u) {
        return std::hypot(static_cast<long double>(p) - kA * std::cos(u),
                          static_cast<long double>(q) - kB * std::sin(u));
    };
    const int n = 200000;
    int best = 0;
    for (int k = 1; k <= n; ++k) {
        if (dist(kPiL / 2 * k / n) < dist(kPiL / 2 * best / n)) best = k;
    }
    long double lo = kPiL / 2 * std::max(best - 1, 0) / n;
    long double hi = kPiL / 2 * std::min(best + 1, n) / n;
    const long double r = (std::sqrt(5.0L) - 1.0L) / 2.0L;
    for (int k = 0; k < 200; ++k) {
        const long double c = hi - r * (hi - lo);
        const long double d = lo + r * (hi - lo);
        (dist(c) < dist(d) ? hi : lo) = (dist(c) < dist(d) ? d : c);
    }
    return static_cast<double>(dist(0.5L * (lo + hi)));
}

// Round trips: geodetic -> Earth-fixed (long double) -> geodetic, and the
// result back to Earth-fixed within 4e-9 m of the position given (a few
// units in the last place: doubles near 6378 km are 0.9e-9 m apart, and
// latitudes near 90 degrees 1.6e-9 m on the ground; beyond the Earth's
// radius the bound grows with the distance).
constexpr double kRoundTripKm = 4e-12;
TEST(NavEcefToGeodetic, RoundTripsEverywhere)
{
    const double lats[] = {-90.0, -89.9999999, -89.99, -75.0, -45.0, -10.0, -1e-9, 0.0,
                           1e-12, 0.3,         33.3,   45.0,  60.0,  89.0,  89.9999999, 90.0};
    const double lons[] = {-180.0, -135.0, -0.001, 0.0, 20.0, 90.0, 179.999};
    const double heights[] = {-6000.0, -3000.0, -100.0, -1e-6, 0.0,    1e-9,
                              0.5,     8.848,   705.0,  20200.0, 35786.0, 400000.0};
    double worst_m = 0.0;
    for (double lat : lats) {
        for (double lon : lons) {
            for (double h : heights) {
                SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon) + " " +
                             std::to_string(h));
                long double x[3];
                forward(lon, lat, h, x);
                const double pos[3] = {static_cast<double>(x[0]), static_cast<double>(x[1]),
                                       static_cast<double>(x[2])};
                const Geo g = convert(pos);
                const double scale = std::fmax(1.0, (kA + std::fabs(h)) / kA);
                EXPECT_NEAR(g.h, h, kRoundTripKm * scale);
                if (std::fabs(lat) < 90.0) {
                    EXPECT_NEAR(std::remainder(g.lon - lon, 360.0), 0.0,
                                1e-12 / std::cos(lat * 3.141592653589793 / 180));
                }
                EXPECT_NEAR(g.lat, lat, kRoundTripKm / kA * 57.3 * scale);
                long double back[3];
                forward(g.lon, g.lat, g.h, back);
                const double off = std::sqrt(static_cast<double>(
                    (back[0] - pos[0]) * (back[0] - pos[0]) + (back[1] - pos[1]) * (back[1] - pos[1]) +
                    (back[2] - pos[2]) * (back[2] - pos[2])));
                EXPECT_LT(off, kRoundTripKm * scale);
                worst_m = std::fmax(worst_m, off * 1e3 / scale);
            }
        }
    }
    RecordProperty("worst_round_trip_m", std::to_string(worst_m));
}

// Where the geometry is special: the known answers.
TEST(NavEcefToGeodetic, PolesEquatorAndCentre)
{
    // On the equatorial plane inside the evolute's reach (p < (a^2 - b^2) /
    // a, about 42.7 km), the foot point leaves the plane: the normal at
    // latitude phi meets the plane at p = e^2 N(phi) cos(phi) (NaN below:
    // checked by that relation, and the height by the brute-force search).
    const double reach = (kA * kA - kB * kB) / kA;
    struct Case {
        const char *what;
        double pos[3];
        double lon, lat, h;
    };
    // clang-format off
    const Case cases[] = {
        {"equator at 0 E",      {kA, 0, 0},           0.0,   0.0,  0.0},
        {"equator at 90 E",     {0, kA + 1, 0},       90.0,  0.0,  1.0},
        {"equator at 180",      {-kA - 705, 0, 0},    180.0, 0.0,  705.0},
        {"north pole",          {0, 0, kB},           0.0,   90.0, 0.0},
        {"above the south pole",{0, 0, -kB - 833},    0.0,  -90.0, 833.0},
        {"under the north pole",{0, 0, 1.0},          0.0,   90.0, 1.0 - kB},
        {"the centre",          {0, 0, 0},            0.0,   90.0, -kB},
        {"the plane, far in",   {0.5 * reach, 0, 0},  0.0,   kNaN, kNaN},
        {"the plane, far in, south", {0.5 * reach, 0, -0.0}, 0.0, -kNaN, kNaN},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Geo g = convert(c.pos);
        EXPECT_NEAR(g.lon, c.lon, 1e-12);
        const double p = std::hypot(c.pos[0], c.pos[1]);
        if (std::isnan(c.lat)) {
            const double e2 = kF * (2.0 - kF);
            const double phi = g.lat * 3.141592653589793 / 180.0;
            const double n = kA / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
            EXPECT_NEAR(e2 * n * std::cos(phi), p, 1e-11);
            EXPECT_EQ(std::signbit(g.lat), std::signbit(c.pos[2]));
        } else {
            EXPECT_NEAR(g.lat, c.lat, 1e-10);
        }
        const double expected_h = std::isnan(c.h) ? -nearest_distance(p, 0.0) : c.h;
        EXPECT_NEAR(g.h, expected_h, 1e-11);
    }
}

// Around the centre several normals pass through a point: the height is the
// distance to the nearest point of the ellipsoid, as a brute-force search
// finds it, and the coordinates lead back to the point.
TEST(NavEcefToGeodetic, NearestFootPointAroundTheCentre)
{
    const double points[][2] = {{1e-9, 1e-9}, {10.0, 1e-6}, {30.0, 5.0},  {42.0, 0.1},
                                {44.0, 0.01}, {5.0, 20.0},  {0.0, 1e-3}, {3000.0, 3000.0}};
    for (const auto &pq : points) {
        SCOPED_TRACE(std::to_string(pq[0]) + " " + std::to_string(pq[1]));
        const double pos[3] = {pq[0] * std::cos(0.7), pq[0] * std::sin(0.7), pq[1]};
        const Geo g = convert(pos);
        EXPECT_NEAR(-g.h, nearest_distance(pq[0], pq[1]), 1e-9);
        long double back[3];
        forward(g.lon, g.lat, g.h, back);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(static_cast<double>(back[j]), pos[j], 1e-11);
    }
}

// nav_get_pos undone to its float rounding; the Fortran twin's bits; NaN
// and infinity give NaN everywhere.
TEST(NavEcefToGeodetic, UndoesNavGetPosAndRefusesNonFinite)
{
    for (float lat : {-90.0f, -52.5f, 0.0f, 10.0f, 71.25f, 90.0f}) {
        for (float lon : {-179.5f, 0.0f, 20.0f, 123.4f}) {
            for (float alt : {0.0f, 2.5f, 705.0f, 35786.0f}) {
                float pos_f[3];
                nav_get_pos(pos_f, lat, lon, alt);
                const double pos[3] = {pos_f[0], pos_f[1], pos_f[2]};
                const Geo g = convert(pos);
                // A float position is rounded by up to 2.4e-4 km (at 42,000 km
                // 2e-3 km).
                const double tol_km = 2e-3;
                EXPECT_NEAR(g.h, alt, tol_km);
                EXPECT_NEAR(g.lat, lat, tol_km / kA * 57.3);
                if (std::fabs(lat) < 90.0f) {
                    EXPECT_NEAR(std::remainder(g.lon - lon, 360.0), 0.0,
                                tol_km / (kA * std::cos(lat / 57.3)) * 57.3);
                }
                Geo twin;
                nav_ecef_to_geodetic_(pos, &twin.lon, &twin.lat, &twin.h);
                EXPECT_TRUE(same_bits(twin.lon, g.lon) && same_bits(twin.lat, g.lat) &&
                            same_bits(twin.h, g.h));
            }
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[][3] = {{kNaN, 0, 0}, {0, 0, kNaN}, {inf, 0, 0}, {7000, -inf, 0}};
    for (const auto &pos : bad) {
        const Geo g = convert(pos);
        EXPECT_TRUE(std::isnan(g.lon) && std::isnan(g.lat) && std::isnan(g.h));
    }
}

}  // namespace
