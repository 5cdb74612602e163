// Interpolation of an ephemeris table at given times: cubic Hermite over
// positions and velocities, and 8-point Lagrange over positions alone.
#include <algorithm>
#include <cmath>

#include "geonav.h"
#include "navigation/hermite_state.h"

namespace {

// The table checks both methods share, in the order a caller fixes them:
// enough points, times finite and strictly increasing (a NaN fails the
// comparison; an infinite time would pass it and give NaN states, so the
// times are tested for finiteness too), every requested time inside the
// table (a NaN is outside).
int check_table(const double table_t[], int n, int needed, const double t[], int m)
{
    if (n < needed) {
        return NAV_TABLE_TOO_FEW_POINTS;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (!(table_t[i + 1] > table_t[i]) || !std::isfinite(table_t[i])) {
            return NAV_TABLE_NOT_INCREASING;
        }
    }
    if (!std::isfinite(table_t[n - 1])) {
        return NAV_TABLE_NOT_INCREASING;
    }
    for (int k = 0; k < m; ++k) {
        if (!(t[k] >= table_t[0] && t[k] <= table_t[n - 1])) {
            return NAV_TABLE_OUTSIDE;
        }
    }
    return NAV_TABLE_OK;
}

// Index i of the interval [table_t[i], table_t[i + 1]] that holds x, for x
// inside the table (the last interval holds the last time).
int interval_of(const double table_t[], int n, double x)
{
    const double *after = std::upper_bound(table_t, table_t + n, x);
    const int i = static_cast<int>(after - table_t) - 1;
    return std::min(i, n - 2);
}

}  // namespace

// Cubic Hermite interpolation (the contract is in geonav.h): the cubic of
// hermite_state on the interval that holds each time.
int nav_interpolate_hermite(const double table_t[], const double table_pos[][3],
                            const double table_vel[][3], int n, const double t[], int m,
                            double pos[][3], double vel[][3])
{
    const int status = check_table(table_t, n, 2, t, m);
    if (status != NAV_TABLE_OK) {
        return status;
    }
    for (int k = 0; k < m; ++k) {
        const int i = interval_of(table_t, n, t[k]);
        geonav::hermite_state(table_t, table_pos, table_vel, i, t[k], pos[k],
                              vel != nullptr ? vel[k] : nullptr);
    }
    return NAV_TABLE_OK;
}

// Lagrange interpolation over NAV_LAGRANGE_POINTS table points (the
// contract is in geonav.h).
//
// The window is the eight points around the interval that holds x (three
// before it and four after its start), moved inward at the ends of the
// table.  With the basis L_j(x) = prod_{k != j} (x - t_k) / (t_j - t_k) the
// position is sum_j L_j(x) p_j, and the velocity sum_j L_j'(x) p_j with
//     L_j'(x) = sum_{q != j} 1 / (t_j - t_q) prod_{k != j, q} (x - t_k) / (t_j - t_k),
// a form that stays finite at the table times themselves.
int nav_interpolate_lagrange(const double table_t[], const double table_pos[][3], int n,
                             const double t[], int m, double pos[][3], double vel[][3])
{
    constexpr int kPoints = NAV_LAGRANGE_POINTS;
    constexpr int kPointsBefore = kPoints / 2 - 1;
    const int status = check_table(table_t, n, kPoints, t, m);
    if (status != NAV_TABLE_OK) {
        return status;
    }
    for (int k = 0; k < m; ++k) {
        const double x = t[k];
        const int i = interval_of(table_t, n, x);
        const int first = std::clamp(i - kPointsBefore, 0, n - kPoints);
        const double *tw = table_t + first;

        double basis[kPoints];
        double slope[kPoints];
        for (int j = 0; j < kPoints; ++j) {
            double product = 1.0;
            for (int q = 0; q < kPoints; ++q) {
                if (q != j) {
                    product *= (x - tw[q]) / (tw[j] - tw[q]);
                }
            }
            basis[j] = product;
            double derivative = 0.0;
            for (int q = 0; q < kPoints; ++q) {
                if (q == j) {
                    continue;
                }
                double term = 1.0 / (tw[j] - tw[q]);
                for (int r = 0; r < kPoints; ++r) {
                    if (r != j && r != q) {
                        term *= (x - tw[r]) / (tw[j] - tw[r]);
                    }
                }
                derivative += term;
            }
            slope[j] = derivative;
        }
        for (int c = 0; c < 3; ++c) {
            double p = 0.0;
            double v = 0.0;
            for (int j = 0; j < kPoints; ++j) {
                p += basis[j] * table_pos[first + j][c];
                v += slope[j] * table_pos[first + j][c];
            }
            pos[k][c] = p;
            if (vel != nullptr) {
                vel[k][c] = v;
            }
        }
    }
    return NAV_TABLE_OK;
}
