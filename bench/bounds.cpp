// Lower-bound kernels and their argument tracers.
//
// Each kernel makes only libm calls.  The data dependence between them is
// kept with after(x, prior), which adds prior * 0.0 to x: the value of x is
// unchanged (prior is finite), but the processor cannot start the call on x
// before prior is known, just as the routine cannot.  It costs two
// floating-point instructions, which the bound counts against itself.
#include "bounds.h"

#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace geonav_bench {
namespace {

// Makes x wait for prior; the value is x's.
inline double after(double x, double prior) { return x + prior * 0.0; }

// Both results of one angle, returned by value so that a kernel can chain a later call on either
// of them.
struct SinCos {
    double s, c;
};
// Uses the sincos extension of the C library, so each use counts as one call even where the kernel
// needs both values.
inline SinCos sin_cos(double x)
{
    SinCos r;
    ::sincos(x, &r.s, &r.c);
    return r;
}

// The Earth model and factors, and the terms of the solar theory, as the
// routines use them (src/constants.h).
using namespace geonav;

// ---------------------------------------------------------------------------
// Orientation.
// ---------------------------------------------------------------------------

// The three norms of the orbit frame, in double as nav_gd_orient forms them.
void trace_orbit_frame(const SpacecraftState &st, OrientLibmArgs &a)
{
    // Position and velocity stay float here, so s, pz_sq and r_sq below are rounded to float
    // before they widen to double. Doing these sums in double would trace slightly different
    // arguments.
    const float *p = st.pos;
    const float *v = st.vel;
    // Adds the Earth's rotation to the velocity: rotation about z crossed with the position is
    // (-y, x, 0) times the rate.
    const double vc[3] = {v[0] - p[1] * kEarthRotationRate, v[1] + p[0] * kEarthRotationRate, v[2]};
    const float s = p[0] * p[0] + p[1] * p[1];
    const float pz_sq = p[2] * p[2];
    const float r_sq = s + pz_sq;
    a.radius_sq = r_sq;
    const double rm = std::sqrt(a.radius_sq);
    // Weight of the equatorial components in the nadir direction. At rm equal to kMeanRadius it is
    // kMeanRadiusTimesAxisRatioSq / kMeanRadius, and it tends to 1 as the orbit grows. The
    // position must not be zero, since rm divides here.
    const double lambda = ((kMeanRadiusTimesAxisRatioSq + rm) - kMeanRadius) / rm;
    // Squared length of (lambda x, lambda y, z), the vector that is negated and divided by its
    // length to give the unit nadir z.
    a.nadir_norm_sq = static_cast<double>(pz_sq) + static_cast<double>(s) * (lambda * lambda);
    const double rn = std::sqrt(a.nadir_norm_sq);
    const double z[3] = {(p[0] * -lambda) / rn, (p[1] * -lambda) / rn, -p[2] / rn};
    // The cross product of vc and z, whose length the third root takes. It is zero if the velocity
    // is parallel to the nadir.
    const double w[3] = {vc[1] * z[2] - vc[2] * z[1], vc[2] * z[0] - vc[0] * z[2],
                         vc[0] * z[1] - vc[1] * z[0]};
    a.cross_norm_sq = (w[0] * w[0] + w[1] * w[1]) + w[2] * w[2];
}

// The three sincos calls depend on nothing and may overlap; the roots run strictly one after
// another, rm, then rn, then w. The returned sum has no physical meaning: it makes every result
// needed, so that a caller who uses it keeps all the calls alive.
double orientation_calls(const OrientLibmArgs &a)
{
    const SinCos r0 = sin_cos(a.angle[0]);
    const SinCos r1 = sin_cos(a.angle[1]);
    const SinCos r2 = sin_cos(a.angle[2]);
    const double rm = std::sqrt(a.radius_sq);
    // The wait relies on strict floating-point rules: the compiler may not fold prior * 0.0 away,
    // because prior could be infinite, NaN or negative. Options such as -ffast-math would remove
    // the chain and make the bound too low.
    const double rn = std::sqrt(after(a.nadir_norm_sq, rm));
    const double w = std::sqrt(after(a.cross_norm_sq, rn));
    return (((r0.s + r0.c) + (r1.s + r1.c)) + (r2.s + r2.c)) + w;
}

// ---------------------------------------------------------------------------
// The Sun.
// ---------------------------------------------------------------------------

// The argument that sin and cos get for an angle in degrees, as the solar
// routines form it.
inline double solar_radians(double degrees) { return degrees / kDegreesPerRadianShort; }

// No call here waits for another, so all five may overlap. What comes back is a plain sum that
// later kernels pass to after() as the sign that the series is finished.
double nutation_calls(const NutationLibmArgs &a)
{
    const SinCos node = sin_cos(a.node);
    const SinCos twice_l = sin_cos(a.twice_sun_longitude);
    const double psi = ((node.s + std::sin(a.twice_node)) + (twice_l.s + std::sin(a.anomaly))) +
                       std::sin(a.twice_moon_longitude);
    // These cosines come from the sincos calls already made, so they add no call to the count.
    return psi + (node.c + twice_l.c);
}

// The inertial vector's calls; the longitude and the obliquity wait for the
// nutation (`nutation` is 0 on a cache hit).
double inertial_calls(const InertialLibmArgs &a, double nutation)
{
    // First stage: nine calls, four sincos and five single ones, none of which waits for another
    // or for the nutation.
    const SinCos g = sin_cos(a.anomaly);
    const SinCos g2 = sin_cos(a.twice_anomaly);
    const SinCos resonance = sin_cos(a.resonance);
    const SinCos g2a1 = sin_cos(a.twice_anomaly_minus_twice_a1);
    double s = g2.s + g.s;
    s += std::cos(a.anomaly_minus_a3);
    s += std::sin(a.elongation);
    s += resonance.s + resonance.c;
    s += g2a1.s + g2a1.c;
    s += std::sin(a.anomaly_minus_a1);
    s += std::sin(a.a3);
    s += std::sin(a.twice_anomaly_minus_twice_a3);
    const double distance = g.c + g2.c;
    // Second stage: the periodic terms, the distance and the nutation are merged into one prior,
    // so the longitude starts after all nine calls above.
    const SinCos lon = sin_cos(after(a.longitude, (s + distance) + nutation));
    // The obliquity waits for the nutation alone, so this call may overlap the first stage.
    // Chaining it on s as well would overstate the bound.
    const SinCos obl = sin_cos(after(a.obliquity, nutation));
    return (lon.c + lon.s * obl.c) + lon.s * obl.s;
}

// gha2000's one call, and the rotation through its hour angle.
double hour_angle_calls(const HourAngleLibmArgs &a, double nutation)
{
    // With nutation at 0 after a cache hit there is nothing to wait for, and the cosine can start
    // at once.
    return std::cos(after(a.obliquity, nutation));
}
double rotation_calls(const HourAngleLibmArgs &a, double hour_angle_ready)
{
    // hour_angle_ready is the result of hour_angle_calls: the angle includes the equinox
    // correction, so its sincos cannot start before that cosine is known.
    const SinCos h = sin_cos(after(a.hour_angle, hour_angle_ready));
    return h.s + h.c;
}

}  // namespace

