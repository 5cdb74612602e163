// The SGP4/SDP4 satellite record from the mean elements of a TLE.
//
// Reference: Hoots and Roehrich, Spacetrack Report #3 (1980); Vallado,
// Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3", AIAA
// 2006-6753.  The initialisation (the reference's initl and sgp4init) is
// written in the reference's order of operations, so that the terms, and the
// states made from them, agree with it to rounding.  The one departure: a
// record is only written when the state at the epoch can be computed, so
// that a record a caller holds is always one that propagates.
#include <cmath>
#include <cstddef>

#include "geonav.h"
#include "orbit/sgp4_model.h"

namespace geonav {
namespace sgp4 {

bool gravity_model(int which, Gravity &g)
{
    switch (which) {
    case NAV_SGP4_WGS72_OLD:
        g.mu = 398600.79964;
        g.radius = 6378.135;
        g.xke = 0.0743669161;
        g.j2 = 0.001082616;
        g.j3 = -0.00000253881;
        g.j4 = -0.00000165597;
        break;
    case NAV_SGP4_WGS72:
        g.mu = 398600.8;
        g.radius = 6378.135;
        g.xke = 60.0 / std::sqrt(g.radius * g.radius * g.radius / g.mu);
        g.j2 = 0.001082616;
        g.j3 = -0.00000253881;
        g.j4 = -0.00000165597;
        break;
    case NAV_SGP4_WGS84:
        g.mu = 398600.5;
        g.radius = 6378.137;
        g.xke = 60.0 / std::sqrt(g.radius * g.radius * g.radius / g.mu);
        g.j2 = 0.00108262998905;
        g.j3 = -0.00000253215306;
        g.j4 = -0.00000161098761;
        break;
    default:
        return false;
    }
    g.tumin = 1.0 / g.xke;
    g.j3oj2 = g.j3 / g.j2;
    return true;
}

}  // namespace sgp4
}  // namespace geonav

