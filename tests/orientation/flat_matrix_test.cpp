// Flat-matrix helpers: transpose3d, crossp_, matmpy, matmpy_.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using Mat = std::array<float, 9>;
using Vec = std::array<float, 3>;

// Bit patterns, so that -0 and +0 (and NaN payloads) are told apart.
using test_support::bits_of;
using test_support::expect_same_bits;

Mat random_matrix(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    Mat m;
    for (float &x : m) x = dist(rng);
    return m;
}

// 1 + 2^-23, the float just above 1, and friends: products of these are not
// representable in float, so they show where a product is rounded.
const float kOnePlusUlp = 1.0f + std::ldexp(1.0f, -23);
const float kOnePlusTwoUlp = 1.0f + std::ldexp(1.0f, -22);
const float kHalfUlp = std::ldexp(1.0f, -24);

}  // namespace

// ---------------------------------------------------------------------------
// transpose3d
// ---------------------------------------------------------------------------

TEST(Transpose3d, MovesEachElementToItsMirror)
{
    const Mat m = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    Mat t;
    transpose3d(m.data(), t.data());
    const Mat expected = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    expect_same_bits(t.data(), expected.data(), 9, "transpose");
}

TEST(Transpose3d, TwiceGivesTheInputBitForBit)
{
    // Negative zero, a NaN with a payload and a subnormal must be copied, not
    // recomputed.
    float nan_payload;
    const std::uint32_t nan_bits = 0x7fc12345u;
    std::memcpy(&nan_payload, &nan_bits, sizeof nan_payload);
    const Mat m = {-0.0f, nan_payload, 1e-40f, -3.5f,  std::numeric_limits<float>::infinity(),
                   0.1f,  7.0f,        -0.0f,  2.5e30f};
    Mat t, back;
    transpose3d(m.data(), t.data());
    transpose3d(t.data(), back.data());
    expect_same_bits(back.data(), m.data(), 9, "round trip");
}

// ---------------------------------------------------------------------------
// crossp_
// ---------------------------------------------------------------------------

struct CrossCase {
    const char *name;
    Vec a, b, expected;
};

TEST(Crossp, KnownProducts)
{
    // clang-format off
    const CrossCase cases[] = {
        {"x cross y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y cross z", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"z cross x", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"y cross x", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        // (1 + 2^-23)(1 + 2^-22) - 1 is 3 * 2^-23 + 2^-45 exactly; rounding the
        // product to float first drops the 2^-45.  A double product or a fused
        // multiply-add keeps it.
        {"product rounded before the difference",
         {0, kOnePlusUlp, 1}, {0, 1, kOnePlusTwoUlp}, {3 * std::ldexp(1.0f, -23), 0, 0}},
    };
    // clang-format on
    for (const auto &c : cases) {
        Vec out = {99, 99, 99};
        const int status = crossp_(c.a.data(), c.b.data(), out.data());
        EXPECT_EQ(status, 0) << c.name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(out[k], c.expected[k]) << c.name << " component " << k;
        }
    }
}

TEST(Crossp, VectorWithItselfIsExactlyZero)
{
    const Vec vectors[] = {{0.1f, 1e20f, -3.7f},
                           {kOnePlusUlp, kOnePlusTwoUlp, 1.0f / 3.0f},
                           {-6378.137f, 1e-30f, 42.0f}};
    for (const auto &v : vectors) {
        Vec out = {99, 99, 99};
        EXPECT_EQ(crossp_(v.data(), v.data(), out.data()), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(out[k], 0.0f) << "component " << k;
        }
    }
}

TEST(Crossp, IsAntisymmetricBitForBit)
{
    // b x a negates each difference of the same two rounded products.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    for (int trial = 0; trial < 200; ++trial) {
        const Vec a = {dist(rng), dist(rng), dist(rng)};
        const Vec b = {dist(rng), dist(rng), dist(rng)};
        Vec ab, ba;
        crossp_(a.data(), b.data(), ab.data());
        crossp_(b.data(), a.data(), ba.data());
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(ab[k], -ba[k]) << "trial " << trial << " component " << k;
        }
    }
}

