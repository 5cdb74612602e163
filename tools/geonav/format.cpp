// Number formatting of the geonav command-line tool.  See format.h.
#include "format.h"

#include <charconv>
#include <cmath>

namespace geonav_cli {

void append_fixed(std::string &out, double value, int decimals)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The largest double has 309 integer digits; with the decimals and the sign this is enough.
    char buffer[340];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const char *begin = buffer;
    if (*begin == '-') {
        bool all_zero = true;
        for (const char *p = begin + 1; p != result.ptr; ++p) {
            if (*p != '0' && *p != '.') all_zero = false;
        }
        if (all_zero) ++begin;
    }
    out.append(begin, static_cast<std::size_t>(result.ptr - begin));
}

double compass_azimuth(float azimuth)
{
    const double value = static_cast<double>(azimuth);
    return value < 0.0 ? value + 360.0 : value;
}

std::string join_fixed(std::initializer_list<double> values, int decimals)
{
    std::string out;
    for (double value : values) {
        if (!out.empty()) out += ' ';
        append_fixed(out, value, decimals);
    }
    return out;
}

}  // namespace geonav_cli
