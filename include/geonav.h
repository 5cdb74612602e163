/**
 * \file geonav.h
 * \brief geonav: navigation and solar-geometry routines for the ground
 * processing of Earth-observing satellite data.
 *
 * One public header for C99, C++17 and (through the trailing-underscore
 * twins and the `geonav` module) Fortran callers.  Each routine's contract is
 * written here once: what it computes, each argument with its unit, frame
 * and range, what it returns, and what non-finite or degenerate input does.
 * The conventions every routine shares are on the \ref conventions page; in
 * short:
 *
 *   - Angles are in degrees (angular_distance alone returns radians),
 *     distances in km, velocities in km/s, times in UT.  Zenith angles are
 *     measured from the local vertical; azimuths clockwise from north, east
 *     positive.
 *   - Earth-fixed frame: Cartesian, centred on the Earth and turning with
 *     it; x toward longitude 0 on the equator, y toward 90 degrees east, z
 *     toward the north pole.  The solar routines take z toward the true pole
 *     of date and apply no polar motion.
 *   - The Earth model is the ellipsoid of equatorial radius 6378.137 km and
 *     flattening 1/298.257.
 *   - Row-pointer matrix: `float *m[3]`, three pointers to three-float rows;
 *     element (i, j) is `m[i][j]`.
 *   - Flat matrix: nine consecutive floats; in row order (i, j) is at
 *     3i + j, in column order (Fortran) at i + 3j.
 *   - Orientation matrix M: row i is sensor axis i in Earth-fixed
 *     components, so M takes Earth-fixed vectors into the sensor frame.
 *   - A name ending in an underscore is a by-reference twin for Fortran:
 *     every argument by address, no hidden length arguments.
 *   - The solar, time, orientation and line-geolocation routines check
 *     no argument and report no error; degenerate geometry gives NaN or
 *     infinite outputs.  The routines that take tables, files or models
 *     to set up (the DEM grid, the frames and Earth orientation, the
 *     orbit from a TLE, the ancillary files, the swath) return a status,
 *     and each says which in its contract.  Outputs must not overlap
 *     inputs, except where a routine says otherwise (matmpy_, filenv_).
 *
 * Threading: every routine is reentrant except the users of the exported
 * nutation cache (nutime, dpsi, eps): getUnitInertialSunVector, sun2000,
 * getUnitRotatingSunVector, l_sun_, gha2000, gha2000_ and sunangs_.  That
 * cache has no lock; a program that calls these from several threads must
 * serialize those calls itself (one mutex around each call is enough for
 * safety; see \ref solar for why that is not enough for reproducible
 * results).  Their reentrant variants (sun2000_r, gha2000_r, l_sun_r,
 * sunangs_r, sunangs_points and the template overloads taking a
 * geonav_nutation) need no lock as long as no cache object is used by two
 * threads at once: give each thread its own cache, or each call its own.
 * The whole-line and many-point calls are reentrant.  cdata_ writes the
 * shared gconst_ block: call it before starting threads, or under the same
 * kind of lock, since concurrent calls race although they store the same
 * values.  filenv reads the environment without a lock: do not change the
 * environment while another thread expands a path.
 */
#ifndef GEONAV_H
#define GEONAV_H

#include <stddef.h>
#include <gsl/gsl_matrix_double.h>

#ifdef __cplusplus
#include <stdexcept>
#include <string>
#endif

/** \brief Marks a declaration as exported from libgeonav (default visibility
 * under GCC and Clang; empty elsewhere). */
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

/**
 * \defgroup earth Earth model and spacecraft state vectors
 * \brief The Earth model's constants for Fortran callers, and geodetic
 * positions and directions of motion in the Earth-fixed frame.
 *
 * The ellipsoid: equatorial radius re = 6378.137 km, flattening
 * f = 1/298.257, (1 - f)^2 = 0.993305615000412, mean radius 6371.0 km,
 * rotation rate 7.29211585494e-05 rad/s.  Every routine writes these values
 * out itself; none reads gconst_.
 * \{
 */

/**
 * \brief The Earth model's constants, laid out as the Fortran
 * `COMMON /gconst/` of seven `REAL*8`.
 *
 * All zero until cdata_ runs; nothing in the library reads the block.
 */
typedef struct geonav_gconst {
    double pi;            /**< pi, 3.141592653589793 */
    double deg_per_rad;   /**< degrees per radian, 57.29577951308232 */
    double eq_radius;     /**< equatorial radius, 6378.137 km */
    double mean_radius;   /**< mean radius, 6371.0 km */
    double flattening;    /**< flattening f, 1/298.257 */
    double axis_ratio_sq; /**< (1 - f)^2, 0.993305615000412 */
    double rotation_rate; /**< Earth rotation rate, 7.29211585494e-05 rad/s */
} geonav_gconst;

/** \brief The constants block shared with Fortran's `COMMON /gconst/` and C
 * callers; filled by cdata_. */
extern GEONAV_API geonav_gconst gconst_;

/**
 * \brief Fills gconst_ with the Earth model's constants.
 *
 * May be called any number of times; each call stores the same values, in
 * the order of the fields of geonav_gconst.  It writes shared data: call it
 * before starting threads, or under a lock.
 */
GEONAV_API void cdata_(void);

/**
 * \brief Geodetic latitude, longitude and height to an Earth-fixed position
 * on the ellipsoid.
 *
 * \param[out] pos  Earth-fixed x, y, z, km; each component rounded to float
 *                  once
 * \param[in]  lat  geodetic latitude, degrees north, -90 to 90 (exactly +-90
 *                  accepted: x and y then come out of the order of 1e-13 km)
 * \param[in]  lon  longitude, degrees east, any value (used through its sine
 *                  and cosine)
 * \param[in]  alt  height above the ellipsoid along its normal, km
 *
 * The foot point is placed on the ellipsoid at the geocentric latitude
 * atan((1 - f)^2 tan(lat)), and the height is added along the ellipsoid
 * normal.  Non-finite inputs give non-finite outputs.
 */
GEONAV_API void nav_get_pos(float pos[3], float lat, float lon, float alt);

/**
 * \brief Earth-fixed position to geodetic longitude, latitude and height on
 * the ellipsoid: the inverse of nav_get_pos, in double.
 *
 * \param[in]  pos     Earth-fixed x, y, z, km
 * \param[out] lon     longitude, degrees east, -180 to 180 (atan2(y, x): 0 on
 *                     the axis)
 * \param[out] lat     geodetic latitude, degrees north, -90 to 90
 * \param[out] height  height above the ellipsoid along its normal, km
 *                     (negative inside it)
 *
 * The foot of the normal through the point is the nearest point of the
 * ellipsoid, found to adjacent doubles at any distance: on the axis (the
 * pole, +-90), on the equatorial plane and around the centre, where the
 * nearest of the several normals is taken (the centre itself gives 90 and
 * -b, a point of the equatorial plane the northern foot point).  Round trips
 * through the geodetic coordinates agree to a few units in the last place
 * (within 4e-9 m near the Earth).  For a spacecraft's
 * position, lon and lat are its sub-satellite point, the nadir along the
 * ellipsoid normal, and height its altitude.  A NaN or infinite component
 * gives NaN in every output.  The arguments are all addresses, so Fortran
 * callers reach it as nav_ecef_to_geodetic_ without an interface.
 */
GEONAV_API void nav_ecef_to_geodetic(const double pos[3], double *lon, double *lat,
                                     double *height);
/**
 * \brief nav_ecef_to_geodetic for legacy Fortran callers: `CALL
 * NAV_ECEF_TO_GEODETIC(POS, LON, LAT, HEIGHT)` with REAL*8 arguments.
 *
 * \param[in]  pos     as nav_ecef_to_geodetic
 * \param[out] lon     as nav_ecef_to_geodetic
 * \param[out] lat     as nav_ecef_to_geodetic
 * \param[out] height  as nav_ecef_to_geodetic
 */
GEONAV_API void nav_ecef_to_geodetic_(const double pos[3], double *lon, double *lat,
                                      double *height);

/**
 * \brief Unit direction of motion from a latitude, a longitude and their
 * rates.
 *
 * \param[out] vel   unit vector along the motion, Earth-fixed,
 *                   dimensionless (a direction, not a velocity in km/s)
 * \param[in]  lat   geodetic latitude, degrees north
 * \param[in]  dlat  rate of change of latitude, any angular unit per any
 *                   time
 * \param[in]  lon   longitude, degrees east
 * \param[in]  dlon  rate of change of longitude, same unit as dlat
 *
 * Only the ratio dlon/dlat matters.  The heading, clockwise from north, is
 * atan2(dlon cos(lat), dlat), rounded to float; the result is
 * cos(heading) N + sin(heading) E with the local north N and east E, formed
 * in single precision.  Both rates zero give due north.
 */
GEONAV_API void nav_get_vel(float vel[3], float lat, float dlat, float lon, float dlon);

/** \} */

