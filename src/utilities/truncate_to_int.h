// Internal: truncation of a double toward zero to a 32-bit signed integer.
#ifndef GEONAV_TRUNCATE_TO_INT_H
#define GEONAV_TRUNCATE_TO_INT_H

#include <climits>

namespace geonav {

// Truncates x toward zero to an int, as the processor's conversion does.
//
// Given:    x   any double
// Returned: x truncated toward zero when it lies inside the int range;
//           INT_MIN for NaN, infinities and values outside the range.
//
// A plain static_cast is undefined behaviour outside the int range.  INT_MIN
// is the value x86-64's truncating conversion (cvttsd2si) gives there, so
// results are the same as a plain cast on that processor, without the
// undefined behaviour.
inline int truncate_to_int(double x)
{
    if (x > -2147483649.0 && x < 2147483648.0) {
        return static_cast<int>(x);
    }
    return INT_MIN;
}

}  // namespace geonav

#endif
