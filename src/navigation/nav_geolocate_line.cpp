// Geolocation of a whole scan line in one call.
//
// The samples are taken four at a time, one in each lane of two two-element
// vectors of doubles (or floats, for the single-precision steps), through the
// steps of nav_get_geonav written out once more in the same order: each lane
// sees the same IEEE operations on the same operands as the per-sample
// routine, with the same rounding points, so the bits are the same; only the
// number of instructions changes, and the four samples' chains of dependent
// divisions and square roots run side by side instead of one after the
// other.  The line's coefficients, orientation matrix, position and Sun are
// widened once for the whole line.  The arc sine and arc tangents are then
// taken for each sample in turn, and its outputs stored in nav_get_geonav's
// order.
//
// Without NaNs the order of the operands of a sum or a product does not
// change its bits; with two NaNs it decides which one (and so which sign)
// passes on, and only the per-sample routine's own machine code fixes that.
// A sample with a NaN anywhere in its steps (a view that misses the Earth, a
// ground point on the axis, a NaN or infinite input) is therefore made by
// nav_get_geonav itself; every step feeds the arguments of the library
// calls, so a NaN on the way leaves one there.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "utilities/paired_lanes.h"

namespace {

using geonav::kAxisRatioPow4;
using geonav::kAxisRatioSq;
using geonav::kDegreesPerRadian;
using geonav::kDiscriminantFactor;
using geonav::kSensorAzimuthThreshold;

using namespace geonav::lanes;


// The quantities of one line, widened once.
struct LineTerms {
    Doubles c[9];       // coefficients 0-8
    Doubles c9_factor;  // coefficient 9 times the discriminant's factor
    Doubles m[3][3];    // orientation matrix
    Doubles pos[3];
    Floats sun[3];
    Doubles sun_wide[3];
};

// What the library calls take for four samples, one a lane.
struct Arguments {
    Doubles4 up[3];
    Doubles4 sun_horizontal, sun_up, sun_east, sun_north;
    Doubles4 view_horizontal, view_up, view_east, view_north;

    // NaN in a lane where any step of that sample met a NaN (and perhaps
    // where an infinity met another).
    Doubles4 unusual() const
    {
        return (((((((up[0] + up[1]) + up[2]) + sun_up) + sun_east) + sun_north) + view_up) +
                view_east) +
               view_north;
    }
};

// The steps of nav_get_geonav up to the arguments of its library calls, for
// the views v[0] to v[3], in the routine's order of operations.
[[gnu::always_inline]] inline void arguments(const LineTerms &l, const float *const v[4],
                                             Arguments &r)
{
    const Doubles *c = l.c;
    Doubles4 u[3];
    for (int j = 0; j < 3; ++j) {
        u[j].lo = Doubles{static_cast<double>(v[0][j]), static_cast<double>(v[1][j])};
        u[j].hi = Doubles{static_cast<double>(v[2][j]), static_cast<double>(v[3][j])};
    }
    const Doubles4 u0 = u[0];
    const Doubles4 u1 = u[1];
    const Doubles4 u2 = u[2];

    // The quadratic of the line of sight and its nearer root.
    const Doubles4 alpha = c[0] * u0 * u0 + c[1] * u1 * u1 + c[2] * u2 * u2 + c[3] * u0 * u1 +
                           c[4] * u0 * u2 + c[5] * u1 * u2;
    const Doubles4 beta = c[6] * u0 + c[7] * u1 + c[8] * u2;
    const Doubles4 delta = beta * beta - l.c9_factor * alpha;
    const Doubles4 t = (-beta - square_root(delta)) / (alpha + alpha);

    // d = M^T (t u) and the ground point.
    const Doubles4 tu0 = t * u0;
    const Doubles4 tu1 = t * u1;
    const Doubles4 tu2 = t * u2;
    Doubles4 d[3];
    Doubles4 ground[3];
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j) {
        d[j] = (l.m[0][j] * tu0 + l.m[1][j] * tu1) + l.m[2][j] * tu2;
        ground[j] = l.pos[j] + d[j];
    }

    // Ellipsoid normal, and the local east and north rounded to float.
    const Doubles4 n =
        square_root((ground[0] * ground[0] + ground[1] * ground[1]) * both(kAxisRatioPow4) +
                    ground[2] * ground[2]);
    const Doubles4 *up = r.up;
    r.up[0] = ground[0] * both(kAxisRatioSq) / n;
    r.up[1] = ground[1] * both(kAxisRatioSq) / n;
    r.up[2] = ground[2] / n;
    const Doubles4 h = square_root(up[0] * up[0] + up[1] * up[1]);
    const Floats4 east0 = rounded(-up[1] / h);
    const Floats4 east1 = rounded(up[0] / h);
    const Floats east2 = both(0.0f);
    const Doubles4 ex = widened(east0);
    const Doubles4 ey = widened(east1);
    const Floats4 north0 = rounded((-up[2]) * ey);
    const Floats4 north1 = rounded(up[2] * ex);
    const Floats4 north2 = rounded(up[0] * ey - ex * up[1]);