/* ------------------------------------------------------------------------ */
/* Attitude matrix, ellipsoid coefficients, sample geolocation               */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup geolocation Attitude matrix, ellipsoid coefficients, sample geolocation
 * \brief Where a sample's line of sight meets the ellipsoid, and the solar
 * and viewing angles there.
 *
 * The pattern: nav_gd_orient once per scan line, from the spacecraft
 * position, velocity and attitude, gives the orientation matrix M and ten
 * ellipsoid coefficients; nav_get_geonav once per sample, from those and the
 * sample's view vector, gives the ground point and its angles.  ocorient_
 * (\ref flat) gives M in flat column order, and the coefficients in the same
 * layout, for Fortran.
 * \{
 */

/**
 * \brief Transpose of a row-pointer matrix.
 *
 * \param[in]  mat    3x3 matrix, row-pointer form
 * \param[out] mat_t  3x3 matrix, row-pointer form: mat_t[j][i] = mat[i][j]
 *
 * The two must not share rows: with the same rows the result is not the
 * transpose.
 */
GEONAV_API void transpose(float *const mat[3], float *const mat_t[3]);

/**
 * \brief Attitude matrix A from three angles about x, y and z.
 *
 * \param[in]  angles  degrees: angles[0] about x, angles[1] about y,
 *                     angles[2] about z
 * \param[out] mat     A, row-pointer form; its rows are the sensor axes in
 *                     orbit-frame components
 *
 * The sensor axes are reached from the orbit axes by turning by angles[0]
 * about x, then by angles[1] about the new y, then by angles[2] about the
 * new z: A = (Rz Ry) Rx in double, each element rounded to float.  Zeros
 * that come from cos(90 degrees) are about 6e-17, not exactly 0.  This
 * composition differs from oceuler's and computeEulerSequence's.
 */
GEONAV_API void euler(const float angles[3], float *const mat[3]);

/**
 * \brief Orientation matrix M and the ten ellipsoid coefficients of one
 * spacecraft state and attitude; call once per scan line.
 *
 * \param[in]  pos         spacecraft position p, km, Earth-fixed
 * \param[in]  vel         spacecraft velocity v, km/s, Earth-fixed
 * \param[in]  angles      attitude angles, degrees, about x, y, z (as for
 *                         euler)
 * \param[out] orient_mat  M = A O, row-pointer form; row i is sensor axis i
 *                         in Earth-fixed components
 * \param[out] coef        the ten ellipsoid coefficients, with
 *                         g = 1/(1 - f)^2 and k = g - 1:
 *                         0-2 `1 + k M(i,2)^2`;
 *                         3-5 `2 k M(i,2) M(j,2)` for (i, j) = (0,1), (0,2),
 *                         (1,2);
 *                         6-8 `2 (M(i,0) px + M(i,1) py + g M(i,2) pz)`;
 *                         9 `px^2 + py^2 + g pz^2 - re^2`
 *
 * The point p + t M^T u lies on the ellipsoid exactly when
 * alpha t^2 + beta t + gamma = 0, alpha from coefficients 0-5 and the view
 * vector u, beta from 6-8 and gamma = coefficient 9, so nav_get_geonav
 * solves one quadratic per sample.  The orbit frame O has the rows x (along
 * the flight), y and z (the approximate geodetic nadir), with y along
 * z x v' for v' = v + we x p, the velocity over the turning Earth.
 *
 * A zero velocity is accepted away from the polar axis (v' is then along
 * the local east).  A zero position, or v' parallel to the nadir (zero
 * velocity over a pole), gives NaN or infinite M and coefficients 0-8;
 * coefficient 9 depends on the position alone.  Nothing is allocated.
 */
GEONAV_API void nav_gd_orient(const float pos[3], const float vel[3], const float angles[3],
                              float *const orient_mat[3], float coef[10]);

/**
 * \brief Geolocates one sample: the crossing of its line of sight with the
 * ellipsoid at the smaller root of the quadratic, and the solar and sensor
 * angles there.
 *
 * \param[in]  sun             direction toward the Sun, Earth-fixed; length
 *                             ignored
 * \param[in]  pos             spacecraft position, km, Earth-fixed: the one
 *                             given to the nav_gd_orient call of coef
 * \param[in]  view            view direction u in the sensor frame, any
 *                             non-zero length
 * \param[in]  coef            ellipsoid coefficients from nav_gd_orient or
 *                             ocorient_
 * \param[in]  orient_mat      M of the same state, row-pointer form; not
 *                             modified
 * \param[out] lon             geodetic longitude, degrees east, -180 to 180
 * \param[out] lat             geodetic latitude, degrees north, -90 to 90
 * \param[out] solar_zenith    degrees, 0 to 180, from the ellipsoid normal
 * \param[out] solar_azimuth   degrees clockwise from north, -180 to 180
 *                             (atan2(east, north), not brought into 0..360)
 * \param[out] sensor_zenith   zenith of the spacecraft seen from the ground
 *                             point, degrees, 0 to 180
 * \param[out] sensor_azimuth  azimuth of the spacecraft seen from the
 *                             ground point, degrees, -180 to 180; 0 when the
 *                             sensor zenith is 0.02 or less, or NaN
 *
 * The line p + t M^T u meets the ellipsoid at the roots t1 <= t2 of a
 * quadratic; t1 is taken without a check of its sign.  So:
 *   - a line of sight toward the Earth (0 < t1 <= t2) gives the first
 *     crossing, the visible ground point;
 *   - a line of sight that looks away from the Earth while its line still
 *     passes through it (t1 <= t2 < 0) gives the crossing farther from the
 *     spacecraft, behind it, on the far side of the Earth: from 7000 km over
 *     the equator, looking straight up gives longitude 180, latitude 0, and
 *     a sensor zenith of 180;
 *   - a spacecraft inside the ellipsoid (t1 < 0 < t2) gets the crossing
 *     behind the sensor, seen from below (sensor zenith above 90);
 *   - a line of sight that misses the ellipsoid (negative discriminant), and
 *     a zero view vector, give NaN for lon, lat, both solar angles and the
 *     sensor zenith, and 0 for the sensor azimuth;
 *   - a ground point on the polar axis gives lat +-90 but NaN solar angles
 *     and sensor zenith (east is undefined there) and a sensor azimuth of 0.
 *
 * A caller that wants NaN for space-view samples, or for a position inside
 * the Earth, tests those cases itself with nav_view_meets_earth and
 * nav_inside_earth.  Nothing is allocated.
 */
GEONAV_API void nav_get_geonav(const float sun[3], const float pos[3], const float view[3],
                               const float coef[10], float *const orient_mat[3], float *lon,
                               float *lat, float *solar_zenith, float *solar_azimuth,
                               float *sensor_zenith, float *sensor_azimuth);

/**
 * \brief Viewing zenith and azimuth of the spacecraft seen from a ground
 * point on the ellipsoid.
 *
 * \param[in]  pos      spacecraft position, km, Earth-fixed
 * \param[in]  lon      ground point longitude, degrees east
 * \param[in]  lat      ground point geodetic latitude, degrees north,
 *                      -90 to 90 (+-90 accepted)
 * \param[out] zenith   angle of the spacecraft from the local vertical
 *                      (the ellipsoid normal), degrees, 0 to 180
 * \param[out] azimuth  degrees clockwise from north, 0 to 360 (an azimuth
 *                      that rounds to a tiny negative float comes back as
 *                      360); 0 when the zenith is 0.05 or less, or NaN
 *
 * Note the argument order: longitude before latitude.  The ground point is
 * the point of zero height at the given geodetic latitude.  Three GSL
 * matrices are allocated and freed in each call; an allocation failure goes
 * to GSL's error handler.
 */
GEONAV_API void get_zenaz(const float pos[3], float lon, float lat, float *zenith, float *azimuth);

/**
 * \brief For a row of samples, the angle by which the plane through the line
 * of sight and a reference vector is turned about the line of sight against
 * the vertical plane.
 *
 * \param[in]  lon        ground point longitudes, degrees east (n values)
 * \param[in]  lat        ground point latitudes, degrees north (n values)
 * \param[in]  zenith     viewing zenith angles there, from the local
 *                        vertical, degrees (n values)
 * \param[in]  azimuth    viewing azimuths there, clockwise from north,
 *                        degrees (n values)
 * \param[in]  reference  reference vector, Earth-fixed; only its direction
 *                        matters
 * \param[in]  n          number of samples; with n <= 0 nothing is read
 *                        (neither the arrays nor the reference, so any of
 *                        them may be NULL) and nothing is written
 * \param[out] alpha      n angles, degrees, -90 to 270 (not wrapped)
 *
 * For each sample, beta is the angle, right-handed about the line of sight,
 * that turns the projection of the local vertical into the projection of
 * -reference; alpha is 90 - beta.  Reversing the reference changes alpha by
 * 180 degrees.  A zenith of 0, or a reference along the line of sight,
 * leaves no plane, and the result carries no meaning.  Angles are converted
 * with 57.29577951 degrees per radian, so a result that is exactly 0 in
 * exact arithmetic can come out as a tiny non-zero value.
 */
GEONAV_API void compute_alpha(const float lon[], const float lat[], const float zenith[],
                              const float azimuth[], const double reference[3], int n,
                              float alpha[]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Whole-line and many-point calls                                           */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup lines Whole-line and many-point calls
 * \brief A scan line, a granule or a set of ground points in one call, with
 * the per-sample routines' results to the last bit; and the two tests a
 * caller needs to tell a real ground point from the far-side answer of
 * nav_get_geonav.
 *
 * None of these allocates, starts a thread or keeps state: each is
 * reentrant, so a caller may give each of its own threads a block of lines.
 * \{
 */

/**
 * \brief Geolocates a whole scan line: nav_gd_orient once, then
 * nav_get_geonav for each sample, with bit-identical results.
 *
 * \param[in]  sun             direction toward the Sun, Earth-fixed; length
 *                             ignored
 * \param[in]  pos             spacecraft position, km, Earth-fixed
 * \param[in]  vel             spacecraft velocity, km/s, Earth-fixed
 * \param[in]  angles          attitude angles, degrees, about x, y, z (as for
 *                             euler)
 * \param[in]  view            n view directions in the sensor frame,
 *                             `float[n][3]`, any non-zero length
 * \param[in]  n               number of samples; nothing is read or written
 *                             if n <= 0
 * \param[out] lon             n geodetic longitudes, degrees east, -180 to 180
 * \param[out] lat             n geodetic latitudes, degrees north
 * \param[out] solar_zenith    n solar zeniths, degrees, 0 to 180
 * \param[out] solar_azimuth   n solar azimuths, degrees, -180 to 180
 * \param[out] sensor_zenith   n sensor zeniths, degrees, 0 to 180
 * \param[out] sensor_azimuth  n sensor azimuths, degrees, -180 to 180; 0 where
 *                             the sensor zenith is 0.02 or less
 *
 * Every output is bit for bit what the per-sample loop gives, misses and
 * views away from the Earth included (see nav_get_geonav): a caller that
 * wants NaN there tests each sample with nav_view_meets_earth and the
 * position with nav_inside_earth.  Allocates nothing.
 */
GEONAV_API void nav_geolocate_line(const float sun[3], const float pos[3], const float vel[3],
                                   const float angles[3], const float view[][3], int n, float lon[],
                                   float lat[], float solar_zenith[], float solar_azimuth[],
                                   float sensor_zenith[], float sensor_azimuth[]);

/**
 * \brief Geolocates a granule of scan lines in one call, with the line
 * call's results for every line.
 *
 * \param[in]  sun             `lines` Sun directions, Earth-fixed,
 *                             `float[lines][3]`
 * \param[in]  pos             `lines` spacecraft positions, km, Earth-fixed,
 *                             `float[lines][3]`
 * \param[in]  vel             `lines` spacecraft velocities, km/s,
 *                             Earth-fixed, `float[lines][3]`
 * \param[in]  angles          `lines` attitude angle triples, degrees,
 *                             `float[lines][3]`
 * \param[in]  view            `lines * samples` view directions, sensor
 *                             frame, line by line
 * \param[in]  lines           number of scan lines
 * \param[in]  samples         samples per line; nothing is read or written
 *                             if lines or samples is <= 0
 * \param[out] lon             `lines * samples` longitudes, degrees, line by
 *                             line
 * \param[out] lat             `lines * samples` latitudes, degrees
 * \param[out] solar_zenith    `lines * samples` solar zeniths, degrees
 * \param[out] solar_azimuth   `lines * samples` solar azimuths, degrees
 * \param[out] sensor_zenith   `lines * samples` sensor zeniths, degrees
 * \param[out] sensor_azimuth  `lines * samples` sensor azimuths, degrees
 *
 * Line i is nav_geolocate_line of sun[i], pos[i], vel[i], angles[i] and the
 * views from view[i * samples], written from index i * samples of each
 * output.  No state is shared between lines and the library starts no
 * threads: a caller that wants several gives each of its threads its own
 * block of lines (every pointer advanced to the block's first line), and the
 * bits do not depend on the split.
 */
GEONAV_API void nav_geolocate_granule(const float sun[][3], const float pos[][3],
                                      const float vel[][3], const float angles[][3],
                                      const float view[][3], int lines, int samples, float lon[],
                                      float lat[], float solar_zenith[], float solar_azimuth[],
                                      float sensor_zenith[], float sensor_azimuth[]);

/**
 * \brief Viewing zenith and azimuth of the spacecraft at n ground points;
 * each point's pair is bit-identical to get_zenaz there.
 *
 * \param[in]  pos      spacecraft position, km, Earth-fixed
 * \param[in]  lon      n ground point longitudes, degrees east
 * \param[in]  lat      n ground point geodetic latitudes, degrees north
 * \param[in]  n        number of points; nothing is read or written if n <= 0
 * \param[out] zenith   n zenith angles, degrees, 0 to 180
 * \param[out] azimuth  n azimuths, degrees clockwise from north, 0 to 360; 0
 *                      where the zenith is 0.05 or less, or NaN
 *
 * Unlike get_zenaz it allocates nothing: the same GSL product runs on
 * matrix views of arrays on the stack.
 */
GEONAV_API void get_zenaz_points(const float pos[3], const float lon[], const float lat[], int n,
                                 float zenith[], float azimuth[]);

/**
 * \brief Whether a line of sight meets the ellipsoid in front of the sensor.
 *
 * \param[in] coef  the ten ellipsoid coefficients from nav_gd_orient or
 *                  ocorient_
 * \param[in] view  view direction in the sensor frame, any non-zero length
 * \return 1 when the quadratic of nav_get_geonav has real roots (a tangent
 *         line counts) and the farther crossing lies ahead of the
 *         spacecraft; 0 when the line misses (nav_get_geonav then gives
 *         NaN), when both crossings lie behind the spacecraft (a space-view
 *         sample, for which nav_get_geonav gives the far crossing behind it),
 *         and for a zero or non-finite view
 *
 * The quadratic is formed exactly as nav_get_geonav forms it.  From a
 * position inside the ellipsoid one crossing is always ahead, so the result
 * is 1 there: test the position with nav_inside_earth.
 */
GEONAV_API int nav_view_meets_earth(const float coef[10], const float view[3]);

/**
 * \brief Whether an Earth-fixed position lies strictly inside the ellipsoid.
 *
 * \param[in] pos  position, km, Earth-fixed
 * \return 1 inside; 0 on or outside the ellipsoid, or when a coordinate is
 *         NaN
 *
 * The same single-precision test as coefficient 9 of nav_gd_orient and
 * ocorient_ at this position: the result is exactly coef[9] < 0.
 */
GEONAV_API int nav_inside_earth(const float pos[3]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Orbit input: sidereal time, TEME to Earth-fixed, tables, scan views       */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup orbit Orbit input: sidereal time, TEME to Earth-fixed, ephemeris tables, scan views
 * \brief From what a user holds (an SGP4 state in TEME, a time-tagged
 * ephemeris table, a scanner's scan angles) to what nav_gd_orient and
 * nav_get_geonav take: Earth-fixed position and Earth-relative velocity per
 * scan line, and sensor-frame view vectors per sample.
 *
 * All of these are reentrant and keep no state: a result depends on its own
 * arguments alone.  The sidereal time, frame and table routines work in
 * double; a caller rounds positions and velocities to float once, for
 * nav_gd_orient.
 * \{
 */

/**
 * \brief Greenwich mean sidereal time, IAU 1982, at UT1.
 *
 * \param[in] ut1_a  first part of the Julian date in UT1 (days)
 * \param[in] ut1_b  second part; the instant is ut1_a + ut1_b.  Any split
 *                   works, but a whole or half day number in one part and
 *                   the rest in the other keeps the full precision (a
 *                   single-part date loses about 40 microseconds of time)
 * \return the mean sidereal angle of Greenwich, degrees, 0 to 360
 *
 * The angle from the mean equinox of date to the Greenwich meridian along
 * the equator, by the IAU 1982 expression (Aoki et al. 1982): the rotation
 * that takes the TEME frame of SGP4 to the Earth-fixed frame (before polar
 * motion).  It is not gha2000, which is apparent sidereal time: gha2000
 * adds the equation of the equinoxes (nutation in longitude times the
 * cosine of the obliquity, up to about 1.1 seconds of time, 17 arc seconds)
 * and takes its time as UT without a UT1 correction.  Used in place of this
 * angle for a TEME state, gha2000 moves a ground point by up to about 450 m.
 */
GEONAV_API double gmst1982(double ut1_a, double ut1_b);

/**
 * \brief TEME position and velocity (as SGP4 gives them) to the Earth-fixed
 * frame, with the velocity relative to the turning Earth.
 *
 * \param[in]  utc_a   first part of the Julian date in UTC (days)
 * \param[in]  utc_b   second part; the instant is utc_a + utc_b (put the
 *                     whole or half day number in utc_a, as for gmst1982)
 * \param[in]  dut1    UT1 - UTC at the instant, seconds (IERS bulletins;
 *                     within 0.9 s); 0 ignores it, at up to about 0.4 km on
 *                     the ground
 * \param[in]  xp      polar motion x_p, arc seconds (IERS; a few tenths)
 * \param[in]  yp      polar motion y_p, arc seconds; xp = yp = 0 applies no
 *                     polar motion (the pole of rotation is taken as z), at
 *                     about 10 to 15 m on the ground
 * \param[in]  r_teme  position in TEME (true equator, mean equinox of date),
 *                     km
 * \param[in]  v_teme  velocity in TEME, km/s (inertial)
 * \param[out] r_ecef  position, km, Earth-fixed
 * \param[out] v_ecef  velocity relative to the turning Earth, km/s,
 *                     Earth-fixed: the time derivative of r_ecef, as
 *                     nav_gd_orient expects it
 *
 * The TEME state is turned about z by gmst1982 at UT1 = UTC + dut1, then by
 * the polar motion matrix W = Rx(-y_p) Ry(-x_p) (rotations of the axes; the
 * pole of rotation lies at x = x_p, y = -y_p seen from the Earth-fixed
 * frame).  The velocity is v = W Rz v_teme - w x r_ecef with w the Earth's
 * rotation vector of the library's rate 7.29211585494e-05 rad/s along that
 * pole (without polar motion, along z); the rotation is taken constant, and
 * the TIO locator s' (under 0.1 mm) is left out.
 *
 * Passing the inertial TEME velocity, or an Earth-fixed velocity that still
 * holds the Earth's rotation, to nav_gd_orient turns the orbit frame by
 * about 4 degrees of yaw: about 100 km at a 55-degree swath edge.
 * Outputs must not overlap inputs.
 */
GEONAV_API void nav_teme_to_ecef(double utc_a, double utc_b, double dut1, double xp, double yp,
                                 const double r_teme[3], const double v_teme[3], double r_ecef[3],
                                 double v_ecef[3]);

/** \brief What the ephemeris-table interpolations return. */
enum nav_table_status {
    /** The outputs are written. */
    NAV_TABLE_OK = 0,
    /** A requested time lies outside the table's first to last time, or is
     * NaN: there is no extrapolation. */
    NAV_TABLE_OUTSIDE = 1,
    /** The table's times are not finite and strictly increasing (two
     * equal, one smaller, a NaN or an infinity). */
    NAV_TABLE_NOT_INCREASING = 2,
    /** Fewer table points than the method needs: 2 for Hermite,
     * NAV_LAGRANGE_POINTS for Lagrange. */
    NAV_TABLE_TOO_FEW_POINTS = 3
};

/** \brief Number of table points each Lagrange interpolation uses (a
 * polynomial of degree 7). */
#define NAV_LAGRANGE_POINTS 8

/**
 * \brief Positions and velocities at given times from a table of positions
 * and velocities, by cubic Hermite interpolation.
 *
 * \param[in]  table_t    n table times, finite and strictly increasing,
 *                        seconds from any origin the caller chooses
 * \param[in]  table_pos  n positions, `double[n][3]`, km (any frame)
 * \param[in]  table_vel  n velocities, `double[n][3]`, km/s: the time
 *                        derivatives of the positions in the same frame (for
 *                        an Earth-fixed table, the Earth-relative velocity)
 * \param[in]  n          number of table points, at least 2
 * \param[in]  t          m times, seconds from the same origin, each within
 *                        table_t[0] to table_t[n - 1]; any order
 * \param[in]  m          number of times; none (m <= 0) writes nothing
 * \param[out] pos        m positions, `double[m][3]`, km
 * \param[out] vel        m velocities, `double[m][3]`, km/s: the derivative
 *                        of the interpolating cubic; may be NULL
 * \return NAV_TABLE_OK; or NAV_TABLE_TOO_FEW_POINTS, NAV_TABLE_NOT_INCREASING
 *         or NAV_TABLE_OUTSIDE (checked in this order), in which case
 *         nothing at all is written
 *
 * Between the two table points around each time, the cubic that matches
 * both positions and both velocities; a table time gives that point's own
 * state.  For a 60-s table of a low orbit the error is about 0.3 m (10 s:
 * 2 cm); linear interpolation of the same table is off by kilometres.
 * Outputs must not overlap inputs.
 */
GEONAV_API int nav_interpolate_hermite(const double table_t[], const double table_pos[][3],
                                       const double table_vel[][3], int n, const double t[],
                                       int m, double pos[][3], double vel[][3]);

/**
 * \brief Positions and velocities at given times from a table of positions
 * alone, by Lagrange interpolation over NAV_LAGRANGE_POINTS points.
 *
 * \param[in]  table_t    n table times, strictly increasing, seconds from
 *                        any origin
 * \param[in]  table_pos  n positions, `double[n][3]`, km (any frame)
 * \param[in]  n          number of table points, at least NAV_LAGRANGE_POINTS
 * \param[in]  t          m times, each within table_t[0] to table_t[n - 1]
 * \param[in]  m          number of times; none (m <= 0) writes nothing
 * \param[out] pos        m positions, `double[m][3]`, km
 * \param[out] vel        m velocities, `double[m][3]`, km/s: the derivative
 *                        of the interpolating polynomial (an Earth-relative
 *                        velocity for an Earth-fixed table); may be NULL
 * \return as nav_interpolate_hermite, with NAV_LAGRANGE_POINTS the fewest
 *         points; on an error nothing at all is written
 *
 * Each time uses the eight table points around the interval that holds it
 * (three before, four after its start, moved inward at the ends of the
 * table).  For a 60-s table of a low orbit the position error is below
 * 1 mm; at the table's ends, where the window is one-sided, it grows.
 * Outputs must not overlap inputs.
 */
GEONAV_API int nav_interpolate_lagrange(const double table_t[], const double table_pos[][3],
                                        int n, const double t[], int m, double pos[][3],
                                        double vel[][3]);

/**
 * \brief Sensor-frame view vectors of a cross-track scanner from its scan
 * angles and an along-track tilt, in the frame nav_get_geonav takes.
 *
 * \param[in]  scan_angle   n scan angles, degrees: 0 along the (tilted)
 *                          nadir, positive toward the sensor's +y axis, to
 *                          the right of the direction of flight
 * \param[in]  n            number of samples; nothing is written if n <= 0
 * \param[in]  along_track  tilt of the scan plane, degrees, positive forward
 *                          (toward +x, the direction of flight); 0 for a
 *                          scanner that looks through nadir
 * \param[out] view         n unit view vectors, `float[n][3]`
 *
 * The sensor frame is nav_gd_orient's with attitude 0: z toward nadir, y
 * along z x (v + w x p), the velocity with the Earth's rotation added back,
 * so to the right of the direction of flight, and x = y x z forward.  The
 * view at scan angle s is
 * (cos s sin a, sin s, cos s cos a): the scan plane holds the y axis and is
 * tilted forward by a.  Scan angle 0 with no tilt is (0, 0, 1), which meets
 * the ellipsoid at the sub-spacecraft point (along the ellipsoid normal);
 * opposite scan angles give mirror images across the ground track (views
 * that differ in the sign of y alone).  Computed in double, each component
 * rounded to float once.
 */
GEONAV_API void nav_cross_track_views(const float scan_angle[], int n, float along_track,
                                      float view[][3]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Terrain-corrected geolocation                                             */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup terrain Terrain-corrected geolocation
 * \brief Where the line of sight first meets the ground of a digital
 * elevation model (DEM), not the ellipsoid, with the four angles recomputed
 * there.
 *
 * The caller describes its heights as a geonav_grid (a regular
 * longitude/latitude grid of `float` or `int16` values, in the order and with
 * the geotransform that GDAL gives), optionally with a geoid grid of the same
 * kind, and prepares a geonav_dem from them with nav_dem_init (or gives a
 * height function with nav_dem_init_function).  The library reads no file and
 * keeps no state: a geonav_dem is read-only once prepared, and any number of
 * threads may use one at once.  Heights are in metres (the unit of DEM
 * files); positions stay in km as everywhere else.
 *
 * Grid values are read at the pixel centres (GDAL's area convention: pixel
 * (i, j) covers the cell whose corner the geotransform gives, and its value
 * belongs to the cell's centre) and interpolated bilinearly.  Within half a
 * cell of the grid's edge the edge values are held; beyond the edge there is
 * no data.  A grid whose columns span 360 degrees wraps in longitude.  A value
 * equal to the no-data value, NaN or an infinity is no data (and no part of
 * the bounds nav_dem_init finds), and so is any point whose interpolation
 * would use one.
 * \{
 */

/** \brief geonav_grid::type: values are `float`. */
#define GEONAV_GRID_FLOAT32 0
/** \brief geonav_grid::type: values are `int16_t` (signed 16-bit). */
#define GEONAV_GRID_INT16 1

/** \brief Terrain status of a sample: the line of sight meets the ground
 * there; the point and angles are the terrain answer. */
#define GEONAV_TERRAIN_GROUND 0
/** \brief Terrain status: no height data where the line of sight comes down
 * (outside the grid, or no-data values): the ellipsoid answer of
 * nav_get_geonav is given, with height 0. */
#define GEONAV_TERRAIN_NO_DATA 1
/** \brief Terrain status: the line meets the ground at the point given, on a
 * feature that hides ground behind it (the line comes out of the terrain
 * again further on). */
#define GEONAV_TERRAIN_OCCLUDED 2
/** \brief Terrain status: the search did not settle within its limits of steps
 * and refinements, or the heights broke their bounds: the ellipsoid answer is
 * given, with height 0. */
#define GEONAV_TERRAIN_LIMITS 3
/** \brief Terrain status: the line of sight misses the Earth, or meets it only
 * behind the spacecraft, or the spacecraft is inside the ellipsoid: the
 * outputs are those of nav_get_geonav (NaN for a miss) and the height NaN. */
#define GEONAV_TERRAIN_MISS 4

/** \brief Error: a grid has no values, a width or height below 1, or an
 * unknown value type. */
#define GEONAV_TERRAIN_EGRID (-1)
/** \brief Error: a grid's step is zero or not finite, its origin not finite,
 * or its rotation terms (geotransform 2 and 4) not zero. */
#define GEONAV_TERRAIN_ESTEP (-2)
/** \brief Error: a geonav_dem without a height source, with bounds that are
 * not finite or not ordered, or not prepared by nav_dem_init or
 * nav_dem_init_function. */
#define GEONAV_TERRAIN_EDEM (-3)

/**
 * \brief A regular longitude/latitude grid of values, as the caller holds it.
 *
 * Value (row r, column c) is `values[r * width + c]`, converted as
 * `value * scale + offset`.  Its cell centre is at longitude
 * `transform[0] + (c + 0.5) * transform[1]` and latitude
 * `transform[3] + (r + 0.5) * transform[5]` (degrees); transform[5] is
 * negative for rows from the north, positive for rows from the south.
 */
typedef struct geonav_grid {
    /** GDAL-order geotransform: west edge (deg), column step (deg), 0, north
     * or south edge (deg), 0, row step (deg, signed). */
    double transform[6];
    /** Number of columns. */
    int width;
    /** Number of rows. */
    int height;
    /** GEONAV_GRID_FLOAT32 or GEONAV_GRID_INT16. */
    int type;
    /** width * height values, row by row; owned by the caller. */
    const void *values;
    /** Factor of a stored value, to metres (1 for heights in metres). */
    double scale;
    /** Added after the factor, metres. */
    double offset;
    /** Non-zero when `nodata` marks missing values. */
    int has_nodata;
    /** The stored value that means no data (compared before scaling). */
    double nodata;
} geonav_grid;

/**
 * \brief A caller's height source: the ground height at a point.
 *
 * \param[in]  context  the pointer given to nav_dem_init_function
 * \param[in]  lon      longitude, degrees east, -180 to 180
 * \param[in]  lat      geodetic latitude, degrees north
 * \param[out] height   height there, metres, above the ellipsoid (or above
 *                      the geoid when the geonav_dem has one)
 * \return non-zero when there is a height, 0 for no data
 *
 * It is called from the terrain routines' own thread and must be reentrant
 * if they are called from several threads.
 */
typedef int (*geonav_height_fn)(void *context, double lon, double lat, double *height);

/**
 * \brief A height source prepared for the terrain routines: a grid or a
 * function, an optional geoid, and the bounds of the heights that keep the
 * search short.  Fill it with nav_dem_init or nav_dem_init_function and
 * do not change it afterwards; the grids and the tile bounds it points to
 * must outlive it.
 */
typedef struct geonav_dem {
    /** Height grid, metres; NULL when `height_fn` is the source. */
    const geonav_grid *heights;
    /** Geoid undulation grid N, metres (h = H + N); NULL when the heights
     * are above the ellipsoid. */
    const geonav_grid *geoid;
    /** Height function, when `heights` is NULL. */
    geonav_height_fn height_fn;
    /** Passed to `height_fn`. */
    void *context;
    /** Greatest angular step between two tests of the line against the
     * ground, degrees (the grid's cell). */
    double step;
    /** Least ground height above the ellipsoid, metres, geoid included. */
    double min_height;
    /** Greatest ground height above the ellipsoid, metres, geoid included. */
    double max_height;
    /** Cells per side of a tile of `tile_bounds`; 0 without tiles. */
    int tile;
    /** Tiles across the grid. */
    int tiles_x;
    /** Tiles down the grid. */
    int tiles_y;
    /** Per tile, tile row by tile row: least and greatest ground height above
     * the ellipsoid, metres, over the tile (geoid included); +inf and -inf for
     * a tile without data.  Owned by the caller. */
    const float *tile_bounds;
    /** Non-zero when every value of the height grid, and of the geoid, is
     * data: inside the grid there is then a height everywhere. */
    int complete;
    /** Set by the preparing routines. */
    int prepared;
} geonav_dem;

/**
 * \brief Checks that a grid can be read: values given, a size of at least
 * 1 x 1, a known type, finite non-zero steps, no rotation.
 *
 * \param[in] grid  the grid
 * \return 0, GEONAV_TERRAIN_EGRID or GEONAV_TERRAIN_ESTEP (also for a NULL
 *         grid: GEONAV_TERRAIN_EGRID)
 */
GEONAV_API int nav_grid_check(const geonav_grid *grid);

/**
 * \brief A grid's value at a point, by bilinear interpolation of the four
 * nearest cell centres.
 *
 * \param[in]  grid   a grid that nav_grid_check accepts (not checked here)
 * \param[in]  lon    longitude, degrees east (any turn)
 * \param[in]  lat    latitude, degrees north
 * \param[out] value  the interpolated value, metres (scale and offset
 *                    applied); not written without data
 * \return 1 with a value; 0 outside the grid, at a no-data or NaN value, or
 *         for a NaN point
 *
 * Interpolated in double, in the order: along the row at the two rows, then
 * between the rows.
 */
GEONAV_API int nav_grid_value(const geonav_grid *grid, double lon, double lat, double *value);

/**
 * \brief Number of tiles (and so half the number of floats of the tile
 * bounds) that nav_dem_init fills for a grid and a tile size.
 *
 * \param[in] heights  the height grid
 * \param[in] tile     cells per side of a tile
 * \return ceil(width / tile) * ceil(height / tile); 0 for tile < 1 or a grid
 *         that nav_grid_check refuses
 */
GEONAV_API size_t nav_dem_tile_count(const geonav_grid *heights, int tile);

/**
 * \brief Prepares a geonav_dem from a height grid: checks the grids and finds
 * the bounds of the heights over the grid and over each tile.
 *
 * \param[out] dem          the prepared source
 * \param[in]  heights      height grid, metres above the ellipsoid, or above
 *                          the geoid when `geoid` is given
 * \param[in]  geoid        geoid undulation grid N, metres, or NULL
 * \param[in]  tile         cells per tile side (16 is a good size for 30''
 *                          cells), or 0 for the bounds of the whole grid only
 * \param[out] tile_bounds  2 * nav_dem_tile_count(heights, tile) floats, or
 *                          NULL with tile 0
 * \return 0; GEONAV_TERRAIN_EGRID or GEONAV_TERRAIN_ESTEP for a bad grid (the
 *         geoid's too), GEONAV_TERRAIN_EDEM for a tile size without storage;
 *         `dem` is then marked unprepared
 *
 * A bound covers every value the bilinear interpolation can give in the tile
 * (the cells around it included) plus the geoid's extremes over the same
 * area, so the search never skips ground.  The whole grid is read once.
 */
GEONAV_API int nav_dem_init(geonav_dem *dem, const geonav_grid *heights, const geonav_grid *geoid,
                            int tile, float *tile_bounds);

/**
 * \brief Prepares a geonav_dem from a height function.
 *
 * \param[out] dem         the prepared source
 * \param[in]  height_fn   the height function
 * \param[in]  context     passed to it
 * \param[in]  geoid       geoid undulation grid N, metres, added to the
 *                         function's heights, or NULL
 * \param[in]  min_height  least height the function gives, metres
 * \param[in]  max_height  greatest height it gives, metres
 * \param[in]  step        angular scale of its detail, degrees: the line is
 *                         tested against the ground at least this often
 * \return 0; GEONAV_TERRAIN_EDEM for a NULL function or bounds that are not
 *         finite and ordered, GEONAV_TERRAIN_ESTEP for a step that is not
 *         finite and positive, a grid error of the geoid
 */
GEONAV_API int nav_dem_init_function(geonav_dem *dem, geonav_height_fn height_fn, void *context,
                                     const geonav_grid *geoid, double min_height,
                                     double max_height, double step);

/**
 * \brief The ground height of a prepared source at a point, above the
 * ellipsoid (geoid added).
 *
 * \param[in]  dem     a prepared source
 * \param[in]  lon     longitude, degrees east
 * \param[in]  lat     geodetic latitude, degrees north
 * \param[out] height  metres above the ellipsoid; not written without data
 * \return 1 with a height, 0 without data (there, or in the geoid)
 */
GEONAV_API int nav_dem_height(const geonav_dem *dem, double lon, double lat, double *height);

/**
 * \brief Terrain-corrected geolocation of one sample: the point where the
 * line of sight first meets the ground, and the four angles there.
 *
 * \param[in]  dem             a prepared height source
 * \param[in]  sun             direction toward the Sun, Earth-fixed
 * \param[in]  pos             spacecraft position, km, Earth-fixed
 * \param[in]  view            view direction, sensor frame, any non-zero
 *                             length
 * \param[in]  coef            ellipsoid coefficients of nav_gd_orient for pos
 * \param[in]  orient_mat      orientation matrix of the same call
 * \param[out] lon             longitude of the terrain point, degrees east
 * \param[out] lat             geodetic latitude of the terrain point, degrees
 * \param[out] height          its height above the ellipsoid, metres
 * \param[out] solar_zenith    solar zenith, degrees, against the ellipsoid
 *                             normal at the terrain point
 * \param[out] solar_azimuth   solar azimuth, degrees, -180 to 180
 * \param[out] sensor_zenith   sensor zenith, degrees, against that normal
 * \param[out] sensor_azimuth  sensor azimuth, degrees, -180 to 180; 0 where
 *                             the sensor zenith is 0.02 or less
 * \return a status, GEONAV_TERRAIN_GROUND to GEONAV_TERRAIN_MISS, or
 *         GEONAV_TERRAIN_EDEM (nothing written) for an unprepared source
 *
 * The search: the line enters the ellipsoid raised to the greatest height
 * and leaves the search at the ellipsoid lowered to the least (the bounds of
 * the tiles under that stretch when there are tiles); it is tested against
 * the ground at steps no longer than one grid cell; the first step that
 * ends below the ground brackets the crossing, which is refined until the
 * height is known to better than 0.05 m.  Where the bounds are one height h
 * (the sea, a flat tile) the line is intersected with the surface of height h
 * directly; for h = 0 without a geoid this is nav_get_geonav itself, and the
 * outputs are its bits.  Geodetic latitude and height of points off the
 * ellipsoid are exact to well under a millimetre.
 */
GEONAV_API int nav_terrain_geonav(const geonav_dem *dem, const float sun[3], const float pos[3],
                                  const float view[3], const float coef[10],
                                  float *const orient_mat[3], float *lon, float *lat,
                                  float *height, float *solar_zenith, float *solar_azimuth,
                                  float *sensor_zenith, float *sensor_azimuth);

/**
 * \brief Terrain-corrected geolocation of a scan line: nav_gd_orient once,
 * then nav_terrain_geonav for each sample.
 *
 * \param[in]  dem             a prepared height source
 * \param[in]  sun             direction toward the Sun, Earth-fixed
 * \param[in]  pos             spacecraft position, km, Earth-fixed
 * \param[in]  vel             spacecraft velocity, km/s, Earth-fixed
 * \param[in]  angles          attitude angles, degrees
 * \param[in]  view            n view directions, sensor frame, `float[n][3]`
 * \param[in]  n               number of samples; nothing is written if n <= 0
 * \param[out] lon             n longitudes, degrees east
 * \param[out] lat             n geodetic latitudes, degrees north
 * \param[out] height          n heights above the ellipsoid, metres
 * \param[out] solar_zenith    n solar zeniths, degrees
 * \param[out] solar_azimuth   n solar azimuths, degrees
 * \param[out] sensor_zenith   n sensor zeniths, degrees
 * \param[out] sensor_azimuth  n sensor azimuths, degrees
 * \param[out] status          n statuses, GEONAV_TERRAIN_GROUND to
 *                             GEONAV_TERRAIN_MISS
 * \return 0, or GEONAV_TERRAIN_EDEM (nothing written) for an unprepared
 *         source
 *
 * With a source of height 0 everywhere and no geoid, lon, lat and the four
 * angles are bit for bit those of nav_geolocate_line.  A spacecraft inside
 * the ellipsoid gives GEONAV_TERRAIN_MISS for every sample.  Allocates
 * nothing; reentrant.
 */
GEONAV_API int nav_terrain_line(const geonav_dem *dem, const float sun[3], const float pos[3],
                                const float vel[3], const float angles[3], const float view[][3],
                                int n, float lon[], float lat[], float height[],
                                float solar_zenith[], float solar_azimuth[], float sensor_zenith[],
                                float sensor_azimuth[], int status[]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Swath model and inverse geolocation                                       */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup swath Swath model and inverse geolocation
 * \brief A granule described once (states, attitude, scan), its ground point
 * at any fractional scan line and sample, and the inverse: the fractional
 * line and sample whose line of sight meets a given ground point.
 *
 * A geonav_swath points to the caller's arrays: the line times, a state
 * table (the per-line states themselves, or a coarser ephemeris), per-line
 * attitude angles and the scan model (a view table of the samples, or the
 * scan angles of a cross-track scan as nav_cross_track_views takes them).
 *
 * The model at fractional positions, in double throughout (a ground point
 * off by a float rounding of a position is off by half a metre):
 *   - line l = i + s (i = floor(l), held to 0 .. lines - 2; 0 <= s <= 1):
 *     time t = line_t[i] + s (line_t[i + 1] - line_t[i]); position and
 *     velocity are nav_interpolate_hermite of the table at t, bit for bit;
 *     attitude angles angles[i] + s (angles[i + 1] - angles[i]) (floats
 *     widened to double);
 *   - the orientation M at l is nav_gd_orient's orbit frame (nadir from its
 *     lambda scale, y along z x (v + w x p), x = y x z) times euler's
 *     attitude matrix (Rz Ry) Rx, computed in double without rounding to
 *     float;
 *   - sample q = j + f (j = floor(q), held to 0 .. samples - 2): for a
 *     cross-track scan the angle a = scan_angle[j] + f (scan_angle[j + 1] -
 *     scan_angle[j]) and the view (cos a sin b, sin a, cos a cos b) of
 *     nav_cross_track_views with the tilt b = along_track, unrounded; for a
 *     view table, view[j] + f (view[j + 1] - view[j]);
 *   - the line of sight p + t M^T u meets the surface of the point's height
 *     (geodetic height along the ellipsoid normal) at its nearer crossing.
 * So at whole lines and samples the ground point is nav_geolocate_line's for
 * the same states rounded to float, within the float rounding of that
 * call's geometry and outputs (about a metre).  nav_swath_locate evaluates this model;
 * nav_swath_inverse solves it.  A program that builds truth points for the
 * inverse calls nav_swath_locate (or redoes the steps above with
 * nav_interpolate_hermite).
 *
 * Nothing here allocates, keeps state between calls or starts a thread.
 * The inverse needs the swath prepared once (nav_swath_prepare, into a
 * workspace the caller owns: the whole lines' frames); a prepared swath is
 * read-only.  The array calls carry only a hint from one point to the next
 * (the table interval), which speeds the search but changes no result:
 * every point's search starts from the same lines, so each point's answer
 * depends on that point and the swath alone, and a caller may split an
 * array into blocks, one per thread, in any way, and the bits are the same.  nav_swath_locate checks the swath at
 * each call (a pass over the lines, the table and the samples: a few
 * microseconds for a granule), so pass it many points per call.
 * \{
 */

/** \brief Inverse status: the point is seen at the line and sample given. */
#define GEONAV_INVERSE_FOUND 0
/** \brief Inverse status: the line that would see the point lies before the
 * first line or after the last (or no line of the granule has the point in
 * its scan plane: a point a quarter of the Earth away). */
#define GEONAV_INVERSE_OUTSIDE_LINES 1
/** \brief Inverse status: the point lies in the plane of a line of the
 * granule, but before the first sample or beyond the last. */
#define GEONAV_INVERSE_OUTSIDE_SCAN 2
/** \brief Inverse status: the line of sight from the line and sample given
 * passes through the point, but meets the Earth elsewhere first: the
 * spacecraft is not above the point's horizon (for a point of height h, the
 * line enters the surface of height h before it reaches the point; on the
 * ellipsoid, the point is the farther crossing). */
#define GEONAV_INVERSE_HIDDEN 3
/** \brief Inverse status: no answer: a coordinate is not finite or the
 * latitude beyond +-90, or the search did not settle within its limits. */
#define GEONAV_INVERSE_NO_CONVERGENCE 4

/** \brief Swath error: fewer than 2 lines, no line times, or times that
 * are not finite and strictly increasing. */
#define GEONAV_SWATH_ELINES (-1)
/** \brief Swath error: fewer than 2 table rows, a missing table array,
 * table times not finite and strictly increasing, or line times outside the
 * table's first to last time. */
#define GEONAV_SWATH_ETABLE (-2)
/** \brief Swath error: nav_swath_inverse with a swath that
 * nav_swath_prepare has not prepared, or nav_swath_prepare without a
 * workspace. */
#define GEONAV_SWATH_EPREPARED (-4)
/** \brief Swath error: fewer than 2 samples; a view table with a view that
 * is not finite or not toward the Earth (z <= 0), or whose angle about the
 * sensor's x axis is not strictly monotone over the samples; scan angles
 * missing, not strictly monotone, or not within +-90 degrees, or a tilt not
 * within +-90. */
#define GEONAV_SWATH_ESCAN (-3)

/**
 * \brief A granule as the swath routines see it; every array is the
 * caller's and is only read.
 */
typedef struct geonav_swath {
    /** Number of scan lines, at least 2. */
    int lines;
    /** `lines` times of the scan lines, seconds from any origin, strictly
     * increasing; the same origin as table_t. */
    const double *line_t;
    /** Number of rows of the state table, at least 2. */
    int table_n;
    /** `table_n` table times, s, strictly increasing, covering line_t[0] to
     * line_t[lines - 1].  For per-line states pass line_t itself (and
     * table_n = lines): line l then lies between the states of lines i and
     * i + 1. */
    const double *table_t;
    /** `table_n` positions, km, Earth-fixed, `double[table_n][3]`. */
    const double (*table_pos)[3];
    /** `table_n` velocities, km/s, Earth-fixed and relative to the turning
     * Earth (the derivative of the positions, as nav_teme_to_ecef gives). */
    const double (*table_vel)[3];
    /** `lines` attitude triples, degrees, about x, y, z as euler takes them;
     * NULL for attitude 0 on every line. */
    const float (*angles)[3];
    /** Number of samples per line, at least 2. */
    int samples;
    /** `samples` view vectors, sensor frame, any non-zero length, each with
     * z > 0 and their angle about x (atan2(y, z)) strictly monotone over the
     * samples; or NULL for a cross-track scan given by scan_angle. */
    const float (*view)[3];
    /** With view NULL: `samples` scan angles, degrees, strictly monotone,
     * within +-90, as nav_cross_track_views takes them. */
    const float *scan_angle;
    /** With view NULL: tilt of the scan plane, degrees, positive forward,
     * within +-90 (as nav_cross_track_views). */
    float along_track;
    /** Set by nav_swath_prepare (the caller's workspace, filled); NULL
     * before. */
    const double *prepared;
} geonav_swath;

/**
 * \brief Checks a swath's description.
 *
 * \param[in] swath  the swath
 * \return 0, or GEONAV_SWATH_ELINES, GEONAV_SWATH_ETABLE or
 *         GEONAV_SWATH_ESCAN (checked in this order; also ELINES for NULL)
 */
GEONAV_API int nav_swath_check(const geonav_swath *swath);

/**
 * \brief Number of doubles of workspace that nav_swath_prepare fills for a
 * swath.
 *
 * \param[in] swath  the swath
 * \return 19 lines + 7 samples + 64 (lines - 1) + 4: per whole line its
 *         frame and scan plane, per sample the scan's terms and a table of
 *         the samples by scan angle, per interval a fit of the model (about
 *         1.4 MB for a 2030 x 1354 granule); 0 for a swath that
 *         nav_swath_check refuses
 */
GEONAV_API size_t nav_swath_workspace(const geonav_swath *swath);

/**
 * \brief Prepares a swath for nav_swath_inverse: checks it and fills the
 * caller's workspace with the model's state and orientation at every whole
 * line and the scan's per-sample terms.
 *
 * \param[in,out] swath      the swath; swath->prepared is set to workspace
 *                           (NULL on an error)
 * \param[out]    workspace  nav_swath_workspace(swath) doubles, owned by
 *                           the caller, to outlive the swath's use
 * \return 0; a GEONAV_SWATH_ error of nav_swath_check, or
 *         GEONAV_SWATH_EPREPARED for a NULL workspace
 *
 * One pass over the lines, seven evaluations of the model per interval
 * (about a millisecond for a 2030-line granule).  Prepare once per granule; the arrays the swath points to must
 * not change afterwards (prepare again if they do).  A prepared swath is
 * only read: any number of threads may invert points with it at once.
 */
GEONAV_API int nav_swath_prepare(geonav_swath *swath, double *workspace);

/**
 * \brief The swath model forward: the ground point seen at n fractional
 * lines and samples, at given heights.
 *
 * \param[in]  swath   the swath
 * \param[in]  line    n fractional lines, 0 to lines - 1
 * \param[in]  sample  n fractional samples, 0 to samples - 1
 * \param[in]  height  n heights above the ellipsoid, metres; NULL for 0
 * \param[in]  n       number of points; none (n <= 0) writes nothing
 * \param[out] lon     n longitudes, degrees east, -180 to 180
 * \param[out] lat     n geodetic latitudes, degrees north
 * \return 0, or a GEONAV_SWATH_ error, in which case nothing is written
 *
 * The model is this group's: the nearer crossing of the line of sight with
 * the surface of the height (found to a micrometre).  NaN where a line or
 * sample is outside its range or not finite, where the height is not
 * finite, and where the line of sight misses that surface.
 */
GEONAV_API int nav_swath_locate(const geonav_swath *swath, const double line[],
                                const double sample[], const double height[], int n,
                                double lon[], double lat[]);

/**
 * \brief Inverse geolocation: for n ground points, the fractional line and
 * sample of the swath whose line of sight meets each.
 *
 * \param[in]  swath   a swath prepared by nav_swath_prepare
 * \param[in]  lon     n longitudes, degrees east (any turn)
 * \param[in]  lat     n geodetic latitudes, degrees north, -90 to 90
 * \param[in]  height  n heights above the ellipsoid, metres (the heights of
 *                     nav_terrain_geonav); NULL for 0
 * \param[in]  n       number of points; none (n <= 0) writes nothing
 * \param[out] line    n fractional lines, 0 to lines - 1
 * \param[out] sample  n fractional samples, 0 to samples - 1
 * \param[out] status  n statuses, GEONAV_INVERSE_FOUND to
 *                     GEONAV_INVERSE_NO_CONVERGENCE
 * \return 0, or GEONAV_SWATH_EPREPARED for a swath not prepared (nothing
 *         is written)
 *
 * line and sample are written for FOUND and HIDDEN, and NaN otherwise.  The
 * line is a root of the model, the sample that of the model at that line.
 * On a 2030 x 1354 granule the answers are within a few 1e-9 line and 1e-8
 * sample of the model's truth, and the model's ground point at the answer
 * within a centimetre and a half of the point; for velocities a metre per
 * second off their positions' derivative, within about a decimetre.
 *
 * The search: the point's distance from the scan plane of line l (for a
 * view table, the plane of the two views around it) changes sign at the
 * line that sees it.
 *   - Cross-track scan: the distances at the first, middle and last lines
 *     (products with the prepared scan planes) give a first estimate, and
 *     the four lines around each estimate either bracket the root between
 *     two neighbours or narrow the bracket, usually in one step.  Within
 *     the interval the model is prepared as a cubic in the fraction (the
 *     scan plane, the scan's centre direction, the y axis and the
 *     position), checked against the model at three fractions between its
 *     nodes to 2e-9 radian and 2 mm; Newton steps solve the cubic's
 *     distance, and the sample is the scan angle of the point there (the
 *     sample below it from a table by its tangent).  In an interval whose
 *     cubic does not follow the model (velocities several metres per
 *     second off their positions' derivative) the fraction is found on the
 *     model's own frame, as for a view table.
 *   - View table, and a cross-track point whose two end lines' distances
 *     have one sign: secant steps among whole lines from the middle line;
 *     the Illinois variant of regula falsi finds the fraction between them,
 *     first on the two lines' orientations interpolated, then on the
 *     model's own, to 1e-4 line; the sample is the point's position between
 *     the two views of its plane.
 *
 * What the answer depends on: the point and the swath alone, never the
 * other points, their order, the split of an array into calls or the
 * threads.  Where the point lies in the scan plane of several lines (an
 * attitude that jitters from line to line by more than the ground moves in
 * a line; velocities off their positions' derivative, which turn the
 * model's frame to and fro within an interval of per-line states), the
 * answer is the root the point's own search reaches, a true root of the
 * model, not necessarily the line the point was made at.  Where the search
 * from the middle turns back at a line with the root on neither side (the
 * distance turning between whole lines), it takes the two end lines as its
 * bracket; when they do not bracket a root either the status is
 * NO_CONVERGENCE.  The distance must otherwise change sign once over the
 * granule (it does for a granule shorter than half an orbit).  Points go
 * through the steps in blocks of 32 (a cross-track scan's four at a time in
 * vectors where the processor has AVX2, with the same bits); a cross-track
 * point costs about three quarters of a line call's sample (see
 * docs/inverse.md).
 */
GEONAV_API int nav_swath_inverse(const geonav_swath *swath, const double lon[],
                                 const double lat[], const double height[], int n,
                                 double line[], double sample[], int status[]);

/**
 * \brief Inverse geolocation over terrain: each point's height from a DEM,
 * and HIDDEN for a point that the ground in front of it hides.
 *
 * \param[in]  dem     a prepared height source (\ref terrain)
 * \param[in]  swath   a swath prepared by nav_swath_prepare
 * \param[in]  lon     n longitudes, degrees east
 * \param[in]  lat     n geodetic latitudes, degrees north
 * \param[in]  n       number of points; none (n <= 0) writes nothing
 * \param[out] line    n fractional lines, as nav_swath_inverse
 * \param[out] sample  n fractional samples, as nav_swath_inverse
 * \param[out] height  n heights used, metres above the ellipsoid:
 *                     nav_dem_height there (geoid included), 0 where the
 *                     source has no data
 * \param[out] status  n statuses, as nav_swath_inverse
 * \return 0; GEONAV_TERRAIN_EDEM for an unprepared source or
 *         GEONAV_SWATH_EPREPARED for an unprepared swath (nothing written)
 *
 * Each point is nav_swath_inverse of lon, lat and its DEM height, bit for
 * bit.  A point FOUND there is then HIDDEN when the terrain search
 * (nav_terrain_geonav) along the line of sight of its answer, rebuilt in
 * float as nav_gd_orient takes it, first meets the ground more than 50 m
 * nearer the spacecraft than the point.  The search costs about as much as
 * a terrain-corrected sample.  Allocates nothing; reentrant.
 */
GEONAV_API int nav_swath_inverse_terrain(const geonav_dem *dem, const geonav_swath *swath,
                                         const double lon[], const double lat[], int n,
                                         double line[], double sample[], double height[],
                                         int status[]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Calendar and Julian day conversions                                       */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup calendar Calendar and Julian day conversions
 * \brief Day numbers, days of year and Julian dates, with the date ranges in
 * which each formula is the Gregorian calendar.
 *
 * Each routine is a fixed formula over 32-bit ints and doubles: integer
 * division truncates toward zero, and arithmetic outside the int range wraps
 * in 32 bits.  No routine normalises or checks its arguments; outside the
 * stated ranges a routine gives what its formula gives.
 * \{
 */

/**
 * \brief Julian day number of a calendar date.
 *
 * \param[in] year   year, four digits
 * \param[in] month  month, 1 to 12
 * \param[in] day    day of month
 * \return the Julian day number, that of the day's noon (2451545 for
 *         2000-01-01)
 *
 * Valid range: the Gregorian dates 1900-03-01 through 2100-02-28
 * (geonav::kLastMonthDateYear, kLastMonthDateMonth, kLastMonthDateDay of
 * geonav_constants.h; jd(1900, 1, 1) is 2415020).  The formula counts 1900
 * and 2100 as leap years, so after 2100-02-28 it gives the day number of the
 * following day (jd(2100, 2, 29) is 2488129, the day number of 2100-03-01,
 * and jd(2100, 3, 1) is 2488130).  With month 1 the month terms are constant, so
 * jd(year, 1, n) is the day number of day n of the year, valid for every
 * day of the years 1901 through 2100 (kFirstServedYear, kLastServedYear):
 * the solar routines rely on this.  Outside these ranges the result is what
 * the formula gives; the front ends refuse such dates.
 */
GEONAV_API int jd(int year, int month, int day);

/**
 * \brief Julian date of a packed date and time.
 *
 * \param[in] date_time  date_time[0]: the date as the digits yyyymmdd
 *                       (20230415.0); date_time[1]: the time as hhmmss with
 *                       the seconds' fraction after the point (123045.5 is
 *                       12:30:45.5)
 * \return the astronomical Julian date, the day beginning at .5
 *         (2000-01-01 00:00 is 2451544.5)
 *
 * Counts every fourth year from 1900 as a leap year, so it is Gregorian from
 * 1901-01-01 through 2100-02-28.  A month outside 1 to 12 adds no month
 * offset (but still counts as after February for the leap day when it is
 * above 2).
 */
GEONAV_API double julian(const double date_time[2]);

/**
 * \brief Year and day of year of a Julian day number.
 *
 * \param[in]  jday  Julian day number
 * \param[out] year  year, four digits
 * \param[out] doy   day of year, 1 for 1 January
 *
 * Valid range: day numbers 2415021 (1900-01-01) through 2488434
 * (2100-12-31), which hold the served days 2415386 (1901-01-01) through
 * 2488434 (geonav::kFirstServedDayNumber, kLastServedDayNumber of
 * geonav_constants.h).  The formula counts every fourth year from 1900 as a
 * leap year; outside the range the result is what it gives (the day before
 * the range gives year 1900, day 0).
 */
GEONAV_API void jdate(int jday, int *year, int *doy);

/**
 * \brief Year, month and day of month of a Julian day number.
 *
 * \param[in]  jday   Julian day number
 * \param[out] year   year
 * \param[out] month  month, 1 to 12
 * \param[out] day    day of month
 *
 * Valid range: the proleptic Gregorian date for every day number from
 * 1721426 (1 January of year 1) through 5373484 (31 December 9999); the
 * front ends serve 2415386 (1901-01-01) through 2488434 (2100-12-31), the
 * served years of geonav_constants.h.  Outside the range the result is what
 * the formula gives.
 *
 * Reference: H. F. Fliegel and T. C. Van Flandern, "A machine algorithm for
 * processing calendar dates", Communications of the ACM 11, 657 (1968).
 */
GEONAV_API void jddate(int jday, int *year, int *month, int *day);

/**
 * \brief Civil date and time to a day-number date.
 *
 * \param[in]  year    year, as for jd
 * \param[in]  month   month, as for jd
 * \param[in]  day     day of month, as for jd
 * \param[in]  hour    hour of the day
 * \param[in]  minute  minute of the hour
 * \param[in]  sec     seconds of the minute, with fraction
 * \param[out] dn      jd(year, month, day) plus the fraction of the day
 *                     since midnight (2000-01-01 00:00 is 2451545.0: 0.5
 *                     more than julian gives)
 *
 * Nothing is normalised: an hour of 25 or negative seconds move the result
 * by the matching fraction of a day.
 */
GEONAV_API void ymdhms2jul(int year, int month, int day, int hour, int minute, double sec,
                           double *dn);

/**
 * \brief jd for Fortran, every argument by address.
 * \param[in] year   year, four digits
 * \param[in] month  month, 1 to 12
 * \param[in] day    day of month
 * \return jd(*year, *month, *day), the Julian day number
 */
GEONAV_API int jd_(const int *year, const int *month, const int *day);
/**
 * \brief julian for Fortran: the Julian date through an output argument.
 * \param[in]  date_time    packed date yyyymmdd and time hhmmss.fff, as for
 *                          julian
 * \param[out] julian_date  julian(date_time), the astronomical Julian date
 */
GEONAV_API void julian_(const double date_time[2], double *julian_date);
/**
 * \brief jdate for Fortran, every argument by address.
 * \param[in]  jday  Julian day number
 * \param[out] year  year, four digits
 * \param[out] doy   day of year, 1 for 1 January
 */
GEONAV_API void jdate_(const int *jday, int *year, int *doy);
/**
 * \brief jddate for Fortran, every argument by address.
 * \param[in]  jday   Julian day number
 * \param[out] year   year
 * \param[out] month  month, 1 to 12
 * \param[out] day    day of month
 */
GEONAV_API void jddate_(const int *jday, int *year, int *month, int *day);
/**
 * \brief ymdhms2jul for Fortran, every argument by address (the seconds
 * before the output, as there).
 * \param[in]  year    year, as for jd
 * \param[in]  month   month, as for jd
 * \param[in]  day     day of month, as for jd
 * \param[in]  hour    hour of the day
 * \param[in]  minute  minute of the hour
 * \param[in]  sec     seconds of the minute, with fraction
 * \param[out] dn      day number plus the fraction of the day since midnight
 */
GEONAV_API void ymdhms2jul_(const int *year, const int *month, const int *day, const int *hour,
                            const int *minute, const double *sec, double *dn);

/** \} */

/* ------------------------------------------------------------------------ */
/* Solar ephemeris                                                           */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup solar Solar ephemeris
 * \brief A low-precision analytic solar theory with nutation: the Sun vector
 * in the true-of-date and Earth-fixed frames, the Earth-Sun distance, the
 * Greenwich hour angle and solar angles at a ground point.
 *
 * Times: the Sun-vector routines take a year, a day of year (1 for
 * 1 January) and UT seconds of the day; gha2000 a fractional day of year;
 * sunangs_ UT hours in single precision; esdist_ UT milliseconds; ephparms
 * and nutate a J2000 day count t, days from JD 2451545.0 (2000-01-01 12:00),
 * fraction included.  No time-scale correction is applied.  The calendar
 * part is jd(year, 1, day), Gregorian for 1901 through 2100.
 *
 * The nutation cache.  The Sun-vector and hour-angle routines share one
 * nutation, kept with the day key t truncated toward zero (nutime): a
 * request whose key differs from the cached one, or the first request of the
 * process, refills the cache at its own t; every other request uses the
 * nutation of the request that filled it.  So a cached routine's result
 * depends on which instant filled the cache: the same time gives results
 * that differ in the last bits (nutation moves by a few hundredths of an arc
 * second within a day key) depending on the calls before it.  The cache has
 * no lock.  One lock around each call makes concurrent use safe but not
 * reproducible, since the order in which threads take the lock decides which
 * instant fills the cache.  A program that wants reproducible results keeps
 * one caller-owned cache per thread (\ref nutation_cache) and makes its
 * calls in a fixed order.
 *
 * Reference: the nutation series are the leading terms of the 1980 IAU
 * theory of nutation (P. K. Seidelmann, Celestial Mechanics 27, 79, 1982);
 * the distance series 1.00014 - 0.01671 cos g - 0.00014 cos 2g and the
 * constant of aberration, 20.496 arc seconds, are those of the Astronomical
 * Almanac's low-precision formulae for the Sun.
 * \{
 */

/** \brief Nutation cache: the day key of the last refill, J2000 day count
 * truncated toward zero; -9999 until the first refill.  Not locked. */
extern GEONAV_API int nutime;
/** \brief Nutation cache: the nutation in longitude of the last refill,
 * degrees.  Not locked. */
extern GEONAV_API double dpsi;
/** \brief Nutation cache: the true obliquity of the ecliptic of the last
 * refill, degrees.  Not locked. */
extern GEONAV_API double eps;

/**
 * \brief Mean elements of the Sun and the Moon, linear in time.
 *
 * \param[in]  t               J2000 day count: days from JD 2451545.0
 *                             (2000-01-01 12:00), fraction included
 * \param[out] sun_longitude   mean longitude of the Sun, degrees
 * \param[out] sun_anomaly     mean anomaly of the Sun, degrees
 * \param[out] moon_longitude  mean longitude of the Moon, degrees
 * \param[out] node_longitude  longitude of the ascending node of the Moon's
 *                             orbit, degrees
 *
 * Each value is reduced with dmod against 360, so for |t| below 5.8e10 days
 * (about 160 million years; the Moon's longitude, the fastest, then stays
 * below 360 times 2^31 degrees) it lies strictly between -360 and 360, with
 * the sign of the unreduced value: it is not folded into 0..360, and the
 * node longitude is negative from t of about 2361 on.  Beyond that range the
 * reduction overflows and the values are meaningless; a NaN t gives NaN.
 * Pure and reentrant.
 *
 * Reference: the Sun's mean anomaly, the Moon's mean longitude and the node
 * are the fundamental arguments of the 1980 IAU theory of nutation.
 */
GEONAV_API void ephparms(double t, double *sun_longitude, double *sun_anomaly,
                         double *moon_longitude, double *node_longitude);

/**
 * \brief Nutation in longitude and the true obliquity of the ecliptic.
 *
 * \param[in]  t                   J2000 day count: days from JD 2451545.0
 * \param[in]  sun_longitude       mean longitude of the Sun, degrees
 * \param[in]  sun_anomaly         mean anomaly of the Sun, degrees
 * \param[in]  moon_longitude      mean longitude of the Moon, degrees
 * \param[in]  node_longitude      longitude of the Moon's node, degrees
 * \param[out] nutation_longitude  nutation in longitude, degrees
 * \param[out] obliquity           mean obliquity of date plus the nutation
 *                                 in obliquity, degrees
 *
 * The elements are those of ephparms for the same t.  Five terms in
 * longitude, two in obliquity, and a mean obliquity linear in time
 * (23.439291 - 3.56e-7 t).  Pure: the cache is written only by the routines
 * that use it.  Reentrant.
 *
 * Reference: the leading terms of the 1980 IAU theory of nutation
 * (P. K. Seidelmann, Celestial Mechanics 27, 79, 1982).
 */
GEONAV_API void nutate(double t, double sun_longitude, double sun_anomaly, double moon_longitude,
                       double node_longitude, double *nutation_longitude, double *obliquity);

/**
 * \brief Unit Sun vector in the true equator and equinox of date, and the
 * Earth-Sun distance; identical to getUnitInertialSunVector<float>.
 *
 * \param[in]  year      four-digit year, 1901 to 2100
 * \param[in]  day       day of year, 1 for 1 January
 * \param[in]  sec       UT seconds of the day (not normalised: 86400 on day
 *                       n is 0 on day n + 1)
 * \param[out] sun       unit vector from the Earth's centre toward the Sun:
 *                       x to the true equinox, z to the true celestial pole
 *                       of date
 * \param[out] distance  Earth-Sun distance, AU
 *
 * Reads and may refill the nutation cache (see \ref solar): not thread safe,
 * and the last bits depend on the calls before it.
 */
GEONAV_API void sun2000(int year, int day, double sec, float sun[3], float *distance);

/**
 * \brief Earth-Sun distance for a year, day of year and milliseconds of the
 * day.
 *
 * \param[in] year  four-digit year, 1901 to 2100
 * \param[in] day   day of year, 1 for 1 January
 * \param[in] msec  UT milliseconds of the day
 * \return the Earth-Sun distance, AU
 *
 * The distance series of getUnitInertialSunVector, but with the mean anomaly
 * left unreduced and a single-precision degrees-per-radian factor
 * (57.295780181884766): the two distances agree to about 1e-7 AU, not to the
 * last bit.  Keeps no state; reentrant.
 */
GEONAV_API double esdist_(const int *year, const int *day, const int *msec);

/**
 * \brief Greenwich hour angle of the true equinox of date (apparent sidereal
 * time).
 *
 * \param[in]  year  four-digit year, 1901 to 2100
 * \param[in]  day   fractional day of year: the day of year (1 for
 *                   1 January) plus the fraction of the day since 00:00 UT;
 *                   1.5 is noon on 1 January
 * \param[out] gha   hour angle, degrees, 0 to 360
 *
 * A polynomial mean sidereal angle at the J2000 day count, the rotation
 * through the fraction of the day, and the equation of the equinoxes
 * cos(eps) dpsi from the nutation cache.  The result lies in 0..360 (360
 * itself only when the reduced angle is a negative number too small to
 * survive the addition of 360) for every year and every finite day with
 * |day| < 2^31; a NaN day gives NaN.  Reads and may refill the nutation
 * cache (see \ref solar): not thread safe.
 *
 * Reference: the mean sidereal angle, 100.4606184 + 0.9856473663 t
 * + 2.908e-13 t^2 degrees, is the 1982 definition of Greenwich mean
 * sidereal time (S. Aoki et al., Astronomy and Astrophysics 105, 359, 1982)
 * written per day.
 */
GEONAV_API void gha2000(int year, double day, double *gha);

/**
 * \brief gha2000 for Fortran, every argument by address.
 * \param[in]  year  four-digit year, 1901 to 2100
 * \param[in]  day   fractional day of year, as for gha2000
 * \param[out] gha   hour angle, degrees, 0 to 360
 *
 * Reads and may refill the nutation cache, as gha2000 does.
 */
GEONAV_API void gha2000_(const int *year, const double *day, double *gha);

/**
 * \brief Earth-fixed unit Sun vector and Earth-Sun distance, for Fortran;
 * getUnitRotatingSunVector<float>.
 *
 * \param[in]  year      four-digit year, 1901 to 2100
 * \param[in]  day       day of year, 1 for 1 January
 * \param[in]  sec       UT seconds of the day
 * \param[out] sun       unit vector toward the Sun, Earth-fixed (z to the
 *                       true pole of date, no polar motion)
 * \param[out] distance  Earth-Sun distance, AU
 *
 * The inputs are copied before the template is called: they are never
 * written.  Reads and may refill the nutation cache (see \ref solar): not
 * thread safe.
 */
GEONAV_API void l_sun_(const int *year, const int *day, const double *sec, float sun[3],
                       float *distance);

/**
 * \brief Solar zenith and azimuth at a ground point.
 *
 * \param[in]  year     four-digit year, 1901 to 2100
 * \param[in]  day      day of year, 1 for 1 January
 * \param[in]  hours    UT hours of the day, fraction included (13.5 is
 *                      13:30); single precision, so a time reaches the
 *                      routine to about 1e-6 hours (a few milliseconds)
 * \param[in]  lon      longitude, degrees east
 * \param[in]  lat      latitude, degrees north, taken as the angle of the
 *                      local vertical to the equator (no ellipsoid)
 * \param[out] zenith   solar zenith angle, degrees, 0 to 180 (above 90: below
 *                      the horizon; not clamped)
 * \param[out] azimuth  solar azimuth, degrees clockwise from north, 0 to 360
 *                      (a tiny negative value comes back as 360); 0 when the
 *                      zenith is 0.05 or less, or NaN
 *
 * Note the argument order: longitude before latitude.  The single-precision
 * Sun vector of sun2000 is turned into the Earth-fixed frame with the hour
 * angle of gha2000 and resolved along the local up, north and east.  The
 * poles need no special case.  Reads and may refill the nutation cache (see
 * \ref solar): not thread safe.
 */
GEONAV_API void sunangs_(const int *year, const int *day, const float *hours, const float *lon,
                         const float *lat, float *zenith, float *azimuth);

/** \} */

/* ------------------------------------------------------------------------ */
/* Caller-owned nutation cache                                               */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup nutation_cache Caller-owned nutation cache
 * \brief Reentrant forms of the solar routines: the caller owns the nutation
 * cache and passes it in.
 *
 * A geonav_nutation plays the part of the exported nutime, dpsi and eps for
 * the routines it is given to: with the same sequence of calls, a cache
 * object and the exported cache give bit-identical outputs and hold the same
 * values afterwards.  A cache object may be used by one thread at a time;
 * with one cache per thread no lock is needed.  The rules of \ref solar hold
 * per cache: a result depends on which instant filled that cache, so for
 * results that depend on the call's own inputs alone, start each call (or
 * each instant) from an empty cache (GEONAV_NUTATION_INIT); for results that
 * match a long run of the day-cached routines, keep one cache and make the
 * calls in the same order.
 * \{
 */

/**
 * \brief A nutation cache owned by the caller.
 *
 * Initialise it with GEONAV_NUTATION_INIT or geonav_nutation_init, or fill
 * it with zero bytes (= {0}, static storage, calloc, memset): all three give
 * an empty cache.  Read it with geonav_nutation_get, which reports the day
 * key of an empty cache as -9999 whatever the field holds.  The layout may
 * change before version 1.0.
 */
typedef struct geonav_nutation {
    int day_key; /**< day key (J2000 day count truncated, as nutime); meaningful once filled */
    double dpsi; /**< nutation in longitude, degrees (as dpsi) */
    double eps;  /**< true obliquity of the ecliptic, degrees (as eps) */
    int filled;  /**< 0 while empty (so all-zero is empty), 1 after the first refill */
} geonav_nutation;

/** \brief Static initialiser of an empty cache, the state
 * geonav_nutation_init gives. */
#define GEONAV_NUTATION_INIT                                                                       \
    {                                                                                              \
        -9999, 0.0, 0.0, 0                                                                         \
    }

/**
 * \brief Puts a cache into the empty state: day key -9999, both values 0,
 * filled flag 0.
 * \param[out] cache  the cache
 */
GEONAV_API void geonav_nutation_init(geonav_nutation *cache);

/**
 * \brief Reads a cache's state; any output pointer may be NULL, which skips
 * that item.
 * \param[in]  cache    the cache
 * \param[out] day_key  day key of the cached values, -9999 while empty
 *                      (also for an all-zero cache)
 * \param[out] dpsi     nutation in longitude, degrees
 * \param[out] eps      true obliquity of the ecliptic, degrees
 * \param[out] empty    non-zero until the first refill
 */
GEONAV_API void geonav_nutation_get(const geonav_nutation *cache, int *day_key, double *dpsi,
                                    double *eps, int *empty);

/**
 * \brief sun2000 with a caller-owned cache: the unit Sun vector of date and
 * the Earth-Sun distance.
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year      four-digit year, 1901 to 2100
 * \param[in]     day       day of year, 1 for 1 January
 * \param[in]     sec       UT seconds of the day
 * \param[out]    sun       unit Sun vector, true equator and equinox of date
 * \param[out]    distance  Earth-Sun distance, AU
 */
GEONAV_API void sun2000_r(geonav_nutation *cache, int year, int day, double sec, float sun[3],
                          float *distance);

/**
 * \brief gha2000 with a caller-owned cache: the Greenwich hour angle of the
 * true equinox of date.
 * \param[in,out] cache  nutation cache, read and perhaps refilled
 * \param[in]     year   four-digit year, 1901 to 2100
 * \param[in]     day    fractional day of year (1.5 is noon on 1 January, UT)
 * \param[out]    gha    hour angle, degrees, 0 to 360 (the range of gha2000)
 */
GEONAV_API void gha2000_r(geonav_nutation *cache, int year, double day, double *gha);

/**
 * \brief l_sun_ with a caller-owned cache and its time by value: the
 * Earth-fixed unit Sun vector and the Earth-Sun distance.
 * \param[in,out] cache     nutation cache, read and perhaps refilled (twice:
 *                          the Sun vector, then the hour angle)
 * \param[in]     year      four-digit year, 1901 to 2100
 * \param[in]     day       day of year, 1 for 1 January
 * \param[in]     sec       UT seconds of the day
 * \param[out]    sun       unit Sun vector, Earth-fixed
 * \param[out]    distance  Earth-Sun distance, AU
 */
GEONAV_API void l_sun_r(geonav_nutation *cache, int year, int day, double sec, float sun[3],
                        float *distance);

/**
 * \brief sunangs_ with a caller-owned cache and its arguments by value: the
 * solar zenith and azimuth at a ground point.
 * \param[in,out] cache    nutation cache, read and perhaps refilled
 * \param[in]     year     four-digit year, 1901 to 2100
 * \param[in]     day      day of year, 1 for 1 January
 * \param[in]     hours    UT hours of the day, single precision (as sunangs_)
 * \param[in]     lon      longitude, degrees east
 * \param[in]     lat      latitude, degrees north (as sunangs_: on a sphere)
 * \param[out]    zenith   solar zenith, degrees, 0 to 180
 * \param[out]    azimuth  solar azimuth, degrees clockwise from north, 0 to 360;
 *                         0 when the zenith is 0.05 or less, or NaN
 */
GEONAV_API void sunangs_r(geonav_nutation *cache, int year, int day, float hours, float lon,
                          float lat, float *zenith, float *azimuth);

/**
 * \brief Solar zenith and azimuth at n ground points for one instant.
 * \param[in,out] cache    nutation cache, read and perhaps refilled; untouched
 *                         if n <= 0
 * \param[in]     year     four-digit year, 1901 to 2100
 * \param[in]     day      day of year, 1 for 1 January
 * \param[in]     hours    UT hours of the day, single precision
 * \param[in]     lon      n longitudes, degrees east
 * \param[in]     lat      n latitudes, degrees north (as sunangs_: on a sphere)
 * \param[in]     n        number of points; nothing is read or written if
 *                         n <= 0
 * \param[out]    zenith   n solar zeniths, degrees, 0 to 180
 * \param[out]    azimuth  n solar azimuths, degrees, 0 to 360; 0 where the
 *                         zenith is 0.05 or less, or NaN
 *
 * The Earth-fixed Sun is computed once, so each point's pair is bit for bit
 * what sunangs_r gives there from the cache as it was on entry, and the
 * cache is left as one such call leaves it.
 */
GEONAV_API void sunangs_points(geonav_nutation *cache, int year, int day, float hours,
                               const float lon[], const float lat[], int n, float zenith[],
                               float azimuth[]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Flat-matrix orientation                                                   */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup flat Flat-matrix orientation
 * \brief Single-precision 3x3 helpers on flat matrices, and the orientation
 * matrix with the ellipsoid coefficients for column-order (Fortran) callers.
 *
 * Every product is rounded to float before it is added and every sum is
 * rounded to float, in the order each routine states.
 * \{
 */

/**
 * \brief Transpose of a flat matrix.
 *
 * \param[in]  mat    flat 3x3 matrix (either order)
 * \param[out] mat_t  its transpose; must not overlap mat
 */
GEONAV_API void transpose3d(const float mat[9], float mat_t[9]);

/**
 * \brief Cross product in single precision.
 *
 * \param[in]  va  three-float vector
 * \param[in]  vb  three-float vector
 * \param[out] vc  va x vb; must not overlap va or vb
 * \return 0, always
 *
 * Each component is the difference of two float products.  A vector crossed
 * with itself gives exactly (0, 0, 0).
 */
GEONAV_API int crossp_(const float va[3], const float vb[3], float vc[3]);

/**
 * \brief Product of two flat matrices in row order, single precision.
 *
 * \param[in]  m1  flat 3x3 matrix, row order
 * \param[in]  m2  flat 3x3 matrix, row order
 * \param[out] m3  m1 m2, row order; must not overlap an input
 *
 * Each element is summed from +0 in the order k = 0, 1, 2, so a -0 that the
 * products would give comes out as +0: the identity times m2 is m2 with its
 * negative zeros made positive.
 */
GEONAV_API void matmpy(const float m1[9], const float m2[9], float m3[9]);

/**
 * \brief Product of two flat matrices in column order (Fortran:
 * C = MATMUL(A, B)), single precision.
 *
 * \param[in]  m1  flat 3x3 matrix, column order
 * \param[in]  m2  flat 3x3 matrix, column order
 * \param[out] m3  m1 m2, column order; may be the same array as m1 or m2
 *
 * Read in row order the result is m2 m1, bit for bit what matmpy gives for
 * the inputs swapped.
 */
GEONAV_API void matmpy_(const float m1[9], const float m2[9], float m3[9]);

/**
 * \brief Attitude matrix from three angles, flat, row order, single
 * precision.
 *
 * \param[in]  angles  attitude angles, degrees: about x, about y, about z
 * \param[out] mat     A = R1 (R2 R3), flat, row order
 *
 * R1 turns about x, R2 about y, R3 about z; the sines and cosines are taken
 * in double (angles divided by 57.29577951) and rounded to float, and the
 * products are matmpy's, R2 R3 first.  A takes reference-frame components
 * into the frame reached by turning about z, then the new y, then the new x.
 * Angles of 0 give the identity exactly, with +0 off the diagonal.
 */
GEONAV_API void oceuler(const float angles[3], float mat[9]);

/**
 * \brief Orientation matrix and ellipsoid coefficients for column-order
 * callers.
 *
 * \param[in]  pos         spacecraft position, km, Earth-fixed
 * \param[in]  vel         spacecraft velocity, km/s, Earth-fixed
 * \param[in]  angles      attitude angles, degrees (as for oceuler)
 * \param[out] orient_mat  M = A O, flat, column order: a Fortran
 *                         orient_mat(i, j) is M(i, j)
 * \param[out] coef        the ten ellipsoid coefficients, in the layout that
 *                         nav_gd_orient writes and nav_get_geonav reads
 *
 * The formulas of nav_gd_orient, with more steps in single precision and
 * oceuler's attitude matrix instead of euler's: the results agree with
 * nav_gd_orient's closely, not bit for bit.  A zero position, or a velocity
 * over the turning Earth of zero or parallel to the nadir, gives NaN or
 * infinities in M and in coefficients 0 to 8; coefficient 9 depends on the
 * position alone.
 */
GEONAV_API void ocorient_(const float pos[3], const float vel[3], const float angles[3],
                          float orient_mat[9], float coef[10]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Scalar and vector utilities                                               */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup utilities Scalar and vector utilities
 * \brief Degree and radian conversion, sums in index order, the
 * great-circle angle and the truncating remainder, in double precision.
 * \{
 */

/** \brief Degrees to radians: one multiplication by pi/180.
 * \param[in] degrees  an angle, degrees
 * \return the angle, radians */
GEONAV_API double deg2rad(double degrees);

/** \brief Radians to degrees: one multiplication by 180/pi.
 * \param[in] radians  an angle, radians
 * \return the angle, degrees */
GEONAV_API double rad2deg(double radians);

/**
 * \brief Great-circle angle between two points, by the spherical law of
 * cosines.
 *
 * \param[in] lat1  first point's latitude, degrees north
 * \param[in] lon1  first point's longitude, degrees east
 * \param[in] lat2  second point's latitude, degrees north
 * \param[in] lon2  second point's longitude, degrees east
 * \return the angle between the points seen from the centre of the sphere,
 *         radians, 0 to pi (not degrees)
 *
 * Note the argument order: latitude before longitude.  A cosine that rounds
 * above 1 gives 0 and one below -1 gives pi; identical points give exactly 0
 * only when their cosine rounds to 1 or above (10, 20 against itself gives
 * about 1.49e-8).  NaN in any argument gives NaN.
 */
GEONAV_API double angular_distance(double lat1, double lon1, double lat2, double lon2);

/** \brief Sum of squares: v[0]^2 + ... + v[n-1]^2, from 0.0 in index order.
 * \param[in] v  n doubles
 * \param[in] n  number of elements; 0 reads nothing and gives 0.0
 * \return the sum */
GEONAV_API double square(const double *v, size_t n);

/** \brief Euclidean norm: the square root of square(v, n).
 * \param[in] v  n doubles
 * \param[in] n  number of elements
 * \return the norm */
GEONAV_API double norm(const double *v, size_t n);

/** \brief Dot product: a[0] b[0] + ... + a[n-1] b[n-1], from 0.0 in index
 * order.
 * \param[in] a  n doubles
 * \param[in] b  n doubles
 * \param[in] n  number of elements; 0 reads nothing and gives 0.0
 * \return the sum */
GEONAV_API double dot(const double *a, const double *b, size_t n);

/**
 * \brief Truncating remainder, with the sign of the dividend.
 *
 * \param[in] a  dividend
 * \param[in] b  divisor, non-zero
 * \return a - k b, with k = a/b truncated toward zero to a 32-bit int:
 *         dmod(-30, 360) is -30, not 330
 *
 * Requires |a/b| < 2^31; beyond that, for b = 0 and for NaN, k is INT_MIN
 * and the result is meaningless.
 */
GEONAV_API double dmod(double a, double b);

/** \} */

/* ------------------------------------------------------------------------ */
/* Direction-cosine matrices                                                 */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup dcm Direction-cosine matrices
 * \brief Rotation matrices in the caller's GSL matrices, in double
 * precision.
 * \{
 */

/**
 * \brief Rotation matrix of a quaternion.
 *
 * \param[in]  quat  (q0, q1, q2, q3): q0, q1, q2 the vector part (x, y, z),
 *                   q3 the scalar part; not normalised
 * \param[out] dcm   elements (0..2, 0..2) of a caller-owned matrix of at
 *                   least 3 rows and 3 columns; nothing else is written
 *
 * For a unit quaternion (sin(t/2) e, cos(t/2)) the matrix turns a vector by
 * the angle t about the unit axis e, right-handed; equivalently it takes
 * components in the turned frame into the reference frame.  The diagonal is
 * built from the four squares, so a quaternion of norm r gives r^2 times the
 * rotation matrix.
 */
GEONAV_API void convertQuatToCosineMatrix(const double quat[4], gsl_matrix *dcm);

/**
 * \brief Rotation matrix Rx Ry Rz of three attitude angles.
 *
 * \param[in]  angles  degrees: the first about x, the second about y, the
 *                     third about z
 * \param[out] dcm     a caller-owned 3x3 matrix, overwritten: rows
 *                     (c2c3, -c2s3, s2), (s1s2c3 + c1s3, c1c3 - s1s2s3,
 *                     -s1c2), (s1s3 - c1s2c3, c1s2s3 + s1c3, c1c2) up to
 *                     rounding
 *
 * Each elementary matrix turns vectors by its angle about its axis,
 * right-handed; the sines and cosines are rounded to float before they enter
 * the matrices.  Four GSL temporaries are allocated and freed in each call;
 * the allocation is not checked.
 */
GEONAV_API void computeEulerSequence(const float angles[3], gsl_matrix *dcm);

/** \} */

/* ------------------------------------------------------------------------ */
/* Path expansion                                                            */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup path Path expansion
 * \brief `$NAME` references in file paths replaced by the values of
 * environment variables.
 * \{
 */

/**
 * \brief filenv for NUL-terminated character arrays, by reference for
 * Fortran.
 *
 * \param[in]  input   NUL-terminated path
 * \param[out] output  the expanded path and its terminating NUL; may be the
 *                     same buffer as input
 *
 * \warning No length is passed or checked: the expansion and its NUL are
 * written whole into output, however long they are.  A value of a variable
 * longer than the caller planned for writes past the end of the buffer (a
 * legacy `CHARACTER*16` output and a 40-character value overflow the
 * caller's stack), and an input without its terminating NUL is read past its
 * end.  Size output for the longest expansion the environment can give, or
 * call filenv_bounded (or filenv from C++).
 *
 * A null input throws std::logic_error and leaves output untouched; other
 * errors of the standard library (memory, length) pass through.
 */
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

/** \} */

/* ------------------------------------------------------------------------ */
/* Time scales and Earth orientation parameters                              */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup timescales Time scales and Earth orientation parameters
 * \brief UTC, TAI, TT, GPS time and UT1 for two-part Julian dates, with the
 * leap seconds of ERFA's table; the Earth orientation at an instant and its
 * interpolation from a daily table.
 *
 * A two-part Julian date is the instant a + b in days; any split works, but
 * the day number (or the half day of a Julian date at 0h) in a and the
 * fraction in b keeps the full precision.  UTC dates follow ERFA's quasi
 * Julian date convention: a day that ends in a leap second is 86401 SI
 * seconds long and its fraction is stretched over them.  Leap seconds and
 * the pre-1972 drift of UTC come from ERFA's table (eraDat).
 *
 * All of these are reentrant and keep no state.
 * \{
 */

/** \brief The time scales of nav_time_convert. */
enum nav_time_scale {
    NAV_TIME_UTC = 0, /**< Coordinated Universal Time (ERFA quasi JD) */
    NAV_TIME_TAI = 1, /**< International Atomic Time */
    NAV_TIME_TT = 2,  /**< Terrestrial Time, TAI + 32.184 s */
    NAV_TIME_GPS = 3, /**< GPS time, TAI - 19 s (as a Julian date) */
    NAV_TIME_UT1 = 4  /**< UT1 = UTC + (UT1 - UTC) */
};

/** \brief What the time-scale routines return. */
enum nav_time_status {
    /** The outputs are written. */
    NAV_TIME_OK = 0,
    /** Written, but the instant lies more than five years after the release
     * of ERFA's leap-second table: a leap second announced since may be
     * missing (ERFA's "dubious year"). */
    NAV_TIME_STALE = 1,
    /** The UTC instant lies before 1960 January 1, where UTC is not
     * defined; nothing is written. */
    NAV_TIME_BEFORE_UTC = -1,
    /** The date is not a usable Julian date (before -4799, or NaN);
     * nothing is written. */
    NAV_TIME_BAD_DATE = -2,
    /** A time-scale or frame code that is not one of the enumerations;
     * nothing is written. */
    NAV_TIME_BAD_SCALE = -3
};

/**
 * \brief Converts a two-part Julian date from one time scale to another.
 *
 * \param[in]  from   the scale of (a, b): a nav_time_scale
 * \param[in]  to     the scale wanted: a nav_time_scale
 * \param[in]  a      first part of the Julian date, days
 * \param[in]  b      second part, days
 * \param[in]  dut1   UT1 - UTC at the instant, seconds (IERS; within 0.9 s
 *                    since 1972); read only when from or to is NAV_TIME_UT1
 * \param[out] out_a  first part of the converted date (the day part stays in
 *                    the first part)
 * \param[out] out_b  second part
 * \return NAV_TIME_OK, NAV_TIME_STALE (written), or NAV_TIME_BEFORE_UTC,
 *         NAV_TIME_BAD_DATE, NAV_TIME_BAD_SCALE (nothing written)
 *
 * Goes through TAI: UTC by eraUtctai/eraTaiutc, TT by eraTaitt/eraTttai,
 * GPS = TAI - 19 s, UT1 by eraUtcut1/eraUt1utc.  A conversion between TAI,
 * TT and GPS never fails; one that touches UTC or UT1 refuses an instant
 * before 1960 (UTC is undefined there) and warns beyond the table.  The same
 * scale in and out copies a and b.  Round trips agree to about a
 * microsecond (the resolution of the double parts).
 */
GEONAV_API int nav_time_convert(int from, int to, double a, double b, double dut1,
                                double *out_a, double *out_b);

/**
 * \brief TAI - UTC at a UTC instant: leap seconds since 1972, and the
 * drifting offset of 1960-1971.
 *
 * \param[in]  utc_a  first part of the UTC Julian date, days
 * \param[in]  utc_b  second part
 * \param[out] seconds  TAI - UTC, seconds (37 from 2017 on)
 * \return as nav_time_convert (NAV_TIME_STALE with the value written)
 */
GEONAV_API int nav_tai_minus_utc(double utc_a, double utc_b, double *seconds);

/**
 * \brief The Earth orientation parameters at one instant, as the IERS
 * publishes them.
 */
typedef struct geonav_eop {
    double dut1; /**< UT1 - UTC, seconds */
    double xp;   /**< polar motion x_p, arc seconds */
    double yp;   /**< polar motion y_p, arc seconds */
    double dx;   /**< celestial pole offset dX (IAU 2006/2000A, CIO based),
                      arc seconds (IERS files give milliarcseconds) */
    double dy;   /**< celestial pole offset dY, arc seconds */
} geonav_eop;

/** \brief The interpolation methods of nav_eop_interpolate. */
enum nav_eop_method {
    NAV_EOP_LINEAR = 0,  /**< between the two days around the instant */
    NAV_EOP_LAGRANGE = 1 /**< cubic through NAV_EOP_LAGRANGE_POINTS days */
};

/** \brief Number of table days each Lagrange interpolation of the EOP uses. */
#define NAV_EOP_LAGRANGE_POINTS 4

/** \brief What nav_eop_interpolate returns besides the nav_table_status
 * codes: a method that is not a nav_eop_method. */
#define NAV_EOP_BAD_METHOD 4

/**
 * \brief Earth orientation parameters at given UTC instants from a table of
 * daily values (an IERS Bulletin A or C04 series).
 *
 * \param[in]  table_mjd  n table instants, Modified Julian Dates in UTC
 *                        (0h of each day in the IERS files), strictly
 *                        increasing
 * \param[in]  table      n parameter sets, one per table instant
 * \param[in]  n          number of table points: at least 2 (linear) or
 *                        NAV_EOP_LAGRANGE_POINTS (Lagrange)
 * \param[in]  method     NAV_EOP_LINEAR or NAV_EOP_LAGRANGE
 * \param[in]  mjd_utc    m instants, Modified Julian Dates in UTC, each
 *                        within the table's first to last instant
 * \param[in]  m          number of instants; m <= 0 writes nothing
 * \param[out] out        m parameter sets
 * \return NAV_TABLE_OK; or NAV_TABLE_TOO_FEW_POINTS, NAV_TABLE_NOT_INCREASING,
 *         NAV_TABLE_OUTSIDE (checked in this order, as for
 *         nav_interpolate_hermite) or NAV_EOP_BAD_METHOD, in which case
 *         nothing at all is written
 *
 * Every parameter is interpolated on its own.  UT1 - UTC jumps by one
 * second at a leap second, so it is not interpolated itself: each table
 * value becomes UT1 - TAI (by nav_tai_minus_utc at its day), that smooth
 * series is interpolated, and TAI - UTC at the instant is added back.  A day
 * across a leap second therefore interpolates as smoothly as any other.
 * Linear interpolation is exact at the table days; the 4-point Lagrange
 * cubic uses the two days before and the two after the instant (moved inward
 * at the ends of the table) and follows the curvature of the series.
 * Instants outside the table are refused: no extrapolation.
 */
GEONAV_API int nav_eop_interpolate(const double table_mjd[], const geonav_eop table[], int n,
                                   int method, const double mjd_utc[], int m, geonav_eop out[]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Inertial frames to Earth-fixed                                            */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup frames Inertial frames to Earth-fixed and back
 * \brief GCRS (ICRF axes), EME2000/J2000, mean of date, true of date and
 * TEME positions and velocities to the Earth-fixed frame (ITRS) with the
 * velocity relative to the turning Earth, and back, by the IAU 2006/2000A
 * models of ERFA.
 *
 * The chain, for an inertial frame F at an instant t (UTC, with the EOP of
 * t):
 *
 *     r_itrs = W(x_p, y_p, s') Rz(ERA(UT1)) C(X + dX, Y + dY, s) B_F^T r_F
 *
 * C is the GCRS to CIRS matrix of the CIO-based IAU 2006/2000A chain
 * (X, Y of the CIP and the CIO locator s from eraPnm06a, eraBpn2xy and
 * eraS06, then eraC2ixys), ERA the Earth rotation angle (eraEra00), W the
 * polar motion matrix (eraPom00 with eraSp00).  B_F takes GCRS into F:
 * the identity for GCRS; the frame bias for J2000 (eraBp06's rb); bias and
 * precession for mean of date (eraPmat06); bias, precession and nutation
 * for true of date (eraPnm06a, the model without dX, dY, which enter
 * through C only).  TEME goes by the IAU 1982 mean sidereal time as
 * nav_teme_to_ecef does, with no C, no s'.
 *
 * The velocity is v_itrs = M v_F + dM/dt r_F: the Earth-relative velocity
 * that nav_gd_orient and nav_geolocate_line expect.  The Earth rotation
 * enters dM/dt as in nav_teme_to_ecef: w x r subtracted in the frame of the
 * pole (before W), at the rate of the angle used, dERA/dt =
 * 7.292115146706979e-05 rad/s for the CIO chain (the library's
 * 7.29211585494e-05, the rate of mean sidereal time, for TEME); the slow
 * turning of C B_F^T (precession and nutation, up to about 0.05 mm/s at
 * 7000 km) is included from a difference over NAV_FRAME_KNOT_SECONDS; the
 * rate of W (polar motion) is left out (about 0.002 mm/s).
 *
 * Against astropy's own GCRS and TETE to ITRS transformations at the same
 * EOP, at 200 instants from 1960 to 2100, positions agree within 0.001 mm
 * and Earth-relative velocities within 0.002 mm/s; J2000 through skyfield's
 * frame bias within 0.011 mm (the two bias models' difference).
 *
 * Status codes are those of nav_time_convert, for the UTC instants.
 * \{
 */

/** \brief The inertial frames of the conversions and of attitude
 * quaternions. */
enum nav_frame {
    NAV_FRAME_GCRS = 0,  /**< Geocentric Celestial Reference System (ICRF
                              axes; "GCRF", "ICRF" in ephemeris files) */
    NAV_FRAME_J2000 = 1, /**< mean equator and equinox of J2000.0
                              (EME2000): GCRS less the frame bias */
    NAV_FRAME_MOD = 2,   /**< mean equator and equinox of date, IAU 2006
                              precession */
    NAV_FRAME_TOD = 3,   /**< true equator and equinox of date, IAU
                              2006/2000A precession-nutation */
    NAV_FRAME_TEME = 4   /**< true equator, mean equinox (SGP4's frame) */
};

/** \brief Spacing of the times at which nav_frame_rotations evaluates the
 * precession-nutation model, seconds; between them it is interpolated
 * linearly (under 0.02 mm at 7000 km). */
#define NAV_FRAME_KNOT_SECONDS 600.0

/**
 * \brief The rotation from an inertial frame to the Earth-fixed frame at one
 * instant, with its time derivative: what a scan line's state conversion
 * needs, computed once.
 */
typedef struct geonav_frame_rotation {
    double m[3][3];     /**< M: r_itrs = M r_frame (row-major) */
    double m_dot[3][3]; /**< dM/dt, per second: v_itrs = M v + dM/dt r */
} geonav_frame_rotation;

/**
 * \brief The rotation of one inertial frame into the Earth-fixed frame at
 * one UTC instant.
 *
 * \param[in]  frame  a nav_frame
 * \param[in]  utc_a  first part of the UTC Julian date, days
 * \param[in]  utc_b  second part
 * \param[in]  eop    the Earth orientation at the instant (see
 *                    nav_eop_interpolate); NULL for all zeros (then UT1 is
 *                    UTC: up to 0.4 km on the ground; no polar motion:
 *                    about 15 m; no pole offsets: a few metres)
 * \param[out] rot    M and dM/dt
 * \return NAV_TIME_OK or NAV_TIME_STALE (written); NAV_TIME_BEFORE_UTC,
 *         NAV_TIME_BAD_DATE, NAV_TIME_BAD_SCALE (nothing written)
 *
 * Evaluates the precession-nutation model twice (at t and
 * NAV_FRAME_KNOT_SECONDS later, for the rate): about 45 microseconds, a
 * third of a 1354-sample line's geolocation.  For many instants use
 * nav_frame_rotations, which shares the evaluations.
 */
GEONAV_API int nav_frame_rotation(int frame, double utc_a, double utc_b, const geonav_eop *eop,
                                  geonav_frame_rotation *rot);

/**
 * \brief Rotations of one inertial frame into the Earth-fixed frame at n
 * UTC instants, sharing the model's evaluations.
 *
 * \param[in]  frame  a nav_frame
 * \param[in]  utc_a  n first parts of the UTC Julian dates
 * \param[in]  utc_b  n second parts
 * \param[in]  eop    n parameter sets, one per instant; NULL for zeros
 * \param[in]  n      number of instants; n <= 0 writes nothing
 * \param[out] rot    n rotations
 * \return the worst status over the instants: NAV_TIME_OK or
 *         NAV_TIME_STALE with every rotation written; a negative status
 *         with nothing written
 *
 * The precession-nutation model (X, Y, s and B_F) is evaluated at knots
 * NAV_FRAME_KNOT_SECONDS apart, starting at the first instant of each run
 * of instants, and interpolated linearly between them; Earth rotation and
 * polar motion are computed at each instant.  So at a knot the rotation is
 * nav_frame_rotation's, and elsewhere within 3e-12 rad of it.  Instants in
 * time order (a granule's lines) need one pair of evaluations per ten
 * minutes: about 1 microsecond per instant.
 */
GEONAV_API int nav_frame_rotations(int frame, const double utc_a[], const double utc_b[],
                                   const geonav_eop eop[], int n, geonav_frame_rotation rot[]);

/**
 * \brief Applies a rotation: an inertial state into the Earth-fixed frame.
 *
 * \param[in]  rot     from nav_frame_rotation or nav_frame_rotations
 * \param[in]  r       position in the inertial frame, km
 * \param[in]  v       inertial velocity, km/s; may be NULL (then v_itrs is
 *                     not written)
 * \param[out] r_itrs  position, Earth-fixed, km
 * \param[out] v_itrs  velocity relative to the turning Earth, Earth-fixed,
 *                     km/s; may be NULL
 *
 * r_itrs = M r, v_itrs = M v + dM/dt r.  Outputs must not overlap inputs.
 */
GEONAV_API void nav_frame_apply(const geonav_frame_rotation *rot, const double r[3],
                                const double v[3], double r_itrs[3], double v_itrs[3]);

/**
 * \brief Applies a rotation backwards: an Earth-fixed state into the
 * inertial frame.
 *
 * \param[in]  rot     from nav_frame_rotation or nav_frame_rotations
 * \param[in]  r_itrs  position, Earth-fixed, km
 * \param[in]  v_itrs  Earth-relative velocity, km/s; may be NULL
 * \param[out] r       position in the inertial frame, km
 * \param[out] v       inertial velocity, km/s; may be NULL
 *
 * r = M^T r_itrs, v = M^T (v_itrs - dM/dt r): the exact inverse of
 * nav_frame_apply (to rounding).  Outputs must not overlap inputs.
 */
GEONAV_API void nav_frame_unapply(const geonav_frame_rotation *rot, const double r_itrs[3],
                                  const double v_itrs[3], double r[3], double v[3]);

/**
 * \brief n inertial states to the Earth-fixed frame: nav_frame_rotations
 * then nav_frame_apply for each.
 *
 * \param[in]  frame   a nav_frame
 * \param[in]  utc_a   n first parts of the UTC Julian dates
 * \param[in]  utc_b   n second parts
 * \param[in]  eop     n parameter sets; NULL for zeros
 * \param[in]  n       number of states; n <= 0 writes nothing
 * \param[in]  r       n positions, `double[n][3]`, km
 * \param[in]  v       n inertial velocities, km/s; may be NULL
 * \param[out] r_itrs  n Earth-fixed positions, km
 * \param[out] v_itrs  n Earth-relative velocities, km/s; may be NULL
 * \return as nav_frame_rotations; on a negative status nothing is written
 *
 * Allocates nothing.
 */
GEONAV_API int nav_frame_to_itrs(int frame, const double utc_a[], const double utc_b[],
                                 const geonav_eop eop[], int n, const double r[][3],
                                 const double v[][3], double r_itrs[][3], double v_itrs[][3]);

/**
 * \brief n Earth-fixed states to an inertial frame: nav_frame_rotations then
 * nav_frame_unapply for each, the inverse of nav_frame_to_itrs.
 *
 * \param[in]  frame   a nav_frame
 * \param[in]  utc_a   n first parts of the UTC Julian dates
 * \param[in]  utc_b   n second parts
 * \param[in]  eop     n parameter sets; NULL for zeros
 * \param[in]  n       number of states; n <= 0 writes nothing
 * \param[in]  r_itrs  n Earth-fixed positions, `double[n][3]`, km
 * \param[in]  v_itrs  n Earth-relative velocities, km/s; may be NULL
 * \param[out] r       n positions in the inertial frame, km
 * \param[out] v       n inertial velocities, km/s; may be NULL
 * \return as nav_frame_rotations; on a negative status nothing is written
 *
 * Allocates nothing.
 */
GEONAV_API int nav_frame_from_itrs(int frame, const double utc_a[], const double utc_b[],
                                   const geonav_eop eop[], int n, const double r_itrs[][3],
                                   const double v_itrs[][3], double r[][3], double v[][3]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Attitude quaternions and yaw steering                                     */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup attitude Attitude quaternions, their interpolation, yaw steering
 * \brief From attitude quaternions (star trackers, attitude files) to the
 * orientation matrix and ellipsoid coefficients that nav_get_geonav takes,
 * and the yaw-steering angle of platforms that cancel the Earth's rotation.
 *
 * A quaternion is given by three choices, each named by one argument:
 *
 * | argument    | value                     | meaning |
 * |-------------|---------------------------|---------|
 * | `layout`    | NAV_QUAT_SCALAR_FIRST     | q = (w, x, y, z) |
 * |             | NAV_QUAT_SCALAR_LAST      | q = (x, y, z, w) |
 * | `direction` | NAV_QUAT_FRAME_TO_BODY    | q turns the reference axes into the body axes (CCSDS A2B with A the reference) |
 * |             | NAV_QUAT_BODY_TO_FRAME    | q turns the body axes into the reference axes (B2A): the conjugate |
 * | `reference` | NAV_FRAME_GCRS, _J2000, _MOD, _TOD, _TEME | an inertial frame (the instant's rotation is needed) |
 * |             | NAV_ATTITUDE_ITRS         | the Earth-fixed frame |
 * |             | NAV_ATTITUDE_ORBIT        | nav_gd_orient's orbit frame of the line's state (x along the flight, z nadir) |
 *
 * With w = cos(theta/2) and (x, y, z) = sin(theta/2) e, R(q) is the matrix
 * that turns a vector by theta about the unit axis e, right-handed.  For
 * FRAME_TO_BODY the body axes are the reference axes turned by R(q): the
 * columns of R(q) are the body axes in reference components, and
 * v_body = R(q)^T v_ref.  For BODY_TO_FRAME, v_body = R(q) v_ref.
 *
 * A quaternion whose norm differs from 1 by more than
 * NAV_QUATERNION_TOLERANCE is refused (NAV_ATTITUDE_NOT_UNIT); one within
 * it is normalised.  q and -q are the same attitude.
 * \{
 */

/** \brief Where the scalar part of a quaternion is. */
enum nav_quaternion_layout {
    NAV_QUAT_SCALAR_FIRST = 0, /**< (w, x, y, z) */
    NAV_QUAT_SCALAR_LAST = 1   /**< (x, y, z, w) */
};

/** \brief Which way a quaternion turns. */
enum nav_quaternion_direction {
    NAV_QUAT_FRAME_TO_BODY = 0, /**< reference axes into body axes */
    NAV_QUAT_BODY_TO_FRAME = 1  /**< body axes into reference axes */
};

/** \brief The reference frames of an attitude besides the inertial
 * nav_frame values. */
enum nav_attitude_reference {
    NAV_ATTITUDE_ITRS = 10, /**< the Earth-fixed frame */
    NAV_ATTITUDE_ORBIT = 11 /**< nav_gd_orient's orbit frame */
};

/** \brief What the attitude routines return.  The first four are the
 * values of nav_table_status. */
enum nav_attitude_status {
    NAV_ATTITUDE_OK = 0,             /**< the outputs are written */
    NAV_ATTITUDE_OUTSIDE = 1,        /**< a time outside the table, or NaN */
    NAV_ATTITUDE_NOT_INCREASING = 2, /**< table times not strictly increasing */
    NAV_ATTITUDE_TOO_FEW_POINTS = 3, /**< fewer than 2 table points */
    NAV_ATTITUDE_NOT_UNIT = 4,       /**< a quaternion's norm is off 1 by more
                                          than NAV_QUATERNION_TOLERANCE, or NaN */
    NAV_ATTITUDE_BAD_CONVENTION = 5, /**< a layout, direction or reference
                                          that is not one of the enumerations,
                                          or an inertial reference without its
                                          rotation */
    NAV_ATTITUDE_DEGENERATE = 6      /**< no orbit frame (zero position, or
                                          velocity along the nadir) */
};

/** \brief How far from 1 a quaternion's norm may be. */
#define NAV_QUATERNION_TOLERANCE 1e-6

/**
 * \brief The body-from-reference matrix of a quaternion under a convention.
 *
 * \param[in]  q          four doubles, in the given layout
 * \param[in]  layout     a nav_quaternion_layout
 * \param[in]  direction  a nav_quaternion_direction
 * \param[out] body       B: v_body = B v_ref; row i is body axis i in
 *                        reference components
 * \return NAV_ATTITUDE_OK, NAV_ATTITUDE_NOT_UNIT or
 *         NAV_ATTITUDE_BAD_CONVENTION (nothing written)
 */
GEONAV_API int nav_quaternion_matrix(const double q[4], int layout, int direction,
                                     double body[3][3]);

/**
 * \brief Orientation matrix and ellipsoid coefficients of one scan line
 * from an attitude quaternion: what nav_gd_orient gives for attitude angles.
 *
 * \param[in]  q          the body attitude, four doubles
 * \param[in]  layout     a nav_quaternion_layout
 * \param[in]  direction  a nav_quaternion_direction
 * \param[in]  reference  a nav_frame (inertial), NAV_ATTITUDE_ITRS or
 *                        NAV_ATTITUDE_ORBIT
 * \param[in]  rot        for an inertial reference, that frame's rotation at
 *                        the line's time (nav_frame_rotation or
 *                        nav_frame_rotations); ignored (may be NULL)
 *                        otherwise
 * \param[in]  alignment  sensor-from-body matrix S (row i is sensor axis i
 *                        in body components), or NULL for the identity; a
 *                        quaternion alignment is made a matrix by
 *                        nav_quaternion_matrix
 * \param[in]  pos        spacecraft position, km, Earth-fixed (as for
 *                        nav_gd_orient)
 * \param[in]  vel        Earth-relative velocity, km/s, Earth-fixed; read
 *                        for NAV_ATTITUDE_ORBIT only
 * \param[out] orient_mat M = S B T, row-pointer form (T takes Earth-fixed
 *                        components into the reference: M^T of the
 *                        rotation for an inertial frame, the identity for
 *                        ITRS, nav_gd_orient's orbit matrix for the orbit
 *                        frame); formed in double, each element rounded to
 *                        float once
 * \param[out] coef       the ten ellipsoid coefficients of M and pos, by
 *                        nav_gd_orient's formulas and roundings
 * \return NAV_ATTITUDE_OK, or NAV_ATTITUDE_NOT_UNIT,
 *         NAV_ATTITUDE_BAD_CONVENTION, NAV_ATTITUDE_DEGENERATE (nothing
 *         written)
 *
 * With the orbit frame and the quaternion of nav_gd_orient's attitude
 * angles, M agrees with nav_gd_orient's within float rounding (a few units
 * in the last place: nav_gd_orient multiplies in float).  The sensor frame
 * is then as nav_get_geonav and nav_cross_track_views take it.  Allocates
 * nothing.
 */
GEONAV_API int nav_quaternion_orient(const double q[4], int layout, int direction, int reference,
                                     const geonav_frame_rotation *rot,
                                     const double alignment[3][3], const float pos[3],
                                     const float vel[3], float *const orient_mat[3],
                                     float coef[10]);

/**
 * \brief Attitude quaternions at given times from a table of quaternions,
 * by spherical linear interpolation.
 *
 * \param[in]  table_t  n table times, strictly increasing, seconds from any
 *                      origin
 * \param[in]  table_q  n unit quaternions, `double[n][4]`, any one layout
 *                      and direction (the interpolation does not depend on
 *                      them; the results keep them)
 * \param[in]  n        number of table points, at least 2
 * \param[in]  t        m times, each within table_t[0] to table_t[n - 1]
 * \param[in]  m        number of times; m <= 0 writes nothing
 * \param[out] q        m unit quaternions, `double[m][4]`
 * \return NAV_ATTITUDE_OK; or NAV_ATTITUDE_TOO_FEW_POINTS,
 *         NAV_ATTITUDE_NOT_INCREASING, NAV_ATTITUDE_OUTSIDE (in that order,
 *         as nav_interpolate_hermite) or NAV_ATTITUDE_NOT_UNIT; on an error
 *         nothing is written
 *
 * Between the two table points around a time, the rotation at constant
 * angular rate about a fixed axis from one to the other, along the shorter
 * way (q and -q being the same attitude, the second point is negated when
 * the two are more than 180 degrees apart on the 3-sphere).  A table time
 * gives its own quaternion (sign kept).  No extrapolation.  The error
 * grows with the square of the spacing and with the angular acceleration: a
 * platform pitching once per orbit with a yaw swing of 3.9 degrees is
 * followed within 4e-8 rad from a 1-s table.
 */
GEONAV_API int nav_attitude_slerp(const double table_t[], const double table_q[][4], int n,
                                  const double t[], int m, double q[][4]);

/**
 * \brief Yaw-steering angle that cancels the Earth's rotation under the
 * sub-satellite point: the attitude angle about z (angles[2] of
 * nav_gd_orient) that turns the scan perpendicular to the ground track.
 *
 * \param[in] pos  spacecraft position, km, Earth-fixed
 * \param[in] vel  Earth-relative velocity, km/s, Earth-fixed
 * \return the yaw angle psi, degrees, positive about the nadir axis z
 *         (from x toward y); NaN where there is no orbit frame
 *
 * nav_gd_orient's orbit frame puts x along the inertial velocity
 * v' = v + w x p projected on the plane normal to the nadir z, so with
 * attitude 0 the scan (y) is perpendicular to the inertial track, not to
 * the ground track.  The body is turned about z onto the horizontal part of
 * the Earth-relative velocity v:
 *
 *     psi = atan2(v . y, v . x) = atan2(-(w x p) . y, |v'_h| - (w x p) . x)
 *
 * with x, y the orbit frame's axes and w the Earth's rotation vector.  For a
 * circular orbit of inclination i, mean motion n and argument of latitude u
 * this is the classic law
 *
 *     psi = atan2(-k sin(i) cos(u), 1 - k cos(i)),   k = w / n,
 *
 * about +-3.9 degrees at the equator of a 98-degree sun-synchronous orbit
 * and 0 at its turning latitudes.  The angle goes in angles[2], with
 * angles[0] = angles[1] = 0 for a nadir-pointing platform.
 */
GEONAV_API double nav_yaw_steering(const float pos[3], const float vel[3]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Ancillary files: CCSDS OEM and AEM (KVN), SP3-c and SP3-d                  */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup ancillary Ancillary files: orbit and attitude ephemerides
 * \brief Readers of CCSDS Orbit Ephemeris Messages (OEM) and Attitude
 * Ephemeris Messages (AEM) in their text (KVN) form and of SP3-c and SP3-d
 * precise orbits; writers of OEM and AEM; interpolation of their tables as
 * the files say.
 *
 * A read gives an opaque handle that owns everything the file held: the
 * metadata by keyword (the text as written, blanks at the ends removed) and
 * the records as arrays that the accessors return as pointers into the
 * handle, valid until the handle is freed.  Nothing is converted: states
 * stay in the file's frame about its centre, times in its time scale (a
 * later step converts them, or refuses the file).  A handle is freed with
 * its own free call; all calls on distinct handles are reentrant, and a
 * handle no call changes may be read from several threads.
 *
 * Times.  Each record time is given as two numbers: the Julian date of 0h
 * of its calendar day (always a whole number and a half) and the seconds
 * after that 0h in the file's time scale (86400 and above only inside a
 * leap second, 23:59:60 of UTC).  The two-part Julian date of a record is
 * (day, seconds / 86400).  The seconds are kept as read, so that a written
 * file reads back to the same doubles.  Times given to the interpolations
 * take the same form, but the seconds may be any value (day 0 and seconds
 * 90000 is 01:00 of day 1).
 *
 * Refusals.  A file that breaks its format (a line that does not parse, a
 * missing mandatory keyword, a keyword the format does not define, a
 * repeated keyword, a time not after the one before, a value out of its
 * range, a quaternion far from unit norm, a file that ends before its last
 * section is closed) is refused whole: the read returns NULL, and the
 * caller's geonav_ancillary_error (when not NULL) names the file, the line
 * and the field.  A path that is not a regular file (a FIFO, a device, a
 * directory) is refused before it is opened.  A file is read once, from the
 * start to the end, through a buffer of fixed size: the memory of a read is
 * that of the records kept.  No call throws; a failed allocation is a
 * refusal too.
 * \{
 */

/** \brief Size of the message of a geonav_ancillary_error, NUL included. */
#define GEONAV_ANCILLARY_MESSAGE_SIZE 1024
/** \brief Size of the field name of a geonav_ancillary_error, NUL included. */
#define GEONAV_ANCILLARY_FIELD_SIZE 64

/** \brief Why an ancillary file was refused, or a write failed. */
typedef struct geonav_ancillary_error {
    /** Line of the file, from 1; 0 when the fault is on no line (the file
     * cannot be opened, is not a regular file, or a value handed to a
     * writer is refused). */
    long line;
    /** The keyword or column at fault ("REF_FRAME", "EPOCH", "X_DOT", ...),
     * empty when the fault is the line as a whole. */
    char field[GEONAV_ANCILLARY_FIELD_SIZE];
    /** "file:line: field: what is wrong", cut to the buffer's size. */
    char message[GEONAV_ANCILLARY_MESSAGE_SIZE];
} geonav_ancillary_error;

/** \brief An interpolation of a segment or satellite that the library does
 * not do: the file names a method (or a degree) it has no routine for
 * (the other results are the nav_table_status values). */
#define GEONAV_ANCILLARY_NO_METHOD 4
/** \brief An interpolation asked of a segment or satellite that the handle
 * does not hold. */
#define GEONAV_ANCILLARY_NO_SUCH_TABLE 5

/** \brief The contents of an OEM: header, segments of metadata, state
 * records and covariances. */
typedef struct geonav_oem geonav_oem;

/**
 * \brief Reads an OEM in KVN (CCSDS_OEM_VERS 1.0, 2.0 or 3.0).
 *
 * \param[in]  path   the file; it must be a regular file
 * \param[out] error  why the file was refused; may be NULL; cleared on
 *                    success
 * \return the contents, to be freed with geonav_oem_free; NULL when the file
 *         is refused
 *
 * Header keywords: CCSDS_OEM_VERS (first, mandatory), CREATION_DATE and
 * ORIGINATOR (mandatory), MESSAGE_ID (version 3), COMMENT.  Each segment is
 * a metadata block, META_START to META_STOP, with OBJECT_NAME, OBJECT_ID,
 * CENTER_NAME, REF_FRAME, TIME_SYSTEM, START_TIME and STOP_TIME
 * (mandatory), REF_FRAME_EPOCH, USEABLE_START_TIME, USEABLE_STOP_TIME,
 * INTERPOLATION (HERMITE, LAGRANGE or LINEAR) and INTERPOLATION_DEGREE (a
 * whole number from 1 to 32) and COMMENT; then its data lines, "epoch x y z
 * x_dot y_dot z_dot [x_ddot y_ddot z_ddot]" (km, km/s, km/s^2) with times
 * strictly increasing within the segment and inside START_TIME to
 * STOP_TIME; then, optionally, one covariance section, COVARIANCE_START to
 * COVARIANCE_STOP, of matrices each given by EPOCH, an optional
 * COV_REF_FRAME and the 21 values of the lower triangle of the 6 x 6
 * position-velocity covariance on six lines of 1 to 6 values (km^2, km^2/s,
 * km^2/s^2).  TIME_SYSTEM is one of the CCSDS scales (GMST, GPS, MET, MRT,
 * SCLK, TAI, TCB, TDB, TCG, TT, UT1, UTC).  Times are written
 * "YYYY-MM-DDThh:mm:ss[.d...]" or "YYYY-DDDThh:mm:ss[.d...]", with an
 * optional final Z.  Comments of the header and of each metadata block are
 * kept (lines joined by line feeds); those in the data and covariance
 * sections are read past.  A segment without a data line is refused, and so
 * is one whose last record is not at its STOP_TIME: a KVN file has no end
 * mark, and that is how a file cut short after a whole line shows.
 */
GEONAV_API geonav_oem *geonav_oem_read(const char *path, geonav_ancillary_error *error);

/**
 * \brief geonav_oem_read of a text in memory.
 * \param[in]  text    the file's bytes (need not end in a NUL)
 * \param[in]  length  their number
 * \param[in]  name    the name the messages give the text (NULL: "(text)")
 * \param[out] error   as geonav_oem_read
 * \return as geonav_oem_read
 */
GEONAV_API geonav_oem *geonav_oem_parse(const char *text, size_t length, const char *name,
                                        geonav_ancillary_error *error);

/**
 * \brief Frees what an OEM read or build made.
 * \param[in] oem  the OEM; NULL is ignored
 */
GEONAV_API void geonav_oem_free(geonav_oem *oem);

/**
 * \brief A header value of an OEM by keyword.
 * \param[in] oem      the OEM
 * \param[in] keyword  CCSDS_OEM_VERS, CREATION_DATE, ORIGINATOR, MESSAGE_ID
 *                     or COMMENT
 * \return the value as written, NUL-terminated, owned by the handle; NULL
 *         when the file did not give it
 */
GEONAV_API const char *geonav_oem_header(const geonav_oem *oem, const char *keyword);

/**
 * \brief Number of segments of an OEM.
 * \param[in] oem  the OEM
 * \return the number of segments, at least 1 for a file read; 0 for NULL
 */
GEONAV_API int geonav_oem_segment_count(const geonav_oem *oem);

/**
 * \brief A metadata value of a segment by keyword (OBJECT_NAME, REF_FRAME,
 * TIME_SYSTEM, INTERPOLATION, COMMENT, ...).
 * \param[in] oem      the OEM
 * \param[in] segment  0 to geonav_oem_segment_count - 1
 * \param[in] keyword  a metadata keyword, or COMMENT
 * \return the value as written, owned by the handle; NULL when the segment
 *         does not give it, or there is no such segment
 */
GEONAV_API const char *geonav_oem_metadata(const geonav_oem *oem, int segment,
                                           const char *keyword);

/**
 * \brief Number of state records of a segment.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return the number n of records; 0 for no such segment
 */
GEONAV_API long geonav_oem_record_count(const geonav_oem *oem, int segment);

/**
 * \brief The records' days.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return n Julian dates of 0h in the file's time scale, owned by the
 *         handle; NULL for no such segment
 */
GEONAV_API const double *geonav_oem_epoch_days(const geonav_oem *oem, int segment);

/**
 * \brief The records' seconds after their day's 0h.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return n values, s; NULL for no such segment
 */
GEONAV_API const double *geonav_oem_epoch_seconds(const geonav_oem *oem, int segment);

/**
 * \brief The records' positions.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return n x 3 values (x, y, z of each record in turn), km, in the
 *         segment's REF_FRAME about its CENTER_NAME; NULL for no such segment
 */
GEONAV_API const double *geonav_oem_positions(const geonav_oem *oem, int segment);

/**
 * \brief The records' velocities.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return n x 3 values, km/s, in the segment's frame; NULL for no such
 *         segment
 */
GEONAV_API const double *geonav_oem_velocities(const geonav_oem *oem, int segment);

/**
 * \brief The records' accelerations.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return n x 3 values, km/s^2, NaN for a line without them; NULL when no
 *         data line of the segment gives them
 */
GEONAV_API const double *geonav_oem_accelerations(const geonav_oem *oem, int segment);

/**
 * \brief Number of covariance matrices of a segment.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \return the number of matrices; 0 for none or no such segment
 */
GEONAV_API long geonav_oem_covariance_count(const geonav_oem *oem, int segment);

/**
 * \brief The covariance matrices of a segment.
 * \param[in]  oem      the OEM
 * \param[in]  segment  which segment
 * \param[out] days     if not NULL: the matrices' days (Julian dates of 0h),
 *                      one per matrix, pointing into the handle
 * \param[out] seconds  if not NULL: their seconds after 0h
 * \return count x 21 values, the lower triangle of each matrix by rows:
 *         (1,1), (2,1), (2,2), (3,1), ... (6,6), over x, y, z, x_dot,
 *         y_dot, z_dot; NULL when the segment has none
 */
GEONAV_API const double *geonav_oem_covariances(const geonav_oem *oem, int segment,
                                                const double **days, const double **seconds);

/**
 * \brief The COV_REF_FRAME of a covariance matrix.
 * \param[in] oem      the OEM
 * \param[in] segment  which segment
 * \param[in] k        which matrix, from 0
 * \return the frame as written; NULL when the matrix gives none (it is then
 *         in the segment's REF_FRAME) or there is no such matrix
 */
GEONAV_API const char *geonav_oem_covariance_frame(const geonav_oem *oem, int segment, long k);

/**
 * \brief An OEM to fill, with its header.
 * \param[in]  keywords  count header keywords (as geonav_oem_header names)
 * \param[in]  values    their values
 * \param[in]  count     number of pairs; CCSDS_OEM_VERS, CREATION_DATE and
 *                       ORIGINATOR must be among them
 * \param[out] error     why the header was refused (the keyword named); may
 *                       be NULL
 * \return an OEM without segments, or NULL when refused
 *
 * Values are held to the reader's rules, so that what is written reads
 * back; a value may not hold a line break (a COMMENT may: it is written as
 * one COMMENT line per line).
 */
GEONAV_API geonav_oem *geonav_oem_new(const char *const keywords[], const char *const values[],
                                      int count, geonav_ancillary_error *error);

/**
 * \brief Appends a segment to an OEM from geonav_oem_new.
 * \param[in,out] oem       the OEM
 * \param[in]     keywords  count metadata keywords, as the reader takes them
 * \param[in]     values    their values
 * \param[in]     count     number of pairs
 * \param[in]     n         number of records, at least 1
 * \param[in]     days      n Julian dates of 0h (whole number and a half)
 * \param[in]     seconds   n seconds after them, 0 to below 86400 (below
 *                          86401 in UTC, for a leap second)
 * \param[in]     pos       n positions, km
 * \param[in]     vel       n velocities, km/s
 * \param[in]     acc       n accelerations, km/s^2, or NULL
 * \param[out]    error     why the segment was refused; may be NULL
 * \return 0, or -1 when refused (then the OEM is unchanged): a metadata
 *         keyword unknown, repeated, missing or of a bad value, a value not
 *         finite, or times not strictly increasing or outside START_TIME to
 *         STOP_TIME
 */
GEONAV_API int geonav_oem_add_segment(geonav_oem *oem, const char *const keywords[],
                                      const char *const values[], int count, long n,
                                      const double days[], const double seconds[],
                                      const double pos[][3], const double vel[][3],
                                      const double acc[][3], geonav_ancillary_error *error);

/**
 * \brief Gives the last segment of an OEM its covariance matrices.
 * \param[in,out] oem      the OEM, with at least one segment
 * \param[in]     count    number of matrices
 * \param[in]     days     their days (Julian dates of 0h)
 * \param[in]     seconds  their seconds after 0h
 * \param[in]     lower    count x 21 values, as geonav_oem_covariances
 * \param[in]     frames   count COV_REF_FRAME values (NULL entries for
 *                         none), or NULL for none at all
 * \param[out]    error    why they were refused; may be NULL
 * \return 0, or -1 when refused (the OEM is unchanged)
 */
GEONAV_API int geonav_oem_set_covariances(geonav_oem *oem, long count, const double days[],
                                          const double seconds[], const double lower[][21],
                                          const char *const frames[],
                                          geonav_ancillary_error *error);

/**
 * \brief Writes an OEM in KVN.
 * \param[in]  oem    the OEM (read, or built; at least one segment)
 * \param[in]  path   the file to write; written whole to path + ".part" and
 *                    renamed over path, so that path is never half written
 * \param[out] error  why nothing was written; may be NULL
 * \return 0, or -1
 *
 * Every number is written in the shortest decimal form that reads back to
 * the same double, and every time with its seconds in that form: a read of
 * the file gives back every value bit for bit.
 */
GEONAV_API int geonav_oem_write(const geonav_oem *oem, const char *path,
                                geonav_ancillary_error *error);

/**
 * \brief States of one segment at given times, interpolated as the segment
 * says.
 * \param[in]  oem      the OEM
 * \param[in]  segment  which segment
 * \param[in]  days     m days (Julian dates, any whole or half number) in
 *                      the file's time scale
 * \param[in]  seconds  m seconds after them
 * \param[in]  m        number of times
 * \param[out] pos      m positions, km, in the segment's frame
 * \param[out] vel      m velocities, km/s; may be NULL
 * \return NAV_TABLE_OK; NAV_TABLE_OUTSIDE when a time lies outside the
 *         segment's records or its USEABLE_START_TIME to USEABLE_STOP_TIME,
 *         when given (no extrapolation, and no interpolation across a
 *         segment boundary); NAV_TABLE_TOO_FEW_POINTS when the segment has
 *         fewer records than the method needs; GEONAV_ANCILLARY_NO_METHOD
 *         or GEONAV_ANCILLARY_NO_SUCH_TABLE.  On any error nothing is
 *         written.
 *
 * The methods: HERMITE of degree d, the Hermite polynomial through
 * k = max(2, floor((d + 2) / 2)) records matching positions and velocities
 * (degree 2k - 1: nav_interpolate_hermite for d = 3); LAGRANGE of degree d
 * through d + 1 records, applied to the positions and, separately, the
 * velocities (nav_interpolate_lagrange for d = 7); LINEAR, each component
 * of position and velocity between the two records around the time.  The
 * records used are those around the time, moved inward at the ends of the
 * segment.  A segment without INTERPOLATION is taken as HERMITE of degree
 * 3; INTERPOLATION without INTERPOLATION_DEGREE as degree 3 (HERMITE),
 * 7 (LAGRANGE) or 1 (LINEAR).  Times are counted in seconds from 0h of the
 * segment's first record: a segment in UTC over a leap second is not
 * increasing in them and is refused (NAV_TABLE_NOT_INCREASING); convert it
 * first.
 */
GEONAV_API int geonav_oem_interpolate(const geonav_oem *oem, int segment, const double days[],
                                      const double seconds[], long m, double pos[][3],
                                      double vel[][3]);

/** \brief The contents of an AEM: header, segments of metadata and
 * quaternion records. */
typedef struct geonav_aem geonav_aem;

/** \brief The tolerance on the norm of an AEM quaternion: a record whose
 * |q| differs from 1 by more is refused. */
#define GEONAV_AEM_NORM_TOLERANCE 1e-5

/**
 * \brief Reads an AEM in KVN (CCSDS_AEM_VERS 1.0 or 2.0) of quaternions.
 *
 * \param[in]  path   the file; it must be a regular file
 * \param[out] error  why the file was refused; may be NULL
 * \return the contents, to be freed with geonav_aem_free; NULL when refused
 *
 * Header keywords as the OEM's (CCSDS_AEM_VERS first).  Each segment is a
 * metadata block, META_START to META_STOP, with OBJECT_NAME, OBJECT_ID,
 * REF_FRAME_A, REF_FRAME_B, ATTITUDE_DIR (A2B or B2A), TIME_SYSTEM,
 * START_TIME, STOP_TIME, ATTITUDE_TYPE and QUATERNION_TYPE (FIRST or LAST)
 * mandatory, and CENTER_NAME, USEABLE_START_TIME, USEABLE_STOP_TIME,
 * EULER_ROT_SEQ (three axes, 1 to 3 or X to Z), RATE_FRAME or ANGVEL_FRAME,
 * INTERPOLATION_METHOD, INTERPOLATION_DEGREE and COMMENT optional; then a
 * data section, DATA_START to DATA_STOP, of lines "epoch q q q q" with the
 * scalar first or last as QUATERNION_TYPE says, times strictly increasing
 * inside START_TIME to STOP_TIME.  ATTITUDE_TYPE = QUATERNION is read;
 * every other type the format defines is refused by name.  A quaternion
 * whose norm differs from 1 by more than GEONAV_AEM_NORM_TOLERANCE is
 * refused.  The quaternions are kept as written: the order of their
 * components and their direction (ATTITUDE_DIR: a rotation from REF_FRAME_A
 * to REF_FRAME_B, or back) are the metadata's, for the caller to apply.
 */
GEONAV_API geonav_aem *geonav_aem_read(const char *path, geonav_ancillary_error *error);

/**
 * \brief geonav_aem_read of a text in memory.
 * \param[in]  text    the file's bytes (need not end in a NUL)
 * \param[in]  length  their number
 * \param[in]  name    the name the messages give the text (NULL: "(text)")
 * \param[out] error   as geonav_aem_read
 * \return as geonav_aem_read
 */
GEONAV_API geonav_aem *geonav_aem_parse(const char *text, size_t length, const char *name,
                                        geonav_ancillary_error *error);

/**
 * \brief Frees what an AEM read or build made.
 * \param[in] aem  the AEM; NULL is ignored
 */
GEONAV_API void geonav_aem_free(geonav_aem *aem);

/**
 * \brief A header value of an AEM by keyword.
 * \param[in] aem      the AEM
 * \param[in] keyword  CCSDS_AEM_VERS, CREATION_DATE, ORIGINATOR, MESSAGE_ID
 *                     or COMMENT
 * \return the value as written, owned by the handle; NULL when not given
 */
GEONAV_API const char *geonav_aem_header(const geonav_aem *aem, const char *keyword);

/**
 * \brief Number of segments of an AEM.
 * \param[in] aem  the AEM
 * \return the number of segments; 0 for NULL
 */
GEONAV_API int geonav_aem_segment_count(const geonav_aem *aem);

/**
 * \brief A metadata value of an AEM segment by keyword.
 * \param[in] aem      the AEM
 * \param[in] segment  which segment
 * \param[in] keyword  a metadata keyword, or COMMENT
 * \return the value as written, owned by the handle; NULL when not given,
 *         or no such segment
 */
GEONAV_API const char *geonav_aem_metadata(const geonav_aem *aem, int segment,
                                           const char *keyword);

/**
 * \brief Number of records of an AEM segment.
 * \param[in] aem      the AEM
 * \param[in] segment  which segment
 * \return the number n of records; 0 for no such segment
 */
GEONAV_API long geonav_aem_record_count(const geonav_aem *aem, int segment);

/**
 * \brief The records' days.
 * \param[in] aem      the AEM
 * \param[in] segment  which segment
 * \return n Julian dates of 0h in the file's time scale; NULL for no such
 *         segment
 */
GEONAV_API const double *geonav_aem_epoch_days(const geonav_aem *aem, int segment);

/**
 * \brief The records' seconds after their day's 0h.
 * \param[in] aem      the AEM
 * \param[in] segment  which segment
 * \return n values, s; NULL for no such segment
 */
GEONAV_API const double *geonav_aem_epoch_seconds(const geonav_aem *aem, int segment);

/**
 * \brief The records' quaternions.
 * \param[in] aem      the AEM
 * \param[in] segment  which segment
 * \return n x 4 values in the order of the file (QUATERNION_TYPE FIRST:
 *         scalar, then the vector part; LAST: the vector part, then the
 *         scalar); NULL for no such segment
 */
GEONAV_API const double *geonav_aem_quaternions(const geonav_aem *aem, int segment);

/**
 * \brief An AEM to fill, with its header.
 * \param[in]  keywords  count header keywords (as geonav_aem_header names)
 * \param[in]  values    their values
 * \param[in]  count     number of pairs; CCSDS_AEM_VERS, CREATION_DATE and
 *                       ORIGINATOR must be among them
 * \param[out] error     why the header was refused; may be NULL
 * \return an AEM without segments, or NULL when refused
 */
GEONAV_API geonav_aem *geonav_aem_new(const char *const keywords[], const char *const values[],
                                      int count, geonav_ancillary_error *error);

/**
 * \brief Appends a segment to an AEM from geonav_aem_new.
 * \param[in,out] aem          the AEM
 * \param[in]     keywords     count metadata keywords, as the reader takes
 *                             them
 * \param[in]     values       their values
 * \param[in]     count        number of pairs
 * \param[in]     n            number of records, at least 1
 * \param[in]     days         n Julian dates of 0h
 * \param[in]     seconds      n seconds after them (as geonav_oem_add_segment)
 * \param[in]     quaternions  n quaternions in the order QUATERNION_TYPE
 *                             says, each of unit norm within
 *                             GEONAV_AEM_NORM_TOLERANCE
 * \param[out]    error        why the segment was refused; may be NULL
 * \return 0, or -1 when refused (the AEM is unchanged)
 */
GEONAV_API int geonav_aem_add_segment(geonav_aem *aem, const char *const keywords[],
                                      const char *const values[], int count, long n,
                                      const double days[], const double seconds[],
                                      const double quaternions[][4],
                                      geonav_ancillary_error *error);

/**
 * \brief Writes an AEM in KVN, every value so that it reads back bit for
 * bit.
 * \param[in]  aem    the AEM (read, or built; at least one segment)
 * \param[in]  path   the file to write, through path + ".part" as
 *                    geonav_oem_write
 * \param[out] error  why nothing was written; may be NULL
 * \return 0, or -1
 */
GEONAV_API int geonav_aem_write(const geonav_aem *aem, const char *path,
                                geonav_ancillary_error *error);

/**
 * \brief Quaternions of one AEM segment at given times, by spherical linear
 * interpolation between the two records around each time.
 * \param[in]  aem      the AEM
 * \param[in]  segment  which segment
 * \param[in]  days     m days (Julian dates) in the file's time scale
 * \param[in]  seconds  m seconds after them
 * \param[in]  m        number of times
 * \param[out] q        m unit quaternions, in the file's order and
 *                      direction; at a record time, that record normalised
 * \return as geonav_oem_interpolate (the USEABLE times bound the times
 *         when given); GEONAV_ANCILLARY_NO_METHOD when INTERPOLATION_METHOD
 *         names a method other than LINEAR or SLERP (a spherical linear
 *         interpolation is what LINEAR means for quaternions); one record
 *         is too few
 *
 * The rotation from one record to the next is taken the short way (q and
 * -q are one attitude).
 */
GEONAV_API int geonav_aem_interpolate(const geonav_aem *aem, int segment, const double days[],
                                      const double seconds[], long m, double q[][4]);

/** \brief The contents of an SP3-c or SP3-d file: header, epochs and, per
 * satellite, positions, clocks and, when given, velocities. */
typedef struct geonav_sp3 geonav_sp3;

/**
 * \brief Reads an SP3-c or SP3-d file.
 *
 * \param[in]  path   the file; it must be a regular file
 * \param[out] error  why the file was refused; may be NULL
 * \return the contents, to be freed with geonav_sp3_free; NULL when refused
 *
 * The header: the first line (\#c or \#d, P or V, the start time, the number
 * of epochs, data used, coordinate system, orbit type, agency), the second
 * (##: GPS week, seconds of the week, epoch interval, MJD and fraction), the
 * satellite list (+ lines, at least five in SP3-c and SP3-d, 17 identifiers
 * a line) and their accuracy exponents (++ lines), two %c lines (file type
 * and time system: GPS, GLO, GAL, TAI, UTC, BDT, QZS or IRN), two %f, two
 * %i and the comment lines (/ *).  Then each epoch (*), its position and
 * clock records (P, km and microseconds) and, in a file that says V, its
 * velocity and clock-rate records (V, dm/s and 1e-4 microseconds a second,
 * kept as km/s and microseconds a second); correlation records (EP, EV) are
 * read past.  The file ends with EOF after as many epochs as its first line
 * says: a file that stops before is refused as truncated.  A bad or absent
 * value, 999999.999999 (or a position of 0, 0, 0, as the format writes an
 * absent one), is kept as NaN, as is the record of a satellite missing from
 * an epoch.  A record of a satellite not in the list, two records of one
 * satellite in one epoch, or epochs not strictly increasing are refused.
 */
GEONAV_API geonav_sp3 *geonav_sp3_read(const char *path, geonav_ancillary_error *error);

/**
 * \brief geonav_sp3_read of a text in memory.
 * \param[in]  text    the file's bytes (need not end in a NUL)
 * \param[in]  length  their number
 * \param[in]  name    the name the messages give the text (NULL: "(text)")
 * \param[out] error   as geonav_sp3_read
 * \return as geonav_sp3_read
 */
GEONAV_API geonav_sp3 *geonav_sp3_parse(const char *text, size_t length, const char *name,
                                        geonav_ancillary_error *error);

/**
 * \brief Frees what an SP3 read made.
 * \param[in] sp3  the file's contents; NULL is ignored
 */
GEONAV_API void geonav_sp3_free(geonav_sp3 *sp3);

/**
 * \brief A header value of an SP3 file by name.
 * \param[in] sp3   the file's contents
 * \param[in] name  VERSION (c or d),
 * POS_VEL_FLAG (P or V), DATA_USED, COORDINATE_SYSTEM, ORBIT_TYPE, AGENCY,
 * FILE_TYPE, TIME_SYSTEM, GPS_WEEK, SECONDS_OF_WEEK, EPOCH_INTERVAL (s),
 * EPOCH_COUNT, MJD, MJD_FRACTION, COMMENT (the comment lines joined by line
 * feeds).
 * \return the value as written (blanks at the ends removed), owned by the
 *         handle; NULL for any other name
 */
GEONAV_API const char *geonav_sp3_header(const geonav_sp3 *sp3, const char *name);

/**
 * \brief Number of satellites of the header's list.
 * \param[in] sp3  the file's contents
 * \return the number of satellites; 0 for NULL
 */
GEONAV_API int geonav_sp3_satellite_count(const geonav_sp3 *sp3);

/**
 * \brief Identifier of a satellite of the list.
 * \param[in] sp3  the file's contents
 * \param[in] k    index in the list, from 0
 * \return the identifier ("G01", "L51"); NULL for no such satellite
 */
GEONAV_API const char *geonav_sp3_satellite(const geonav_sp3 *sp3, int k);

/**
 * \brief Index in the list of a satellite identifier.
 * \param[in] sp3  the file's contents
 * \param[in] id   the identifier, as geonav_sp3_satellite gives it
 * \return the index; -1 when absent
 */
GEONAV_API int geonav_sp3_satellite_index(const geonav_sp3 *sp3, const char *id);

/**
 * \brief Accuracy exponent of a satellite from the ++ lines.
 * \param[in] sp3  the file's contents
 * \param[in] k    index in the list
 * \return the exponent e (the accuracy is 2^e mm); 0 for unknown
 */
GEONAV_API int geonav_sp3_accuracy(const geonav_sp3 *sp3, int k);

/**
 * \brief Number of epochs.
 * \param[in] sp3  the file's contents
 * \return the number of epochs; 0 for NULL
 */
GEONAV_API long geonav_sp3_epoch_count(const geonav_sp3 *sp3);

/**
 * \brief The epochs' days.
 * \param[in] sp3  the file's contents
 * \return one Julian date of 0h per epoch, in the file's time system
 */
GEONAV_API const double *geonav_sp3_epoch_days(const geonav_sp3 *sp3);

/**
 * \brief The epochs' seconds after their day's 0h.
 * \param[in] sp3  the file's contents
 * \return one value per epoch, s
 */
GEONAV_API const double *geonav_sp3_epoch_seconds(const geonav_sp3 *sp3);

/**
 * \brief Positions of a satellite.
 * \param[in] sp3  the file's contents
 * \param[in] k    index in the list
 * \return epochs x 3 values, km, in the file's coordinate system, NaN
 *         where absent; NULL for no such satellite
 */
GEONAV_API const double *geonav_sp3_positions(const geonav_sp3 *sp3, int k);

/**
 * \brief Clock corrections of a satellite.
 * \param[in] sp3  the file's contents
 * \param[in] k    index in the list
 * \return one value per epoch, microseconds, NaN where absent; NULL for no
 *         such satellite
 */
GEONAV_API const double *geonav_sp3_clocks(const geonav_sp3 *sp3, int k);

/**
 * \brief Velocities of a satellite.
 * \param[in] sp3  the file's contents
 * \param[in] k    index in the list
 * \return epochs x 3 values, km/s, NaN where absent; NULL when the file
 *         gives none (POS_VEL_FLAG P) or for no such satellite
 */
GEONAV_API const double *geonav_sp3_velocities(const geonav_sp3 *sp3, int k);

/**
 * \brief Clock rates of a satellite.
 * \param[in] sp3  the file's contents
 * \param[in] k    index in the list
 * \return one value per epoch, microseconds a second, NaN where absent;
 *         NULL when the file gives none or for no such satellite
 */
GEONAV_API const double *geonav_sp3_clock_rates(const geonav_sp3 *sp3, int k);

/**
 * \brief Positions and velocities of one satellite at given times, by
 * Lagrange interpolation of a stated degree.
 * \param[in]  sp3        the file
 * \param[in]  satellite  index in the list
 * \param[in]  degree     degree of the polynomial, 1 to 32 (9 or 10 is the
 *                        usual choice for 15-min GNSS orbits); degree + 1
 *                        epochs around each time are used, moved inward at
 *                        the ends of the file
 * \param[in]  days       m days (Julian dates) in the file's time system
 * \param[in]  seconds    m seconds after them
 * \param[in]  m          number of times
 * \param[out] pos        m positions, km
 * \param[out] vel        m velocities, km/s; may be NULL.  From the file's
 *                        velocities (interpolated alike) when it has them,
 *                        otherwise the derivative of the position polynomial
 * \return as geonav_oem_interpolate (GEONAV_ANCILLARY_NO_METHOD for a degree
 *         outside 1 to 32).  A time whose epochs include an absent value
 *         gives NaN for that result.
 *
 * Against a two-body truth, positions written to 1 mm: a GNSS orbit at
 * 5-min epochs, degree 9, is within 5 mm everywhere, the ends included; a
 * low orbit (700 km) at 5-min epochs, degree 9, within 3 cm away from the
 * ends but 0.8 m in the first and last intervals, where the window is
 * one-sided (degree 11: 1 mm and 0.16 m).
 */
GEONAV_API int geonav_sp3_interpolate(const geonav_sp3 *sp3, int satellite, int degree,
                                      const double days[], const double seconds[], long m,
                                      double pos[][3], double vel[][3]);

/** \} */

/* ------------------------------------------------------------------------ */
/* Two-line element sets and SGP4                                            */
/* ------------------------------------------------------------------------ */

/**
 * \defgroup sgp4 Two-line element sets and SGP4/SDP4
 * \brief From a two-line element set (TLE) to TEME and Earth-fixed states:
 * the TLE parser, the SGP4/SDP4 model of Spacetrack Report #3 as revised in
 * 2006 (Vallado, Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report
 * #3", AIAA 2006-6753), and the states of a scan line's times for
 * nav_geolocate_line.
 *
 * The road: nav_tle_parse reads the two lines into a geonav_tle;
 * nav_sgp4_init turns it into a geonav_sgp4 record (once per element set);
 * nav_sgp4_propagate (minutes from the epoch) or nav_sgp4_propagate_jd (a
 * two-part UTC Julian date) give TEME states; nav_sgp4_line_states and
 * nav_sgp4_line_states_f give the Earth-fixed states of many times at once,
 * through nav_teme_to_ecef.
 *
 * Every routine here is reentrant and keeps no state: the record is only
 * read by the propagations (the resonance integration of SDP4 restarts from
 * the epoch at each call, with the same bits as a continued one), so one
 * record may serve any number of threads at once.  Nothing allocates.
 * Cost, on one core of a current machine: about 0.2 microseconds a
 * near-Earth state, 0.3 to 0.45 a deep-space one near its epoch; for a
 * resonant orbit (a period near 12 or 24 hours) each 720 minutes between
 * the epoch and the time add one integration step, about 0.04 (one-day) to
 * 0.11 (half-day) microseconds.
 * Everything is in double.  Each routine returns a status; where a routine
 * fails, it says exactly what it wrote.
 *
 * Accuracy: the states agree with the published verification set of the
 * 2006 revision (its element sets, at its times) to within 1e-6 km and
 * 1e-9 km/s, and its element sets that fail do so at the same times with the
 * same codes.  A TLE itself is good to about 1 km at its epoch and degrades
 * by 1 to 3 km a day for a low orbit.
 * \{
 */

/** \brief What nav_tle_parse returns. */
enum nav_tle_status {
    /** The lines are read and every field is written. */
    NAV_TLE_OK = 0,
    /** A line is missing (NULL), shorter than 69 characters, or has more
     * than blanks after column 69. */
    NAV_TLE_LENGTH = 1,
    /** Column 1 of the first line is not '1', or of the second not '2'. */
    NAV_TLE_LINE_NUMBER = 2,
    /** A field (or a column that must be blank) does not hold what it
     * must: the fault says which. */
    NAV_TLE_FIELD = 3,
    /** The checksum in column 69 is not the sum of the line's digits (a
     * minus sign counting 1), modulo 10. */
    NAV_TLE_CHECKSUM = 4,
    /** The two lines carry different satellite numbers. */
    NAV_TLE_SATELLITE_MISMATCH = 5
};

/** \brief The fields of a TLE, as nav_tle_parse names the one at fault. */
enum nav_tle_field {
    NAV_TLE_FIELD_NONE = 0,             /**< no fault */
    NAV_TLE_FIELD_LINE = 1,             /**< the line as a whole (its length) */
    NAV_TLE_FIELD_LINE_NUMBER = 2,      /**< column 1 */
    NAV_TLE_FIELD_SATELLITE = 3,        /**< columns 3-7 of either line */
    NAV_TLE_FIELD_CLASSIFICATION = 4,   /**< line 1, column 8 */
    NAV_TLE_FIELD_DESIGNATOR = 5,       /**< line 1, columns 10-17 */
    NAV_TLE_FIELD_EPOCH_YEAR = 6,       /**< line 1, columns 19-20 */
    NAV_TLE_FIELD_EPOCH_DAY = 7,        /**< line 1, columns 21-32 */
    NAV_TLE_FIELD_MEAN_MOTION_DOT = 8,  /**< line 1, columns 34-43 */
    NAV_TLE_FIELD_MEAN_MOTION_DDOT = 9, /**< line 1, columns 45-52 */
    NAV_TLE_FIELD_BSTAR = 10,           /**< line 1, columns 54-61 */
    NAV_TLE_FIELD_EPHEMERIS_TYPE = 11,  /**< line 1, column 63 */
    NAV_TLE_FIELD_ELEMENT_NUMBER = 12,  /**< line 1, columns 65-68 */
    NAV_TLE_FIELD_INCLINATION = 13,     /**< line 2, columns 9-16 */
    NAV_TLE_FIELD_RAAN = 14,            /**< line 2, columns 18-25 */
    NAV_TLE_FIELD_ECCENTRICITY = 15,    /**< line 2, columns 27-33 */
    NAV_TLE_FIELD_ARGUMENT_OF_PERIGEE = 16, /**< line 2, columns 35-42 */
    NAV_TLE_FIELD_MEAN_ANOMALY = 17,    /**< line 2, columns 44-51 */
    NAV_TLE_FIELD_MEAN_MOTION = 18,     /**< line 2, columns 53-63 */
    NAV_TLE_FIELD_REVOLUTION = 19,      /**< line 2, columns 64-68 */
    NAV_TLE_FIELD_CHECKSUM = 20,        /**< column 69 of either line */
    NAV_TLE_FIELD_SEPARATOR = 21        /**< a column that must be blank */
};

/** \brief Options of nav_tle_parse, or-ed together. */
enum nav_tle_option {
    /** Read lines whose checksum is wrong (edited element sets, such as
     * those of the published verification set that are meant to fail in
     * the model); every other check still applies. */
    NAV_TLE_IGNORE_CHECKSUM = 1
};

/**
 * \brief Where nav_tle_parse found a fault, for a front end to word its
 * message.
 */
typedef struct geonav_tle_fault {
    /** The line at fault, 1 or 2; 0 for a fault of the pair (the satellite
     * numbers disagree) or none. */
    int line;
    /** First column of the field at fault, counted from 1 as the format
     * counts them (0 with no fault). */
    int first_column;
    /** Last column of the field at fault (0 with no fault). */
    int last_column;
    /** The field at fault: an nav_tle_field (nav_tle_field_name words it). */
    int field;
} geonav_tle_fault;

/**
 * \brief The mean elements and identification of one TLE, as nav_tle_parse
 * reads them (units as written in the lines, except the epoch, which is
 * also given as a Julian date).
 *
 * A plain struct: a caller that holds elements from elsewhere (an orbit
 * mean-elements message) may fill it for nav_sgp4_init, which reads only
 * epoch_jd, epoch_jd_frac, satellite_number, mean_motion_dot,
 * mean_motion_ddot, bstar and the six elements.
 */
typedef struct geonav_tle {
    /** Columns 3-7 as written (leading blanks kept), NUL-terminated: five
     * digits, or a letter and four digits (the alpha-5 numbers above
     * 99999). */
    char satellite[6];
    /** Line 1, column 8: 'U', 'C', 'S' or blank. */
    char classification;
    /** Line 1, columns 10-17 (launch year, launch number, piece), trailing
     * blanks removed, NUL-terminated; empty when blank. */
    char designator[9];
    /** The satellite number: the digits, or for alpha-5 the letter's value
     * (A = 10 ... Z = 33, without I and O) times 10000 plus the digits. */
    long satellite_number;
    /** Year of the epoch, four digits: two-digit years 57-99 are 1957-1999,
     * 00-56 are 2000-2056. */
    int epoch_year;
    /** Day of the year of the epoch with its fraction, UTC: 1.0 is
     * 1 January at 0 h. */
    double epoch_day;
    /** The epoch as a two-part UTC Julian date, first part: the Julian date
     * of the day's 0 h (a half day number).  The epoch is epoch_jd +
     * epoch_jd_frac; the parts are kept apart for precision. */
    double epoch_jd;
    /** Second part of the epoch: the fraction of the day, 0 to below 1,
     * read from the digits of the epoch day after its point. */
    double epoch_jd_frac;
    /** Half the first time derivative of the mean motion, rev/day^2. */
    double mean_motion_dot;
    /** A sixth of the second derivative of the mean motion, rev/day^3. */
    double mean_motion_ddot;
    /** The drag term B*, per Earth radius. */
    double bstar;
    /** Ephemeris type, line 1, column 63; 0 where blank. */
    int ephemeris_type;
    /** Element set number, line 1, columns 65-68; 0 where blank. */
    int element_number;
    /** Inclination, degrees, 0 to 180. */
    double inclination;
    /** Right ascension of the ascending node, degrees, 0 to 360. */
    double raan;
    /** Eccentricity, 0 to below 1. */
    double eccentricity;
    /** Argument of perigee, degrees, 0 to 360. */
    double argument_of_perigee;
    /** Mean anomaly, degrees, 0 to 360. */
    double mean_anomaly;
    /** Mean motion, revolutions per day (the TLE's Kozai mean motion),
     * above 0. */
    double mean_motion;
    /** Revolution number at the epoch, columns 64-68; 0 where blank. */
    long revolution_number;
} geonav_tle;

/**
 * \brief Reads a two-line element set.
 *
 * \param[in]  line1    the first line, NUL-terminated (a trailing line
 *                      feed, carriage return or blanks after column 69 are
 *                      allowed); a name line, when the set has one, is the
 *                      caller's to read
 * \param[in]  line2    the second line, likewise
 * \param[in]  options  0, or NAV_TLE_IGNORE_CHECKSUM
 * \param[out] tle      the elements: written only when NAV_TLE_OK is
 *                      returned
 * \param[out] fault    where the fault lies (all zero with NAV_TLE_OK); may
 *                      be NULL
 * \return an nav_tle_status: NAV_TLE_OK, or the first fault in the order
 *         length and line number (line 1, then line 2), fields (line 1
 *         then line 2: a line's blank columns, then its fields in the order
 *         of their columns), checksums, satellite numbers
 *
 * The fields, by column: line 1: line number (1), satellite number (3-7),
 * classification (8), international designator (10-17), epoch year
 * (19-20), epoch day (21-32), mean motion derivative (34-43, a decimal
 * with its point), second derivative (45-52) and B* (54-61) in the
 * implied-decimal form "±ddddd±d" (a mantissa 0.ddddd and a power of
 * ten), ephemeris type (63), element number (65-68), checksum (69);
 * line 2: line number (1), satellite number (3-7), inclination (9-16),
 * right ascension of the node (18-25), eccentricity (27-33, digits after
 * an implied "0."), argument of perigee (35-42), mean anomaly (44-51),
 * mean motion (53-63), revolution number (64-68), checksum (69).  Columns
 * 2, 9, 18, 33, 44, 53, 62 and 64 of line 1 and 2, 8, 17, 26, 34, 43 and 52
 * of line 2 must be blank.  Decimal fields are right-aligned: blanks, an
 * optional sign, digits with at most one point.  The designator,
 * ephemeris type, element number and revolution number may be blank.
 * Refused as field faults: a value out of its range (an inclination
 * outside 0 to 180, another angle outside 0 to 360, an epoch day outside 1
 * to below 367) and a mean motion of 0 or below.
 *
 * The numbers are converted as the model's reference reads them: each
 * decimal field correctly rounded, an implied-decimal field as its
 * mantissa times 10 to its exponent.
 */
GEONAV_API int nav_tle_parse(const char *line1, const char *line2, int options, geonav_tle *tle,
                             geonav_tle_fault *fault);

/**
 * \brief The name of a TLE field, for messages ("satellite number",
 * "checksum", ...).
 * \param[in] field  an nav_tle_field
 * \return a static, NUL-terminated English name; "unknown field" for a
 *         value outside the enumeration
 */
GEONAV_API const char *nav_tle_field_name(int field);

/**
 * \brief A sentence for a status of nav_tle_parse, for messages ("the
 * checksum in column 69 does not match the line", ...).
 * \param[in] status  an nav_tle_status
 * \return a static, NUL-terminated English phrase, without a final period;
 *         "unknown status" for a value outside the enumeration
 */
GEONAV_API const char *nav_tle_status_text(int status);

/** \brief What nav_sgp4_init and the propagations return: the error codes of
 * the model's reference, with their numbers. */
enum nav_sgp4_status {
    /** The state (or record) is written. */
    NAV_SGP4_OK = 0,
    /** The mean eccentricity after the secular and drag terms is 1 or more,
     * or below -0.001 (also a TLE eccentricity outside 0 to below 1, or a
     * NaN element, at nav_sgp4_init). */
    NAV_SGP4_MEAN_ELEMENTS = 1,
    /** The mean motion has fallen to 0 or below. */
    NAV_SGP4_MEAN_MOTION = 2,
    /** The eccentricity after the lunar-solar periodics (deep space) lies
     * outside 0 to 1. */
    NAV_SGP4_PERTURBED_ELEMENTS = 3,
    /** The semi-latus rectum is negative. */
    NAV_SGP4_SEMI_LATUS_RECTUM = 4,
    /** Epoch elements sub-orbital: kept for the reference's numbering, and
     * never returned (as in the 2006 revision, the decay test covers it). */
    NAV_SGP4_SUBORBITAL = 5,
    /** The satellite has decayed: its radius is below one Earth radius. */
    NAV_SGP4_DECAYED = 6,
    /** The time is NaN or infinite (this library's addition). */
    NAV_SGP4_TIME_NOT_FINITE = 7,
    /** nav_sgp4_init: the gravity model or the mode is none of the
     * enumerations' (this library's addition). */
    NAV_SGP4_UNKNOWN_MODEL = -1
};

/**
 * \brief A phrase for a status of nav_sgp4_init or a propagation, for
 * messages ("the satellite has decayed", ...).
 * \param[in] status  an nav_sgp4_status
 * \return a static, NUL-terminated English phrase, without a final period;
 *         "unknown status" for a value outside the enumeration
 */
GEONAV_API const char *nav_sgp4_status_text(int status);

/** \brief The Earth model of the propagation: the element sets are fitted
 * with WGS-72, so use WGS-72 unless told otherwise. */
enum nav_sgp4_gravity {
    /** WGS-72 (mu 398600.8 km^3/s^2, radius 6378.135 km, J2 0.001082616,
     * J3 -0.00000253881, J4 -0.00000165597). */
    NAV_SGP4_WGS72 = 0,
    /** WGS-84 (mu 398600.5, radius 6378.137, J2 0.00108262998905, J3
     * -0.00000253215306, J4 -0.00000161098761). */
    NAV_SGP4_WGS84 = 1,
    /** WGS-72 as the oldest programs took it: xke 0.0743669161 written
     * out and mu 398600.79964. */
    NAV_SGP4_WGS72_OLD = 2
};

/** \brief The operation mode. */
enum nav_sgp4_mode {
    /** The "improved" mode of the 2006 revision: Greenwich sidereal time
     * of the epoch by the IAU 1982 expression. */
    NAV_SGP4_IMPROVED = 0,
    /** The mode of the original programs: the epoch's sidereal time from
     * 1970 by the older series, and the node kept in 0 to 2 pi in the
     * Lyddane branch of the lunar-solar periodics. */
    NAV_SGP4_AFSPC = 1
};

/**
 * \brief An initialised SGP4/SDP4 satellite record, owned by the caller.
 *
 * Fill it with nav_sgp4_init only; the propagations only read it.  The
 * first fields are for callers to read; the rest are the model's own terms
 * (named as in the reference), which callers neither read nor write: their
 * meaning and their number may change between versions.  It may be copied
 * with memcpy or assignment.  Fortran: the geonav module's
 * geonav_sgp4 type has the same layout.
 */
typedef struct geonav_sgp4 {
    /** The epoch, first part of a two-part UTC Julian date (as geonav_tle
     * gives it). */
    double epoch_jd;
    /** The epoch, second part: the fraction of the day. */
    double epoch_jd_frac;
    /** The Brouwer ("un-Kozai'd") mean motion, rad/min. */
    double mean_motion;
    /** The Brouwer mean semi-major axis, Earth radii of the gravity
     * model. */
    double semi_major_axis;
    /// \cond
    /* The model's terms, named as in the reference: callers leave them
     * alone. */
    double bstar, ecco, argpo, inclo, mo, no_kozai, nodeo, ao;
    double tumin, mu, radiusearthkm, xke, j2, j3, j4, j3oj2;
    double aycof, con41, cc1, cc4, cc5, d2, d3, d4, delmo, eta, argpdot, omgcof, sinmao, t2cof,
        t3cof, t4cof, t5cof, x1mth2, x7thm1, mdot, nodedot, xlcof, xmcof, nodecf;
    double gsto, d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433, dedt, del1,
        del2, del3, didt, dmdt, dnodt, domdt, e3, ee2, peo, pgho, pho, pinco, plo, se2, se3, sgh2,
        sgh3, sgh4, sh2, sh3, si2, si3, sl2, sl3, sl4, xfact, xgh2, xgh3, xgh4, xh2, xh3, xi2,
        xi3, xl2, xl3, xl4, xlamo, zmol, zmos;
    /// \endcond
    /** The satellite number of the element set. */
    int satellite_number;
    /** 1 for the deep-space branch (a period of 225 minutes or more: SDP4),
     * 0 for the near-Earth branch. */
    int deep_space;
    /** The gravity model, an nav_sgp4_gravity. */
    int gravity;
    /** The operation mode, an nav_sgp4_mode. */
    int mode;
    /** 1 where the simplified drag of perigees below 220 km (and of deep
     * space) is used. */
    int isimp;
    /** The resonance of a deep-space orbit: 0 none, 1 one-day, 2 half-day. */
    int irez;
} geonav_sgp4;

/** \brief Number of doubles in a geonav_sgp4 record, before its ints (the
 * Fortran module declares the record with it). */
#define NAV_SGP4_RECORD_DOUBLES 96

/**
 * \brief Initialises an SGP4/SDP4 record from the mean elements of a TLE.
 *
 * \param[in]  tle      the elements (from nav_tle_parse, or filled by the
 *                      caller; see geonav_tle)
 * \param[in]  gravity  an nav_sgp4_gravity: NAV_SGP4_WGS72 for TLEs
 * \param[in]  mode     an nav_sgp4_mode: NAV_SGP4_IMPROVED, or
 *                      NAV_SGP4_AFSPC
 * \param[out] sat      the record: written only when NAV_SGP4_OK is
 *                      returned
 * \return NAV_SGP4_OK; NAV_SGP4_MEAN_ELEMENTS for an eccentricity outside 0
 *         to below 1 or a NaN element, NAV_SGP4_MEAN_MOTION for a mean
 *         motion of 0 or less, and otherwise the status of the state at the
 *         epoch (a set whose epoch state fails gives no record);
 *         NAV_SGP4_UNKNOWN_MODEL for an unknown gravity model or mode
 *
 * Chooses the branch (deep space for a period of 225 minutes or more) and
 * computes every term the propagations need, as the reference's
 * initialisation does, from the elements in radians and rad/min (mean
 * motion / (1440 / 2 pi), degrees times pi / 180).  The epoch as days from
 * 1950 is (epoch_jd + epoch_jd_frac) - 2433281.5, summed in that order as
 * the reference sums it.
 */
GEONAV_API int nav_sgp4_init(const geonav_tle *tle, int gravity, int mode, geonav_sgp4 *sat);

/**
 * \brief SGP4/SDP4 state at a time from the epoch, in TEME.
 *
 * \param[in]  sat      a record from nav_sgp4_init (only read)
 * \param[in]  minutes  time from the epoch, minutes (negative before it)
 * \param[out] r        position, km, TEME (true equator, mean equinox of
 *                      date)
 * \param[out] v        velocity, km/s, TEME
 * \return an nav_sgp4_status; on anything but NAV_SGP4_OK neither r nor v
 *         is written (unlike the reference, which leaves a position behind
 *         for a decayed satellite)
 *
 * The model's velocity is its own analytic expression, not exactly the
 * derivative of its positions (they differ by about 5 mm/s).
 */
GEONAV_API int nav_sgp4_propagate(const geonav_sgp4 *sat, double minutes, double r[3],
                                  double v[3]);

/**
 * \brief SGP4/SDP4 state at a two-part UTC Julian date, in TEME.
 *
 * \param[in]  sat    a record from nav_sgp4_init
 * \param[in]  utc_a  first part of the Julian date, UTC (days)
 * \param[in]  utc_b  second part; the instant is utc_a + utc_b (put the
 *                    whole or half day number in utc_a)
 * \param[out] r      position, km, TEME
 * \param[out] v      velocity, km/s, TEME
 * \return as nav_sgp4_propagate, which it calls at
 *         (utc_a - epoch_jd) * 1440 + (utc_b - epoch_jd_frac) * 1440
 *         minutes
 */
GEONAV_API int nav_sgp4_propagate_jd(const geonav_sgp4 *sat, double utc_a, double utc_b,
                                     double r[3], double v[3]);

/**
 * \brief Earth-fixed states of n times (the scan lines of a granule) from
 * an SGP4 record, for nav_gd_orient and nav_geolocate_line.
 *
 * \param[in]  sat     a record from nav_sgp4_init
 * \param[in]  utc_a   n first parts of the UTC Julian dates (days)
 * \param[in]  utc_b   n second parts; time i is utc_a[i] + utc_b[i]
 * \param[in]  n       number of times; none (n <= 0) writes nothing
 * \param[in]  dut1    UT1 - UTC, seconds, for all n times
 * \param[in]  xp      polar motion x_p, arc seconds
 * \param[in]  yp      polar motion y_p, arc seconds (0, 0: none)
 * \param[out] pos     n positions, `double[n][3]`, km, Earth-fixed
 * \param[out] vel     n velocities relative to the turning Earth,
 *                     `double[n][3]`, km/s, Earth-fixed
 * \param[out] failed  the index of the first time that failed, or -1 when
 *                     none did; may be NULL
 * \return NAV_SGP4_OK, or the status of the first time that failed; then
 *         the states before it are written and those from it on are not
 *
 * State i is nav_sgp4_propagate_jd at (utc_a[i], utc_b[i]) then
 * nav_teme_to_ecef with dut1, xp and yp, bit for bit.  Outputs must not
 * overlap inputs.
 */
GEONAV_API int nav_sgp4_line_states(const geonav_sgp4 *sat, const double utc_a[],
                                    const double utc_b[], int n, double dut1, double xp,
                                    double yp, double pos[][3], double vel[][3], int *failed);

/**
 * \brief nav_sgp4_line_states with each component rounded once to float,
 * as nav_gd_orient and nav_geolocate_line take them.
 *
 * \param[in]  sat     a record from nav_sgp4_init
 * \param[in]  utc_a   n first parts of the UTC Julian dates (days)
 * \param[in]  utc_b   n second parts
 * \param[in]  n       number of times; none (n <= 0) writes nothing
 * \param[in]  dut1    UT1 - UTC, seconds
 * \param[in]  xp      polar motion x_p, arc seconds
 * \param[in]  yp      polar motion y_p, arc seconds
 * \param[out] pos     n positions, `float[n][3]`, km, Earth-fixed
 * \param[out] vel     n Earth-relative velocities, `float[n][3]`, km/s
 * \param[out] failed  the index of the first time that failed, or -1; may
 *                     be NULL
 * \return as nav_sgp4_line_states, with the same partial writing
 *
 * Each component is that of nav_sgp4_line_states rounded to the nearest
 * float, once.
 */
GEONAV_API int nav_sgp4_line_states_f(const geonav_sgp4 *sat, const double utc_a[],
                                      const double utc_b[], int n, double dut1, double xp,
                                      double yp, float pos[][3], float vel[][3], int *failed);

/** \} */

#ifdef __cplusplus
} /* extern "C" */

/**
 * \addtogroup solar
 * \{
 */

/**
 * \brief Unit Sun vector in the true equator and equinox of date, and the
 * Earth-Sun distance; exported for T = float and T = double.
 *
 * \tparam T  float or double: the type of the stored results; every
 *            intermediate is double, and only the four stored values are
 *            narrowed
 * \param[in]  year      four-digit year, 1901 to 2100
 * \param[in]  day       day of year, 1 for 1 January
 * \param[in]  sec       UT seconds of the day (not normalised: 86400 on day
 *                       n is 0 on day n + 1)
 * \param[out] sun       three values: the unit vector from the Earth's centre
 *                       toward the Sun, x to the true equinox, z to the true
 *                       celestial pole of date
 * \param[out] distance  Earth-Sun distance, AU
 *
 * The J2000 day count t = (jd(year, 1, day) - 2451545) + (sec - 43200) / 86400
 * serves both the theory and the nutation cache key.  Reads and may refill
 * the nutation cache (see \ref solar): not thread safe, and the last bits
 * depend on the calls before it.
 */
template <typename T>
GEONAV_API void getUnitInertialSunVector(int year, int day, double sec, T *sun, T &distance);

/**
 * \brief Earth-fixed unit Sun vector and the Earth-Sun distance; exported
 * for T = float and T = double.
 *
 * \tparam T  float or double: the type of the stored results
 * \param[in]  year      four-digit year, 1901 to 2100; not written
 * \param[in]  day       day of year, 1 for 1 January; not written
 * \param[in]  sec       UT seconds of the day; not written
 * \param[out] sun       three values: the unit vector toward the Sun,
 *                       Earth-fixed, x to the Greenwich meridian on the
 *                       equator, z to the true pole of date (no polar motion)
 * \param[out] distance  Earth-Sun distance, AU
 *
 * The double-precision inertial vector is turned about z through the hour
 * angle of gha2000 and narrowed once, for either T: the float result is not
 * a rotation of the float inertial vector.  The time arguments are
 * references for by-reference callers only.  Reads and may refill the
 * nutation cache (see \ref solar): not thread safe.
 */
template <typename T>
GEONAV_API void getUnitRotatingSunVector(int &year, int &day, double &sec, T *sun, T &distance);

/** \} */

/**
 * \addtogroup nutation_cache
 * \{
 */

/**
 * \brief getUnitInertialSunVector with a caller-owned nutation cache;
 * exported for T = float and T = double.
 * \tparam T  float or double: the type of the stored results
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year      four-digit year, 1901 to 2100
 * \param[in]     day       day of year, 1 for 1 January
 * \param[in]     sec       UT seconds of the day
 * \param[out]    sun       three values: the unit Sun vector, true equator
 *                          and equinox of date
 * \param[out]    distance  Earth-Sun distance, AU
 */
template <typename T>
GEONAV_API void getUnitInertialSunVector(geonav_nutation &cache, int year, int day, double sec,
                                         T *sun, T &distance);

/**
 * \brief getUnitRotatingSunVector with a caller-owned nutation cache and its
 * time by value; exported for T = float and T = double.
 * \tparam T  float or double: the type of the stored results
 * \param[in,out] cache     nutation cache, read and perhaps refilled
 * \param[in]     year      four-digit year, 1901 to 2100
 * \param[in]     day       day of year, 1 for 1 January
 * \param[in]     sec       UT seconds of the day
 * \param[out]    sun       three values: the unit Sun vector, Earth-fixed
 * \param[out]    distance  Earth-Sun distance, AU
 */
template <typename T>
GEONAV_API void getUnitRotatingSunVector(geonav_nutation &cache, int year, int day, double sec,
                                         T *sun, T &distance);

/** \} */

/// \cond
extern template GEONAV_API void getUnitInertialSunVector<float>(geonav_nutation &, int, int, double,
                                                                float *, float &);
extern template GEONAV_API void getUnitInertialSunVector<double>(geonav_nutation &, int, int,
                                                                 double, double *, double &);
extern template GEONAV_API void getUnitRotatingSunVector<float>(geonav_nutation &, int, int, double,
                                                                float *, float &);
extern template GEONAV_API void getUnitRotatingSunVector<double>(geonav_nutation &, int, int,
                                                                 double, double *, double &);
extern template GEONAV_API void getUnitInertialSunVector<float>(int, int, double, float *, float &);
extern template GEONAV_API void getUnitInertialSunVector<double>(int, int, double, double *,
                                                                 double &);
extern template GEONAV_API void getUnitRotatingSunVector<float>(int &, int &, double &, float *,
                                                                float &);
extern template GEONAV_API void getUnitRotatingSunVector<double>(int &, int &, double &, double *,
                                                                 double &);
/// \endcond

/**
 * \addtogroup path
 * \{
 */

/**
 * \brief Expands environment-variable references in a path.
 *
 * \param[in] path  a path of bytes; components are separated by "/"
 * \return the expanded path
 *
 * The path is split at every "/", so adjacent, leading and trailing
 * separators give empty components.  Each component, in order, contributes:
 *   - a component holding a reference (`$NAME`, NAME one or more word
 *     characters: letters and digits of the global locale, and the
 *     underscore) is replaced whole by the value of NAME, with nothing in
 *     front of it; text around the reference is dropped;
 *   - a reference to a variable that is not set keeps the component as
 *     written, again with nothing in front ("$NOPE/x" stays "$NOPE/x"), so
 *     an open of the result fails on a name that shows what was missing;
 *   - any other component is appended as "/" followed by the component.
 *
 * So "$ROOT/a" gives "<value of ROOT>/a", "/usr/x" gives "//usr/x", "a/b"
 * gives "/a/b" and the empty path gives "/".
 *
 * Which reference counts, when a component holds several: the component is
 * read as lines, split at line feeds and carriage returns; the first line
 * that holds a reference decides, and in that line the last reference
 * counts.  So "$A$B" uses B, but "$A\r$B" and "$A\n$B" use A, and "x\n$B"
 * uses B.
 *
 * Any length is safe: the expansion makes one pass over the path.  The
 * environment is read with getenv, without a lock.  No exception is caught:
 * errors of the standard library (memory, length) pass to the caller.
 */
GEONAV_API std::string filenv(const std::string &path);

/** \} */
#endif

#endif /* GEONAV_H */
