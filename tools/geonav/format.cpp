// Number formatting of the geonav command-line tool.  See format.h.
#include "format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "geonav_frontend/sun.h"

namespace geonav_cli {

// Turns numbers into the text the tool prints, the same for every caller. Each value goes through
// append_fixed, which deals with NaN, infinities and a sign left on zero; azimuths take a detour
// through append_azimuth, which decides the wrap on the printed digits. join_location and
// location_columns walk the same table of outputs, so values and column names stay in step. No
// state is kept between calls.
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
    // to_chars ignores the locale and writes no terminator, so the text's end is known only from
    // result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const char *begin = buffer;
    // The sign is judged on the rounded digits: at 4 decimals -0.00004 gives "-0.0000" and loses
    // it, -0.00006 gives "-0.0001" and keeps it.
    if (*begin == '-') {
        bool all_zero = true;
        for (const char *p = begin + 1; p != result.ptr; ++p) {
            if (*p != '0' && *p != '.') all_zero = false;
        }
        if (all_zero) ++begin;
    }
    out.append(begin, static_cast<std::size_t>(result.ptr - begin));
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

void append_azimuth(std::string &out, double azimuth, int decimals)
{
    std::string text;
    append_fixed(text, azimuth, decimals);
    // Reading the text back catches values that only rounding brings to 360: 359.99996 at 4
    // decimals prints "360.0000" and becomes "0.0000", while at 5 decimals it stays.
    if (std::strtod(text.c_str(), nullptr) == 360.0) {
        text.clear();
        append_fixed(text, 0.0, decimals);
    }
    out += text;
}

std::string join_zenith_azimuth(double zenith, double azimuth, int decimals)
{
    std::string out;
    append_fixed(out, zenith, decimals);
    out += ' ';
    append_azimuth(out, azimuth, decimals);
    return out;
}

std::string join_location(const std::array<float, geonav_frontend::kOutputCount> &values,
                          int decimals, char separator)
{
    std::string out;
    for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
        if (v > 0) out += separator;
        if (geonav_frontend::kLocationOutputs[v].azimuth) {
            append_azimuth(out, geonav_frontend::compass_azimuth(values[v]), decimals);
        } else {
            append_fixed(out, static_cast<double>(values[v]), decimals);
        }
    }
    return out;
}

std::string location_columns(char separator)
{
    std::string out;
    for (const geonav_frontend::OutputVariable &variable : geonav_frontend::kLocationOutputs) {
        if (!out.empty()) out += separator;
        out += variable.name;
    }
    return out;
}

}  // namespace geonav_cli