// Angles are widened to double before they are multiplied by kRadiansPerDegree. trace_ocorient
// divides instead, and the two may round differently, which is why each routine has its own
// tracer.
OrientLibmArgs trace_nav_gd_orient(const SpacecraftState &st)
{
    OrientLibmArgs a;
    for (int n = 0; n < 3; ++n) {
        a.angle[n] = static_cast<double>(st.angles[n]) * kRadiansPerDegree;
    }
    trace_orbit_frame(st, a);
    return a;
}

// Differs from trace_nav_gd_orient in the angles alone; the frame arguments come from the same
// trace_orbit_frame. For example, 90 degrees becomes 90 / 57.29577951, about 1.5707963.
OrientLibmArgs trace_ocorient(const SpacecraftState &st)
{
    OrientLibmArgs a;
    for (int n = 0; n < 3; ++n) {
        a.angle[n] = static_cast<double>(st.angles[n]) / kDegreesPerRadianShort;
    }
    trace_orbit_frame(st, a);
    return a;
}

// Both routines make the same calls in the same chain, so they share one kernel and differ only in
// the traced arguments.
double nav_gd_orient_bound(const OrientLibmArgs &a) { return orientation_calls(a); }
double ocorient_bound(const OrientLibmArgs &a) { return orientation_calls(a); }

