// Orbit-frame orientation in flat-matrix form, in single precision.
//
// oceuler builds an attitude matrix from three angles; ocorient_ builds the
// orientation matrix M = A * O (attitude times orbit frame) and the ten
// ellipsoid coefficients for column-order (Fortran) callers, in the
// coefficient layout that nav_get_geonav reads.
//
// Where a step is single precision each product and each sum is its own
// float expression; where it is double the float operands are widened with
// static_cast<double> first and the result is rounded to float once, when
// it is stored.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "navigation/ellipsoid_coefficients.h"

namespace {

using geonav::kDegreesPerRadianShort;
using geonav::kEarthRotationRate;
using geonav::kMeanRadius;
using geonav::kMeanRadiusTimesAxisRatioSq;
}  // namespace

// Attitude matrix from three angles, flat, row order (the contract is in
// geonav.h).
//
// Each angle is divided by 57.29577951; its sine and cosine are taken in
// double and rounded to float.  The elementary matrices have the rows
// (1,0,0), (0,c1,s1), (0,-s1,c1); (c2,0,-s2), (0,1,0), (s2,0,c2);
// (c3,s3,0), (-s3,c3,0), (0,0,1), and the products are matmpy's, R2 * R3
// first.
void oceuler(const float angles[3], float mat[9])
{
    float s[3];
    float c[3];
    for (int n = 0; n < 3; ++n) {
        const double theta = static_cast<double>(angles[n]) / kDegreesPerRadianShort;
        s[n] = static_cast<float>(std::sin(theta));
        c[n] = static_cast<float>(std::cos(theta));
    }

    const float r1[9] = {1.0f, 0.0f, 0.0f, 0.0f, c[0], s[0], 0.0f, -s[0], c[0]};
    const float r2[9] = {c[1], 0.0f, -s[1], 0.0f, 1.0f, 0.0f, s[1], 0.0f, c[1]};
    const float r3[9] = {c[2], s[2], 0.0f, -s[2], c[2], 0.0f, 0.0f, 0.0f, 1.0f};

    float r2r3[9];
    matmpy(r2, r3, r2r3);
    matmpy(r1, r2r3, mat);
}

// Orientation matrix and ellipsoid coefficients for column-order callers
// (the contract is in geonav.h).
//
// The formulas are those of nav_gd_orient, but v' and z are rounded to
// float, both cross products and |w|^2 are single precision and y is rounded
// to float before x is formed; the attitude matrix comes from oceuler, not
// euler.  M is formed in row order and transposed into the caller's array
// last.
void ocorient_(const float pos[3], const float vel[3], const float angles[3], float orient_mat[9],
               float coef[10])
{
    const double px = static_cast<double>(pos[0]);
    const double py = static_cast<double>(pos[1]);
    const double pz = static_cast<double>(pos[2]);

    // Velocity relative to the rotating Earth: v + we x p.
    const float rel_vel[3] = {
        static_cast<float>(static_cast<double>(vel[0]) - py * kEarthRotationRate),
        static_cast<float>(static_cast<double>(vel[1]) + px * kEarthRotationRate), vel[2]};

    // Squared distances in single precision, the radius in double.
    const float px_sq = pos[0] * pos[0];
    const float py_sq = pos[1] * pos[1];
    const float s = px_sq + py_sq;
    const float pz_sq = pos[2] * pos[2];
    const float r_sq = s + pz_sq;
    const double rm = std::sqrt(static_cast<double>(r_sq));

    // Nadir scale (R(1-f)^2 + h) / (R + h) with h = rm - R: (1-f)^2 at the
    // mean radius, tending to 1 far from the Earth.
    const double lambda = ((kMeanRadiusTimesAxisRatioSq + rm) - kMeanRadius) / rm;
    const double lambda_sq = lambda * lambda;
    const double rn = std::sqrt(static_cast<double>(pz_sq) + static_cast<double>(s) * lambda_sq);

    const float z[3] = {static_cast<float>((px * (-lambda)) / rn),
                        static_cast<float>((py * (-lambda)) / rn), static_cast<float>((-pz) / rn)};

    float w[3];
    crossp_(rel_vel, z, w);
    const float w0_sq = w[0] * w[0];
    const float w1_sq = w[1] * w[1];
    const float w2_sq = w[2] * w[2];
    const float w_sq = (w0_sq + w1_sq) + w2_sq;
    const double w_len = std::sqrt(static_cast<double>(w_sq));

    const float y[3] = {static_cast<float>(-static_cast<double>(w[0]) / w_len),
                        static_cast<float>(-static_cast<double>(w[1]) / w_len),
                        static_cast<float>(-static_cast<double>(w[2]) / w_len)};

    float x[3];
    crossp_(y, z, x);

    const float orbit[9] = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};

    float attitude[9];
    oceuler(angles, attitude);

    float m[9];
    matmpy(attitude, orbit, m);

    geonav::ellipsoid_coefficients(m, pos, s, pz_sq, coef);

    // Column order for the caller: the transpose, taken from the local M.
    transpose3d(m, orient_mat);
}
