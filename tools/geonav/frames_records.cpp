// The frame command: inertial states (GCRS, J2000, mean or true of date, TEME) to Earth-fixed
// ones, or back, at the Earth orientation of the options or of each record.
#include "frames_records.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "format.h"
#include "geonav.h"
#include "input_limits.h"
#include "records.h"
#include "geonav_frontend/utc_day.h"

namespace geonav_cli {

namespace {


// Reads one text record holding a state or a quaternion, with a time where one is needed, lets the
// library do the geometry and returns the result as a line of numbers. The fields are counted
// before they are parsed, because the count tells which optional ones are present. A time becomes
// a midnight and a fraction of its day, from which nav_frame_rotation builds the rotation that is
// then applied. The settings supply the Earth orientation, and nothing carries over from one
// record to the next. Bad input leaves as a LineError, with field numbers counted from 1 where
// particular fields are at fault.
constexpr std::size_t kStateFields = 6;
constexpr std::size_t kOrientationFields = 3;
constexpr std::size_t kOffsetFields = 2;

// Spells out the three accepted counts for the time layout found: 7, 10 or 12 fields with a
// one-field time, 9, 12 or 14 with YEAR DOY SECONDS.
[[noreturn]] void fail_count(std::size_t time_fields, std::size_t got)
{
    const std::size_t state = time_fields + kStateFields;
    const char *layout =
        time_fields == 1 ? "TIME X Y Z VX VY VZ" : "YEAR DOY SECONDS X Y Z VX VY VZ";
    std::string message = "expected " + std::to_string(state) + " fields (" + layout + "), " +
                          std::to_string(state + kOrientationFields) + " (with DUT1 XP YP) or " +
                          std::to_string(state + kOrientationFields + kOffsetFields) +
                          " (and DX DY), got " + std::to_string(got);
    throw LineError(message);
}

// The index counts from 0 as in the vector, the Field from 1 as in messages. The caller must have
// checked that the index exists.
double read_real(const std::vector<std::string_view> &fields, std::size_t index, const char *name,
                 double low, double high)
{
    return parse_real_in(Field{fields[index], static_cast<int>(index) + 1, name}, low, high);
}

}  // namespace

int frame_code(std::string_view name)
{
    // The position in this list is the code returned, so the order must stay that of the nav_frame
    // values: gcrs 0 up to teme 4.
    static const char *const kNames[] = {"gcrs", "j2000", "mod", "tod", "teme"};
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int k = 0; k < 5; ++k) {
        if (lower == kNames[k]) return k;
    }
    return -1;
}

std::string frame_record(std::string_view record, const FrameSettings &settings, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    // The time layout has to be settled before the count is judged, since 12 fields fit both: 1 +
    // 6 + 3 + 2 with an ISO time, 3 + 6 + 3 with YEAR DOY SECONDS.
    const std::size_t time_fields = time_field_count(fields, 0);
    const std::size_t count = fields.size();
    const std::size_t state = time_fields + kStateFields;
    if (count != state && count != state + kOrientationFields &&
        count != state + kOrientationFields + kOffsetFields) {
        fail_count(time_fields, count);
    }
    std::size_t used = 0;
    const Instant instant = parse_instant(fields, 0, used);

    double r[3], v[3];
    read_state_fields(fields, used, r, v);
    // Starts from the options; the record's own fields then overwrite them for this record only,
    // and those it leaves out keep the option's value.
    geonav_eop eop{settings.dut1, settings.xp, settings.yp, settings.dx, settings.dy};
    std::size_t at = used + kStateFields;
    if (count >= at + kOrientationFields) {
        read_orientation_fields(fields, at, eop.dut1, eop.xp, eop.yp);
        at += kOrientationFields;
    }
    // `at` has moved past DUT1 XP YP by now, so this holds only when DX DY follow them. With a
    // one-field time, 12 fields move it from 7 to 10 and 10 + 2 matches; 7 or 10 fields do not.
    if (count == at + kOffsetFields) {
        eop.dx = read_real(fields, at, "dX", -kLargestPoleOffset, kLargestPoleOffset);
        eop.dy = read_real(fields, at + 1, "dY", -kLargestPoleOffset, kLargestPoleOffset);
    }

    // The UTC instant as the library's quasi Julian date: the clock's seconds over the
    // seconds of its day (86401 on a day that ends in a leap second).
    const double midnight = static_cast<double>(jd(instant.year, 1, instant.day_of_year)) - 0.5;
    // Dividing by the day's real length keeps the fraction below 1 within a leap second: 86400.5 s
    // of an 86401 s day is still that day, where 86400 would carry it into the next.
    const double fraction = instant.seconds / geonav_frontend::utc_day_seconds(midnight);
    geonav_frame_rotation rot;
    const int status = nav_frame_rotation(settings.frame, midnight, fraction, &eop, &rot);
    // Only negative codes stop the record; other statuses go on with the rotation that was filled
    // in.
    if (status < 0) {
        const std::string reason = status == NAV_TIME_BEFORE_UTC
                                       ? "before 1960-01-01, where UTC is not defined"
                                       : "not a usable date";
        // A one-field time is reported as field 1, a split one as the range 1 to `used`, so that
        // the message points at all its parts.
        if (used == 1) throw LineError(1, "time", reason);
        throw LineError(1, static_cast<int>(used), "time", reason);
    }
    double r_out[3], v_out[3];
    if (settings.inverse) {
        nav_frame_unapply(&rot, r, v, r_out, v_out);
    } else {
        nav_frame_apply(&rot, r, v, r_out, v_out);
    }
    // Positions and velocities are joined separately because their decimals differ: at the default
    // precision, 4 for km and 7 for km/s.
    return join_fixed({r_out[0], r_out[1], r_out[2]}, precision) + ' ' +
           join_fixed({v_out[0], v_out[1], v_out[2]}, precision + kVelocityExtraDecimals);
}

