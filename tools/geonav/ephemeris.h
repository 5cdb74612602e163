// The ephemeris command's file: an OEM or SP3 file read once, and the Earth-fixed state it gives
// at a UTC instant.  See ephemeris_records.cpp.
#ifndef GEONAV_TOOLS_EPHEMERIS_H
#define GEONAV_TOOLS_EPHEMERIS_H

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geonav.h"
#include "line_parser.h"

namespace geonav_cli {

// A file the command cannot use: the reader's "file:line: FIELD: reason", or the keyword and
// value it cannot convert.
class EphemerisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of the command that shape the states.
struct EphemerisSettings {
    std::string satellite;  // SP3: the satellite, empty for the file's only one
    int degree = 9;         // SP3: degree of the Lagrange interpolation
    double dut1 = 0.0;      // UT1 - UTC, s, for an inertial frame
    double xp = 0.0;        // polar motion, arc seconds
    double yp = 0.0;
};

class EphemerisFile {
public:
    // Reads the file; throws EphemerisError when it is refused or cannot be converted.
    EphemerisFile(const std::string &path, const EphemerisSettings &settings);
    ~EphemerisFile();
    EphemerisFile(const EphemerisFile &) = delete;
    EphemerisFile &operator=(const EphemerisFile &) = delete;

    // The Earth-fixed position (km) and Earth-relative velocity (km/s) at a UTC instant; false
    // when no segment's records cover it.  Throws EphemerisError for a method the library lacks.
    bool state_at(const Instant &instant, double pos[3], double vel[3]) const;

private:
    void check_oem();
    void check_sp3();
    void release();
    template <typename Check> void checked(Check check);

    std::string path_;
    EphemerisSettings settings_;
    geonav_oem *oem_ = nullptr;
    geonav_sp3 *sp3_ = nullptr;
    int satellite_ = -1;
    std::vector<int> frames_;  // per segment: a nav_frame, or Earth-fixed
    std::vector<int> scales_;  // per segment: a nav_time_scale
};

// TIME -> Earth-fixed X Y Z (km) and VX VY VZ (km/s, `precision` + kVelocityExtraDecimals
// decimals) from the file.
std::string ephemeris_record(const EphemerisFile &file, std::string_view record, int precision);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_EPHEMERIS_H