void trace_nav_get_geonav(const float sun[3], const float pos[3],
                          const std::vector<std::array<float, 3>> &views, const float coef[10],
                          float *const m[3], std::vector<GeonavLibmArgs> &args,
                          std::vector<GeonavOutputs> &outputs)
{
    // Earlier contents are dropped, then one entry is added to each vector per view, so args[i]
    // and outputs[i] both belong to views[i]. No views leaves both empty.
    args.clear();
    outputs.clear();
    double c[10];
    // The coefficients are widened once, so the quadratic below is evaluated wholly in double.
    for (int i = 0; i < 10; ++i) {
        c[i] = coef[i];
    }
    for (const auto &view : views) {
        GeonavLibmArgs a;
        const double u0 = view[0], u1 = view[1], u2 = view[2];
        // Quadratic in the distance t along the view: alpha is the t squared term, beta the linear
        // term, and c[9] gives the constant term.
        const double alpha = c[0] * u0 * u0 + c[1] * u1 * u1 + c[2] * u2 * u2 + c[3] * u0 * u1 +
                             c[4] * u0 * u2 + c[5] * u1 * u2;
        const double beta = c[6] * u0 + c[7] * u1 + c[8] * u2;
        // Must not be negative, that is, the view has to meet the ellipsoid. Otherwise the root is
        // NaN and so are the arguments derived from it.
        a.discriminant = beta * beta - (c[9] * kDiscriminantFactor) * alpha;
        // Takes the smaller root when alpha is positive, which is the first crossing seen from the
        // spacecraft. With alpha 1, beta -5 and discriminant 9, t is (5 - 3) / 2 = 1, and the far
        // side would be 4.
        const double t = (-beta - std::sqrt(a.discriminant)) / (alpha + alpha);
        const double tu[3] = {t * u0, t * u1, t * u2};
        double d[3], g[3];
        for (int j = 0; j < 3; ++j) {
            // Sums over the first index of m, so the view is multiplied by the transpose of m as
            // it is stored. d runs from the spacecraft to the ground point and g is that point
            // itself.
            d[j] = (static_cast<double>(m[0][j]) * tu[0] + static_cast<double>(m[1][j]) * tu[1]) +
                   static_cast<double>(m[2][j]) * tu[2];
            g[j] = static_cast<double>(pos[j]) + d[j];
        }
        // Squared length of (g0 k, g1 k, g2) with k = kAxisRatioSq, hence the fourth power.
        // Dividing by its root makes up the unit normal of the ellipsoid, not the direction from
        // the Earth's centre.
        a.normal_norm_sq = (g[0] * g[0] + g[1] * g[1]) * kAxisRatioPow4 + g[2] * g[2];
        const double n = std::sqrt(a.normal_norm_sq);
        const double up[3] = {g[0] * kAxisRatioSq / n, g[1] * kAxisRatioSq / n, g[2] / n};
        a.up_x = up[0];
        a.up_y = up[1];
        a.up_z = up[2];
        // The squared cosine of the geodetic latitude. It has to be above zero, because its root
        // divides the east vector; at a pole itself east has no direction.
        a.horizontal_sq = up[0] * up[0] + up[1] * up[1];
        const double h = std::sqrt(a.horizontal_sq);
        // East is (-up_y, up_x, 0) / h, and north below is the cross product of up and east with
        // the zero component left out. Both are rounded to float, while up stays double.
        const float e[3] = {static_cast<float>(-up[1] / h), static_cast<float>(up[0] / h), 0.0f};
        const float nn[3] = {static_cast<float>(-up[2] * e[1]), static_cast<float>(up[2] * e[0]),
                             static_cast<float>(up[0] * e[1] - e[0] * up[1])};
        // These two dot products are formed in float, all their factors being float. sun_up below
        // is formed in double, because up is.
        const float se = (e[0] * sun[0] + e[1] * sun[1]) + e[2] * sun[2];
        const float sn = nn[2] * sun[2] + (nn[1] * sun[1] + nn[0] * sun[0]);
        a.sun_east = se;
        a.sun_north = sn;
        a.sun_up = (up[0] * sun[0] + up[1] * sun[1]) + up[2] * sun[2];
        a.sun_horizontal_sq = a.sun_east * a.sun_east + a.sun_north * a.sun_north;
        // d points down to the ground, so each component is negated to look from the ground back
        // to the spacecraft. The vector is not normalised: atan2 takes ratios, so its length
        // cancels out.
        a.view_east = ((-static_cast<double>(e[0])) * d[0] - e[1] * d[1]) - e[2] * d[2];
        a.view_north = ((-static_cast<double>(nn[0])) * d[0] - nn[1] * d[1]) - nn[2] * d[2];
        a.view_up = ((-up[0]) * d[0] - up[1] * d[1]) - up[2] * d[2];
        a.view_horizontal_sq = a.view_east * a.view_east + a.view_north * a.view_north;
        args.push_back(a);

        GeonavOutputs out;
        out[0] = static_cast<float>(std::atan2(up[1], up[0]) * kDegreesPerRadian);
        out[1] = static_cast<float>(std::asin(up[2]) * kDegreesPerRadian);
        out[2] = static_cast<float>(std::atan2(std::sqrt(a.sun_horizontal_sq), a.sun_up) *
                                    kDegreesPerRadian);
        out[3] = static_cast<float>(std::atan2(a.sun_east, a.sun_north) * kDegreesPerRadian);
        out[4] = static_cast<float>(std::atan2(std::sqrt(a.view_horizontal_sq), a.view_up) *
                                    kDegreesPerRadian);
        // Almost straight overhead the azimuth has no useful direction, so it is set to 0 and the
        // arc tangent is left out. geonav_calls makes the same choice.
        out[5] = out[4] > kSensorAzimuthThreshold
                     ? static_cast<float>(std::atan2(a.view_east, a.view_north) * kDegreesPerRadian)
                     : 0.0f;
        outputs.push_back(out);
    }
}

