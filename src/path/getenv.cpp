// Expansion of environment-variable references in file paths.
#include "geonav.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A component that holds a reference: any text, a dollar sign, one or more
// word characters (group 1), any text.  The greedy leading ".*" makes group 1
// the name after the last dollar sign that is followed by a word character.
const char *const kReferencePattern = ".*\\$(\\w+).*";

}  // namespace

// Expands environment-variable references in a path.
//
// Given:    path  a path of bytes; components are separated by "/"
// Returned: the expanded path
//
// The path is split at every "/" with token compression off, so adjacent,
// leading and trailing separators give empty components.  Each component,
// in order, contributes to the result:
//   - a component holding a reference ($NAME) is replaced whole by the value
//     of NAME, with nothing in front of it; text around the reference is
//     dropped, and with two references the last one counts;
//   - a reference to a variable that is not set keeps the component as
//     written, again with nothing in front, so "$NOPE/x" stays "$NOPE/x" and
//     an open of the result fails on a name that shows what was missing;
//   - any other component is appended as "/" followed by the component.
// So "$ROOT/a" gives "<value>/a", "/usr/x" gives "//usr/x", "a/b" gives
// "/a/b" and the empty path gives "/".
//
// The expression is compiled once per call and reused for every component,
// so it follows the global locale in force at the time of the call.  The
// environment is read with getenv, without a lock.  No exception is caught:
// errors of the standard library (memory, length) pass to the caller.
std::string filenv(const std::string &path)
{
    std::vector<std::string> components;
    boost::algorithm::split(components, path, boost::algorithm::is_any_of("/"),
                            boost::algorithm::token_compress_off);

    const std::regex reference(kReferencePattern, std::regex::ECMAScript);

    std::string result;
    for (const std::string &component : components) {
        std::smatch match;
        if (std::regex_search(component, match, reference)) {
            const std::string name = match[1].str();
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

// filenv for NUL-terminated character arrays, by reference for Fortran.
//
// Given:    input   NUL-terminated path
// Returned: output  the expanded path and its terminating NUL, in the
//                   caller's buffer
//
// The input is copied into a string before anything is written, so output
// may be the same buffer as input.  No length is passed or checked: the
// caller sizes output for the whole expanded path and its NUL.  A null input
// throws std::logic_error, as building a string from a null pointer does, and
// leaves output untouched; other standard-library errors pass through.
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
