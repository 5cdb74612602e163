// The ranges the geonav tool accepts for its inputs, named once for every command.
#ifndef GEONAV_TOOLS_INPUT_LIMITS_H
#define GEONAV_TOOLS_INPUT_LIMITS_H

namespace geonav_cli {

// Longitudes are accepted from -180 up to 360, for callers who count them 0..360.
constexpr double kLowestLongitude = -180.0;
constexpr double kHighestLongitude = 360.0;

// Positions, heights and view-vector components beyond a million km are refused: far past any
// orbit the routines serve, and still far inside the range of float.
constexpr double kLargestDistanceKm = 1.0e6;

// Velocities beyond 1000 km/s are refused.
constexpr double kLargestSpeed = 1.0e3;

// UT1 - UTC, seconds: the IERS keeps UTC within 0.9 s of UT1.
constexpr double kLargestDut1 = 0.9;

// Polar motion x_p and y_p, arc seconds: the pole has stayed within about 0.6 arc seconds of
// its reference; a value beyond 1 is most likely in another unit (milliarcseconds, radians).
constexpr double kLargestPolarMotion = 1.0;

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_INPUT_LIMITS_H
