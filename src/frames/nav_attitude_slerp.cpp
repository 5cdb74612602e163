// Spherical linear interpolation of an attitude table: between two
// quaternions the rotation at constant rate about one axis.
//
// With cos(Omega) = q0 . q1 (q1 negated first when the dot is negative, the
// shorter way), q(f) = (sin((1 - f) Omega) q0 + sin(f Omega) q1) / sin(Omega),
// and for Omega under 1e-8 rad, where the division loses its digits, the
// normalised straight line (its error is of the order of Omega^2, below
// 1e-16).
#include <algorithm>
#include <cmath>

#include "geonav.h"

namespace {

constexpr double kSmallAngle = 1e-8;

bool unit(const double q[4])
{
    const double norm = std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
    return std::fabs(norm - 1.0) <= NAV_QUATERNION_TOLERANCE;
}

}  // namespace

// Slerp of an attitude table (the contract is in geonav.h).
int nav_attitude_slerp(const double table_t[], const double table_q[][4], int n, const double t[],
                       int m, double q[][4])
{
    if (n < 2) {
        return NAV_ATTITUDE_TOO_FEW_POINTS;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (!(table_t[i + 1] > table_t[i])) {
            return NAV_ATTITUDE_NOT_INCREASING;
        }
    }
    for (int k = 0; k < m; ++k) {
        if (!(t[k] >= table_t[0] && t[k] <= table_t[n - 1])) {
            return NAV_ATTITUDE_OUTSIDE;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!unit(table_q[i])) {
            return NAV_ATTITUDE_NOT_UNIT;
        }
    }
    for (int k = 0; k < m; ++k) {
        const double *after = std::upper_bound(table_t, table_t + n, t[k]);
        const int i = std::min(static_cast<int>(after - table_t) - 1, n - 2);
        const double f = (t[k] - table_t[i]) / (table_t[i + 1] - table_t[i]);
        const double *q0 = table_q[i];
        double q1[4];
        double dot = 0.0;
        for (int c = 0; c < 4; ++c) {
            dot += q0[c] * table_q[i + 1][c];
        }
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        for (int c = 0; c < 4; ++c) {
            q1[c] = sign * table_q[i + 1][c];
        }
        dot = std::min(1.0, sign * dot);
        const double omega = std::acos(dot);
        double w0, w1;
        if (omega < kSmallAngle) {
            w0 = 1.0 - f;
            w1 = f;
        } else {
            const double s = std::sin(omega);
            w0 = std::sin((1.0 - f) * omega) / s;
            w1 = std::sin(f * omega) / s;
        }
        double r[4];
        double sq = 0.0;
        for (int c = 0; c < 4; ++c) {
            r[c] = w0 * q0[c] + w1 * q1[c];
            sq += r[c] * r[c];
        }
        const double norm = std::sqrt(sq);
        for (int c = 0; c < 4; ++c) {
            q[k][c] = r[c] / norm;
        }
    }
    return NAV_ATTITUDE_OK;
}
