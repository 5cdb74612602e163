// Rotation of the plane through the line of sight and a reference vector,
// about the line of sight, against the vertical plane.
//
// All work is in double; each result is rounded to float once.  Angles are
// converted by dividing by 57.29577951, slightly below 180/pi, so a result
// that would be exactly 0 in exact arithmetic can come out as a tiny non-zero value.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {

// Degrees per radian as this routine has always used it, and the quarter
// turn from which the angle between the half-planes is subtracted.
using geonav::kDegreesPerRadianShort;
using geonav::kQuarterTurnDegrees;

struct Vec3 {
    double x, y, z;
};

double dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// beta - 90 for one sample, degrees; the caller rounds it to float and negates it.
double alpha_of_sample(float lon, float lat, float zenith, float azimuth, const Vec3 &m)
{
    const double lambda = static_cast<double>(lon) / kDegreesPerRadianShort;
    const double phi = static_cast<double>(lat) / kDegreesPerRadianShort;
    const double theta = static_cast<double>(zenith) / kDegreesPerRadianShort;
    const double az = static_cast<double>(azimuth) / kDegreesPerRadianShort;

    const double sl = std::sin(lambda);
    const double cl = std::cos(lambda);
    const double sp = std::sin(phi);
    const double cp = std::cos(phi);
    const double st = std::sin(theta);
    const double ct = std::cos(theta);
    const double sa = std::sin(az);
    const double ca = std::cos(az);

    // Local vertical and the unit line of sight toward the sensor,
    // cos(theta) U + sin(theta) (sin(az) E + cos(az) N), written out.
    const Vec3 up = {cp * cl, cp * sl, sp};
    const Vec3 los = {cl * cp * ct - sl * st * sa - sp * cl * st * ca,
                      sl * cp * ct + cl * st * sa - sp * sl * st * ca, sp * ct + cp * st * ca};

    // Triple and dot products of the projections of U and m on the plane
    // normal to the line of sight.
    const double y = dot(los, cross(up, m));
    const double x = dot(up, m) - dot(m, los) * dot(up, los);

    const double beta = std::atan2(y, x) * kDegreesPerRadianShort;
    return beta - kQuarterTurnDegrees;
}

}  // namespace

// Line-of-sight rotation angle for a row of samples (the contract is in
// geonav.h).
//
// The reference is negated once, before the loop, and only when there is a
// sample: with n <= 0 no pointer is read, the reference included, so that
// NULL arrays are accepted there.  Each sample's beta - 90 is rounded to
// float and then negated (exact, after the rounding).
void compute_alpha(const float lon[], const float lat[], const float zenith[],
                   const float azimuth[], const double reference[3], int n, float alpha[])
{
    if (n <= 0) {
        return;
    }
    const Vec3 m = {-reference[0], -reference[1], -reference[2]};

    for (int i = 0; i < n; ++i) {
        const double beta_minus_quarter = alpha_of_sample(lon[i], lat[i], zenith[i], azimuth[i], m);
        alpha[i] = -static_cast<float>(beta_minus_quarter);
    }
}
