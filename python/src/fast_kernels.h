// Internal to the Python module: the loops of the fast mode, over plain
// C-ordered double arrays (see fastmath/fastmath.h for the formulas and
// their accuracy).  Like the exact loops they hold no Python object and
// take no lock; every element's result depends on its own inputs alone.
#ifndef GEONAV_PYTHON_FAST_KERNELS_H
#define GEONAV_PYTHON_FAST_KERNELS_H

#include <array>
#include <cstddef>
#include <string>

#include "geonav_frontend/outputs.h"

namespace geonav_python {

// The view vectors of a scan in double: samples x 3 shared by every line,
// or lines x samples x 3.
struct FastViews {
    const double *data;
    bool per_line;
};

// Where a fast geolocation writes: output v of sample k at out[v][k], in the
// order of the table of outputs.
using FastLocationOut = std::array<double *, geonav_frontend::kOutputCount>;

// Solar zenith and azimuth (degrees; azimuth 0 <= azimuth < 360 clockwise
// from north, 0 at a zenith of 0.05 or less, NaN where the zenith or the
// seconds are NaN) at n points, from year, day of year and UT
// seconds of day per point (time_stride 1) or one for all (time_stride 0)
// and the points' longitude and latitude (degrees):
// geonav::fast::fast_sun_angles.
void fast_sun_angles(const int *year, const int *day, const double *sec, const double *lon,
                     const double *lat, std::size_t n, double *zenith, double *azimuth,
                     std::ptrdiff_t time_stride = 1);

// Geolocation of lines of samples against an Earth-fixed Sun direction per
// line (lines x 3; pos km, vel km/s, angles degrees, lines x 3 each):
// geonav::fast::fast_locate_line per line, the azimuths stored
// 0 <= azimuth < 360.  A miss is NaN in every output.
void fast_locate_with_sun(const double *sun, const double *pos, const double *vel,
                          const double *angles, FastViews views, std::size_t lines, int samples,
                          const FastLocationOut &out);

// As fast_locate_with_sun, the Sun of each line from its time (year, day of
// year, UT seconds of day; lines each) through geonav::fast::fast_sun_vectors.
void fast_locate_with_time(const int *year, const int *day, const double *sec,
                           const double *pos, const double *vel, const double *angles,
                           FastViews views, std::size_t lines, int samples,
                           const FastLocationOut &out);

// The vector extension the fast mode runs on this CPU: "sse2", "avx" or
// "avx512"; "" where the module is built without the fast mode, whose
// functions then throw std::runtime_error.
std::string fast_isa();

}  // namespace geonav_python

#endif
