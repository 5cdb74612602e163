// Internal: the nutation cache protocol of the Sun-vector and hour-angle
// routines, on a caller-owned cache or on the exported one.
#ifndef GEONAV_SOLAR_NUTATION_CACHE_H
#define GEONAV_SOLAR_NUTATION_CACHE_H

#include "geonav.h"

namespace geonav {

// The four mean elements of ephparms, degrees.
struct MeanElements {
    double sun_longitude;
    double sun_anomaly;
    double moon_longitude;
    double node_longitude;
};

// Brings one nutation cache up to date for one request.
//
// Given:    cache     the cache to use
//           t         J2000 day count of the request (days from JD 2451545.0)
//           elements  the mean elements of this same t, when the caller has
//                     them already; nullptr makes a refill call ephparms(t)
// Returned: cache     afterwards dpsi and eps hold the nutation in longitude
//                     and the true obliquity (degrees) that the request is
//                     to use
//
// The day key is t truncated toward zero.  The cache is refilled, at this
// very t, when the key differs from day_key or when the cache is still
// empty (so a first request whose key happens to be -9999 is filled too);
// otherwise the values of the refilling request stand.
void update_nutation_cache(geonav_nutation &cache, double t, const MeanElements *elements);

// Set by the first refill of the exported cache in the process.  A flag of
// its own, because -9999 in nutime means "nothing yet" and is also a valid
// day key.  Internal to the library.
extern bool shared_nutation_cache_filled;

// The exported cache (nutime, dpsi, eps and its hidden filled flag) read into
// a cache object, and written back from one.  The routines without a cache
// argument run the code of their reentrant twin on such a copy and store it
// back, so that both kinds share one implementation.  Not thread safe.
inline geonav_nutation load_shared_nutation_cache()
{
    geonav_nutation cache;
    cache.day_key = nutime;
    cache.dpsi = dpsi;
    cache.eps = eps;
    cache.filled = shared_nutation_cache_filled ? 1 : 0;
    return cache;
}

inline void store_shared_nutation_cache(const geonav_nutation &cache)
{
    nutime = cache.day_key;
    dpsi = cache.dpsi;
    eps = cache.eps;
    shared_nutation_cache_filled = cache.filled != 0;
}

// The implementations behind both kinds of routine, under internal names so
// that the calls among them are direct: the inertial Sun vector of
// getUnitInertialSunVector (T = float, double), the hour angle of gha2000,
// and the Earth-fixed Sun vector of getUnitRotatingSunVector (T = float,
// double), each on the cache given.
template <typename T>
void inertial_sun_vector(geonav_nutation &cache, int year, int day, double sec, T *sun,
                         T &distance);
void greenwich_hour_angle(geonav_nutation &cache, int year, double day, double *gha);
template <typename T>
void rotating_sun_vector(geonav_nutation &cache, int year, int day, double sec, T *sun,
                         T &distance);

}  // namespace geonav

#endif
