// Mean elements of the Sun and the Moon for the solar ephemeris.
#include "constants.h"
#include "geonav.h"

namespace {

using geonav::kFullTurnDegrees;
using geonav::kSunAnomalyAtEpoch;
using geonav::kSunAnomalyRate;

// Mean longitude of the Sun: rate (deg/day) and value at J2000.0 (deg).
constexpr double kSunLongitudeRate = 0.9856473516;
constexpr double kSunLongitudeAtEpoch = 280.46592;
// Mean longitude of the Moon.
constexpr double kMoonLongitudeRate = 13.17639648;
constexpr double kMoonLongitudeAtEpoch = 218.31643;
// Longitude of the Moon's ascending node (regresses).
constexpr double kNodeLongitudeAtEpoch = 125.04452;
constexpr double kNodeLongitudeRate = 0.0529537648;

}  // namespace

// Mean elements of the Sun and the Moon (the contract is in geonav.h).
//
// Each element is rate * t + value at the epoch (the node: epoch value minus
// rate * t), in that order, reduced with dmod against 360 and not folded
// into 0..360: the solar routines use the reduced values as they are.
void ephparms(double t, double *sun_longitude, double *sun_anomaly, double *moon_longitude,
              double *node_longitude)
{
    *sun_longitude = dmod(t * kSunLongitudeRate + kSunLongitudeAtEpoch, kFullTurnDegrees);
    *sun_anomaly = dmod(t * kSunAnomalyRate + kSunAnomalyAtEpoch, kFullTurnDegrees);
    *moon_longitude = dmod(t * kMoonLongitudeRate + kMoonLongitudeAtEpoch, kFullTurnDegrees);
    *node_longitude = dmod(kNodeLongitudeAtEpoch - t * kNodeLongitudeRate, kFullTurnDegrees);
}
