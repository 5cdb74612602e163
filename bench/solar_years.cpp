// The accuracy of the solar theory over every year it serves, 1901 to 2100:
// geonav's Sun direction and Earth-Sun distance against ERFA's full model,
// year by year.
//
// Every 3 hours of every year (about 2,920 instants a year), with a
// nutation cache per thread as a caller keeps one:
//   direction   getUnitInertialSunVector<double> (true equator and equinox
//               of date) against ERFA's apparent geocentric Sun in that
//               frame (eraEpv00, aberration, eraPnm06a);
//   Earth-fixed getUnitRotatingSunVector<double> against the same direction
//               turned by ERFA's apparent sidereal time (eraGst06), for the
//               input read as UT1 (the hour angle is of UT1 by nature);
//   distance    the distance of both calls against |heliocentric Earth| of
//               eraEpv00, km.
// Two readings of the input time, since geonav applies no correction between
// time scales:
//   as TT       the theory alone: the instant given to ERFA is the input;
//   as UT1      what a caller who passes UTC gets: TT = UT1 + Delta T, with
//               Delta T = 32.184 s + ERFA's leap seconds (eraDat) from 1972
//               on (so 69.184 s after the last leap second, UT1 taken as
//               UTC), and before 1972 the polynomials of Espenak and Meeus
//               (Five Millennium Canon of Solar Eclipses, NASA TP-2006-214141).
// Prints key=value lines: per year (year_YYYY) its worst Earth-fixed and
// inertial direction read as UT1, inertial read as TT (arcsec), worst
// distance (km) and Delta T (s); then for each the worst of all years, the
// year it falls in and the number of years above 10 arcsec.
#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "geonav.h"
#include "geonav_constants.h"
#include "erfa_compare.h"
#include "peers.h"

