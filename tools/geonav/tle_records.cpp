// The tle command: the states of a two-line element set at the times of the records, through
// the library's SGP4/SDP4 (nav_sgp4_propagate_jd for TEME, nav_sgp4_line_states for the
// Earth-fixed frame).
//
// The element set is read once, from a file or from --lines, and its refusals are worded by
// the front-end layer as the Python package words them; each record then gives one state, or
// an error line of its own (a time SGP4 fails at, a time too far from the epoch).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format.h"
#include "geonav.h"
#include "geonav_constants.h"
#include "geonav_frontend/tle.h"
#include "input_limits.h"
#include "records.h"

namespace geonav_cli {

namespace {

using geonav::kSecondsPerDay;
constexpr std::size_t kOrientationFields = 3;
// A TLE file holds one set: two lines and a name; anything much longer is not one.
constexpr long kLargestTleFile = 64 * 1024;

// A line without its trailing blanks and carriage return.
std::string_view without_trailing_blanks(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view without_leading_blanks(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

// The orbit of two lines, or TleError with the fault (its line, 1 or 2, and the message).
TleOrbit orbit_of(std::string_view first, std::string_view second, std::string name)
{
    const std::string line1(without_trailing_blanks(first)), line2(without_trailing_blanks(second));
    geonav_tle tle;
    geonav_tle_fault fault;
    const int status = nav_tle_parse(line1.c_str(), line2.c_str(), 0, &tle, &fault);
    if (status != NAV_TLE_OK) {
        throw TleError(fault.line == 2 ? 2 : 1,
                       geonav_frontend::tle_fault_message(line1, line2, status, fault));
    }
    TleOrbit orbit;
    orbit.name = std::move(name);
    orbit.epoch = Instant{tle.epoch_year, static_cast<int>(std::floor(tle.epoch_day)),
                          tle.epoch_jd_frac * kSecondsPerDay};
    const int init = nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &orbit.sat);
    if (init != NAV_SGP4_OK) {
        throw TleError(0, std::string("the element set gives no orbit: ") +
                              nav_sgp4_status_text(init) + " (SGP4 error " +
                              std::to_string(init) + ")");
    }
    return orbit;
}

// "expected 1 field (TIME) or 4 (with DUT1 XP YP), got N" in the time form of field 1.
[[noreturn]] void fail_count(std::size_t time_fields, std::size_t got, bool teme)
{
    const char *layout = time_fields == 1 ? "TIME" : "YEAR DOY SECONDS";
    std::string message = "expected " + std::to_string(time_fields) +
                          (time_fields == 1 ? " field (" : " fields (") + layout + ")";
    if (teme) {
        message += " with --teme";
    } else {
        message += " or " + std::to_string(time_fields + kOrientationFields) +
                   " (with DUT1 XP YP)";
    }
    throw LineError(message + ", got " + std::to_string(got));
}

}  // namespace

TleError::TleError(int line, const std::string &message)
    : std::runtime_error(message), line_(line)
{
}

TleOrbit tle_from_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k == text.size() || text[k] == ';' || text[k] == '\n') {
            lines.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    }
    if (lines.size() != 2) {
        throw TleError(0, "expected the two lines of a TLE, \"LINE1;LINE2\", got " +
                              std::to_string(lines.size()) +
                              (lines.size() == 1 ? " line" : " lines"));
    }
    return orbit_of(without_leading_blanks(lines[0]), without_leading_blanks(lines[1]), "");
}

TleOrbit tle_from_file(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw TleError(0, path + ": cannot read: " + std::strerror(errno));
    }
    std::string text;
    char buffer[4096];
    std::size_t got;
    bool too_long = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (text.size() > static_cast<std::size_t>(kLargestTleFile)) {
            too_long = true;
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) throw TleError(0, path + ": cannot read: " + std::strerror(error));
    if (too_long) {
        throw TleError(0, path + ": longer than " + std::to_string(kLargestTleFile / 1024) +
                              " KiB: not a file of one element set");
    }
    // The lines that are not blank, with their numbers in the file.
    std::vector<std::pair<int, std::string_view>> lines;
    std::string_view rest = text;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view line =
            without_trailing_blanks(rest.substr(0, end == std::string_view::npos ? rest.size() : end));
        if (!without_leading_blanks(line).empty()) lines.emplace_back(number, line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string name;
    std::size_t first = 0;
    if (lines.size() == 3) {
        name = std::string(without_leading_blanks(lines[0].second));
        first = 1;
    }
    if (lines.size() - first != 2) {
        throw TleError(0, path + ": holds " + std::to_string(lines.size()) +
                              " lines that are not blank; a TLE file holds one element set, "
                              "its two lines, optionally after a name line");
    }
    try {
        return orbit_of(without_leading_blanks(lines[first].second),
                        without_leading_blanks(lines[first + 1].second), name);
    } catch (const TleError &fault) {
        if (fault.line() == 0) throw TleError(0, path + ": " + fault.what());
        throw TleError(fault.line(), path + ":" +
                                         std::to_string(lines[first + fault.line() - 1].first) +
                                         ": " + fault.what());
    }
}

std::string tle_record(const TleOrbit &orbit, std::string_view record, bool teme,
                       const EarthOrientation &orientation, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    const std::size_t time_fields = time_field_count(fields, 0);
    const std::size_t count = fields.size();
    if (count != time_fields && (teme || count != time_fields + kOrientationFields)) {
        fail_count(time_fields, count, teme);
    }
    std::size_t used = 0;
    const Instant instant = parse_instant(fields, 0, used);
    EarthOrientation at = orientation;
    if (count == used + kOrientationFields) {
        read_orientation_fields(fields, used, at.dut1, at.xp, at.yp);
    }

    // The two-part Julian date of the instant (midnight, a half day number exact in double,
    // and the fraction of the day), as the package hands its times to the same routines.
    const double midnight = static_cast<double>(jd(instant.year, 1, instant.day_of_year)) - 0.5;
    const double fraction = instant.seconds / kSecondsPerDay;
    const double days = (midnight - orbit.sat.epoch_jd) + (fraction - orbit.sat.epoch_jd_frac);
    if (std::fabs(days) > geonav::kTleLargestDays) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", std::fabs(days));
        const std::string reason =
            std::string(text) + " days from the TLE's epoch " + format_instant(orbit.epoch) +
            ", beyond the " + std::to_string(static_cast<int>(geonav::kTleLargestDays)) +
            " days SGP4 is used for here; take an element set of a nearer epoch";
        if (used == 1) throw LineError(1, "time", reason);
        throw LineError(1, static_cast<int>(used), "time", reason);
    }
    double pos[1][3], vel[1][3];
    const int status =
        teme ? nav_sgp4_propagate_jd(&orbit.sat, midnight, fraction, pos[0], vel[0])
             : nav_sgp4_line_states(&orbit.sat, &midnight, &fraction, 1, at.dut1, at.xp, at.yp,
                                    pos, vel, nullptr);
    if (status != NAV_SGP4_OK) {
        throw LineError(std::string("SGP4 fails at this time: ") + nav_sgp4_status_text(status) +
                        " (SGP4 error " + std::to_string(status) + ")");
    }
    return join_fixed({pos[0][0], pos[0][1], pos[0][2]}, precision) + ' ' +
           join_fixed({vel[0][0], vel[0][1], vel[0][2]}, precision + kVelocityExtraDecimals);
}

}  // namespace geonav_cli
