// A swath's description checked, and its forward model: the ground point
// seen at a fractional scan line and sample, at a given height.
//
// The model itself (state, attitude and orientation at a fractional line,
// view at a fractional sample) is swath_model.h, shared with
// nav_swath_inverse.  Here the line of sight p + t d, d = M^T u, is met with
// the surface of the requested height: first the ellipsoid of semi-axes
// a + h and b + h (exact for h = 0), then Newton steps on t with the exact
// geodetic height of the point (Bowring's, geodetic_from_earth_fixed) and
// its derivative d . up, until a step moves the point by under a micrometre.
#include <cmath>
#include <limits>

#include "constants.h"
#include "geonav.h"
#include "navigation/swath_model.h"
#include "navigation/terrain.h"

namespace {

using geonav::kDegreesPerRadian;
using geonav::kEquatorialRadius;
using geonav::kKilometresPerMetre;
using geonav::kPolarRadius;

// Newton steps on the distance along the line of sight, and the step, km,
// below which the point is taken as converged.
constexpr int kHeightSteps = 6;
constexpr double kHeightTolerance = 1e-9;
// Scan angles and tilts are held below a quarter turn, degrees.
constexpr double kQuarterTurn = 90.0;

bool is_finite(double x) { return std::isfinite(x); }

// Strictly increasing and finite.
bool increasing(const double *t, int n)
{
    for (int k = 0; k < n; ++k) {
        if (!is_finite(t[k]) || (k > 0 && !(t[k] > t[k - 1]))) {
            return false;
        }
    }
    return true;
}

// Whether ray p + t d meets the surface of height h (km), and where: the
// nearer crossing, t in units of d.
bool meet_height(const double p[3], const double d[3], double h, double *t_out)
{
    // The ellipsoid of semi-axes a + h, b + h: x^2 + y^2 + g z^2 = A^2.
    const double big = kEquatorialRadius + h;
    const double ratio = big / (kPolarRadius + h);
    const double g = ratio * ratio;
    const double alpha = d[0] * d[0] + d[1] * d[1] + g * d[2] * d[2];
    const double beta = 2.0 * ((p[0] * d[0] + p[1] * d[1]) + g * p[2] * d[2]);
    const double gamma = (p[0] * p[0] + p[1] * p[1]) + g * p[2] * p[2] - big * big;
    const double delta = beta * beta - 4.0 * alpha * gamma;
    if (!(delta >= 0.0)) {
        return false;
    }
    double t = (-beta - std::sqrt(delta)) / (2.0 * alpha);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int step = 0; step < kHeightSteps; ++step) {
        const double point[3] = {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]};
        const geonav::Geodetic g_point = geonav::geodetic_from_earth_fixed(point);
        const double rate = (d[0] * g_point.up[0] + d[1] * g_point.up[1]) + d[2] * g_point.up[2];
        const double dt = (g_point.height - h) / rate;
        t -= dt;
        if (std::fabs(dt) * length < kHeightTolerance) {
            break;
        }
    }
    *t_out = t;
    return is_finite(t);
}

}  // namespace

// Checks a swath's description (the contract is in geonav.h).
int nav_swath_check(const geonav_swath *swath)
{
    if (swath == nullptr || swath->lines < 2 || swath->line_t == nullptr ||
        !increasing(swath->line_t, swath->lines)) {
        return GEONAV_SWATH_ELINES;
    }
    if (swath->table_n < 2 || swath->table_t == nullptr || swath->table_pos == nullptr ||
        swath->table_vel == nullptr || !increasing(swath->table_t, swath->table_n) ||
        swath->line_t[0] < swath->table_t[0] ||
        swath->line_t[swath->lines - 1] > swath->table_t[swath->table_n - 1]) {
        return GEONAV_SWATH_ETABLE;
    }
    const int n = swath->samples;
    if (n < 2) {
        return GEONAV_SWATH_ESCAN;
    }
    if (swath->view != nullptr) {
        // Views toward the Earth (z > 0), their angle about the sensor's x
        // axis strictly monotone across the samples.
        double first_turn = 0.0;
        for (int k = 0; k < n; ++k) {
            const float *v = swath->view[k];
            if (!is_finite(v[0]) || !is_finite(v[1]) || !(v[2] > 0.0f) || !is_finite(v[2])) {
                return GEONAV_SWATH_ESCAN;
            }
            if (k > 0) {
                const float *u = swath->view[k - 1];
                const double turn = static_cast<double>(v[1]) * static_cast<double>(u[2]) -
                                    static_cast<double>(u[1]) * static_cast<double>(v[2]);
                if (k == 1) {
                    first_turn = turn;
                }
                if (!(turn * first_turn > 0.0)) {
                    return GEONAV_SWATH_ESCAN;
                }
            }
        }
        return 0;
    }
    const float *s = swath->scan_angle;
    if (s == nullptr || !(std::fabs(swath->along_track) < kQuarterTurn)) {
        return GEONAV_SWATH_ESCAN;
    }
    const bool rising = s[1] > s[0];
    for (int k = 0; k < n; ++k) {
        if (!(std::fabs(s[k]) < kQuarterTurn)) {
            return GEONAV_SWATH_ESCAN;
        }
        if (k > 0 && !(rising ? s[k] > s[k - 1] : s[k] < s[k - 1])) {
            return GEONAV_SWATH_ESCAN;
        }
    }
    return 0;
}

// The forward model at fractional lines and samples (the contract is in
// geonav.h).
int nav_swath_locate(const geonav_swath *swath, const double line[], const double sample[],
                     const double height[], int n, double lon[], double lat[])
{
    const int status = nav_swath_check(swath);
    if (status != 0) {
        return status;
    }
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    geonav::SwathCache cache;
    const double last_line = static_cast<double>(swath->lines - 1);
    const double last_sample = static_cast<double>(swath->samples - 1);
    for (int k = 0; k < n; ++k) {
        lon[k] = kNaN;
        lat[k] = kNaN;
        const double h = height != nullptr ? height[k] * kKilometresPerMetre : 0.0;
        if (!(line[k] >= 0.0 && line[k] <= last_line && sample[k] >= 0.0 &&
              sample[k] <= last_sample && is_finite(h))) {
            continue;
        }
        const geonav::Fraction l = geonav::fraction_of(line[k], swath->lines);
        const geonav::Fraction s = geonav::fraction_of(sample[k], swath->samples);
        geonav::SwathFrame frame;
        geonav::swath_frame(*swath, l.index, l.f, &cache, &frame);
        double u[3];
        geonav::swath_view(*swath, s.index, s.f, u);
        double d[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = (frame.m[0][c] * u[0] + frame.m[1][c] * u[1]) + frame.m[2][c] * u[2];
        }
        double t;
        if (!meet_height(frame.pos, d, h, &t) || !(t > 0.0)) {
            continue;
        }
        const double point[3] = {frame.pos[0] + t * d[0], frame.pos[1] + t * d[1],
                                 frame.pos[2] + t * d[2]};
        const geonav::Geodetic g = geonav::geodetic_from_earth_fixed(point);
        lon[k] = g.lon * kDegreesPerRadian;
        lat[k] = g.lat * kDegreesPerRadian;
    }
    return 0;
}
