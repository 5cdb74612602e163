// The seconds of a UTC day, as ERFA's quasi Julian date counts them.
#ifndef GEONAV_FRONTEND_UTC_DAY_H
#define GEONAV_FRONTEND_UTC_DAY_H

namespace geonav_frontend {

// The UTC seconds of the day that starts at the Julian date `midnight` (0h):
// 86400, or 86401 for a day that ends in a leap second (86400 and a fraction
// for the steps of UTC in the 1960s, whose drift within a day is not a step).
// A day before 1960 or otherwise outside ERFA's table counts 86400.  A clock
// reading of s seconds after 0h is the fraction s / utc_day_seconds(midnight)
// of the library's UTC Julian dates.
double utc_day_seconds(double midnight);

}  // namespace geonav_frontend

#endif
