// Geodetic latitude, longitude and height of an Earth-fixed point that need
// not lie on the ellipsoid.
//
// Bowring's method: from the parametric latitude u (tan u = a z / (b p)),
// the geodetic latitude is phi = atan2(z + e'^2 b sin^3 u, p - e^2 a cos^3
// u); u is then taken again from that latitude (tan u = (b / a) tan phi) and
// the step repeated.  Two steps leave an error far below a micrometre within
// tens of km of the surface; the quick form, for the terrain search's
// reference points, takes one (within a micrometre up to 12 km).  The sines and cosines of u and phi are formed
// from the two sides of their tangents (a quotient by the hypotenuse), so
// that the only trigonometric calls are the two arc tangents of the latitude
// and longitude themselves.  The height is p cos phi + z sin phi -
// a sqrt(1 - e^2 sin^2 phi), accurate at every latitude.  All in double.
//
// Near a point already converted, the latitude and longitude are found as
// differences from it, whose tangents follow from the sines and cosines
// without an arc tangent while they are small (the march along a line of
// sight converts three points a few km apart).
//
// Reference: B. R. Bowring, Transformation from spatial to geographical
// coordinates, Survey Review 23 (181), 1976.
#include <cmath>

#include "constants.h"
#include "navigation/terrain.h"

namespace {

// Below this size, radians, an arc tangent is its odd series to x^7 (the
// next term, x^9 / 9, is under 1e-19 there).
constexpr double kSeriesLimit = 0.01;

// Bowring's steps (two, or one) for the point x, y, z (p = sqrt(x^2 + y^2)):
// the two sides num, den of the geodetic latitude's tangent.
void latitude_sides(double z, double p, int steps, double *num_out, double *den_out)
{
    double u_sin_side = z * geonav::kEquatorialRadius;
    double u_cos_side = p * geonav::kPolarRadius;
    double num = 0.0;
    double den = 0.0;
    for (int step = 0; step < steps; ++step) {
        const double u_len = std::sqrt(u_sin_side * u_sin_side + u_cos_side * u_cos_side);
        const double su = u_sin_side / u_len;
        const double cu = u_cos_side / u_len;
        num = z + geonav::kSecondEccentricitySq * geonav::kPolarRadius * su * su * su;
        den = p - geonav::kEccentricitySq * geonav::kEquatorialRadius * cu * cu * cu;
        u_sin_side = num * geonav::kPolarRadius;
        u_cos_side = den * geonav::kEquatorialRadius;
    }
    *num_out = num;
    *den_out = den;
}

// Height above the ellipsoid of a point at distance p from the axis and z
// above the equator, with the latitude's sine and cosine.
double height_at(double p, double z, double sin_phi, double cos_phi)
{
    return p * cos_phi + z * sin_phi -
           geonav::kEquatorialRadius * std::sqrt(1.0 - geonav::kEccentricitySq * sin_phi * sin_phi);
}

// The angle atan2(y, x): for a small one (x > 0 and |y / x| below
// kSeriesLimit) the series of the arc tangent of y / x, otherwise the call.
double small_angle(double y, double x)
{
    const double r = y / x;
    if (!(x > 0.0) || !(std::fabs(r) < kSeriesLimit)) {
        return std::atan2(y, x);
    }
    const double r2 = r * r;
    return r * (1.0 - r2 * (1.0 / 3.0 - r2 * (1.0 / 5.0 - r2 * (1.0 / 7.0))));
}

// A point's distance from the axis and the two sides and the sine and cosine
// of its geodetic latitude: what both conversions below start from.
struct LatitudeOf {
    double p;
    double num;
    double den;
    double sin_phi;
    double cos_phi;
};

LatitudeOf latitude_of(const double point[3], int steps = 2)
{
    LatitudeOf l;
    l.p = std::sqrt(point[0] * point[0] + point[1] * point[1]);
    latitude_sides(point[2], l.p, steps, &l.num, &l.den);
    const double phi_len = std::sqrt(l.num * l.num + l.den * l.den);
    l.sin_phi = l.num / phi_len;
    l.cos_phi = l.den / phi_len;
    return l;
}

}  // namespace

namespace {

// geodetic_from_earth_fixed with the arc tangent `arc` (of y, x) and
// Bowring's `steps`.
template <typename Arc>
geonav::Geodetic geodetic_with(const double point[3], int steps, Arc arc)
{
    const double x = point[0];
    const double y = point[1];
    const double z = point[2];
    const LatitudeOf l = latitude_of(point, steps);
    const double p = l.p;
    const double num = l.num;
    const double den = l.den;
    const double sin_phi = l.sin_phi;
    const double cos_phi = l.cos_phi;

    geonav::Geodetic g;
    g.lat = arc(num, den);
    g.lon = arc(y, x);
    g.height = height_at(p, z, sin_phi, cos_phi);
    // The longitude's cosine and sine from x and y; on the axis, those of 0.
    const double cos_lambda = p > 0.0 ? x / p : 1.0;
    const double sin_lambda = p > 0.0 ? y / p : 0.0;
    g.up[0] = cos_phi * cos_lambda;
    g.up[1] = cos_phi * sin_lambda;
    g.up[2] = sin_phi;
    return g;
}

}  // namespace

geonav::Geodetic geonav::geodetic_from_earth_fixed(const double point[3])
{
    return geodetic_with(point, 2, [](double y, double x) { return std::atan2(y, x); });
}

geonav::Geodetic geonav::geodetic_quick(const double point[3])
{
    return geodetic_with(point, 1, [](double y, double x) { return geonav::quick_atan2(y, x); });
}

geonav::Geodetic geonav::geodetic_near(const double point[3], const Geodetic &ref)
{
    const double x = point[0];
    const double y = point[1];
    const double z = point[2];
    const LatitudeOf l = latitude_of(point);
    const double p = l.p;
    const double sin_phi = l.sin_phi;
    const double cos_phi = l.cos_phi;

    // The reference's latitude and longitude, sines and cosines, from its
    // normal; tan(a - b) = (sin a cos b - cos a sin b) / (cos a cos b +
    // sin a sin b) gives the differences from the reference.
    const double ref_sin_phi = ref.up[2];
    const double ref_cos_phi = std::sqrt(ref.up[0] * ref.up[0] + ref.up[1] * ref.up[1]);
    const double ref_cos_lambda = ref_cos_phi > 0.0 ? ref.up[0] / ref_cos_phi : 1.0;
    const double ref_sin_lambda = ref_cos_phi > 0.0 ? ref.up[1] / ref_cos_phi : 0.0;

    Geodetic g;
    g.lat = ref.lat + small_angle(sin_phi * ref_cos_phi - cos_phi * ref_sin_phi,
                                  cos_phi * ref_cos_phi + sin_phi * ref_sin_phi);
    g.lon = ref.lon + small_angle(y * ref_cos_lambda - x * ref_sin_lambda,
                                  x * ref_cos_lambda + y * ref_sin_lambda);
    // Back within -pi..pi, as the arc tangent gives it.
    if (g.lon > geonav::kPi) {
        g.lon -= 2.0 * geonav::kPi;
    } else if (g.lon <= -geonav::kPi) {
        g.lon += 2.0 * geonav::kPi;
    }
    g.height = height_at(p, z, sin_phi, cos_phi);
    const double cos_lambda = p > 0.0 ? x / p : 1.0;
    const double sin_lambda = p > 0.0 ? y / p : 0.0;
    g.up[0] = cos_phi * cos_lambda;
    g.up[1] = cos_phi * sin_lambda;
    g.up[2] = sin_phi;
    return g;
}
