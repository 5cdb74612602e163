// Fast mode of the solar angles and of scan-line geolocation: the formulas of
// the exact routines (sun2000 and gha2000 with the solar angles of sunangs_;
// nav_gd_orient with nav_get_geonav per sample), every step in double
// precision, with the sines, cosines and inverse functions taken from SLEEF's
// vectorised libm, dispatched at run time for the CPU's vector width.
//
// These kernels are internal to the project (a static library linked by the
// front ends), not part of libgeonav: the library's routines and their bits
// are untouched.  Accuracy, against the same formulas in double with the
// system libm (each SLEEF function used is within 3.5 ULP): about 1e-13
// degree for ground points and zeniths, and for azimuths except within a few
// arc seconds of the zenith, where the azimuth itself is ill-conditioned
// (2e-8 degree measured there); the promise tested is 0.1 arc second for
// every angle and 1e-6 degree for the ground point.  Against the exact
// routines, which round several intermediates to float, differences of a few
// 1e-5 degree (the tests print the largest).
//
// The same inputs give the same bits whatever the vector width chosen, the
// number of points, their order or the thread: every lane runs the same
// sequence of IEEE operations, tails run the same vector code on a padded
// block, and the SLEEF functions are its deterministic (non-FMA) family,
// whose results are identical for every vector extension.
#ifndef GEONAV_FASTMATH_H
#define GEONAV_FASTMATH_H

#include <cstddef>

namespace geonav {
namespace fast {

// Vector extensions the kernels are built for.  automatic picks the widest
// the running CPU supports.
enum class Isa { automatic, sse2, avx, avx512 };

// Whether the running CPU (and operating system) can run the kernels of an
// extension; automatic is always supported.
bool isa_supported(Isa isa);
// The extension that automatic stands for on this CPU.
Isa selected_isa();
// "sse2", "avx", "avx512" (and "automatic").
const char *isa_name(Isa isa);

// Instants as the exact solar routines take them: year, day of year (1 for
// 1 January) and UT seconds of the day (not normalised), one array each.
// time_stride is the step between the instants of consecutive points: 0 for
// one instant for all points, 1 for one instant per point.
struct Instants {
    const int *year;
    const int *day;
    const double *seconds;
    std::ptrdiff_t stride;
};

// Earth-fixed unit Sun vectors, the formulas of getUnitRotatingSunVector in
// double with a nutation evaluated at each instant (as from an empty cache).
//
// Given:    times  n instants (stride 0 repeats one)
//           n      number of vectors; nothing is read or written if n <= 0
// Returned: sun    n vectors x, y, z, Earth-fixed, sun[3 * i + j]
// Throws std::invalid_argument for an extension the CPU cannot run.
void fast_sun_vectors(const Instants &times, std::ptrdiff_t n, double *sun,
                      Isa isa = Isa::automatic);

// Solar zenith and azimuth at ground points, the formulas of sunangs_ (the
// latitude taken as the angle of the local vertical, no ellipsoid) on the
// Sun of fast_sun_vectors, in double.  The Sun is computed once for each
// run of points that share an instant: one instant for all points costs it
// once, one instant per scan line once per line.
//
// Given:    times    instants of the points (stride 0: one for all)
//           lon      n longitudes, degrees east
//           lat      n latitudes, degrees north
//           n        number of points; nothing is read or written if n <= 0
// Returned: zenith   n solar zenith angles, degrees, 0 to 180
//           azimuth  n azimuths, degrees clockwise from north, 0 to 360 (a
//                    tiny negative angle plus 360 rounds to 360, as in
//                    sunangs_); 0 where the zenith is 0.05 or less, or NaN
void fast_sun_angles(const Instants &times, const double *lon, const double *lat,
                     std::ptrdiff_t n, double *zenith, double *azimuth,
                     Isa isa = Isa::automatic);

// fast_sun_angles with its angles as the front ends store them: where the
// zenith is NaN (a NaN or infinite coordinate, a NaN instant), the quiet NaN
// of __builtin_nan("") in both, and 0 <= azimuth < 360 (a full turn given
// as 0); every other angle the same bits.
void fast_stored_sun_angles(const Instants &times, const double *lon, const double *lat,
                            std::ptrdiff_t n, double *zenith, double *azimuth,
                            Isa isa = Isa::automatic);

// Outputs of fast_locate_line, n values each (T = float or double).  miss
// may be null; every other pointer must hold n values.
template <typename T> struct LocateOutputs {
    T *lon;            // geodetic longitude, degrees east, -180 to 180
    T *lat;            // geodetic latitude, degrees north
    T *solar_zenith;   // degrees, 0 to 180
    T *solar_azimuth;  // degrees clockwise from north, -180 to 180
    T *sensor_zenith;  // degrees, 0 to 180
    T *sensor_azimuth; // degrees, -180 to 180; 0 at a sensor zenith of 0.02 or less
    unsigned char *miss;  // 1 where the sample has no ground point, else 0
};

// Geolocates one scan line: the orientation and ellipsoid coefficients of
// nav_gd_orient, then the ground point and angles of nav_get_geonav for each
// sample, all in double.  A sample whose line of sight misses the ellipsoid,
// meets it only behind the spacecraft, or has a non-finite or zero view, and
// every sample of a position inside the ellipsoid, is a miss: NaN in all six
// outputs and 1 in miss.  The float outputs are the double results rounded
// once, so they carry float's rounding on top (up to 7.6e-6 degree for a
// longitude near 180); the double outputs keep the 1e-6 degree of the
// double reference.  The sensor azimuth threshold is applied to the double
// zenith.
//
// Given:    sun     direction toward the Sun, Earth-fixed; length ignored
//           pos     spacecraft position, km, Earth-fixed
//           vel     spacecraft velocity, km/s, Earth-fixed
//           angles  attitude angles about x, y, z, degrees (as for euler)
//           views   n view directions, sensor frame, views[3 * i + j]
//           n       number of samples; nothing is read or written if n <= 0
void fast_locate_line(const double sun[3], const double pos[3], const double vel[3],
                      const double angles[3], const double *views, std::ptrdiff_t n,
                      const LocateOutputs<float> &out, Isa isa = Isa::automatic);
void fast_locate_line(const double sun[3], const double pos[3], const double vel[3],
                      const double angles[3], const double *views, std::ptrdiff_t n,
                      const LocateOutputs<double> &out, Isa isa = Isa::automatic);

}  // namespace fast
}  // namespace geonav

#endif
