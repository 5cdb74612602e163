// Where the demo orbit crosses its descending node, from the library's Sun.  See demo_scene.h.
#include <cmath>

#include "geonav_constants.h"
#include "geonav_frontend/demo_scene.h"
#include "geonav_frontend/sun.h"

namespace geonav_frontend {

namespace {

using geonav::kDegreesPerRadian;
constexpr double kDegreesPerHour = 15.0;  // of Earth rotation relative to the Sun

double wrapped_longitude(double lon)
{
    lon = std::fmod(lon + geonav::kHalfTurnDegrees, geonav::kFullTurnDegrees);
    if (lon < 0.0) lon += geonav::kFullTurnDegrees;
    return lon - geonav::kHalfTurnDegrees;
}

}  // namespace

Subsolar subsolar_point(int year, int day, double seconds)
{
    float sun[3], distance;
    sun_at(year, day, seconds, sun, distance);
    const double x = static_cast<double>(sun[0]), y = static_cast<double>(sun[1]);
    const double z = static_cast<double>(sun[2]);
    return Subsolar{std::atan2(y, x) * kDegreesPerRadian,
                    std::atan2(z, std::sqrt(x * x + y * y)) * kDegreesPerRadian};
}

double demo_node_longitude(int year, int day, double seconds)
{
    return wrapped_longitude(subsolar_point(year, day, seconds).lon +
                             (kDemoNodeLocalTimeHours - 12.0) * kDegreesPerHour);
}

}  // namespace geonav_frontend
