// SGP4/SDP4 state at a time from the epoch, in TEME: the secular and drag
// terms, the deep-space secular, resonance and lunar-solar terms, Kepler's
// equation, the short-period terms and the orientation vectors.
//
// Reference: Hoots and Roehrich, Spacetrack Report #3 (1980); Vallado,
// Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3", AIAA
// 2006-6753.  The reference's order of operations is kept, line for line,
// so that the states agree with it to rounding.  Unlike the reference, the
// record is only read (the deep-space terms that it rewrites at each call
// are locals here) and nothing is written on an error.
#include <cmath>

#include "geonav.h"
#include "orbit/sgp4_model.h"

namespace {

using namespace geonav::sgp4;

// Kepler's equation: Newton steps until the correction is below this, at
// most kKeplerIterations of them, each at most kKeplerMaxStep rad.
constexpr double kKeplerTolerance = 1.0e-12;
constexpr int kKeplerIterations = 10;
constexpr double kKeplerMaxStep = 0.95;
// Lowest mean eccentricity accepted, and the floor it is raised to.
constexpr double kLeastEccentricity = -0.001;
constexpr double kEccentricityFloor = 1.0e-6;

}  // namespace

int nav_sgp4_propagate(const geonav_sgp4 *satp, double minutes, double r[3], double v[3])
{
    const geonav_sgp4 &sat = *satp;
    if (!std::isfinite(minutes)) {
        return NAV_SGP4_TIME_NOT_FINITE;
    }
    const double t = minutes;
    const double vkmpersec = sat.radiusearthkm * sat.xke / kSecondsPerMinute;

    // Secular gravity and atmospheric drag.
    const double xmdf = sat.mo + sat.mdot * t;
    const double argpdf = sat.argpo + sat.argpdot * t;
    const double nodedf = sat.nodeo + sat.nodedot * t;
    double argpm = argpdf;
    double mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + sat.nodecf * t2;
    double tempa = 1.0 - sat.cc1 * t;
    double tempe = sat.bstar * sat.cc4 * t;
    double templ = sat.t2cof * t2;

    if (sat.isimp != 1) {
        const double delomg = sat.omgcof * t;
        const double delmtemp = 1.0 + sat.eta * std::cos(xmdf);
        const double delm = sat.xmcof * (delmtemp * delmtemp * delmtemp - sat.delmo);
        const double temp = delomg + delm;
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - sat.d2 * t2 - sat.d3 * t3 - sat.d4 * t4;
        tempe = tempe + sat.bstar * sat.cc5 * (std::sin(mm) - sat.sinmao);
        templ = templ + sat.t3cof * t3 + t4 * (sat.t4cof + t * sat.t5cof);
    }

    double nm = sat.mean_motion;
    double em = sat.ecco;
    double inclm = sat.inclo;
    if (sat.deep_space) {
        deep_space_secular(sat, t, em, argpm, inclm, mm, nodem, nm);
    }

    if (nm <= 0.0) {
        return NAV_SGP4_MEAN_MOTION;
    }
    // Near the Earth nm is still the Brouwer mean motion, and the power is
    // the initialisation's ao, the same expression of the same numbers.
    const double am =
        (sat.deep_space ? std::pow(sat.xke / nm, kTwoThirds) : sat.ao) * tempa * tempa;
    nm = sat.xke / std::pow(am, 1.5);
    em = em - tempe;
    if (em >= 1.0 || em < kLeastEccentricity) {
        return NAV_SGP4_MEAN_ELEMENTS;
    }
    if (em < kEccentricityFloor) {
        em = kEccentricityFloor;
    }
    mm = mm + sat.mean_motion * templ;
    double xlm = mm + argpm + nodem;

    nodem = std::fmod(nodem, kTwoPi);
    argpm = std::fmod(argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    mm = std::fmod(xlm - argpm - nodem, kTwoPi);

    const double sinim = std::sin(inclm);
    const double cosim = std::cos(inclm);

    // Lunar-solar periodics.
    double ep = em;
    double xincp = inclm;
    double argpp = argpm;
    double nodep = nodem;
    double mp = mm;
    double sinip = sinim;
    double cosip = cosim;
    double aycof = sat.aycof;
    double xlcof = sat.xlcof;
    if (sat.deep_space) {
        lunar_solar_periodics(sat, t, ep, xincp, nodep, argpp, mp);
        if (xincp < 0.0) {
            xincp = -xincp;
            nodep = nodep + kPi;
            argpp = argpp - kPi;
        }
        if (ep < 0.0 || ep > 1.0) {
            return NAV_SGP4_PERTURBED_ELEMENTS;
        }
        sinip = std::sin(xincp);
        cosip = std::cos(xincp);
        aycof = -0.5 * sat.j3oj2 * sinip;
        if (std::fabs(cosip + 1.0) > kSmallOnePlusCos) {
            xlcof = -0.25 * sat.j3oj2 * sinip * (3.0 + 5.0 * cosip) / (1.0 + cosip);
        } else {
            xlcof = -0.25 * sat.j3oj2 * sinip * (3.0 + 5.0 * cosip) / kSmallOnePlusCos;
        }
    }

    // Long-period periodics.
    const double axnl = ep * std::cos(argpp);
    double temp = 1.0 / (am * (1.0 - ep * ep));
    const double aynl = ep * std::sin(argpp) + temp * aycof;
    const double xl = mp + argpp + nodep + temp * xlcof * axnl;

    // Kepler's equation in the equinoctial form.
    const double u = std::fmod(xl - nodep, kTwoPi);
    double eo1 = u;
    double tem5 = 9999.9;
    double sineo1 = 0.0;
    double coseo1 = 0.0;
    for (int k = 1; std::fabs(tem5) >= kKeplerTolerance && k <= kKeplerIterations; ++k) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        if (std::fabs(tem5) >= kKeplerMaxStep) {
            tem5 = tem5 > 0.0 ? kKeplerMaxStep : -kKeplerMaxStep;
        }
        eo1 = eo1 + tem5;
    }

    // Short-period preliminaries.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    if (pl < 0.0) {
        return NAV_SGP4_SEMI_LATUS_RECTUM;
    }
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * sat.j2 * temp;
    const double temp2 = temp1 * temp;

    // Short-period periodics.
    double con41 = sat.con41;
    double x1mth2 = sat.x1mth2;
    double x7thm1 = sat.x7thm1;
    if (sat.deep_space) {
        const double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su = su - 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
    const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / sat.xke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / sat.xke;

    // A radius below one Earth radius: decayed.
    if (mrt < 1.0) {
        return NAV_SGP4_DECAYED;
    }

    // Orientation vectors, then position (km) and velocity (km/s).
    const double sinsu = std::sin(su);
    const double cossu = std::cos(su);
    const double snod = std::sin(xnode);
    const double cnod = std::cos(xnode);
    const double sini = std::sin(xinc);
    const double cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;

    r[0] = (mrt * ux) * sat.radiusearthkm;
    r[1] = (mrt * uy) * sat.radiusearthkm;
    r[2] = (mrt * uz) * sat.radiusearthkm;
    v[0] = (mvt * ux + rvdot * vx) * vkmpersec;
    v[1] = (mvt * uy + rvdot * vy) * vkmpersec;
    v[2] = (mvt * uz + rvdot * vz) * vkmpersec;
    return NAV_SGP4_OK;
}

