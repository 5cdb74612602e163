// Earth-Sun distance alone, for callers that hold milliseconds of the day.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {

using geonav::kDegreesPerRadianFloat;
using geonav::kDistanceCosAnomaly;
using geonav::kDistanceCosTwiceAnomaly;
using geonav::kDistanceMean;
using geonav::kJ2000DayNumber;
using geonav::kMillisecondsPerSecond;
using geonav::kNoonSeconds;
using geonav::kSecondsPerDay;
using geonav::kSunAnomalyAtEpoch;
using geonav::kSunAnomalyRate;

}  // namespace

// Earth-Sun distance for a year, day of year and milliseconds of the day.
//
// Given:    year  four-digit year
//           day   day of year, 1 for 1 January
//           msec  UT milliseconds of the day
// Returned: the Earth-Sun distance, AU
//
// The same distance series as getUnitInertialSunVector, but with the mean
// anomaly left unreduced and another degrees-per-radian factor: the two
// distances agree to about 1e-7 AU, not to the last bit.  Keeps no state;
// reentrant.
double esdist_(const int *year, const int *day, const int *msec)
{
    const double t = ((*msec / kMillisecondsPerSecond - kNoonSeconds) / kSecondsPerDay) +
                     (static_cast<double>(jd(*year, 1, *day)) - kJ2000DayNumber);
    const double g = t * kSunAnomalyRate + kSunAnomalyAtEpoch;
    return (kDistanceMean - kDistanceCosAnomaly * std::cos(g / kDegreesPerRadianFloat)) -
           kDistanceCosTwiceAnomaly * std::cos((g + g) / kDegreesPerRadianFloat);
}
