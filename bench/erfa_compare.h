// What the comparisons with ERFA share: its apparent Sun direction, and the
// angle between two directions as they report it.
#ifndef GEONAV_BENCH_ERFA_COMPARE_H
#define GEONAV_BENCH_ERFA_COMPARE_H

#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "peers.h"

namespace geonav_bench {

constexpr double kArcsecPerRad = 206264.80624709636;

// The angle between directions a and b, arcseconds, from their cross and dot
// products (accurate at small angles, where the arccosine of the dot product
// is not).
inline double angle_arcsec(const double a[3], const double b[3])
{
    double p[3] = {a[0], a[1], a[2]};
    double q[3] = {b[0], b[1], b[2]};
    double c[3];
    eraPxp(p, q, c);
    return std::atan2(eraPm(c), eraPdp(p, q)) * kArcsecPerRad;
}

// ERFA's apparent geocentric Sun direction, in the true equator and equinox of
// date and in the Earth-fixed frame (no polar motion).
inline void erfa_sun(double mjd_ut1, double mjd_tt, double of_date[3], double earth_fixed[3])
{
    double proper[3];
    erfa_aberrated_sun(mjd_tt, proper);

    double rnpb[3][3];
    eraPnm06a(ERFA_DJM0, mjd_tt, rnpb);
    eraRxp(rnpb, proper, of_date);
    const double gst = eraGst06(ERFA_DJM0, mjd_ut1, ERFA_DJM0, mjd_tt, rnpb);
    double r[3][3];
    eraIr(r);
    eraRz(gst, r);
    eraRxp(r, of_date, earth_fixed);
}

}  // namespace geonav_bench

#endif
