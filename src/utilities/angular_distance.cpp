// Great-circle angle between two points on a sphere.
#include <cmath>

#include "geonav.h"

// Angle between two points seen from the centre of a sphere, by the
// spherical law of cosines.
//
// Given:    lat1, lon1   first point: latitude north and longitude east, degrees
//           lat2, lon2   second point, likewise
// Returned: the angle between them, radians, 0 to pi (not converted back to
//           degrees)
//
// The longitude difference is formed in degrees, then converted.  A cosine
// that rounds above 1 gives 0 and one below -1 gives pi; there is no other
// special case, so identical points give exactly 0 only when their cosine
// rounds to 1 or above (10, 20 against itself gives about 1.49e-8).  NaN in
// any argument gives NaN.
double angular_distance(double lat1, double lon1, double lat2, double lon2)
{
    const double sin_product = std::sin(deg2rad(lat1)) * std::sin(deg2rad(lat2));
    const double cos_product = std::cos(deg2rad(lat1)) * std::cos(deg2rad(lat2));
    const double cosine = std::cos(deg2rad(lon1 - lon2)) * cos_product + sin_product;

    if (cosine > 1.0) {
        return std::acos(1.0);
    }
    // The comparison is false for NaN, which passes through to acos.
    const double clamped = (cosine < -1.0) ? -1.0 : cosine;
    return std::acos(clamped);
}