namespace {

// nav_get_geonav's calls after the root of the discriminant.
[[gnu::always_inline]] inline double geonav_calls(const GeonavLibmArgs &a, double root)
{
    // The caller supplies the root of the discriminant, so one kernel serves both a lone sample
    // and a sample in a line. Forced inlining keeps call overhead out of the bound. The longest
    // chain is root, n, h, then a horizontal root, then a zenith arc tangent.
    const double n = std::sqrt(after(a.normal_norm_sq, root));
    const double lat = std::asin(after(a.up_z, n));
    // Delaying one of the two arguments is enough to hold back the whole call, so up_x is passed
    // as it is.
    const double lon = std::atan2(after(a.up_y, n), a.up_x);
    const double h = std::sqrt(after(a.horizontal_sq, n));
    // The Sun's and the sensor's chains both start at h and n and do not wait for each other.
    const double sun_h = std::sqrt(after(a.sun_horizontal_sq, h));
    const double sun_zenith = std::atan2(sun_h, after(a.sun_up, n));
    const double sun_azimuth = std::atan2(after(a.sun_east, h), a.sun_north);
    const double view_h = std::sqrt(after(a.view_horizontal_sq, h));
    const double view_zenith = std::atan2(view_h, after(a.view_up, n));
    double view_azimuth = 0.0;
    // The branch is kept because it decides whether the fifth arc tangent is made. view_zenith is
    // in radians and the threshold in degrees.
    if (view_zenith * kDegreesPerRadian > kSensorAzimuthThreshold) {
        view_azimuth = std::atan2(after(a.view_east, h), a.view_north);
    }
    return ((((lat + lon) + sun_zenith) + sun_azimuth) + view_zenith) + view_azimuth;
}

}  // namespace

