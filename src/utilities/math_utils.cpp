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

// Degrees to radians.
//
// Given:    degrees   an angle, degrees
// Returned: the angle in radians: one multiplication by pi / 180
double deg2rad(double degrees)
{
    return degrees * kRadiansPerDegree;
}

// Radians to degrees.
//
// Given:    radians   an angle, radians
// Returned: the angle in degrees: one multiplication by 180 / pi
double rad2deg(double radians)
{
    return radians * kDegreesPerRadian;
}

// Sum of squares of an array.
//
// Given:    v   n doubles, read only
//           n   number of elements
// Returned: v[0]^2 + v[1]^2 + ... + v[n-1]^2
//
// The sum starts at 0.0 and takes the terms in index order, each square
// rounded before it is added.  With n = 0 nothing is read and 0.0 returned.
double square(const double *v, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double term = v[i] * v[i];
        sum += term;
    }
    return sum;
}

// Euclidean norm of an array.
//
// Given:    v   n doubles, read only
//           n   number of elements
// Returned: the correctly rounded square root of square(v, n)
double norm(const double *v, size_t n)
{
    return std::sqrt(square(v, n));
}

// Dot product of two arrays.
//
// Given:    a, b   n doubles each, read only, read in step
//           n      number of elements
// Returned: a[0]*b[0] + a[1]*b[1] + ... + a[n-1]*b[n-1]
//
// Summed as square is: from 0.0, in index order, each product rounded before
// it is added.  With n = 0 nothing is read and 0.0 returned.
double dot(const double *a, const double *b, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double term = a[i] * b[i];
        sum += term;
    }
    return sum;
}

// Truncating floating remainder.
//
// Given:    a   dividend
//           b   divisor, non-zero
// Returned: a - k * b, where k is a / b truncated toward zero to a 32-bit int
//
// The result has the sign of a (or is zero): dmod(-30, 360) is -30, not 330.
// The quotient is held in an int, so |a / b| must stay below 2^31; beyond
// that, or for b = 0, k is INT_MIN and the result is meaningless.
double dmod(double a, double b)
{
    const double quotient = a / b;
    const int k = geonav::truncate_to_int(quotient);
    const double multiple = static_cast<double>(k) * b;
    return a - multiple;
}
