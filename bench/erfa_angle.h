// The angle between two directions as the ERFA comparisons report it.
#ifndef GEONAV_BENCH_ERFA_ANGLE_H
#define GEONAV_BENCH_ERFA_ANGLE_H

#include <erfa.h>

#include <cmath>

namespace geonav_bench {

constexpr double kArcsecPerRad = 206264.80624709636;

// The angle between directions a and b, arcseconds, from their cross and dot
// products (accurate at small angles, where the arccosine of the dot product
// is not).
inline double angle_arcsec(const double a[3], const double b[3])
{
    double p[3] = {a[0], a[1], a[2]};
    double q[3] = {b[0], b[1], b[2]};
    double c[3];
    eraPxp(p, q, c);
    return std::atan2(eraPm(c), eraPdp(p, q)) * kArcsecPerRad;
}

}  // namespace geonav_bench

#endif
