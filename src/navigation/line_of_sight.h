// Internal: the quadratic of a line of sight against the ellipsoid, shared
// by nav_get_geonav and nav_view_meets_earth so that both see the same
// crossings, to the last bit.
#ifndef GEONAV_NAVIGATION_LINE_OF_SIGHT_H
#define GEONAV_NAVIGATION_LINE_OF_SIGHT_H

#include "constants.h"

namespace geonav {

// alpha t^2 + beta t + gamma = 0 for the point p + t M^T u on the
// ellipsoid, with its discriminant beta^2 - 4 gamma alpha (gamma = c9).
struct SightQuadratic {
    double alpha, beta, delta;
};

// The quadratic of a view u for the ten coefficients, all widened from
// float, each sum left to right as written.
[[gnu::always_inline]] inline SightQuadratic sight_quadratic(const float coef[10],
                                                             const float view[3])
{
    const double c0 = static_cast<double>(coef[0]);
    const double c1 = static_cast<double>(coef[1]);
    const double c2 = static_cast<double>(coef[2]);
    const double c3 = static_cast<double>(coef[3]);
    const double c4 = static_cast<double>(coef[4]);
    const double c5 = static_cast<double>(coef[5]);
    const double c6 = static_cast<double>(coef[6]);
    const double c7 = static_cast<double>(coef[7]);
    const double c8 = static_cast<double>(coef[8]);
    const double c9 = static_cast<double>(coef[9]);
    const double u0 = static_cast<double>(view[0]);
    const double u1 = static_cast<double>(view[1]);
    const double u2 = static_cast<double>(view[2]);

    SightQuadratic q;
    q.alpha =
        c0 * u0 * u0 + c1 * u1 * u1 + c2 * u2 * u2 + c3 * u0 * u1 + c4 * u0 * u2 + c5 * u1 * u2;
    q.beta = c6 * u0 + c7 * u1 + c8 * u2;
    q.delta = q.beta * q.beta - (c9 * kDiscriminantFactor) * q.alpha;
    return q;
}

}  // namespace geonav

#endif
