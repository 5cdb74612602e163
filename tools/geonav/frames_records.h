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

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_FRAMES_RECORDS_H
