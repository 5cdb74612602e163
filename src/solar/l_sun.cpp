// Unit Sun vector in the Earth-fixed frame.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/nutation_cache.h"

namespace {

using geonav::kDegreesPerRadianShort;
using geonav::kSecondsPerDay;

}  // namespace

// Earth-fixed unit Sun vector and the Earth-Sun distance, with a nutation
// cache: the body of getUnitRotatingSunVector in both its forms (their
// contract is in geonav.h).
//
// Always from the double-precision inertial vector, for either T, turned
// about z with the hour angle's cosine and sine in double and narrowed once
// when stored.  The cache is consulted twice, the Sun vector first, then the
// hour angle: whichever refills it decides the nutation both use, so the
// order is part of the result.
template <typename T>
void geonav::rotating_sun_vector(geonav_nutation &cache, int year, int day, double sec, T *sun,
                                 T &distance)
{
    double inertial[3];
    double r;
    inertial_sun_vector<double>(cache, year, day, sec, inertial, r);
    distance = static_cast<T>(r);

    double hour_angle;
    greenwich_hour_angle(cache, year, static_cast<double>(day) + sec / kSecondsPerDay, &hour_angle);

    const double c = std::cos(hour_angle / kDegreesPerRadianShort);
    const double s = std::sin(hour_angle / kDegreesPerRadianShort);
    sun[0] = static_cast<T>(inertial[0] * c + inertial[1] * s);
    sun[1] = static_cast<T>(inertial[1] * c - inertial[0] * s);
    sun[2] = static_cast<T>(inertial[2]);
}

template void geonav::rotating_sun_vector<float>(geonav_nutation &, int, int, double, float *,
                                                 float &);
template void geonav::rotating_sun_vector<double>(geonav_nutation &, int, int, double, double *,
                                                  double &);

// getUnitRotatingSunVector with a caller-owned nutation cache.
template <typename T>
void getUnitRotatingSunVector(geonav_nutation &cache, int year, int day, double sec, T *sun,
                              T &distance)
{
    geonav::rotating_sun_vector<T>(cache, year, day, sec, sun, distance);
}

template GEONAV_API void getUnitRotatingSunVector<float>(geonav_nutation &, int, int, double,
                                                         float *, float &);
template GEONAV_API void getUnitRotatingSunVector<double>(geonav_nutation &, int, int, double,
                                                          double *, double &);

// The same with the exported nutation cache (nutime, dpsi, eps): the
// computation of the reentrant routine run on a copy of it, stored back
// afterwards, so that both forms give the same bits for the same sequence of
// calls.
template <typename T>
void getUnitRotatingSunVector(int &year, int &day, double &sec, T *sun, T &distance)
{
    geonav_nutation cache = geonav::load_shared_nutation_cache();
    geonav::rotating_sun_vector<T>(cache, year, day, sec, sun, distance);
    geonav::store_shared_nutation_cache(cache);
}

template GEONAV_API void getUnitRotatingSunVector<float>(int &, int &, double &, float *, float &);
template GEONAV_API void getUnitRotatingSunVector<double>(int &, int &, double &, double *,
                                                          double &);

// getUnitRotatingSunVector<float>.  The template takes its time arguments by
// non-const reference, so they are copied first.
void l_sun_(const int *year, const int *day, const double *sec, float sun[3], float *distance)
{
    int year_copy = *year;
    int day_copy = *day;
    double sec_copy = *sec;
    getUnitRotatingSunVector<float>(year_copy, day_copy, sec_copy, sun, *distance);
}

// l_sun_ with a caller-owned nutation cache: getUnitRotatingSunVector<float>
// on that cache.
void l_sun_r(geonav_nutation *cache, int year, int day, double sec, float sun[3], float *distance)
{
    geonav::rotating_sun_vector<float>(*cache, year, day, sec, sun, *distance);
}
