// Internal: what the SGP4 initialisation and propagation share: the gravity
// models, the model's fixed numbers, and the deep-space (SDP4) steps.
//
// The steps follow the structure of the 2006 revision of Spacetrack Report
// #3 (Vallado, Crawford, Hujsak and Kelso, AIAA 2006-6753): the lunar-solar
// terms at the epoch (deep_space_common), the lunar-solar periodics
// (lunar_solar_periodics), the secular rates and resonance terms at the
// epoch (deep_space_init), and the secular and resonance effects at a time
// (deep_space_secular).  Each keeps the reference's order of operations, so
// that results agree with it to rounding.
#ifndef GEONAV_ORBIT_SGP4_MODEL_H
#define GEONAV_ORBIT_SGP4_MODEL_H

#include "constants.h"
#include "geonav.h"

namespace geonav {
namespace sgp4 {

using geonav::kMinutesPerDay;
using geonav::kPi;
using geonav::kRadiansPerDegree;
using geonav::kSecondsPerMinute;

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kTwoThirds = 2.0 / 3.0;
// 1440 / (2 pi): revolutions per day to rad/min (the reference's xpdotp).
constexpr double kRevPerDayToRadPerMin = kMinutesPerDay / kTwoPi;
// Julian date of 1949 December 31 0 h, the origin of the model's epoch day
// count.
constexpr double kJd1950 = 2433281.5;
// Stand-in for 1 + cos i at i = 180 degrees, where the long-period term
// xlcof divides by it.
constexpr double kSmallOnePlusCos = 1.5e-12;

// One gravity model: the Earth's radius (km), mu (km^3/s^2), xke (Earth
// radii^1.5 per minute) and its inverse, and the zonal harmonics.
struct Gravity {
    double tumin, mu, radius, xke, j2, j3, j4, j3oj2;
};

// The gravity model by its nav_sgp4_gravity value; false for an unknown
// one.
bool gravity_model(int which, Gravity &g);

// The lunar-solar terms at the epoch (the reference's dscom), for the
// initialisation.
struct DeepSpaceCommon {
    double snodm, cnodm, sinim, cosim, sinomm, cosomm, day, em, emsq, gam, rtemsq;
    double s1, s2, s3, s4, s5, s6, s7, ss1, ss2, ss3, ss4, ss5, ss6, ss7;
    double sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31, sz32, sz33;
    double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
    double nm;
};
void deep_space_common(double epoch, double ep, double argpp, double tc, double inclp, double nodep,
                       double np, geonav_sgp4 &sat, DeepSpaceCommon &c);

// The secular rates and resonance terms (the reference's dsinit): writes
// the record's resonance terms and rates, and updates the mean elements
// em, argpm, inclm, mm, nm, nodem at time t.
void deep_space_init(const DeepSpaceCommon &c, double t, double tc, double xpidot, double eccsq,
                     geonav_sgp4 &sat, double &em, double &argpm, double &inclm, double &mm,
                     double &nm, double &nodem);

// The secular effects and the resonance integration at time t from the
// epoch (the reference's dspace), restarted at the epoch on every call.
void deep_space_secular(const geonav_sgp4 &sat, double t, double &em, double &argpm, double &inclm,
                        double &mm, double &nodem, double &nm);

// The lunar-solar periodics at time t (the reference's dpper): updates ep,
// inclp, nodep, argpp and mp.  (The reference also calls it once during the
// initialisation, where it changes nothing.)
void lunar_solar_periodics(const geonav_sgp4 &sat, double t, double &ep, double &inclp,
                           double &nodep, double &argpp, double &mp);

}  // namespace sgp4
}  // namespace geonav

#endif
