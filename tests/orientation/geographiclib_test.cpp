// The Earth model against GeographicLib's geocentric conversions, on the
// same ellipsoid (equatorial radius 6378137 m, flattening 1/298.257).
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "geonav.h"

#ifdef GEONAV_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geocentric.hpp>
#endif

namespace {

#ifdef GEONAV_HAVE_GEOGRAPHICLIB
// GeographicLib works in metres.
constexpr double kMetresPerKm = 1000.0;

// Both tests share this one object, built on the first call. It takes and returns metres, while
// the routines under test use kilometres, so callers convert on the way in and out.
const GeographicLib::Geocentric &reference_earth()
{
    static const GeographicLib::Geocentric earth(6378137.0, 1 / 298.257);
    return earth;
}

// Difference of two longitudes, degrees, folded into -180..180.
double longitude_difference(double a, double b)
{
    // fmod keeps the sign of its first argument and stays inside -360..360, so one correction is
    // enough: 179.99 and -179.99 differ by 359.98, which folds to -0.02.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}
#endif

}  // namespace

// Walks a grid of latitude, longitude and height from pole to pole, converting each point by both
// routes.
TEST(GeographicLibReference, NavGetPosMatchesGeocentricForward)
{
#ifndef GEONAV_HAVE_GEOGRAPHICLIB
    GTEST_SKIP() << "GeographicLib not found: nav_get_pos not compared with it";
#else
    // Kilometres above the ellipsoid, from the surface up to geostationary height.
    const float heights[] = {0.0f, 0.5f, 10.0f, 705.0f, 35786.0f};
    for (int lat_step = -9; lat_step <= 9; ++lat_step) {
        for (int lon_step = -6; lon_step <= 6; ++lon_step) {
            for (float alt : heights) {
                const float lat = 10.0f * lat_step;
                // Runs from -172.5 to 187.5, so the last step also covers a longitude beyond 180.
                const float lon = 30.0f * lon_step + 7.5f;
                float pos[3];
                nav_get_pos(pos, lat, lon, alt);

                double x, y, z;
                reference_earth().Forward(lat, lon, alt * kMetresPerKm, x, y, z);
                // Back in kilometres, because the tolerance is relative to the radius: about
                // 0.0008 km at the surface and 0.005 km at the greatest height.
                const double r = std::sqrt(x * x + y * y + z * z) / kMetresPerKm;
                // Each component is one rounding to float away from the exact
                // point: half a unit in the last place of the largest is
                // 2^-24 of the radius.
                const double tolerance = 1.2e-7 * r;
                EXPECT_NEAR(pos[0], x / kMetresPerKm, tolerance)
                    << "lat " << lat << " lon " << lon << " alt " << alt;
                EXPECT_NEAR(pos[1], y / kMetresPerKm, tolerance)
                    << "lat " << lat << " lon " << lon << " alt " << alt;
                EXPECT_NEAR(pos[2], z / kMetresPerKm, tolerance)
                    << "lat " << lat << " lon " << lon << " alt " << alt;
            }
        }
    }
#endif
}

// Rebuilds each ground point in double from the same matrix and coefficients, then lets the
// reference turn it into latitude and longitude. This isolates the geolocation step: a fault in
// the orientation would show as a height away from zero.
TEST(GeographicLibReference, NavGetGeonavGroundPointsMatchGeocentricReverse)
{
#ifndef GEONAV_HAVE_GEOGRAPHICLIB
    GTEST_SKIP() << "GeographicLib not found: nav_get_geonav not compared with it";
#else
    struct State {
        std::array<float, 3> pos, vel, angles;
    };
    // clang-format off
    const State states[] = {
        {{7000, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}},
        {{-2500.5f, 4100.25f, 5200.75f}, {1.2f, -5.1f, 5.3f}, {0, 0, 0}},
        {{3300.0f, -1500.0f, -6000.0f}, {-6.1f, 1.0f, -3.2f}, {5, -3, 20}},
        {{-6900.0f, 300.0f, 1200.0f}, {0.4f, -7.4f, 0.9f}, {-10, 4, 0}},
        {{0, 0, 7000}, {7.5f, 0, 0}, {2, 2, 2}},
    };
    // clang-format on
    const std::array<float, 3> views[] = {{0, 0, 1},       {0.3f, 0, 1},     {0, -0.4f, 1},
                                          {0.6f, 0.5f, 1}, {-0.7f, 0.2f, 1}, {0.1f, 0.9f, 1}};
    // Only fills the argument; the solar angles are not checked here.
    const float sun[3] = {1, 0, 0};

    for (const auto &s : states) {
        float rows[3][3];
        float *m[3] = {rows[0], rows[1], rows[2]};
        float coef[10];
        // Has to run before any view is located, since both the matrix and the ten coefficients
        // are inputs to the calls below.
        nav_gd_orient(s.pos.data(), s.vel.data(), s.angles.data(), m, coef);

        for (const auto &view : views) {
            float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
            nav_get_geonav(sun, s.pos.data(), view.data(), coef, m, &lon, &lat, &solar_zenith,
                           &solar_azimuth, &sensor_zenith, &sensor_azimuth);

            // The ground point p + t M^T u from the same inputs, in double.
            const double u[3] = {view[0], view[1], view[2]};
            // Putting p + t M^T u into the ellipsoid equation gives a quadratic in t: a is its
            // square term, b its linear term, and coef[9] its constant.
            const double a = coef[0] * u[0] * u[0] + coef[1] * u[1] * u[1] + coef[2] * u[2] * u[2] +
                             coef[3] * u[0] * u[1] + coef[4] * u[0] * u[2] + coef[5] * u[1] * u[2];
            const double b = coef[6] * u[0] + coef[7] * u[1] + coef[8] * u[2];
            const double disc = b * b - 4.0 * a * coef[9];
            // An assertion rather than an expectation: it leaves the test before the square root
            // of a negative number can be taken.
            ASSERT_GT(disc, 0.0) << "every view of this table meets the Earth";
            // The smaller root is the near side of the Earth. For the first state looking along z,
            // a = 1, b = -14000 and the constant is 8319368.5, so t is about 621.863 and the point
            // lies 6378.137 km from the centre. The other root, about 13378.137, is the far side.
            const double t = (-b - std::sqrt(disc)) / (2.0 * a);
            double ground[3];
            for (int j = 0; j < 3; ++j) {
                // Summing down column j of the rows applies the transpose, which takes the view
                // from the sensor frame back to the Earth's.
                ground[j] =
                    s.pos[j] + t * (rows[0][j] * u[0] + rows[1][j] * u[1] + rows[2][j] * u[2]);
            }

            double ref_lat, ref_lon, ref_h;
            // The height comes back in metres, so the limit of 5.0 below means five metres.
            reference_earth().Reverse(ground[0] * kMetresPerKm, ground[1] * kMetresPerKm,
                                      ground[2] * kMetresPerKm, ref_lat, ref_lon, ref_h);
            const auto where = [&] {
                return ::testing::Message()
                       << "position (" << s.pos[0] << ", " << s.pos[1] << ", " << s.pos[2]
                       << "), view (" << view[0] << ", " << view[1] << ", " << view[2] << ")";
            };
            // The ground point is on the ellipsoid ...
            EXPECT_NEAR(ref_h, 0.0, 5.0) << where();
            // ... at the returned geodetic latitude and longitude, to float
            // precision.
            EXPECT_NEAR(lat, ref_lat, 1e-5) << where();
            // Meridians converge at the poles, so a metre of ground error there becomes a large
            // longitude error. Elsewhere the longitude limit is looser than the latitude one
            // because floats between 128 and 180 are about 1.5e-5 apart.
            if (std::fabs(ref_lat) < 89.9) {
                EXPECT_NEAR(longitude_difference(lon, ref_lon), 0.0, 2e-5) << where();
            }
        }
    }
#endif
}
