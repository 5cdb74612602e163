// Paths of any length: filenv works on strings and may only fail with the
// standard library's exceptions (memory, length), never with a crash.  A
// processing program can be handed a corrupt path of any size, and the
// expansion runs in whatever thread, with whatever stack, the caller has.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

const char *const kVariable = "GEONAV_LONG_PATHS_ROOT";

class LongPaths : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(setenv(kVariable, "/opt/data", 1), 0); }
    void TearDown() override { unsetenv(kVariable); }
};

// From the longest path the system takes up to a megabyte in one component.
const std::size_t kLengths[] = {4096, 65536, 1u << 20};

// Compared without printing: a failure message of a megabyte helps no one.
void expect_expansion(const std::string &path, const std::string &expected)
{
    const std::string got = filenv(path);
    EXPECT_TRUE(got == expected) << "a path of " << path.size() << " bytes expands to "
                                 << got.size() << " bytes beginning '" << got.substr(0, 40)
                                 << "', expected " << expected.size() << " bytes beginning '"
                                 << expected.substr(0, 40) << "'";
}

TEST_F(LongPaths, OneLongComponentWithoutReference)
{
    for (std::size_t length : kLengths) {
        const std::string component(length, 'a');
        expect_expansion(component, "/" + component);
    }
}

TEST_F(LongPaths, OneLongComponentAfterAReference)
{
    for (std::size_t length : kLengths) {
        const std::string tail(length, 'b');
        expect_expansion(std::string("$") + kVariable + "/" + tail, "/opt/data/" + tail);
        // A component with a reference is replaced whole, however long; the
        // '.' ends the name.
        expect_expansion(tail + "$" + kVariable + "." + tail, "/opt/data");
    }
}

TEST_F(LongPaths, ManyComponents)
{
    std::string path = std::string("$") + kVariable;
    std::string expected = "/opt/data";
    for (int i = 0; i < 100000; ++i) {
        path += "/c";
        expected += "/c";
    }
    expect_expansion(path, expected);

    std::vector<char> output(expected.size() + 1);
    filenv_(path.c_str(), output.data());
    EXPECT_TRUE(std::string(output.data()) == expected) << "filenv_ differs from filenv";
}

}  // namespace
