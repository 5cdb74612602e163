// Path expansion into a buffer of known size: what fits is written with its NUL, what does not
// fit leaves an empty path, and not one byte lands past the capacity.
#include "geonav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 40-character value: "$GEONAV_BOUNDED_LONG/x" expands to 42 characters.
const char kLong[] = "/a/forty/character/value/for/the/tests/z";
static_assert(sizeof kLong - 1 == 40, "the cases count on 40 characters");

class BoundedPathExpansion : public ::testing::Test {
protected:
    void SetUp() override { setenv("GEONAV_BOUNDED_LONG", kLong, 1); }
    void TearDown() override { unsetenv("GEONAV_BOUNDED_LONG"); }
};

constexpr char kGuard = '#';  // fills the bytes at and after the capacity

TEST_F(BoundedPathExpansion, WritesWhatFitsAndNothingPastTheCapacity)
{
    const std::string expansion = std::string(kLong) + "/x";  // 42 characters
    // clang-format off
    const struct {
        const char *input;
        int capacity;
        int returned;
        std::string written;  // the text before the NUL
    } cases[] = {
        {"$GEONAV_BOUNDED_LONG/x", 43, 42, expansion},  // exactly room for the NUL
        {"$GEONAV_BOUNDED_LONG/x", 100, 42, expansion},
        {"$GEONAV_BOUNDED_LONG/x", 42, 42, ""},         // one byte short: nothing cut
        {"$GEONAV_BOUNDED_LONG/x", 16, 42, ""},
        {"$GEONAV_BOUNDED_LONG/x", 1, 42, ""},
        {"data/file", 11, 10, "/data/file"},
        {"", 2, 1, "/"},
        {"", 1, 1, ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::vector<char> buffer(static_cast<std::size_t>(c.capacity) + 16, kGuard);
        EXPECT_EQ(filenv_bounded(c.input, buffer.data(), c.capacity), c.returned)
            << c.input << " into " << c.capacity;
        EXPECT_EQ(std::string(buffer.data()), c.written) << c.input << " into " << c.capacity;
        for (std::size_t k = static_cast<std::size_t>(c.capacity); k < buffer.size(); ++k) {
            ASSERT_EQ(buffer[k], kGuard) << "byte " << k << " written, capacity " << c.capacity;
        }
    }
}

TEST_F(BoundedPathExpansion, NoCapacityOrNoInputWritesNothing)
{
    char buffer[8] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(filenv_bounded("$GEONAV_BOUNDED_LONG/x", buffer, 0), 42);
    EXPECT_EQ(filenv_bounded("$GEONAV_BOUNDED_LONG/x", nullptr, 0), 42);  // asks the length
    EXPECT_EQ(filenv_bounded("data", buffer, -5), 5);
    EXPECT_EQ(filenv_bounded(nullptr, buffer, 8), -1);
    for (char c : buffer) EXPECT_EQ(c, kGuard);
}

TEST_F(BoundedPathExpansion, TheOutputMayBeTheInputBuffer)
{
    char buffer[64] = "$GEONAV_BOUNDED_LONG/x";
    EXPECT_EQ(filenv_bounded(buffer, buffer, sizeof buffer), 42);
    EXPECT_STREQ(buffer, (std::string(kLong) + "/x").c_str());
}

}  // namespace