double nav_get_geonav_bound(const GeonavLibmArgs &a)
{
    // A lone sample has nothing before it, so its first root starts at once.
    return geonav_calls(a, std::sqrt(a.discriminant));
}

double nav_geolocate_line_bound(const LineLibmArgs &a)
{
    const double orient = orientation_calls(a.orient);
    double sum = orient;
    for (const GeonavLibmArgs &s : a.samples) {
        // Each sample waits for orient and not for sum. Chaining on sum would run the samples one
        // after another, though they are independent once the orientation is known.
        sum += geonav_calls(s, std::sqrt(after(s.discriminant, orient)));
    }
    return sum;
}

ZenazLibmArgs trace_get_zenaz(const float pos[3], float lon, float lat)
{
    ZenazLibmArgs a;
    a.phi = static_cast<double>(lat) * kRadiansPerDegree;
    a.lambda = static_cast<double>(lon) * kRadiansPerDegree;
    // The up vector is rounded to float, and so are the east and north vectors built from it; the
    // angles and the ground point stay in double.
    const float up[3] = {static_cast<float>(std::cos(a.phi) * std::cos(a.lambda)),
                         static_cast<float>(std::cos(a.phi) * std::sin(a.lambda)),
                         static_cast<float>(std::sin(a.phi))};
    const float h_sq = up[0] * up[0] + up[1] * up[1];
    a.horizontal_sq = h_sq;
    const double h = std::sqrt(a.horizontal_sq);
    const float e[3] = {static_cast<float>(-up[1] / h), static_cast<float>(up[0] / h), 0.0f};
    const float n[3] = {up[1] * e[2] - up[2] * e[1], up[2] * e[0] - up[0] * e[2],
                        up[0] * e[1] - up[1] * e[0]};
    // Geocentric latitude from the geodetic one: tan(psi) = kAxisRatioSq * tan(phi). The two agree
    // at the equator and differ in between.
    const double psi = std::atan(std::tan(a.phi) * kAxisRatioSq);
    a.radius_arg = 1.0 - kEccentricitySq * (std::cos(psi) * std::cos(psi));
    // Radius of the ellipsoid at psi. At a pole cos(psi) is 0 and r is kPolarRadius; at the
    // equator the argument falls to 1 - kEccentricitySq and r is largest.
    const double r = kPolarRadius / std::sqrt(a.radius_arg);
    const double g[3] = {r * (std::cos(psi) * std::cos(a.lambda)),
                         r * (std::cos(psi) * std::sin(a.lambda)), r * std::sin(psi)};
    // From the ground point to pos, so pos must be in the length unit of kPolarRadius and in the
    // same Earth-fixed frame.
    const double diff[3] = {pos[0] - g[0], pos[1] - g[1], pos[2] - g[2]};
    a.local_east = (e[0] * diff[0] + e[1] * diff[1]) + e[2] * diff[2];
    a.local_north = (n[0] * diff[0] + n[1] * diff[1]) + n[2] * diff[2];
    a.local_up = (up[0] * diff[0] + up[1] * diff[1]) + up[2] * diff[2];
    a.local_horizontal_sq = a.local_east * a.local_east + a.local_north * a.local_north;
    return a;
}

