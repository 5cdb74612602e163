// Agreement between routines that compute the same quantity by different
// paths: the flat and row-pointer orientation builders, the two viewing
// zenith routines, and the two attitude matrices that are transposes of
// each other.
#include <array>
#include <cmath>

#include <gsl/gsl_matrix.h>
#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using Vec = std::array<float, 3>;

// Positions are in kilometres and velocities in kilometres per second, in the frame that turns
// with the Earth. Attitude angles are kept apart so that each test can pair a state with its own.
struct State {
    const char *name;
    Vec pos, vel;
};

// clang-format off
const State kStates[] = {
    {"equator, flying east", {7000, 0, 0}, {0, 7.5, 0}},
    {"equator, flying north", {7000, 0, 0}, {0, 0, 7.5}},
    {"over the pole", {0, 0, 7000}, {7.5, 0, 0}},
    {"inclined orbit", {-2500.5f, 4100.25f, 5200.75f}, {1.2f, -5.1f, 5.3f}},
    {"southern descending", {3300.0f, -1500.0f, -6000.0f}, {-6.1f, 1.0f, -3.2f}},
    {"geostationary", {42164.0f, 100.0f, -50.0f}, {0.0f, 3.07f, 0.01f}},
};
// clang-format on

// Attitude angles with at most one non-zero: there the two attitude
// matrices are the same rotation.
const Vec kSingleAngles[] = {{0, 0, 0}, {12, 0, 0}, {0, -7, 0}, {0, 0, 25}, {-30, 0, 0}};

// Widening the first factor of each product makes the whole sum double, so the tolerance built
// from it carries no float rounding.
double length(const Vec &v)
{
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

using test_support::azimuth_difference;

// The form the row-pointer routines take: ptr[i] addresses row i of the same object. A copied
// RowMatrix would still point into the rows of its source, so each test fills a local one in place
// and never copies it.
struct RowMatrix {
    float rows[3][3];
    float *ptr[3] = {rows[0], rows[1], rows[2]};
};

}  // namespace

TEST(OcorientAgainstNavGdOrient, SameFrameAndCoefficientsForOneAngle)
{
    for (const auto &s : kStates) {
        for (const auto &angles : kSingleAngles) {
            float flat[9];
            float coef_flat[10];
            ocorient_(s.pos.data(), s.vel.data(), angles.data(), flat, coef_flat);

            RowMatrix m;
            float coef_rows[10];
            nav_gd_orient(s.pos.data(), s.vel.data(), angles.data(), m.ptr, coef_rows);

            // The lambda runs only when an expectation fails, since gtest evaluates the streamed
            // text on failure alone.
            const auto where = [&] {
                return ::testing::Message() << s.name << ", angles (" << angles[0] << ", "
                                            << angles[1] << ", " << angles[2] << ")";
            };
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    // The flat matrix is stored column by column, the other row by row: M(0, 2) is
                    // flat[6] but rows[0][2].
                    EXPECT_NEAR(flat[i + 3 * j], m.rows[i][j], 1e-6)
                        << where() << ", M(" << i << ", " << j << ")";
                }
            }
            const double r = length(s.pos);
            // The quadratic coefficients are of order one whatever the orbit, so a fixed tolerance
            // fits them.
            for (int k = 0; k < 6; ++k) {
                EXPECT_NEAR(coef_flat[k], coef_rows[k], 1e-6) << where() << ", coefficient " << k;
            }
            // The linear coefficients grow as twice the distance from the Earth's centre, so their
            // tolerance grows too: 0.014 at 7000 km, about 0.084 at the geostationary state.
            for (int k = 6; k < 9; ++k) {
                EXPECT_NEAR(coef_flat[k], coef_rows[k], 2e-6 * r)
                    << where() << ", coefficient " << k;
            }
            // The constant term uses the same single-precision squares in both.
            EXPECT_EQ(coef_flat[9], coef_rows[9]) << where();
        }
    }
}

TEST(GetZenazAgainstNavGetGeonav, SameSensorAnglesAtTheGroundPoint)
{
    // Directions in the sensor frame, with z towards the ground. From the geostationary state the
    // Earth's edge is only about 8.7 degrees off the centre, while a view of (0.3, 0, 1) leans
    // 16.7 degrees, so just the straight-down view is compared there.
    const Vec views[] = {{0, 0, 1},         {0.3f, 0, 1},     {0, -0.4f, 1},
                         {0.25f, 0.25f, 1}, {-0.5f, 0.1f, 1}, {0.05f, -0.6f, 1}};
    // The call needs a sun direction, but the solar angles it yields are not compared.
    const float sun[3] = {0.6f, -0.3f, 0.74f};
    for (const auto &s : kStates) {
        RowMatrix m;
        float coef[10];
        const float angles[3] = {0, 0, 0};
        nav_gd_orient(s.pos.data(), s.vel.data(), angles, m.ptr, coef);
        for (const auto &view : views) {
            float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
            nav_get_geonav(sun, s.pos.data(), view.data(), coef, m.ptr, &lon, &lat, &solar_zenith,
                           &solar_azimuth, &sensor_zenith, &sensor_azimuth);
            if (std::isnan(lat)) continue;  // the view misses the Earth from this height
            // Exactly on the polar axis nav_get_geonav has no east and no zenith.
            if (std::fabs(lat) == 90.0f) continue;

            float zenith, azimuth;
            // This routine gets no view vector: it must recover the angles from the satellite
            // position and the ground point just computed.
            get_zenaz(s.pos.data(), lon, lat, &zenith, &azimuth);
            const auto where = [&] {
                return ::testing::Message()
                       << s.name << ", view (" << view[0] << ", " << view[1] << ", " << view[2]
                       << "), ground " << lat << " N " << lon << " E";
            };
            EXPECT_NEAR(zenith, sensor_zenith, 3e-3) << where();
            // Close to the zenith a tiny change of direction swings the azimuth widely: at 1
            // degree the error is magnified about 57 times.
            if (sensor_zenith > 1.0f) {
                EXPECT_NEAR(azimuth_difference(azimuth, sensor_azimuth), 0.0, 3e-3) << where();
            }
        }
    }
}

TEST(ComputeEulerSequenceAgainstEuler, IsTheTransposeOfTheAttitudeMatrix)
{
    const Vec angle_sets[] = {{0, 0, 0},    {10, 20, 30}, {-45, 30, 170},
                              {89, -60, 5}, {0, 0, 90},   {-120, 75, -33}};
    // One matrix serves all angle sets, each call overwriting it. The loop uses EXPECT, which does
    // not return on failure, so the release below is still reached.
    gsl_matrix *dcm = gsl_matrix_alloc(3, 3);
    for (const auto &angles : angle_sets) {
        RowMatrix a;
        euler(angles.data(), a.ptr);
        computeEulerSequence(angles.data(), dcm);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Element (0, 1) here is checked against row 1, column 0 there. The all-zero set
                // cannot reveal swapped indices, because the identity is its own transpose; the
                // other sets can.
                EXPECT_NEAR(gsl_matrix_get(dcm, i, j), a.rows[j][i], 1e-6)
                    << "angles (" << angles[0] << ", " << angles[1] << ", " << angles[2]
                    << "), element (" << i << ", " << j << ")";
            }
        }
    }
    gsl_matrix_free(dcm);
}
