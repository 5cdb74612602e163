// Direction-cosine (rotation) matrices in the caller's GSL matrices.
//
// Both routines work in double precision; computeEulerSequence rounds its
// sines and cosines to float first, so every element it writes carries
// single-precision trigonometry.  The elements are written one operation at
// a time in the order shown, and the products go through GSL's own CBLAS,
// whose summation order is part of the results.
#include "constants.h"
#include "geonav.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_matrix.h>

#include <cmath>

// Rotation matrix of a quaternion (the contract is in geonav.h).
//
// The diagonal is built from the four squares rather than 1 - 2(...), and in
// the off-diagonal elements the doubling comes last.
void convertQuatToCosineMatrix(const double quat[4], gsl_matrix *dcm)
{
    const double q0 = quat[0];
    const double q1 = quat[1];
    const double q2 = quat[2];
    const double q3 = quat[3];

    const double q0sq = q0 * q0;
    const double q1sq = q1 * q1;
    const double q2sq = q2 * q2;
    const double q3sq = q3 * q3;

    gsl_matrix_set(dcm, 0, 0, ((q0sq - q1sq) - q2sq) + q3sq);
    gsl_matrix_set(dcm, 0, 1, 2.0 * (q0 * q1 - q2 * q3));
    gsl_matrix_set(dcm, 0, 2, 2.0 * (q0 * q2 + q1 * q3));

    gsl_matrix_set(dcm, 1, 0, 2.0 * (q0 * q1 + q2 * q3));
    gsl_matrix_set(dcm, 1, 1, ((q1sq - q0sq) - q2sq) + q3sq);
    gsl_matrix_set(dcm, 1, 2, 2.0 * (q1 * q2 - q0 * q3));

    gsl_matrix_set(dcm, 2, 0, 2.0 * (q0 * q2 - q1 * q3));
    gsl_matrix_set(dcm, 2, 1, 2.0 * (q1 * q2 + q0 * q3));
    gsl_matrix_set(dcm, 2, 2, ((-q0sq - q1sq) + q2sq) + q3sq);
}

namespace {

// Degrees per radian, as the solar and attitude routines divide by it.
using geonav::kDegreesPerRadianShort;

// Sine and cosine of an angle in degrees, evaluated in double and rounded
// to float, then widened back for the double-precision matrices.
struct SineCosine {
    double s;
    double c;
};

SineCosine single_precision_sincos(float degrees)
{
    const double theta = static_cast<double>(degrees) / kDegreesPerRadianShort;
    const float s = static_cast<float>(std::sin(theta));
    const float c = static_cast<float>(std::cos(theta));
    return {static_cast<double>(s), static_cast<double>(c)};
}

}  // namespace

// Rotation matrix Rx * Ry * Rz of three attitude angles (the contract is in
// geonav.h).
//
// Four 3x3 temporaries are taken from gsl_matrix_calloc (zero-filled, so the
// elementary matrices' zeros are exact +0) and freed before return; the
// products are (Rx Ry) Rz through gsl_blas_dgemm, whose status is not
// examined (the dimensions are fixed and agree).
void computeEulerSequence(const float angles[3], gsl_matrix *dcm)
{
    const SineCosine a1 = single_precision_sincos(angles[0]);
    const SineCosine a2 = single_precision_sincos(angles[1]);
    const SineCosine a3 = single_precision_sincos(angles[2]);

    gsl_matrix *rx = gsl_matrix_calloc(3, 3);
    gsl_matrix_set(rx, 0, 0, 1.0);
    gsl_matrix_set(rx, 1, 1, a1.c);
    gsl_matrix_set(rx, 2, 2, a1.c);
    gsl_matrix_set(rx, 2, 1, a1.s);
    gsl_matrix_set(rx, 1, 2, -a1.s);

    gsl_matrix *ry = gsl_matrix_calloc(3, 3);
    gsl_matrix_set(ry, 1, 1, 1.0);
    gsl_matrix_set(ry, 0, 0, a2.c);
    gsl_matrix_set(ry, 2, 2, a2.c);
    gsl_matrix_set(ry, 0, 2, a2.s);
    gsl_matrix_set(ry, 2, 0, -a2.s);

    gsl_matrix *rz = gsl_matrix_calloc(3, 3);
    gsl_matrix_set(rz, 2, 2, 1.0);
    gsl_matrix_set(rz, 1, 1, a3.c);
    gsl_matrix_set(rz, 0, 0, a3.c);
    gsl_matrix_set(rz, 1, 0, a3.s);
    gsl_matrix_set(rz, 0, 1, -a3.s);

    gsl_matrix *p = gsl_matrix_calloc(3, 3);
    gsl_blas_dgemm(CblasNoTrans, CblasNoTrans, 1.0, rx, ry, 0.0, p);
    gsl_blas_dgemm(CblasNoTrans, CblasNoTrans, 1.0, p, rz, 0.0, dcm);

    gsl_matrix_free(rx);
    gsl_matrix_free(ry);
    gsl_matrix_free(rz);
    gsl_matrix_free(p);
}
