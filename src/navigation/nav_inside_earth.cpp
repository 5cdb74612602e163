// Whether a position lies inside the Earth ellipsoid.
#include "geonav.h"
#include "navigation/ellipsoid_coefficients.h"

// 1 when the Earth-fixed position (km) lies strictly inside the library's
// ellipsoid, else 0 (on or outside it, or not a number).
//
// The test is the sign of slot 9 of the ellipsoid coefficients,
// px^2 + py^2 + g pz^2 - re^2 with the same single-precision squares, so it
// agrees exactly with coef[9] < 0 of nav_gd_orient and ocorient_.
int nav_inside_earth(const float pos[3])
{
    const float px_sq = pos[0] * pos[0];
    const float py_sq = pos[1] * pos[1];
    const float equatorial_sq = px_sq + py_sq;
    const float pz_sq = pos[2] * pos[2];
    return geonav::ellipsoid_constant_term(equatorial_sq, pz_sq) < 0.0f ? 1 : 0;
}
