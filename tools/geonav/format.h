// Number formatting of the geonav command-line tool.
#ifndef GEONAV_TOOLS_FORMAT_H
#define GEONAV_TOOLS_FORMAT_H

#include <array>
#include <initializer_list>
#include <string>

#include "geonav_frontend/outputs.h"

namespace geonav_cli {

// Decimals used when no -p is given: 4 for degrees and km (a tenth of a metre, and finer than the
// single-precision results of the library carry for angles above 100 degrees).
constexpr int kDefaultPrecision = 4;
constexpr int kMaxPrecision = 12;

// Unit vectors and distances in AU are printed with this many decimals more than degrees and km.
constexpr int kUnitVectorExtraDecimals = 3;

// Velocities in km/s are printed with this many decimals more than km: 4 decimals of km are a
// tenth of a metre, 7 of km/s a tenth of a millimetre per second.
constexpr int kVelocityExtraDecimals = 3;

// Appends the value in fixed notation with `decimals` digits after the point.  NaN prints as
// "nan", infinities as "inf" and "-inf"; a negative value that rounds to zero prints without its
// sign ("0.0000", not "-0.0000").
void append_fixed(std::string &out, double value, int decimals);

// The values in fixed notation, separated by single spaces.
std::string join_fixed(std::initializer_list<double> values, int decimals);

// Appends an azimuth of 0..360 in fixed notation, as append_fixed does, but one that prints as
// 360 at these decimals (a tiny negative azimuth turned, or 360 itself) prints as 0: the tool's
// azimuths run 0 <= az < 360 as printed, the same direction.
void append_azimuth(std::string &out, double azimuth, int decimals);

// A zenith and an azimuth as the solar and viewing commands print them: append_fixed, then
// append_azimuth, separated by a space.
std::string join_zenith_azimuth(double zenith, double azimuth, int decimals);

// The outputs of one geolocated sample as the tool prints them: in the order of the table of
// outputs, in fixed notation, separated by `separator`; an azimuth 0..360 (compass_azimuth,
// printed by append_azimuth), so that the tool has one convention.
std::string join_location(const std::array<float, geonav_frontend::kOutputCount> &values,
                          int decimals, char separator = ' ');

// The names of the outputs in the order of the table, separated by `separator`: the columns of
// join_location.
std::string location_columns(char separator);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_FORMAT_H
