// Whether a position lies inside the Earth ellipsoid.
#include "geonav.h"
#include "navigation/ellipsoid_coefficients.h"

// Whether a position lies inside the ellipsoid (the contract is in
// geonav.h).
//
// The test is the sign of slot 9 of the ellipsoid coefficients,
// px^2 + py^2 + g pz^2 - re^2, from the same single-precision squares and the
// same routine, so it agrees exactly with coef[9] < 0.
int nav_inside_earth(const float pos[3])
{
    const float px_sq = pos[0] * pos[0];
    const float py_sq = pos[1] * pos[1];
    const float equatorial_sq = px_sq + py_sq;
    const float pz_sq = pos[2] * pos[2];
    return geonav::ellipsoid_constant_term(equatorial_sq, pz_sq) < 0.0f ? 1 : 0;
}
