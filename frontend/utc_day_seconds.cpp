// The length of a UTC day, for the front ends that turn clock readings into
// the library's two-part UTC Julian dates.
#include "geonav_frontend/utc_day.h"

#include "geonav.h"
#include "geonav_constants.h"

namespace geonav_frontend {

double utc_day_seconds(double midnight)
{
    // TAI - UTC at 0h, at noon and at the next 0h: within a day of the 1960s
    // it drifts linearly, which is not a jump; what is left at the day's end
    // beyond that drift is the step (a leap second: 1).
    double at_0h = 0.0, at_12h = 0.0, next_0h = 0.0;
    if (nav_tai_minus_utc(midnight, 0.0, &at_0h) < 0 ||
        nav_tai_minus_utc(midnight, 0.5, &at_12h) < 0 ||
        nav_tai_minus_utc(midnight + 1.0, 0.0, &next_0h) < 0) {
        return geonav::kSecondsPerDay;
    }
    const double step = next_0h - (at_0h + 2.0 * (at_12h - at_0h));
    return (step > 1e-6 || step < -1e-6) ? geonav::kSecondsPerDay + step : geonav::kSecondsPerDay;
}

}  // namespace geonav_frontend
