// The words of a refusal of nav_tle_parse.  See tle.h.
//
// The field and its columns come from the parser (nav_tle_field_name, the
// fault's columns), the reason from nav_tle_status_text; what is added here
// is what a reader needs to find the fault in the line: the text in those
// columns, the length of a line of the wrong length, the digit a checksum
// should have been.
#include "geonav_frontend/tle.h"

#include <cstdio>

namespace geonav_frontend {

namespace {

constexpr std::size_t kTleLineLength = 69;

// 'text', its characters outside printable ASCII as \xNN.
std::string quoted(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The checksum a line's first 68 characters give: their digits, a minus sign counting 1,
// modulo 10.
int checksum_of(std::string_view line)
{
    int sum = 0;
    for (std::size_t k = 0; k < line.size() && k + 1 < kTleLineLength; ++k) {
        if (line[k] >= '0' && line[k] <= '9') sum += line[k] - '0';
        if (line[k] == '-') sum += 1;
    }
    return sum % 10;
}

// Columns first..last (from 1) of a line, as far as it reaches.
std::string_view columns(std::string_view line, int first, int last)
{
    if (first < 1 || static_cast<std::size_t>(first) > line.size() || last < first) return {};
    return line.substr(static_cast<std::size_t>(first - 1),
                       static_cast<std::size_t>(last - first + 1));
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string tle_fault_message(std::string_view line1, std::string_view line2, int status,
                              const geonav_tle_fault &fault)
{
    if (status == NAV_TLE_SATELLITE_MISMATCH) {
        return "line1 and line2 are of different satellites (" +
               std::string(trimmed(columns(line1, 3, 7))) + " and " +
               std::string(trimmed(columns(line2, 3, 7))) + ")";
    }
    const int at = fault.line == 2 ? 2 : 1;
    const std::string_view line = at == 1 ? line1 : line2;
    const std::string label = "line" + std::to_string(at);
    const std::string number = std::to_string(at);
    if (status == NAV_TLE_LENGTH || status == NAV_TLE_LINE_NUMBER) {
        const std::string why = status == NAV_TLE_LENGTH
                                    ? "it has " + std::to_string(line.size()) + " characters"
                                    : "column 1 holds " + quoted(columns(line, 1, 1));
        return label + " is not line " + number + " of a TLE (69 characters starting with '" +
               number + " '): " + why + ": " + quoted(line);
    }
    if (status == NAV_TLE_CHECKSUM) {
        return label + " fails its checksum (last digit " + quoted(columns(line, 69, 69)) +
               ", the line's digits give " + std::to_string(checksum_of(line)) + ")";
    }
    const std::string name = nav_tle_field_name(fault.field);
    const char *article = name.find_first_of("aeiou") == 0 ? "an " : "a ";
    const std::string where =
        fault.first_column == fault.last_column
            ? "column " + std::to_string(fault.first_column)
            : "columns " + std::to_string(fault.first_column) + "-" +
                  std::to_string(fault.last_column);
    return label + " has " + article + name + " of " +
           quoted(columns(line, fault.first_column, fault.last_column)) + " in " + where + ": " +
           nav_tle_status_text(status);
}

}  // namespace geonav_frontend
