// Expansion of environment-variable references in paths, through the
// string routine and its character-array twin.
#include "geonav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Sets the variables the cases refer to, makes sure the "unset" ones are
// unset, and puts the environment back as it was afterwards.
class PathExpansion : public ::testing::Test {
protected:
    void SetUp() override
    {
        set("ROOT", "/opt/data");
        set("S", "sub");
        set("A", "/a");
        set("B", "/b");
        set("EMPTY", "");
        set("DOLLAR", "$ROOT");
        unset("GEONAV_NOPE");
    }

    void TearDown() override
    {
        for (const auto &[name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    static std::string expand_in_separate_buffer(const std::string &path)
    {
        char output[256];
        std::memset(output, 'x', sizeof output);
        filenv_(path.c_str(), output);
        return output;
    }

    static std::string expand_in_place(const std::string &path)
    {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        std::strcpy(buffer, path.c_str());
        filenv_(buffer, buffer);
        return buffer;
    }

private:
    void save(const char *name)
    {
        if (saved_.count(name) == 0) {
            const char *old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
    }
    void set(const char *name, const char *value)
    {
        save(name);
        setenv(name, value, 1);
    }
    void unset(const char *name)
    {
        save(name);
        unsetenv(name);
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

struct PathCase {
    const char *path;
    const char *expanded;
};

const PathCase kPathCases[] = {
    {"$ROOT/common/file.dat", "/opt/data/common/file.dat"},
    {"$ROOT", "/opt/data"},
    {"$ROOT/", "/opt/data/"},
    {"/usr/share/file", "//usr/share/file"},
    {"data/file", "/data/file"},
    {"", "/"},
    {"a//b/", "/a//b/"},
    {"$ROOT/$S/x", "/opt/datasub/x"},
    {"$ROOT/pre$S.txt", "/opt/datasub"},
    {"$A$B", "/b"},
    {"${ROOT}/x", "/${ROOT}/x"},
    {"$/x", "/$/x"},
    // A dollar sign before a non-word character starts no reference.
    {"$.x/$-y", "/$.x/$-y"},
    // The match need not cover the component: "." stops at a line break.
    {"line\n$S/x", "sub/x"},
    // A variable set to the empty text contributes nothing.
    {"$EMPTY/x", "/x"},
    // A value is not expanded again.
    {"$DOLLAR/x", "$ROOT/x"},
    // Variables that are not set keep their component as written.
    {"$GEONAV_NOPE/x", "$GEONAV_NOPE/x"},
    {"$ROOT/$GEONAV_NOPE", "/opt/data$GEONAV_NOPE"},
    {"a/pre$GEONAV_NOPE.txt/b", "/apre$GEONAV_NOPE.txt/b"},
    // With two references the last counts, set or not.
    {"$GEONAV_NOPE$S/x", "sub/x"},
    {"$S$GEONAV_NOPE/x", "$S$GEONAV_NOPE/x"},
};

TEST_F(PathExpansion, StringRoutine)
{
    for (const auto &c : kPathCases) {
        EXPECT_EQ(filenv(c.path), c.expanded) << "path \"" << c.path << "\"";
    }
}

TEST_F(PathExpansion, CharacterArrays)
{
    for (const auto &c : kPathCases) {
        EXPECT_EQ(expand_in_separate_buffer(c.path), c.expanded) << "path \"" << c.path << "\"";
    }
}

// The output may be the input buffer, also when the result is longer.
TEST_F(PathExpansion, CharacterArraysInPlace)
{
    for (const auto &c : kPathCases) {
        EXPECT_EQ(expand_in_place(c.path), c.expanded) << "path \"" << c.path << "\"";
    }
}

TEST_F(PathExpansion, EnvironmentReadAtEachCall)
{
    EXPECT_EQ(filenv("$S/x"), "sub/x");
    setenv("S", "other", 1);
    EXPECT_EQ(filenv("$S/x"), "other/x");
}

TEST(PathExpansionNullInput, ThrowsLogicErrorAndLeavesOutputUntouched)
{
    char output[16];
    std::memset(output, '#', sizeof output);
    EXPECT_THROW(filenv_(nullptr, output), std::logic_error);
    for (char ch : output) {
        EXPECT_EQ(ch, '#');
    }
}

}  // namespace
