// The ranges the geonav tool accepts for its inputs, named once for every command.
#ifndef GEONAV_TOOLS_INPUT_LIMITS_H
#define GEONAV_TOOLS_INPUT_LIMITS_H

#include "geonav_constants.h"

namespace geonav_cli {

// Longitudes are accepted from -180 up to 360, for callers who count them 0..360.
constexpr double kLowestLongitude = -180.0;
constexpr double kHighestLongitude = 360.0;

// Positions, heights and view-vector components beyond a million km are refused: far past any
// orbit the routines serve, and still far inside the range of float.
constexpr double kLargestDistanceKm = 1.0e6;

// Velocities beyond 1000 km/s are refused.
constexpr double kLargestSpeed = 1.0e3;

// UT1 - UTC and polar motion: the limits every front end applies (geonav_constants.h).
constexpr double kLargestDut1 = geonav::kLargestDut1;
constexpr double kLargestPolarMotion = geonav::kLargestPolarMotion;

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_INPUT_LIMITS_H
