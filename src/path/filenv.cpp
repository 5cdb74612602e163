// Expansion of environment-variable references in file paths.
#include "geonav.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cstdlib>
#include <cstring>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The reference a component holds, found as an ECMAScript search for
// ".*\$(\w+).*" finds it: any text, a dollar sign, one or more word
// characters (the name), any text.
//
// The search takes the first start from which a match exists, and "."
// matches neither line feed nor carriage return, so the match lies in the
// first line of the component that holds a dollar sign followed by a word
// character; the greedy leading ".*" then makes the name the whole run of
// word characters after the last such dollar sign in that line.  Word
// characters are the letters and digits of the global locale, and the
// underscore.
//
// A scan rather than std::regex_search: the standard library's matcher
// recurses once per character, so a long component (tens of kilobytes on a
// main thread, far less on a thread with a small stack) overflowed the stack
// and crashed the caller.  This scan gives the same name in one pass.
class ReferenceFinder {
public:
    ReferenceFinder() : ctype_(std::use_facet<std::ctype<char>>(std::locale())) {}

    // Stores the name and returns true when the component holds a reference.
    bool find(const std::string &component, std::string &name) const
    {
        const std::size_t size = component.size();
        std::size_t line_start = 0;
        while (line_start <= size) {
            std::size_t line_end = component.find_first_of("\n\r", line_start);
            if (line_end == std::string::npos) {
                line_end = size;
            }
            for (std::size_t k = line_end; k > line_start; --k) {
                const std::size_t dollar = k - 1;
                if (component[dollar] == '$' && k < line_end && is_word(component[k])) {
                    std::size_t name_end = k;
                    while (name_end < line_end && is_word(component[name_end])) {
                        ++name_end;
                    }
                    name.assign(component, k, name_end - k);
                    return true;
                }
            }
            line_start = line_end + 1;
        }
        return false;
    }

private:
    bool is_word(char c) const { return c == '_' || ctype_.is(std::ctype_base::alnum, c); }

    const std::ctype<char> &ctype_;
};

}  // namespace

// Expands environment-variable references in a path (the contract, with the
// rule for several references in a component, is in geonav.h).
//
// The path is split at every "/" with token compression off, so that
// adjacent, leading and trailing separators give empty components; the
// finder is built once per call, with the global locale in force then.
std::string filenv(const std::string &path)
{
    std::vector<std::string> components;
    boost::algorithm::split(components, path, boost::algorithm::is_any_of("/"),
                            boost::algorithm::token_compress_off);

    const ReferenceFinder references;

    std::string result;
    std::string name;
    for (const std::string &component : components) {
        if (references.find(component, name)) {
            const char *value = std::getenv(name.c_str());
            if (value != nullptr) {
                result.append(value);
            } else {
                result.append(component);
            }
        } else {
            result.append("/");
            result.append(component);
        }
    }
    return result;
}

// filenv for NUL-terminated character arrays (the contract, with the hazard
// of its unchecked output, is in geonav.h).
//
// The input is copied into a string before anything is written, which is
// what lets output be the same buffer as input.
void filenv_(const char *input, char *output)
{
    // Checked here rather than left to the string constructor, whose handling
    // of a null pointer is not promised by the language.
    if (input == nullptr) {
        throw std::logic_error("basic_string: construction from null is not valid");
    }
    const std::string expanded = filenv(std::string(input));
    std::strcpy(output, expanded.c_str());
}
