// Scalar and array helpers in double precision: degree/radian conversion,
// sums of squares and products in index order, and the truncating remainder.
//
// Each helper is the plain formula, with its rounding points as written: the
// solar routines reduce every angle with dmod, and their results are compared
// to the last bit.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "utilities/truncate_to_int.h"

using geonav::kDegreesPerRadian;
using geonav::kRadiansPerDegree;

// Degrees to radians: one multiplication (the contract is in geonav.h).
double deg2rad(double degrees) { return degrees * kRadiansPerDegree; }

// Radians to degrees: one multiplication (the contract is in geonav.h).
double rad2deg(double radians) { return radians * kDegreesPerRadian; }

// Sum of squares (the contract is in geonav.h): from 0.0 in index order,
// each square rounded before it is added.
double square(const double *v, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double term = v[i] * v[i];
        sum += term;
    }
    return sum;
}

// Euclidean norm (the contract is in geonav.h): the correctly rounded
// square root of square(v, n).
double norm(const double *v, size_t n) { return std::sqrt(square(v, n)); }

// Dot product (the contract is in geonav.h): summed as square is, from 0.0
// in index order, each product rounded before it is added.
double dot(const double *a, const double *b, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double term = a[i] * b[i];
        sum += term;
    }
    return sum;
}

// Truncating floating remainder (the contract is in geonav.h).
//
// Three roundings: the quotient, the multiple k * b, and the difference.  The
// quotient is truncated through truncate_to_int, which gives INT_MIN where a
// plain cast would be undefined.
double dmod(double a, double b)
{
    const double quotient = a / b;
    const int k = geonav::truncate_to_int(quotient);
    const double multiple = static_cast<double>(k) * b;
    return a - multiple;
}
