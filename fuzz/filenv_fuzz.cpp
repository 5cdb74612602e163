// libFuzzer target: environment-variable path expansion (filenv, filenv_).
//
// Input layout:
//   byte 0          which of the variables ROOT, S, A, B are set (bits 0-3);
//                   the others are unset
//   then, for each variable that is set, in that order:
//     one byte      the length L of its value (taken modulo 64)
//     L bytes       the value (NUL bytes become '/', since an environment
//                   value cannot hold one)
//   the rest        the path, NUL bytes included
//
// Every expansion is checked against a model of the rules written without
// regular expressions: the path is split at every "/"; a component holding
// a reference (a '$' followed by a word character) is replaced whole by the
// variable's value, or kept as written when the variable is not set; any
// other component contributes "/" and itself.  The reference that counts is
// found as the search finds it: '.' does not match a line terminator ('\n'
// or '\r'), so the first line of the component that holds a reference is
// the one searched, and within it the greedy leading ".*" picks the last
// '$' that a word character follows.
//
// filenv_ is checked against filenv for the text before the first NUL, with
// an output buffer of exactly the expanded length plus its NUL on the heap
// (so that one byte too many is an overflow the sanitizer reports), and once
// more with the output over the input.  filenv_bounded and filenv_fortran are
// checked the same way with buffers of exactly the capacity they are told,
// too small, exact and roomy: the length returned, what fits written whole,
// what does not fit leaving an empty path (blanks for Fortran), and the
// Fortran input read only within its length, with no NUL after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "geonav.h"

