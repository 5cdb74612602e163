// filenv finds references with a one-pass scan; this test holds it to the
// rule it replaces, the ECMAScript search for ".*\$(\w+).*" over each
// component, on many short random components (short enough for the
// standard library's recursive matcher).
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

// Expands one component by the rule as first written: a match replaces the
// component by the variable's value (or by itself when the variable is not
// set); no match gives "/" and the component.
std::string expand_by_regex(const std::string &component)
{
    static const std::regex reference(".*\\$(\\w+).*", std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(component, match, reference)) {
        return "/" + component;
    }
    const char *value = std::getenv(match[1].str().c_str());
    return value != nullptr ? std::string(value) : component;
}

// Random components over the characters that matter to the rule: the dollar
// sign, word characters, the line terminators, other punctuation, a NUL and
// a byte outside ASCII.
std::string random_component(std::mt19937 &generator)
{
    static const char kAlphabet[] = {'$',  '$', 'A', 'B', 'x', '_', '1',  '\n',
                                     '\r', '.', '{', '}', '-', ' ', '\0', '\xe9'};
    const unsigned length = generator() % 13;
    std::string component;
    for (unsigned i = 0; i < length; ++i) {
        component.push_back(kAlphabet[generator() % sizeof kAlphabet]);
    }
    return component;
}

class RegexEquivalence : public ::testing::Test {
protected:
    // A, B and A_1 are set; x, B1 and others are not.
    void SetUp() override
    {
        setenv("A", "/value-of-A", 1);
        setenv("B", "", 1);
        setenv("A_1", "/value-of-A_1", 1);
        unsetenv("x");
    }
    void TearDown() override
    {
        unsetenv("A");
        unsetenv("B");
        unsetenv("A_1");
    }
};

TEST_F(RegexEquivalence, RandomComponentsExpandAsTheSearchDoes)
{
    std::mt19937 generator(20261220);
    for (int i = 0; i < 200000; ++i) {
        const std::string component = random_component(generator);
        ASSERT_EQ(filenv(component), expand_by_regex(component))
            << "component of " << component.size() << " bytes: \"" << component << "\"";
    }
}

// The cases where the line terminators decide which reference counts.
TEST_F(RegexEquivalence, TheFirstLineWithAReferenceCounts)
{
    const char *const kCases[] = {"$x\n$A",   "$A\n$x", "a\r$A", "$\n$A_1",
                                  "$A$x\r$B", "\n",     "$A\n",  "\r\n$A$A_1"};
    for (const char *text : kCases) {
        const std::string component(text);
        EXPECT_EQ(filenv(component), expand_by_regex(component)) << component;
    }
}

}  // namespace
