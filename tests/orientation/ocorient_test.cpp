// Orbit-frame orientation in flat form: oceuler and ocorient_.
#include <array>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

using Mat = std::array<float, 9>;
using Vec = std::array<float, 3>;
using Coef = std::array<float, 10>;

// 1/(1 - f)^2 for f = 1/298.257: the ellipsoid X^2 + Y^2 + g Z^2 = re^2.
constexpr double kInverseAxisRatioSq = 1.006739501819473;
// Equatorial radius, km.
constexpr double kEquatorialRadius = 6378.137;

// M(i, j) of a flat matrix in column order.
float column_order(const Mat &m, int i, int j) { return m[i + 3 * j]; }

// The nearer root of the coefficients' quadratic for a sensor-frame direction u.
double nearer_root(const Coef &c, const double u[3])
{
    const double alpha = c[0] * u[0] * u[0] + c[1] * u[1] * u[1] + c[2] * u[2] * u[2] +
                         c[3] * u[0] * u[1] + c[4] * u[0] * u[2] + c[5] * u[1] * u[2];
    const double beta = c[6] * u[0] + c[7] * u[1] + c[8] * u[2];
    const double gamma = c[9];
    return (-beta - std::sqrt(beta * beta - 4.0 * alpha * gamma)) / (2.0 * alpha);
}

// The size of coefficient k for a position p: 1 for the quadratic terms,
// 2|p| for the linear terms, |p|^2 for the constant.
double coefficient_scale(int k, const std::array<float, 3> &p)
{
    const double r = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    if (k < 6) return 1.0;
    if (k < 9) return 2.0 * r;
    return r * r;
}

}  // namespace

// ---------------------------------------------------------------------------
// oceuler
// ---------------------------------------------------------------------------

TEST(Oceuler, ZeroAnglesGiveTheIdentityWithPositiveZeros)
{
    const float angles[3] = {0, 0, 0};
    Mat m;
    oceuler(angles, m.data());
    for (int k = 0; k < 9; ++k) {
        const bool diagonal = k % 4 == 0;
        EXPECT_EQ(m[k], diagonal ? 1.0f : 0.0f) << "element " << k;
        EXPECT_FALSE(std::signbit(m[k])) << "element " << k;
    }
}

struct EulerCase {
    Vec angles;
    Mat rows;  // row order
    float tolerance;
};

TEST(Oceuler, KnownMatrices)
{
    // clang-format off
    const EulerCase cases[] = {
        // All three angles: composition order x * (y * z).
        {{10, 20, 30},
         {0.8137977f, 0.4698463f, -0.3420202f, -0.4409696f, 0.8825641f, 0.1631759f, 0.3785223f,
          0.0180283f, 0.9254165f},
         1e-7f},
        // One angle at a time: the sign of each sine.
        {{90, 0, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0}, 1e-7f},
        {{0, 90, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}, 1e-7f},
        {{0, 0, 90}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, 1e-7f},
        {{0, 0, -30}, {0.8660254f, -0.5f, 0, 0.5f, 0.8660254f, 0, 0, 0, 1}, 1e-7f},
        {{180, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}, 1e-7f},
    };
    // clang-format on
    for (const auto &c : cases) {
        Mat m;
        oceuler(c.angles.data(), m.data());
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(m[k], c.rows[k], c.tolerance)
                << "angles (" << c.angles[0] << ", " << c.angles[1] << ", " << c.angles[2]
                << ") element " << k;
        }
    }
}

TEST(Oceuler, IsOrthonormalWithDeterminantOne)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int trial = 0; trial < 100; ++trial) {
        const float angles[3] = {angle(rng), angle(rng), angle(rng)};
        Mat m;
        oceuler(angles, m.data());
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double d = 0;
                for (int k = 0; k < 3; ++k) d += double(m[3 * i + k]) * m[3 * j + k];
                EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-6) << "trial " << trial;
            }
        }
        const double det = double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
                           double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
                           double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
        EXPECT_NEAR(det, 1.0, 1e-6) << "trial " << trial;
    }
}

// ---------------------------------------------------------------------------
// ocorient_
// ---------------------------------------------------------------------------

struct OrientCase {
    const char *name;
    Vec pos, vel, angles;
    Mat orient_column_order;
    Coef coef;
    double nadir_root;  // nearer root for u = (0, 0, 1); 0 when not checked
};

// clang-format off
const OrientCase kOrientCases[] = {
    {"equator, flying east",
     {7000, 0, 0}, {0, 7.5, 0}, {0, 0, 0},
     {0, 0, -1, 1, 0, 0, 0, -1, 0},
     {1, 1.0067395f, 1, 0, 0, 0, 0, 0, -14000, 8319368.5f},
     621.863},
    // With no velocity, v' = we x p lies along +y: the same frame.
    {"equator, at rest",
     {7000, 0, 0}, {0, 0, 0}, {0, 0, 0},
     {0, 0, -1, 1, 0, 0, 0, -1, 0},
     {1, 1.0067395f, 1, 0, 0, 0, 0, 0, -14000, 8319368.5f},
     621.863},
    {"over the pole",
     {0, 0, 7000}, {7.5, 0, 0}, {0, 0, 0},
     {1, 0, 0, 0, -1, 0, 0, 0, -1},
     {1, 1, 1.0067395f, 0, 0, 0, 0, 0, -14094.353f, 8649604},
     643.248},
    // Northward over the equator: the Earth's rotation tilts x east.
    {"equator, flying north",
     {7000, 0, 0}, {0, 0, 7.5}, {0, 0, 0},
     {0, 0, -1, 0.0679027f, 0.9976919f, 0, 0.9976919f, -0.0679027f, 0},
     {1.0067084f, 1.0000311f, 1, -0.00091315f, 0, 0, 0, 0, -14000, 8319368.5f},
     621.863},
    // Turning the sensor by 90 degrees about z: sensor x is orbit y, sensor
    // y is orbit -x.
    {"yawed by 90 degrees",
     {7000, 0, 0}, {0, 7.5, 0}, {0, 0, 90},
     {0, 0, -1, 0, -1, 0, -1, 0, 0},
     {1.0067395f, 1, 1, 0, 0, 0, 0, 0, -14000, 8319368.5f},
     0},
};
// clang-format on

