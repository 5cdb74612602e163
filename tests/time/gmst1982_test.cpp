// Mean sidereal time: pinned at J2000.0, independent of how the date is
// split, against ERFA's IAU 1982 routine over 1990-2030, and apart from the
// apparent sidereal time of gha2000 by the equation of the equinoxes.
#include <cmath>

#include <gtest/gtest.h>

#include "geonav.h"

#ifdef GEONAV_HAVE_ERFA
#include <erfa.h>
#endif

namespace {

constexpr double kJ2000 = 2451545.0;

// Angle a - b folded into -180..180 degrees.
double angle_difference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

TEST(Gmst1982, KnownValues)
{
    struct Case {
        double ut1_a, ut1_b, degrees;
    };
    // J2000.0 (noon): (24110.54841 + 43200) s of sidereal time; 0h UT1 of
    // 1 January 2000: 24110.54841 s less half a day's 0.00273790935 excess.
    const Case cases[] = {
        {kJ2000, 0.0, 280.46061837500},
        {kJ2000 - 0.5, 0.0, 99.96779469},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(gmst1982(c.ut1_a, c.ut1_b), c.degrees, 1e-8) << c.ut1_a << " + " << c.ut1_b;
    }
}

// The same instant split differently gives the same angle to well under a
// microsecond of time (1 us is 4e-9 degrees); a single-part date is coarser.
TEST(Gmst1982, SplitOfTheDate)
{
    const double fractions[] = {0.0, 0.123456789, 0.5, 0.999999};
    for (double f : fractions) {
        const double whole = gmst1982(2460000.5, f);
        EXPECT_NEAR(angle_difference(gmst1982(f, 2460000.5), whole), 0.0, 1e-10) << f;
        EXPECT_NEAR(angle_difference(gmst1982(2460000.0, 0.5 + f), whole), 0.0, 1e-10) << f;
        EXPECT_NEAR(angle_difference(gmst1982(2460000.5 + f, 0.0), whole), 0.0, 1e-6) << f;
        EXPECT_GE(whole, 0.0);
        EXPECT_LT(whole, 360.0);
    }
}

// Mean sidereal time is the apparent one of gha2000 less the equation of the
// equinoxes, cos(eps) dpsi, from the same nutation (about -0.0036 degrees on
// 1 January 2000; gha2000 takes its own polynomial of the mean angle, so
// the two agree to about 1e-6 degrees, far below the 17-arc-second size of
// the term).
TEST(Gmst1982, DiffersFromGha2000ByTheEquationOfTheEquinoxes)
{
    struct Case {
        int year;
        double day;  // fractional day of year
        double jd;   // the same instant as a Julian date
    };
    const Case cases[] = {
        {2000, 1.5, 2451545.0}, {2010, 200.25, 2455396.75}, {2024, 100.0, 2460409.5}};
    for (const Case &c : cases) {
        geonav_nutation cache;
        geonav_nutation_init(&cache);
        double gha = 0.0;
        gha2000_r(&cache, c.year, c.day, &gha);
        const double equation = std::cos(cache.eps / 57.29577951) * cache.dpsi;
        const double gmst = gmst1982(c.jd, 0.0);
        EXPECT_NEAR(angle_difference(gha - equation, gmst), 0.0, 2e-6) << c.year << " " << c.day;
        EXPECT_GT(std::fabs(angle_difference(gha, gmst)), 100 * 2e-6) << c.year << " " << c.day;
    }
}

#ifdef GEONAV_HAVE_ERFA
// Against ERFA's IAU 1982 expression over 1990-2030, every 97.3 days at
// varying times of day: within 1e-12 radians, 7 micrometres at orbital
// radius.
TEST(Gmst1982, MatchesErfaFrom1990To2030)
{
    const double first = 2447892.5;  // 1990-01-01
    const double last = 2462502.5;   // 2030-01-01
    int compared = 0;
    for (double day = first; day <= last; day += 97.0) {
        const double fraction = std::fmod((day - first) * 0.0137, 1.0);
        const double ours = gmst1982(day, fraction) * (3.141592653589793 / 180.0);
        const double theirs = eraGmst82(day, fraction);
        double d = std::fmod(ours - theirs, 2.0 * 3.141592653589793);
        if (d > 3.141592653589793) d -= 2.0 * 3.141592653589793;
        if (d < -3.141592653589793) d += 2.0 * 3.141592653589793;
        EXPECT_NEAR(d, 0.0, 1e-12) << day << " + " << fraction;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}
#else
TEST(Gmst1982, MatchesErfaFrom1990To2030) { GTEST_SKIP() << "ERFA not found"; }
#endif

}  // namespace
