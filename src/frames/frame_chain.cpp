// The inertial-to-Earth-fixed chain, shared by the per-instant and the
// many-instant rotations.
//
//     M = W(x_p, y_p, s') Rz(theta) Q,   Q = C(X + dX, Y + dY, s) B^T,
//     dM/dt = W (dtheta/dt) Rz'(theta) Q + W Rz(theta) dQ/dt.
//
// The model part (X, Y, s and B) changes slowly: it is evaluated at two
// knots NAV_FRAME_KNOT_SECONDS apart and interpolated linearly between them,
// which also gives dQ/dt (the turning of the pole and, for the frames of
// date, of the equinox).  The Earth rotation angle theta and the polar
// motion matrix W are computed at every instant.  TEME takes theta from the
// IAU 1982 mean sidereal time and has no model part (Q = I), as
// nav_teme_to_ecef.
#include "frames/frame_chain.h"
#include "geonav_constants.h"

#include <cmath>

#include <erfa.h>

namespace {

using geonav::kSecondsPerDay;
constexpr double kRadiansPerArcsecond = 4.848136811095359935899141e-6;  // ERFA_DAS2R
constexpr double kRadiansPerDegree = 0.017453292519943295;
// dERA/dt: 2 pi times 1.00273781191135448 turns per UT1 day (IERS
// Conventions 2010, eq. 5.15), in radians per second.
constexpr double kEraRate = 7.292115146706979e-05;
// The library's Earth rotation rate, that of mean sidereal time (TEME).
constexpr double kMeanSiderealRate = 7.29211585494e-05;

void multiply(const double a[3][3], const double b[3][3], double c[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j]) + a[i][2] * b[2][j];
        }
    }
}

// a b^T
void multiply_transposed(const double a[3][3], const double b[3][3], double c[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = (a[i][0] * b[j][0] + a[i][1] * b[j][1]) + a[i][2] * b[j][2];
        }
    }
}

double seconds_between(double a0, double b0, double a1, double b1)
{
    return ((a1 - a0) + (b1 - b0)) * kSecondsPerDay;
}

void evaluate_knot(int frame, double tt_a, double tt_b, geonav::FrameKnot *k)
{
    k->tt_a = tt_a;
    k->tt_b = tt_b;
    double rbpn[3][3];
    eraPnm06a(tt_a, tt_b, rbpn);
    eraBpn2xy(rbpn, &k->x, &k->y);
    k->s = eraS06(tt_a, tt_b, k->x, k->y);
    switch (frame) {
    case NAV_FRAME_J2000:
    case NAV_FRAME_MOD: {
        double rb[3][3], rp[3][3], rbp[3][3];
        eraBp06(tt_a, tt_b, rb, rp, rbp);
        eraCr(frame == NAV_FRAME_J2000 ? rb : rbp, k->b);
        break;
    }
    case NAV_FRAME_TOD:
        eraCr(rbpn, k->b);
        break;
    default:  // NAV_FRAME_GCRS
        eraIr(k->b);
        break;
    }
    double c[3][3];
    eraC2ixys(k->x, k->y, k->s, c);
    multiply_transposed(c, k->b, k->q);
}

}  // namespace

int geonav::chain_times(int frame, double utc_a, double utc_b, const geonav_eop *eop,
                        ChainTimes *times)
{
    if (frame < NAV_FRAME_GCRS || frame > NAV_FRAME_TEME) {
        return NAV_TIME_BAD_SCALE;
    }
    const double dut1 = eop != nullptr ? eop->dut1 : 0.0;
    double tt_a, tt_b;
    const int status = nav_time_convert(NAV_TIME_UTC, NAV_TIME_TT, utc_a, utc_b, 0.0, &tt_a, &tt_b);
    if (status < 0) {
        return status;
    }
    times->tt_a = tt_a;
    times->tt_b = tt_b;
    if (frame == NAV_FRAME_TEME) {
        // As nav_teme_to_ecef: UT1 = UTC + dut1 on the UTC date.
        times->ut1_a = utc_a;
        times->ut1_b = utc_b + dut1 / kSecondsPerDay;
        return status;
    }
    double ut1_a, ut1_b;
    const int ut1_status =
        nav_time_convert(NAV_TIME_UTC, NAV_TIME_UT1, utc_a, utc_b, dut1, &ut1_a, &ut1_b);
    if (ut1_status < 0) {
        return ut1_status;
    }
    times->ut1_a = ut1_a;
    times->ut1_b = ut1_b;
    return status > ut1_status ? status : ut1_status;
}

