// Whether a line of sight reaches the Earth in front of the sensor.
#include <cmath>

#include "geonav.h"
#include "navigation/line_of_sight.h"

// 1 when the view direction (sensor frame) meets the ellipsoid at a positive
// distance along the line of sight, else 0.
//
// Given:    coef  the ten ellipsoid coefficients of nav_gd_orient or ocorient_
//           view  view direction in the sensor frame, any non-zero length
// Returned: 1 when the quadratic of nav_get_geonav has real roots (a tangent
//           line counts) and the farther crossing lies ahead of the
//           spacecraft; 0 when the line misses (nav_get_geonav then gives
//           NaN), when both crossings lie behind it (a space-view sample,
//           for which nav_get_geonav reports the far crossing behind the
//           spacecraft), and for a zero or non-finite view
//
// The quadratic is formed exactly as nav_get_geonav forms it.  From a
// position inside the ellipsoid one crossing is ahead, so the result is 1.
int nav_view_meets_earth(const float coef[10], const float view[3])
{
    double c[10];
    for (int k = 0; k < 10; ++k) {
        c[k] = static_cast<double>(coef[k]);
    }
    const geonav::SightQuadratic q =
        geonav::sight_quadratic(c, static_cast<double>(view[0]), static_cast<double>(view[1]),
                                static_cast<double>(view[2]));
    if (!(q.delta >= 0.0)) {
        return 0;
    }
    const double far_root = (-q.beta + std::sqrt(q.delta)) / (q.alpha + q.alpha);
    return far_root > 0.0 ? 1 : 0;
}
