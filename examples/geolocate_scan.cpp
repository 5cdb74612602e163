// Geolocates one scan line of a built-in scene and prints a short table.
//
// The call pattern of a processing program:
//
//   once per scan line   nav_gd_orient(pos, vel, angles, orient_mat, coef)
//   once per sample      nav_get_geonav(sun, pos, view, coef, orient_mat, ...)
//
// The scene: a spacecraft 705 km above the equator, flying due north, with
// zero attitude angles; a cross-track scanner of 1354 samples spanning
// -55 to +55 degrees; a fixed mid-morning Sun.  Real programs take the
// position and velocity from orbit data and the Sun vector from l_sun_ or
// getUnitRotatingSunVector for the scan time.
#include <cmath>
#include <cstdio>

#include "geonav.h"

namespace {

// The scene.
constexpr float kSubSatelliteLon = -30.0f;  // degrees east
constexpr float kHeight = 705.0f;           // km above the ellipsoid
constexpr float kSpeed = 7.5f;              // km/s
constexpr int kSamples = 1354;
constexpr double kHalfSwath = 55.0;  // degrees either side of nadir
constexpr int kPrintEvery = 50;

// The Sun, as a direction in the Earth-fixed frame: 10 degrees north of
// the equator and 40 degrees east of the spacecraft's meridian (about
// 09:20 local solar time below the spacecraft).
constexpr double kSunDeclination = 10.0;  // degrees
constexpr double kSunLongitude = 10.0;    // degrees east (-30 + 40)

constexpr double kRadPerDeg = 0.017453292519943295;

}  // namespace

int main()
{
    // Spacecraft state in the Earth-fixed frame, km and km/s.
    float pos[3];
    nav_get_pos(pos, 0.0f, kSubSatelliteLon, kHeight);

    // nav_get_vel gives a unit direction: latitude increasing, longitude
    // fixed, so due north.  Scale it to a speed.
    float vel[3];
    nav_get_vel(vel, 0.0f, 1.0f, kSubSatelliteLon, 0.0f);
    for (float &v : vel) {
        v *= kSpeed;
    }

    // Roll, pitch and yaw of the sensor against the orbit frame, degrees.
    const float angles[3] = {0.0f, 0.0f, 0.0f};

    // Fixed Earth-fixed Sun direction; only its direction matters.
    const double dec = kSunDeclination * kRadPerDeg;
    const double slon = kSunLongitude * kRadPerDeg;
    const float sun[3] = {static_cast<float>(std::cos(dec) * std::cos(slon)),
                          static_cast<float>(std::cos(dec) * std::sin(slon)),
                          static_cast<float>(std::sin(dec))};

    // Once per scan line: the orientation matrix (row-pointer form, rows
    // are the sensor axes) and the ten ellipsoid coefficients.
    float m_rows[3][3];
    float *orient_mat[3] = {m_rows[0], m_rows[1], m_rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient_mat, coef);

    std::printf("Scene: %.0f km above 0.0 N %.1f E, flying north at %.1f km/s; "
                "%d samples over +-%.0f deg cross-track; Sun at %.0f N %.0f E\n",
                kHeight, kSubSatelliteLon, kSpeed, kSamples, kHalfSwath, kSunDeclination,
                kSunLongitude);
    std::printf("%6s %11s %10s %14s %14s\n", "sample", "lon (deg)", "lat (deg)", "sensor zenith",
                "sensor azimuth");

    for (int i = 0; i < kSamples; ++i) {
        // The sensor frame has z toward the nadir, x along the flight and
        // y across the track (here toward the east): a cross-track scanner
        // at scan angle a looks along (0, sin a, cos a).
        const double a = (-kHalfSwath + 2.0 * kHalfSwath * i / (kSamples - 1)) * kRadPerDeg;
        const float view[3] = {0.0f, static_cast<float>(std::sin(a)),
                               static_cast<float>(std::cos(a))};

        // Once per sample.  The solar angles are not printed here.
        float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
        nav_get_geonav(sun, pos, view, coef, orient_mat, &lon, &lat, &solar_zenith, &solar_azimuth,
                       &sensor_zenith, &sensor_azimuth);

        if (i % kPrintEvery == 0 || i == kSamples - 1) {
            std::printf("%6d %11.5f %10.5f %14.4f %14.4f\n", i, lon, lat, sensor_zenith,
                        sensor_azimuth);
        }
    }
    return 0;
}