double get_zenaz_bound(const ZenazLibmArgs &a)
{
    const SinCos phi = sin_cos(a.phi);
    const SinCos lambda = sin_cos(a.lambda);
    // The up vector needs all four values, so the east norm waits for both sincos calls.
    const double h = std::sqrt(after(a.horizontal_sq, (phi.s + phi.c) + (lambda.s + lambda.c)));
    // Computed here and not traced, because tan and atan are themselves calls of the bound. Their
    // real values chain tan, atan and sincos without after().
    const double psi = std::atan(std::tan(a.phi) * kAxisRatioSq);
    const SinCos geocentric = sin_cos(psi);
    const double root = std::sqrt(after(a.radius_arg, geocentric.c));
    // Stands for the local components, which need the ground point (radius and geocentric
    // latitude) and the east and north axes (h). The zenith and azimuth calls cannot start before
    // it.
    const double ready = (root + geocentric.s) + h;
    const double zenith =
        std::atan2(std::sqrt(after(a.local_horizontal_sq, ready)), after(a.local_up, ready));
    double azimuth = 0.0;
    if (zenith * kDegreesPerRadian > kGroundAzimuthThreshold) {
        azimuth = std::atan2(after(a.local_east, ready), a.local_north);
    }
    return zenith + azimuth;
}

PosLibmArgs trace_nav_get_pos(const GroundPoint &p)
{
    PosLibmArgs a;
    a.phi = static_cast<double>(p.lat) * kRadiansPerDegree;
    a.lambda = static_cast<double>(p.lon) * kRadiansPerDegree;
    const double psi = std::atan(std::tan(a.phi) * kAxisRatioSq);
    // The product is grouped from left to right here, while trace_get_zenaz squares the cosine
    // first, so the last bits may differ.
    a.radius_arg = 1.0 - kEccentricitySq * std::cos(psi) * std::cos(psi);
    return a;
}

double nav_get_pos_bound(const PosLibmArgs &a)
{
    const double psi = std::atan(std::tan(a.phi) * kAxisRatioSq);
    const SinCos geocentric = sin_cos(psi);
    const double root = std::sqrt(after(a.radius_arg, geocentric.c));
    // These two sincos calls wait for nothing and may overlap the tan, atan and root chain.
    const SinCos phi = sin_cos(a.phi);
    const SinCos lambda = sin_cos(a.lambda);
    return ((root + geocentric.s) + (phi.s + phi.c)) + (lambda.s + lambda.c);
}

