/*
 * geonav: navigation and solar-geometry routines for the ground processing of
 * Earth-observing satellite data.
 *
 * One public header for C99, C++17 and (through the trailing-underscore twins)
 * Fortran callers.  Conventions used throughout:
 *
 *   - Angles are in degrees (angular_distance alone returns radians), distances
 *     in km, velocities in km/s.  Zenith angles are measured from the local
 *     vertical; azimuths clockwise from north, east positive.
 *   - Earth-fixed frame: Cartesian, centred on the Earth and turning with it;
 *     x toward longitude 0 on the equator, y toward 90 deg east, z toward the
 *     north pole.  The solar routines take z toward the true pole of date and
 *     apply no polar motion.
 *   - Row-pointer matrix: float *m[3], three pointers to three-float rows;
 *     element (i, j) is m[i][j].
 *   - Flat matrix: nine consecutive floats; in row order (i, j) is at 3i + j,
 *     in column order (Fortran) at i + 3j.
 *   - Orientation matrix M: row i is sensor axis i in Earth-fixed components,
 *     so M takes Earth-fixed vectors into the sensor frame.
 *   - A name ending in an underscore is a by-reference twin for Fortran:
 *     every argument by address, no hidden length arguments.
 *   - No routine checks its arguments or reports an error; degenerate geometry
 *     gives NaN or infinite outputs.  Outputs must not overlap inputs, except
 *     for matmpy_ and filenv_.
 *
 * Threading: every routine is reentrant except the users of the nutation
 * cache (nutime, dpsi, eps): getUnitInertialSunVector, sun2000,
 * getUnitRotatingSunVector, l_sun_, gha2000, gha2000_ and sunangs_.  The cache
 * has no lock; a program that calls these from several threads must serialize
 * those calls itself (one mutex around each call is enough).  Their reentrant
 * variants (sun2000_r, gha2000_r, l_sun_r, sunangs_r, sunangs_points and the
 * template overloads taking a geonav_nutation) need no lock as long as no
 * cache object is used by two threads at once: give each thread its own
 * cache, or each call its own.  The whole-line and many-point calls
 * (nav_geolocate_line, nav_geolocate_granule, get_zenaz_points,
 * nav_view_meets_earth, nav_inside_earth) are reentrant.  cdata_ writes
 * the shared gconst_ block: call it before starting threads, or under the
 * same kind of lock, since concurrent calls race although they store the same
 * values.  filenv reads the environment without a lock: do not change the
 * environment while another thread expands a path.
 */
#ifndef GEONAV_H
#define GEONAV_H

#include <stddef.h>
#include <gsl/gsl_matrix_double.h>

#ifdef __cplusplus
#include <string>
#endif

#if defined(__GNUC__)
#define GEONAV_API __attribute__((visibility("default")))
#else
#define GEONAV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Earth model and spacecraft state vectors                                  */
/* ------------------------------------------------------------------------ */

/* The constants block, laid out as the Fortran COMMON /gconst/ of seven
 * REAL*8.  All zero until cdata_ runs; nothing in the library reads it. */
typedef struct geonav_gconst {
    double pi;            /* 3.141592653589793 */
    double deg_per_rad;   /* 57.29577951308232 */
    double eq_radius;     /* equatorial radius, 6378.137 km */
    double mean_radius;   /* mean radius, 6371.0 km */
    double flattening;    /* 1/298.257 */
    double axis_ratio_sq; /* (1 - f)^2 */
    double rotation_rate; /* Earth rotation rate, 7.29211585494e-05 rad/s */
} geonav_gconst;

extern GEONAV_API geonav_gconst gconst_;

/* Fills gconst_ with the Earth model's constants; may be called any number
 * of times, each call writes the same values. */
GEONAV_API void cdata_(void);

/* Geodetic to Earth-fixed position.
 *   pos  out: Earth-fixed x, y, z, km
 *   lat  geodetic latitude, degrees north (+-90 accepted)
 *   lon  longitude, degrees east
 *   alt  height above the ellipsoid along its normal, km */
GEONAV_API void nav_get_pos(float pos[3], float lat, float lon, float alt);

/* Unit direction of motion from a latitude, a longitude and their rates.
 *   vel   out: unit vector, Earth-fixed, dimensionless
 *   lat   geodetic latitude, degrees north
 *   dlat  rate of change of latitude, any unit (only dlon/dlat matters)
 *   lon   longitude, degrees east
 *   dlon  rate of change of longitude, same unit as dlat */
