// Earth-Sun distance alone, for callers that hold milliseconds of the day.
#include <cmath>

#include "geonav.h"

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kNoonSeconds = 43200.0;       // a day number counts from noon
constexpr double kSecondsPerDay = 86400.0;
constexpr double kJ2000DayNumber = 2451545.0;  // Julian day number of 2000-01-01

// Mean anomaly of the Sun: rate (deg/day) and value at J2000.0 (deg).
constexpr double kSunAnomalyRate = 0.9856002831;
constexpr double kSunAnomalyAtEpoch = 357.52772;

// Earth-Sun distance, AU: mean, and the terms in cos g and cos 2g.
constexpr double kDistanceMean = 1.00014;
constexpr double kDistanceCosAnomaly = 0.01671;
constexpr double kDistanceCosTwiceAnomaly = 0.00014;

// Degrees per radian as the single-precision value nearest 57.29578,
// used in double arithmetic.
constexpr double kDegreesPerRadian = 57.295780181884766;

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
    return (kDistanceMean - kDistanceCosAnomaly * std::cos(g / kDegreesPerRadian)) -
           kDistanceCosTwiceAnomaly * std::cos((g + g) / kDegreesPerRadian);
}
