// The frame command of the geonav tool: inertial states to Earth-fixed ones and back.
#ifndef GEONAV_TOOLS_FRAMES_RECORDS_H
#define GEONAV_TOOLS_FRAMES_RECORDS_H

#include <string>
#include <string_view>

namespace geonav_cli {

// The settings of the frame command: the inertial frame (a nav_frame), the direction, and the
// Earth orientation of its options (UT1 - UTC, s; x_p, y_p, dX, dY, arc seconds), which a
// record's own fields replace.
struct FrameSettings {
    int frame = 0;
    bool inverse = false;
    double dut1 = 0.0;
    double xp = 0.0;
    double yp = 0.0;
    double dx = 0.0;
    double dy = 0.0;
};

// The nav_frame of a name (gcrs, j2000, mod, tod, teme; any case), or -1.
int frame_code(std::string_view name);

// TIME X Y Z VX VY VZ [DUT1 XP YP [DX DY]] -> X Y Z VX VY VZ: a state in settings.frame (km,
// km/s, inertial velocity) to the Earth-fixed frame with the velocity relative to the turning
// Earth (nav_frame_rotation, nav_frame_apply), or back with settings.inverse
// (nav_frame_unapply); velocities with `precision` + kVelocityExtraDecimals decimals.  The
// time is UTC; a time before 1960 is refused (UTC is not defined there).
std::string frame_record(std::string_view record, const FrameSettings &settings, int precision);

// The settings of the orient command: the quaternion's conventions (nav_quaternion_layout,
// nav_quaternion_direction), its reference (a nav_frame, NAV_ATTITUDE_ITRS or
// NAV_ATTITUDE_ORBIT), the spacecraft state (km, km/s, Earth-fixed) and, for an inertial
// reference, the Earth orientation as in FrameSettings.
struct OrientSettings {
    int layout = 0;
    int direction = 0;
    int reference = 0;
    float pos[3] = {0.0f, 0.0f, 0.0f};
    float vel[3] = {0.0f, 0.0f, 0.0f};
    double dut1 = 0.0;
    double xp = 0.0;
    double yp = 0.0;
    double dx = 0.0;
    double dy = 0.0;
};

// The reference of a name for orient: a frame_code name, itrs or orbit (any case), or -1.
int orient_reference_code(std::string_view name);

// Q0 Q1 Q2 Q3 [TIME] -> the orientation matrix row by row and the ten ellipsoid coefficients
// of nav_quaternion_orient, `precision` + kVelocityExtraDecimals decimals.  TIME (UTC) is
// required for an inertial reference and refused for itrs and orbit, where the attitude does
// not depend on it.  A quaternion off unit norm is refused naming its fields.
std::string orient_record(std::string_view record, const OrientSettings &settings, int precision);

// The 19 numbers of orient_record from a matrix and coefficients, as it prints them.
std::string orient_text(const float *const orient_mat[3], const float coef[10], int precision);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_FRAMES_RECORDS_H