int orient_reference_code(std::string_view name)
{
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The two references that are not inertial frames are tried first; any other name falls to
    // frame_code, whose -1 for an unknown name is passed on.
    if (lower == "itrs") return NAV_ATTITUDE_ITRS;
    if (lower == "orbit") return NAV_ATTITUDE_ORBIT;
    return frame_code(lower);
}

std::string orient_record(std::string_view record, const OrientSettings &settings, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    // Every reference but these two counts as inertial, which makes TIME mandatory and the
    // rotation below necessary.
    const bool inertial = settings.reference != NAV_ATTITUDE_ITRS &&
                          settings.reference != NAV_ATTITUDE_ORBIT;
    constexpr std::size_t kQuaternionFields = 4;
    const std::size_t count = fields.size();
    std::size_t time_fields = 0;
    if (inertial) {
        // Must come before time_field_count, which is pointed at the field after the quaternion:
        // with 4 fields or fewer there is none.
        if (count <= kQuaternionFields) {
            throw LineError("expected Q0 Q1 Q2 Q3 TIME (TIME as one ISO field or YEAR DOY "
                            "SECONDS): an inertial frame needs the time, got " +
                            std::to_string(count) + " fields");
        }
        time_fields = time_field_count(fields, kQuaternionFields);
    }
    if (count != kQuaternionFields + time_fields) {
        // Extra fields with an Earth-fixed or orbit reference are most likely a time, so this case
        // gets a message of its own.
        if (!inertial && count > kQuaternionFields) {
            throw LineError("expected 4 fields (Q0 Q1 Q2 Q3), got " + std::to_string(count) +
                            ": the Earth-fixed and orbit frames take no TIME");
        }
        throw LineError("expected " + std::to_string(kQuaternionFields + time_fields) +
                        (inertial ? " fields (Q0 Q1 Q2 Q3 TIME), got " : " fields (Q0 Q1 Q2 Q3), got ") +
                        std::to_string(count));
    }
    static const char *const kNames[kQuaternionFields] = {"q0", "q1", "q2", "q3"};
    double q[kQuaternionFields];
    for (std::size_t i = 0; i < kQuaternionFields; ++i) {
        // The range is wider than a unit quaternion needs, so that a component such as 1.5 gets
        // through to the norm check and its clearer message, while a grossly wrong number is
        // refused by its own name.
        q[i] = read_real(fields, i, kNames[i], -2.0, 2.0);
    }

    // Filled only for an inertial reference; otherwise it stays uninitialised and the call below
    // is given a null pointer in its place.
    geonav_frame_rotation rot;
    if (inertial) {
        std::size_t used = 0;
        const Instant instant = parse_instant(fields, kQuaternionFields, used);
        const double midnight =
            static_cast<double>(jd(instant.year, 1, instant.day_of_year)) - 0.5;
        const double fraction = instant.seconds / geonav_frontend::utc_day_seconds(midnight);
        geonav_eop eop{settings.dut1, settings.xp, settings.yp, settings.dx, settings.dy};
        const int status = nav_frame_rotation(settings.reference, midnight, fraction, &eop, &rot);
        if (status < 0) {
            const std::string reason = status == NAV_TIME_BEFORE_UTC
                                           ? "before 1960-01-01, where UTC is not defined"
                                           : "not a usable date";
            // The time follows the quaternion, so it starts at field 5; a YEAR DOY SECONDS time is
            // reported as fields 5 to 7.
            const int first = static_cast<int>(kQuaternionFields) + 1;
            if (used == 1) throw LineError(first, "time", reason);
            throw LineError(first, first + static_cast<int>(used) - 1, "time", reason);
        }
    }
    float m[3][3];
    // The library takes the matrix as three row pointers, which here all point into `m`.
    float *rows[3] = {m[0], m[1], m[2]};
    float coef[10];
    const int status =
        nav_quaternion_orient(q, settings.layout, settings.direction, settings.reference,
                              inertial ? &rot : nullptr, nullptr, settings.pos, settings.vel,
                              rows, coef);
    if (status == NAV_ATTITUDE_NOT_UNIT) {
        const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        std::string reason = "its norm ";
        // Nine decimals whatever the precision asked for, because a norm of 1.000002 would print
        // as 1.0000 at the default and seem to contradict the message.
        append_fixed(reason, norm, 9);
        reason += " is off 1 by more than 1e-6 (not a unit quaternion)";
        throw LineError(1, static_cast<int>(kQuaternionFields), "quaternion", reason);
    }
    if (status == NAV_ATTITUDE_DEGENERATE) {
        throw LineError("no orbit frame: the velocity of --vel lies along the nadir of --pos");
    }
    if (status != NAV_ATTITUDE_OK) throw LineError("the conventions were refused");
    return orient_text(rows, coef, precision);
}

std::string orient_text(const float *const orient_mat[3], const float coef[10], int precision)
{
    const int decimals = precision + kVelocityExtraDecimals;
    std::string out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!out.empty()) out += ' ';
            append_fixed(out, static_cast<double>(orient_mat[i][j]), decimals);
        }
    }
    // The nine matrix elements are already in `out`, so each coefficient can take its leading
    // space without a test.
    for (int k = 0; k < 10; ++k) {
        out += ' ';
        append_fixed(out, static_cast<double>(coef[k]), decimals);
    }
    return out;
}

}  // namespace geonav_cli
