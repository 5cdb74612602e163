// The ephemeris command: Earth-fixed states at record times from an OEM or SP3 file.
//
// The file is read once (geonav_oem_read, geonav_sp3_read) and checked for what the command can
// convert: the Earth as centre, a time system of UTC, TAI, TT or GPS (nav_time_convert), an
// inertial frame of the frames routines (nav_frame_to_itrs) or an Earth-fixed one.  Each record
// time (UTC) is taken to the file's time system, interpolated as the file says in the segment
// whose records cover it (never across segments, never beyond the records), and turned into the
// Earth-fixed frame.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ephemeris.h"
#include "format.h"
#include "geonav.h"
#include "geonav_constants.h"
#include "geonav_frontend/utc_day.h"

namespace geonav_cli {

namespace {

using geonav::kSecondsPerDay;

std::string upper(std::string text)
{
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The time scale of a TIME_SYSTEM, or -1.
int scale_of(const std::string &name)
{
    const std::string n = upper(name);
    if (n == "UTC") return NAV_TIME_UTC;
    if (n == "TAI") return NAV_TIME_TAI;
    if (n == "TT") return NAV_TIME_TT;
    if (n == "GPS") return NAV_TIME_GPS;
    return -1;
}

// The nav_frame of an inertial frame's name, kEarthFixed for an Earth-fixed one, -1 otherwise.
constexpr int kEarthFixed = 100;
int frame_of(const std::string &name)
{
    const std::string n = upper(name);
    if (n == "EME2000" || n == "J2000") return NAV_FRAME_J2000;
    if (n == "GCRF" || n == "GCRS" || n == "ICRF") return NAV_FRAME_GCRS;
    if (n == "MOD") return NAV_FRAME_MOD;
    if (n == "TOD") return NAV_FRAME_TOD;
    if (n == "TEME") return NAV_FRAME_TEME;
    // ITRF and its realisations (ITRF-93, ITRF2014), ITRS, and the IGS frames of SP3 files.
    const auto starts = [&n](const char *prefix) { return n.rfind(prefix, 0) == 0; };
    if (starts("ITRF") || n == "ITRS" || starts("ITR") || starts("IGS") || starts("IGB") ||
        n == "WGS84") {
        return kEarthFixed;
    }
    return -1;
}

[[noreturn]] void refuse_value(const std::string &path, const char *keyword,
                               const std::string &value, const char *wanted)
{
    throw EphemerisError(path + ": " + keyword + ": '" + value + "' is not " + wanted);
}

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

EphemerisFile::~EphemerisFile() { release(); }

void EphemerisFile::release()
{
    geonav_oem_free(oem_);
    geonav_sp3_free(sp3_);
    oem_ = nullptr;
    sp3_ = nullptr;
}

// A check of the file read: a refusal frees it, since no destructor runs for an object whose
// constructor throws.
template <typename Check> void EphemerisFile::checked(Check check)
{
    try {
        check();
    } catch (...) {
        release();
        throw;
    }
}

EphemerisFile::EphemerisFile(const std::string &path, const EphemerisSettings &settings)
    : path_(path), settings_(settings)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    char start[16] = {0};
    std::size_t got = 0;
    if (f != nullptr) {
        got = std::fread(start, 1, sizeof start - 1, f);
        std::fclose(f);
    }
    const std::string head(start, got);
    geonav_ancillary_error error{};
    if (starts_with(head, "CCSDS_AEM_VERS")) {
        throw EphemerisError(path + ": is an attitude file (AEM): it holds no states");
    }
    if (starts_with(head, "#c") || starts_with(head, "#d")) {
        sp3_ = geonav_sp3_read(path.c_str(), &error);
        if (sp3_ == nullptr) throw EphemerisError(error.message);
        checked([this] { check_sp3(); });
    } else {
        // Anything else is read as an OEM, whose reader names what is wrong.
        oem_ = geonav_oem_read(path.c_str(), &error);
        if (oem_ == nullptr) throw EphemerisError(error.message);
        checked([this] { check_oem(); });
    }
}

void EphemerisFile::check_oem()
{
    const int segments = geonav_oem_segment_count(oem_);
    for (int s = 0; s < segments; ++s) {
        const std::string centre = geonav_oem_metadata(oem_, s, "CENTER_NAME");
        if (upper(centre) != "EARTH") {
            refuse_value(path_, "CENTER_NAME", centre,
                         "the Earth: only geocentric states are "
                         "converted");
        }
        const std::string frame = geonav_oem_metadata(oem_, s, "REF_FRAME");
        const int code = frame_of(frame);
        if (code < 0) {
            refuse_value(path_, "REF_FRAME", frame,
                         "a frame converted here (EME2000, J2000, "
                         "GCRF, ICRF, MOD, TOD, TEME or an ITRF)");
        }
        const std::string system = geonav_oem_metadata(oem_, s, "TIME_SYSTEM");
        const int scale = scale_of(system);
        if (scale < 0) {
            refuse_value(path_, "TIME_SYSTEM", system,
                         "a time system converted here (UTC, TAI, "
                         "TT, GPS)");
        }
        frames_.push_back(code);
        scales_.push_back(scale);
    }
}

void EphemerisFile::check_sp3()
{
    const std::string system = geonav_sp3_header(sp3_, "TIME_SYSTEM");
    const int scale = scale_of(system);
    if (scale < 0) {
        refuse_value(path_, "TIME_SYSTEM", system,
                     "a time system converted here (UTC, TAI, "
                     "TT, GPS)");
    }
    const std::string frame = geonav_sp3_header(sp3_, "COORDINATE_SYSTEM");
    if (frame_of(frame) != kEarthFixed) {
        refuse_value(path_, "COORDINATE_SYSTEM", frame, "an Earth-fixed frame");
    }
    scales_.push_back(scale);
    frames_.push_back(kEarthFixed);
    if (settings_.satellite.empty()) {
        if (geonav_sp3_satellite_count(sp3_) != 1) {
            throw EphemerisError(path_ + ": holds " +
                                 std::to_string(geonav_sp3_satellite_count(sp3_)) +
                                 " satellites: name one with --satellite");
        }
        satellite_ = 0;
    } else {
        satellite_ = geonav_sp3_satellite_index(sp3_, settings_.satellite.c_str());
        if (satellite_ < 0) {
            throw EphemerisError("option --satellite: " + settings_.satellite + " is not in " +
                                 path_);
        }
    }
}

bool EphemerisFile::state_at(const Instant &instant, double pos[3], double vel[3]) const
{
    // The UTC instant as a day at 0h, seconds after it, and the quasi Julian date of ERFA.
    const double day = static_cast<double>(jd(instant.year, 1, instant.day_of_year)) - 0.5;
    const double seconds = instant.seconds;
    const double fraction = seconds / geonav_frontend::utc_day_seconds(day);
    const int count = oem_ != nullptr ? geonav_oem_segment_count(oem_) : 1;
    // The later segment first, so that a time two segments share is the second's.
    for (int s = count - 1; s >= 0; --s) {
        double file_day = day, file_seconds = seconds;
        if (scales_[s] != NAV_TIME_UTC) {
            double a = 0.0, b = 0.0;
            if (nav_time_convert(NAV_TIME_UTC, scales_[s], day, fraction, 0.0, &a, &b) < 0) {
                return false;
            }
            file_day = a;
            file_seconds = b * kSecondsPerDay;
        }
        double p[3], v[3];
        int status = 0;
        if (oem_ != nullptr) {
            status = geonav_oem_interpolate(oem_, s, &file_day, &file_seconds, 1,
                                            reinterpret_cast<double(*)[3]>(p),
                                            reinterpret_cast<double(*)[3]>(v));
        } else {
            status = geonav_sp3_interpolate(sp3_, satellite_, settings_.degree, &file_day,
                                            &file_seconds, 1, reinterpret_cast<double(*)[3]>(p),
                                            reinterpret_cast<double(*)[3]>(v));
        }
        if (status == GEONAV_ANCILLARY_NO_METHOD) {
            throw EphemerisError(path_ + ": the file names an interpolation the library has no "
                                         "routine for");
        }
        if (status != NAV_TABLE_OK) continue;
        if (frames_[s] == kEarthFixed) {
            for (int k = 0; k < 3; ++k) {
                pos[k] = p[k];
                vel[k] = v[k];
            }
            return true;
        }
        const geonav_eop eop{settings_.dut1, settings_.xp, settings_.yp, 0.0, 0.0};
        return nav_frame_to_itrs(
                   frames_[s], &day, &fraction, &eop, 1, reinterpret_cast<const double(*)[3]>(p),
                   reinterpret_cast<const double(*)[3]>(v), reinterpret_cast<double(*)[3]>(pos),
                   reinterpret_cast<double(*)[3]>(vel)) >= 0;
    }
    return false;
}

std::string ephemeris_record(const EphemerisFile &file, std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    const std::size_t time_fields = time_field_count(fields, 0);
    if (fields.size() != time_fields) {
        throw LineError(
            "expected " +
            std::string(time_fields == 1 ? "1 field (TIME)" : "3 fields (YEAR DOY SECONDS)") +
            ", got " + std::to_string(fields.size()));
    }
    std::size_t used = 0;
    const Instant instant = parse_instant(fields, 0, used);
    double pos[3], vel[3];
    if (!file.state_at(instant, pos, vel)) {
        const std::string why = "outside the file's records (no extrapolation, none across "
                                "segments)";
        if (time_fields == 1) throw LineError(1, "time", why);
        throw LineError(1, static_cast<int>(time_fields), "time", why);
    }
    return join_fixed({pos[0], pos[1], pos[2]}, precision) + ' ' +
           join_fixed({vel[0], vel[1], vel[2]}, precision + kVelocityExtraDecimals);
}

}  // namespace geonav_cli
