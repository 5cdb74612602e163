// Internal: the nutation cache shared by the Sun-vector and hour-angle routines.
#ifndef GEONAV_SOLAR_NUTATION_CACHE_H
#define GEONAV_SOLAR_NUTATION_CACHE_H

namespace geonav {

// The four mean elements of ephparms, degrees.
struct MeanElements {
    double sun_longitude;
    double sun_anomaly;
    double moon_longitude;
    double node_longitude;
};

// Brings the nutation cache (nutime, dpsi, eps) up to date for one request.
//
// Given:    t         J2000 day count of the request (days from JD 2451545.0)
//           elements  the mean elements of this same t, when the caller has
//                     them already; nullptr makes a refill call ephparms(t)
// Returned: nothing; afterwards dpsi and eps hold the nutation in longitude
//           and the true obliquity (degrees) that the request is to use
//
// The day key is t truncated toward zero.  The cache is refilled, at this
// very t, when the key differs from nutime or when nothing has been computed
// yet in this process (so a first request whose key happens to be -9999 is
// filled too); otherwise the values of the refilling request stand.  Not
// thread safe: callers serialize.
void update_nutation_cache(double t, const MeanElements *elements);

}  // namespace geonav

#endif
