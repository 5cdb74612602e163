/* Geolocates one scan line of a built-in scene and prints a short table: the C program.
 *
 * The call pattern of a processing program, as in geolocate_scan.cpp (the same scene, the
 * same calls in the same order, the same table):
 *
 *   once per scan line   nav_gd_orient(pos, vel, angles, orient_mat, coef)
 *   once per sample      nav_get_geonav(sun, pos, view, coef, orient_mat, ...)
 *
 * The scene: a spacecraft 705 km above the equator at 30 W, flying due north at 7.5 km/s with
 * zero attitude angles; a cross-track scanner of 1354 samples from -55 to +55 degrees; a fixed
 * mid-morning Sun, 10 degrees north and 40 degrees east of the spacecraft's meridian.
 */
#include <math.h>
#include <stdio.h>

#include "geonav.h"

/* The scene. */
#define SUB_SATELLITE_LON (-30.0f) /* degrees east */
#define HEIGHT 705.0f              /* km above the ellipsoid */
#define SPEED 7.5f                 /* km/s */
#define SAMPLES 1354
#define HALF_SWATH 55.0 /* degrees either side of nadir */
#define PRINT_EVERY 50
#define SUN_DECLINATION 10.0 /* degrees */
#define SUN_LONGITUDE 10.0   /* degrees east (-30 + 40) */

static const double rad_per_deg = 0.017453292519943295;

int main(void)
{
    /* Spacecraft state in the Earth-fixed frame, km and km/s: nav_get_vel gives the unit
     * direction of increasing latitude (due north), scaled here to the speed. */
    float pos[3], vel[3];
    nav_get_pos(pos, 0.0f, SUB_SATELLITE_LON, HEIGHT);
    nav_get_vel(vel, 0.0f, 1.0f, SUB_SATELLITE_LON, 0.0f);
    for (int k = 0; k < 3; ++k) vel[k] *= SPEED;

    /* Roll, pitch and yaw of the sensor against the orbit frame, degrees. */
    const float angles[3] = {0.0f, 0.0f, 0.0f};

    /* The Earth-fixed Sun direction; only its direction matters. */
    const double dec = SUN_DECLINATION * rad_per_deg;
    const double slon = SUN_LONGITUDE * rad_per_deg;
    const float sun[3] = {(float)(cos(dec) * cos(slon)), (float)(cos(dec) * sin(slon)),
                          (float)sin(dec)};

    /* Once per scan line: the orientation matrix (three row pointers, the rows are the sensor
     * axes) and the ten ellipsoid coefficients. */
    float m_rows[3][3];
    float *orient_mat[3] = {m_rows[0], m_rows[1], m_rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient_mat, coef);

    printf("Scene: %.0f km above 0.0 N %.1f E, flying north at %.1f km/s; "
           "%d samples over +-%.0f deg cross-track; Sun at %.0f N %.0f E\n",
           HEIGHT, SUB_SATELLITE_LON, SPEED, SAMPLES, HALF_SWATH, SUN_DECLINATION, SUN_LONGITUDE);
    printf("%6s %11s %10s %14s %14s\n", "sample", "lon (deg)", "lat (deg)", "sensor zenith",
           "sensor azimuth");

    for (int i = 0; i < SAMPLES; ++i) {
        /* z toward the nadir, x along the flight, y across the track (toward the east): a
         * cross-track scanner at scan angle a looks along (0, sin a, cos a). */
        const double a = (-HALF_SWATH + 2.0 * HALF_SWATH * i / (SAMPLES - 1)) * rad_per_deg;
        const float view[3] = {0.0f, (float)sin(a), (float)cos(a)};

        float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
        nav_get_geonav(sun, pos, view, coef, orient_mat, &lon, &lat, &solar_zenith, &solar_azimuth,
                       &sensor_zenith, &sensor_azimuth);

        if (i % PRINT_EVERY == 0 || i == SAMPLES - 1) {
            printf("%6d %11.5f %10.5f %14.4f %14.4f\n", i, lon, lat, sensor_zenith, sensor_azimuth);
        }
    }
    return 0;
}
