// Navigation core: the attitude and orientation matrices with the ellipsoid
// coefficients of one spacecraft state, and the geolocation of one sample.
// They share the inlined attitude matrix and the Earth model.
//
// Results are reproducible to the last bit, so every rounding point is
// written out.  Where a step is in double, float operands are widened with
// static_cast<double> before the operation and the result is rounded to float
// once, when it is stored.  Where a step is single precision, each product
// and each sum is its own float expression.  Sums are evaluated left to right
// as bracketed; no expression is rearranged (signed zeros and the last bit
// depend on it).
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "navigation/ellipsoid_coefficients.h"
#include "navigation/geolocation_steps.h"
#include "navigation/line_of_sight.h"

namespace {

using geonav::kAxisRatioPow4;
using geonav::kAxisRatioSq;
using geonav::kDegreesPerRadian;
using geonav::kEarthRotationRate;
using geonav::kMeanRadius;
using geonav::kMeanRadiusTimesAxisRatioSq;
using geonav::kRadiansPerDegree;
using geonav::kSensorAzimuthThreshold;
using geonav::LocalFrame;
using geonav::local_frame;
using geonav::sun_components;
using geonav::SunComponents;
using geonav::toward_spacecraft;
using geonav::zenith_degrees;

// A 3x3 double matrix in row order, for euler's elementary rotations.
struct Matrix3d {
    double m[3][3];
};

// a * b in double, each element summed (k = 0 + k = 1) + k = 2.  Inlined
// and unrolled, so that the products with the constant elements of the
// elementary rotations are folded where that is exact (x * 1.0 is x); the
// products with 0.0 stay, as their signed zeros and NaNs reach the sums.
[[gnu::always_inline]] inline Matrix3d multiply(const Matrix3d &a, const Matrix3d &b)
{
    Matrix3d c;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            const double first = a.m[i][0] * b.m[0][j];
            const double second = a.m[i][1] * b.m[1][j];
            const double third = a.m[i][2] * b.m[2][j];
            c.m[i][j] = (first + second) + third;
        }
    }
    return c;
}

// The attitude matrix of euler, (Rz Ry) Rx in double, rounded to float.
[[gnu::always_inline]] inline void attitude_matrix(const float angles[3], float a_out[3][3])
{
    double s[3];
    double c[3];
#pragma GCC unroll 3
    for (int n = 0; n < 3; ++n) {
        const double theta = static_cast<double>(angles[n]) * kRadiansPerDegree;
        s[n] = std::sin(theta);
        c[n] = std::cos(theta);
    }
    const Matrix3d rx = {{{1.0, 0.0, 0.0}, {0.0, c[0], s[0]}, {0.0, -s[0], c[0]}}};
    const Matrix3d ry = {{{c[1], 0.0, -s[1]}, {0.0, 1.0, 0.0}, {s[1], 0.0, c[1]}}};
    const Matrix3d rz = {{{c[2], s[2], 0.0}, {-s[2], c[2], 0.0}, {0.0, 0.0, 1.0}}};
    const Matrix3d a = multiply(multiply(rz, ry), rx);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            a_out[i][j] = static_cast<float>(a.m[i][j]);
        }
    }
}

// ---------------------------------------------------------------------------
// nav_gd_orient, steps of the orbit frame.
// ---------------------------------------------------------------------------

// The orbit frame in double: rows x (direction of flight), y, z (nadir).
struct OrbitFrame {
    double x[3], y[3], z[3];
};

// Velocity relative to the rotating Earth's surface, v + we x p, in double.
void corrected_velocity(const float pos[3], const float vel[3], double vel_c[3])
{
    vel_c[0] = static_cast<double>(vel[0]) - static_cast<double>(pos[1]) * kEarthRotationRate;
    vel_c[1] = static_cast<double>(vel[1]) + static_cast<double>(pos[0]) * kEarthRotationRate;
    vel_c[2] = static_cast<double>(vel[2]);
}

