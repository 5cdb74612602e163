// Number formatting of the geonav command-line tool.
#ifndef GEONAV_TOOLS_FORMAT_H
#define GEONAV_TOOLS_FORMAT_H

#include <initializer_list>
#include <string>

namespace geonav_cli {

// Decimals used when no -p is given: 4 for degrees and km (a tenth of a metre, and finer than the
// single-precision results of the library carry for angles above 100 degrees).
constexpr int kDefaultPrecision = 4;
constexpr int kMaxPrecision = 12;

// Unit vectors and distances in AU are printed with this many decimals more than degrees and km.
constexpr int kUnitVectorExtraDecimals = 3;

// Appends the value in fixed notation with `decimals` digits after the point.  NaN prints as
// "nan", infinities as "inf" and "-inf"; a negative value that rounds to zero prints without its
// sign ("0.0000", not "-0.0000").
void append_fixed(std::string &out, double value, int decimals);

// An azimuth that nav_get_geonav gives in -180..180 (clockwise from north), turned to the
// 0..360 that sun and look print, so that the tool has one convention: 360 is added to a
// negative value (exactly, in double); 0, positive values and NaN are kept.
double compass_azimuth(float azimuth);

// The values in fixed notation, separated by single spaces.
std::string join_fixed(std::initializer_list<double> values, int decimals);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_FORMAT_H