int nav_sgp4_propagate_jd(const geonav_sgp4 *sat, double utc_a, double utc_b, double r[3],
                          double v[3])
{
    const double minutes =
        (utc_a - sat->epoch_jd) * kMinutesPerDay + (utc_b - sat->epoch_jd_frac) * kMinutesPerDay;
    return nav_sgp4_propagate(sat, minutes, r, v);
}

const char *nav_sgp4_status_text(int status)
{
    switch (status) {
    case NAV_SGP4_OK:
        return "no error";
    case NAV_SGP4_MEAN_ELEMENTS:
        return "the mean eccentricity is outside 0 to 1, or an element is not finite";
    case NAV_SGP4_MEAN_MOTION:
        return "the mean motion is zero or negative";
    case NAV_SGP4_PERTURBED_ELEMENTS:
        return "the perturbed eccentricity is outside 0 to 1";
    case NAV_SGP4_SEMI_LATUS_RECTUM:
        return "the semi-latus rectum is negative";
    case NAV_SGP4_SUBORBITAL:
        return "the epoch elements are sub-orbital";
    case NAV_SGP4_DECAYED:
        return "the satellite has decayed";
    case NAV_SGP4_TIME_NOT_FINITE:
        return "the time is not finite";
    case NAV_SGP4_UNKNOWN_MODEL:
        return "unknown gravity model or operation mode";
    default:
        return "unknown status";
    }
}
