// Helpers shared by the tests: bit-for-bit comparison of floating-point
// results, the difference of two azimuths, and a uniform sampler that draws
// the same numbers with every standard library.
#ifndef GEONAV_TESTS_SUPPORT_TEST_SUPPORT_H
#define GEONAV_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace test_support {

// ---------------------------------------------------------------------------
// Bits.  The library's results are compared to the last bit: NaN equals NaN
// of the same payload, and -0 differs from +0.
// ---------------------------------------------------------------------------

inline std::uint32_t bits_of(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Whether two values have the same bits.
template <typename T> bool same_bits(T a, T b) { return bits_of(a) == bits_of(b); }

// Success when actual[k] and expected[k] have the same bits for every
// k < n; otherwise a message naming the first element that differs.
template <typename T>::testing::AssertionResult same_bits(const T *actual, const T *expected, int n)
{
    for (int k = 0; k < n; ++k) {
        if (bits_of(actual[k]) != bits_of(expected[k])) {
            std::ostringstream out;
            out.precision(17);
            out << "element " << k << ": " << actual[k] << " where " << expected[k]
                << " was expected (bits 0x" << std::hex << bits_of(actual[k]) << " vs 0x"
                << bits_of(expected[k]) << ")";
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

// One failure for each of the n elements whose bits differ.
inline void expect_same_bits(const float *actual, const float *expected, int n, const char *what)
{
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(bits_of(actual[k]), bits_of(expected[k]))
            << what << " element " << k << ": " << actual[k] << " vs " << expected[k];
    }
}

// ---------------------------------------------------------------------------
// Angles.
// ---------------------------------------------------------------------------

// Difference of two azimuths, degrees, folded into -180..180.
inline double azimuth_difference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// ---------------------------------------------------------------------------
// Sampling.
// ---------------------------------------------------------------------------

// Uniform doubles from a fixed-seed generator, mapped here rather than by a
// std distribution so that every standard library draws the same numbers.
class Uniform {
public:
    explicit Uniform(std::uint32_t seed) : gen_(seed) {}
    double operator()(double lo, double hi)
    {
        const double unit = static_cast<double>(gen_()) / 4294967296.0;  // [0, 1)
        return lo + (hi - lo) * unit;
    }

private:
    std::mt19937 gen_;
};

}  // namespace test_support

#endif
