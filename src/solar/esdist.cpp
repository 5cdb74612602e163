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

// Earth-Sun distance from milliseconds of the day (the contract is in
// geonav.h).
//
// The day count is formed as (seconds - noon) / day + (jd - J2000), the
// mean anomaly is left unreduced and the angles are divided by the
// single-precision degrees per radian: each differs from the Sun-vector
// routine's way, and each is kept, as the results are compared to the bit.
double esdist_(const int *year, const int *day, const int *msec)
{
    const double t = ((*msec / kMillisecondsPerSecond - kNoonSeconds) / kSecondsPerDay) +
                     (static_cast<double>(jd(*year, 1, *day)) - kJ2000DayNumber);
    const double g = t * kSunAnomalyRate + kSunAnomalyAtEpoch;
    return (kDistanceMean - kDistanceCosAnomaly * std::cos(g / kDegreesPerRadianFloat)) -
           kDistanceCosTwiceAnomaly * std::cos((g + g) / kDegreesPerRadianFloat);
}
