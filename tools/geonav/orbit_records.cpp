// The ecef command: TEME states, as SGP4 gives them, to Earth-fixed ones (nav_teme_to_ecef).
#include <string>

#include "format.h"
#include "geonav.h"
#include "input_limits.h"
#include "records.h"

namespace geonav_cli {

namespace {

// Seconds in a day: the fraction of the day of a time of day.
using geonav::kSecondsPerDay;

// Fields after the time: the six of the state, then optionally the three of the Earth's
// orientation.
constexpr std::size_t kStateFields = 6;
constexpr std::size_t kOrientationFields = 3;

// "expected 7 fields (TIME X Y Z VX VY VZ) or 10 (with DUT1 XP YP), got N", in the time form
// that field 1 announces.
[[noreturn]] void fail_count(std::size_t time_fields, std::size_t got)
{
    const std::size_t state = time_fields + kStateFields;
    const char *layout =
        time_fields == 1 ? "TIME X Y Z VX VY VZ" : "YEAR DOY SECONDS X Y Z VX VY VZ";
    std::string message = "expected " + std::to_string(state) + " fields (" + layout + ") or " +
                          std::to_string(state + kOrientationFields) + " (with DUT1 XP YP), got " +
                          std::to_string(got);
    if (time_fields == 3 &&
        (got == 1 + kStateFields || got == 1 + kStateFields + kOrientationFields)) {
        message += " (field 1 is no time of the form 2024-03-20T12:00:00Z)";
    }
    throw LineError(message);
}

double read_real(const std::vector<std::string_view> &fields, std::size_t index, const char *name,
                 double low, double high)
{
    return parse_real_in(Field{fields[index], static_cast<int>(index) + 1, name}, low, high);
}

}  // namespace

void read_state_fields(const std::vector<std::string_view> &fields, std::size_t first, double r[3],
                       double v[3])
{
    static const char *const kNames[kStateFields] = {"x", "y", "z", "vx", "vy", "vz"};
    for (std::size_t i = 0; i < 3; ++i) {
        r[i] = read_real(fields, first + i, kNames[i], -kLargestDistanceKm, kLargestDistanceKm);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        v[i] = read_real(fields, first + 3 + i, kNames[3 + i], -kLargestSpeed, kLargestSpeed);
    }
}

void read_orientation_fields(const std::vector<std::string_view> &fields, std::size_t first,
                             double &dut1, double &xp, double &yp)
{
    dut1 = read_real(fields, first, "UT1-UTC", -kLargestDut1, kLargestDut1);
    xp = read_real(fields, first + 1, "x_p", -kLargestPolarMotion, kLargestPolarMotion);
    yp = read_real(fields, first + 2, "y_p", -kLargestPolarMotion, kLargestPolarMotion);
}

std::string ecef_record(std::string_view record, const EarthOrientation &orientation, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    const std::size_t time_fields = time_field_count(fields, 0);
    const std::size_t count = fields.size();
    if (count != time_fields + kStateFields &&
        count != time_fields + kStateFields + kOrientationFields) {
        fail_count(time_fields, count);
    }
    std::size_t used = 0;
    const Instant instant = parse_instant(fields, 0, used);

    double r_teme[3], v_teme[3];
    read_state_fields(fields, used, r_teme, v_teme);
    EarthOrientation at = orientation;
    if (count == used + kStateFields + kOrientationFields) {
        read_orientation_fields(fields, used + kStateFields, at.dut1, at.xp, at.yp);
    }

    // The two-part Julian date of the instant: midnight of its day (a half day number, exact in
    // double) and the fraction of the day, as nav_teme_to_ecef keeps full precision with it.
    const double midnight = static_cast<double>(jd(instant.year, 1, instant.day_of_year)) - 0.5;
    const double fraction = instant.seconds / kSecondsPerDay;
    double r_ecef[3], v_ecef[3];
    nav_teme_to_ecef(midnight, fraction, at.dut1, at.xp, at.yp, r_teme, v_teme, r_ecef, v_ecef);
    return join_fixed({r_ecef[0], r_ecef[1], r_ecef[2]}, precision) + ' ' +
           join_fixed({v_ecef[0], v_ecef[1], v_ecef[2]}, precision + kVelocityExtraDecimals);
}

}  // namespace geonav_cli
