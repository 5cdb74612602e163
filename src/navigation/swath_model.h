// Internal: the model of a swath at fractional scan lines and samples, which
// nav_swath_locate (forward) and nav_swath_inverse (inverse) share, so that
// the inverse solves exactly the model the forward call evaluates.
//
// Everything is in double.  The state at a fractional line is the Hermite
// interpolation of the caller's state table (hermite_state, the very
// arithmetic of nav_interpolate_hermite) at the time interpolated linearly
// between the two line times; the attitude angles are interpolated linearly
// between the two lines; the orbit frame is nav_gd_orient's construction
// (nadir from the lambda scale, y along z x (v + w x p), x = y x z) and the
// attitude matrix euler's composition (Rz Ry) Rx, both kept in double.  A
// fraction f between two values a and b is always formed as a + f (b - a), so
// that f = 0 and f = 1 give a and b themselves (for float inputs widened to
// double the difference is exact).
#ifndef GEONAV_NAVIGATION_SWATH_MODEL_H
#define GEONAV_NAVIGATION_SWATH_MODEL_H

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "navigation/hermite_state.h"

namespace geonav {

// A fractional position between two whole lines or samples: the interval's
// first index and the fraction, 0 to 1 (outside for an extrapolation).
struct Fraction {
    int index;
    double f;
};

// The interval of x among count whole positions: floor(x) held to 0 ..
// count - 2, so that the last position is the end of the last interval.
inline Fraction fraction_of(double x, int count)
{
    const double whole = std::floor(x);
    int i = 0;
    if (whole >= static_cast<double>(count - 2)) {
        i = count - 2;
    } else if (whole > 0.0) {
        i = static_cast<int>(whole);
    }
    return {i, x - static_cast<double>(i)};
}

// Interval of the state table that holds t, as nav_interpolate_hermite
// finds it, tried first at `hint` (updated).  Held to the table.
inline int table_interval(const geonav_swath &swath, double t, int *hint)
{
    const double *table_t = swath.table_t;
    const int n = swath.table_n;
    const int h = *hint;
    if (h >= 0 && h <= n - 2 && t >= table_t[h] && (t < table_t[h + 1] || h == n - 2)) {
        return h;
    }
    const double *after = std::upper_bound(table_t, table_t + n, t);
    const int i = std::clamp(static_cast<int>(after - table_t) - 1, 0, n - 2);
    *hint = i;
    return i;
}

// Attitude matrix of three angles in degrees, (Rz Ry) Rx in double (the
// rows of euler's composition, unrounded).
inline void attitude_rows(const double angles[3], double a[3][3])
{
    double s[3], c[3];
    for (int n = 0; n < 3; ++n) {
        const double theta = angles[n] * kRadiansPerDegree;
        s[n] = std::sin(theta);
        c[n] = std::cos(theta);
    }
    a[0][0] = c[1] * c[2];
    a[0][1] = c[0] * s[2] + s[0] * s[1] * c[2];
    a[0][2] = s[0] * s[2] - c[0] * s[1] * c[2];
    a[1][0] = -c[1] * s[2];
    a[1][1] = c[0] * c[2] - s[0] * s[1] * s[2];
    a[1][2] = s[0] * c[2] + c[0] * s[1] * s[2];
    a[2][0] = s[1];
    a[2][1] = -s[0] * c[1];
    a[2][2] = c[0] * c[1];
}

// The orientation at a fractional line: spacecraft position and velocity,
// and M (row i is sensor axis i in Earth-fixed components).
struct SwathFrame {
    double pos[3];   // km, Earth-fixed
    double vel[3];   // km/s, Earth-relative
    double m[3][3];  // sensor axes, Earth-fixed components
};

// What one call keeps between evaluations: the table hint and the attitude
// matrix of the last interval whose two lines have the same angles (a pure
// function of the interval, so keeping it changes no bit).
struct SwathCache {
    int table_hint = -1;
    int attitude_interval = -1;
    double attitude[3][3];
};

// The orientation of the swath at line i + s (0 <= i <= lines - 2).
inline void swath_frame(const geonav_swath &swath, int i, double s, SwathCache *cache,
                        SwathFrame *frame)
{
    const double t0 = swath.line_t[i];
    const double t1 = swath.line_t[i + 1];
    const double t = t0 + s * (t1 - t0);
    const int j = table_interval(swath, t, &cache->table_hint);
    hermite_state(swath.table_t, swath.table_pos, swath.table_vel, j, t, frame->pos, frame->vel);
    const double *p = frame->pos;
    const double *v = frame->vel;

    // The orbit frame of nav_gd_orient, in double.
    const double vc[3] = {v[0] - p[1] * kEarthRotationRate, v[1] + p[0] * kEarthRotationRate, v[2]};
    const double equatorial_sq = p[0] * p[0] + p[1] * p[1];
    const double pz_sq = p[2] * p[2];
    const double rm = std::sqrt(equatorial_sq + pz_sq);
    const double lambda = ((kMeanRadiusTimesAxisRatioSq + rm) - kMeanRadius) / rm;
    const double rn = std::sqrt(pz_sq + equatorial_sq * (lambda * lambda));
    double o[3][3];
    double *x = o[0], *y = o[1], *z = o[2];
    z[0] = (p[0] * (-lambda)) / rn;
    z[1] = (p[1] * (-lambda)) / rn;
    z[2] = (-p[2]) / rn;
    const double w[3] = {vc[1] * z[2] - vc[2] * z[1], vc[2] * z[0] - vc[0] * z[2],
                         vc[0] * z[1] - vc[1] * z[0]};
    const double w_len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    y[0] = -w[0] / w_len;
    y[1] = -w[1] / w_len;
    y[2] = -w[2] / w_len;
    x[0] = y[1] * z[2] - y[2] * z[1];
    x[1] = y[2] * z[0] - y[0] * z[2];
    x[2] = y[0] * z[1] - y[1] * z[0];

    if (swath.angles == nullptr) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) frame->m[r][c] = o[r][c];
        return;
    }
    const float *a0 = swath.angles[i];
    const float *a1 = swath.angles[i + 1];
    const bool constant = a0[0] == a1[0] && a0[1] == a1[1] && a0[2] == a1[2];
    double a_local[3][3];
    const double(*a)[3] = a_local;
    if (constant && cache->attitude_interval == i) {
        a = cache->attitude;
    } else {
        double angles[3];
        for (int n = 0; n < 3; ++n) {
            const double first = static_cast<double>(a0[n]);
            angles[n] = first + s * (static_cast<double>(a1[n]) - first);
        }
        attitude_rows(angles, a_local);
        if (constant) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) cache->attitude[r][c] = a_local[r][c];
            cache->attitude_interval = i;
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            frame->m[r][c] = (a[r][0] * o[0][c] + a[r][1] * o[1][c]) + a[r][2] * o[2][c];
        }
    }
}

