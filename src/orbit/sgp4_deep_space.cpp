// The deep-space (SDP4) steps of SGP4: lunar-solar terms, lunar-solar
// periodics, secular rates and the resonances of one-day and half-day
// orbits, with their numerical integration.
//
// Reference: Hoots and Roehrich, Spacetrack Report #3 (1980); Vallado,
// Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3", AIAA
// 2006-6753, whose structure (dscom, dpper, dsinit, dspace) and order of
// operations these follow.  The numbers of the lunar and solar theory are
// the reports' own, written with the digits they give.
//
// The reference carries the resonance integrator's last step in the
// satellite record between calls.  Here each call restarts at the epoch:
// the steps are the same fixed 720-minute steps from the same start, so the
// result has the same bits, and the record stays read-only (reentrant).
#include <cmath>

#include "orbit/sgp4_model.h"

namespace geonav {
namespace sgp4 {

namespace {

// Solar and lunar mean motions (rad/min) and eccentricities.
constexpr double kZns = 1.19459e-5;
constexpr double kZes = 0.01675;
constexpr double kZnl = 1.5835218e-4;
constexpr double kZel = 0.05490;
// Solar and lunar perturbation coefficients.
constexpr double kC1ss = 2.9864797e-6;
constexpr double kC1l = 4.7968065e-7;
// Sine and cosine of the ecliptic's obliquity, and of the Sun's argument of
// perigee.
constexpr double kZsinis = 0.39785416;
constexpr double kZcosis = 0.91744867;
constexpr double kZcosgs = 0.1945905;
constexpr double kZsings = -0.98088458;
// The Earth's rotation, rad/min (sidereal).
constexpr double kRptim = 4.37526908801129966e-3;
// Inclinations within this of 0 or 180 degrees (rad, 3 degrees) drop the
// node rate of the lunar-solar terms.
constexpr double kLowInclination = 5.2359877e-2;
// The resonance integrator: step, minutes, and half its square.
constexpr double kStep = 720.0;
// Must change together with kStep: 720 * 720 / 2 = 259200. Being a square, it serves both forward
// and backward steps.
constexpr double kStepSquaredHalf = 259200.0;
// Lyddane branch: below this perturbed inclination (rad, 11.459 degrees) the
// periodics are applied through the node vector.
constexpr double kLyddaneInclination = 0.2;

}  // namespace

// Works out the geometry of the satellite's orbit against those of the Sun and the Moon, and fills
// two things: c, with the intermediate sums that deep_space_init turns into secular rates, and
// sat, with the coefficients and epoch anomalies that lunar_solar_periodics reads. Nothing is read
// from sat. The eccentricity ep must be below 1 and np nonzero, since both end up in divisors.
void deep_space_common(double epoch, double ep, double argpp, double tc, double inclp, double nodep,
                       double np, geonav_sgp4 &sat, DeepSpaceCommon &c)
{
    c.nm = np;
    c.em = ep;
    c.snodm = std::sin(nodep);
    c.cnodm = std::cos(nodep);
    c.sinomm = std::sin(argpp);
    c.cosomm = std::cos(argpp);
    c.sinim = std::sin(inclp);
    c.cosim = std::cos(inclp);
    c.emsq = c.em * c.em;
    const double betasq = 1.0 - c.emsq;
    c.rtemsq = std::sqrt(betasq);

    // lunar_solar_periodics subtracts these five epoch offsets from its sums; at zero they leave
    // the sums unchanged.
    sat.peo = 0.0;
    sat.pinco = 0.0;
    sat.plo = 0.0;
    sat.pgho = 0.0;
    sat.pho = 0.0;
    // tc is in minutes and the rest in days, so tc = 720 moves the day count by 0.5.
    c.day = epoch + 18261.5 + tc / 1440.0;
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * c.day, kTwoPi);
    const double stem = std::sin(xnodce);
    const double ctem = std::cos(xnodce);
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    // zcosil stays between about 0.878 and 0.949, which keeps zsinil between about 0.31 and 0.48.
    // The divisions by it below are therefore defined, and zsinhl stays under 0.29 in size, so the
    // next square root has a positive argument.
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    c.gam = 5.8351514 + 0.0019443680 * c.day;
    // The two literals here repeat the digits of kZsinis and kZcosis; a change to the obliquity
    // has to reach both places.
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    zx = std::atan2(zx, zy);
    // Gives the Moon's argument of perigee measured from its node on the equator, from gam and the
    // two node angles. Its sine and cosine feed the second pass of the loop.
    zx = c.gam + zx - xnodce;
    const double zcosgl = std::cos(zx);
    const double zsingl = std::sin(zx);