// The Sun's apparent longitude, obliquity and hour angles are taken from the
// library's own results for the instant (through the nutation cache, as the
// routines see it); the other arguments follow from the mean elements.
SunLibmArgs trace_sun(const SunInstant &in)
{
    SunLibmArgs a;
    // Days from the J2000 epoch. The day is counted from 1 January, so the month passed is 1
    // whatever the date, and the day number refers to noon, so the fraction is zero at
    // kNoonSeconds.
    const double t = (static_cast<double>(jd(in.year, 1, in.day)) - kJ2000DayNumber) +
                     (in.seconds - kNoonSeconds) / kSecondsPerDay;
    double L, g, Lm, node;
    ephparms(t, &L, &g, &Lm, &node);

    double inertial[3], distance;
    getUnitInertialSunVector<double>(in.year, in.day, in.seconds, inertial, distance);
    // eps is the library's state and not a result of the call, so it is copied after
    // getUnitInertialSunVector has run for this instant. Read earlier, it could belong to another
    // one.
    const double obliquity = eps;

    NutationLibmArgs &nu = a.nutation;
    nu.node = solar_radians(node);
    nu.twice_node = solar_radians(node + node);
    nu.twice_sun_longitude = solar_radians(L + L);
    nu.anomaly = solar_radians(g);
    nu.twice_moon_longitude = solar_radians(Lm + Lm);

    const double a1 = dmod(t * kA1Rate + kA1AtEpoch, kFullTurnDegrees);
    // a2 enters the resonance argument and no other.
    const double a2 = dmod(kA2AtEpoch + t * kA2Rate, kFullTurnDegrees);
    const double a3 = dmod(kA3AtEpoch + t * kA3Rate, kFullTurnDegrees);
    InertialLibmArgs &s = a.inertial;
    s.anomaly = solar_radians(g);
    s.twice_anomaly = solar_radians(g + g);
    s.anomaly_minus_a3 = solar_radians(g - a3);
    s.elongation = solar_radians(Lm - L);
    s.resonance = solar_radians((kResonanceAnomalyFactor * g - a2 * kResonanceA2Factor) +
                                a3 * kResonanceA3Factor);
    s.twice_anomaly_minus_twice_a1 = solar_radians((g + g) - (a1 + a1));
    s.anomaly_minus_a1 = solar_radians(g - a1);
    s.a3 = solar_radians(a3);
    s.twice_anomaly_minus_twice_a3 = solar_radians((g + g) - (a3 + a3));
    s.obliquity = solar_radians(obliquity);

    // The apparent longitude from the unit vector (cos l, sin l cos e,
    // sin l sin e), brought next to the mean longitude as the routine forms it.
    const double sin_lon =
        inertial[1] * std::cos(s.obliquity) + inertial[2] * std::sin(s.obliquity);
    // The two products above add up to sin l * (cos² e + sin² e) = sin l, so atan2 returns l,
    // between -180 and 180 degrees.
    const double lon_deg = std::atan2(sin_lon, inertial[0]) * kDegreesPerRadianShort;
    // Wraps the difference from L into half a turn either way, then adds L back. With L = 200 and
    // lon_deg = -159, -359 + 540 = 181, less 180 is 1, and the longitude is 201. The added full
    // turn keeps the argument of dmod from going negative for L within 0 to 360.
    s.longitude = solar_radians(
        L + (dmod(lon_deg - L + kFullTurnDegrees + kHalfTurnDegrees, kFullTurnDegrees) -
             kHalfTurnDegrees));

    double gha;
    gha2000(in.year, in.day + in.seconds / kSecondsPerDay, &gha);
    a.rotating = {solar_radians(obliquity), solar_radians(gha)};
    // The same instant, but the day fraction is formed by way of hours. It may round differently,
    // so sunangs keeps an hour angle of its own.
    gha2000(in.year, in.day + (in.seconds / kSecondsPerHour) / kHoursPerDay, &gha);
    a.sunangs = {solar_radians(obliquity), solar_radians(gha)};

    // sunangs_'s ground point, with the float Sun vector of sun2000.
    float sun[3], sun_distance;
    sun2000(in.year, in.day, in.seconds, sun, &sun_distance);
    const double c = std::cos(a.sunangs.hour_angle);
    const double sn = std::sin(a.sunangs.hour_angle);
    // Turns the inertial vector about z by the hour angle; z is unchanged. At 90 degrees a Sun at
    // (0, 1, 0) goes to (1, 0, 0).
    const float p[3] = {static_cast<float>(sun[0] * c + sun[1] * sn),
                        static_cast<float>(sun[1] * c - sun[0] * sn), sun[2]};
    LocalSunLibmArgs &l = a.local;
    l.lon = solar_radians(in.lon);
    l.lat = solar_radians(in.lat);
    const float u[3] = {static_cast<float>(std::cos(l.lon) * std::cos(l.lat)),
                        static_cast<float>(std::sin(l.lon) * std::cos(l.lat)),
                        static_cast<float>(std::sin(l.lat))};
    const float h_sq = u[0] * u[0] + u[1] * u[1];
    l.horizontal_sq = h_sq;
    const double h = std::sqrt(l.horizontal_sq);
    const float e[2] = {static_cast<float>(-u[1] / h), static_cast<float>(u[0] / h)};
    // Up crossed with east, with the terms in east's zero z component left out.
    const float n[3] = {-(u[2] * e[1]), u[2] * e[0], u[0] * e[1] - u[1] * e[0]};
    // Each product is still formed in float, and the cast makes only the additions double. Casting
    // a factor instead would change the rounding.
    l.sun_up = (static_cast<double>(p[0] * u[0]) + p[1] * u[1]) + p[2] * u[2];
    l.sun_north = (static_cast<double>(n[0] * p[0]) + n[1] * p[1]) + n[2] * p[2];
    l.sun_east = static_cast<double>(p[0] * e[0]) + p[1] * e[1];
    l.sun_horizontal_sq = l.sun_north * l.sun_north + l.sun_east * l.sun_east;
    return a;
}

