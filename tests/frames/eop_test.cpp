// Interpolation of a daily Earth orientation table: UT1 - UTC across a leap
// second, the exactness of each method, and the refusals.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

constexpr double kMjdOrigin = 2400000.5;

double tai_minus_utc(double mjd)
{
    double s = 0.0;
    EXPECT_GE(nav_tai_minus_utc(kMjdOrigin, mjd, &s), 0);
    return s;
}

// A smooth series: UT1 - TAI falling by 1.2 ms a day, the other parameters
// cubics in the day.
geonav_eop smooth(double mjd)
{
    const double d = mjd - 57750.0;
    const double ut1_tai = -36.35 - 0.0012 * d;
    return {ut1_tai + tai_minus_utc(mjd), 0.1 + 0.002 * d - 1e-4 * d * d + 2e-6 * d * d * d,
            0.3 - 0.001 * d + 3e-5 * d * d * d, 1e-4 * d * d, -2e-5 * d * d * d};
}

struct Table {
    std::vector<double> mjd;
    std::vector<geonav_eop> eop;
    Table(double first, int days)
    {
        for (int i = 0; i < days; ++i) {
            mjd.push_back(first + i);
            eop.push_back(smooth(first + i));
        }
    }
};

TEST(EopInterpolate, UT1MinusUTCAcrossALeapSecond)
{
    // 2016 December 28 to 2017 January 4; the leap second ends 57753
    // (December 31).
    const Table table(57750.0, 8);
    const double t[] = {57753.0, 57753.5, 57753.999, 57754.0, 57754.25};
    for (int method : {NAV_EOP_LINEAR, NAV_EOP_LAGRANGE}) {
        geonav_eop out[5];
        ASSERT_EQ(nav_eop_interpolate(table.mjd.data(), table.eop.data(), 8, method, t, 5, out),
                  NAV_TABLE_OK);
        for (int k = 0; k < 5; ++k) {
            // UT1 - TAI is linear, so both methods give it exactly, and
            // UT1 - UTC takes the leap second at the instant, not before.
            EXPECT_NEAR(out[k].dut1, smooth(t[k]).dut1, 1e-12) << method << " at " << t[k];
        }
        EXPECT_GT(out[2].dut1 - out[3].dut1, -1.01);
        EXPECT_LT(out[2].dut1 - out[3].dut1, -0.99) << "the jump of one second at midnight";
    }
}

TEST(EopInterpolate, LinearIsExactAtTheDaysAndLagrangeForCubics)
{
    const Table table(57745.0, 10);
    const double days[] = {57745.0, 57748.0, 57754.0};
    geonav_eop out[3];
    ASSERT_EQ(
        nav_eop_interpolate(table.mjd.data(), table.eop.data(), 10, NAV_EOP_LINEAR, days, 3, out),
        NAV_TABLE_OK);
    for (int k = 0; k < 3; ++k) {
        const geonav_eop e = smooth(days[k]);
        EXPECT_NEAR(out[k].xp, e.xp, 1e-14);
        EXPECT_NEAR(out[k].dy, e.dy, 1e-14);
    }
    // Between the days, at the ends of the table too, the cubic through four
    // days reproduces the cubic series.
    const double between[] = {57745.3, 57749.71, 57753.9};
    ASSERT_EQ(nav_eop_interpolate(table.mjd.data(), table.eop.data(), 10, NAV_EOP_LAGRANGE, between,
                                  3, out),
              NAV_TABLE_OK);
    for (int k = 0; k < 3; ++k) {
        const geonav_eop e = smooth(between[k]);
        EXPECT_NEAR(out[k].xp, e.xp, 1e-12);
        EXPECT_NEAR(out[k].yp, e.yp, 1e-12);
        EXPECT_NEAR(out[k].dx, e.dx, 1e-12);
        EXPECT_NEAR(out[k].dy, e.dy, 1e-12);
        EXPECT_NEAR(out[k].dut1, e.dut1, 1e-12);
    }
    // Linear is not: its error on the quadratic dX at mid-day is h^2/8 * 2e-4.
    ASSERT_EQ(nav_eop_interpolate(table.mjd.data(), table.eop.data(), 10, NAV_EOP_LINEAR,
                                  between + 1, 1, out),
              NAV_TABLE_OK);
    EXPECT_GT(std::fabs(out[0].dx - smooth(between[1]).dx), 1e-6);
}

TEST(EopInterpolate, RefusesAndWritesNothing)
{
    const Table table(57000.0, 5);
    std::vector<double> descending = table.mjd;
    std::swap(descending[1], descending[2]);
    struct Case {
        const char *what;
        const double *mjd;
        int n, method;
        double t;
        int status;
    };
    const Case cases[] = {
        {"after the table", table.mjd.data(), 5, NAV_EOP_LINEAR, 57004.01, NAV_TABLE_OUTSIDE},
        {"before it", table.mjd.data(), 5, NAV_EOP_LAGRANGE, 56999.99, NAV_TABLE_OUTSIDE},
        {"NaN", table.mjd.data(), 5, NAV_EOP_LINEAR, NAN, NAV_TABLE_OUTSIDE},
        {"one day", table.mjd.data(), 1, NAV_EOP_LINEAR, 57000.0, NAV_TABLE_TOO_FEW_POINTS},
        {"three days for Lagrange", table.mjd.data(), 3, NAV_EOP_LAGRANGE, 57001.0,
         NAV_TABLE_TOO_FEW_POINTS},
        {"out of order", descending.data(), 5, NAV_EOP_LINEAR, 57001.0, NAV_TABLE_NOT_INCREASING},
        {"no such method", table.mjd.data(), 5, 7, 57001.0, NAV_EOP_BAD_METHOD},
    };
    for (const auto &c : cases) {
        const double t[2] = {57001.5, c.t};
        geonav_eop out[2] = {{9, 9, 9, 9, 9}, {9, 9, 9, 9, 9}};
        EXPECT_EQ(nav_eop_interpolate(c.mjd, table.eop.data(), c.n, c.method, t, 2, out), c.status)
            << c.what;
        EXPECT_EQ(out[0].dut1, 9.0) << c.what;
    }
}

}  // namespace