    // The Sun first, then the Moon.
    double zcosg = kZcosgs;
    double zsing = kZsings;
    double zcosi = kZcosis;
    double zsini = kZsinis;
    double zcosh = c.cnodm;
    double zsinh = c.snodm;
    double cc = kC1ss;
    const double xnoi = 1.0 / c.nm;

    // Both passes run the same formulas and write the same fields of c. The first pass copies its
    // results to the ss and sz fields before the second overwrites them, so after the loop the s
    // and z fields hold the lunar values.
    for (int body = 1; body <= 2; ++body) {
        // a1, a2 and a5 are the components of one unit vector in the third body's orbit plane,
        // seen along the satellite's node, across it in the orbit plane, and along the orbit
        // normal. a3, a4 and a6 do the same for the vector 90 degrees ahead. Since these are plain
        // rotations, a1 * a1 + a2 * a2 + a5 * a5 is 1 up to rounding, which is a handy check after
        // an edit.
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        const double a2 = c.cosim * a7 + c.sinim * a8;
        const double a4 = c.cosim * a9 + c.sinim * a10;
        const double a5 = -c.sinim * a7 + c.cosim * a8;
        const double a6 = -c.sinim * a9 + c.cosim * a10;

        // A further rotation by the argument of perigee: x1 and x2 point along the satellite's
        // perigee direction, x3 and x4 at right angles to it in the orbit plane.
        const double x1 = a1 * c.cosomm + a2 * c.sinomm;
        const double x2 = a3 * c.cosomm + a4 * c.sinomm;
        const double x3 = -a1 * c.sinomm + a2 * c.cosomm;
        const double x4 = -a3 * c.sinomm + a4 * c.cosomm;
        const double x5 = a5 * c.sinomm;
        const double x6 = a6 * c.sinomm;
        const double x7 = a5 * c.cosomm;
        const double x8 = a6 * c.cosomm;

        // z31 to z33 come first because z1 to z3 are built from them.
        c.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        c.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        c.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        c.z1 = 3.0 * (a1 * a1 + a2 * a2) + c.z31 * c.emsq;
        c.z2 = 6.0 * (a1 * a3 + a2 * a4) + c.z32 * c.emsq;
        c.z3 = 3.0 * (a3 * a3 + a4 * a4) + c.z33 * c.emsq;
        c.z11 = -6.0 * a1 * a5 + c.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        c.z12 = -6.0 * (a1 * a6 + a3 * a5) +
                c.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        c.z13 = -6.0 * a3 * a6 + c.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        c.z21 = 6.0 * a2 * a5 + c.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        c.z22 = 6.0 * (a4 * a5 + a2 * a6) +
                c.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        c.z23 = 6.0 * a4 * a6 + c.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // Doubles the earlier value and adds the betasq part. For z1 this comes to 6 * (a1 * a1 +
        // a2 * a2) + (1 + emsq) * z31, so it must run once, after the first assignment of z1 to
        // z3.
        c.z1 = c.z1 + c.z1 + betasq * c.z31;
        c.z2 = c.z2 + c.z2 + betasq * c.z32;
        c.z3 = c.z3 + c.z3 + betasq * c.z33;
        c.s3 = cc * xnoi;
        c.s2 = -0.5 * c.s3 / c.rtemsq;
        c.s4 = c.s3 * c.rtemsq;
        // Proportional to the eccentricity. For a circular orbit s1 is zero, and with it the
        // eccentricity periodics and this body's share of dedt.
        c.s1 = -15.0 * c.em * c.s4;
        c.s5 = x1 * x3 + x2 * x4;
        c.s6 = x2 * x3 + x1 * x4;
        c.s7 = x2 * x4 - x1 * x3;

        if (body == 1) {
            c.ss1 = c.s1;
            c.ss2 = c.s2;
            c.ss3 = c.s3;
            c.ss4 = c.s4;
            c.ss5 = c.s5;
            c.ss6 = c.s6;
            c.ss7 = c.s7;
            c.sz1 = c.z1;
            c.sz2 = c.z2;
            c.sz3 = c.z3;
            c.sz11 = c.z11;
            c.sz12 = c.z12;
            c.sz13 = c.z13;
            c.sz21 = c.z21;
            c.sz22 = c.z22;
            c.sz23 = c.z23;
            c.sz31 = c.z31;
            c.sz32 = c.z32;
            c.sz33 = c.z33;
            // Swaps in the Moon's orientation for the second pass.
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // Angle-difference formulas: the cosine and sine of the satellite's node minus the
            // Moon's node. The solar pass uses the satellite's node alone, which amounts to a
            // solar node of zero.
            zcosh = zcoshl * c.cnodm + zsinhl * c.snodm;
            zsinh = c.snodm * zcoshl - c.cnodm * zsinhl;
            cc = kC1l;
        }
    }

