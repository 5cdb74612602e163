// The inverse command: ground points to the fractional scan line and sample of a swath
// (nav_swath_inverse), the swath read once from a swath table (see inverse_records.h).
//
// The per-line states are their own state table (table_t is the line times), as the Python
// package's Swath passes them, so that the same table gives the same bits in both.
#include "inverse_records.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "format.h"
#include "granule_netcdf.h"
#include "input_limits.h"
#include "line_parser.h"

namespace geonav_cli {

namespace {

// Largest magnitude of a line time, seconds (about 30 000 years): beyond it a table is no
// granule's.
constexpr double kLargestLineTime = 1.0e12;
// Heights of the points, metres above the ellipsoid: below the deepest ocean floor to far above
// any ground.
constexpr double kLowestHeight = -12000.0;
constexpr double kHighestHeight = 100000.0;

// The swath's error in words.
std::string swath_problem(int code)
{
    switch (code) {
    case GEONAV_SWATH_ELINES:
        return "the swath needs at least 2 'line' entries, their times strictly increasing";
    // Names the same entries as the case above, because the line times serve both as the scan
    // lines and as the state table.
    case GEONAV_SWATH_ETABLE:
        return "the states need at least 2 'line' entries, their times strictly increasing";
    case GEONAV_SWATH_ESCAN:
        return "the scan needs at least 2 'view' or 'scan' entries: views toward the Earth "
               "(U2 > 0) with their angle about x strictly monotone, or scan angles strictly "
               "monotone within +-90 degrees and a tilt within +-90";
    default:
        return "the swath could not be prepared (error " + std::to_string(code) + ")";
    }
}

// The index counts from 0 and the reported field number from 1, so the time at index 1 of a 'line'
// entry is named as field 2. The caller must check the number of fields first, as fields[index] is
// not tested here.
double real_field(const std::vector<std::string_view> &fields, std::size_t index, const char *name,
                  double low, double high)
{
    return parse_real_in(Field{fields[index], static_cast<int>(index) + 1, name}, low, high);
}

}  // namespace

// Tells a granule file by its first bytes: classic netCDF files begin with CDF, and netCDF-4 files
// are HDF5 files, which begin with the byte 0x89 and HDF. A shorter input, even an empty one,
// compares unequal and is read as a table.
bool looks_like_netcdf(std::string_view start)
{
    return start.substr(0, 3) == "CDF" || start.substr(0, 4) == "\x89HDF";
}

// Fills the flat vectors from a granule file or a text table, after which prepare() points swath_
// into them; they must not grow after that. An error in a table is thrown as std::runtime_error
// with the path in front, so no half-read swath comes into being.
SwathTable::SwathTable(const std::string &path)
{
    // Read once, whole: the path may name a pipe, whose first bytes tell a granule file from a
    // table and are then the table's.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error(path + ": cannot be read");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw std::runtime_error(path + ": cannot be read");
    if (looks_like_netcdf(content)) {
        GranuleArrays granule = read_granule_netcdf(path);
        line_t_ = std::move(granule.line_t);
        pos_ = std::move(granule.pos);
        vel_ = std::move(granule.vel);
        angles_ = std::move(granule.angles);
        view_ = std::move(granule.view);
        // prepare() uses the tilt only when view_ is empty, so the 0 has no effect on a granule's
        // view vectors.
        prepare(path, 0.0f);
        return;
    }
    std::istringstream in(content);
    std::string text;
    int number = 0;
    std::size_t line_fields = 0;
    bool tilt_given = false;
    float tilt = 0.0f;
    try {
        while (std::getline(in, text)) {
            // Counts blank and comment lines too, so an error names the line as an editor shows
            // it.
            ++number;
            if (text.size() > kMaxRecordLength) throw LineError("longer than 4096 bytes");
            // getline leaves the carriage return of a CRLF line ending in the text.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            const std::string_view entry = trim_blanks(text);
            if (entry.empty() || entry.front() == '#') continue;
            const std::vector<std::string_view> fields = split_fields(entry);
            const std::string_view kind = fields[0];
            if (kind == "line") {
                if (fields.size() != 8 && fields.size() != 11) {
                    throw LineError("a 'line' entry is line T X Y Z VX VY VZ [ROLL PITCH YAW], "
                                    "got " +
                                    std::to_string(fields.size()) + " fields");
                }
                // line_fields is 0 until the first 'line' entry sets it. A mixture would leave
                // angles_ with fewer triples than lines, while prepare() hands it over as one row
                // per line.
                if (line_fields != 0 && fields.size() != line_fields) {
                    throw LineError("every 'line' entry has the attitude, or none has");
                }
                line_fields = fields.size();
                line_t_.push_back(
                    real_field(fields, 1, "time", -kLargestLineTime, kLargestLineTime));
                static const char *const kPos[3] = {"x", "y", "z"};
                static const char *const kVel[3] = {"vx", "vy", "vz"};
                static const char *const kAtt[3] = {"roll", "pitch", "yaw"};
                for (std::size_t k = 0; k < 3; ++k) {
                    pos_.push_back(real_field(fields, 2 + k, kPos[k], -kLargestDistanceKm,
                                              kLargestDistanceKm));
                }
                for (std::size_t k = 0; k < 3; ++k) {
                    vel_.push_back(
                        real_field(fields, 5 + k, kVel[k], -kLargestSpeed, kLargestSpeed));
                }
                // Runs only for entries of 11 fields; without an attitude angles_ stays empty and
                // prepare() passes a null pointer.
                for (std::size_t k = 0; fields.size() == 11 && k < 3; ++k) {
                    angles_.push_back(
                        static_cast<float>(real_field(fields, 8 + k, kAtt[k], -360.0, 360.0)));
                }
            } else if (kind == "view") {
                // The first entry of either kind decides for the whole table, since prepare() sets
                // up either views or scan angles.
                if (!scan_.empty())
                    throw LineError("a swath has 'view' or 'scan' entries, not both");
                if (fields.size() != 4) {
                    throw LineError("a 'view' entry is view U0 U1 U2, got " +
                                    std::to_string(fields.size()) + " fields");
                }
                static const char *const kView[3] = {"u0", "u1", "u2"};
                for (std::size_t k = 0; k < 3; ++k) {
                    view_.push_back(
                        static_cast<float>(real_field(fields, 1 + k, kView[k], -1.0e6, 1.0e6)));
                }
            } else if (kind == "scan") {
                if (!view_.empty())
                    throw LineError("a swath has 'view' or 'scan' entries, not both");
                if (fields.size() != 2) throw LineError("a 'scan' entry is scan ANGLE");
                scan_.push_back(static_cast<float>(real_field(fields, 1, "angle", -90.0, 90.0)));
            } else if (kind == "tilt") {
                if (tilt_given) throw LineError("the tilt is given twice");
                if (fields.size() != 2) throw LineError("a 'tilt' entry is tilt DEGREES");
                tilt = static_cast<float>(real_field(fields, 1, "tilt", -90.0, 90.0));
                tilt_given = true;
            } else {
                fail_field(Field{kind, 1, "entry"},
                           "'" + shown(kind) + "' is none of line, view, scan, tilt");
            }
        }
    } catch (const LineError &error) {
        std::string where = path + ": line " + std::to_string(number) + ": ";
        if (error.field() > 0) {
            where += "field " + std::to_string(error.field()) + " (" + error.name() + "): ";
        }
        throw std::runtime_error(where + error.reason());
    }
    // Tested after the loop because a 'tilt' may stand before the first 'scan' entry.
    if (tilt_given && scan_.empty()) {
        throw std::runtime_error(path + ": a 'tilt' goes with 'scan' entries");
    }
    prepare(path, tilt);
}

void SwathTable::prepare(const std::string &path, float tilt)
{
    // The counts are cast to int below. A view takes 3 floats, so its number of samples is a third
    // of the vector's size.
    if (line_t_.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        scan_.size() + view_.size() / 3 >
            static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error(path + ": too many entries");
    }
    swath_.lines = static_cast<int>(line_t_.size());
    swath_.line_t = line_t_.data();
    swath_.table_n = swath_.lines;
    // The same array serves as scan-line times and as state-table times, so each line has its own
    // state and table_n equals lines.
    swath_.table_t = line_t_.data();
    swath_.table_pos = reinterpret_cast<const double(*)[3]>(pos_.data());
    swath_.table_vel = reinterpret_cast<const double(*)[3]>(vel_.data());
    swath_.angles = angles_.empty() ? nullptr : reinterpret_cast<const float(*)[3]>(angles_.data());
    if (!view_.empty()) {
        swath_.samples = static_cast<int>(view_.size() / 3);
        swath_.view = reinterpret_cast<const float(*)[3]>(view_.data());
    } else {
        swath_.samples = static_cast<int>(scan_.size());
        swath_.scan_angle = scan_.data();
        swath_.along_track = tilt;
    }
    // The order matters: the workspace is sized from a swath that has passed the check. It is a
    // member, not a local, because later calls are given just the swath.
    const int checked = nav_swath_check(&swath_);
    if (checked != 0) throw std::runtime_error(path + ": " + swath_problem(checked));
    workspace_.resize(nav_swath_workspace(&swath_));
    const int prepared = nav_swath_prepare(&swath_, workspace_.data());
    if (prepared != 0) throw std::runtime_error(path + ": " + swath_problem(prepared));
}

// Reads LON LAT [HEIGHT] and answers LINE SAMPLE STATUS. A wrong number of fields throws
// LineError, while a point that the swath does not see is an ordinary answer, told by its status.
std::string inverse_record(const SwathTable &table, std::string_view record, int precision,
                           bool exact)
{
    const std::vector<std::string_view> fields = split_fields(record);
    if (fields.size() != 2 && fields.size() != 3) {
        throw LineError("expected 2 fields (LON LAT) or 3 (LON LAT HEIGHT), got " +
                        std::to_string(fields.size()));
    }
    const double lon = real_field(fields, 0, "longitude", -180.0, 360.0);
    const double lat = real_field(fields, 1, "latitude", -90.0, 90.0);
    const double height =
        fields.size() == 3 ? real_field(fields, 2, "height", kLowestHeight, kHighestHeight) : 0.0;
    double line = 0.0, sample = 0.0;
    int status = 0;
    nav_swath_inverse(&table.swath(), &lon, &lat, &height, 1, &line, &sample, &status);
    std::string out;
    if (exact) {
        char text[64];
        for (const double value : {line, sample}) {
            // Written out by hand because printf may give a nan a sign, as in -nan.
            if (std::isnan(value)) {
                out += "nan ";
            } else {
                // 17 significant digits give back the same double when read again; such a text
                // takes about 24 characters at most, well within the 64.
                std::snprintf(text, sizeof text, "%.17g ", value);
                out += text;
            }
        }
    } else {
        // Both branches end in a space, so the status is appended in the same way.
        out = join_fixed({line, sample}, precision) + " ";
    }
    return out + std::to_string(status);
}

}  // namespace geonav_cli
