/* Geolocates a scan from an inertial ephemeris and attitude quaternions.
 *
 * The inputs as a mission hands them out: a precise orbit in the GCRS
 * (GCRF), time-tagged positions and velocities every 10 s, and star-tracker
 * attitude as GCRS-to-body quaternions (scalar first) every second, with the
 * Earth orientation of the day.  The call pattern:
 *
 *   once per granule   nav_interpolate_hermite(ephemeris, line times)
 *                      (in the inertial frame, where the orbit is smooth)
 *                      nav_frame_rotations(GCRS, line times, EOP)
 *                      nav_attitude_slerp(quaternions, line times)
 *   once per line      nav_frame_apply: the Earth-fixed state, with the
 *                      velocity relative to the turning Earth
 *                      nav_quaternion_orient: the orientation matrix and
 *                      ellipsoid coefficients nav_gd_orient would give
 *   once per sample    nav_view_meets_earth, nav_get_geonav
 *
 * The scene: a circular orbit 705 km up at 98.2 degrees, the body flying in
 * its orbit frame (x along the flight, z toward nadir) rolled by 0.5 degree,
 * ten scan lines a second apart from 2024-06-01 13:06:07.25 UTC, 51 samples
 * from -55 to +55 degrees.  It prints the ground point and sensor zenith of
 * three samples of three lines, and exits non-zero when a call refuses its
 * input.  examples/inertial_scan.py does the same through the Python package.
 */
#include <math.h>
#include <stdio.h>

#include "geonav.h"

#define ROWS 13
#define ATTITUDE_ROWS 21
#define LINES 10
#define SAMPLES 51

static const double kPi = 3.14159265358979323846;
static const double kSecondsPerDay = 86400.0;

/* The first ephemeris row, 2024-06-01 13:06:00 UTC, as a two-part Julian date. */
static const double kDay = 2460462.5;
static const double kFirstRowSeconds = 13.0 * 3600.0 + 6.0 * 60.0;

/* The Earth orientation of the day (IERS Bulletin A): UT1 - UTC, s; polar
 * motion and the celestial pole offsets, arc seconds. */
static const geonav_eop kEop = {-0.0153, 0.1012, 0.4123, 0.00012, -0.00008};

/* The orbit: radius, km; inclination, node and argument of latitude at the
 * first row, radians. */
static const double kRadius = 6378.137 + 705.0;
static const double kInclination = 98.2 * 3.14159265358979323846 / 180.0;
static const double kNode = 1.1;
static const double kFirstLatitude = 0.3;
static const double kRollDegrees = 0.5;

/* GCRS state of the circular orbit t seconds after the first row. */
static void orbit_state(double t, double r[3], double v[3])
{
    const double n = sqrt(398600.4418 / (kRadius * kRadius * kRadius));
    const double u = kFirstLatitude + n * t;
    const double ci = cos(kInclination), si = sin(kInclination);
    const double cn = cos(kNode), sn = sin(kNode);
    r[0] = kRadius * (cn * cos(u) - sn * sin(u) * ci);
    r[1] = kRadius * (sn * cos(u) + cn * sin(u) * ci);
    r[2] = kRadius * sin(u) * si;
    v[0] = kRadius * n * (-cn * sin(u) - sn * cos(u) * ci);
    v[1] = kRadius * n * (-sn * sin(u) + cn * cos(u) * ci);
    v[2] = kRadius * n * cos(u) * si;
}

static void unit(double a[3])
{
    const double norm = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int i = 0; i < 3; ++i) a[i] /= norm;
}

static void cross(const double a[3], const double b[3], double c[3])
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

/* The unit quaternion (w, x, y, z) of the rotation whose matrix is m. */
static void quaternion_of(const double m[3][3], double q[4])
{
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0) {
        const double s = 2.0 * sqrt(1.0 + trace);
        q[0] = s / 4.0;
        q[1] = (m[2][1] - m[1][2]) / s;
        q[2] = (m[0][2] - m[2][0]) / s;
        q[3] = (m[1][0] - m[0][1]) / s;
        return;
    }
    int i = 0;
    if (m[1][1] > m[i][i]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double s = 2.0 * sqrt(1.0 + m[i][i] - m[j][j] - m[k][k]);
    q[0] = (m[k][j] - m[j][k]) / s;
    q[1 + i] = s / 4.0;
    q[1 + j] = (m[j][i] + m[i][j]) / s;
    q[1 + k] = (m[k][i] + m[i][k]) / s;
}

