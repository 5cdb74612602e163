// Solar zenith and azimuth at a ground point.
//
// The arithmetic mixes the two precisions in a fixed way: the Earth-fixed
// Sun vector and the local up, east and north vectors are held in float;
// each projection multiplies float factors in float and adds the widened
// products in double, in the order x, y, z.  Results are compared to the
// last bit, so every cast below marks a rounding point.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/nutation_cache.h"
#include "solar/solar_angles.h"

namespace {

using geonav::kDegreesPerRadianShort;
using geonav::kFullTurnDegreesF;
using geonav::kGroundAzimuthThreshold;
using geonav::kHoursPerDay;
using geonav::kSecondsPerHour;

// Sum, in double from 0.0 in the order given, of three products formed in
// float.
double project(float a0, float b0, float a1, float b1, float a2, float b2)
{
    const float p0 = a0 * b0;
    const float p1 = a1 * b1;
    const float p2 = a2 * b2;
    double sum = 0.0;
    sum += static_cast<double>(p0);
    sum += static_cast<double>(p1);
    sum += static_cast<double>(p2);
    return sum;
}

}  // namespace

namespace geonav {

// The Earth-fixed Sun of sunangs_: the single-precision Sun vector of
// sun2000 turned about z through the hour angle of gha2000, each component
// rounded to float.  The hours become seconds in double; the hour angle's day
// fraction is formed back from those seconds ((s / 3600) / 24), not from the
// hours.  Reads and may refill the cache, the Sun vector first.
void sunangs_earth_fixed_sun(geonav_nutation &cache, int year, int day, float hours,
                             float sun_fixed[3])
{
    const double seconds = static_cast<double>(hours) * kSecondsPerHour;

    float sun[3];
    float distance;
    inertial_sun_vector<float>(cache, year, day, seconds, sun, distance);

    double hour_angle;
    greenwich_hour_angle(cache, year,
                         static_cast<double>(day) + (seconds / kSecondsPerHour) / kHoursPerDay,
                         &hour_angle);

    const double c = std::cos(hour_angle / kDegreesPerRadianShort);
    const double s = std::sin(hour_angle / kDegreesPerRadianShort);
    const double sx = static_cast<double>(sun[0]);
    const double sy = static_cast<double>(sun[1]);
    sun_fixed[0] = static_cast<float>(sx * c + sy * s);
    sun_fixed[1] = static_cast<float>(sy * c - sx * s);
    sun_fixed[2] = sun[2];
}

// The zenith and azimuth of sunangs_ at one ground point, from the
// Earth-fixed Sun of sunangs_earth_fixed_sun.  The poles need no special
// case: cos(90 deg) with the short degrees per radian is about -8.45e-11,
// and east comes from that small horizontal part.  The azimuth is brought
// into 0..360 after its rounding to float.
void sunangs_at_point(const float sun_fixed[3], float lon, float lat, float *zenith, float *azimuth)
{
    const float px = sun_fixed[0];
    const float py = sun_fixed[1];
    const float pz = sun_fixed[2];

    // Local up.
    const double longitude = static_cast<double>(lon) / kDegreesPerRadianShort;
    const double latitude = static_cast<double>(lat) / kDegreesPerRadianShort;
    const double cos_latitude = std::cos(latitude);
    const float ux = static_cast<float>(std::cos(longitude) * cos_latitude);
    const float uy = static_cast<float>(std::sin(longitude) * cos_latitude);
    const float uz = static_cast<float>(std::sin(latitude));

    // Local east, horizontal.
    const float ux2 = ux * ux;
    const float uy2 = uy * uy;
    const float horizontal_sq = ux2 + uy2;
    const double h = std::sqrt(static_cast<double>(horizontal_sq));
    const float ex = static_cast<float>(static_cast<double>(-uy) / h);
    const float ey = static_cast<float>(static_cast<double>(ux) / h);
    const float ez = 0.0f;

    // Local north = up x east, in float.
    const float nx_a = ez * uy;
    const float nx_b = uz * ey;
    const float nx = nx_a - nx_b;
    const float ny_a = uz * ex;
    const float ny_b = ez * ux;
    const float ny = ny_a - ny_b;
    const float nz_a = ux * ey;
    const float nz_b = uy * ex;
    const float nz = nz_a - nz_b;

    const double s_up = project(px, ux, py, uy, pz, uz);
    const double s_north = project(nx, px, ny, py, nz, pz);
    const double s_east = project(px, ex, py, ey, ez, pz);

    const float zen = static_cast<float>(
        std::atan2(std::sqrt(s_north * s_north + s_east * s_east), s_up) * kDegreesPerRadianShort);
    *zenith = zen;

    if (static_cast<double>(zen) > kGroundAzimuthThreshold) {
        float az = static_cast<float>(std::atan2(s_east, s_north) * kDegreesPerRadianShort);
        if (az < 0.0f) {
            az = az + kFullTurnDegreesF;
        }
        *azimuth = az;
    } else {
        *azimuth = 0.0f;
    }
}

}  // namespace geonav

// Solar zenith angle and azimuth at a ground point, with a caller-owned
// nutation cache (the contract is in geonav.h): the Earth-fixed Sun, then
// the angles at the point, the two steps sunangs_points shares.
void sunangs_r(geonav_nutation *cache, int year, int day, float hours, float lon, float lat,
               float *zenith, float *azimuth)
{
    float sun_fixed[3];
    geonav::sunangs_earth_fixed_sun(*cache, year, day, hours, sun_fixed);
    geonav::sunangs_at_point(sun_fixed, lon, lat, zenith, azimuth);
}

// sunangs_r with the exported nutation cache (nutime, dpsi, eps), stored
// back afterwards; every argument by address, for Fortran.
void sunangs_(const int *year, const int *day, const float *hours, const float *lon,
              const float *lat, float *zenith, float *azimuth)
{
    geonav_nutation cache = geonav::load_shared_nutation_cache();
    float sun_fixed[3];
    geonav::sunangs_earth_fixed_sun(cache, *year, *day, *hours, sun_fixed);
    geonav::sunangs_at_point(sun_fixed, *lon, *lat, zenith, azimuth);
    geonav::store_shared_nutation_cache(cache);
}
