/* Converts a table of TEME states to the Earth-fixed frame and reads it at
 * scan-line times.
 *
 * The call pattern of a processing program that holds an ephemeris table
 * (time-tagged positions and velocities, as SGP4 or a level-0 product gives
 * them) and wants each scan line's state for nav_gd_orient:
 *
 *   once per table row    nav_teme_to_ecef(utc, dut1, xp, yp, r, v, ...)
 *   once per granule      nav_interpolate_hermite(table, ..., line times, ...)
 *                         (or nav_interpolate_lagrange on positions alone)
 *   once per scan line    nav_gd_orient / nav_geolocate_line with the state
 *                         rounded to float
 *
 * The table: ten TEME states 60 s apart of a sun-synchronous orbit about
 * 830 km up, from 2024-06-01 13:05:00 UTC, with UT1 - UTC and polar motion
 * of that day.  The program prints the Earth-fixed state of a few scan lines
 * by both methods, the largest distance between the two over a granule of
 * scan lines, and the nadir point of each printed line; it exits non-zero
 * when a call refuses the table or the methods disagree by more than a metre.
 */
#include <math.h>
#include <stdio.h>

#include "geonav.h"

#define ROWS 10
#define LINES 400

/* The instant of the first row as a two-part UTC Julian date (2024-06-01
 * 00:00 and the fraction of the day at 13:05:00). */
static const double kDay = 2460462.5;
static const double kFirstRowSeconds = 13.0 * 3600.0 + 5.0 * 60.0;
static const double kSecondsPerDay = 86400.0;

/* Earth orientation of the day: UT1 - UTC (s), polar motion (arc seconds). */
static const double kDut1 = -0.153;
static const double kXp = 0.1012;
static const double kYp = 0.4123;

/* Scan lines: one every 1.0 s from 13:06:07.25, 400 of them. */
static const double kFirstLine = 67.25;
static const double kLineInterval = 1.0;

struct Row {
    double t;    /* s after the first row */
    double r[3]; /* km, TEME */
    double v[3]; /* km/s, TEME */
};

static const struct Row kTable[ROWS] = {
    {0.0, {4382.120981, 1410.770484, -5543.309653}, {-4.744210016, -3.380383963, -4.613908958}},
    {60.0, {4089.270692, 1205.378988, -5809.341761}, {-5.014327088, -3.463801961, -4.250995693}},
    {120.0, {3780.786788, 995.379196, -6053.107786}, {-5.265165349, -3.533945548, -3.871943595}},
    {180.0, {3457.854465, 781.575490, -6273.682764}, {-5.495788439, -3.590559260, -3.478207933}},
    {240.0, {3121.712782, 564.786050, -6470.230623}, {-5.705337735, -3.633438764, -3.071295451}},
    {300.0, {2773.649924, 345.839773, -6642.007093}, {-5.893034906, -3.662431263, -2.652758684}},
    {360.0, {2414.998311, 125.573173, -6788.362290}, {-6.058184169, -3.677435729, -2.224190218}},
    {420.0, {2047.129591, -95.172726, -6908.742942}, {-6.200174267, -3.678402980, -1.787216952}},
    {480.0, {1671.449509, -315.555504, -7002.694280}, {-6.318480173, -3.665335606, -1.343494341}},
    {540.0, {1289.392692, -534.734440, -7069.861576}, {-6.412664540, -3.638287764, -0.894700642}},
};

static double distance(const double a[3], const double b[3])
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return sqrt(dx * dx + dy * dy + dz * dz);
}

int main(void)
{
    double table_t[ROWS], pos[ROWS][3], vel[ROWS][3];
    for (int i = 0; i < ROWS; ++i) {
        const double fraction = (kFirstRowSeconds + kTable[i].t) / kSecondsPerDay;
        table_t[i] = kTable[i].t;
        nav_teme_to_ecef(kDay, fraction, kDut1, kXp, kYp, kTable[i].r, kTable[i].v, pos[i], vel[i]);
    }

    static double line_t[LINES], hermite_pos[LINES][3], hermite_vel[LINES][3];
    static double lagrange_pos[LINES][3], lagrange_vel[LINES][3];
    for (int k = 0; k < LINES; ++k) {
        line_t[k] = kFirstLine + kLineInterval * k;
    }
    const int hermite =
        nav_interpolate_hermite(table_t, (const double(*)[3])pos, (const double(*)[3])vel, ROWS,
                                line_t, LINES, hermite_pos, hermite_vel);
    const int lagrange = nav_interpolate_lagrange(table_t, (const double(*)[3])pos, ROWS, line_t,
                                                  LINES, lagrange_pos, lagrange_vel);
    if (hermite != NAV_TABLE_OK || lagrange != NAV_TABLE_OK) {
        fprintf(stderr, "state_table: the table was refused (Hermite %d, Lagrange %d)\n", hermite,
                lagrange);
        return 1;
    }

    /* A line past the table's end is refused and nothing is written. */
    const double late = table_t[ROWS - 1] + 0.5;
    double untouched[1][3] = {{0.0, 0.0, 0.0}};
    const int refused = nav_interpolate_hermite(
        table_t, (const double(*)[3])pos, (const double(*)[3])vel, ROWS, &late, 1, untouched, NULL);

    printf("line  t (s)     x (km)        y (km)        z (km)      vx (km/s)  vy (km/s)  "
           "vz (km/s)  nadir lon    lat\n");
    double worst = 0.0;
    for (int k = 0; k < LINES; ++k) {
        const double d = distance(hermite_pos[k], lagrange_pos[k]);
        worst = d > worst ? d : worst;
        if (k % 100 != 0) {
            continue;
        }
        /* The state as nav_gd_orient takes it: rounded to float once. */
        float p[3], v[3];
        for (int c = 0; c < 3; ++c) {
            p[c] = (float)hermite_pos[k][c];
            v[c] = (float)hermite_vel[k][c];
        }
        const float sun[3] = {1.0f, 0.0f, 0.0f};
        const float angles[3] = {0.0f, 0.0f, 0.0f};
        const float scan = 0.0f;
        float view[1][3];
        nav_cross_track_views(&scan, 1, 0.0f, view);
        float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
        nav_geolocate_line(sun, p, v, angles, (const float(*)[3])view, 1, &lon, &lat, &solar_zenith,
                           &solar_azimuth, &sensor_zenith, &sensor_azimuth);
        printf("%4d %6.2f %13.6f %13.6f %13.6f %10.6f %10.6f %10.6f %10.5f %9.5f\n", k, line_t[k],
               hermite_pos[k][0], hermite_pos[k][1], hermite_pos[k][2], hermite_vel[k][0],
               hermite_vel[k][1], hermite_vel[k][2], lon, lat);
    }
    printf("Hermite and Lagrange differ by %.3f m at most over %d lines\n", worst * 1e3, LINES);
    printf("a line at t = %.1f s (past the table): status %d, output %s\n", late, refused,
           untouched[0][0] == 0.0 ? "untouched" : "WRITTEN");
    return worst < 1e-3 && refused == NAV_TABLE_OUTSIDE && untouched[0][0] == 0.0 ? 0 : 1;
}
