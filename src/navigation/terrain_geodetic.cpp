// Geodetic latitude, longitude and height of an Earth-fixed point that need
// not lie on the ellipsoid.
//
// Bowring's method: from the parametric latitude u, the geodetic latitude
// is atan2(z + e'^2 b sin^3 u, p - e^2 a cos^3 u); u is then taken again
// from that latitude (tan u = (1 - f) tan phi) and the step repeated.  Two
// steps leave an error far below a micrometre within tens of km of the
// surface.  The height is p cos phi + z sin phi - a sqrt(1 - e^2 sin^2 phi),
// which stays accurate at every latitude.  All in double.
//
// Reference: B. R. Bowring, Transformation from spatial to geographical
// coordinates, Survey Review 23 (181), 1976.
#include <cmath>

#include "constants.h"
#include "navigation/terrain.h"

geonav::Geodetic geonav::geodetic_from_earth_fixed(const double point[3])
{
    const double x = point[0];
    const double y = point[1];
    const double z = point[2];
    const double p = std::sqrt(x * x + y * y);
    const double axis_ratio = kPolarRadius / kEquatorialRadius;

    double u = std::atan2(z * kEquatorialRadius, p * kPolarRadius);
    double phi = 0.0;
    for (int step = 0; step < 2; ++step) {
        const double su = std::sin(u);
        const double cu = std::cos(u);
        phi = std::atan2(z + kSecondEccentricitySq * kPolarRadius * su * su * su,
                         p - kEccentricitySq * kEquatorialRadius * cu * cu * cu);
        u = std::atan2(axis_ratio * std::sin(phi), std::cos(phi));
    }
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    const double lambda = std::atan2(y, x);

    Geodetic g;
    g.lat = phi;
    g.lon = lambda;
    g.height = p * cos_phi + z * sin_phi -
               kEquatorialRadius * std::sqrt(1.0 - kEccentricitySq * sin_phi * sin_phi);
    g.up[0] = cos_phi * std::cos(lambda);
    g.up[1] = cos_phi * std::sin(lambda);
    g.up[2] = sin_phi;
    return g;
}
