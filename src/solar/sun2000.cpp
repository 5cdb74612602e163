// Unit Sun vector in the true equator and equinox of date, and the
// Earth-Sun distance, from a low-precision analytic solar theory.
//
// The theory: the Sun's mean longitude and anomaly, an equation of the
// centre in g and 2g with a slowly decreasing main coefficient, one term in
// the Moon's mean elongation, eight terms in three perturbation arguments,
// nutation in longitude from the shared nutation cache and the constant of
// aberration scaled by the distance.
//
// Both instantiations compute every intermediate in double and narrow only
// the four values they store; the aberration uses the distance before
// narrowing.  Every angle is in degrees and is divided by kDegreesPerRadianShort
// just before its sine or cosine; a doubled angle is a sum (g + g).  The
// order of the sums below is part of the results, to the last bit.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/nutation_cache.h"
#include "solar/solar_terms.h"

namespace {

using geonav::kA1AtEpoch;
using geonav::kA1Rate;
using geonav::kA2AtEpoch;
using geonav::kA2Rate;
using geonav::kA3AtEpoch;
using geonav::kA3Rate;
using geonav::kArcsecondsPerDegree;
using geonav::kDegreesPerRadianShort;
using geonav::kDistanceCosAnomaly;
using geonav::kDistanceCosTwiceAnomaly;
using geonav::kDistanceMean;
using geonav::kFullTurnDegrees;
using geonav::kJ2000DayNumber;
using geonav::kNoonSeconds;
using geonav::kResonanceA2Factor;
using geonav::kResonanceA3Factor;
using geonav::kResonanceAnomalyFactor;
using geonav::kSecondsPerDay;
// The longitude terms (arcseconds) and the aberration.
using geonav::solar::kA3Term;
using geonav::solar::kAberration;
using geonav::solar::kAnomalyMinusA1Term;
using geonav::solar::kAnomalyMinusA3Term;
using geonav::solar::kCentreAtEpoch;
using geonav::solar::kCentreRate;
using geonav::solar::kElongationTerm;
using geonav::solar::kResonanceCosTerm;
using geonav::solar::kResonanceSinTerm;
using geonav::solar::kTwiceAnomalyA1CosTerm;
using geonav::solar::kTwiceAnomalyA1SinTerm;
using geonav::solar::kTwiceAnomalyA3Term;
using geonav::solar::kTwiceAnomalyTerm;

double sin_deg(double degrees) { return std::sin(degrees / kDegreesPerRadianShort); }
double cos_deg(double degrees) { return std::cos(degrees / kDegreesPerRadianShort); }

// Sum of the eleven longitude terms, arcseconds, in the fixed order.
double longitude_correction(double t, const geonav::MeanElements &m, double a1, double a2,
                            double a3)
{
    const double g = m.sun_anomaly;
    const double twice_g = g + g;
    const double resonance =
        (kResonanceAnomalyFactor * g - a2 * kResonanceA2Factor) + a3 * kResonanceA3Factor;
    const double twice_g_minus_twice_a1 = twice_g - (a1 + a1);

    double s =
        kTwiceAnomalyTerm * sin_deg(twice_g) + (kCentreAtEpoch - t * kCentreRate) * sin_deg(g);
    s = s + kAnomalyMinusA3Term * cos_deg(g - a3);
    s = s + kElongationTerm * sin_deg(m.moon_longitude - m.sun_longitude);
    s = s + kResonanceSinTerm * sin_deg(resonance);
    s = s + kTwiceAnomalyA1CosTerm * cos_deg(twice_g_minus_twice_a1);
    s = s + kAnomalyMinusA1Term * sin_deg(g - a1);
    s = s + kResonanceCosTerm * cos_deg(resonance);
    s = s + kTwiceAnomalyA1SinTerm * sin_deg(twice_g_minus_twice_a1);
    s = s + kA3Term * sin_deg(a3);
    s = s + kTwiceAnomalyA3Term * sin_deg(twice_g - (a3 + a3));
    return s;
}

}  // namespace