double inertial_sun_bound(const SunLibmArgs &a, bool refill)
{
    // With refill false the nutation is a constant 0, so the calls that depend on it start without
    // waiting.
    const double nutation = refill ? nutation_calls(a.nutation) : 0.0;
    return inertial_calls(a.inertial, nutation);
}

double gha2000_bound(const SunLibmArgs &a, bool refill)
{
    const double nutation = refill ? nutation_calls(a.nutation) : 0.0;
    return hour_angle_calls(a.rotating, nutation);
}

double rotating_sun_bound(const SunLibmArgs &a, bool refill)
{
    const double nutation = refill ? nutation_calls(a.nutation) : 0.0;
    // One nutation feeds both the vector and the hour angle, as a single refill serves both. The
    // two then proceed side by side and meet in the final sum.
    const double inertial = inertial_calls(a.inertial, nutation);
    const double equinoxes = hour_angle_calls(a.rotating, nutation);
    return inertial + rotation_calls(a.rotating, equinoxes);
}

double sunangs_bound(const SunLibmArgs &a, bool refill)
{
    const double nutation = refill ? nutation_calls(a.nutation) : 0.0;
    const double inertial = inertial_calls(a.inertial, nutation);
    const double equinoxes = hour_angle_calls(a.sunangs, nutation);
    const double sun = inertial + rotation_calls(a.sunangs, equinoxes);

    const LocalSunLibmArgs &l = a.local;
    const SinCos lon = sin_cos(l.lon);
    const SinCos lat = sin_cos(l.lat);
    // The site's own axes do not depend on the Sun, so this part may overlap the solar calls
    // above.
    const double h = std::sqrt(after(l.horizontal_sq, (lon.s + lon.c) + (lat.s + lat.c)));
    // The local components need both the rotated Sun and the site's axes, so the zenith and
    // azimuth wait for whichever is later.
    const double ready = sun + h;
    const double zenith =
        std::atan2(std::sqrt(after(l.sun_horizontal_sq, ready)), after(l.sun_up, ready));
    double azimuth = 0.0;
    // Converts with the short constant, unlike get_zenaz_bound, but tests the same threshold.
    if (zenith * kDegreesPerRadianShort > kGroundAzimuthThreshold) {
        azimuth = std::atan2(after(l.sun_east, ready), l.sun_north);
    }
    return zenith + azimuth;
}

// Repeats the local part of sunangs_bound with h alone as the prior, since the Sun is already
// known. A change to the calls in one belongs in the other too.
double sunangs_point_bound(const LocalSunLibmArgs &l)
{
    const SinCos lon = sin_cos(l.lon);
    const SinCos lat = sin_cos(l.lat);
    const double h = std::sqrt(after(l.horizontal_sq, (lon.s + lon.c) + (lat.s + lat.c)));
    const double zenith =
        std::atan2(std::sqrt(after(l.sun_horizontal_sq, h)), after(l.sun_up, h));
    double azimuth = 0.0;
    if (zenith * kDegreesPerRadianShort > kGroundAzimuthThreshold) {
        azimuth = std::atan2(after(l.sun_east, h), l.sun_north);
    }
    return zenith + azimuth;
}

}  // namespace geonav_bench
