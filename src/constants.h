// Internal: every constant that more than one routine (or the benchmarks)
// uses, each under one name that says which value it is.  The angle
// factors, the Earth model and the time units are public (geonav_constants.h,
// included here), so that the front ends use the very values the routines do;
// the thresholds and the terms of the solar theory stay internal.
//
// Results are compared to the last bit, so a value here is part of every
// result that uses it.  Where the library needs two values of one quantity
// (degrees per radian in full, in the shortened legacy form, and as the
// float nearest to it), each has a name of its own: never replace one by
// another.  Constants that a single routine uses (the terms of a series)
// stay beside that routine.
#ifndef GEONAV_CONSTANTS_H
#define GEONAV_CONSTANTS_H

#include "geonav_constants.h"

namespace geonav {

// ---------------------------------------------------------------------------
// Geolocation and viewing angles
// ---------------------------------------------------------------------------

// Factor of c9 in the discriminant beta^2 - 4 c9 alpha of a line of sight.
constexpr double kDiscriminantFactor = 4.0;
// At or below this sensor zenith, degrees, nav_get_geonav sets the sensor
// azimuth to 0.
constexpr double kSensorAzimuthThreshold = 0.02;
// At or below this zenith, degrees, get_zenaz and sunangs_ set the azimuth
// to 0.
constexpr double kGroundAzimuthThreshold = 0.05;

// ---------------------------------------------------------------------------
// Terrain-corrected geolocation
// ---------------------------------------------------------------------------

// Metres per kilometre: grid heights are in metres, positions in km.
constexpr double kMetresPerKilometre = 1000.0;
constexpr double kKilometresPerMetre = 0.001;
// a (1 - e^2), km: the meridian radius of curvature at the equator, the
// least radius of curvature of the ellipsoid (6378.137 * (1 -
// 0.00669438499958795)), so that an angle times it never overstates a
// distance on the ground.
constexpr double kLeastCurvatureRadius = 6335.439295341883;

// ---------------------------------------------------------------------------
// Solar theory: the terms that more than one routine evaluates
// ---------------------------------------------------------------------------

// Mean anomaly of the Sun: rate (deg/day) and value at J2000.0 (deg).
constexpr double kSunAnomalyRate = 0.9856002831;
constexpr double kSunAnomalyAtEpoch = 357.52772;

// Earth-Sun distance, AU: mean, and the terms in cos g and cos 2g.
constexpr double kDistanceMean = 1.00014;
constexpr double kDistanceCosAnomaly = 0.01671;
constexpr double kDistanceCosTwiceAnomaly = 0.00014;

// Perturbation arguments of the Sun's longitude: rate (deg/day) and value at
// J2000.0 (deg).
constexpr double kA1Rate = 1.60213022;
constexpr double kA1AtEpoch = 50.40828;
constexpr double kA2AtEpoch = 19.38816;
constexpr double kA2Rate = 0.52402078;
constexpr double kA3AtEpoch = 20.35116;
constexpr double kA3Rate = 0.08309121;
// Multipliers inside the resonance argument 4g - 8 A2 + 3 A3.
constexpr double kResonanceAnomalyFactor = 4.0;
constexpr double kResonanceA2Factor = 8.0;
constexpr double kResonanceA3Factor = 3.0;

}  // namespace geonav

#endif