// The view direction, sensor frame, at fractional sample j + f: the scan
// angle interpolated (cross-track scan) or the two views interpolated (view
// table); not normalised.
inline void swath_view(const geonav_swath &swath, int j, double f, double u[3])
{
    if (swath.view != nullptr) {
        for (int c = 0; c < 3; ++c) {
            const double first = static_cast<double>(swath.view[j][c]);
            u[c] = first + f * (static_cast<double>(swath.view[j + 1][c]) - first);
        }
        return;
    }
    const double first = static_cast<double>(swath.scan_angle[j]);
    const double angle =
        (first + f * (static_cast<double>(swath.scan_angle[j + 1]) - first)) * kRadiansPerDegree;
    const double tilt = static_cast<double>(swath.along_track) * kRadiansPerDegree;
    const double cos_s = std::cos(angle);
    u[0] = cos_s * std::sin(tilt);
    u[1] = std::sin(angle);
    u[2] = cos_s * std::cos(tilt);
}

// Earth-fixed point, km, and unit ellipsoid normal of a geodetic longitude
// and latitude (radians) and height (km).
inline void earth_fixed_point(double lon, double lat, double height, double point[3], double up[3])
{
    const double sin_lat = std::sin(lat), cos_lat = std::cos(lat);
    const double sin_lon = std::sin(lon), cos_lon = std::cos(lon);
    const double n = kEquatorialRadius / std::sqrt(1.0 - kEccentricitySq * sin_lat * sin_lat);
    up[0] = cos_lat * cos_lon;
    up[1] = cos_lat * sin_lon;
    up[2] = sin_lat;
    point[0] = (n + height) * up[0];
    point[1] = (n + height) * up[1];
    point[2] = (n * (1.0 - kEccentricitySq) + height) * sin_lat;
}

}  // namespace geonav

#endif
