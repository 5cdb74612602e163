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
// Word characters follow the global locale in force at the time of the
// call.  Any length is safe: the expansion makes one pass over the path.  The
// environment is read with getenv, without a lock.  No exception is caught:
// errors of the standard library (memory, length) pass to the caller.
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
