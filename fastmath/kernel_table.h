// Internal to the fast-mode kernels: what the per-extension files provide,
// and the per-line geometry they share.
#ifndef GEONAV_FASTMATH_KERNEL_TABLE_H
#define GEONAV_FASTMATH_KERNEL_TABLE_H

#include <cstddef>

#include "fastmath.h"

namespace geonav {
namespace fast {
namespace detail {

// The state of one scan line, in double: the orientation matrix (rows are
// the sensor axes in Earth-fixed components), the ten ellipsoid
// coefficients in nav_gd_orient's layout, the position and the Sun.
struct LineGeometry {
    double m[3][3];
    double coef[10];
    double pos[3];
    double sun[3];
    bool inside;  // the position lies inside the ellipsoid (coef[9] < 0)
};

// nav_gd_orient's orientation and coefficients, every step in double.
LineGeometry line_geometry(const double sun[3], const double pos[3], const double vel[3],
                           const double angles[3]);

// The kernels of one vector extension.  n >= 1 on every call.
struct KernelTable {
    void (*sun_vectors)(const Instants &times, std::ptrdiff_t n, double *sun);
    void (*sun_angles)(const Instants &times, const double *lon, const double *lat,
                       std::ptrdiff_t n, double *zenith, double *azimuth, bool stored);
    void (*locate_float)(const LineGeometry &line, const double *views, std::ptrdiff_t n,
                         const LocateOutputs<float> &out);
    void (*locate_double)(const LineGeometry &line, const double *views, std::ptrdiff_t n,
                          const LocateOutputs<double> &out);
};

extern const KernelTable kSse2Kernels;
extern const KernelTable kAvxKernels;
extern const KernelTable kAvx512Kernels;

}  // namespace detail
}  // namespace fast
}  // namespace geonav

#endif
