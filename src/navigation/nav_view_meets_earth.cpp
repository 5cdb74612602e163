// Whether a line of sight reaches the Earth in front of the sensor.
#include <cmath>

#include "geonav.h"
#include "navigation/line_of_sight.h"

// Whether a line of sight meets the ellipsoid ahead of the sensor (the
// contract is in geonav.h).
//
// The quadratic is sight_quadratic, the one nav_get_geonav solves, so the
// two agree on every crossing.  The test !(delta >= 0) also refuses a NaN
// discriminant (a zero or non-finite view); then the farther root
// (-beta + sqrt(delta)) / (2 alpha) must be positive.
int nav_view_meets_earth(const float coef[10], const float view[3])
{
    const geonav::SightQuadratic q = geonav::sight_quadratic(coef, view);
    if (!(q.delta >= 0.0)) {
        return 0;
    }
    const double far_root = (-q.beta + std::sqrt(q.delta)) / (q.alpha + q.alpha);
    return far_root > 0.0 ? 1 : 0;
}
