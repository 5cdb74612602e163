// The constants of geonav that callers share with its routines: the angle
// factors, the Earth model (equatorial radius re = 6378.137 km, flattening
// f = 1/298.257, and the values derived from them), the units of time, the
// served calendar and Earth's gravitational constant, each under one name,
// with the digits every routine and front end uses.
//
// Results are compared to the last bit, so a value here is part of every
// result that uses it.  Where the library needs two values of one quantity
// (degrees per radian in full, in the shortened legacy form, and as the
// float nearest to it), each has a name of its own: never replace one by
// another.  Header only: it declares no symbol of the library.
#ifndef GEONAV_PUBLIC_CONSTANTS_H
#define GEONAV_PUBLIC_CONSTANTS_H

namespace geonav {

// ---------------------------------------------------------------------------
// Angles
// ---------------------------------------------------------------------------

constexpr double kPi = 3.141592653589793;
// pi / 180: the geodetic and geolocation routines, deg2rad.
constexpr double kRadiansPerDegree = 0.017453292519943295;
// 180 / pi in full: the geodetic and geolocation routines, get_zenaz, rad2deg.
constexpr double kDegreesPerRadian = 57.29577951308232;
// 180 / pi shortened to ten significant digits, slightly below the true
// value: the solar routines, oceuler, compute_alpha, computeEulerSequence.
constexpr double kDegreesPerRadianShort = 57.29577951;
// The float nearest 57.29578, widened to double: esdist_.
constexpr double kDegreesPerRadianFloat = 57.295780181884766;

constexpr double kFullTurnDegrees = 360.0;
constexpr float kFullTurnDegreesF = 360.0f;
constexpr double kHalfTurnDegrees = 180.0;
constexpr double kQuarterTurnDegrees = 90.0;
constexpr double kArcsecondsPerDegree = 3600.0;

// ---------------------------------------------------------------------------
// Earth model: equatorial radius re = 6378.137 km, flattening f = 1/298.257,
// and the values derived from them, written out with the digits every
// routine uses.
// ---------------------------------------------------------------------------

constexpr double kEquatorialRadius = 6378.137;  // km
// re^2, km^2.
constexpr double kEquatorialRadiusSq = 40680631.59076899;
// f = 1/298.257.
constexpr double kFlattening = 0.0033528131778969143;
// (1 - f)^2: square of the polar-to-equatorial axis ratio.
constexpr double kAxisRatioSq = 0.993305615000412;
// (1 - f)^4 = ((1 - f)^2)^2.
constexpr double kAxisRatioPow4 = 0.9866560447913468;
// g = 1/(1 - f)^2.
constexpr double kInverseAxisRatioSq = 1.006739501819473;
// e^2 = f(2 - f), first eccentricity squared.
constexpr double kEccentricitySq = 0.00669438499958795;
// k = 1/(1 - f)^2 - 1, second eccentricity squared.
constexpr double kSecondEccentricitySq = 0.006739501819472915;
// Polar radius re(1 - f), km.
constexpr double kPolarRadius = 6356.752298215968;
// Mean Earth radius R, km, used for the nadir direction.
constexpr double kMeanRadius = 6371.0;
// R (1 - f)^2, km: 6371.0 * 0.993305615000412.
constexpr double kMeanRadiusTimesAxisRatioSq = 6328.350073167625;
// Earth rotation rate, rad/s.
constexpr double kEarthRotationRate = 7.29211585494e-05;

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------

// Julian day number of 2000-01-01 (a day number counts from noon).
constexpr double kJ2000DayNumber = 2451545.0;
// Julian date of 00:00 on that day.
constexpr double kJ2000Midnight = 2451545.5;
constexpr double kSecondsPerDay = 86400.0;
// Seconds from 00:00 to noon, where a day number begins.
constexpr double kNoonSeconds = 43200.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMinutesPerDay = 1440.0;
constexpr double kHoursPerDay = 24.0;
constexpr double kMillisecondsPerSecond = 1000.0;

// ---------------------------------------------------------------------------
// Served calendar: the days every front end accepts
// ---------------------------------------------------------------------------

// The years the solar theory is served for.  In them jd(year, 1, day_of_year)
// is the Gregorian day number of every day, which is how the solar routines
// count days, so a time of any day of these years is served.
constexpr int kFirstServedYear = 1901;
constexpr int kLastServedYear = 2100;

// Julian day numbers of the first and last days of the served years,
// 1901-01-01 and 2100-12-31: jdate and jddate give the Gregorian date of
// every day number from the one to the other.
constexpr int kFirstServedDayNumber = 2415386;
constexpr int kLastServedDayNumber = 2488434;

// The last date jd(year, month, day) gives the Gregorian day number of.  Its
// formula counts 2100 as a leap year, so jd(2100, 2, 29) is the day number of
// 2100-03-01 and every later date of 2100 comes out one day late: a date by
// month after this one is refused, while the days of 2100 by day of year
// (month 1) stay served.
constexpr int kLastMonthDateYear = 2100;
constexpr int kLastMonthDateMonth = 2;
constexpr int kLastMonthDateDay = 28;
constexpr int kLastMonthDateDayNumber = 2488128;

// ---------------------------------------------------------------------------
// Orbits
// ---------------------------------------------------------------------------

// Earth's gravitational constant GM, km^3/s^2 (the value of WGS 84 and
// EGM96), for the two-body orbits of the demo scene and the benchmarks.  No
// routine of the library uses it.
constexpr double kEarthGravitationalConstant = 398600.4418;

// ---------------------------------------------------------------------------
// The Earth's orientation a front end accepts
// ---------------------------------------------------------------------------

// UT1 - UTC, seconds: the IERS keeps UTC within 0.9 s of UT1, so a larger
// value is a unit mistake (milliseconds), refused by every front end.
constexpr double kLargestDut1 = 0.9;
// Polar motion x_p and y_p, arc seconds: the pole has stayed within about
// 0.6 arc seconds of its reference; a value beyond 1 is most likely in
// another unit (milliarcseconds, radians).
constexpr double kLargestPolarMotion = 1.0;

// ---------------------------------------------------------------------------
// The inputs a front end accepts (the tool, the package)
// ---------------------------------------------------------------------------

// Longitudes from -180 up to 360, for callers who count them 0..360;
// latitudes -90 to 90.
constexpr double kLowestLongitude = -180.0;
constexpr double kHighestLongitude = 360.0;
constexpr double kLargestLatitude = 90.0;
// Positions, heights and view-vector components, km: beyond a million km is
// far past any orbit the routines serve (and a position in metres lands
// there), while still far inside the range of float.
constexpr double kLargestDistanceKm = 1.0e6;
// Velocities, km/s.
constexpr double kLargestSpeed = 1.0e3;

}  // namespace geonav

#endif
