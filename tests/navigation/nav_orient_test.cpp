// The attitude matrix, the row-pointer transpose, and the orientation matrix
// with the ellipsoid coefficients of one spacecraft state.
#include <cmath>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

// A 3x3 float matrix with the row pointers the interface takes.
struct RowMatrix {
    float rows[3][3] = {};
    float *ptr[3] = {rows[0], rows[1], rows[2]};
};

// cos(90 degrees) in double, rounded to float: not 0.
constexpr float kCos90 = 6.123234e-17f;

// ---------------------------------------------------------------------------
// euler
// ---------------------------------------------------------------------------

struct EulerCase {
    float angles[3];
    float expected[3][3];
    float tolerance;  // 0: exact
    const char *what;
};

// clang-format off
const EulerCase kEulerCases[] = {
    {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, "no rotation"},
    {{0, 0, 90}, {{kCos90, 1, 0}, {-1, kCos90, 0}, {0, 0, 1}}, 0, "quarter turn about z"},
    {{90, 0, 0}, {{1, 0, 0}, {0, kCos90, 1}, {0, -1, kCos90}}, 0, "quarter turn about x"},
    {{0, 90, 0}, {{kCos90, 0, -1}, {0, 1, 0}, {1, 0, kCos90}}, 0, "quarter turn about y"},
    // (Rz Ry) Rx: differs from the other two compositions of the library.
    {{10, 20, 30},
     {{0.8137977f, 0.5438381f, -0.2048741f},
      {-0.4698463f, 0.8231729f, 0.3187958f},
      {0.3420202f, -0.1631759f, 0.9254166f}},
     1e-7f,
     "three angles"},
};
// clang-format on

TEST(Euler, KnownMatrices)
{
    for (const auto &c : kEulerCases) {
        RowMatrix a;
        euler(c.angles, a.ptr);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (c.tolerance == 0.0f) {
                    EXPECT_EQ(a.rows[i][j], c.expected[i][j])
                        << "(" << i << ", " << j << "): " << c.what;
                } else {
                    EXPECT_NEAR(a.rows[i][j], c.expected[i][j], c.tolerance)
                        << "(" << i << ", " << j << "): " << c.what;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// transpose
// ---------------------------------------------------------------------------

TEST(Transpose, MovesEachElementAcrossTheDiagonal)
{
    RowMatrix m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.rows[i][j] = static_cast<float>(10 * i + j);
        }
    }
    RowMatrix t;
    transpose(m.ptr, t.ptr);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(t.rows[j][i], m.rows[i][j]) << i << ", " << j;
        }
    }
}

TEST(Transpose, OfTheAttitudeMatrixIsItsInverse)
{
    const float angles[3] = {10, 20, 30};
    RowMatrix a;
    euler(angles, a.ptr);
    RowMatrix t;
    transpose(a.ptr, t.ptr);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += double(a.rows[i][k]) * t.rows[k][j];
            }
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 3e-7) << i << ", " << j;
        }
    }
}

// ---------------------------------------------------------------------------
// nav_gd_orient
// ---------------------------------------------------------------------------

struct OrientCase {
    float pos[3], vel[3], angles[3];
    float m[3][3];
    float coef[10];
    float tolerance;     // relative, for M and the coefficients; 0: exact
    double nearer_root;  // km, of the quadratic for the view (0, 0, 1); 0: not checked
    const char *what;
};