GEONAV_API void nav_get_vel(float vel[3], float lat, float dlat, float lon, float dlon);

/* ------------------------------------------------------------------------ */
/* Attitude matrix, ellipsoid coefficients, sample geolocation               */
/* ------------------------------------------------------------------------ */

/* Transpose of a row-pointer matrix: mat_t[j][i] = mat[i][j].  The two must
 * not share rows. */
GEONAV_API void transpose(float *const mat[3], float *const mat_t[3]);

/* Attitude matrix A from three angles (degrees) about x, y and z; its rows
 * are the sensor axes in orbit-frame components.  mat: out, row-pointer. */
GEONAV_API void euler(const float angles[3], float *const mat[3]);

/* Orientation matrix M and the ten ellipsoid coefficients for one spacecraft
 * state and attitude; call once per scan line.
 *   pos         spacecraft position, km, Earth-fixed
 *   vel         spacecraft velocity, km/s, Earth-fixed
 *   angles      attitude angles, degrees, about x, y, z
 *   orient_mat  out: M, row-pointer matrix (rows: sensor axes, Earth-fixed)
 *   coef        out: ten ellipsoid coefficients for nav_get_geonav */
GEONAV_API void nav_gd_orient(const float pos[3], const float vel[3], const float angles[3],
                              float *const orient_mat[3], float coef[10]);

/* Geolocates one sample: the first crossing of its line of sight with the
 * ellipsoid, and the angles there.
 *   sun         direction toward the Sun, Earth-fixed (length ignored)
 *   pos         spacecraft position, km, Earth-fixed (as given to nav_gd_orient)
 *   view        view direction in the sensor frame (any non-zero length)
 *   coef        coefficients from nav_gd_orient or ocorient_
 *   orient_mat  M from nav_gd_orient, row-pointer; not modified
 *   lon, lat    out: geodetic longitude (-180..180) and latitude, degrees
 *   solar_zenith, solar_azimuth    out: degrees; azimuth -180..180
 *   sensor_zenith, sensor_azimuth  out: degrees; azimuth -180..180, and 0
 *                                  when the sensor zenith is 0.02 or less
 * A line of sight that misses the Earth gives NaN angles and a 0 azimuth. */
GEONAV_API void nav_get_geonav(const float sun[3], const float pos[3], const float view[3],
                               const float coef[10], float *const orient_mat[3], float *lon,
                               float *lat, float *solar_zenith, float *solar_azimuth,
                               float *sensor_zenith, float *sensor_azimuth);

/* Viewing zenith and azimuth of the spacecraft seen from a ground point on
 * the ellipsoid.
 *   pos      spacecraft position, km, Earth-fixed
 *   lon      ground point longitude, degrees east
 *   lat      ground point geodetic latitude, degrees north
 *   zenith   out: degrees, 0..180
 *   azimuth  out: degrees clockwise from north, 0..360; 0 when zenith <= 0.05 */
GEONAV_API void get_zenaz(const float pos[3], float lon, float lat, float *zenith, float *azimuth);

/* For a row of n samples, the angle (degrees, -90..270) by which the plane
 * through the line of sight and a reference vector is turned about the line
 * of sight against the vertical plane.
 *   lon, lat          ground points, degrees east / north (n each)
 *   zenith, azimuth   viewing angles there, degrees (n each)
 *   reference         reference vector, Earth-fixed (direction only)
 *   n                 number of samples; nothing is read or written if n <= 0
 *   alpha             out: n angles, degrees */
GEONAV_API void compute_alpha(const float lon[], const float lat[], const float zenith[],
                              const float azimuth[], const double reference[3], int n,
                              float alpha[]);

/* ------------------------------------------------------------------------ */
/* Whole-line and many-point calls                                           */
/* ------------------------------------------------------------------------ */