TEST(Ocorient, KnownStates)
{
    for (const auto &c : kOrientCases) {
        Mat m;
        Coef coef;
        ocorient_(c.pos.data(), c.vel.data(), c.angles.data(), m.data(), coef.data());
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(m[k], c.orient_column_order[k], 3e-7) << c.name << " matrix index " << k;
        }
        for (int k = 0; k < 10; ++k) {
            const double tolerance =
                2e-7 * std::fmax(coefficient_scale(k, c.pos), std::fabs(c.coef[k]));
            EXPECT_NEAR(coef[k], c.coef[k], tolerance) << c.name << " coefficient " << k;
        }
        if (c.nadir_root != 0) {
            const double nadir[3] = {0, 0, 1};
            EXPECT_NEAR(nearer_root(coef, nadir), c.nadir_root, 1e-3) << c.name;
        }
    }
}

TEST(Ocorient, NoVelocityOverThePoleGivesNaNButAFiniteLastCoefficient)
{
    const float pos[3] = {0, 0, 7000};
    const float vel[3] = {0, 0, 0};
    const float angles[3] = {0, 0, 0};
    Mat m;
    Coef coef;
    ocorient_(pos, vel, angles, m.data(), coef.data());
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isnan(m[k])) << "matrix index " << k;
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isnan(coef[k])) << "coefficient " << k;
    EXPECT_EQ(coef[9], 8649604.0f);
}

// For general states: M is orthonormal; with zero angles its first row is
// the direction of flight relative to the Earth, its second is normal to
// it, and its third points down; and the coefficients put p + t M^T u on
// the ellipsoid for the nearer root t.
TEST(Ocorient, GeneralStatesSatisfyTheFrameAndEllipsoidRelations)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> height(300.0, 20000.0);
    std::uniform_real_distribution<float> angle(-5.0f, 5.0f);
    constexpr double kRotationRate = 7.29211585494e-05;

    for (int trial = 0; trial < 200; ++trial) {
        // A position in a random direction and a velocity roughly normal to it.
        double dir[3] = {unit(rng), unit(rng), unit(rng)};
        const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        const double r = kEquatorialRadius + height(rng);
        Vec pos, vel;
        for (int k = 0; k < 3; ++k) pos[k] = static_cast<float>(dir[k] / len * r);
        double side[3] = {unit(rng), unit(rng), unit(rng)};
        const double along = (side[0] * dir[0] + side[1] * dir[1] + side[2] * dir[2]) / len;
        for (int k = 0; k < 3; ++k) side[k] -= along * dir[k] / len;
        const double side_len =
            std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        for (int k = 0; k < 3; ++k) vel[k] = static_cast<float>(7.5 * side[k] / side_len);

        const bool level = trial % 2 == 0;
        const Vec angles = level ? Vec{0, 0, 0} : Vec{angle(rng), angle(rng), angle(rng)};

        Mat m;
        Coef coef;
        ocorient_(pos.data(), vel.data(), angles.data(), m.data(), coef.data());

        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double d = 0;
                for (int k = 0; k < 3; ++k)
                    d += double(column_order(m, i, k)) * column_order(m, j, k);
                ASSERT_NEAR(d, i == j ? 1.0 : 0.0, 2e-6) << "trial " << trial;
            }
        }

        if (level) {
            const double rel_vel[3] = {vel[0] - pos[1] * kRotationRate,
                                       vel[1] + pos[0] * kRotationRate, vel[2]};
            double x_dot_v = 0, y_dot_v = 0, z_dot_p = 0;
            for (int k = 0; k < 3; ++k) {
                x_dot_v += column_order(m, 0, k) * rel_vel[k];
                y_dot_v += column_order(m, 1, k) * rel_vel[k];
                z_dot_p += column_order(m, 2, k) * double(pos[k]);
            }
            EXPECT_GT(x_dot_v, 0.0) << "trial " << trial;
            EXPECT_NEAR(y_dot_v, 0.0, 1e-5) << "trial " << trial;
            // Geodetic nadir: within about 0.2 degrees of the centre direction.
            EXPECT_LT(z_dot_p / r, -0.99999) << "trial " << trial;
        }

        // The sensor's z axis is within about 7 degrees of nadir; a direction
        // within 4 degrees of it meets the Earth from any of these heights.
        const double spread = 0.2 * 6357.0 / r;
        double u[3] = {spread * unit(rng), spread * unit(rng), 1.0};
        const double t = nearer_root(coef, u);
        ASSERT_TRUE(std::isfinite(t)) << "trial " << trial;
        double ground[3];
        for (int j = 0; j < 3; ++j) {
            ground[j] = pos[j];
            for (int i = 0; i < 3; ++i) ground[j] += t * column_order(m, i, j) * u[i];
        }
        const double radius_sq = ground[0] * ground[0] + ground[1] * ground[1] +
                                 kInverseAxisRatioSq * ground[2] * ground[2];
        EXPECT_NEAR(std::sqrt(radius_sq), kEquatorialRadius, 0.02) << "trial " << trial;
    }
}