void geonav::FrameChain::start_knots(double tt_a, double tt_b)
{
    evaluate_knot(frame_, tt_a, tt_b, &first_);
    evaluate_knot(frame_, tt_a, tt_b + NAV_FRAME_KNOT_SECONDS / kSecondsPerDay, &second_);
    const double h = seconds_between(first_.tt_a, first_.tt_b, second_.tt_a, second_.tt_b);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            q_rate_[i][j] = (second_.q[i][j] - first_.q[i][j]) / h;
        }
    }
    have_knots_ = true;
}

void geonav::FrameChain::rotation(const ChainTimes &times, const geonav_eop *eop,
                                  geonav_frame_rotation *rot)
{
    const double xp = eop != nullptr ? eop->xp * kRadiansPerArcsecond : 0.0;
    const double yp = eop != nullptr ? eop->yp * kRadiansPerArcsecond : 0.0;

    double q[3][3];
    double q_rate[3][3];
    double theta, theta_rate, sp;
    if (frame_ == NAV_FRAME_TEME) {
        eraIr(q);
        eraZr(q_rate);
        theta = gmst1982(times.ut1_a, times.ut1_b) * kRadiansPerDegree;
        theta_rate = kMeanSiderealRate;
        sp = 0.0;
    } else {
        double offset = 0.0;
        if (have_knots_) {
            offset = seconds_between(first_.tt_a, first_.tt_b, times.tt_a, times.tt_b);
        }
        if (!have_knots_ || !(offset >= 0.0 && offset <= NAV_FRAME_KNOT_SECONDS)) {
            start_knots(times.tt_a, times.tt_b);
            offset = 0.0;
        }
        const double f = offset / NAV_FRAME_KNOT_SECONDS;
        const double x = first_.x + f * (second_.x - first_.x);
        const double y = first_.y + f * (second_.y - first_.y);
        const double s = first_.s + f * (second_.s - first_.s);
        double b[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                b[i][j] = first_.b[i][j] + f * (second_.b[i][j] - first_.b[i][j]);
                q_rate[i][j] = q_rate_[i][j];
            }
        }
        const double dx = eop != nullptr ? eop->dx * kRadiansPerArcsecond : 0.0;
        const double dy = eop != nullptr ? eop->dy * kRadiansPerArcsecond : 0.0;
        double c[3][3];
        eraC2ixys(x + dx, y + dy, s, c);
        multiply_transposed(c, b, q);
        theta = eraEra00(times.ut1_a, times.ut1_b);
        theta_rate = kEraRate;
        sp = eraSp00(times.tt_a, times.tt_b);
    }

    double w[3][3];
    eraPom00(xp, yp, sp, w);

    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double rz[3][3] = {{ct, st, 0.0}, {-st, ct, 0.0}, {0.0, 0.0, 1.0}};
    const double rz_rate[3][3] = {{-st * theta_rate, ct * theta_rate, 0.0},
                                  {-ct * theta_rate, -st * theta_rate, 0.0},
                                  {0.0, 0.0, 0.0}};

    double wrz[3][3];
    multiply(w, rz, wrz);
    multiply(wrz, q, rot->m);
    double wrz_rate[3][3];
    multiply(w, rz_rate, wrz_rate);
    double turning[3][3];
    multiply(wrz_rate, q, turning);
    double precessing[3][3];
    multiply(wrz, q_rate, precessing);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rot->m_dot[i][j] = turning[i][j] + precessing[i][j];
        }
    }
}