    // Mean anomalies at the day computed above, from which lunar_solar_periodics runs on with kZnl
    // and kZns. The rates agree: (0.22997150 - 0.0019443680) / 1440 gives 1.5835218e-4 rad/min,
    // the value of kZnl, and 0.017201977 / 1440 gives about 1.1946e-5, that of kZns. Changing one
    // side alone would make the phase drift.
    sat.zmol = std::fmod(4.7199672 + 0.22997150 * c.day - c.gam, kTwoPi);
    sat.zmos = std::fmod(6.2565837 + 0.017201977 * c.day, kTwoPi);

    // Solar terms.
    sat.se2 = 2.0 * c.ss1 * c.ss6;
    sat.se3 = 2.0 * c.ss1 * c.ss7;
    sat.si2 = 2.0 * c.ss2 * c.sz12;
    sat.si3 = 2.0 * c.ss2 * (c.sz13 - c.sz11);
    sat.sl2 = -2.0 * c.ss3 * c.sz2;
    sat.sl3 = -2.0 * c.ss3 * (c.sz3 - c.sz1);
    sat.sl4 = -2.0 * c.ss3 * (-21.0 - 9.0 * c.emsq) * kZes;
    sat.sgh2 = 2.0 * c.ss4 * c.sz32;
    sat.sgh3 = 2.0 * c.ss4 * (c.sz33 - c.sz31);
    sat.sgh4 = -18.0 * c.ss4 * kZes;
    sat.sh2 = -2.0 * c.ss2 * c.sz22;
    sat.sh3 = -2.0 * c.ss2 * (c.sz23 - c.sz21);

