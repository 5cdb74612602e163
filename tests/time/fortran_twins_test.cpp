// The by-reference twins give exactly what their plain routines give, read
// their arguments through the addresses and write only their outputs.
#include <cstring>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

// The day field may also hold a day of the year when month is 1: {2000, 1, 366} stands for 31
// December 2000.
struct Date {
    int year, month, day;
};

// Ordinary days, leap days, the ends of the Gregorian range and beyond it.
// clang-format off
const Date kDates[] = {
    {2000, 1, 1}, {2000, 1, 366}, {2024, 2, 29}, {1900, 1, 1}, {2100, 3, 1}, {-1, 1, 1},
};
// clang-format on

TEST(FortranTwins, JdReturnsJd)
{
    for (const auto &d : kDates) {
        // The expected value comes from jd itself, so dates outside the Gregorian range need only
        // agree between the two, not with a calendar.
        EXPECT_EQ(jd_(&d.year, &d.month, &d.day), jd(d.year, d.month, d.day))
            << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST(FortranTwins, JulianStoresJulianThroughSecondArgument)
{
    // clang-format off
    const double packed[][2] = {
        {20000101.0, 0.0}, {20230415.0, 123045.5}, {19000301.0, 235959.5}, {20001301.0, 10000.0}};
    for (const auto &p : packed) {
        // The twin gets a copy, so that p still holds the original pair when the inputs are
        // checked for changes after the call.
        double date_time[2] = {p[0], p[1]};
        // No date in the table has the Julian date -1, so a twin that stored nothing would fail
        // the comparison.
        double result = -1.0;
        julian_(date_time, &result);
        EXPECT_EQ(result, julian(p)) << std::fixed << p[0] << " " << p[1];
        EXPECT_EQ(date_time[0], p[0]);
        EXPECT_EQ(date_time[1], p[1]);
    }
}

TEST(FortranTwins, JdateAndJddateMatchPlainRoutines)
{
    const int day_numbers[] = {2451545, 2451910, 2415020, 2415021, 2299161, 1721426, 5373484, 0,
                               -100000};
    for (const int jday : day_numbers) {
        int year = 0;
        int doy = 0;
        // The twin's outputs start at -1 and the plain ones at 0, so an output left unwritten by
        // both would still differ.
        int twin_year = -1;
        int twin_doy = -1;
        jdate(jday, &year, &doy);
        jdate_(&jday, &twin_year, &twin_doy);
        EXPECT_EQ(twin_year, year) << jday;
        EXPECT_EQ(twin_doy, doy) << jday;

        int month = 0;
        int day = 0;
        int twin_month = -1;
        int twin_day = -1;
        // This overwrites the year from jdate, which can differ: day number 2415020 is day 0 of
        // 1900 to jdate but 31 December 1899 to jddate.
        jddate(jday, &year, &month, &day);
        jddate_(&jday, &twin_year, &twin_month, &twin_day);
        EXPECT_EQ(twin_year, year) << jday;
        EXPECT_EQ(twin_month, month) << jday;
        EXPECT_EQ(twin_day, day) << jday;
    }
}

TEST(FortranTwins, Ymdhms2julTakesSecondsBeforeOutput)
{
    struct Instant {
        int year, month, day, hour, minute;
        double sec;
    };
    // clang-format on
    // clang-format off
    const Instant instants[] = {
        {2000, 1, 1, 0, 0, 0.0}, {2023, 4, 15, 12, 30, 45.5}, {2000, 1, 1, 25, 0, -60.0}};
    for (const auto &i : instants) {
        double plain = 0.0;
        // None of the seconds above equals -1, so a twin that took its seconds from the output
        // slot would give another result.
        double twin = -1.0;
        ymdhms2jul(i.year, i.month, i.day, i.hour, i.minute, i.sec, &plain);
        ymdhms2jul_(&i.year, &i.month, &i.day, &i.hour, &i.minute, &i.sec, &twin);
        EXPECT_EQ(twin, plain);
    }
}

// The two solar twins run on the nutation cache; the same instant gives the
// same key, so plain and twin see the same cached nutation.
TEST(FortranTwins, Gha2000MatchesPlainRoutine)
{
    struct Instant {
        // Here day is a fractional day of the year counted from 1, so {2000, 1.5} is noon on 1
        // January.
        int year;
        double day;
    };
    // clang-format on
    const Instant instants[] = {{2000, 1.5}, {1999, 365.0}, {2023, 172.25}};
    for (const auto &i : instants) {
        double plain = -1.0;
        double twin = -2.0;
        gha2000(i.year, i.day, &plain);
        gha2000_(&i.year, &i.day, &twin);
        EXPECT_EQ(twin, plain) << i.year << " day " << i.day;
    }
}

TEST(FortranTwins, LSunIsTheFloatRotatingSunVector)
{
    struct Instant {
        int year, day;
        double sec;
    };
    const Instant instants[] = {{2000, 1, 43200.0}, {2023, 172, 43200.0}, {1999, 365, 0.0}};
    for (const auto &i : instants) {
        // The plain call works on its own copies, and the twin's arguments are taken afresh from
        // the table, so neither call can affect the other's input.
        int year = i.year;
        int day = i.day;
        double sec = i.sec;
        // Components of a unit vector lie within -1 to 1, so -9 here and -8 for the twin mark any
        // element left unwritten.
        float plain[3] = {-9.0f, -9.0f, -9.0f};
        float plain_distance = -9.0f;
        getUnitRotatingSunVector<float>(year, day, sec, plain, plain_distance);

        const int twin_year = i.year;
        const int twin_day = i.day;
        const double twin_sec = i.sec;
        float twin[3] = {-8.0f, -8.0f, -8.0f};
        float twin_distance = -8.0f;
        l_sun_(&twin_year, &twin_day, &twin_sec, twin, &twin_distance);

        // Comparing bytes is stricter than ==: it also tells 0.0 from -0.0.
        EXPECT_EQ(std::memcmp(twin, plain, sizeof twin), 0) << i.year << " day " << i.day;
        EXPECT_EQ(twin_distance, plain_distance) << i.year << " day " << i.day;
    }
}

}  // namespace