/* The star tracker's quaternion t seconds after the first row: GCRS to body,
 * the body being the orbit frame of the GCRS state (x along the velocity's
 * part normal to the nadir, z toward the Earth's centre) rolled about x.  The
 * columns of R(q) are the body axes in GCRS components. */
static void tracker_quaternion(double t, double q[4])
{
    double r[3], v[3], x[3], y[3], z[3];
    orbit_state(t, r, v);
    for (int i = 0; i < 3; ++i) z[i] = -r[i];
    unit(z);
    cross(z, v, y);
    unit(y);
    cross(y, z, x);
    const double roll = kRollDegrees * kPi / 180.0;
    const double c = cos(roll), s = sin(roll);
    double m[3][3];
    for (int i = 0; i < 3; ++i) {
        m[i][0] = x[i];
        m[i][1] = c * y[i] + s * z[i];
        m[i][2] = -s * y[i] + c * z[i];
    }
    quaternion_of(m, q);
}

int main(void)
{
    /* The inputs: the ephemeris and the attitude table. */
    double row_t[ROWS], row_r[ROWS][3], row_v[ROWS][3];
    for (int k = 0; k < ROWS; ++k) {
        row_t[k] = 10.0 * k;
        orbit_state(row_t[k], row_r[k], row_v[k]);
    }
    double attitude_t[ATTITUDE_ROWS], attitude_q[ATTITUDE_ROWS][4];
    for (int k = 0; k < ATTITUDE_ROWS; ++k) {
        attitude_t[k] = 1.0 * k;
        tracker_quaternion(attitude_t[k], attitude_q[k]);
    }

    /* The scan lines' times, states and attitudes, once per granule. */
    double line_t[LINES], utc_a[LINES], utc_b[LINES];
    geonav_eop eop[LINES];
    for (int k = 0; k < LINES; ++k) {
        line_t[k] = 7.25 + 1.0 * k;
        utc_a[k] = kDay;
        utc_b[k] = (kFirstRowSeconds + line_t[k]) / kSecondsPerDay;
        eop[k] = kEop;
    }
    double r[LINES][3], v[LINES][3], q[LINES][4];
    geonav_frame_rotation rot[LINES];
    if (nav_interpolate_hermite(row_t, row_r, row_v, ROWS, line_t, LINES, r, v) != NAV_TABLE_OK ||
        nav_frame_rotations(NAV_FRAME_GCRS, utc_a, utc_b, eop, LINES, rot) < 0 ||
        nav_attitude_slerp(attitude_t, attitude_q, ATTITUDE_ROWS, line_t, LINES, q) !=
            NAV_ATTITUDE_OK) {
        fprintf(stderr, "inertial_scan: a table was refused\n");
        return 1;
    }

    float scan[SAMPLES], views[SAMPLES][3];
    for (int j = 0; j < SAMPLES; ++j) scan[j] = (float)(-55.0 + 110.0 * j / (SAMPLES - 1));
    nav_cross_track_views(scan, SAMPLES, 0.0f, views);
    const float sun[3] = {0.3f, 0.9f, 0.3f};

    printf("line sample lon lat sensor_zenith\n");
    for (int k = 0; k < LINES; k += 4) {
        double r_itrs[3], v_itrs[3];
        nav_frame_apply(&rot[k], r[k], v[k], r_itrs, v_itrs);
        const float pos[3] = {(float)r_itrs[0], (float)r_itrs[1], (float)r_itrs[2]};
        const float vel[3] = {(float)v_itrs[0], (float)v_itrs[1], (float)v_itrs[2]};
        float matrix[3][3], coef[10];
        float *rows[3] = {matrix[0], matrix[1], matrix[2]};
        if (nav_quaternion_orient(q[k], NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY,
                                  NAV_FRAME_GCRS, &rot[k], NULL, pos, vel, rows,
                                  coef) != NAV_ATTITUDE_OK) {
            fprintf(stderr, "inertial_scan: line %d: the attitude was refused\n", k);
            return 1;
        }
        for (int j = 0; j < SAMPLES; j += 25) {
            if (nav_view_meets_earth(coef, views[j]) == 0) {
                printf("%4d %6d nan nan nan\n", k, j);
                continue;
            }
            float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
            nav_get_geonav(sun, pos, views[j], coef, rows, &lon, &lat, &solar_zenith,
                           &solar_azimuth, &sensor_zenith, &sensor_azimuth);
            printf("%4d %6d %.5f %.5f %.4f\n", k, j, lon, lat, sensor_zenith);
        }
    }
    return 0;
}
