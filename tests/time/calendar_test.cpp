// Known values of the calendar and day-number conversions, with the places
// where their formulas leave the Gregorian calendar.
#include <cmath>

#include <gtest/gtest.h>

#include "geonav.h"
#include "geonav_constants.h"

namespace {

struct JdCase {
    int year, month, day;
    int expected;
    const char *what;
};

// clang-format off
const JdCase kJdCases[] = {
    {2000, 1, 1, 2451545, "J2000 day"},
    {2000, 12, 31, 2451910, "last day of a leap year"},
    {2000, 1, 366, 2451910, "day of year in place of the day of month"},
    {2024, 2, 29, 2460370, "leap day"},
    {2024, 3, 1, 2460371, "day after a leap day"},
    {2023, 12, 31, 2460310, "December"},
    {1900, 3, 1, 2415080, "first Gregorian day of the range"},
    {2100, 2, 28, 2488128, "last Gregorian day of the range"},
    // Outside the range the formula counts 1900 and 2100 as leap years.
    {1900, 1, 1, 2415020, "one less than the Gregorian 2415021"},
    {1900, 2, 28, 2415078, "one less than the Gregorian 2415079"},
    {2100, 3, 1, 2488130, "one more than the Gregorian 2488129"},
    // Integer division truncates toward zero: floor division gives 1720680.
    {-1, 1, 1, 1720679, "negative year"},
};
// clang-format on

TEST(Jd, KnownDates)
{
    for (const auto &c : kJdCases) {
        EXPECT_EQ(jd(c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day << " (" << c.what << ")";
    }
}

struct JulianCase {
    double date, time;
    double expected;
    const char *what;
};

// Exact values: every one is the double nearest the true sum.
// clang-format off
const JulianCase kJulianCases[] = {
    {20000101.0, 0.0, 2451544.5, "midnight opening 2000"},
    {20000101.0, 120000.0, 2451545.0, "noon of the J2000 day"},
    {20230415.0, 123045.5, 2460050.0213599536, "time with fractional seconds"},
    {19010101.0, 0.0, 2415385.5, "first Gregorian day of the range"},
    {20240229.0, 0.0, 2460369.5, "leap day"},
    {20240301.0, 0.0, 2460370.5, "day after a leap day"},
    {21000228.0, 0.0, 2488127.5, "last Gregorian day of the range"},
    // Outside the range: 1900 and 2100 counted as leap years, and (y - 1) / 4
    // truncating to 0 for y = 0.
    {19000101.0, 0.0, 2415020.5, "1900-01-01, still Gregorian"},
    {19000301.0, 0.0, 2415080.5, "one day later than the Gregorian 2415079.5"},
    {21000301.0, 0.0, 2488129.5, "one day later than the Gregorian 2488128.5"},
    // Month 13 adds no month offset, yet counts as after February: it lands
    // on 2 January.
    {20001301.0, 0.0, 2451545.5, "month 13"},
};
// clang-format on

TEST(Julian, KnownDates)
{
    for (const auto &c : kJulianCases) {
        const double date_time[2] = {c.date, c.time};
        EXPECT_EQ(julian(date_time), c.expected)
            << std::fixed << c.date << " " << c.time << " (" << c.what << ")";
    }
}

struct TimeOfDayCase {
    double time;
    double day_fraction;
};

// The packed time split into hours, minutes and seconds.  Sums near 2.4e6
// carry about 5e-10 day of rounding.
// clang-format off
const TimeOfDayCase kTimeOfDayCases[] = {
    {1.0, 1.0 / 86400.0},
    {100.0, 1.0 / 1440.0},
    {10000.0, 1.0 / 24.0},
    {10203.25, (3600.0 + 120.0 + 3.25) / 86400.0},
    {235959.5, 86399.5 / 86400.0},
};
// clang-format on

TEST(Julian, PackedTimeOfDay)
{
    const double midnight[2] = {20000101.0, 0.0};
    const double day_start = julian(midnight);
    for (const auto &c : kTimeOfDayCases) {
        const double date_time[2] = {20000101.0, c.time};
        EXPECT_NEAR(julian(date_time) - day_start, c.day_fraction, 1e-9) << std::fixed << c.time;
    }
}

struct JdateCase {
    int jday;
    int year, doy;
};

// clang-format off
const JdateCase kJdateCases[] = {
    {2451545, 2000, 1},
    {2451910, 2000, 366},
    {2451911, 2001, 1},
    {2415021, 1900, 1},    // 1900 is a common year: Gregorian from here on
    {2415385, 1900, 365},
    {2415386, 1901, 1},
    {2488434, 2100, 365},  // last day of the Gregorian range
    {2415020, 1900, 0},    // the day before the range
};
// clang-format on

TEST(Jdate, KnownDayNumbers)
{
    for (const auto &c : kJdateCases) {
        int year = -1;
        int doy = -1;
        jdate(c.jday, &year, &doy);
        EXPECT_EQ(year, c.year) << c.jday;
        EXPECT_EQ(doy, c.doy) << c.jday;
    }
}

// The solar routines number days with jd(year, 1, doy): jdate must undo it.
TEST(Jdate, UndoesJdByDayOfYear)
{
    for (int year = 1901; year <= 2100; ++year) {
        const int days = jd(year + 1, 1, 1) - jd(year, 1, 1);
        for (int doy = 1; doy <= days; ++doy) {
            int got_year = 0;
            int got_doy = 0;
            jdate(jd(year, 1, doy), &got_year, &got_doy);
            if (got_year != year || got_doy != doy) {
                ADD_FAILURE() << year << " day " << doy << " came back as " << got_year << " day "
                              << got_doy;
                return;
            }
        }
    }
}

struct JddateCase {
    int jday;
    int year, month, day;
    const char *what;
};

// clang-format off
const JddateCase kJddateCases[] = {
    {2451545, 2000, 1, 1, "J2000 day"},
    {2299161, 1582, 10, 15, "first day of the Gregorian reform"},
    {2299160, 1582, 10, 14, "proleptic Gregorian before the reform"},
    {2460370, 2024, 2, 29, "leap day"},
    {1721426, 1, 1, 1, "first day of year 1"},
    {5373484, 9999, 12, 31, "last day of year 9999"},
    {0, -4713, 11, 24, "day number 0"},
    // Far negative, the truncating divisions give what they give.
    {-100000, -4986, 2, 11, "negative day number"},
};
// clang-format on

TEST(Jddate, KnownDayNumbers)
{
    for (const auto &c : kJddateCases) {
        int year = 0;
        int month = 0;
        int day = 0;
        jddate(c.jday, &year, &month, &day);
        EXPECT_EQ(year, c.year) << c.jday << " (" << c.what << ")";
        EXPECT_EQ(month, c.month) << c.jday << " (" << c.what << ")";
        EXPECT_EQ(day, c.day) << c.jday << " (" << c.what << ")";
    }
}

struct Ymdhms2julCase {
    int year, month, day, hour, minute;
    double sec;
    double expected;
    const char *what;
};

// clang-format off
const Ymdhms2julCase kYmdhms2julCases[] = {
    {2000, 1, 1, 0, 0, 0.0, 2451545.0, "midnight: a day begins at x.0"},
    {2000, 1, 1, 12, 0, 0.0, 2451545.5, "noon"},
    {2023, 4, 15, 12, 30, 45.5, 2460050.5213599536, "fractional seconds"},
    {2000, 1, 1, 25, 0, 0.0, 2451546.0416666665, "hour 25 is not normalised"},
    {2000, 1, 1, 0, 0, -60.0, 2451544.9993055556, "negative seconds move back"},
};
// clang-format on

TEST(Ymdhms2jul, KnownInstants)
{
    for (const auto &c : kYmdhms2julCases) {
        double dn = 0.0;
        ymdhms2jul(c.year, c.month, c.day, c.hour, c.minute, c.sec, &dn);
        EXPECT_EQ(dn, c.expected) << c.what;
    }
}

// Where both follow the calendar, the day-number date is the Julian date
// plus half a day, up to the rounding of their different sums.
TEST(Ymdhms2jul, HalfADayAheadOfJulian)
{
    const int first = jd(1901, 1, 1);
    const int last = jd(2100, 2, 28);
    for (int jday = first; jday <= last; jday += 7) {
        int year = 0;
        int month = 0;
        int day = 0;
        jddate(jday, &year, &month, &day);
        const double date_time[2] = {year * 10000.0 + month * 100.0 + day, 173829.75};
        double dn = 0.0;
        ymdhms2jul(year, month, day, 17, 38, 29.75, &dn);
        const double difference = dn - julian(date_time);
        if (std::fabs(difference - 0.5) > 2e-9) {
            ADD_FAILURE() << year << "-" << month << "-" << day << ": difference " << difference;
            return;
        }
    }
}

}  // namespace

// The served calendar that every front end reads from geonav_constants.h, against the routines
// whose ranges it states: the served day numbers are those of 1 January of the first served year
// and 31 December of the last, jdate and jddate give those days back, and the last date by month
// is the last one jd numbers rightly (the day after it, 2100-02-29, does not exist, and jd gives
// it the number of 2100-03-01).
TEST(ServedCalendar, ConstantsAreTheEdgesOfTheRoutinesRanges)
{
    using namespace geonav;
    EXPECT_EQ(jd(kFirstServedYear, 1, 1), kFirstServedDayNumber);
    EXPECT_EQ(jd(kLastServedYear, 1, 365), kLastServedDayNumber);  // 2100 has 365 days
    EXPECT_EQ(jd(kLastMonthDateYear, kLastMonthDateMonth, kLastMonthDateDay),
              kLastMonthDateDayNumber);
    EXPECT_EQ(jd(kLastMonthDateYear, 1, 59), kLastMonthDateDayNumber);

    const struct {
        int jday, year, month, day, doy;
    } edges[] = {
        {kFirstServedDayNumber, kFirstServedYear, 1, 1, 1},
        {kLastServedDayNumber, kLastServedYear, 12, 31, 365},
        {kLastMonthDateDayNumber, kLastMonthDateYear, kLastMonthDateMonth, kLastMonthDateDay, 59},
        {kLastMonthDateDayNumber + 1, kLastMonthDateYear, 3, 1, 60},
    };
    for (const auto &e : edges) {
        int year = 0, month = 0, day = 0, doy = 0;
        jddate(e.jday, &year, &month, &day);
        EXPECT_EQ(year * 10000 + month * 100 + day, e.year * 10000 + e.month * 100 + e.day)
            << e.jday;
        jdate(e.jday, &year, &doy);
        EXPECT_EQ(year * 1000 + doy, e.year * 1000 + e.doy) << e.jday;
    }
    // The first date by month after the last: its number is the next day's.
    EXPECT_EQ(jd(kLastMonthDateYear, 2, 29), kLastMonthDateDayNumber + 1);
}
