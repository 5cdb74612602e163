// Greenwich hour angle of the true equinox of date.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/nutation_cache.h"
#include "utilities/truncate_to_int.h"

namespace {

using geonav::kDegreesPerRadianShort;
using geonav::kFullTurnDegrees;
using geonav::kJ2000Midnight;


// Mean sidereal angle at the instant: rate (deg/day), value at J2000.0
// (deg) and the quadratic coefficient (deg/day^2).
constexpr double kSiderealRate = 0.9856473663;
constexpr double kSiderealAtEpoch = 100.4606184;
constexpr double kSiderealQuadratic = 2.908e-13;

constexpr double kDegreesPerDayOfRotation = 360.0;  // f x 360 for the time of day

}  // namespace

// Greenwich hour angle of the true equinox of date (apparent sidereal time),
// with a caller-owned nutation cache.
//
// Given:    cache the nutation cache to read and perhaps refill
//           year  four-digit year
//           day   fractional day of year: day of year (1 for 1 January) plus
//                 the fraction of the day since 00:00 UT; 1.5 is noon on 1
//                 January
// Returned: gha   hour angle, degrees, 0 to 360
//
// A polynomial mean sidereal angle at the J2000 day count t, the rotation
// through the fraction of the day (so 360.9856473663 degrees a day in all),
// and the equation of the equinoxes cos(eps) * dpsi from the nutation cache.
// Reads and may refill the cache, calling ephparms and nutate on a refill
// only.  Reentrant with one cache per thread.
void geonav::greenwich_hour_angle(geonav_nutation &cache, int year, double day, double *gha)
{
    const int day_of_year = truncate_to_int(day);
    const double fraction = day - static_cast<double>(day_of_year);
    const double t =
        (static_cast<double>(jd(year, 1, day_of_year)) - kJ2000Midnight) + fraction;

    const double mean_sidereal =
        (kSiderealRate * t + kSiderealAtEpoch) + (kSiderealQuadratic * t) * t;

    update_nutation_cache(cache, t, nullptr);
    const double equation_of_equinoxes = std::cos(cache.eps / kDegreesPerRadianShort) * cache.dpsi;

    const double h =
        (equation_of_equinoxes + mean_sidereal) + fraction * kDegreesPerDayOfRotation;
    const double r = dmod(h, kFullTurnDegrees);
    *gha = r < 0.0 ? r + kFullTurnDegrees : r;
}

void gha2000_r(geonav_nutation *cache, int year, double day, double *gha)
{
    geonav::greenwich_hour_angle(*cache, year, day, gha);
}

// The same with the exported nutation cache (nutime, dpsi, eps), stored
// back afterwards.  Not thread safe.
void gha2000(int year, double day, double *gha)
{
    geonav_nutation cache = geonav::load_shared_nutation_cache();
    geonav::greenwich_hour_angle(cache, year, day, gha);
    geonav::store_shared_nutation_cache(cache);
}

// gha2000 of *year and the fractional day *day: the hour angle, degrees,
// through gha.  Reads and may refill the nutation cache.
void gha2000_(const int *year, const double *day, double *gha)
{
    gha2000(*year, *day, gha);
}