/**
 * Geolocates a whole scan line: nav_gd_orient once, then nav_get_geonav for
 * each sample, with bit-identical results.  Allocates nothing.
 * \param[in]  sun     direction toward the Sun, Earth-fixed (length ignored)
 * \param[in]  pos     spacecraft position, km, Earth-fixed
 * \param[in]  vel     spacecraft velocity, km/s, Earth-fixed
 * \param[in]  angles  attitude angles, degrees, about x, y, z
 * \param[in]  view    n view directions in the sensor frame, float[n][3]
 * \param[in]  n       number of samples; nothing is read or written if n <= 0
 * \param[out] lon, lat                        n geodetic longitudes and
 *                                             latitudes, degrees
 * \param[out] solar_zenith, solar_azimuth    n each, degrees (as nav_get_geonav)
 * \param[out] sensor_zenith, sensor_azimuth  n each, degrees (as nav_get_geonav)
 */
GEONAV_API void nav_geolocate_line(const float sun[3], const float pos[3], const float vel[3],
                                   const float angles[3], const float view[][3], int n,
                                   float lon[], float lat[], float solar_zenith[],
                                   float solar_azimuth[], float sensor_zenith[],
                                   float sensor_azimuth[]);

/**
 * Geolocates a granule of scan lines in one call: line i is
 * nav_geolocate_line of sun[i], pos[i], vel[i], angles[i] and the views from
 * view[i * samples], written from index i * samples of each output, so the
 * results are bit-identical to the line call.  No state is shared between
 * lines and the library starts no threads: to use several, give each of the
 * caller's threads its own block of lines (every pointer advanced to the
 * block's first line); the bits do not depend on the split.
 * \param[in]  sun     lines Sun directions, Earth-fixed, float[lines][3]
 * \param[in]  pos     lines spacecraft positions, km, Earth-fixed, float[lines][3]
 * \param[in]  vel     lines spacecraft velocities, km/s, Earth-fixed, float[lines][3]
 * \param[in]  angles  lines attitude angle triples, degrees, float[lines][3]
 * \param[in]  view    lines * samples view directions, sensor frame, line by line
 * \param[in]  lines, samples  granule size; nothing is done if either is <= 0
 * \param[out] lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth
 *                     lines * samples each, degrees, line by line
 */
GEONAV_API void nav_geolocate_granule(const float sun[][3], const float pos[][3],
                                      const float vel[][3], const float angles[][3],
                                      const float view[][3], int lines, int samples,
                                      float lon[], float lat[], float solar_zenith[],
                                      float solar_azimuth[], float sensor_zenith[],
                                      float sensor_azimuth[]);

/**
 * Viewing zenith and azimuth of the spacecraft at n ground points; each
 * point's pair is bit-identical to get_zenaz there.  Allocates nothing.
 * \param[in]  pos      spacecraft position, km, Earth-fixed
 * \param[in]  lon      n ground point longitudes, degrees east
 * \param[in]  lat      n ground point geodetic latitudes, degrees north
 * \param[in]  n        number of points; nothing is read or written if n <= 0
 * \param[out] zenith   n zenith angles, degrees, 0..180
 * \param[out] azimuth  n azimuths, degrees, 0..360; 0 where zenith <= 0.05
 */
GEONAV_API void get_zenaz_points(const float pos[3], const float lon[], const float lat[], int n,
                                 float zenith[], float azimuth[]);

/**
 * Whether a line of sight meets the ellipsoid in front of the sensor.
 * \param[in] coef  ten ellipsoid coefficients from nav_gd_orient or ocorient_
 * \param[in] view  view direction in the sensor frame
 * \return 1 when the line meets the Earth at a positive distance; 0 when it
 *         misses, when both crossings lie behind the spacecraft (a space-view
 *         sample), or for a zero or non-finite view
 */
GEONAV_API int nav_view_meets_earth(const float coef[10], const float view[3]);

/**
 * Whether an Earth-fixed position lies strictly inside the ellipsoid.
 * \param[in] pos  position, km, Earth-fixed
 * \return 1 inside, 0 on or outside (or NaN); the same as coef[9] < 0 for
 *         the coefficients of nav_gd_orient at this position
 */
GEONAV_API int nav_inside_earth(const float pos[3]);

/* ------------------------------------------------------------------------ */
/* Calendar and Julian day conversions                                       */
/* ------------------------------------------------------------------------ */

/* Julian day number of a date (2451545 for 2000-01-01).  jd(year, 1, doy)
 * gives the day number of day doy of the year.  Gregorian from 1900-03-01
 * through 2100-02-28. */
GEONAV_API int jd(int year, int month, int day);