namespace {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2100;
constexpr int kStepHours = 3;
constexpr double kTtMinusTai = 32.184;           // seconds
constexpr double kKilometresPerAu = 149597870.7;  // IAU 2012
constexpr double kAboveArcsec = 10.0;
using geonav::kSecondsPerDay;
using geonav::kSecondsPerHour;

using geonav_bench::angle_arcsec;

// Delta T = TT - UT1, seconds, at a fractional year.
double delta_t(double year)
{
    if (year >= 1972.0) {
        const int y = static_cast<int>(year);
        double leap = 0.0;
        eraDat(y, 7, 1, 0.0, &leap);  // 37 s, flagged dubious, after the last leap second
        return kTtMinusTai + leap;
    }
    if (year < 1920.0) {
        const double t = year - 1900.0;
        return (((-0.000197 * t + 0.0061966) * t - 0.0598939) * t + 1.494119) * t - 2.79;
    }
    if (year < 1941.0) {
        const double t = year - 1920.0;
        return ((0.0020936 * t - 0.076100) * t + 0.84493) * t + 21.20;
    }
    if (year < 1961.0) {
        const double t = year - 1950.0;
        return 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
    }
    const double t = year - 1975.0;
    return 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
}

// ERFA's apparent Sun of date and Earth-fixed (no polar motion), and the
// geometric Earth-Sun distance, AU.
void erfa_sun_and_distance(double mjd_ut1, double mjd_tt, double of_date[3], double earth_fixed[3],
                           double *distance)
{
    geonav_bench::erfa_sun(mjd_ut1, mjd_tt, of_date, earth_fixed);
    double pvh[2][3], pvb[2][3];
    eraEpv00(ERFA_DJM0, mjd_tt, pvh, pvb);
    *distance = eraPm(pvh[0]);
}

struct Year {
    double as_tt_arcsec = 0.0;     // worst, inertial direction, input as TT
    double as_ut1_arcsec = 0.0;    // worst, inertial direction, input as UT1
    double fixed_ut1_arcsec = 0.0; // worst, Earth-fixed, input as UT1
    double distance_km = 0.0;      // worst |distance error|, km
    double delta_t = 0.0;          // seconds, at mid-year
};

Year measure(int year)
{
    Year y;
    geonav_nutation cache;
    geonav_nutation_init(&cache);
    const int days = (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
    y.delta_t = delta_t(year + 0.5);
    for (int day = 1; day <= days; ++day) {
        for (int hour = 0; hour < 24; hour += kStepHours) {
            const double seconds = hour * kSecondsPerHour;
            const double mjd =
                (static_cast<double>(jd(year, 1, day)) - 2400001.0) + seconds / kSecondsPerDay;
            double fixed[3], of_date[3], dist_fixed, dist;
            getUnitRotatingSunVector<double>(cache, year, day, seconds, fixed, dist_fixed);
            getUnitInertialSunVector<double>(cache, year, day, seconds, of_date, dist);

            double ref_of_date[3], ref_fixed[3], ref_distance;
            // As TT: UT1 of the same instant, for the sidereal time.
            const double dt = delta_t(year + (day - 0.5) / days);
            erfa_sun_and_distance(mjd - dt / kSecondsPerDay, mjd, ref_of_date, ref_fixed, &ref_distance);
            y.as_tt_arcsec = std::fmax(y.as_tt_arcsec, angle_arcsec(of_date, ref_of_date));
            // As UT1.
            erfa_sun_and_distance(mjd, mjd + dt / kSecondsPerDay, ref_of_date, ref_fixed, &ref_distance);
            y.as_ut1_arcsec = std::fmax(y.as_ut1_arcsec, angle_arcsec(of_date, ref_of_date));
            y.fixed_ut1_arcsec = std::fmax(y.fixed_ut1_arcsec, angle_arcsec(fixed, ref_fixed));
            y.distance_km = std::fmax(
                y.distance_km,
                std::fmax(std::fabs(dist - ref_distance), std::fabs(dist_fixed - ref_distance)) *
                    kKilometresPerAu);
        }
    }
    return y;
}

}  // namespace

int main()
{
    const int n = kLastYear - kFirstYear + 1;
    std::vector<Year> years(n);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int k = static_cast<int>(t); k < n; k += static_cast<int>(threads)) {
                years[k] = measure(kFirstYear + k);
            }
        });
    }
    for (std::thread &t : pool) t.join();

    struct Worst {
        double value = 0.0;
        int year = 0;
        int above = 0;
        void add(double v, int y)
        {
            if (v > value) {
                value = v;
                year = y;
            }
            above += v > kAboveArcsec ? 1 : 0;
        }
    } fixed_ut1, inertial_ut1, inertial_tt, distance;
    for (int k = 0; k < n; ++k) {
        const Year &y = years[k];
        const int year = kFirstYear + k;
        std::printf("year_%d=%.3f %.3f %.3f %.0f %.1f\n", year, y.fixed_ut1_arcsec,
                    y.as_ut1_arcsec, y.as_tt_arcsec, y.distance_km, y.delta_t);
        fixed_ut1.add(y.fixed_ut1_arcsec, year);
        inertial_ut1.add(y.as_ut1_arcsec, year);
        inertial_tt.add(y.as_tt_arcsec, year);
        distance.add(y.distance_km, year);
    }
    std::printf("first_year=%d\nlast_year=%d\nstep_hours=%d\n", kFirstYear, kLastYear, kStepHours);
    auto print = [](const char *name, const Worst &w) {
        std::printf("%s_worst=%.3f\n%s_worst_year=%d\n%s_years_above_10=%d\n", name, w.value, name,
                    w.year, name, w.above);
    };
    print("fixed_ut1", fixed_ut1);
    print("inertial_ut1", inertial_ut1);
    print("inertial_tt", inertial_tt);
    std::printf("distance_worst_km=%.0f\ndistance_worst_year=%d\n", distance.value, distance.year);
    return 0;
}