namespace {

using namespace geonav::sgp4;

// The Fortran module declares the record as NAV_SGP4_RECORD_DOUBLES doubles
// and six ints: the header's record must be exactly that.
static_assert(offsetof(geonav_sgp4, satellite_number) == NAV_SGP4_RECORD_DOUBLES * sizeof(double),
              "NAV_SGP4_RECORD_DOUBLES must count the record's doubles");
static_assert(sizeof(geonav_sgp4) == NAV_SGP4_RECORD_DOUBLES * sizeof(double) + 6 * sizeof(int),
              "the record ends with six ints");

// Heights that set the drag's density function: the s parameter (78 km) and
// q0 (120 km) of the reports, and the perigees below which they change.
constexpr double kDensityS = 78.0;
constexpr double kDensityQ0 = 120.0;
constexpr double kLowPerigee = 156.0;
constexpr double kVeryLowPerigee = 98.0;
constexpr double kVeryLowPerigeeS = 20.0;
// Perigee (km) below which the simplified drag model is used.
constexpr double kSimplePerigee = 220.0;
// Period (minutes) from which the deep-space branch is used.
constexpr double kDeepSpacePeriod = 225.0;
// Eccentricity above which the drag terms in 1/e are kept.
constexpr double kSmallEccentricity = 1.0e-4;

// Greenwich mean sidereal time, rad, 0 to 2 pi, at a UT1 Julian date, by
// the IAU 1982 expression as the improved mode takes it.
double sidereal_time_1982(double jdut1)
{
    const double tut1 = (jdut1 - 2451545.0) / 36525.0;
    double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                  (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
    temp = std::fmod(temp * kRadiansPerDegree / 240.0, kTwoPi);
    if (temp < 0.0) {
        temp += kTwoPi;
    }
    return temp;
}

// Greenwich sidereal time, rad, at an epoch in days from 1950, by the
// series from 1970 of the original programs.
double sidereal_time_1970(double epoch)
{
    constexpr double c1 = 1.72027916940703639e-2;
    constexpr double thgr70 = 1.7321343856509374;
    constexpr double fk5r = 5.07551419432269442e-15;
    const double ts70 = epoch - 7305.0;
    const double ds70 = std::floor(ts70 + 1.0e-8);
    const double tfrac = ts70 - ds70;
    const double c1p2p = c1 + kTwoPi;
    double gsto = std::fmod(thgr70 + c1 * ds70 + c1p2p * tfrac + ts70 * ts70 * fk5r, kTwoPi);
    if (gsto < 0.0) {
        gsto = gsto + kTwoPi;
    }
    return gsto;
}

}  // namespace

int nav_sgp4_init(const geonav_tle *tle, int gravity, int mode, geonav_sgp4 *out)
{
    Gravity g;
    if (!gravity_model(gravity, g) || (mode != NAV_SGP4_IMPROVED && mode != NAV_SGP4_AFSPC)) {
        return NAV_SGP4_UNKNOWN_MODEL;
    }
    const double elements[] = {
        tle->epoch_jd,     tle->epoch_jd_frac,       tle->bstar,        tle->inclination, tle->raan,
        tle->eccentricity, tle->argument_of_perigee, tle->mean_anomaly, tle->mean_motion};
    for (double e : elements) {
        if (!std::isfinite(e)) {
            return NAV_SGP4_MEAN_ELEMENTS;
        }
    }
    if (!(tle->eccentricity >= 0.0 && tle->eccentricity < 1.0)) {
        return NAV_SGP4_MEAN_ELEMENTS;
    }
    if (!(tle->mean_motion > 0.0)) {
        return NAV_SGP4_MEAN_MOTION;
    }

    geonav_sgp4 sat = {};
    sat.epoch_jd = tle->epoch_jd;
    sat.epoch_jd_frac = tle->epoch_jd_frac;
    sat.satellite_number = static_cast<int>(tle->satellite_number);
    sat.gravity = gravity;
    sat.mode = mode;
    sat.tumin = g.tumin;
    sat.mu = g.mu;
    sat.radiusearthkm = g.radius;
    sat.xke = g.xke;
    sat.j2 = g.j2;
    sat.j3 = g.j3;
    sat.j4 = g.j4;
    sat.j3oj2 = g.j3oj2;

    // The elements in the model's units: radians and radians per minute.
    sat.bstar = tle->bstar;
    sat.ecco = tle->eccentricity;
    sat.argpo = tle->argument_of_perigee * kRadiansPerDegree;
    sat.inclo = tle->inclination * kRadiansPerDegree;
    sat.mo = tle->mean_anomaly * kRadiansPerDegree;
    sat.no_kozai = tle->mean_motion / kRevPerDayToRadPerMin;
    sat.nodeo = tle->raan * kRadiansPerDegree;
    // The epoch in days from 1950, summed as the reference sums it: the two
    // parts first, which rounds the epoch to about 40 microseconds.  The
    // lunar-solar terms see that rounding (4 mm in a state of a highly
    // eccentric verification orbit), so it is kept.
    const double epoch = (tle->epoch_jd + tle->epoch_jd_frac) - kJd1950;

    const double ss = kDensityS / g.radius + 1.0;
    const double qzms2ttemp = (kDensityQ0 - kDensityS) / g.radius;
    const double qzms2t = qzms2ttemp * qzms2ttemp * qzms2ttemp * qzms2ttemp;

    // Recover the Brouwer mean motion from the Kozai mean motion of the TLE.
    const double ecco = sat.ecco;
    const double eccsq = ecco * ecco;
    const double omeosq = 1.0 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(sat.inclo);
    const double cosio2 = cosio * cosio;
    const double ak = std::pow(g.xke / sat.no_kozai, kTwoThirds);
    const double d1 = 0.75 * g.j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    const double no = sat.no_kozai / (1.0 + del);
    sat.mean_motion = no;

    const double ao = std::pow(g.xke / no, kTwoThirds);
    sat.ao = ao;
    const double sinio = std::sin(sat.inclo);
    const double po = ao * omeosq;
    const double con42 = 1.0 - 5.0 * cosio2;
    sat.con41 = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    const double rp = ao * (1.0 - ecco);
    sat.gsto =
        mode == NAV_SGP4_AFSPC ? sidereal_time_1970(epoch) : sidereal_time_1982(epoch + kJd1950);
    sat.semi_major_axis = std::pow(no * g.tumin, -kTwoThirds);

    sat.isimp = 0;
    if (rp < kSimplePerigee / g.radius + 1.0) {
        sat.isimp = 1;
    }
    double sfour = ss;
    double qzms24 = qzms2t;
    const double perige = (rp - 1.0) * g.radius;
    if (perige < kLowPerigee) {
        sfour = perige - kDensityS;
        if (perige < kVeryLowPerigee) {
            sfour = kVeryLowPerigeeS;
        }
        const double qzms24temp = (kDensityQ0 - sfour) / g.radius;
        qzms24 = qzms24temp * qzms24temp * qzms24temp * qzms24temp;
        sfour = sfour / g.radius + 1.0;
    }
    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - sfour);
    sat.eta = ao * ecco * tsi;
    const double etasq = sat.eta * sat.eta;
    const double eeta = ecco * sat.eta;
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 =
        coef1 * no *
        (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
         0.375 * g.j2 * tsi / psisq * sat.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    sat.cc1 = sat.bstar * cc2;
    double cc3 = 0.0;
    if (ecco > kSmallEccentricity) {
        cc3 = -2.0 * coef * tsi * g.j3oj2 * no * sinio / ecco;
    }
    sat.x1mth2 = 1.0 - cosio2;
    sat.cc4 = 2.0 * no * coef1 * ao * omeosq *
              (sat.eta * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq) -
               g.j2 * tsi / (ao * psisq) *
                   (-3.0 * sat.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                    0.75 * sat.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) *
                        std::cos(2.0 * sat.argpo)));
    sat.cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * g.j2 * pinvsq * no;
    const double temp2 = 0.5 * temp1 * g.j2 * pinvsq;
    const double temp3 = -0.46875 * g.j4 * pinvsq * pinvsq * no;
    sat.mdot = no + 0.5 * temp1 * rteosq * sat.con41 +
               0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    sat.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
                  temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    sat.nodedot =
        xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    const double xpidot = sat.argpdot + sat.nodedot;
    sat.omgcof = sat.bstar * cc3 * std::cos(sat.argpo);
    sat.xmcof = 0.0;
    if (ecco > kSmallEccentricity) {
        sat.xmcof = -kTwoThirds * coef * sat.bstar / eeta;
    }
    sat.nodecf = 3.5 * omeosq * xhdot1 * sat.cc1;
    sat.t2cof = 1.5 * sat.cc1;
    if (std::fabs(cosio + 1.0) > kSmallOnePlusCos) {
        sat.xlcof = -0.25 * g.j3oj2 * sinio * (3.0 + 5.0 * cosio) / (1.0 + cosio);
    } else {
        sat.xlcof = -0.25 * g.j3oj2 * sinio * (3.0 + 5.0 * cosio) / kSmallOnePlusCos;
    }
    sat.aycof = -0.5 * g.j3oj2 * sinio;
    const double delmotemp = 1.0 + sat.eta * std::cos(sat.mo);
    sat.delmo = delmotemp * delmotemp * delmotemp;
    sat.sinmao = std::sin(sat.mo);
    sat.x7thm1 = 7.0 * cosio2 - 1.0;

    if (kTwoPi / no >= kDeepSpacePeriod) {
        sat.deep_space = 1;
        sat.isimp = 1;
        const double tc = 0.0;
        DeepSpaceCommon c;
        deep_space_common(epoch, ecco, sat.argpo, tc, sat.inclo, sat.nodeo, no, sat, c);
        double em = c.em;
        double argpm = 0.0;
        double inclm = sat.inclo;
        double mm = 0.0;
        double nm = c.nm;
        double nodem = 0.0;
        deep_space_init(c, 0.0, tc, xpidot, eccsq, sat, em, argpm, inclm, mm, nm, nodem);
    }

    if (sat.isimp != 1) {
        const double cc1sq = sat.cc1 * sat.cc1;
        sat.d2 = 4.0 * ao * tsi * cc1sq;
        const double temp = sat.d2 * tsi * sat.cc1 / 3.0;
        sat.d3 = (17.0 * ao + sfour) * temp;
        sat.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * sat.cc1;
        sat.t3cof = sat.d2 + 2.0 * cc1sq;
        sat.t4cof = 0.25 * (3.0 * sat.d3 + sat.cc1 * (12.0 * sat.d2 + 10.0 * cc1sq));
        sat.t5cof = 0.2 * (3.0 * sat.d4 + 12.0 * sat.cc1 * sat.d3 + 6.0 * sat.d2 * sat.d2 +
                           15.0 * cc1sq * (2.0 * sat.d2 + cc1sq));
    }

    double r[3], v[3];
    const int status = nav_sgp4_propagate(&sat, 0.0, r, v);
    if (status != NAV_SGP4_OK) {
        return status;
    }
    *out = sat;
    return NAV_SGP4_OK;
}