// Unit Sun vector of date and the Earth-Sun distance, with a nutation cache:
// the body of getUnitInertialSunVector in both its forms (their contract is
// in geonav.h).
//
// The mean elements are computed once and handed to the cache, so that a
// refill does not compute them again.  The aberration is divided by the
// distance in double, before the distance is narrowed for storing.
template <typename T>
void geonav::inertial_sun_vector(geonav_nutation &cache, int year, int day, double sec, T *sun,
                                 T &distance)
{
    const double t = (static_cast<double>(jd(year, 1, day)) - kJ2000DayNumber) +
                     (sec - kNoonSeconds) / kSecondsPerDay;

    geonav::MeanElements m;
    ephparms(t, &m.sun_longitude, &m.sun_anomaly, &m.moon_longitude, &m.node_longitude);
    geonav::update_nutation_cache(cache, t, &m);
    const double nutation_longitude = cache.dpsi;
    const double obliquity = cache.eps;

    const double a1 = dmod(t * kA1Rate + kA1AtEpoch, kFullTurnDegrees);
    const double a2 = dmod(kA2AtEpoch + t * kA2Rate, kFullTurnDegrees);
    const double a3 = dmod(kA3AtEpoch + t * kA3Rate, kFullTurnDegrees);

    const double g = m.sun_anomaly;
    const double r = (kDistanceMean - kDistanceCosAnomaly * cos_deg(g)) -
                     kDistanceCosTwiceAnomaly * cos_deg(g + g);
    distance = static_cast<T>(r);

    const double s = longitude_correction(t, m, a1, a2, a3);
    const double longitude =
        ((s / kArcsecondsPerDegree + m.sun_longitude) + nutation_longitude) - kAberration / r;

    const double sin_longitude = sin_deg(longitude);
    sun[0] = static_cast<T>(cos_deg(longitude));
    sun[1] = static_cast<T>(sin_longitude * cos_deg(obliquity));
    sun[2] = static_cast<T>(sin_longitude * sin_deg(obliquity));
}

template void geonav::inertial_sun_vector<float>(geonav_nutation &, int, int, double, float *,
                                                 float &);
template void geonav::inertial_sun_vector<double>(geonav_nutation &, int, int, double, double *,
                                                  double &);

// getUnitInertialSunVector with a caller-owned nutation cache.
template <typename T>
void getUnitInertialSunVector(geonav_nutation &cache, int year, int day, double sec, T *sun,
                              T &distance)
{
    geonav::inertial_sun_vector<T>(cache, year, day, sec, sun, distance);
}

template GEONAV_API void getUnitInertialSunVector<float>(geonav_nutation &, int, int, double,
                                                         float *, float &);
template GEONAV_API void getUnitInertialSunVector<double>(geonav_nutation &, int, int, double,
                                                          double *, double &);

// The same with the exported nutation cache (nutime, dpsi, eps): the
// computation of the reentrant routine run on a copy of it, stored back
// afterwards, so that both forms give the same bits for the same sequence of
// calls.
template <typename T>
void getUnitInertialSunVector(int year, int day, double sec, T *sun, T &distance)
{
    geonav_nutation cache = geonav::load_shared_nutation_cache();
    geonav::inertial_sun_vector<T>(cache, year, day, sec, sun, distance);
    geonav::store_shared_nutation_cache(cache);
}

template GEONAV_API void getUnitInertialSunVector<float>(int, int, double, float *, float &);
template GEONAV_API void getUnitInertialSunVector<double>(int, int, double, double *, double &);

// The single-precision Sun vector under a plain name: a call of
// getUnitInertialSunVector<float> (the contract is in geonav.h).
void sun2000(int year, int day, double sec, float sun[3], float *distance)
{
    getUnitInertialSunVector<float>(year, day, sec, sun, *distance);
}

// sun2000 with a caller-owned nutation cache: getUnitInertialSunVector<float>
// on that cache.
void sun2000_r(geonav_nutation *cache, int year, int day, double sec, float sun[3], float *distance)
{
    geonav::inertial_sun_vector<float>(*cache, year, day, sec, sun, *distance);
}