// Approximate geodetic nadir: the position scaled toward the axis by lambda
// in x and y, so that it is the ellipsoid normal at the mean radius and
// tends to the direction of the centre far from the Earth.
//   equatorial_sq  px^2 + py^2, single precision
//   pz_sq          pz^2, single precision
void nadir_vector(const float pos[3], float equatorial_sq, float pz_sq, double z[3])
{
    const float radius_sq = equatorial_sq + pz_sq;
    const double rm = std::sqrt(static_cast<double>(radius_sq));
    const double lambda = ((kMeanRadiusTimesAxisRatioSq + rm) - kMeanRadius) / rm;
    const double lambda_sq = lambda * lambda;
    const double rn =
        std::sqrt(static_cast<double>(pz_sq) + static_cast<double>(equatorial_sq) * lambda_sq);

    z[0] = (static_cast<double>(pos[0]) * (-lambda)) / rn;
    z[1] = (static_cast<double>(pos[1]) * (-lambda)) / rn;
    z[2] = (-static_cast<double>(pos[2])) / rn;
}

// y along z x v' (as minus the unit v' x z), then x = y x z; all in double.
void complete_frame(const double vel_c[3], OrbitFrame &frame)
{
    const double *z = frame.z;
    double w[3];
    w[0] = vel_c[1] * z[2] - vel_c[2] * z[1];
    w[1] = vel_c[2] * z[0] - vel_c[0] * z[2];
    w[2] = vel_c[0] * z[1] - vel_c[1] * z[0];
    const double w_len = std::sqrt((w[0] * w[0] + w[1] * w[1]) + w[2] * w[2]);

    double *y = frame.y;
    y[0] = -w[0] / w_len;
    y[1] = -w[1] / w_len;
    y[2] = -w[2] / w_len;

    double *x = frame.x;
    x[0] = y[1] * z[2] - y[2] * z[1];
    x[1] = y[2] * z[0] - y[0] * z[2];
    x[2] = y[0] * z[1] - y[1] * z[0];
}

}  // namespace

// Transpose of a row-pointer matrix (the contract is in geonav.h).
//
// Input row i is copied into output column i, rows in order; with shared
// rows a later copy reads an element already overwritten.
void transpose(float *const mat[3], float *const mat_t[3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            mat_t[j][i] = mat[i][j];
        }
    }
}

// Attitude matrix from three angles (the contract is in geonav.h).
//
// The same inlined attitude_matrix that nav_gd_orient uses, so that the two
// give the same bits: (Rz Ry) Rx in double, Rz Ry first, each element
// rounded to float once.
void euler(const float angles[3], float *const mat[3])
{
    float a[3][3];
    attitude_matrix(angles, a);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            mat[i][j] = a[i][j];
        }
    }
}

// Orientation matrix and ellipsoid coefficients of one spacecraft state (the
// contract, with the coefficients' layout, is in geonav.h).
//
// The orbit frame (rows x, y, z) is built in double and rounded to float for
// the single-precision product with euler's attitude matrix A, each element
// summed (k = 0 + k = 1) + k = 2.  The squares of the position are single
// precision, and the same float sums serve the nadir and the coefficients.
void nav_gd_orient(const float pos[3], const float vel[3], const float angles[3],
                   float *const orient_mat[3], float coef[10])
{
    // The attitude first: its sines and cosines are the only library calls,
    // and nothing else is live across them.
    float attitude[3][3];
    attitude_matrix(angles, attitude);

    double vel_c[3];
    corrected_velocity(pos, vel, vel_c);

    const float px_sq = pos[0] * pos[0];
    const float py_sq = pos[1] * pos[1];
    const float equatorial_sq = px_sq + py_sq;
    const float pz_sq = pos[2] * pos[2];

    OrbitFrame frame;
    nadir_vector(pos, equatorial_sq, pz_sq, frame.z);
    complete_frame(vel_c, frame);

    float orbit[3][3];
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j) {
        orbit[0][j] = static_cast<float>(frame.x[j]);
        orbit[1][j] = static_cast<float>(frame.y[j]);
        orbit[2][j] = static_cast<float>(frame.z[j]);
    }

    float m[9];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            const float first = attitude[i][0] * orbit[0][j];
            const float second = attitude[i][1] * orbit[1][j];
            const float third = attitude[i][2] * orbit[2][j];
            m[3 * i + j] = (first + second) + third;
            orient_mat[i][j] = m[3 * i + j];
        }
    }

    geonav::ellipsoid_coefficients(m, pos, equatorial_sq, pz_sq, coef);
}

