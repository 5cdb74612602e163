// The accuracy that the solar theory reaches: over the whole of 2025, the
// angle between geonav's Sun direction and the one from ERFA's full model
// (the Earth's barycentric and heliocentric state from eraEpv00, aberration,
// IAU 2006/2000A precession-nutation and the matching apparent sidereal time).
//
// The instants are taken as UT1 and given to ERFA with TT = UT1 + 32.184 s +
// the leap seconds of 2025; geonav applies no correction between time scales,
// so the difference is part of what is measured.
//
// Three directions are compared, every 20 minutes of the year:
//   sunangs_    the Earth-fixed direction that sunangs_ resolves, recovered
//               from its zenith angles at three ground points whose up vectors
//               are the x, y and z axes;
//   rotating    getUnitRotatingSunVector<double>, Earth-fixed;
//   inertial    getUnitInertialSunVector<double>, true equator and equinox of
//               date, against ERFA's direction in that frame.
// Prints key=value lines, angles in arcseconds.
#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>

#include "geonav_constants.h"
#include "geonav.h"
#include "erfa_compare.h"
#include "peers.h"

namespace {

constexpr int kYear = 2025;
constexpr int kDaysInYear = 365;
constexpr int kStepMinutes = 20;
constexpr double kTtMinusTai = 32.184;  // seconds
using geonav::kRadiansPerDegree;
using geonav::kSecondsPerDay;
using geonav::kSecondsPerHour;

using geonav_bench::angle_arcsec;
using geonav_bench::erfa_sun;

struct Worst {
    double worst = 0.0;
    double sum_sq = 0.0;
    long count = 0;
    int day = 0;
    double hours = 0.0;
    void add(double angle, int d, double h)
    {
        sum_sq += angle * angle;
        ++count;
        if (angle > worst) {
            worst = angle;
            day = d;
            hours = h;
        }
    }
    void print(const char *name) const
    {
        std::printf("%s_worst_arcsec=%.3f\n", name, worst);
        std::printf("%s_rms_arcsec=%.3f\n", name, std::sqrt(sum_sq / count));
        std::printf("%s_worst_at=2025 day %d %.4f h UT\n", name, day, hours);
    }
};

}  // namespace

int main()
{
    double leap_seconds = 0.0;
    eraDat(kYear, 7, 1, 0.0, &leap_seconds);
    const double tt_minus_ut1 = kTtMinusTai + leap_seconds;

    // Ground points whose up vectors are x, y and z.
    const float kLon[3] = {0.0f, 90.0f, 0.0f};
    const float kLat[3] = {0.0f, 0.0f, 90.0f};

    Worst sunangs, rotating, inertial;
    for (int day = 1; day <= kDaysInYear; ++day) {
        for (int minute = 0; minute < 24 * 60; minute += kStepMinutes) {
            const float hours = static_cast<float>(minute / 60.0);
            double seconds = static_cast<double>(hours) * kSecondsPerHour;
            const double mjd_ut1 =
                (static_cast<double>(jd(kYear, 1, day)) - 2400001.0) + seconds / kSecondsPerDay;
            const double mjd_tt = mjd_ut1 + tt_minus_ut1 / kSecondsPerDay;
            double ref_of_date[3], ref_fixed[3];
            erfa_sun(mjd_ut1, mjd_tt, ref_of_date, ref_fixed);

            double from_angles[3];
            for (int j = 0; j < 3; ++j) {
                float zenith, azimuth;
                sunangs_(&kYear, &day, &hours, &kLon[j], &kLat[j], &zenith, &azimuth);
                from_angles[j] = std::cos(static_cast<double>(zenith) * kRadiansPerDegree);
            }
            sunangs.add(angle_arcsec(from_angles, ref_fixed), day, hours);

            int year = kYear;
            int d = day;
            double fixed[3], distance;
            getUnitRotatingSunVector<double>(year, d, seconds, fixed, distance);
            rotating.add(angle_arcsec(fixed, ref_fixed), day, hours);

            double of_date[3];
            getUnitInertialSunVector<double>(kYear, day, seconds, of_date, distance);
            inertial.add(angle_arcsec(of_date, ref_of_date), day, hours);
        }
    }
    std::printf("instants=%ld\n", sunangs.count);
    std::printf("tt_minus_ut1_seconds=%.3f\n", tt_minus_ut1);
    sunangs.print("sunangs");
    rotating.print("rotating");
    inertial.print("inertial");
    return 0;
}
