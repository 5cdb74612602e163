// Civil time of the geonav command-line tool: the proleptic Gregorian calendar, UT instants as
// the library's solar routines take them, and moving an instant by a number of seconds.
//
// The tool's own arithmetic, independent of the library's day-number formulas, so that the
// tool can check a date before the library sees it.  Nothing here reads text; the parsers of
// line_parser.h build on it.
#ifndef GEONAV_TOOLS_CIVIL_TIME_H
#define GEONAV_TOOLS_CIVIL_TIME_H

#include <string>

#include "geonav_constants.h"

namespace geonav_cli {

bool is_leap_year(int year);
int days_in_year(int year);
int days_in_month(int year, int month);         // month 1..12
int day_of_year(int year, int month, int day);  // 1 for 1 January

struct CivilDate {
    int year;
    int month;
    int day;
};

// A UT instant with the time of day split into its parts.
struct CivilTime {
    CivilDate date;
    int hour;
    int minute;
    double second;  // 0 <= second < 60, fraction included
};

// A UT instant as the library's solar routines take it.
struct Instant {
    int year;
    int day_of_year;
    double seconds;  // of the day, 0 <= seconds < 86400
};

// The served years of geonav_constants.h: those in which the library's day-number formula, by
// day of year, follows the calendar on every day, and for which the solar theory is served.
constexpr int kFirstYear = geonav::kFirstServedYear;
constexpr int kLastYear = geonav::kLastServedYear;

Instant to_instant(const CivilTime &time);

// An ISO time written back as "YYYY-MM-DDThh:mm:ss[.fff]Z" (the fraction only when not zero,
// to millisecond resolution; never a 60th second).
std::string format_iso_time(const CivilTime &time);

// The same for an instant: the calendar date of its day of year and the clock time of its
// seconds, to the millisecond.
std::string format_instant(const Instant &instant);

// Moves an instant by a number of seconds, carrying into days and years.
Instant add_seconds(const Instant &instant, double seconds);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_CIVIL_TIME_H
