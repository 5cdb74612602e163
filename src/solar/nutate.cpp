// Nutation in longitude and true obliquity of the ecliptic (the cache that
// the Sun-vector and hour-angle routines keep of them is nutation_cache.cpp).
//
// The series are the leading terms of the 1980 nutation theory: five in
// longitude, two in obliquity, with a mean obliquity linear in time.  Every
// angle is turned into radians by dividing by kDegreesPerRadianShort (57.29577951) just before
// its sine or cosine, and a doubled angle is formed as a sum (x + x) first:
// results are compared to the last bit, so the order of operations below is
// part of the contract.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/solar_terms.h"

namespace {

using geonav::kArcsecondsPerDegree;
using geonav::kDegreesPerRadianShort;
using geonav::solar::kEpsNode;
using geonav::solar::kEpsTwiceSunLongitude;
using geonav::solar::kMeanObliquityAtEpoch;
using geonav::solar::kMeanObliquityRate;
using geonav::solar::kPsiNode;
using geonav::solar::kPsiSunAnomaly;
using geonav::solar::kPsiTwiceMoonLongitude;
using geonav::solar::kPsiTwiceNode;
using geonav::solar::kPsiTwiceSunLongitude;

}  // namespace

// Nutation in longitude and the true obliquity (the contract is in
// geonav.h).
//
// The five longitude terms are accumulated left to right in arc seconds and
// divided by 3600 at the end; the two obliquity terms are summed, divided by
// 3600, and only then added to the mean obliquity.
void nutate(double t, double sun_longitude, double sun_anomaly, double moon_longitude,
            double node_longitude, double *nutation_longitude, double *obliquity)
{
    const double node = node_longitude / kDegreesPerRadianShort;
    const double twice_node = (node_longitude + node_longitude) / kDegreesPerRadianShort;
    const double twice_sun_longitude = (sun_longitude + sun_longitude) / kDegreesPerRadianShort;
    const double anomaly = sun_anomaly / kDegreesPerRadianShort;
    const double twice_moon_longitude = (moon_longitude + moon_longitude) / kDegreesPerRadianShort;

    // Nutation in longitude, arcseconds, accumulated left to right.
    double psi = kPsiNode * std::sin(node);
    psi = psi + kPsiTwiceNode * std::sin(twice_node);
    psi = psi - kPsiTwiceSunLongitude * std::sin(twice_sun_longitude);
    psi = psi + kPsiSunAnomaly * std::sin(anomaly);
    psi = psi - kPsiTwiceMoonLongitude * std::sin(twice_moon_longitude);

    const double nutation_in_obliquity =
        (kEpsNode * std::cos(node) + kEpsTwiceSunLongitude * std::cos(twice_sun_longitude)) /
        kArcsecondsPerDegree;
    const double mean_obliquity = kMeanObliquityAtEpoch - t * kMeanObliquityRate;
    *obliquity = nutation_in_obliquity + mean_obliquity;
    *nutation_longitude = psi / kArcsecondsPerDegree;
}
