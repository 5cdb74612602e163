// Internal: four lanes as two two-lane vectors side by side, for the
// routines that take four samples or points at a time and must give each
// the very bits of their one-at-a-time routine.  Every operation here is a
// correctly rounded IEEE operation made lane by lane (+, -, *, /, the square
// root, the conversions), so a lane's value is the one the scalar code makes
// in the same order; the library calls stay scalar, one lane at a time.
#ifndef GEONAV_UTILITIES_PAIRED_LANES_H
#define GEONAV_UTILITIES_PAIRED_LANES_H

#include <cmath>

namespace geonav::lanes {

typedef double Doubles __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(8)));

// Both lanes set to x.
inline Doubles both(double x) { return Doubles{x, x}; }
inline Floats both(float x) { return Floats{x, x}; }

// Each lane widened or rounded, as static_cast does for one value.
inline Doubles widened(Floats x) { return __builtin_convertvector(x, Doubles); }
inline Floats rounded(Doubles x) { return __builtin_convertvector(x, Floats); }

// Four lanes: two vectors side by side, every operation made on both halves
// in turn (so that two chains of dependent steps run together).
struct Doubles4 {
    Doubles lo, hi;
    double operator[](int lane) const { return lane < 2 ? lo[lane] : hi[lane - 2]; }
};
struct Floats4 {
    Floats lo, hi;
};
inline Doubles4 operator+(Doubles4 x, Doubles4 y) { return {x.lo + y.lo, x.hi + y.hi}; }
inline Doubles4 operator-(Doubles4 x, Doubles4 y) { return {x.lo - y.lo, x.hi - y.hi}; }
inline Doubles4 operator*(Doubles4 x, Doubles4 y) { return {x.lo * y.lo, x.hi * y.hi}; }
inline Doubles4 operator/(Doubles4 x, Doubles4 y) { return {x.lo / y.lo, x.hi / y.hi}; }
inline Doubles4 operator*(Doubles x, Doubles4 y) { return {x * y.lo, x * y.hi}; }
inline Doubles4 operator*(Doubles4 x, Doubles y) { return {x.lo * y, x.hi * y}; }
inline Doubles4 operator+(Doubles x, Doubles4 y) { return {x + y.lo, x + y.hi}; }
inline Doubles4 operator-(Doubles4 x) { return {-x.lo, -x.hi}; }
inline Floats4 operator+(Floats4 x, Floats4 y) { return {x.lo + y.lo, x.hi + y.hi}; }
inline Floats4 operator+(Floats4 x, Floats y) { return {x.lo + y, x.hi + y}; }
inline Floats4 operator*(Floats4 x, Floats y) { return {x.lo * y, x.hi * y}; }
inline Doubles4 operator/(Doubles4 x, Doubles y) { return {x.lo / y, x.hi / y}; }
inline Floats4 operator-(Floats4 x, Floats4 y) { return {x.lo - y.lo, x.hi - y.hi}; }
inline Floats4 operator*(Floats4 x, Floats4 y) { return {x.lo * y.lo, x.hi * y.hi}; }
inline Floats4 operator*(Floats x, Floats4 y) { return {x * y.lo, x * y.hi}; }
inline Floats4 operator-(Floats4 x) { return {-x.lo, -x.hi}; }
inline Doubles4 widened(Floats4 x) { return {widened(x.lo), widened(x.hi)}; }
inline Floats4 rounded(Doubles4 x) { return {rounded(x.lo), rounded(x.hi)}; }

// The correctly rounded square root of each lane (the value std::sqrt gives,
// a negative lane's NaN included).
inline Doubles square_root(Doubles x)
{
#if defined(__SSE2__)
    return __builtin_ia32_sqrtpd(x);
#else
    return Doubles{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}
inline Doubles4 square_root(Doubles4 x) { return {square_root(x.lo), square_root(x.hi)}; }

}  // namespace geonav::lanes

#endif