/* Julian date (day begins at .5) of a packed date and time:
 * date_time[0] = yyyymmdd, date_time[1] = hhmmss.fff.  1901 through 2100-02-28. */
GEONAV_API double julian(const double date_time[2]);

/* Julian day number to year and day of year (1900 through 2100). */
GEONAV_API void jdate(int jday, int *year, int *doy);

/* Julian day number to year, month and day of month (years 1 through 9999). */
GEONAV_API void jddate(int jday, int *year, int *month, int *day);

/* Civil date and time to a day-number date: jd(year, month, day) plus the
 * fraction of the day since midnight (2000-01-01 00:00 is 2451545.0).
 *   sec  seconds of the minute;  dn  out: the day-number date */
GEONAV_API void ymdhms2jul(int year, int month, int day, int hour, int minute, double sec,
                           double *dn);

/* By-reference twins of the five above, for Fortran. */
GEONAV_API int jd_(const int *year, const int *month, const int *day);
GEONAV_API void julian_(const double date_time[2], double *julian_date);
GEONAV_API void jdate_(const int *jday, int *year, int *doy);
GEONAV_API void jddate_(const int *jday, int *year, int *month, int *day);
GEONAV_API void ymdhms2jul_(const int *year, const int *month, const int *day, const int *hour,
                            const int *minute, const double *sec, double *dn);

/* ------------------------------------------------------------------------ */
/* Solar ephemeris                                                           */
/* ------------------------------------------------------------------------ */

/* The nutation cache, shared by every Sun and hour-angle routine: the day
 * key last computed (-9999 until the first refill) and the nutation in
 * longitude and the true obliquity of that refill, degrees.  Not locked. */
extern GEONAV_API int nutime;
extern GEONAV_API double dpsi;
extern GEONAV_API double eps;

/* Mean elements at t days from JD 2451545.0, each degrees in (-360, 360)
 * with the sign of the unreduced value: Sun's mean longitude and anomaly,
 * Moon's mean longitude, longitude of the Moon's ascending node. */
GEONAV_API void ephparms(double t, double *sun_longitude, double *sun_anomaly,
                         double *moon_longitude, double *node_longitude);

/* Nutation in longitude and true obliquity of the ecliptic, degrees, at t
 * days from JD 2451545.0, from the mean elements of ephparms (degrees). */
GEONAV_API void nutate(double t, double sun_longitude, double sun_anomaly,
                       double moon_longitude, double node_longitude,
                       double *nutation_longitude, double *obliquity);

/* Unit Sun vector in the true equator and equinox of date, and the Earth-Sun
 * distance (AU), for a year, day of year and UT seconds of day.  Identical to
 * getUnitInertialSunVector<float>.  Uses the nutation cache. */
GEONAV_API void sun2000(int year, int day, double sec, float sun[3], float *distance);

/* Earth-Sun distance, AU, for a year, day of year and UT milliseconds of day. */
GEONAV_API double esdist_(const int *year, const int *day, const int *msec);

/* Greenwich hour angle of the true equinox of date, degrees 0..360, for a
 * year and a fractional day of year (1.5 is noon on 1 January, UT).  Uses the
 * nutation cache. */
GEONAV_API void gha2000(int year, double day, double *gha);
GEONAV_API void gha2000_(const int *year, const double *day, double *gha);

/* Earth-fixed unit Sun vector and Earth-Sun distance (AU), for a year, day of
 * year and UT seconds of day; the float instantiation of
 * getUnitRotatingSunVector.  Uses the nutation cache. */
GEONAV_API void l_sun_(const int *year, const int *day, const double *sec, float sun[3],
                       float *distance);

/* Solar zenith (0..180) and azimuth (0..360, 0 when zenith <= 0.05), degrees,
 * at a ground point (longitude east, latitude north, degrees) for a year, day
 * of year and UT hours of day.  Uses the nutation cache. */
GEONAV_API void sunangs_(const int *year, const int *day, const float *hours, const float *lon,
                         const float *lat, float *zenith, float *azimuth);

/* ------------------------------------------------------------------------ */
/* Caller-owned nutation cache                                               */
/* ------------------------------------------------------------------------ */

/**
 * A nutation cache owned by the caller, for the reentrant solar routines
 * (the *_r names and the template overloads taking a cache).  With the same
 * sequence of calls, a cache object and the exported nutime, dpsi and eps
 * give bit-identical outputs and hold the same values afterwards.
 */
