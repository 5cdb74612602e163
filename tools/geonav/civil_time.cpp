// Civil time of the geonav command-line tool.  See civil_time.h.
#include "civil_time.h"

#include <cmath>
#include <cstdio>

#include "geonav_constants.h"

namespace geonav_cli {

using geonav::kSecondsPerDay;

// Converts calendar times to a year, day-of-year and seconds form and back to ISO text, and shifts
// instants by seconds. The leap-year rule sets the month and year lengths, on which both
// conversions and the day carry in add_seconds rest. format_instant rebuilds a calendar date and
// leaves the printing to format_iso_time.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_year(int year) { return is_leap_year(year) ? 366 : 365; }

int days_in_month(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table directly, so callers must pass 1..12.
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

int day_of_year(int year, int month, int day)
{
    int doy = day;
    // Adds the full months before this one: 1 March 2024 gives 1 + 31 + 29 = 61.
    for (int m = 1; m < month; ++m) doy += days_in_month(year, m);
    return doy;
}

Instant to_instant(const CivilTime &time)
{
    const double seconds = (time.hour * 3600.0 + time.minute * 60.0) + time.second;
    return Instant{time.date.year, day_of_year(time.date.year, time.date.month, time.date.day),
                   seconds};
}

std::string format_iso_time(const CivilTime &time)
{
    char buffer[64];
    // Rounding comes before the split, so 12.9996 becomes 13000 ms and prints as 13, not as 12
    // with 1000 ms.
    long total_millis = std::lround(time.second * 1000.0);
    if (total_millis > 59999) total_millis = 59999;  // never print a 60th second
    const int whole = static_cast<int>(total_millis / 1000);
    const int millis = static_cast<int>(total_millis % 1000);
    if (millis == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.date.year,
                      time.date.month, time.date.day, time.hour, time.minute, whole);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", time.date.year,
                      time.date.month, time.date.day, time.hour, time.minute, whole, millis);
    }
    return buffer;
}

std::string format_instant(const Instant &instant)
{
    CivilTime time{{instant.year, 1, instant.day_of_year}, 0, 0, 0.0};
    // Day 61 of 2024 goes to 30, then to 1 in March. The walk stops at December, so the month
    // never passes 12.
    while (time.date.month < 12 && time.date.day > days_in_month(time.date.year, time.date.month)) {
        time.date.day -= days_in_month(time.date.year, time.date.month);
        ++time.date.month;
    }
    // Whole milliseconds first, so that the clock never shows a 60th second or minute.
    long millis = std::lround(instant.seconds * 1000.0);
    // Holds the clock at 23:59:59.999, since the date is already settled and cannot carry.
    if (millis > 86399999) millis = 86399999;
    time.hour = static_cast<int>(millis / 3600000);
    time.minute = static_cast<int>(millis / 60000 % 60);
    time.second = static_cast<double>(millis % 60000) / 1000.0;
    return format_iso_time(time);
}

Instant add_seconds(const Instant &instant, double seconds)
{
    Instant out = instant;
    out.seconds += seconds;
    // floor, not truncation, handles moves backwards: 10 s before midnight gives -1 day and 86390
    // s.
    const double whole_days = std::floor(out.seconds / kSecondsPerDay);
    out.seconds -= whole_days * kSecondsPerDay;
    if (out.seconds >= kSecondsPerDay) {  // rounding of the subtraction just above
        out.seconds -= kSecondsPerDay;
    }
    long days = static_cast<long>(whole_days);
    while (days > 0) {
        --days;
        if (++out.day_of_year > days_in_year(out.year)) {
            out.day_of_year = 1;
            ++out.year;
        }
    }
    while (days < 0) {
        ++days;
        if (--out.day_of_year < 1) {
            // The year steps back first, because the new day is the last one of the earlier year:
            // day 1 of 2025 becomes day 366 of 2024.
            --out.year;
            out.day_of_year = days_in_year(out.year);
        }
    }
    return out;
}

}  // namespace geonav_cli
