// The yaw-steering angle that turns nav_gd_orient's orbit frame, built on
// the inertial velocity, onto the ground track of the Earth-relative one.
//
// The orbit frame is nav_gd_orient's own (its orientation matrix for
// attitude 0); the Earth-relative velocity's components along its x and y
// give the angle, in double.
#include <cmath>

#include "geonav.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// Yaw steering (the contract, with the formula, is in geonav.h).
double nav_yaw_steering(const float pos[3], const float vel[3])
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float rows[3][3];
    float *row_pointers[3] = {rows[0], rows[1], rows[2]};
    float unused[10];
    nav_gd_orient(pos, vel, zero, row_pointers, unused);
    double along = 0.0;
    double across = 0.0;
    for (int j = 0; j < 3; ++j) {
        along += static_cast<double>(rows[0][j]) * static_cast<double>(vel[j]);
        across += static_cast<double>(rows[1][j]) * static_cast<double>(vel[j]);
    }
    return std::atan2(across, along) * kDegreesPerRadian;
}
