// Greenwich mean sidereal time, IAU 1982, from a two-part Julian date in UT1.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {

using geonav::kFullTurnDegrees;
using geonav::kJ2000DayNumber;
using geonav::kSecondsPerDay;

// The IAU 1982 expression of mean sidereal time at 0h UT1 in seconds of
// time, as a polynomial in Julian centuries T of UT1 from J2000.0:
//     24110.54841 + 8640184.812866 T + 0.093104 T^2 - 6.2e-6 T^3.
// (Aoki et al. 1982, Astron. Astrophys. 105, 359.)
constexpr double kMeanSiderealAtEpoch = 24110.54841;
constexpr double kMeanSiderealRate = 8640184.812866;
constexpr double kMeanSiderealQuadratic = 0.093104;
constexpr double kMeanSiderealCubic = -6.2e-6;

constexpr double kDaysPerJulianCentury = 36525.0;
// A Julian date's day begins at noon; 0.5 turns it into a day from midnight.
constexpr double kHalfDay = 0.5;

}  // namespace

// Greenwich mean sidereal time (the contract is in geonav.h).
//
// The polynomial is evaluated at the instant's own T rather than at the
// preceding 0h UT1: its linear term then already holds the 0.00273790935
// extra sidereal turns per solar second of the day, so that only the elapsed
// fraction of the day (one solar turn per day) is added to it.  The two
// parts of the date are reduced to their fractions of a day separately, so
// that a whole Julian day number in one part costs no precision in the
// other; the result is then reduced to one turn.
double gmst1982(double ut1_a, double ut1_b)
{
    // The epoch is taken from the larger part, whose J2000 difference is then
    // exact, and the smaller part added to it.
    const bool a_larger = std::fabs(ut1_a) >= std::fabs(ut1_b);
    const double larger = a_larger ? ut1_a : ut1_b;
    const double smaller = a_larger ? ut1_b : ut1_a;
    const double days = (larger - kJ2000DayNumber) + smaller;
    const double t = days / kDaysPerJulianCentury;

    const double polynomial =
        kMeanSiderealAtEpoch +
        (kMeanSiderealRate + (kMeanSiderealQuadratic + kMeanSiderealCubic * t) * t) * t;

    const double fraction_of_day = (std::fmod(ut1_a, 1.0) + std::fmod(ut1_b, 1.0)) + kHalfDay;
    const double turns = fraction_of_day + polynomial / kSecondsPerDay;
    const double whole_turns = std::floor(turns);
    return (turns - whole_turns) * kFullTurnDegrees;
}
