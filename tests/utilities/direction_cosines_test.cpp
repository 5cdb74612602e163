// Direction-cosine matrices from quaternions and from attitude angles.
#include "geonav.h"

#include <gsl/gsl_matrix.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

struct MatrixFree {
    void operator()(gsl_matrix *m) const { gsl_matrix_free(m); }
};
using Matrix = std::unique_ptr<gsl_matrix, MatrixFree>;

// A matrix filled with a value no routine would write, to see what changed.
Matrix filled_matrix(size_t rows, size_t cols, double fill)
{
    Matrix m(gsl_matrix_alloc(rows, cols));
    gsl_matrix_set_all(m.get(), fill);
    return m;
}

using Rows = double[3][3];

void expect_rows_exact(const gsl_matrix *m, const Rows &expected)
{
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(gsl_matrix_get(m, i, j), expected[i][j])
                << "element (" << i << ", " << j << ")";
        }
    }
}

void expect_rows_near(const gsl_matrix *m, const Rows &expected, double tolerance)
{
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(gsl_matrix_get(m, i, j), expected[i][j], tolerance)
                << "element (" << i << ", " << j << ")";
        }
    }
}

struct QuatCase {
    const char *what;
    double quat[4];
    Rows rows;
};

// clang-format off
const QuatCase kQuatCases[] = {
    {"identity", {0, 0, 0, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"half turn about x", {1, 0, 0, 0}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
    {"half turn about y", {0, 1, 0, 0}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
    {"half turn about z", {0, 0, 1, 0}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
    {"not normalised: norm 2 gives 4 I", {0, 0, 0, 2}, {{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}},
    // A third of a turn about (1, 1, 1): x goes to y, y to z, z to x.
    {"third of a turn about (1,1,1)", {0.5, 0.5, 0.5, 0.5}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    // Opposite sign of the scalar part: the inverse turn, the transpose.
    {"inverse third of a turn", {0.5, 0.5, 0.5, -0.5}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
};
// clang-format on

TEST(ConvertQuatToCosineMatrix, KnownQuaternionsExactly)
{
    for (const auto &c : kQuatCases) {
        SCOPED_TRACE(c.what);
        Matrix dcm = filled_matrix(3, 3, std::nan(""));
        convertQuatToCosineMatrix(c.quat, dcm.get());
        expect_rows_exact(dcm.get(), c.rows);
    }
}

// A quarter turn about z, right-handed: x goes to y.
TEST(ConvertQuatToCosineMatrix, QuarterTurnIsRightHanded)
{
    const double h = std::sqrt(0.5);
    const double quat[4] = {0, 0, h, h};
    Matrix dcm = filled_matrix(3, 3, 0.0);
    convertQuatToCosineMatrix(quat, dcm.get());
    const Rows rows = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    expect_rows_near(dcm.get(), rows, 1e-15);
}

// Only the leading 3x3 block of a larger matrix is written.
TEST(ConvertQuatToCosineMatrix, LargerMatrixOutsideBlockUntouched)
{
    const double sentinel = -12345.5;
    Matrix dcm = filled_matrix(4, 5, sentinel);
    const double quat[4] = {0.5, 0.5, 0.5, 0.5};
    convertQuatToCosineMatrix(quat, dcm.get());
    expect_rows_exact(dcm.get(), kQuatCases[5].rows);
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < 5; ++j) {
            if (i < 3 && j < 3) {
                continue;
            }
            EXPECT_EQ(gsl_matrix_get(dcm.get(), i, j), sentinel)
                << "element (" << i << ", " << j << ")";
        }
    }
}

// The sine and cosine of an angle in degrees, rounded to float as the
// routine keeps them, and widened back.
double float_sin(double degrees) { return static_cast<float>(std::sin(degrees / 57.29577951)); }
double float_cos(double degrees) { return static_cast<float>(std::cos(degrees / 57.29577951)); }

TEST(ComputeEulerSequence, ZeroAnglesGiveIdentity)
{
    const float angles[3] = {0, 0, 0};
    Matrix dcm = filled_matrix(3, 3, 7.0);
    computeEulerSequence(angles, dcm.get());
    const Rows identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    expect_rows_exact(dcm.get(), identity);
}

TEST(ComputeEulerSequence, TenTwentyThirtyToSevenDecimals)
{
    const float angles[3] = {10, 20, 30};
    Matrix dcm = filled_matrix(3, 3, 0.0);
    computeEulerSequence(angles, dcm.get());
    const Rows rows = {{0.8137977, -0.4698463, 0.3420202},
                       {0.5438381, 0.8231729, -0.1631759},
                       {-0.2048741, 0.3187958, 0.9254166}};
    expect_rows_near(dcm.get(), rows, 5e-8);
}

// With one non-zero angle each element is a single float-rounded sine or
// cosine (or 0, 1), which the product must carry through unchanged; the
// signs show the direction of each elementary turn.
struct SingleAngleCase {
    const char *what;
    float angles[3];
    double degrees;
    // Rows in terms of the float-rounded sine s and cosine c of the angle.
    Rows c_part;
    Rows s_part;
    Rows constant;
};

// clang-format off
const SingleAngleCase kSingleAngleCases[] = {
    {"x", {25, 0, 0}, 25,
     {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"y", {0, 25, 0}, 25,
     {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, 0}, {-1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
    {"z", {0, 0, 25}, 25,
     {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
};
// clang-format on

TEST(ComputeEulerSequence, SingleAngleCarriesFloatTrigonometry)
{
    for (const auto &c : kSingleAngleCases) {
        SCOPED_TRACE(c.what);
        Matrix dcm = filled_matrix(3, 3, 0.0);
        computeEulerSequence(c.angles, dcm.get());
        const double s = float_sin(c.degrees);
        const double co = float_cos(c.degrees);
        for (size_t i = 0; i < 3; ++i) {
            for (size_t j = 0; j < 3; ++j) {
                const double expected = c.c_part[i][j] * co + c.s_part[i][j] * s + c.constant[i][j];
                EXPECT_EQ(gsl_matrix_get(dcm.get(), i, j), expected)
                    << "element (" << i << ", " << j << ")";
            }
        }
    }
}

TEST(ComputeEulerSequence, QuarterTurnAboutZ)
{
    const float angles[3] = {0, 0, 90};
    Matrix dcm = filled_matrix(3, 3, 0.0);
    computeEulerSequence(angles, dcm.get());
    const Rows rows = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    expect_rows_near(dcm.get(), rows, 1e-7);
}

// Whatever dcm held before, NaN included, is overwritten.
TEST(ComputeEulerSequence, OverwritesPreviousContents)
{
    const float angles[3] = {10, 20, 30};
    Matrix clean = filled_matrix(3, 3, 0.0);
    computeEulerSequence(angles, clean.get());

    for (double fill :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3.5}) {
        Matrix dirty = filled_matrix(3, 3, fill);
        computeEulerSequence(angles, dirty.get());
        EXPECT_TRUE(gsl_matrix_equal(clean.get(), dirty.get())) << "previous fill " << fill;
    }
}

}  // namespace
