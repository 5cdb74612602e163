// The ranges the geonav tool accepts for its inputs, named once for every command.
#ifndef GEONAV_TOOLS_INPUT_LIMITS_H
#define GEONAV_TOOLS_INPUT_LIMITS_H

#include "geonav_constants.h"

namespace geonav_cli {

// Longitudes from -180 up to 360, positions, heights and view-vector components within a
// million km, velocities within 1000 km/s: the limits every front end applies
// (geonav_constants.h).
constexpr double kLowestLongitude = geonav::kLowestLongitude;
constexpr double kHighestLongitude = geonav::kHighestLongitude;
constexpr double kLargestDistanceKm = geonav::kLargestDistanceKm;
constexpr double kLargestSpeed = geonav::kLargestSpeed;
constexpr double kLargestLatitude = geonav::kLargestLatitude;

// UT1 - UTC and polar motion: the limits every front end applies (geonav_constants.h).
constexpr double kLargestDut1 = geonav::kLargestDut1;
constexpr double kLargestPolarMotion = geonav::kLargestPolarMotion;
// The celestial pole offsets dX, dY, arc seconds: the IERS series stay within a few
// milliarcseconds.
constexpr double kLargestPoleOffset = 0.1;

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_INPUT_LIMITS_H
