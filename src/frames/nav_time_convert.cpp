// Conversions between UTC, TAI, TT, GPS time and UT1 for two-part Julian
// dates, and TAI - UTC, through ERFA's routines and leap-second table.
//
// Every conversion goes through TAI.  ERFA answers +1 both for an instant
// before 1960 (where it gives up and leaves TAI - UTC at 0) and for one more
// than five years past its table (where it carries on); the year of the UTC
// date tells the two apart, so that the first is refused and the second
// answered with a warning.
#include <cmath>

#include <erfa.h>

#include "geonav.h"
#include "geonav_constants.h"

namespace {

// GPS time runs 19 s behind TAI (TAI - UTC at the GPS epoch, 1980 Jan 6).
constexpr double kTaiMinusGpsSeconds = 19.0;
using geonav::kSecondsPerDay;
// The first year of UTC, and so of ERFA's table.
constexpr int kFirstUtcYear = 1960;

// The status of an ERFA call that read the leap-second table at the UTC date
// (a, b): a date before 1960 is refused whatever ERFA said (it does not
// always say), ERFA's +1 is then a late year, and any negative status a bad
// date.
int utc_status(int erfa_status, double a, double b)
{
    if (erfa_status < 0) {
        return NAV_TIME_BAD_DATE;
    }
    int year, month, day;
    double fraction;
    if (eraJd2cal(a, b, &year, &month, &day, &fraction) != 0) {
        return NAV_TIME_BAD_DATE;
    }
    if (year < kFirstUtcYear) {
        return NAV_TIME_BEFORE_UTC;
    }
    return erfa_status == 1 ? NAV_TIME_STALE : NAV_TIME_OK;
}

// UT1 to UTC as the inverse of eraUtcut1: UTC = UT1 - dut1, then corrected
// twice by how far eraUtcut1 of the guess misses UT1 (on a leap-second day
// the quasi Julian date's stretching; elsewhere nothing).  eraUt1utc is not
// used: it takes 1959 for a leap second on 1960 January 1, and its pre-1972
// answers are off by a fraction of a millisecond.
int ut1_to_utc(double a, double b, double dut1, double *utc_a, double *utc_b)
{
    double guess_b = b - dut1 / kSecondsPerDay;
    int status = NAV_TIME_OK;
    for (int pass = 0; pass < 2; ++pass) {
        double ut1_a, ut1_b;
        status = utc_status(eraUtcut1(a, guess_b, dut1, &ut1_a, &ut1_b), a, guess_b);
        if (status < 0) {
            return status;
        }
        guess_b += (a - ut1_a) + (b - ut1_b);
    }
    *utc_a = a;
    *utc_b = guess_b;
    return status;
}

bool known_scale(int scale) { return scale >= NAV_TIME_UTC && scale <= NAV_TIME_UT1; }

// (a, b) in `from` to TAI.
int to_tai(int from, double a, double b, double dut1, double *tai_a, double *tai_b)
{
    switch (from) {
    case NAV_TIME_TAI:
        *tai_a = a;
        *tai_b = b;
        return NAV_TIME_OK;
    case NAV_TIME_TT:
        eraTttai(a, b, tai_a, tai_b);
        return NAV_TIME_OK;
    case NAV_TIME_GPS:
        *tai_a = a;
        *tai_b = b + kTaiMinusGpsSeconds / kSecondsPerDay;
        return NAV_TIME_OK;
    case NAV_TIME_UTC:
        return utc_status(eraUtctai(a, b, tai_a, tai_b), a, b);
    default: {  // NAV_TIME_UT1
        double utc_a, utc_b;
        const int status = ut1_to_utc(a, b, dut1, &utc_a, &utc_b);
        if (status < 0) {
            return status;
        }
        const int second = utc_status(eraUtctai(utc_a, utc_b, tai_a, tai_b), utc_a, utc_b);
        return second < 0 ? second : (status > second ? status : second);
    }
    }
}

// TAI (a, b) to `to`.
int from_tai(int to, double a, double b, double dut1, double *out_a, double *out_b)
{
    switch (to) {
    case NAV_TIME_TAI:
        *out_a = a;
        *out_b = b;
        return NAV_TIME_OK;
    case NAV_TIME_TT:
        eraTaitt(a, b, out_a, out_b);
        return NAV_TIME_OK;
    case NAV_TIME_GPS:
        *out_a = a;
        *out_b = b - kTaiMinusGpsSeconds / kSecondsPerDay;
        return NAV_TIME_OK;
    case NAV_TIME_UTC:
        return utc_status(eraTaiutc(a, b, out_a, out_b), a, b);
    default: {  // NAV_TIME_UT1
        double utc_a, utc_b;
        const int status = utc_status(eraTaiutc(a, b, &utc_a, &utc_b), a, b);
        if (status < 0) {
            return status;
        }
        const int second = utc_status(eraUtcut1(utc_a, utc_b, dut1, out_a, out_b), utc_a, utc_b);
        return second < 0 ? second : (status > second ? status : second);
    }
    }
}

}  // namespace

// Time-scale conversion (the contract is in geonav.h).
int nav_time_convert(int from, int to, double a, double b, double dut1, double *out_a,
                     double *out_b)
{
    if (!known_scale(from) || !known_scale(to)) {
        return NAV_TIME_BAD_SCALE;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return NAV_TIME_BAD_DATE;
    }
    if (from == to) {
        *out_a = a;
        *out_b = b;
        return NAV_TIME_OK;
    }
    double tai_a, tai_b;
    const int first = to_tai(from, a, b, dut1, &tai_a, &tai_b);
    if (first < 0) {
        return first;
    }
    double result_a, result_b;
    const int second = from_tai(to, tai_a, tai_b, dut1, &result_a, &result_b);
    if (second < 0) {
        return second;
    }
    *out_a = result_a;
    *out_b = result_b;
    return first > second ? first : second;
}

// TAI - UTC at a UTC instant (the contract is in geonav.h).
int nav_tai_minus_utc(double utc_a, double utc_b, double *seconds)
{
    if (!std::isfinite(utc_a) || !std::isfinite(utc_b)) {
        return NAV_TIME_BAD_DATE;
    }
    int year, month, day;
    double fraction;
    if (eraJd2cal(utc_a, utc_b, &year, &month, &day, &fraction) != 0) {
        return NAV_TIME_BAD_DATE;
    }
    double delta;
    const int status = utc_status(eraDat(year, month, day, fraction, &delta), utc_a, utc_b);
    if (status < 0) {
        return status;
    }
    *seconds = delta;
    return status;
}
