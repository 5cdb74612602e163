// Great-circle angle between two points on a sphere.
#include <cmath>

#include "geonav.h"

// Great-circle angle by the spherical law of cosines (the contract is in
// geonav.h).
//
// The longitude difference is formed in degrees, then converted; the cosine
// is cos(dlon) * (cos cos) + (sin sin), clamped to [-1, 1] before acos.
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
