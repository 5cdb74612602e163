// The inverse command of the geonav tool: a swath read once from a swath table, then one
// ground point per record answered with the fractional line and sample that see it.
#ifndef GEONAV_TOOLS_INVERSE_RECORDS_H
#define GEONAV_TOOLS_INVERSE_RECORDS_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geonav.h"

namespace geonav_cli {

// A swath as a granule file (NetCDF, where the tool reads it: granule_netcdf.h) or a swath table
// gives it, prepared for nav_swath_inverse.  The table is text, one
// entry per line ('#' lines and blank lines ignored), fields separated by blanks or commas:
//   line T X Y Z VX VY VZ [ROLL PITCH YAW]   one per scan line, in time order: T in seconds
//                                            from any origin, the Earth-fixed state (km, km/s,
//                                            relative to the turning Earth), attitude degrees
//   view U0 U1 U2                            one per sample: the view table, sensor frame; or
//   scan ANGLE                               one per sample: a cross-track scan, degrees, with
//   tilt DEGREES                             its forward tilt (optional, default 0)
// Numbers are read as doubles (a decimal of 17 significant digits reads back as the double
// written); attitude, views, scan angles and the tilt are then rounded to float once, as the
// library takes them.
class SwathTable {
public:
    // Reads and prepares the granule or the table of `path`; throws std::runtime_error with "PATH: line N:
    // why" (or "PATH: why") for a file that cannot be read, a bad entry or a swath that the
    // library refuses.
    explicit SwathTable(const std::string &path);
    SwathTable(const SwathTable &) = delete;
    SwathTable &operator=(const SwathTable &) = delete;

    const geonav_swath &swath() const { return swath_; }

private:
    // Points the swath at the arrays read, checks and prepares it.
    void prepare(const std::string &path, float tilt);

    std::vector<double> line_t_;
    std::vector<double> pos_, vel_;
    std::vector<float> angles_, view_, scan_;
    std::vector<double> workspace_;
    geonav_swath swath_{};
};

// LON LAT [HEIGHT] (degrees; metres above the ellipsoid, default 0) -> LINE SAMPLE STATUS: the
// fractional line and sample (nav_swath_inverse; nan without an answer) with `precision`
// decimals, or with 17 significant digits when `exact`, and the status 0..4 (found, outside
// the lines, outside the scan, hidden, no convergence).
std::string inverse_record(const SwathTable &table, std::string_view record, int precision,
                           bool exact);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_INVERSE_RECORDS_H
