// Earth orientation parameters at given instants from a daily table:
// linear or 4-point Lagrange, with UT1 - UTC interpolated as UT1 - TAI so
// that a leap second's jump does not smear over the day before it.
#include <algorithm>
#include <cmath>

#include "geonav.h"

namespace {

// The Modified Julian Date's origin as a Julian date.
constexpr double kMjdOrigin = 2400000.5;

// TAI - UTC at a UTC MJD; before 1960 (no UTC) and on a bad date 0, which
// leaves UT1 - UTC interpolated as it is.
double tai_minus_utc(double mjd)
{
    double seconds = 0.0;
    if (nav_tai_minus_utc(kMjdOrigin, mjd, &seconds) < 0) {
        return 0.0;
    }
    return seconds;
}

// The five parameters of a set as an array, UT1 - UTC turned into UT1 - TAI.
void smooth_values(const geonav_eop &e, double mjd, double v[5])
{
    v[0] = e.dut1 - tai_minus_utc(mjd);
    v[1] = e.xp;
    v[2] = e.yp;
    v[3] = e.dx;
    v[4] = e.dy;
}

int check_table(const double table_mjd[], int n, int needed, const double t[], int m)
{
    if (n < needed) {
        return NAV_TABLE_TOO_FEW_POINTS;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (!(table_mjd[i + 1] > table_mjd[i])) {
            return NAV_TABLE_NOT_INCREASING;
        }
    }
    for (int k = 0; k < m; ++k) {
        if (!(t[k] >= table_mjd[0] && t[k] <= table_mjd[n - 1])) {
            return NAV_TABLE_OUTSIDE;
        }
    }
    return NAV_TABLE_OK;
}

// Index i of the interval [t_i, t_i+1] that holds x (the last one holds the
// table's last instant).
int interval_of(const double table_mjd[], int n, double x)
{
    const double *after = std::upper_bound(table_mjd, table_mjd + n, x);
    return std::min(static_cast<int>(after - table_mjd) - 1, n - 2);
}

}  // namespace

// EOP interpolation (the contract is in geonav.h).
int nav_eop_interpolate(const double table_mjd[], const geonav_eop table[], int n, int method,
                        const double mjd_utc[], int m, geonav_eop out[])
{
    if (method != NAV_EOP_LINEAR && method != NAV_EOP_LAGRANGE) {
        return NAV_EOP_BAD_METHOD;
    }
    const int points = method == NAV_EOP_LINEAR ? 2 : NAV_EOP_LAGRANGE_POINTS;
    const int status = check_table(table_mjd, n, points, mjd_utc, m);
    if (status != NAV_TABLE_OK) {
        return status;
    }
    for (int k = 0; k < m; ++k) {
        const double x = mjd_utc[k];
        const int i = interval_of(table_mjd, n, x);
        // Linear: the two points of the interval; Lagrange: one before it and
        // one after it as well, moved inward at the table's ends.
        const int first = points == 2 ? i : std::clamp(i - 1, 0, n - points);
        double sum[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        for (int j = first; j < first + points; ++j) {
            double weight = 1.0;
            for (int q = first; q < first + points; ++q) {
                if (q != j) {
                    weight *= (x - table_mjd[q]) / (table_mjd[j] - table_mjd[q]);
                }
            }
            double v[5];
            smooth_values(table[j], table_mjd[j], v);
            for (int c = 0; c < 5; ++c) {
                sum[c] += weight * v[c];
            }
        }
        out[k].dut1 = sum[0] + tai_minus_utc(x);
        out[k].xp = sum[1];
        out[k].yp = sum[2];
        out[k].dx = sum[3];
        out[k].dy = sum[4];
    }
    return NAV_TABLE_OK;
}
