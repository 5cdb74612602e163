// Sensor-frame view vectors of a cross-track scanner.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {
using geonav::kRadiansPerDegree;
}  // namespace

// View vectors of a cross-track scan (the contract is in geonav.h).
//
// The scan plane holds the sensor's y axis and the direction tilted forward
// from nadir by the along-track angle a, (sin a, 0, cos a).  Scan angle s
// turns within that plane from the tilted direction toward +y:
//     view = (cos s sin a, sin s, cos s cos a),
// a unit vector, in double, rounded to float once per component.  Opposite
// scan angles give views that differ only in the sign of y.
void nav_cross_track_views(const float scan_angle[], int n, float along_track, float view[][3])
{
    const double a = static_cast<double>(along_track) * kRadiansPerDegree;
    const double sin_a = std::sin(a);
    const double cos_a = std::cos(a);
    for (int k = 0; k < n; ++k) {
        const double s = static_cast<double>(scan_angle[k]) * kRadiansPerDegree;
        const double sin_s = std::sin(s);
        const double cos_s = std::cos(s);
        view[k][0] = static_cast<float>(cos_s * sin_a);
        view[k][1] = static_cast<float>(sin_s);
        view[k][2] = static_cast<float>(cos_s * cos_a);
    }
}