// clang-format off
const OrientCase kOrientCases[] = {
    {{7000, 0, 0}, {0, 7.5f, 0}, {0, 0, 0},
     {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
     {1, 1.0067395f, 1, 0, 0, 0, 0, 0, -14000, 8319368.5f},
     0, 621.863, "over the equator, flying east"},
    {{7000, 0, 0}, {0, 0, 0}, {0, 0, 0},
     {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
     {1, 1.0067395f, 1, 0, 0, 0, 0, 0, -14000, 8319368.5f},
     0, 621.863, "at rest: the Earth's turning alone gives the direction"},
    {{7000, 0, 0}, {0, 0, 7.5f}, {0, 0, 0},
     {{0, 0.0679027f, 0.9976919f}, {0, 0.9976919f, -0.0679027f}, {-1, 0, 0}},
     {1.0067084f, 1.0000311f, 1, -0.00091315f, 0, 0, 0, 0, -14000, 8319368.5f},
     1e-6f, 621.863, "flying north: x turned 3.89 degrees east by the Earth's turning"},
    {{0, 0, 7000}, {7.5f, 0, 0}, {0, 0, 0},
     {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
     {1, 1, 1.0067395f, 0, 0, 0, 0, 0, -14094.353f, 8649604},
     0, 643.248, "over the north pole"},
    // M = A O with the attitude matrix of (10, 20, 30) and the O of the
    // first case: columns (-A(:,2), A(:,0), -A(:,1)).
    {{7000, 0, 0}, {0, 7.5f, 0}, {10, 20, 30},
     {{0.2048741f, 0.8137977f, -0.5438381f},
      {-0.3187958f, -0.4698463f, -0.8231729f},
      {-0.9254166f, 0.3420202f, 0.1631759f}},
     {1.0019933f, 1.0045668f, 1.0001794f, 0.0060342f, -0.0011961f, -0.0018105f,
      2868.2374f, -4463.1412f, -12955.832f, 8319368.5f},
     2e-6f, 0, "attitude applied on the sensor side"},
};
// clang-format on

void expect_close(float actual, float expected, float tolerance, const char *what, const char *name,
                  int index)
{
    if (tolerance == 0.0f) {
        EXPECT_EQ(actual, expected) << name << " " << index << ": " << what;
    } else {
        EXPECT_NEAR(actual, expected, tolerance * std::fmax(1.0f, std::fabs(expected)))
            << name << " " << index << ": " << what;
    }
}

// Nearer root of alpha t^2 + beta t + gamma for the view u = (0, 0, 1).
double nearer_root_straight_down(const float coef[10])
{
    const double alpha = coef[2];
    const double beta = coef[8];
    const double gamma = coef[9];
    return (-beta - std::sqrt(beta * beta - 4.0 * alpha * gamma)) / (2.0 * alpha);
}

TEST(NavGdOrient, KnownStates)
{
    for (const auto &c : kOrientCases) {
        RowMatrix m;
        float coef[10];
        nav_gd_orient(c.pos, c.vel, c.angles, m.ptr, coef);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                expect_close(m.rows[i][j], c.m[i][j], c.tolerance, c.what, "M", 3 * i + j);
            }
        }
        for (int i = 0; i < 10; ++i) {
            expect_close(coef[i], c.coef[i], c.tolerance, c.what, "coef", i);
        }
        if (c.nearer_root != 0.0) {
            EXPECT_NEAR(nearer_root_straight_down(coef), c.nearer_root, 1e-3) << c.what;
        }
    }
}

TEST(NavGdOrient, CrossTermsOfTheEquatorialStateAreNegativeZero)
{
    const float pos[3] = {7000, 0, 0};
    const float vel[3] = {0, 7.5f, 0};
    const float angles[3] = {0, 0, 0};
    RowMatrix m;
    float coef[10];
    nav_gd_orient(pos, vel, angles, m.ptr, coef);
    // 2 ((M(0,2) k) M(1,2)) = 2 ((+0 k) (-1)) and 2 ((M(1,2) k) M(2,2)) = 2 ((-k) (+0)).
    EXPECT_TRUE(std::signbit(coef[3]));
    EXPECT_TRUE(std::signbit(coef[5]));
    EXPECT_FALSE(std::signbit(coef[4]));
}

// The coefficients describe the ellipsoid seen along the sensor axes: the
// nearer root for each axis direction reaches a point on X^2 + Y^2 +
// Z^2 / (1 - f)^2 = re^2.
TEST(NavGdOrient, RootsReachTheEllipsoid)
{
    const float pos[3] = {-3100.5f, 5200.25f, 3900.75f};
    const float vel[3] = {-5.1f, -1.2f, 5.4f};
    const float angles[3] = {-3.5f, 2.25f, 4.0f};
    RowMatrix m;
    float coef[10];
    nav_gd_orient(pos, vel, angles, m.ptr, coef);

    const double views[][3] = {{0, 0, 1}, {0.3, -0.2, 0.9}, {-0.4, 0.1, 0.8}};
    for (const auto &u : views) {
        const double alpha = coef[0] * u[0] * u[0] + coef[1] * u[1] * u[1] + coef[2] * u[2] * u[2] +
                             coef[3] * u[0] * u[1] + coef[4] * u[0] * u[2] + coef[5] * u[1] * u[2];
        const double beta = coef[6] * u[0] + coef[7] * u[1] + coef[8] * u[2];
        const double t = (-beta - std::sqrt(beta * beta - 4.0 * alpha * coef[9])) / (2.0 * alpha);
        ASSERT_GT(t, 0.0);
        double g[3];
        for (int j = 0; j < 3; ++j) {
            g[j] = pos[j] + t * (m.rows[0][j] * u[0] + m.rows[1][j] * u[1] + m.rows[2][j] * u[2]);
        }
        const double b = 6378.137 * (1.0 - 1.0 / 298.257);
        const double level =
            (g[0] * g[0] + g[1] * g[1]) / (6378.137 * 6378.137) + g[2] * g[2] / (b * b);
        EXPECT_NEAR(level, 1.0, 2e-6) << u[0] << " " << u[1] << " " << u[2];
    }
}

// M is orthonormal, its third row points near the geodetic nadir and its
// first row along the flight direction over the turning Earth.
TEST(NavGdOrient, FrameWithoutAttitudeIsNadirAndFlight)
{
    const float pos[3] = {4100.0f, -2900.0f, 5100.0f};
    const float vel[3] = {2.0f, 6.9f, -1.3f};
    const float angles[3] = {0, 0, 0};
    RowMatrix m;
    float coef[10];
    nav_gd_orient(pos, vel, angles, m.ptr, coef);

    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double d = 0.0;
            for (int k = 0; k < 3; ++k) {
                d += double(m.rows[i][k]) * m.rows[j][k];
            }
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-6) << i << ", " << j;
        }
    }
    // Velocity over the ground: v + w x p.
    const double w = 7.29211585494e-05;
    const double vg[3] = {vel[0] - pos[1] * w, vel[1] + pos[0] * w, vel[2]};
    // x is perpendicular to z and has the flight direction's sign; y has none of it.
    double along_x = 0.0;
    double along_y = 0.0;
    for (int k = 0; k < 3; ++k) {
        along_x += m.rows[0][k] * vg[k];
        along_y += m.rows[1][k] * vg[k];
    }
    EXPECT_GT(along_x, 0.0);
    EXPECT_NEAR(along_y, 0.0, 1e-5);
    // z points down, along the ellipsoid normal rather than to the centre:
    // in the north it dips further south than the geocentric direction.
    const double r =
        std::sqrt(double(pos[0]) * pos[0] + double(pos[1]) * pos[1] + double(pos[2]) * pos[2]);
    double down = 0.0;
    for (int k = 0; k < 3; ++k) {
        down -= m.rows[2][k] * pos[k] / r;
    }
    EXPECT_GT(down, 0.99998);
    EXPECT_LT(down, 1.0);
    EXPECT_LT(m.rows[2][2], -pos[2] / r);
}

TEST(NavGdOrient, DegenerateStatesGiveNonFiniteFrames)
{
    struct Degenerate {
        float pos[3], vel[3];
        float slot9;
        const char *what;
    };
    // clang-format off
    const Degenerate cases[] = {
        {{0, 0, 7000}, {0, 0, 0}, 8649604.0f, "at rest over the pole: no flight direction"},
        {{0, 0, 7000}, {0, 0, -7.5f}, 8649604.0f, "falling straight down onto the pole"},
        {{0, 0, 0}, {0, 7.5f, 0}, -40680632.0f, "position at the centre"},
    };
    // clang-format on
    const float angles[3] = {1, 2, 3};
    for (const auto &c : cases) {
        RowMatrix m;
        float coef[10];
        nav_gd_orient(c.pos, c.vel, angles, m.ptr, coef);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_FALSE(std::isfinite(m.rows[i][j])) << i << ", " << j << ": " << c.what;
            }
        }
        for (int i = 0; i < 9; ++i) {
            EXPECT_FALSE(std::isfinite(coef[i])) << "slot " << i << ": " << c.what;
        }
        EXPECT_EQ(coef[9], c.slot9) << c.what;
    }
}

}  // namespace
