// Bit-for-bit comparison of floating-point results: NaN equals NaN of the
// same payload, and -0 differs from +0, as the library's results are
// compared to the last bit.
#ifndef GEONAV_TESTS_SUPPORT_BIT_COMPARE_H
#define GEONAV_TESTS_SUPPORT_BIT_COMPARE_H

#include <cstdint>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

namespace test_support {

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

// Success when actual[k] and expected[k] have the same bits for every
// k < n; otherwise a message naming the first element that differs.
template <typename T>
::testing::AssertionResult same_bits(const T *actual, const T *expected, int n)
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

template <typename T>
::testing::AssertionResult same_bits(T actual, T expected)
{
    return same_bits(&actual, &expected, 1);
}

}  // namespace test_support

#endif
