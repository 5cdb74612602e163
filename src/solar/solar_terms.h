// The terms of the solar theory that the solar routines (ephparms, nutate, sun2000, gha2000)
// evaluate and the fast kernels (fastmath/kernels.h) evaluate again in their own lanes: each
// written once, with the digits of the routine that uses it, so that the fast mode and the
// exact routines cannot drift apart.  The terms that other routines share as well (the Sun's
// mean anomaly, the Earth-Sun distance, the perturbation arguments A1..A3) are in constants.h.
//
// Results are compared to the last bit, so a value here is part of every result that uses it.
#ifndef GEONAV_SOLAR_TERMS_H
#define GEONAV_SOLAR_TERMS_H

namespace geonav::solar {

// ---------------------------------------------------------------------------
// ephparms: mean elements of the Sun and the Moon, rate (deg/day) and value at J2000.0 (deg)
// ---------------------------------------------------------------------------

// Mean longitude of the Sun.
constexpr double kSunLongitudeRate = 0.9856473516;
constexpr double kSunLongitudeAtEpoch = 280.46592;
// Mean longitude of the Moon.
constexpr double kMoonLongitudeRate = 13.17639648;
constexpr double kMoonLongitudeAtEpoch = 218.31643;
// Longitude of the Moon's ascending node (regresses).
constexpr double kNodeLongitudeAtEpoch = 125.04452;
constexpr double kNodeLongitudeRate = 0.0529537648;

// ---------------------------------------------------------------------------
// nutate: the leading terms of the 1980 nutation theory
// ---------------------------------------------------------------------------

// Nutation in longitude, arcseconds.
constexpr double kPsiNode = -17.1996;              // sin(node)
constexpr double kPsiTwiceNode = 0.2062;           // sin(2 node)
constexpr double kPsiTwiceSunLongitude = 1.3187;   // sin(2 L), subtracted
constexpr double kPsiSunAnomaly = 0.1426;          // sin(g)
constexpr double kPsiTwiceMoonLongitude = 0.2274;  // sin(2 L'), subtracted

// Nutation in obliquity, arcseconds.
constexpr double kEpsNode = 9.2025;               // cos(node)
constexpr double kEpsTwiceSunLongitude = 0.5736;  // cos(2 L)

// Mean obliquity at J2000.0 (degrees) and its rate (degrees per day).
constexpr double kMeanObliquityAtEpoch = 23.439291;
constexpr double kMeanObliquityRate = 3.56e-7;

// ---------------------------------------------------------------------------
// sun2000: the Sun's longitude, arcseconds
// ---------------------------------------------------------------------------

constexpr double kTwiceAnomalyTerm = 72.0;       // sin(2g)
constexpr double kCentreAtEpoch = 6893.0;        // sin(g), at J2000.0 ...
constexpr double kCentreRate = 0.00046543463;    // ... decreasing per day
constexpr double kAnomalyMinusA3Term = -7.0;     // cos(g - A3)
constexpr double kElongationTerm = 6.0;          // sin(L' - L)
constexpr double kResonanceSinTerm = 5.0;        // sin(4g - 8 A2 + 3 A3)
constexpr double kTwiceAnomalyA1CosTerm = -5.0;  // cos(2g - 2 A1)
constexpr double kAnomalyMinusA1Term = -4.0;     // sin(g - A1)
constexpr double kResonanceCosTerm = 4.0;        // cos(4g - 8 A2 + 3 A3)
constexpr double kTwiceAnomalyA1SinTerm = 3.0;   // sin(2g - 2 A1)
constexpr double kA3Term = -3.0;                 // sin(A3)
constexpr double kTwiceAnomalyA3Term = -3.0;     // sin(2g - 2 A3)

// Constant of aberration, degrees at 1 AU (20.496 arcseconds).
constexpr double kAberration = 0.0056932;

// ---------------------------------------------------------------------------
// gha2000: mean sidereal angle
// ---------------------------------------------------------------------------

// Rate (deg/day), value at J2000.0 (deg) and the quadratic coefficient (deg/day^2).
constexpr double kSiderealRate = 0.9856473663;
constexpr double kSiderealAtEpoch = 100.4606184;
constexpr double kSiderealQuadratic = 2.908e-13;

}  // namespace geonav::solar

#endif