typedef struct geonav_nutation {
    int day_key;  /**< day key of the cached nutation (as nutime); -9999 while empty */
    double dpsi;  /**< nutation in longitude, degrees (as dpsi) */
    double eps;   /**< true obliquity of the ecliptic, degrees (as eps) */
    int empty;    /**< non-zero until the first refill */
} geonav_nutation;

/** Static initialiser of an empty cache, the state geonav_nutation_init gives. */
#define GEONAV_NUTATION_INIT { -9999, 0.0, 0.0, 1 }

/**
 * Puts a cache into the empty state.
 * \param[out] cache  the cache
 */
GEONAV_API void geonav_nutation_init(geonav_nutation *cache);

/**
 * Reads a cache's state; any output pointer may be NULL.
 * \param[in]  cache    the cache
 * \param[out] day_key  day key of the cached values, -9999 while empty
 * \param[out] dpsi     nutation in longitude, degrees
 * \param[out] eps      true obliquity of the ecliptic, degrees
 * \param[out] empty    non-zero until the first refill
 */
GEONAV_API void geonav_nutation_get(const geonav_nutation *cache, int *day_key, double *dpsi,
                                    double *eps, int *empty);

/**
 * sun2000 with a caller-owned cache.
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year, day, sec  four-digit year, day of year, UT seconds of day
 * \param[out]    sun       unit Sun vector, true equator and equinox of date
 * \param[out]    distance  Earth-Sun distance, AU
 */
GEONAV_API void sun2000_r(geonav_nutation *cache, int year, int day, double sec, float sun[3],
                          float *distance);

/**
 * gha2000 with a caller-owned cache.
 * \param[in,out] cache  nutation cache, read and perhaps refilled
 * \param[in]     year   four-digit year
 * \param[in]     day    fractional day of year (1.5 is noon on 1 January, UT)
 * \param[out]    gha    Greenwich hour angle of the true equinox, degrees 0..360
 */
GEONAV_API void gha2000_r(geonav_nutation *cache, int year, double day, double *gha);

/**
 * l_sun_ with a caller-owned cache and its time by value.
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year, day, sec  four-digit year, day of year, UT seconds of day
 * \param[out]    sun       unit Sun vector, Earth-fixed
 * \param[out]    distance  Earth-Sun distance, AU
 */
GEONAV_API void l_sun_r(geonav_nutation *cache, int year, int day, double sec, float sun[3],
                        float *distance);

/**
 * sunangs_ with a caller-owned cache and its arguments by value.
 * \param[in,out] cache    nutation cache, read and perhaps refilled
 * \param[in]     year, day, hours  four-digit year, day of year, UT hours of day
 * \param[in]     lon, lat  ground point, degrees east and north
 * \param[out]    zenith   solar zenith, degrees, 0..180
 * \param[out]    azimuth  solar azimuth, degrees, 0..360; 0 when zenith <= 0.05
 */
GEONAV_API void sunangs_r(geonav_nutation *cache, int year, int day, float hours, float lon,
                          float lat, float *zenith, float *azimuth);

/**
 * Solar zenith and azimuth at n ground points for one instant: the Sun is
 * computed once, and each point's pair is bit-identical to sunangs_r there
 * from the cache as it was on entry.
 * \param[in,out] cache    nutation cache, read and perhaps refilled (untouched if n <= 0)
 * \param[in]     year, day, hours  four-digit year, day of year, UT hours of day
 * \param[in]     lon, lat  n longitudes east and n latitudes north, degrees
 * \param[in]     n        number of points; nothing is read or written if n <= 0
 * \param[out]    zenith   n solar zeniths, degrees
 * \param[out]    azimuth  n solar azimuths, degrees
 */
GEONAV_API void sunangs_points(geonav_nutation *cache, int year, int day, float hours,
                               const float lon[], const float lat[], int n, float zenith[],
                               float azimuth[]);

/* ------------------------------------------------------------------------ */
/* Flat-matrix orientation                                                   */
/* ------------------------------------------------------------------------ */

/* mat_t = transpose of the flat matrix mat (must not overlap). */
GEONAV_API void transpose3d(const float mat[9], float mat_t[9]);

