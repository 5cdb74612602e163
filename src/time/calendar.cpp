// Conversions between calendar dates, days of year, Julian day numbers and
// Julian dates, each followed by its by-reference twin for Fortran callers
// (every argument by address, no hidden length arguments).
//
// Each routine is a fixed formula over 32-bit ints and doubles.  Integer
// division is C++'s, truncating toward zero (-7 / 4 is -1), and every
// conversion of a double to an int truncates toward zero.  The formulas, and
// the ranges of dates where they agree with the Gregorian calendar, are the
// contract: no routine normalises or checks its arguments.
#include "constants.h"
#include "geonav.h"
#include "utilities/truncate_to_int.h"

namespace {

using geonav::kHoursPerDay;
using geonav::kMinutesPerDay;
using geonav::kSecondsPerDay;
using geonav::kSecondsPerHour;
using geonav::kSecondsPerMinute;

// The constant of jd's formula: the value it gives for year, month and day 0.
constexpr int kJdOffset = 1721014;

// Julian day number of 1899-12-31 (day 0 of 1900).
constexpr int kJdBefore1900 = 2415020;

// Julian date of 1900-01-01 at 00:00.
constexpr double kJulian1900 = 2415020.5;

// Days in a four-year cycle of the Julian leap rule.
constexpr int kDaysPer4Years = 1461;

// Days before the first of each month of a common year, January first.
constexpr int kMonthOffset[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// 32-bit two's-complement arithmetic that wraps on overflow, as the
// processor's integer instructions do.  A plain int expression is undefined
// behaviour there; the formulas meet it only for dates far outside any
// calendar (a NaN or huge time, a day of year near 2^31), and inside the int
// range these give exactly the plain results.
int add32(int a, int b)
{
    int sum;
    __builtin_add_overflow(a, b, &sum);
    return sum;
}

int sub32(int a, int b)
{
    int difference;
    __builtin_sub_overflow(a, b, &difference);
    return difference;
}

int mul32(int a, int b)
{
    int product;
    __builtin_mul_overflow(a, b, &product);
    return product;
}

int month_offset(int month) { return (month >= 1 && month <= 12) ? kMonthOffset[month - 1] : 0; }

}  // namespace

// Julian day number of a calendar date (the contract is in geonav.h).
//
// 367 y - 7 (y + (m + 9) / 12) / 4 + 275 m / 9 + d + 1721014, with each
// division truncating: the leap rule is every fourth year, which is why the
// Gregorian span stops short of 1900 and 2100's leap days.
int jd(int year, int month, int day)
{
    const int years_term = mul32(367, year);
    const int leap_term = mul32(7, add32(year, add32(month, 9) / 12)) / 4;
    const int month_term = mul32(275, month) / 9;
    return add32(add32(add32(sub32(years_term, leap_term), month_term), day), kJdOffset);
}

// jd of *year, *month, *day, returned as the function value.
int jd_(const int *year, const int *month, const int *day) { return jd(*year, *month, *day); }

// Julian date of a packed date and time (the contract is in geonav.h).
//
// The fields are cut out of the packed values by scaling and truncation, the
// whole days counted from 1900 as an int, and the hours, minutes and seconds
// added as fractions of a day, in that order, before the 1900 epoch.
double julian(const double date_time[2])
{
    const double date = date_time[0];
    const double time = date_time[1];

    const int year = geonav::truncate_to_int(date * 0.0001 - 1900.0);  // since 1900
    const int month = sub32(geonav::truncate_to_int(date * 0.01 - 190000.0), mul32(100, year));
    const int day = sub32(sub32(geonav::truncate_to_int(date - 19000000.0), mul32(10000, year)),
                          mul32(100, month));

    const int hour = geonav::truncate_to_int(time * 0.0001);
    const int minute = sub32(geonav::truncate_to_int(time * 0.01), mul32(100, hour));
    const double seconds =
        (time - static_cast<double>(mul32(10000, hour))) - static_cast<double>(mul32(100, minute));

    const int leap = (year % 4 == 0 && month > 2) ? 1 : 0;
    const int days = sub32(
        add32(add32(add32(add32(mul32(365, year), sub32(year, 1) / 4), month_offset(month)), leap),
              day),
        1);

    return (((static_cast<double>(days) + hour / kHoursPerDay) + minute / kMinutesPerDay) +
            seconds / kSecondsPerDay) +
           kJulian1900;
}

// Stores julian(date_time) through julian_date; the function returns nothing.
void julian_(const double date_time[2], double *julian_date) { *julian_date = julian(date_time); }

// Year and day of year of a Julian day number (the contract is in
// geonav.h).
//
// Four-year cycles of 1461 days counted from 1899-12-31, in 32-bit
// arithmetic that wraps.
void jdate(int jday, int *year, int *doy)
{
    const int l = sub32(jday, kJdBefore1900);
    const int q = mul32(4, l) / kDaysPer4Years;
    *year = add32(q, 1900);
    *doy = sub32(sub32(l, mul32(kDaysPer4Years, sub32(q, 1)) / 4), 365);
}

// jdate of *jday: year and day of year through the two outputs.
void jdate_(const int *jday, int *year, int *doy) { jdate(*jday, year, doy); }

// Year, month and day of month of a Julian day number (the contract, with
// the algorithm's reference, is in geonav.h).
//
// The published integer algorithm step by step, in 32-bit arithmetic that
// wraps.
void jddate(int jday, int *year, int *month, int *day)
{
    int l = add32(jday, 68569);
    const int n = mul32(4, l) / 146097;
    l = sub32(l, add32(mul32(146097, n), 3) / 4);
    const int i = mul32(4000, add32(l, 1)) / 1461001;
    l = add32(sub32(l, mul32(1461, i) / 4), 31);
    const int j = mul32(80, l) / 2447;
    *day = sub32(l, mul32(2447, j) / 80);
    l = j / 11;
    *month = sub32(add32(j, 2), mul32(12, l));
    *year = add32(add32(mul32(100, sub32(n, 49)), i), l);
}

// jddate of *jday: year, month and day of month through the three outputs.
void jddate_(const int *jday, int *year, int *month, int *day) { jddate(*jday, year, month, day); }

// Day-number date of a civil date and time (the contract is in geonav.h).
//
// The seconds since midnight are summed (hours, then minutes, then seconds)
// and divided by 86400 before the day number is added.
void ymdhms2jul(int year, int month, int day, int hour, int minute, double sec, double *dn)
{
    const double fraction =
        ((kSecondsPerHour * hour + kSecondsPerMinute * minute) + sec) / kSecondsPerDay;
    *dn = fraction + static_cast<double>(jd(year, month, day));
}

// ymdhms2jul of the six values; the seconds come before the output, as there.
void ymdhms2jul_(const int *year, const int *month, const int *day, const int *hour,
                 const int *minute, const double *sec, double *dn)
{
    ymdhms2jul(*year, *month, *day, *hour, *minute, *sec, dn);
}
