// Internal: the steps of nav_get_geonav at a ground point, shared with the
// terrain routines so that the angles at a terrain point are formed with the
// same operations and rounding points: the local east and north, the zenith
// angle of a vector given in local components, the Sun in local components
// and the components of the view toward the spacecraft.
//
// Every step is written out in its order of operations; nothing here may be
// rearranged (the last bit and signed zeros depend on it).
#ifndef GEONAV_NAVIGATION_GEOLOCATION_STEPS_H
#define GEONAV_NAVIGATION_GEOLOCATION_STEPS_H

#include <cmath>

#include "constants.h"

namespace geonav {

// Local east and north at the ground point, unit vectors rounded to float.
struct LocalFrame {
    float east[3], north[3];
};

// East (horizontal) and north = up x east from the unit ellipsoid normal
// `up` (double, Earth-fixed).
inline LocalFrame local_frame(const double up[3])
{
    LocalFrame f;
    const double h = std::sqrt(up[0] * up[0] + up[1] * up[1]);
    f.east[0] = static_cast<float>(-up[1] / h);
    f.east[1] = static_cast<float>(up[0] / h);
    f.east[2] = 0.0f;

    const double ex = static_cast<double>(f.east[0]);
    const double ey = static_cast<double>(f.east[1]);
    f.north[0] = static_cast<float>((-up[2]) * ey);
    f.north[1] = static_cast<float>(up[2] * ex);
    f.north[2] = static_cast<float>(up[0] * ey - ex * up[1]);
    return f;
}

// Zenith angle, degrees, of a vector with horizontal components (e, n) and
// vertical component u.
inline double zenith_degrees(double e, double n, double u)
{
    return std::atan2(std::sqrt(e * e + n * n), u) * kDegreesPerRadian;
}

// The Sun in local components: east and north single precision (north
// summed from the z term), up in double; east and north returned widened.
struct SunComponents {
    double east, north, up;
};

// The Sun vector `sun` (Earth-fixed, float) in the frame f about the normal
// `up`.
inline SunComponents sun_components(const float sun[3], const double up[3], const LocalFrame &f)
{
    const float *e = f.east;
    const float *n = f.north;
    const float e_x = e[0] * sun[0];
    const float e_y = e[1] * sun[1];
    const float e_z = e[2] * sun[2];
    const float se = (e_x + e_y) + e_z;
    const float n_z = n[2] * sun[2];
    const float n_y = n[1] * sun[1];
    const float n_x = n[0] * sun[0];
    const float sn = n_z + (n_y + n_x);
    SunComponents c;
    c.east = static_cast<double>(se);
    c.north = static_cast<double>(sn);
    c.up = (up[0] * static_cast<double>(sun[0]) + up[1] * static_cast<double>(sun[1])) +
           up[2] * static_cast<double>(sun[2]);
    return c;
}

// Components along a (a float unit vector, widened) of -d, where d is the
// view from the spacecraft to the ground point, km: (-a0) d0 - a1 d1 - a2 d2,
// in double.
inline double toward_spacecraft(const float a[3], const double d[3])
{
    return ((-static_cast<double>(a[0])) * d[0] - static_cast<double>(a[1]) * d[1]) -
           static_cast<double>(a[2]) * d[2];
}

}  // namespace geonav

#endif
