// Greenwich hour angle of the true equinox of date.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/nutation_cache.h"
#include "solar/solar_terms.h"
#include "utilities/truncate_to_int.h"

namespace {

using geonav::kDegreesPerRadianShort;
using geonav::kFullTurnDegrees;
using geonav::kJ2000Midnight;
// Mean sidereal angle at the instant: rate, value at J2000.0 and the quadratic coefficient.
using geonav::solar::kSiderealAtEpoch;
using geonav::solar::kSiderealQuadratic;
using geonav::solar::kSiderealRate;

constexpr double kDegreesPerDayOfRotation = 360.0;  // f x 360 for the time of day

}  // namespace

// Greenwich hour angle of the true equinox of date, with a nutation cache:
// the body of gha2000_r and gha2000.
//
// t is the J2000 day count, formed as (day number - 2451545.5) + fraction:
// the day number less a half is the midnight that begins the day.  The mean
// sidereal angle at t plus the rotation through the fraction of the day make
// 360.9856473663 degrees a day in all.  The sum is (equation of the
// equinoxes + mean sidereal angle) + fraction * 360, reduced with dmod and
// then brought up by 360 when negative.  A refill of the cache happens at
// this t (ephparms and nutate run on a refill only).
void geonav::greenwich_hour_angle(geonav_nutation &cache, int year, double day, double *gha)
{
    const int day_of_year = truncate_to_int(day);
    const double fraction = day - static_cast<double>(day_of_year);
    const double t = (static_cast<double>(jd(year, 1, day_of_year)) - kJ2000Midnight) + fraction;

    const double mean_sidereal =
        (kSiderealRate * t + kSiderealAtEpoch) + (kSiderealQuadratic * t) * t;

    update_nutation_cache(cache, t, nullptr);
    const double equation_of_equinoxes = std::cos(cache.eps / kDegreesPerRadianShort) * cache.dpsi;

    const double h = (equation_of_equinoxes + mean_sidereal) + fraction * kDegreesPerDayOfRotation;
    const double r = dmod(h, kFullTurnDegrees);
    *gha = r < 0.0 ? r + kFullTurnDegrees : r;
}

// gha2000 with a caller-owned nutation cache (the contract is in geonav.h).
void gha2000_r(geonav_nutation *cache, int year, double day, double *gha)
{
    geonav::greenwich_hour_angle(*cache, year, day, gha);
}

// The same with the exported nutation cache (nutime, dpsi, eps), stored
// back afterwards.
void gha2000(int year, double day, double *gha)
{
    geonav_nutation cache = geonav::load_shared_nutation_cache();
    geonav::greenwich_hour_angle(cache, year, day, gha);
    geonav::store_shared_nutation_cache(cache);
}

// gha2000 of *year and the fractional day *day.
void gha2000_(const int *year, const double *day, double *gha) { gha2000(*year, *day, gha); }
