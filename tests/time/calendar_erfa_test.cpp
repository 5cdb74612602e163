// The calendar conversions day by day against ERFA's Gregorian calendar,
// over the whole range where each is meant to follow it.
#include <gtest/gtest.h>

#include "geonav.h"

#ifdef GEONAV_HAVE_ERFA
#include <erfa.h>
#endif

namespace {

#ifdef GEONAV_HAVE_ERFA

// Julian day number of a Gregorian date by ERFA; false for a date ERFA
// rejects (day beyond the end of the month and the like).
bool erfa_day_number(int year, int month, int day, int *jday)
{
    double mjd_zero = 0.0;
    double mjd = 0.0;
    if (eraCal2jd(year, month, day, &mjd_zero, &mjd) != 0) {
        return false;
    }
    // Midnight's Julian date plus half a day: the day's noon, a whole number.
    *jday = static_cast<int>(mjd_zero + mjd + 0.5);
    return true;
}

// Visits every valid Gregorian date from (year0, month0, 1) up to the end
// of (year1, month1), in order; stops early when visit returns false.
template <typename Visit>
void for_each_date(int year0, int month0, int year1, int month1, Visit visit)
{
    for (int year = year0; year <= year1; ++year) {
        const int first_month = (year == year0) ? month0 : 1;
        const int last_month = (year == year1) ? month1 : 12;
        for (int month = first_month; month <= last_month; ++month) {
            for (int day = 1; day <= 31; ++day) {
                int jday = 0;
                if (!erfa_day_number(year, month, day, &jday)) {
                    break;
                }
                if (!visit(year, month, day, jday)) {
                    return;
                }
            }
        }
    }
}

#endif

TEST(CalendarAgainstErfa, JdEveryDayMarch1900ToFebruary2100)
{
#ifndef GEONAV_HAVE_ERFA
    GTEST_SKIP() << "ERFA not available: no reference calendar";
#else
    for_each_date(1900, 3, 2100, 2, [](int year, int month, int day, int jday) {
        if (jd(year, month, day) != jday) {
            ADD_FAILURE() << year << "-" << month << "-" << day << ": jd gives "
                          << jd(year, month, day) << ", ERFA " << jday;
            return false;
        }
        return true;
    });
#endif
}

TEST(CalendarAgainstErfa, JdByDayOfYearEveryDay1901To2100)
{
#ifndef GEONAV_HAVE_ERFA
    GTEST_SKIP() << "ERFA not available: no reference calendar";
#else
    for (int year = 1901; year <= 2100; ++year) {
        int first = 0;
        int next_first = 0;
        ASSERT_TRUE(erfa_day_number(year, 1, 1, &first));
        ASSERT_TRUE(erfa_day_number(year + 1, 1, 1, &next_first));
        for (int doy = 1; doy <= next_first - first; ++doy) {
            const int expected = first + doy - 1;
            if (jd(year, 1, doy) != expected) {
                ADD_FAILURE() << year << " day " << doy << ": jd gives " << jd(year, 1, doy)
                              << ", ERFA " << expected;
                return;
            }
        }
    }
#endif
}

TEST(CalendarAgainstErfa, JulianAtMidnightEveryDay1901ToFebruary2100)
{
#ifndef GEONAV_HAVE_ERFA
    GTEST_SKIP() << "ERFA not available: no reference calendar";
#else
    for_each_date(1901, 1, 2100, 2, [](int year, int month, int day, int jday) {
        const double date_time[2] = {year * 10000.0 + month * 100.0 + day, 0.0};
        // Midnight is half a day before the noon that the day number marks.
        const double expected = static_cast<double>(jday) - 0.5;
        if (julian(date_time) != expected) {
            ADD_FAILURE() << year << "-" << month << "-" << day << ": julian gives " << std::fixed
                          << julian(date_time) << ", ERFA " << expected;
            return false;
        }
        return true;
    });
#endif
}

TEST(CalendarAgainstErfa, JdateEveryDay1900To2100)
{
#ifndef GEONAV_HAVE_ERFA
    GTEST_SKIP() << "ERFA not available: no reference calendar";
#else
    for_each_date(1900, 1, 2100, 12, [](int year, int, int, int jday) {
        int first = 0;
        erfa_day_number(year, 1, 1, &first);
        int got_year = 0;
        int got_doy = 0;
        jdate(jday, &got_year, &got_doy);
        if (got_year != year || got_doy != jday - first + 1) {
            ADD_FAILURE() << "day number " << jday << ": jdate gives " << got_year << " day "
                          << got_doy << ", ERFA " << year << " day " << jday - first + 1;
            return false;
        }
        return true;
    });
#endif
}

TEST(CalendarAgainstErfa, JddateEveryDayOfYears1To9999)
{
#ifndef GEONAV_HAVE_ERFA
    GTEST_SKIP() << "ERFA not available: no reference calendar";
#else
    for (int jday = 1721426; jday <= 5373484; ++jday) {
        int year = 0;
        int month = 0;
        int day = 0;
        double fraction = 0.0;
        ASSERT_EQ(eraJd2cal(static_cast<double>(jday), 0.0, &year, &month, &day, &fraction), 0);
        int got_year = 0;
        int got_month = 0;
        int got_day = 0;
        jddate(jday, &got_year, &got_month, &got_day);
        if (got_year != year || got_month != month || got_day != day) {
            ADD_FAILURE() << "day number " << jday << ": jddate gives " << got_year << "-"
                          << got_month << "-" << got_day << ", ERFA " << year << "-" << month << "-"
                          << day;
            return;
        }
    }
#endif
}

}  // namespace
