// The demo scene's orbit.  See demo_scene.h.
//
// At time 0 an inertial frame is taken to coincide with the Earth-fixed one.  The spacecraft
// moves on a circle of the orbit's radius; its argument of latitude u (angle from the ascending
// node in the orbit plane) is pi at time 0, the descending node.  The inertial position is
//     r = a (cos u * P + sin u * Q),  P = (cos W, sin W, 0),  Q = (-cos i sin W, cos i cos W, sin i)
// with W the right ascension of the ascending node, which drifts at the sun-synchronous rate.
// The Earth-fixed position turns r back by the Earth's rotation angle, and the Earth-fixed
// velocity is the turned inertial velocity less omega x r.
#include <cmath>

#include "geonav_constants.h"
#include "geonav_frontend/demo_scene.h"

namespace geonav_frontend {

namespace {

// The library's Earth model (equatorial radius, km; rotation rate, rad/s) and angle factors.
using geonav::kEarthRotationRate;
using geonav::kEquatorialRadius;
using geonav::kPi;
using geonav::kRadiansPerDegree;
using geonav::kSecondsPerDay;

// The scene's own two-body model: GM of the Earth, km^3/s^2.
using geonav::kEarthGravitationalConstant;
// Sun-synchronous drift of the node: one turn per tropical year of 365.2422 days, rad/s.
constexpr double kSunSynchronousNodeRate = 2.0 * kPi / (365.2422 * kSecondsPerDay);

}  // namespace

CircularOrbit::CircularOrbit(double altitude_km, double inclination_deg,
                             double descending_node_lon_deg)
    : radius_km_(kEquatorialRadius + altitude_km),
      mean_motion_(std::sqrt(kEarthGravitationalConstant / (radius_km_ * radius_km_ * radius_km_))),
      inclination_(inclination_deg * kRadiansPerDegree),
      node_0_((descending_node_lon_deg + 180.0) * kRadiansPerDegree)
{}

double CircularOrbit::period_seconds() const { return 2.0 * kPi / mean_motion_; }

OrbitState CircularOrbit::at(double seconds) const
{
    const double u = kPi + mean_motion_ * seconds;
    const double node = node_0_ + kSunSynchronousNodeRate * seconds;
    const double cos_u = std::cos(u), sin_u = std::sin(u);
    const double cos_w = std::cos(node), sin_w = std::sin(node);
    const double cos_i = std::cos(inclination_), sin_i = std::sin(inclination_);
    const double p[3] = {cos_w, sin_w, 0.0};
    const double q[3] = {-cos_i * sin_w, cos_i * cos_w, sin_i};

    double r_inertial[3], v_inertial[3];
    const double speed = radius_km_ * mean_motion_;
    for (int k = 0; k < 3; ++k) {
        r_inertial[k] = radius_km_ * (cos_u * p[k] + sin_u * q[k]);
        v_inertial[k] = speed * (-sin_u * p[k] + cos_u * q[k]);
    }

    const double theta = kEarthRotationRate * seconds;
    const double c = std::cos(theta), s = std::sin(theta);
    OrbitState state;
    state.pos[0] = c * r_inertial[0] + s * r_inertial[1];
    state.pos[1] = -s * r_inertial[0] + c * r_inertial[1];
    state.pos[2] = r_inertial[2];
    const double v_turned[3] = {c * v_inertial[0] + s * v_inertial[1],
                                -s * v_inertial[0] + c * v_inertial[1], v_inertial[2]};
    // omega x r with omega = (0, 0, rate): (-rate * y, rate * x, 0)
    state.vel[0] = v_turned[0] + kEarthRotationRate * state.pos[1];
    state.vel[1] = v_turned[1] - kEarthRotationRate * state.pos[0];
    state.vel[2] = v_turned[2];
    return state;
}

CircularOrbit demo_orbit(double node_lon_deg)
{
    return CircularOrbit(kDemoAltitudeKm, kDemoInclinationDeg, node_lon_deg);
}

}  // namespace geonav_frontend
