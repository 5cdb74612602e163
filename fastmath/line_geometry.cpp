// The state of one scan line for the fast geolocation kernels: the
// orientation matrix and the ellipsoid coefficients of nav_gd_orient, with
// every step in double (no rounding to float of the orbit frame, the
// attitude matrix, their product or the coefficients).
//
// The steps and the order of each sum are nav_gd_orient's; the system libm
// gives the three sines and cosines of the attitude, once per line.
#include <cmath>

#include "constants.h"
#include "kernel_table.h"

namespace {

using geonav::kEarthRotationRate;
using geonav::kEquatorialRadiusSq;
using geonav::kInverseAxisRatioSq;
using geonav::kMeanRadius;
using geonav::kMeanRadiusTimesAxisRatioSq;
using geonav::kRadiansPerDegree;
using geonav::kSecondEccentricitySq;

struct Matrix3d {
    double m[3][3];
};

Matrix3d multiply(const Matrix3d &a, const Matrix3d &b)
{
    Matrix3d c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c.m[i][j] = (a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + a.m[i][2] * b.m[2][j];
        }
    }
    return c;
}

// euler: (Rz Ry) Rx from the three angles, degrees.
Matrix3d attitude_matrix(const double angles[3])
{
    double s[3], c[3];
    for (int n = 0; n < 3; ++n) {
        const double theta = angles[n] * kRadiansPerDegree;
        s[n] = std::sin(theta);
        c[n] = std::cos(theta);
    }
    const Matrix3d rx = {{{1.0, 0.0, 0.0}, {0.0, c[0], s[0]}, {0.0, -s[0], c[0]}}};
    const Matrix3d ry = {{{c[1], 0.0, -s[1]}, {0.0, 1.0, 0.0}, {s[1], 0.0, c[1]}}};
    const Matrix3d rz = {{{c[2], s[2], 0.0}, {-s[2], c[2], 0.0}, {0.0, 0.0, 1.0}}};
    return multiply(multiply(rz, ry), rx);
}

// The orbit frame: rows x, y, z (z toward the nadir, y along z x v').
Matrix3d orbit_matrix(const double p[3], const double v[3], double equatorial_sq, double pz_sq)
{
    const double vel_c[3] = {v[0] - p[1] * kEarthRotationRate, v[1] + p[0] * kEarthRotationRate,
                             v[2]};

    const double rm = std::sqrt(equatorial_sq + pz_sq);
    const double lambda = ((kMeanRadiusTimesAxisRatioSq + rm) - kMeanRadius) / rm;
    const double rn = std::sqrt(pz_sq + equatorial_sq * (lambda * lambda));
    const double z[3] = {(p[0] * (-lambda)) / rn, (p[1] * (-lambda)) / rn, (-p[2]) / rn};

    const double w[3] = {vel_c[1] * z[2] - vel_c[2] * z[1], vel_c[2] * z[0] - vel_c[0] * z[2],
                         vel_c[0] * z[1] - vel_c[1] * z[0]};
    const double w_len = std::sqrt((w[0] * w[0] + w[1] * w[1]) + w[2] * w[2]);
    const double y[3] = {-w[0] / w_len, -w[1] / w_len, -w[2] / w_len};
    const double x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2],
                         y[0] * z[1] - y[1] * z[0]};

    Matrix3d o;
    for (int j = 0; j < 3; ++j) {
        o.m[0][j] = x[j];
        o.m[1][j] = y[j];
        o.m[2][j] = z[j];
    }
    return o;
}

}  // namespace

geonav::fast::detail::LineGeometry geonav::fast::detail::line_geometry(const double sun[3],
                                                                       const double pos[3],
                                                                       const double vel[3],
                                                                       const double angles[3])
{
    const double equatorial_sq = pos[0] * pos[0] + pos[1] * pos[1];
    const double pz_sq = pos[2] * pos[2];
    const Matrix3d m = multiply(attitude_matrix(angles), orbit_matrix(pos, vel, equatorial_sq,
                                                                      pz_sq));

    LineGeometry g;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            g.m[i][j] = m.m[i][j];
        }
        g.pos[i] = pos[i];
        g.sun[i] = sun[i];
    }

    const double k = kSecondEccentricitySq;
    const double m02 = m.m[0][2], m12 = m.m[1][2], m22 = m.m[2][2];
    g.coef[0] = (m02 * k) * m02 + 1.0;
    g.coef[1] = (m12 * k) * m12 + 1.0;
    g.coef[2] = (m22 * k) * m22 + 1.0;
    g.coef[3] = 2.0 * ((m02 * k) * m12);
    g.coef[4] = 2.0 * ((m02 * k) * m22);
    g.coef[5] = 2.0 * ((m12 * k) * m22);
    for (int i = 0; i < 3; ++i) {
        const double horizontal = m.m[i][0] * pos[0] + m.m[i][1] * pos[1];
        g.coef[6 + i] = 2.0 * (horizontal + kInverseAxisRatioSq * (m.m[i][2] * pos[2]));
    }
    g.coef[9] = (equatorial_sq + kInverseAxisRatioSq * pz_sq) - kEquatorialRadiusSq;
    g.inside = g.coef[9] < 0.0;
    return g;
}