    // Lunar terms.
    sat.ee2 = 2.0 * c.s1 * c.s6;
    sat.e3 = 2.0 * c.s1 * c.s7;
    sat.xi2 = 2.0 * c.s2 * c.z12;
    sat.xi3 = 2.0 * c.s2 * (c.z13 - c.z11);
    sat.xl2 = -2.0 * c.s3 * c.z2;
    sat.xl3 = -2.0 * c.s3 * (c.z3 - c.z1);
    sat.xl4 = -2.0 * c.s3 * (-21.0 - 9.0 * c.emsq) * kZel;
    sat.xgh2 = 2.0 * c.s4 * c.z32;
    sat.xgh3 = 2.0 * c.s4 * (c.z33 - c.z31);
    sat.xgh4 = -18.0 * c.s4 * kZel;
    sat.xh2 = -2.0 * c.s2 * c.z22;
    sat.xh3 = -2.0 * c.s2 * (c.z23 - c.z21);
}

namespace {

// The coefficients of one body's periodic terms (the Sun's or the Moon's),
// as deep_space_common leaves them in the record.
struct BodyCoefficients {
    // The order of the members matters: lunar_solar_periodics fills this struct by position from
    // two brace lists, and a reordering would still compile.
    double e2, e3, i2, i3, l2, l3, l4, gh2, gh3, gh4, h2, h3;
};

// One body's periodics in eccentricity, inclination, mean longitude,
// argument of perigee and node, at its mean anomaly zm (rad) for its orbit's
// eccentricity ze.
struct BodyPeriodics {
    double e, i, l, gh, h;
};

BodyPeriodics body_periodics(double zm, double ze, const BodyCoefficients &k)
{
    // First-order step from mean to true anomaly. For the Moon at zm = pi / 2 it adds 2 * 0.0549 =
    // 0.1098 rad.
    const double zf = zm + 2.0 * ze * std::sin(zm);
    const double sinzf = std::sin(zf);
    // By the double-angle formulas f2 is -0.25 * cos(2 zf) and f3 is -0.25 * sin(2 zf), so these
    // terms go through two cycles per orbit of the body. The l4 and gh4 terms below, on sin(zf),
    // go through one.
    const double f2 = 0.5 * sinzf * sinzf - 0.25;
    const double f3 = -0.5 * sinzf * std::cos(zf);
    BodyPeriodics p;
    p.e = k.e2 * f2 + k.e3 * f3;
    p.i = k.i2 * f2 + k.i3 * f3;
    p.l = k.l2 * f2 + k.l3 * f3 + k.l4 * sinzf;
    p.gh = k.gh2 * f2 + k.gh3 * f3 + k.gh4 * sinzf;
    p.h = k.h2 * f2 + k.h3 * f3;
    return p;
}

}  // namespace

// Adds the periodics to the five elements in place. The time t is in minutes from the epoch,
// matching the rad/min rates. sat must have been filled by deep_space_common.
void lunar_solar_periodics(const geonav_sgp4 &sat, double t, double &ep, double &inclp,
                           double &nodep, double &argpp, double &mp)
{
    // Solar, then lunar, periodics at time t.
    const BodyPeriodics sun =
        body_periodics(sat.zmos + kZns * t, kZes,
                       {sat.se2, sat.se3, sat.si2, sat.si3, sat.sl2, sat.sl3, sat.sl4, sat.sgh2,
                        sat.sgh3, sat.sgh4, sat.sh2, sat.sh3});
    const BodyPeriodics moon =
        body_periodics(sat.zmol + kZnl * t, kZel,
                       {sat.ee2, sat.e3, sat.xi2, sat.xi3, sat.xl2, sat.xl3, sat.xl4, sat.xgh2,
                        sat.xgh3, sat.xgh4, sat.xh2, sat.xh3});
    double pe = sun.e + moon.e;
    double pinc = sun.i + moon.i;
    double pl = sun.l + moon.l;
    double pgh = sun.gh + moon.gh;
    double ph = sun.h + moon.h;

    pe = pe - sat.peo;
    pinc = pinc - sat.pinco;
    pl = pl - sat.plo;
    pgh = pgh - sat.pgho;
    ph = ph - sat.pho;
    // The inclination is updated before its sine and cosine are taken, so everything below works
    // with the perturbed value.
    inclp = inclp + pinc;
    ep = ep + pe;
    const double sinip = std::sin(inclp);
    const double cosip = std::cos(inclp);

    // The choice of the Lyddane branch is made on the perturbed inclination.
    if (inclp >= kLyddaneInclination) {
        // ph arrives as sin i times the node change, and pgh as the perigee change plus cos i
        // times the node change. ph has to be divided first because the next line uses the result.
        // With sin i = 0.5 and ph = 1e-5, the node moves by 2e-5 and pgh drops by 0.866 * 2e-5,
        // about 1.73e-5.
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        argpp = argpp + pgh;
        nodep = nodep + ph;
        mp = mp + pl;
    } else {
        // Lyddane's modification: the node through the vector (sin i sin
        // node, sin i cos node), free of the 1 / sin i above.
        const double sinop = std::sin(nodep);
        const double cosop = std::cos(nodep);
        double alfdp = sinip * sinop;
        double betdp = sinip * cosop;
        // First-order changes of the two vector components. ph already contains the factor sin i,
        // so nothing is divided by it and the step holds at zero inclination.
        const double dalf = ph * cosop + pinc * cosip * sinop;
        const double dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp = alfdp + dalf;
        betdp = betdp + dbet;
        // fmod keeps the sign, so a negative node stays negative here. The range matters, not just
        // the angle: the node is multiplied by cosip below, and a shift of 2 pi there is not a
        // whole turn.
        nodep = std::fmod(nodep, kTwoPi);
        // The original programs kept the node in 0 to 2 pi here.
        const bool afspc = sat.mode == NAV_SGP4_AFSPC;
        if (nodep < 0.0 && afspc) {
            nodep = nodep + kTwoPi;
        }
        double xls = mp + argpp + cosip * nodep;
        // Change of the sum mp + argpp + cosip * nodep. pgh already covers the perigee and the cos
        // i part of the node change; the last term is the effect of the inclination change on cos
        // i.
        const double dls = pl + pgh - pinc * nodep * sinip;
        xls = xls + dls;
        const double xnoh = nodep;
        nodep = std::atan2(alfdp, betdp);
        if (nodep < 0.0 && afspc) {
            nodep = nodep + kTwoPi;
        }
        // Brings the atan2 result to the same turn as the old node. With xnoh = 6.2 and a new node
        // of 0.01, the difference exceeds pi and the node becomes 6.293. Without this, argpp below
        // would jump by 2 pi * cosip.
        if (std::fabs(xnoh - nodep) > kPi) {
            if (nodep < xnoh) {
                nodep = nodep + kTwoPi;
            } else {
                nodep = nodep - kTwoPi;
            }
        }
        // mp is updated first because argpp is what remains of xls once the new mean anomaly and
        // the new node are taken out.
        mp = mp + pl;
        argpp = xls - mp - cosip * nodep;
    }
}

// Classifies the orbit, stores the lunar-solar secular rates in sat, advances the elements by them
// over t, and for a resonant orbit prepares the coefficients, the starting angle xlamo and the
// rate xfact that deep_space_secular integrates. c must come from deep_space_common for the same
// orbit. The epoch elements, their rates, gsto, xke and mean_motion must already be in sat, and
// eccsq must be the square of sat.ecco.
void deep_space_init(const DeepSpaceCommon &c, double t, double tc, double xpidot, double eccsq,
                     geonav_sgp4 &sat, double &em, double &argpm, double &inclm, double &mm,
                     double &nm, double &nodem)
{
    // Gravity coefficients of the resonances.
    constexpr double q22 = 1.7891679e-6;
    constexpr double q31 = 2.1460748e-6;
    constexpr double q33 = 2.2123015e-7;
    constexpr double root22 = 1.7891679e-6;
    constexpr double root44 = 7.3636953e-9;
    constexpr double root54 = 2.1765803e-9;
    constexpr double root32 = 3.7393792e-7;
    constexpr double root52 = 1.1428639e-7;
    // Mean motions (rad/min) that bound the resonances: a one-day orbit
    // between 0.0034906585 and 0.0052359877, a half-day one between 8.26e-3
    // and 9.24e-3 with an eccentricity of 0.5 or more.
    constexpr double kDayLow = 0.0034906585;
    constexpr double kDayHigh = 0.0052359877;
    constexpr double kHalfDayLow = 8.26e-3;
    constexpr double kHalfDayHigh = 9.24e-3;

    double emsq = c.emsq;
    const double cosim = c.cosim;
    const double sinim = c.sinim;

    // A period of 1440 minutes gives 2 pi / 1440 = 0.004363 and irez 1. One of 720 minutes gives
    // 0.008727, and irez 2 at eccentricity 0.7 but 0 at 0.01. The one-day bounds correspond to
    // periods of 1200 and 1800 minutes, the half-day ones to about 680 and 761.
    sat.irez = 0;
    if (nm < kDayHigh && nm > kDayLow) {
        sat.irez = 1;
    }
    if (nm >= kHalfDayLow && nm <= kHalfDayHigh && em >= 0.5) {
        sat.irez = 2;
    }

    // Solar terms.
    const double ses = c.ss1 * kZns * c.ss5;
    const double sis = c.ss2 * kZns * (c.sz11 + c.sz13);
    const double sls = -kZns * c.ss3 * (c.sz1 + c.sz3 - 14.0 - 6.0 * emsq);
    const double sghs = c.ss4 * kZns * (c.sz31 + c.sz33 - 6.0);
    double shs = -kZns * c.ss2 * (c.sz21 + c.sz23);
    if (inclm < kLowInclination || inclm > kPi - kLowInclination) {
        shs = 0.0;
    }
    // Avoids 0 / 0 for an exactly equatorial orbit, where shs was just set to zero.
    if (sinim != 0.0) {
        shs = shs / sinim;
    }
    // shs is already divided by sin i at this point. The lunar counterpart shll stays undivided
    // until it is added to domdt and dnodt, hence the extra division there.
    const double sgs = sghs - cosim * shs;

    // Lunar terms.
    sat.dedt = ses + c.s1 * kZnl * c.s5;
    sat.didt = sis + c.s2 * kZnl * (c.z11 + c.z13);
    sat.dmdt = sls - kZnl * c.s3 * (c.z1 + c.z3 - 14.0 - 6.0 * emsq);
    const double sghl = c.s4 * kZnl * (c.z31 + c.z33 - 6.0);
    double shll = -kZnl * c.s2 * (c.z21 + c.z23);
    if (inclm < kLowInclination || inclm > kPi - kLowInclination) {
        shll = 0.0;
    }
    sat.domdt = sgs + sghl;
    sat.dnodt = shs;
    if (sinim != 0.0) {
        sat.domdt = sat.domdt - cosim / sinim * shll;
        sat.dnodt = sat.dnodt + shll / sinim;
    }

    // Secular effects to time t.
    double dndt = 0.0;
    // The sidereal angle follows tc, while the elements below are advanced by t; the two arguments
    // are not interchangeable.
    const double theta = std::fmod(sat.gsto + tc * kRptim, kTwoPi);
    em = em + sat.dedt * t;
    inclm = inclm + sat.didt * t;
    argpm = argpm + sat.domdt * t;
    nodem = nodem + sat.dnodt * t;
    mm = mm + sat.dmdt * t;

    // Without a resonance, nm keeps the caller's value and the resonance fields of sat are not
    // written.
    if (sat.irez == 0) {
        return;
    }
    const double no = sat.mean_motion;
    // By Kepler's third law, the inverse of the semi-major axis in Earth radii.
    const double aonv = std::pow(nm / sat.xke, kTwoThirds);

    if (sat.irez == 2) {
        // Half-day orbits: the geopotential resonance terms.
        const double cosisq = cosim * cosim;
        // The fits below are in the epoch eccentricity, so em and emsq are replaced for the length
        // of this block. em is also an output to the caller, which is why it is put back at the
        // end.
        const double emo = em;
        em = sat.ecco;
        const double emsqo = emsq;
        emsq = eccsq;
        // Serves as the cube of the eccentricity, which holds only if eccsq matches sat.ecco.
        const double eoc = em * emsq;
        const double g201 = -0.306 - (em - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g521, g532, g533;
        // The eccentricity fits are piecewise, with separate breaks at 0.65, 0.7 and 0.715. At
        // 0.68, g211 to g422 take the upper set, g520 the quadratic, and g521, g532 and g533 the
        // lower set. A value of exactly 0.65 falls in the lower set, exactly 0.7 in the upper.
        if (em <= 0.65) {
            g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
            g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
            if (em > 0.715) {
                g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
            } else {
                g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
            }
        }
        if (em < 0.7) {
            g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
        }

        // Inclination functions. All but f220 carry a factor sin i, so at zero inclination f220 is
        // 3, the others vanish, and of the ten coefficients below just d2201 remains.
        const double sini2 = sinim * sinim;
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinim *
                            (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                             0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                     6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 =
            29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 =
            29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        const double xno2 = nm * nm;
        const double ainv2 = aonv * aonv;
        // temp1 gains one factor of aonv for each degree, from the second power for d2201 to the
        // fifth for d5433, so the groups must stay in this order. The factor 2 goes with the four
        // terms whose phase in deep_space_secular contains twice xli.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        sat.d2201 = temp * f220 * g201;
        sat.d2211 = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        sat.d3210 = temp * f321 * g310;
        sat.d3222 = temp * f322 * g322;
        temp1 = temp1 * aonv;
        temp = 2.0 * temp1 * root44;
        sat.d4410 = temp * f441 * g410;
        sat.d4422 = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        sat.d5220 = temp * f522 * g520;
        sat.d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        sat.d5421 = temp * f542 * g521;
        sat.d5433 = temp * f543 * g533;
        // Resonance angle at the epoch: mean anomaly plus twice the node minus twice the sidereal
        // angle. deep_space_secular undoes exactly this sum to recover mm.
        sat.xlamo = std::fmod(sat.mo + sat.nodeo + sat.nodeo - theta - theta, kTwoPi);
        // Rate of that angle less the mean motion no. The integrator adds its own varying xni
        // instead.
        sat.xfact = sat.mdot + sat.dmdt + 2.0 * (sat.nodedot + sat.dnodt - kRptim) - no;
        em = emo;
        emsq = emsqo;
    }

    if (sat.irez == 1) {
        // One-day (synchronous) orbits.
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        sat.del1 = 3.0 * nm * nm * aonv * aonv;
        // del1 holds the common factor 3 * nm^2 * aonv^2 until del2 and del3 have used it, and
        // takes its own final value last. Moving that assignment up would corrupt the other two.
        sat.del2 = 2.0 * sat.del1 * f220 * g200 * q22;
        sat.del3 = 3.0 * sat.del1 * f330 * g300 * q33 * aonv;
        sat.del1 = sat.del1 * f311 * g310 * q31 * aonv;
        // Here the angle is mean anomaly plus node plus perigee minus the sidereal angle, so xfact
        // below takes the joint node and perigee rate xpidot and each of the three lunar-solar
        // rates once.
        sat.xlamo = std::fmod(sat.mo + sat.nodeo + sat.argpo - theta, kTwoPi);
        sat.xfact = sat.mdot + xpidot - kRptim + sat.dmdt + sat.domdt + sat.dnodt - no;
    }

    // dndt is still zero, so a resonant orbit leaves with nm equal to sat.mean_motion.
    nm = no + dndt;
}

// Advances the elements to t minutes from the epoch with the rates and resonance data from
// deep_space_init. For a resonant orbit nm is replaced and mm is rebuilt from the integrated
// angle. The work grows with the size of t: 30 days, 43200 minutes, takes 60 steps.
void deep_space_secular(const geonav_sgp4 &sat, double t, double &em, double &argpm, double &inclm,
                        double &mm, double &nodem, double &nm)
{
    // Phases of the resonance terms, rad.
    constexpr double fasx2 = 0.13130908;
    constexpr double fasx4 = 2.8843198;
    constexpr double fasx6 = 0.37448087;
    constexpr double g22 = 5.7686396;
    constexpr double g32 = 0.95240898;
    constexpr double g44 = 1.8014998;
    constexpr double g52 = 1.0508330;
    constexpr double g54 = 4.4108898;

    const double theta = std::fmod(sat.gsto + t * kRptim, kTwoPi);
    em = em + sat.dedt * t;
    inclm = inclm + sat.didt * t;
    argpm = argpm + sat.domdt * t;
    nodem = nodem + sat.dnodt * t;
    mm = mm + sat.dmdt * t;

    if (sat.irez == 0) {
        return;
    }

    // Euler-Maclaurin integration of the resonance from the epoch, in
    // 720-minute steps toward t, then a Taylor step over what is left.
    const double no = sat.mean_motion;
    double atime = 0.0;
    double xni = no;
    double xli = sat.xlamo;
    // At t = 0 the loop leaves before delt is used, so the sign chosen there has no effect.
    const double delt = t > 0.0 ? kStep : -kStep;
    double ft = 0.0;
    double xndt, xnddt, xldot;
    for (;;) {
        // irez is 1 here, as 0 has already returned. The derivatives are computed before the exit
        // test because the closing Taylor step needs them at the last grid point.
        if (sat.irez != 2) {
            xndt = sat.del1 * std::sin(xli - fasx2) + sat.del2 * std::sin(2.0 * (xli - fasx4)) +
                   sat.del3 * std::sin(3.0 * (xli - fasx6));
            xldot = xni + sat.xfact;
            // Derivative of xndt by the chain rule: each sine of a multiple angle brings out its
            // factor 1, 2 or 3, and the multiplication by xldot follows.
            xnddt = sat.del1 * std::cos(xli - fasx2) +
                    2.0 * sat.del2 * std::cos(2.0 * (xli - fasx4)) +
                    3.0 * sat.del3 * std::cos(3.0 * (xli - fasx6));
            xnddt = xnddt * xldot;
        } else {
            // Perigee at the current grid time, not at t, so it has to be recomputed on each pass.
            const double xomi = sat.argpo + sat.argpdot * atime;
            const double x2omi = xomi + xomi;
            const double x2li = xli + xli;
            xndt =
                sat.d2201 * std::sin(x2omi + xli - g22) + sat.d2211 * std::sin(xli - g22) +
                sat.d3210 * std::sin(xomi + xli - g32) + sat.d3222 * std::sin(-xomi + xli - g32) +
                sat.d4410 * std::sin(x2omi + x2li - g44) + sat.d4422 * std::sin(x2li - g44) +
                sat.d5220 * std::sin(xomi + xli - g52) + sat.d5232 * std::sin(-xomi + xli - g52) +
                sat.d5421 * std::sin(xomi + x2li - g54) + sat.d5433 * std::sin(-xomi + x2li - g54);
            xldot = xni + sat.xfact;
            // Terms in xli come first, terms in twice xli are grouped under the factor 2. The
            // derivative counts the motion of xli alone and holds xomi fixed.
            xnddt =
                sat.d2201 * std::cos(x2omi + xli - g22) + sat.d2211 * std::cos(xli - g22) +
                sat.d3210 * std::cos(xomi + xli - g32) + sat.d3222 * std::cos(-xomi + xli - g32) +
                sat.d5220 * std::cos(xomi + xli - g52) + sat.d5232 * std::cos(-xomi + xli - g52) +
                2.0 * (sat.d4410 * std::cos(x2omi + x2li - g44) + sat.d4422 * std::cos(x2li - g44) +
                       sat.d5421 * std::cos(xomi + x2li - g54) +
                       sat.d5433 * std::cos(-xomi + x2li - g54));
            xnddt = xnddt * xldot;
        }
        // For t = 2000 the grid stops at 1440 and ft is 560; for t = -1000 it stops at -720 and ft
        // is -280. At t = 720 the test fails at first, one full step is taken, and ft is 0.
        if (std::fabs(t - atime) < kStep) {
            ft = t - atime;
            break;
        }
        // Both updates use derivatives from the old atime, so none of them may be refreshed
        // between these lines.
        xli = xli + xldot * delt + xndt * kStepSquaredHalf;
        xni = xni + xndt * delt + xnddt * kStepSquaredHalf;
        atime = atime + delt;
    }

    // Same second-order expansion as a full step, with ft in place of delt; ft carries its own
    // sign.
    nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
    // Inverts the definition of xlamo for each resonance. nodem and argpm must already be advanced
    // to t, as done above. This replaces the earlier update of mm, whose rate dmdt is already part
    // of xfact.
    if (sat.irez != 1) {
        mm = xl - 2.0 * nodem + 2.0 * theta;
    } else {
        mm = xl - nodem - argpm + theta;
    }
    // Algebraically this returns nm unchanged, but the subtraction and addition can round, so
    // dropping the pair could alter the last bits of the result.
    const double dndt = nm - no;
    nm = no + dndt;
}

}  // namespace sgp4
}  // namespace geonav