/* vc = va x vb in single precision; returns 0.  vc must not overlap. */
GEONAV_API int crossp_(const float va[3], const float vb[3], float vc[3]);

/* m3 = m1 * m2, flat matrices in row order, single precision (m3 must not
 * overlap an input). */
GEONAV_API void matmpy(const float m1[9], const float m2[9], float m3[9]);

/* m3 = m1 * m2, flat matrices in column order (Fortran: C = MATMUL(A, B));
 * m3 may be the same array as m1 or m2. */
GEONAV_API void matmpy_(const float m1[9], const float m2[9], float m3[9]);

/* Attitude matrix from three angles (degrees, about x, y, z), flat, row
 * order, single precision. */
GEONAV_API void oceuler(const float angles[3], float mat[9]);

/* Orientation matrix and ellipsoid coefficients for column-order callers.
 *   pos, vel    spacecraft position (km) and velocity (km/s), Earth-fixed
 *   angles      attitude angles, degrees
 *   orient_mat  out: M, flat, column order (Fortran orient_mat(i, j) = M(i, j))
 *   coef        out: ten ellipsoid coefficients, as nav_gd_orient writes them */
GEONAV_API void ocorient_(const float pos[3], const float vel[3], const float angles[3],
                          float orient_mat[9], float coef[10]);

/* ------------------------------------------------------------------------ */
/* Scalar and vector utilities                                               */
/* ------------------------------------------------------------------------ */

GEONAV_API double deg2rad(double degrees);
GEONAV_API double rad2deg(double radians);

/* Great-circle angle, radians 0..pi, between two points given by latitude
 * and longitude in degrees (spherical law of cosines). */
GEONAV_API double angular_distance(double lat1, double lon1, double lat2, double lon2);

/* Sum of v[i]^2, its square root, and the sum of a[i]*b[i], for i < n,
 * summed in index order. */
GEONAV_API double square(const double *v, size_t n);
GEONAV_API double norm(const double *v, size_t n);
GEONAV_API double dot(const double *a, const double *b, size_t n);

/* Truncating remainder a - k*b, k = a/b truncated to a 32-bit int; has the
 * sign of a.  Requires b != 0 and |a/b| < 2^31. */
GEONAV_API double dmod(double a, double b);

/* ------------------------------------------------------------------------ */
/* Direction-cosine matrices                                                 */
/* ------------------------------------------------------------------------ */

/* Rotation matrix of a quaternion (q0, q1, q2 vector part, q3 scalar), not
 * normalised, into elements (0..2, 0..2) of the caller's matrix. */
GEONAV_API void convertQuatToCosineMatrix(const double quat[4], gsl_matrix *dcm);

/* dcm = Rx * Ry * Rz for three angles (degrees) about x, y and z; dcm is a
 * caller-owned 3x3 matrix, overwritten. */
GEONAV_API void computeEulerSequence(const float angles[3], gsl_matrix *dcm);

/* ------------------------------------------------------------------------ */
/* Path expansion                                                            */
/* ------------------------------------------------------------------------ */

/* filenv for NUL-terminated character arrays.  output may be the same buffer
 * as input; the caller must size it for the whole expanded path and its NUL
 * (no length is passed or checked).  A null input throws std::logic_error
 * from the string constructor and leaves output untouched. */
GEONAV_API void filenv_(const char *input, char *output);

/**
 * filenv into a buffer of known size, for callers that cannot size it for
 * every expansion.
 * \param[in]  input     NUL-terminated path (may be the output buffer: it is
 *                       copied before anything is written)
 * \param[out] output    the caller's buffer of `capacity` bytes: the expanded
 *                       path and its NUL when it fits; an empty string (one
 *                       NUL) when it does not, never a cut path, which could
 *                       name another file; untouched when capacity <= 0 (it
 *                       may then be NULL) or on failure
 * \param[in]  capacity  size of output in bytes, NUL included
 * \return the length of the whole expansion without its NUL: it fitted when
 *         the value is below capacity, and did not when it is capacity or more
 *         (call again with at least value + 1 bytes); -1 for a null input or
 *         when the standard library fails (memory, or an expansion longer than
 *         INT_MAX).  No byte is written at output[capacity] or beyond, and no
 *         exception leaves the call.
 */
GEONAV_API int filenv_bounded(const char *input, char *output, int capacity);

