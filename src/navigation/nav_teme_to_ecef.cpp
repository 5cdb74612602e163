// A TEME position and velocity (the frame of SGP4 output) to the Earth-fixed
// frame, with the velocity relative to the turning Earth.
#include <cmath>

#include "constants.h"
#include "geonav.h"

namespace {

using geonav::kArcsecondsPerDegree;
using geonav::kEarthRotationRate;
using geonav::kRadiansPerDegree;
using geonav::kSecondsPerDay;

double arcseconds_to_radians(double arcseconds)
{
    return (arcseconds / kArcsecondsPerDegree) * kRadiansPerDegree;
}

}  // namespace

// TEME to Earth-fixed (the contract is in geonav.h).
//
// Three steps, all in double:
//   1. The turn about z by Greenwich mean sidereal time theta, at UT1 =
//      UTC + dut1, takes TEME into the pseudo Earth-fixed frame whose z axis
//      is the pole of rotation:  r' = Rz(theta) r,  v'' = Rz(theta) v.
//   2. The velocity there is made relative to the turning Earth:
//      v' = v'' - w x r' with w = (0, 0, kEarthRotationRate).
//   3. Polar motion W = Rx(-yp) Ry(-xp) (rotations of the coordinate axes)
//      takes both into the Earth-fixed frame: r = W r', v = W v'.
// W turns the rotation vector too, so step 2 done before step 3 is
// v = W Rz v_teme - (W w) x r: the Earth's rotation vector, expressed in
// Earth-fixed components, points to the pole of rotation, x_p and y_p away
// from z.  With no polar motion W is the identity and is skipped.
void nav_teme_to_ecef(double utc_a, double utc_b, double dut1, double xp, double yp,
                      const double r_teme[3], const double v_teme[3], double r_ecef[3],
                      double v_ecef[3])
{
    const double ut1_b = utc_b + dut1 / kSecondsPerDay;
    const double theta = gmst1982(utc_a, ut1_b) * kRadiansPerDegree;
    const double c = std::cos(theta);
    const double s = std::sin(theta);

    const double r_pef[3] = {c * r_teme[0] + s * r_teme[1], c * r_teme[1] - s * r_teme[0],
                             r_teme[2]};
    const double v_turned[3] = {c * v_teme[0] + s * v_teme[1], c * v_teme[1] - s * v_teme[0],
                                v_teme[2]};
    // w x r' = (-w y', w x', 0)
    const double v_pef[3] = {v_turned[0] + kEarthRotationRate * r_pef[1],
                             v_turned[1] - kEarthRotationRate * r_pef[0], v_turned[2]};

    if (xp == 0.0 && yp == 0.0) {
        for (int k = 0; k < 3; ++k) {
            r_ecef[k] = r_pef[k];
            v_ecef[k] = v_pef[k];
        }
        return;
    }

    const double cx = std::cos(arcseconds_to_radians(xp));
    const double sx = std::sin(arcseconds_to_radians(xp));
    const double cy = std::cos(arcseconds_to_radians(yp));
    const double sy = std::sin(arcseconds_to_radians(yp));
    // W = Rx(-yp) Ry(-xp), by rows.
    const double w[3][3] = {{cx, 0.0, sx}, {sy * sx, cy, -sy * cx}, {-cy * sx, sy, cy * cx}};
    for (int i = 0; i < 3; ++i) {
        r_ecef[i] = (w[i][0] * r_pef[0] + w[i][1] * r_pef[1]) + w[i][2] * r_pef[2];
        v_ecef[i] = (w[i][0] * v_pef[0] + w[i][1] * v_pef[1]) + w[i][2] * v_pef[2];
    }
}
