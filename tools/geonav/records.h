// The line commands of the geonav tool: one input record in, one output line out.
//
// Each *_record function takes one data record (not blank, not a comment), calls the library
// routine it stands for and returns the output line without its newline, or throws LineError
// naming the field that was wrong.  answer_record adds the rules shared by every command (blank
// lines, comments, overlong lines, the "ERROR: " prefix), and the two runners apply it to a
// stream or to the text of --input-string.
#ifndef GEONAV_TOOLS_RECORDS_H
#define GEONAV_TOOLS_RECORDS_H

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geonav.h"
#include "geonav_frontend/locate.h"

#include "line_parser.h"
#include "output.h"

namespace geonav_cli {

using RecordFunction = std::function<std::string(std::string_view record)>;

// TIME LON LAT -> solar zenith and azimuth, degrees (sunangs_).
std::string sun_record(std::string_view record, int precision);

// TIME -> Earth-fixed unit Sun vector and Earth-Sun distance, AU
// (getUnitRotatingSunVector<double>).
std::string sunvec_record(std::string_view record, int precision);

// LAT LON HEIGHT -> Earth-fixed x, y, z, km (nav_get_pos).
std::string pos_record(std::string_view record, int precision);

// X Y Z LON LAT -> viewing zenith and azimuth of the spacecraft at the ground point (get_zenaz).
std::string look_record(std::string_view record, int precision);

// YYYY-MM-DD | YEAR DOY | JD N -> "YYYY-MM-DD YEAR DOY JDN" (jd, jdate, jddate).
std::string date_record(std::string_view record);

// A path -> the path with its environment-variable reference expanded (filenv).
std::string path_record(std::string_view record);

// UT1 - UTC (seconds) and polar motion x_p, y_p (arc seconds) for the ecef command: the
// values of its options, which a record's own fields replace.
struct EarthOrientation {
    double dut1 = 0.0;
    double xp = 0.0;
    double yp = 0.0;
};

// The fields of the state commands, read from `first` on, each within the front ends' limits
// (an error names the field by its number and name): a state X Y Z VX VY VZ, km and km/s, into
// r and v; UT1 - UTC (s) and polar motion x_p, y_p (arc seconds) into dut1, xp, yp.
void read_state_fields(const std::vector<std::string_view> &fields, std::size_t first, double r[3],
                       double v[3]);
void read_orientation_fields(const std::vector<std::string_view> &fields, std::size_t first,
                             double &dut1, double &xp, double &yp);

// TIME X Y Z VX VY VZ [DUT1 XP YP] (a TEME state, km and km/s) -> Earth-fixed X Y Z, km, and
// VX VY VZ relative to the turning Earth, km/s, with `precision` + kVelocityExtraDecimals
// decimals (nav_teme_to_ecef; the time is UTC).
std::string ecef_record(std::string_view record, const EarthOrientation &orientation,
                        int precision);

// The element set of the tle command, read once: its SGP4/SDP4 record, its epoch (UTC) and
// the name line of its file (empty when none).
struct TleOrbit {
    geonav_sgp4 sat;
    Instant epoch;
    std::string name;
};

// A TLE that cannot be used: the message (for the option that gave it) and the line of the set
// at fault, 1 or 2 (0: the set as a whole or the file).
class TleError : public std::runtime_error {
public:
    TleError(int line, const std::string &message);
    int line() const { return line_; }

private:
    int line_;
};

// The element set of --lines "LINE1;LINE2" (a newline separates too), and of --tle FILE (its
// two lines, optionally after a name line; blank lines ignored; the messages name the file and
// its line).  Both throw TleError: a refusal of the parser, worded as the Python package
// words it, or a set whose SGP4 record cannot be made.
TleOrbit tle_from_lines(std::string_view text);
TleOrbit tle_from_file(const std::string &path);

// TIME [DUT1 XP YP] -> X Y Z VX VY VZ: the Earth-fixed state of the element set at the UTC
// time (nav_sgp4_line_states: km, and km/s relative to the turning Earth), or with `teme` its
// TEME state (nav_sgp4_propagate_jd; TIME alone), with `precision` and precision +
// kVelocityExtraDecimals decimals.  A time more than geonav::kTleLargestDays from the epoch is
// refused, as the package refuses it; a time SGP4 fails at is an error of the record.
std::string tle_record(const TleOrbit &orbit, std::string_view record, bool teme,
                       const EarthOrientation &orientation, int precision);

// One spacecraft state, attitude and instant, prepared once for many view vectors.
struct LocateScene {
    geonav_frontend::LineFrame frame;  // position and the one nav_gd_orient of the state
    float sun[3];                      // Earth-fixed unit Sun vector at the instant (l_sun_r)
    float distance;                    // Earth-Sun distance, AU
    const geonav_dem *dem = nullptr;   // the ground of locate --dem, or none: the ellipsoid
};

// Fills a scene: the Sun for the instant and one nav_gd_orient call.  Throws LineError (of the
// whole record) when the position lies inside the Earth's ellipsoid (the zero vector among
// them) or the state gives no orbit frame (a velocity along the nadir).
LocateScene make_locate_scene(const float pos[3], const float vel[3], const float angles[3],
                              const Instant &instant);

// U0 U1 U2 (view vector, sensor frame) -> lon lat solar zenith, solar azimuth, sensor zenith,
// sensor azimuth, degrees (nav_get_geonav); all six nan when the line of sight does not meet
// the Earth in front of the sensor (nav_view_meets_earth).
// With a ground (scene.dem), the terrain point and its angles (nav_terrain_geonav), then the
// height above the ellipsoid (m) and the status (GEONAV_TERRAIN_*); all seven nan, and status 4,
// when the line of sight misses.
std::string locate_record(const LocateScene &scene, std::string_view record, int precision);

// The output line for any record: "ERROR: line: longer than 4096 bytes" for a record over
// kMaxRecordLength, "" for a blank record, the record itself for a comment, "ERROR: ..." for a
// record that fails (then `ok` is set to false), else fn(record).  Never throws for any input
// text.
std::string answer_record(std::string_view record, const RecordFunction &fn, bool &ok);

// Answers every line of `in` (a final line without newline counts; a '\r' before the newline is
// dropped) and writes one line per record to `out`, holding a bounded piece of each line
// whatever its length.  Returns 0 when every record was answered without error, 1 otherwise:
// also when reading fails (after "geonav: cannot read the input: REASON" on standard error;
// the lines before stay answered) or a write fails (then reading stops; Output::finish
// reports it).
int run_record_stream(std::FILE *in, const RecordFunction &fn, Output &out);

// The same for the records of --input-string text (see split_records).
int run_record_text(std::string_view text, const RecordFunction &fn, Output &out);

// The records of a command's input (--input-string, else standard input) answered on
// `workers` threads, a batch of records at a time, and written in order: the same lines and
// status as one thread gives (fn must be safe to call from several threads at once).
struct ParsedOptions;
int run_records_on_threads(const ParsedOptions &options, const RecordFunction &fn, int workers);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_RECORDS_H