/**
 * The Fortran module's filenv: filenv between two character variables whose
 * lengths come from the caller's declarations (the Fortran module binds
 * CHARACTER(LEN=*) arguments to it; C callers use filenv_bounded).
 * \param[in]  input   C descriptor of a CHARACTER(LEN=*) scalar: the path is its
 *                     text up to the first NUL, or, without one, the whole
 *                     variable less its trailing blanks; nothing past its
 *                     length is read
 * \param[out] output  C descriptor of a CHARACTER(LEN=*) scalar: the expanded
 *                     path padded with blanks when it fits, all blanks when it
 *                     does not (or on failure); nothing past its length is
 *                     written.  It may be the input variable.
 * \param[out] length  if not NULL: the length of the whole expansion (more than
 *                     LEN(output) when it did not fit), or -1 on failure
 */
GEONAV_API void filenv_fortran(const void *input, void *output, int *length);

#ifdef __cplusplus
} /* extern "C" */

/* Unit Sun vector in the true equator and equinox of date, and the Earth-Sun
 * distance (AU), for a year, day of year and UT seconds of day; exported for
 * T = float and T = double.  Uses the nutation cache. */
template <typename T>
GEONAV_API void getUnitInertialSunVector(int year, int day, double sec, T *sun, T &distance);

/* Earth-fixed unit Sun vector and Earth-Sun distance (AU), for a year, day of
 * year and UT seconds of day; exported for T = float and T = double.  Uses the
 * nutation cache. */
template <typename T>
GEONAV_API void getUnitRotatingSunVector(int &year, int &day, double &sec, T *sun, T &distance);

/**
 * getUnitInertialSunVector with a caller-owned nutation cache; exported for
 * T = float and T = double.
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year, day, sec  four-digit year, day of year, UT seconds of day
 * \param[out]    sun       unit Sun vector, true equator and equinox of date
 * \param[out]    distance  Earth-Sun distance, AU
 */
template <typename T>
GEONAV_API void getUnitInertialSunVector(geonav_nutation &cache, int year, int day, double sec,
                                         T *sun, T &distance);

/**
 * getUnitRotatingSunVector with a caller-owned nutation cache and its time by
 * value; exported for T = float and T = double.
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year, day, sec  four-digit year, day of year, UT seconds of day
 * \param[out]    sun       unit Sun vector, Earth-fixed
 * \param[out]    distance  Earth-Sun distance, AU
 */
template <typename T>
GEONAV_API void getUnitRotatingSunVector(geonav_nutation &cache, int year, int day, double sec,
                                         T *sun, T &distance);

extern template GEONAV_API void getUnitInertialSunVector<float>(geonav_nutation &, int, int,
                                                                double, float *, float &);
extern template GEONAV_API void getUnitInertialSunVector<double>(geonav_nutation &, int, int,
                                                                 double, double *, double &);
extern template GEONAV_API void getUnitRotatingSunVector<float>(geonav_nutation &, int, int,
                                                                double, float *, float &);
extern template GEONAV_API void getUnitRotatingSunVector<double>(geonav_nutation &, int, int,
                                                                 double, double *, double &);

extern template GEONAV_API void getUnitInertialSunVector<float>(int, int, double, float *, float &);
extern template GEONAV_API void getUnitInertialSunVector<double>(int, int, double, double *,
                                                                 double &);
extern template GEONAV_API void getUnitRotatingSunVector<float>(int &, int &, double &, float *,
                                                                float &);
extern template GEONAV_API void getUnitRotatingSunVector<double>(int &, int &, double &, double *,
                                                                 double &);

/* Expands environment-variable references in a path.  The path is split at
 * every "/"; a component holding "$NAME" (NAME one or more word characters)
 * is replaced whole by the value of NAME, with no separator in front; every
 * other component is appended as "/" + component.  So "$ROOT/a" gives
 * "<value of ROOT>/a", "/usr/x" gives "//usr/x" and "a/b" gives "/a/b".
 * With two references in a component the last one counts.  A reference to a
 * variable that is not set keeps the component as written ("$NOPE/x" stays
 * "$NOPE/x"), so an open of the result fails on a name that shows what was
 * missing.  Errors of the standard library (memory, length) pass through. */
GEONAV_API std::string filenv(const std::string &path);
#endif

#endif /* GEONAV_H */
