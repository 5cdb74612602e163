// Test helpers for the nutation cache: requests at an exact J2000 day count
// through either of the two routines that run the cache protocol, and the
// values a refill at that count must leave behind.
#ifndef GEONAV_TESTS_SOLAR_CACHE_CONTROL_H
#define GEONAV_TESTS_SOLAR_CACHE_CONTROL_H

#include "geonav.h"

namespace solar_test {

enum class Caller { kSunVector, kHourAngle };

inline const char *caller_name(Caller c)
{
    return c == Caller::kSunVector ? "getUnitInertialSunVector" : "gha2000";
}

// A request at J2000 day count t.  t must be a multiple of 1/1024 with
// |t| < 300, so that both routines form exactly this t from their time
// arguments: the Sun vector as day 1 of 2000 with unnormalised seconds
// 43200 + 86400 t; the hour angle as the fractional day 366.5 + t of 1999
// (1999 day 366 is 1 January 2000).
inline void request(Caller c, double t)
{
    if (c == Caller::kSunVector) {
        double sun[3];
        double distance;
        getUnitInertialSunVector<double>(2000, 1, 43200.0 + 86400.0 * t, sun, distance);
    } else {
        double gha;
        gha2000(1999, 366.5 + t, &gha);
    }
}

// Makes the next request near J2000 refill the cache, whatever came before:
// a request far away (day key 250) leaves a key no nearby test uses.
inline void move_cache_away() { request(Caller::kHourAngle, 250.0); }

struct Nutation {
    double dpsi;
    double eps;
};

// The nutation that a refill at day count t stores, from the pure routines.
inline Nutation nutation_at(double t)
{
    double l, g, lm, node;
    ephparms(t, &l, &g, &lm, &node);
    Nutation n{};
    nutate(t, l, g, lm, node, &n.dpsi, &n.eps);
    return n;
}

}  // namespace solar_test

#endif