namespace {

const char *const kNames[] = {"ROOT", "S", "A", "B"};
constexpr std::size_t kValueLengthModulus = 64;

[[noreturn]] void fail(const char *what, const std::string &path, const std::string &got,
                       const std::string &expected)
{
    std::fprintf(stderr,
                 "filenv fuzz: %s\n  path (%zu bytes)\n  got      (%zu bytes): %s\n"
                 "  expected (%zu bytes): %s\n",
                 what, path.size(), got.size(), got.c_str(), expected.size(), expected.c_str());
    std::abort();
}

// A word character as the regular expression's \w takes it in the "C"
// locale: letters, digits and the underscore, ASCII only.
bool is_word(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The variable name a component refers to; false when it holds no
// reference.
bool referenced_name(const std::string &component, std::string &name)
{
    std::size_t line_start = 0;
    while (true) {
        std::size_t line_end = line_start;
        while (line_end < component.size() && !is_line_end(component[line_end])) ++line_end;
        for (std::size_t i = line_end; i-- > line_start;) {
            if (component[i] == '$' && i + 1 < line_end && is_word(component[i + 1])) {
                std::size_t end = i + 1;
                while (end < line_end && is_word(component[end])) ++end;
                name = component.substr(i + 1, end - i - 1);
                return true;
            }
        }
        if (line_end == component.size()) return false;
        line_start = line_end + 1;
    }
}

std::string model_expansion(const std::string &path)
{
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string component = path.substr(start, end - start);
        std::string name;
        if (referenced_name(component, name)) {
            const char *value = std::getenv(name.c_str());
            result += value != nullptr ? std::string(value) : component;
        } else {
            result += '/';
            result += component;
        }
        if (slash == std::string::npos) return result;
        start = slash + 1;
    }
}

// Sets the four variables from the head of the input; returns the path.
std::string set_environment(const std::uint8_t *data, std::size_t size)
{
    std::size_t pos = 0;
    const std::uint8_t mask = size > 0 ? data[pos++] : 0;
    for (std::size_t v = 0; v < 4; ++v) {
        if ((mask & (1u << v)) == 0) {
            unsetenv(kNames[v]);
            continue;
        }
        std::size_t length = pos < size ? data[pos++] % kValueLengthModulus : 0;
        if (length > size - pos) length = size - pos;
        std::string value(reinterpret_cast<const char *>(data + pos), length);
        for (char &c : value) {
            if (c == '\0') c = '/';
        }
        pos += length;
        setenv(kNames[v], value.c_str(), 1);
    }
    return std::string(reinterpret_cast<const char *>(data + pos), size - pos);
}

void check_character_arrays(const std::string &path)
{
    const std::string c_path(path.c_str());  // up to the first NUL
    const std::string expected = filenv(c_path);

    std::vector<char> output(expected.size() + 1, '\x7f');
    filenv_(c_path.c_str(), output.data());
    if (std::string(output.data(), expected.size()) != expected || output.back() != '\0') {
        fail("filenv_ differs from filenv", c_path, output.data(), expected);
    }

    std::vector<char> shared(std::max(c_path.size(), expected.size()) + 1, '\x7f');
    std::memcpy(shared.data(), c_path.c_str(), c_path.size() + 1);
    filenv_(shared.data(), shared.data());
    if (std::string(shared.data()) != expected) {
        fail("filenv_ with the output over the input differs", c_path, shared.data(), expected);
    }
}

// The first two members of a Fortran C descriptor, as filenv_fortran reads
// them.
struct FortranCharacter {
    void *base_addr;
    std::size_t elem_len;
};

void check_bounded(const std::string &path)
{
    const std::string c_path(path.c_str());
    const std::string expected = filenv(c_path);
    const int needed = static_cast<int>(expected.size());
    for (int capacity : {0, 1, needed, needed + 1, needed + 7}) {
        // Exactly `capacity` bytes on the heap: a write past them is reported.
        std::vector<char> output(static_cast<std::size_t>(capacity));
        const int got =
            filenv_bounded(c_path.c_str(), output.empty() ? nullptr : output.data(), capacity);
        if (got != needed) fail("filenv_bounded returned another length", c_path, "", expected);
        if (capacity == 0) continue;
        const std::string written(output.data());
        if (needed < capacity ? written != expected : !written.empty()) {
            fail("filenv_bounded wrote a wrong or cut path", c_path, written, expected);
        }
    }

    // The Fortran entry: the input without a NUL, trailing blanks dropped.
    std::string fortran_path = c_path;
    while (!fortran_path.empty() && fortran_path.back() == ' ') fortran_path.pop_back();
    const std::string fortran_expected = filenv(fortran_path);
    const std::size_t fortran_needed = fortran_expected.size();
    std::vector<char> input(c_path.begin(), c_path.end());  // no NUL after it
    for (std::size_t capacity : {std::size_t{0}, fortran_needed, fortran_needed + 3,
                                 fortran_needed > 0 ? fortran_needed - 1 : 0}) {
        std::vector<char> output(capacity, '\x7f');
        FortranCharacter in{input.empty() ? nullptr : input.data(), input.size()};
        FortranCharacter out{output.empty() ? nullptr : output.data(), output.size()};
        int length = -2;
        filenv_fortran(&in, &out, &length);
        if (length != static_cast<int>(fortran_needed)) {
            fail("filenv_fortran returned another length", fortran_path, "", fortran_expected);
        }
        const std::string want =
            fortran_needed <= capacity
                ? fortran_expected + std::string(capacity - fortran_needed, ' ')
                : std::string(capacity, ' ');
        if (std::string(output.begin(), output.end()) != want) {
            fail("filenv_fortran wrote a wrong or cut path", fortran_path,
                 std::string(output.begin(), output.end()), want);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = set_environment(data, size);

    const std::string got = filenv(path);
    const std::string expected = model_expansion(path);
    if (got != expected) fail("filenv differs from the model", path, got, expected);

    check_character_arrays(path);
    check_bounded(path);

    static bool null_checked = false;
    if (!null_checked) {
        null_checked = true;
        char untouched[2] = {'x', '\0'};
        try {
            filenv_(nullptr, untouched);
            fail("filenv_ accepted a null input", "", untouched, "std::logic_error");
        } catch (const std::logic_error &) {}
        if (untouched[0] != 'x') fail("filenv_ wrote after a null input", "", untouched, "x");
    }
    return 0;
}
