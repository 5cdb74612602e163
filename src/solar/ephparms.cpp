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

// Mean elements of the Sun and the Moon, linear in time.
//
// Given:    t               J2000 day count: days from JD 2451545.0
//                           (2000-01-01 12:00), fraction included
// Returned: sun_longitude   mean longitude of the Sun, degrees
//           sun_anomaly     mean anomaly of the Sun, degrees
//           moon_longitude  mean longitude of the Moon, degrees
//           node_longitude  longitude of the ascending node of the Moon's
//                           orbit, degrees
//
// Each value is reduced with dmod against 360, so it lies strictly between
// -360 and 360 with the sign of the unreduced value (not folded into 0..360:
// the node longitude is negative from t of about 2361 on).  Pure; reentrant.
void ephparms(double t, double *sun_longitude, double *sun_anomaly, double *moon_longitude,
              double *node_longitude)
{
    *sun_longitude = dmod(t * kSunLongitudeRate + kSunLongitudeAtEpoch, kFullTurnDegrees);
    *sun_anomaly = dmod(t * kSunAnomalyRate + kSunAnomalyAtEpoch, kFullTurnDegrees);
    *moon_longitude = dmod(t * kMoonLongitudeRate + kMoonLongitudeAtEpoch, kFullTurnDegrees);
    *node_longitude = dmod(kNodeLongitudeAtEpoch - t * kNodeLongitudeRate, kFullTurnDegrees);
}
