// Mean elements of the Sun and the Moon for the solar ephemeris.
#include "constants.h"
#include "geonav.h"
#include "solar/solar_terms.h"

namespace {

using geonav::kFullTurnDegrees;
using geonav::kSunAnomalyAtEpoch;
using geonav::kSunAnomalyRate;
using geonav::solar::kMoonLongitudeAtEpoch;
using geonav::solar::kMoonLongitudeRate;
using geonav::solar::kNodeLongitudeAtEpoch;
using geonav::solar::kNodeLongitudeRate;
using geonav::solar::kSunLongitudeAtEpoch;
using geonav::solar::kSunLongitudeRate;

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
