// The Earth model's position and direction-of-motion routines: geodetic
// latitude, longitude and height to an Earth-fixed position, and a unit
// direction of motion from latitude and longitude rates.
//
// Results are reproducible to the last bit, so every rounding point is
// written out.  Where a step is in double, float operands are widened with
// static_cast<double> before the operation and the result is rounded to float
// once, when it is stored.  Where a step is single precision, each product
// and each sum is its own float expression.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {

using geonav::kAxisRatioSq;
using geonav::kEccentricitySq;
using geonav::kPolarRadius;
using geonav::kRadiansPerDegree;

}  // namespace

// Geodetic latitude, longitude and height to an Earth-fixed position (the
// contract is in geonav.h).
//
// All work is in double; each component is rounded to float once, when it
// is stored.  At a latitude of exactly +-90 the tangent is large but finite
// (pi/2 is not exact in double), which is why x and y come out tiny rather
// than zero, with no special case.
void nav_get_pos(float pos[3], float lat, float lon, float alt)
{
    const double phi = static_cast<double>(lat) * kRadiansPerDegree;
    const double lambda = static_cast<double>(lon) * kRadiansPerDegree;
    const double height = static_cast<double>(alt);

    const double psi = std::atan(std::tan(phi) * kAxisRatioSq);
    const double cos_psi = std::cos(psi);
    const double r = kPolarRadius / std::sqrt(1.0 - kEccentricitySq * cos_psi * cos_psi);

    const double rho = r * cos_psi + height * std::cos(phi);

    pos[0] = static_cast<float>(rho * std::cos(lambda));
    pos[1] = static_cast<float>(rho * std::sin(lambda));
    pos[2] = static_cast<float>(r * std::sin(psi) + height * std::sin(phi));
}

// Unit direction of motion from a latitude, a longitude and their rates (the
// contract is in geonav.h).
//
// The heading is computed in double and rounded to float; its sine and
// cosine and those of the latitude and longitude are rounded to float, and
// the north and east parts are single-precision products and sums, x and y
// as (north part) -/+ (east part).
void nav_get_vel(float vel[3], float lat, float dlat, float lon, float dlon)
{
    const double phi = static_cast<double>(lat) * kRadiansPerDegree;
    const double sin_phi_d = std::sin(phi);
    const double cos_phi_d = std::cos(phi);

    const float heading = static_cast<float>(
        std::atan2(static_cast<double>(dlon) * cos_phi_d, static_cast<double>(dlat)));
    const double heading_d = static_cast<double>(heading);
    const float sin_h = static_cast<float>(std::sin(heading_d));
    const float cos_h = static_cast<float>(std::cos(heading_d));

    const double lambda = static_cast<double>(lon) * kRadiansPerDegree;
    const float sin_lon = static_cast<float>(std::sin(lambda));
    const float cos_lon = static_cast<float>(std::cos(lambda));
    const float sin_lat = static_cast<float>(sin_phi_d);
    const float cos_lat = static_cast<float>(cos_phi_d);

    const float north_x = (-cos_lon) * sin_lat;
    const float north_x_part = north_x * cos_h;
    const float east_x_part = sin_h * sin_lon;
    vel[0] = north_x_part - east_x_part;

    const float north_y = (-sin_lon) * sin_lat;
    const float north_y_part = north_y * cos_h;
    const float east_y_part = sin_h * cos_lon;
    vel[1] = north_y_part + east_y_part;

    vel[2] = cos_lat * cos_h;
}
