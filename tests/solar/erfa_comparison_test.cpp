// The Earth-fixed Sun direction and the Greenwich hour angle against an
// independent model: ERFA's planetary ephemeris, aberration, precession-
// nutation and sidereal time (IAU 2006/2000A).
//
// For every hour of five years spread over 1995 to 2035 the apparent Sun is
// built from ERFA: the geocentric Sun is minus the Earth's heliocentric
// position; annual aberration uses the Earth's barycentric velocity; the
// bias-precession-nutation matrix turns it to the true equator and equinox
// of date, and the Greenwich apparent sidereal time into the Earth-fixed
// frame.  UT1 is taken as UTC, and TT = UTC + 32.184 s + leap seconds.
// ERFA is reentrant, so the references of the five years are computed in
// parallel; the library, whose nutation cache is not, runs in one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "geonav.h"

#ifdef GEONAV_HAVE_ERFA
#include <erfa.h>
#include <erfam.h>
#endif

namespace {

#ifdef GEONAV_HAVE_ERFA

constexpr double kDegreesPerRadian = 57.29577951308232;

struct Summary {
    double max = 0.0, median = 0.0, rms = 0.0;
};

Summary summarize(std::vector<double> values)
{
    Summary s;
    double sum_sq = 0.0;
    for (double v : values) {
        s.max = std::max(s.max, v);
        sum_sq += v * v;
    }
    s.rms = std::sqrt(sum_sq / static_cast<double>(values.size()));
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    s.median = values[values.size() / 2];
    return s;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// ERFA's apparent Sun in the Earth-fixed frame, its distance (AU) and the
// Greenwich apparent sidereal time (degrees, 0..360).
struct Reference {
    double sun[3];
    double distance;
    double gst_deg;
};

Reference erfa_reference(int year, int day, double sec)
{
    double mjd0, mjd;
    eraCal2jd(year, 1, 1, &mjd0, &mjd);
    const double utc = mjd + (day - 1) + sec / 86400.0;

    int iy, im, id;
    double fd, leap;
    eraJd2cal(mjd0, utc, &iy, &im, &id, &fd);
    eraDat(iy, im, id, fd, &leap);  // beyond its table: the last value, status 1
    const double tt = utc + (leap + 32.184) / 86400.0;

    double pvh[2][3], pvb[2][3];
    eraEpv00(mjd0, tt, pvh, pvb);
    double geocentric[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    double distance, natural[3];
    eraPn(geocentric, &distance, natural);

    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = pvb[1][k] / ERFA_DC;
    const double bm1 = std::sqrt(1.0 - eraPdp(v, v));
    double apparent[3];
    eraAb(natural, v, distance, bm1, apparent);

    double rnpb[3][3], true_of_date[3];
    eraPnm06a(mjd0, tt, rnpb);
    eraRxp(rnpb, apparent, true_of_date);
    const double gst = eraGst06(mjd0, utc, mjd0, tt, rnpb);

    Reference r{};
    const double c = std::cos(gst), s = std::sin(gst);
    r.sun[0] = true_of_date[0] * c + true_of_date[1] * s;
    r.sun[1] = true_of_date[1] * c - true_of_date[0] * s;
    r.sun[2] = true_of_date[2];
    r.distance = distance;
    r.gst_deg = gst * kDegreesPerRadian;
    return r;
}

#endif  // GEONAV_HAVE_ERFA

TEST(SolarAgainstErfa, EarthFixedSunAndHourAngleHourlyOverFiveYears)
{
#ifndef GEONAV_HAVE_ERFA
    GTEST_SKIP() << "ERFA (liberfa-dev) not found: no independent ephemeris to compare with";
#else
    const int years[] = {1995, 2005, 2015, 2025, 2035};
    std::vector<std::future<std::vector<Reference>>> references;
    for (int year : years) {
        references.push_back(std::async(std::launch::async, [year] {
            std::vector<Reference> r;
            const int days = is_leap(year) ? 366 : 365;
            for (int day = 1; day <= days; ++day) {
                for (int hour = 0; hour < 24; ++hour) {
                    r.push_back(erfa_reference(year, day, hour * 3600.0));
                }
            }
            return r;
        }));
    }

    std::vector<double> sun_errors, gha_errors, distance_errors;
    for (std::size_t n = 0; n < references.size(); ++n) {
        const int year = years[n];
        const std::vector<Reference> ref = references[n].get();
        std::size_t k = 0;
        const int days = is_leap(year) ? 366 : 365;
        for (int day = 1; day <= days; ++day) {
            for (int hour = 0; hour < 24; ++hour, ++k) {
                int y = year, d = day;
                double sec = hour * 3600.0;
                double sun[3], distance, gha;
                getUnitRotatingSunVector<double>(y, d, sec, sun, distance);
                gha2000(year, day + sec / 86400.0, &gha);

                double ref_sun[3] = {ref[k].sun[0], ref[k].sun[1], ref[k].sun[2]};
                sun_errors.push_back(eraSepp(sun, ref_sun) * kDegreesPerRadian);
                gha_errors.push_back(std::fabs(std::remainder(gha - ref[k].gst_deg, 360.0)));
                distance_errors.push_back(std::fabs(distance - ref[k].distance));
            }
        }
    }

    const Summary sun = summarize(sun_errors);
    const Summary gha = summarize(gha_errors);
    const Summary dist = summarize(distance_errors);
    std::printf("Sun direction vs ERFA, degrees (%zu instants): max %.6f median %.6f rms %.6f\n",
                sun_errors.size(), sun.max, sun.median, sun.rms);
    std::printf("Hour angle vs ERFA GAST, degrees: max %.7f median %.7f rms %.7f\n", gha.max,
                gha.median, gha.rms);
    std::printf("Distance vs ERFA, AU: max %.2e median %.2e rms %.2e\n", dist.max, dist.median,
                dist.rms);
    RecordProperty("sun_max_deg", std::to_string(sun.max));
    RecordProperty("gha_max_deg", std::to_string(gha.max));

    EXPECT_LT(sun.max, 0.005);
    EXPECT_LT(gha.max, 0.0001);
#endif
}

}  // namespace
