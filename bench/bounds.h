// Lower bounds: for each numeric routine, the libm calls that its algorithm
// cannot do without, made on the arguments that the routine itself would pass
// and chained in the same order of data dependence, with nothing else.
//
// A tracer turns a routine's inputs into the arguments of those calls (in
// double, following the routine's algorithm closely enough that every
// argument lies where the routine's does); a bound kernel then makes only the
// calls.  Square roots count as calls, though the compiler makes most of them
// one instruction.  Where a routine takes the sine and the cosine of one
// angle, the bound makes one sincos call, as the compiler does for the
// routines when both are in view.
#ifndef GEONAV_BENCH_BOUNDS_H
#define GEONAV_BENCH_BOUNDS_H

#include <array>
#include <vector>

#include "scenario.h"

namespace geonav_bench {

// ---------------------------------------------------------------------------
// nav_gd_orient: sin and cos of the three attitude angles (three sincos), and
// the square roots of r^2, of the nadir norm and of |w|^2, in that chain.
// ---------------------------------------------------------------------------
struct OrientLibmArgs {
    double angle[3];  // radians
    double radius_sq;
    double nadir_norm_sq;
    double cross_norm_sq;
};
OrientLibmArgs trace_nav_gd_orient(const SpacecraftState &state);
double nav_gd_orient_bound(const OrientLibmArgs &a);

// ocorient_: the same calls, its angles divided by 57.29577951.
OrientLibmArgs trace_ocorient(const SpacecraftState &state);
double ocorient_bound(const OrientLibmArgs &a);

// ---------------------------------------------------------------------------
// nav_get_geonav, one sample: five square roots, one arc sine and five
// two-argument arc tangents (four when the sensor zenith is 0.02 or less).
// ---------------------------------------------------------------------------
struct GeonavLibmArgs {
    double discriminant;
    double normal_norm_sq;
    double up_x, up_y, up_z;
    double horizontal_sq;
    double sun_horizontal_sq, sun_up, sun_east, sun_north;
    double view_horizontal_sq, view_up, view_east, view_north;
};
// The six outputs that the traced arguments give, for a check against the
// routine: lon, lat, solar zenith and azimuth, sensor zenith and azimuth.
using GeonavOutputs = std::array<float, 6>;
void trace_nav_get_geonav(const float sun[3], const float pos[3],
                          const std::vector<std::array<float, 3>> &views, const float coef[10],
                          float *const orient_mat[3], std::vector<GeonavLibmArgs> &args,
                          std::vector<GeonavOutputs> &outputs);
double nav_get_geonav_bound(const GeonavLibmArgs &a);

// ---------------------------------------------------------------------------
// nav_geolocate_line, one scan line: nav_gd_orient's calls once, then
// nav_get_geonav's calls for each sample, every sample's chain starting after
// the orientation (the samples need its matrix and coefficients).
// ---------------------------------------------------------------------------
struct LineLibmArgs {
    OrientLibmArgs orient;
    std::vector<GeonavLibmArgs> samples;
};
double nav_geolocate_line_bound(const LineLibmArgs &a);

// ---------------------------------------------------------------------------
// get_zenaz: sincos of latitude and longitude, the east norm, tan and atan for
// the geocentric latitude, its sincos, the radius, and the zenith's root and
// two arc tangents.  nav_get_pos: tan, atan, three sincos and one root.
// ---------------------------------------------------------------------------
struct ZenazLibmArgs {
    double phi, lambda;
    double horizontal_sq;
    double radius_arg;
    double local_horizontal_sq, local_up, local_east, local_north;
};
ZenazLibmArgs trace_get_zenaz(const float pos[3], float lon, float lat);
double get_zenaz_bound(const ZenazLibmArgs &a);

struct PosLibmArgs {
    double phi, lambda;
    double radius_arg;
};
PosLibmArgs trace_nav_get_pos(const GroundPoint &p);
double nav_get_pos_bound(const PosLibmArgs &a);

// ---------------------------------------------------------------------------
// The Sun.  Angles are in radians, as passed to sin and cos.
// ---------------------------------------------------------------------------

// The inertial Sun vector: sincos of g and 2g (distance and the equation of
// the centre), cos(g - A3), sin(L' - L), sincos of the resonance argument and
// of 2g - 2A1, sin(g - A1), sin(A3), sin(2g - 2A3), then sincos of the
// apparent longitude and of the obliquity: six sincos and five single calls.
struct InertialLibmArgs {
    double anomaly, twice_anomaly, anomaly_minus_a3, elongation, resonance;
    double twice_anomaly_minus_twice_a1, anomaly_minus_a1, a3, twice_anomaly_minus_twice_a3;
    double longitude, obliquity;
};
// A nutation refill: sincos of the node and of 2L, sin of 2 node, g and 2L'.
struct NutationLibmArgs {
    double node, twice_node, twice_sun_longitude, anomaly, twice_moon_longitude;
};
// The hour angle: cos of the obliquity (equation of the equinoxes); and the
// rotation into the Earth-fixed frame: sincos of the hour angle.
struct HourAngleLibmArgs {
    double obliquity;
    double hour_angle;
};
// sunangs_'s ground point: sincos of longitude and latitude, the east norm,
// the zenith's root and two arc tangents.
struct LocalSunLibmArgs {
    double lon, lat;
    double horizontal_sq;
    double sun_horizontal_sq, sun_up, sun_east, sun_north;
};
struct SunLibmArgs {
    InertialLibmArgs inertial;
    NutationLibmArgs nutation;
    HourAngleLibmArgs rotating;  // hour angle of getUnitRotatingSunVector's instant
    HourAngleLibmArgs sunangs;   // hour angle of sunangs_'s instant
    LocalSunLibmArgs local;
};
SunLibmArgs trace_sun(const SunInstant &instant);

// Bounds of the routines.  `refill` adds the nutation series of a cache miss.
double inertial_sun_bound(const SunLibmArgs &a, bool refill);
double gha2000_bound(const SunLibmArgs &a, bool refill);
double rotating_sun_bound(const SunLibmArgs &a, bool refill);  // l_sun_, getUnitRotatingSunVector
double sunangs_bound(const SunLibmArgs &a, bool refill);
// sunangs_'s work per point past its one Sun (sunangs_points at one instant):
// the local part of sunangs_bound alone.
double sunangs_point_bound(const LocalSunLibmArgs &l);

}  // namespace geonav_bench

#endif
