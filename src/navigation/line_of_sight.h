// Internal: the quadratic of a line of sight against the ellipsoid, shared
// by nav_get_geonav and nav_view_meets_earth so that both see the same
// crossings, to the last bit.
#ifndef GEONAV_NAVIGATION_LINE_OF_SIGHT_H
#define GEONAV_NAVIGATION_LINE_OF_SIGHT_H

namespace geonav {

// alpha t^2 + beta t + gamma = 0 for the point p + t M^T u on the
// ellipsoid, with its discriminant beta^2 - 4 gamma alpha (gamma = c9).
struct SightQuadratic {
    double alpha, beta, delta;
};

// Factor of c9 in the discriminant.
constexpr double kDiscriminantFactor = 4.0;

// The quadratic of view u (widened from float) for the coefficients c0..c9
// (widened from float), each sum left to right as written.
[[gnu::always_inline]] inline SightQuadratic sight_quadratic(const double c[10], double u0,
                                                             double u1, double u2)
{
    SightQuadratic q;
    q.alpha = c[0] * u0 * u0 + c[1] * u1 * u1 + c[2] * u2 * u2 + c[3] * u0 * u1 +
              c[4] * u0 * u2 + c[5] * u1 * u2;
    q.beta = c[6] * u0 + c[7] * u1 + c[8] * u2;
    q.delta = q.beta * q.beta - (c[9] * kDiscriminantFactor) * q.alpha;
    return q;
}

}  // namespace geonav

#endif
