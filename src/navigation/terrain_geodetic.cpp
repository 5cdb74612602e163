// Geodetic latitude, longitude and height of an Earth-fixed point that need
// not lie on the ellipsoid.
//
// Bowring's method: from the parametric latitude u (tan u = a z / (b p)),
// the geodetic latitude is phi = atan2(z + e'^2 b sin^3 u, p - e^2 a cos^3
// u); u is then taken again from that latitude (tan u = (b / a) tan phi) and
// the step repeated.  Two steps leave an error far below a micrometre within
// tens of km of the surface.  The sines and cosines of u and phi are formed
// from the two sides of their tangents (a quotient by the hypotenuse), so
// that the only trigonometric calls are the two arc tangents of the latitude
// and longitude themselves.  The height is p cos phi + z sin phi -
// a sqrt(1 - e^2 sin^2 phi), accurate at every latitude.  All in double.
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

    // The parametric latitude's two sides, then Bowring's step, twice.
    double u_sin_side = z * kEquatorialRadius;
    double u_cos_side = p * kPolarRadius;
    double num = 0.0;
    double den = 0.0;
    for (int step = 0; step < 2; ++step) {
        const double u_len = std::sqrt(u_sin_side * u_sin_side + u_cos_side * u_cos_side);
        const double su = u_sin_side / u_len;
        const double cu = u_cos_side / u_len;
        num = z + kSecondEccentricitySq * kPolarRadius * su * su * su;
        den = p - kEccentricitySq * kEquatorialRadius * cu * cu * cu;
        u_sin_side = num * kPolarRadius;
        u_cos_side = den * kEquatorialRadius;
    }
    const double phi_len = std::sqrt(num * num + den * den);
    const double sin_phi = num / phi_len;
    const double cos_phi = den / phi_len;

    Geodetic g;
    g.lat = std::atan2(num, den);
    g.lon = std::atan2(y, x);
    g.height = p * cos_phi + z * sin_phi -
               kEquatorialRadius * std::sqrt(1.0 - kEccentricitySq * sin_phi * sin_phi);
    // The longitude's cosine and sine from x and y; on the axis, those of 0.
    const double cos_lambda = p > 0.0 ? x / p : 1.0;
    const double sin_lambda = p > 0.0 ? y / p : 0.0;
    g.up[0] = cos_phi * cos_lambda;
    g.up[1] = cos_phi * sin_lambda;
    g.up[2] = sin_phi;
    return g;
}