// Geolocation of one sample (the contract, with what a miss, a view away
// from the Earth and a position inside it give, is in geonav.h).
//
// The quadratic is solved in double from the widened coefficients, and the
// root (-beta - sqrt(delta)) / (2 alpha) is taken as it is: a negative
// discriminant makes it NaN, which then reaches every output but the sensor
// azimuth (its threshold test is false for NaN).  The sensor azimuth test
// reads the zenith after its rounding to float.  Outputs are stored in the
// order lat, lon, solar_zenith, solar_azimuth, sensor_zenith,
// sensor_azimuth.
void nav_get_geonav(const float sun[3], const float pos[3], const float view[3],
                    const float coef[10], float *const orient_mat[3], float *lon, float *lat,
                    float *solar_zenith, float *solar_azimuth, float *sensor_zenith,
                    float *sensor_azimuth)
{
    // The quadratic of the line of sight and its nearer root.
    const geonav::SightQuadratic q = geonav::sight_quadratic(coef, view);
    const double u0 = static_cast<double>(view[0]);
    const double u1 = static_cast<double>(view[1]);
    const double u2 = static_cast<double>(view[2]);
    const double t = (-q.beta - std::sqrt(q.delta)) / (q.alpha + q.alpha);

    // The view vector scaled to the ground, turned into Earth-fixed axes:
    // d = M^T (t u), where row j of M^T is column j of M.
    const double tu0 = t * u0;
    const double tu1 = t * u1;
    const double tu2 = t * u2;
    const float *m0 = orient_mat[0];
    const float *m1 = orient_mat[1];
    const float *m2 = orient_mat[2];
    const double d[3] = {(static_cast<double>(m0[0]) * tu0 + static_cast<double>(m1[0]) * tu1) +
                             static_cast<double>(m2[0]) * tu2,
                         (static_cast<double>(m0[1]) * tu0 + static_cast<double>(m1[1]) * tu1) +
                             static_cast<double>(m2[1]) * tu2,
                         (static_cast<double>(m0[2]) * tu0 + static_cast<double>(m1[2]) * tu1) +
                             static_cast<double>(m2[2]) * tu2};
    const double ground[3] = {static_cast<double>(pos[0]) + d[0],
                              static_cast<double>(pos[1]) + d[1],
                              static_cast<double>(pos[2]) + d[2]};

    // Ellipsoid normal at the ground point.
    const double n = std::sqrt((ground[0] * ground[0] + ground[1] * ground[1]) * kAxisRatioPow4 +
                               ground[2] * ground[2]);
    const double up[3] = {ground[0] * kAxisRatioSq / n, ground[1] * kAxisRatioSq / n,
                          ground[2] / n};
    const LocalFrame frame = local_frame(up);

    // All the arguments first, then the arc sine and arc tangents: fewer
    // values live across the calls, which clobber every vector register.
    const SunComponents s = sun_components(sun, up, frame);

    const double ve = toward_spacecraft(frame.east, d);
    const double vn = toward_spacecraft(frame.north, d);
    const double vu = ((-up[0]) * d[0] - up[1] * d[1]) - up[2] * d[2];

    // Each output stored as soon as it is made (every input has been read by
    // now, so an output that shares memory with one changes nothing).
    *lat = static_cast<float>(std::asin(up[2]) * kDegreesPerRadian);
    *lon = static_cast<float>(std::atan2(up[1], up[0]) * kDegreesPerRadian);
    *solar_zenith = static_cast<float>(zenith_degrees(s.east, s.north, s.up));
    *solar_azimuth = static_cast<float>(std::atan2(s.east, s.north) * kDegreesPerRadian);
    const float zenith = static_cast<float>(zenith_degrees(ve, vn, vu));
    *sensor_zenith = zenith;
    float azimuth = 0.0f;
    if (static_cast<double>(zenith) > kSensorAzimuthThreshold) {
        azimuth = static_cast<float>(std::atan2(ve, vn) * kDegreesPerRadian);
    }
    *sensor_azimuth = azimuth;
}