    // The Sun in local components: east and north in single precision.
    const Floats *sun = l.sun;
    const Floats4 e_x = east0 * sun[0];
    const Floats4 e_y = east1 * sun[1];
    const Floats e_z = east2 * sun[2];
    const Floats4 se = (e_x + e_y) + e_z;
    const Floats4 n_z = north2 * sun[2];
    const Floats4 n_y = north1 * sun[1];
    const Floats4 n_x = north0 * sun[0];
    const Floats4 sn = n_z + (n_y + n_x);
    r.sun_east = widened(se);
    r.sun_north = widened(sn);
    r.sun_up = (up[0] * l.sun_wide[0] + up[1] * l.sun_wide[1]) + up[2] * l.sun_wide[2];
    r.sun_horizontal = square_root(r.sun_east * r.sun_east + r.sun_north * r.sun_north);

    // The view toward the spacecraft in local components.
    const Doubles ez = widened(east2);
    const Doubles4 nx = widened(north0);
    const Doubles4 ny = widened(north1);
    const Doubles4 nz = widened(north2);
    r.view_east = ((-ex) * d[0] - ey * d[1]) - ez * d[2];
    r.view_north = ((-nx) * d[0] - ny * d[1]) - nz * d[2];
    r.view_up = ((-up[0]) * d[0] - up[1] * d[1]) - up[2] * d[2];
    r.view_horizontal = square_root(r.view_east * r.view_east + r.view_north * r.view_north);
}

}  // namespace

// Geolocates the samples of one scan line (the contract is in geonav.h).
//
// nav_gd_orient once, then nav_get_geonav's steps for each sample, four
// samples at a time; the lanes past the last sample repeat it, and their
// results are not stored.
void nav_geolocate_line(const float sun[3], const float pos[3], const float vel[3],
                        const float angles[3], const float view[][3], int n, float lon[],
                        float lat[], float solar_zenith[], float solar_azimuth[],
                        float sensor_zenith[], float sensor_azimuth[])
{
    if (n <= 0) {
        return;
    }
    float rows[3][3];
    float *const orient_mat[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient_mat, coef);

    LineTerms l;
    for (int i = 0; i < 9; ++i) {
        l.c[i] = both(static_cast<double>(coef[i]));
    }
    l.c9_factor = both(static_cast<double>(coef[9]) * kDiscriminantFactor);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            l.m[i][j] = both(static_cast<double>(rows[i][j]));
        }
        l.pos[i] = both(static_cast<double>(pos[i]));
        l.sun[i] = both(sun[i]);
        l.sun_wide[i] = both(static_cast<double>(sun[i]));
    }

    for (int k = 0; k < n; k += 4) {
        const float *v[4];
        for (int lane = 0; lane < 4; ++lane) {
            v[lane] = view[k + lane < n ? k + lane : n - 1];
        }
        Arguments r;
        arguments(l, v, r);
        const Doubles4 unusual = r.unusual();
        for (int lane = 0; lane < 4 && k + lane < n; ++lane) {
            const int s = k + lane;
            if (unusual[lane] != unusual[lane]) {
                nav_get_geonav(sun, pos, view[s], coef, orient_mat, &lon[s], &lat[s],
                               &solar_zenith[s], &solar_azimuth[s], &sensor_zenith[s],
                               &sensor_azimuth[s]);
                continue;
            }
            // Each output stored as soon as it is made, in nav_get_geonav's order.
            lat[s] = static_cast<float>(std::asin(r.up[2][lane]) * kDegreesPerRadian);
            lon[s] =
                static_cast<float>(std::atan2(r.up[1][lane], r.up[0][lane]) * kDegreesPerRadian);
            solar_zenith[s] = static_cast<float>(
                std::atan2(r.sun_horizontal[lane], r.sun_up[lane]) * kDegreesPerRadian);
            solar_azimuth[s] = static_cast<float>(std::atan2(r.sun_east[lane], r.sun_north[lane]) *
                                                  kDegreesPerRadian);
            const float zenith = static_cast<float>(
                std::atan2(r.view_horizontal[lane], r.view_up[lane]) * kDegreesPerRadian);
            sensor_zenith[s] = zenith;
            float azimuth = 0.0f;
            if (static_cast<double>(zenith) > kSensorAzimuthThreshold) {
                azimuth = static_cast<float>(std::atan2(r.view_east[lane], r.view_north[lane]) *
                                             kDegreesPerRadian);
            }
            sensor_azimuth[s] = azimuth;
        }
    }
}