// ---------------------------------------------------------------------------
// matmpy
// ---------------------------------------------------------------------------

TEST(Matmpy, IntegerProductInRowOrder)
{
    // Integer entries: every sum is exact, so any order of summation must
    // give these values; a column-order mix-up does not.
    const Mat a = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const Mat b = {2, 0, 1, -1, 3, 0, 4, -2, 5};
    const Mat expected = {12, 0, 16, 27, 3, 34, 46, 4, 57};
    Mat out;
    matmpy(a.data(), b.data(), out.data());
    expect_same_bits(out.data(), expected.data(), 9, "a*b");
}

TEST(Matmpy, IdentityTurnsNegativeZeroIntoPositiveZero)
{
    const Mat identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Mat m = {-0.0f, 2.5f, -0.0f, -1.0f, -0.0f, 1e-30f, 0.0f, -7.25f, -0.0f};
    Mat out;
    matmpy(identity.data(), m.data(), out.data());
    for (int k = 0; k < 9; ++k) {
        const float expected = m[k] == 0.0f ? 0.0f : m[k];
        EXPECT_EQ(bits_of(out[k]), bits_of(expected)) << "element " << k;
    }
}

TEST(Matmpy, SumsLeftToRightInFloatFromZero)
{
    // Row (1, 2^-24, 2^-24) times a column of ones: 1 + 2^-24 rounds back to
    // 1 twice, so the result is exactly 1.  A double accumulator, or adding
    // the two small terms first, gives 1 + 2^-23.
    const Mat a = {1, kHalfUlp, kHalfUlp, kHalfUlp, kHalfUlp, 1, 0, 0, 0};
    const Mat ones = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Mat out;
    matmpy(a.data(), ones.data(), out.data());
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    // (2^-24 + 2^-24) + 1 keeps the small terms.
    EXPECT_EQ(out[3], kOnePlusUlp);
    // 0 + 0 + 0 starts from +0.
    EXPECT_EQ(bits_of(out[6]), bits_of(0.0f));
}

// ---------------------------------------------------------------------------
// matmpy_
// ---------------------------------------------------------------------------

TEST(MatmpyColumnOrder, IntegerProductInColumnOrder)
{
    // The matrices of the row-order test, stored column by column.
    const Mat a = {1, 4, 7, 2, 5, 8, 3, 6, 10};
    const Mat b = {2, -1, 4, 0, 3, -2, 1, 0, 5};
    const Mat expected = {12, 27, 46, 0, 3, 4, 16, 34, 57};
    Mat out;
    matmpy_(a.data(), b.data(), out.data());
    expect_same_bits(out.data(), expected.data(), 9, "a*b column order");
}

TEST(MatmpyColumnOrder, EqualsRowOrderProductWithInputsSwapped)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        const Mat m1 = random_matrix(rng);
        const Mat m2 = random_matrix(rng);
        Mat column_order, swapped;
        matmpy_(m1.data(), m2.data(), column_order.data());
        matmpy(m2.data(), m1.data(), swapped.data());
        for (int k = 0; k < 9; ++k) {
            ASSERT_EQ(bits_of(column_order[k]), bits_of(swapped[k]))
                << "trial " << trial << " element " << k;
        }
    }
}

TEST(MatmpyColumnOrder, OutputMayBeEitherInput)
{
    std::mt19937 rng(13);
    for (int trial = 0; trial < 20; ++trial) {
        const Mat m1 = random_matrix(rng);
        const Mat m2 = random_matrix(rng);
        Mat expected;
        matmpy_(m1.data(), m2.data(), expected.data());

        Mat into_first = m1;
        matmpy_(into_first.data(), m2.data(), into_first.data());
        expect_same_bits(into_first.data(), expected.data(), 9, "output is m1");

        Mat into_second = m2;
        matmpy_(m1.data(), into_second.data(), into_second.data());
        expect_same_bits(into_second.data(), expected.data(), 9, "output is m2");

        Mat square = m1;
        Mat square_expected;
        matmpy_(m1.data(), m1.data(), square_expected.data());
        matmpy_(square.data(), square.data(), square.data());
        expect_same_bits(square.data(), square_expected.data(), 9, "all three the same");
    }
}
