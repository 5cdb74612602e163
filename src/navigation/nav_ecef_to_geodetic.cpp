// Earth-fixed position to geodetic longitude, latitude and height on the
// library's ellipsoid: the inverse of nav_get_pos, in double.
//
// The point is taken into its meridian half-plane (p = sqrt(x^2 + y^2) from
// the axis, q = |z| from the equator), where the foot of the normal through
// it is the nearest point of the ellipse with semi-axes a and b.  That point
// is found as the root of one monotonic function of one variable, by
// bisection down to adjacent doubles, so that there is no series to run out
// of accuracy and no case where an iteration fails to converge: far out,
// near the surface, on the axis, on the equatorial plane and inside the
// evolute around the centre alike.  With r0 = (a / b)^2 and k = r0 - 1 (the
// second eccentricity squared), the foot point is (r0 p / (u + k), q / u)
// for the root u of
//     (r0 p / (a (u + k)))^2 + (q / (b u))^2 - 1,
// between q / b and the larger of 1 and |(r0 p / a, q / b)|.  The variable u
// is the one whose sum with 1 Eberly's form takes: near the axis and deep
// inside, where u is small, that sum would lose its digits.  The latitude
// is that of the ellipse's normal at the foot point, and the height
// p cos(phi) + q sin(phi) - a sqrt(1 - e^2 sin^2(phi)), which is stationary
// in phi at the root, so that the last bits of the foot point do not reach
// it.
//
// Reference: D. Eberly, Distance from a point to an ellipse, an ellipsoid,
// or a hyperellipsoid (Geometric Tools, 2013), the robust root of its
// section 2.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {

using geonav::kDegreesPerRadian;
using geonav::kEquatorialRadius;
using geonav::kPolarRadius;

// (a / b)^2 = 1 / (1 - f)^2, and (a / b)^2 - 1.
constexpr double kAxisRatioInverseSq = geonav::kInverseAxisRatioSq;
constexpr double kSecondEccentricitySq = geonav::kSecondEccentricitySq;
// Bisection steps: each halves the bracket, so that about 100 reach
// adjacent doubles from any bracket the root can have.
constexpr int kMaxBisections = 1100;

// sqrt(u^2 + v^2) without overflow or underflow of the squares.
double robust_length(double u, double v)
{
    const double big = std::fmax(std::fabs(u), std::fabs(v));
    if (big == 0.0) {
        return 0.0;
    }
    const double su = u / big;
    const double sv = v / big;
    return big * std::sqrt(su * su + sv * sv);
}

// The root u of the function above for z0 = r0 p / a > 0, z1 = q / b > 0,
// where g is the function's value at u = 1 (negative inside the ellipsoid).
double foot_root(double z0, double z1, double g)
{
    double u0 = z1;
    double u1 = g < 0.0 ? 1.0 : robust_length(z0, z1);
    double u = u1;
    for (int k = 0; k < kMaxBisections; ++k) {
        u = 0.5 * (u0 + u1);
        if (u == u0 || u == u1) {
            break;
        }
        const double ratio0 = z0 / (u + kSecondEccentricitySq);
        const double ratio1 = z1 / u;
        const double value = (ratio0 * ratio0 + ratio1 * ratio1) - 1.0;
        if (value > 0.0) {
            u0 = u;
        } else if (value < 0.0) {
            u1 = u;
        } else {
            break;
        }
    }
    return u;
}

}  // namespace

// Earth-fixed position to geodetic coordinates (the contract is in geonav.h).
void nav_ecef_to_geodetic(const double pos[3], double *lon, double *lat, double *height)
{
    const double x = pos[0];
    const double y = pos[1];
    const double z = pos[2];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        // NaN in, NaN out; an infinite position has no geodetic point.
        const double nan = std::nan("");
        *lon = nan;
        *lat = nan;
        *height = nan;
        return;
    }
    const double p = robust_length(x, y);
    const double q = std::fabs(z);
    const double a = kEquatorialRadius;
    const double b = kPolarRadius;

    // The foot point (f0, f1) in the half-plane.
    double f0;
    double f1;
    if (q > 0.0 && p > 0.0) {
        const double z0 = p / a;
        const double z1 = q / b;
        const double g = (z0 * z0 + z1 * z1) - 1.0;
        if (g == 0.0) {
            f0 = p;
            f1 = q;
        } else {
            const double u = foot_root(kAxisRatioInverseSq * z0, z1, g);
            f0 = kAxisRatioInverseSq * p / (u + kSecondEccentricitySq);
            f1 = q / u;
        }
    } else if (q > 0.0) {
        // On the axis: the pole.
        f0 = 0.0;
        f1 = b;
    } else {
        // On the equatorial plane: the equator, or, within the evolute's
        // reach (p below (a^2 - b^2) / a), a foot point off the plane.
        const double reach = (a * a - b * b) / a;
        if (p < reach) {
            f0 = a * a * p / (a * a - b * b);
            const double ratio = f0 / a;
            f1 = b * std::sqrt(std::fmax(1.0 - ratio * ratio, 0.0));
        } else {
            f0 = a;
            f1 = 0.0;
        }
    }

    // The normal at the foot point, (f0 / a^2, f1 / b^2) scaled by a^2.
    const double n0 = f0;
    const double n1 = f1 * kAxisRatioInverseSq;
    const double n_len = robust_length(n0, n1);
    const double cos_phi = n0 / n_len;
    const double sin_phi = n1 / n_len;
    *lat = std::copysign(std::atan2(n1, n0), z) * kDegreesPerRadian;
    *lon = std::atan2(y, x) * kDegreesPerRadian;
    *height = (p * cos_phi + q * sin_phi) -
              a * std::sqrt(1.0 - geonav::kEccentricitySq * sin_phi * sin_phi);
}

// Earth-fixed position to geodetic coordinates, for Fortran callers (the
// contract is in geonav.h).
void nav_ecef_to_geodetic_(const double pos[3], double *lon, double *lat, double *height)
{
    nav_ecef_to_geodetic(pos, lon, lat, height);
}
