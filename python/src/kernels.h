// Internal to the Python module: the loops behind geonav._core, over plain
// C-ordered arrays.  Each loop is the C library's routine applied element by
// element (or line by line); they hold no Python object and take no lock, so
// the module runs them with the interpreter lock released.
#ifndef GEONAV_PYTHON_KERNELS_H
#define GEONAV_PYTHON_KERNELS_H

#include <cstddef>

#include "geonav.h"
#include "geonav_frontend/outputs.h"

namespace pybind11 {
class module_;
}

namespace geonav_python {

// Adds the orbit-input functions (orbit.cpp) to the compiled module.
void register_orbit(pybind11::module_ &m);
// Adds the solar angles from datetime64 values on threads (solar.cpp).
void register_solar(pybind11::module_ &m);

// Adds the geodetic coordinates of Earth-fixed positions (geodetic.cpp).
void register_geodetic(pybind11::module_ &m);
// Adds the two-line element sets and their SGP4 states (sgp4.cpp).
void register_sgp4(pybind11::module_ &m);

// The view vectors of a scan: samples x 3 floats shared by every line, or
// lines x samples x 3 floats, one set per line.
struct Views {
    const float *data;
    bool per_line;
};

// Geolocates lines of samples against a given Earth-fixed Sun direction per
// line.
//
// Given:    sun          lines x 3, Earth-fixed direction toward the Sun
//           pos, vel     lines x 3, spacecraft position (km) and velocity
//                        (km/s), Earth-fixed
//           angles       lines x 3, attitude angles, degrees
//           views        the sensor-frame view vectors (see Views)
//           lines        number of scan lines; samples per line
// Returned: out          the outputs of the table, lines x samples each
//
// Each line is the line call nav_geolocate_line written into the outputs,
// then its azimuths turned to 0 <= azimuth < 360 (stored_azimuth): the bits
// of geonav_frontend::locate_line with compass azimuths.  A sample whose
// line of sight does not meet the ellipsoid in front of the spacecraft
// (nav_view_meets_earth 0) gets NaN in every output, and a line whose
// position lies inside the ellipsoid (nav_inside_earth) gets NaN throughout.
void locate_with_sun(const float *sun, const float *pos, const float *vel, const float *angles,
                     Views views, std::size_t lines, int samples,
                     const geonav_frontend::LocationOut &out);

// As locate_with_sun, with the Sun of each line from its time: year, day of
// year and UT seconds of day (lines each), through geonav_frontend::sun_at
// (l_sun_r from an empty nutation cache) for every line.
void locate_with_time(const int *year, const int *day, const double *sec, const float *pos,
                      const float *vel, const float *angles, Views views, std::size_t lines,
                      int samples, const geonav_frontend::LocationOut &out);

// Orientation matrix (n x 9, row order: row i is sensor axis i) and the ten
// ellipsoid coefficients (n x 10) of nav_gd_orient, per state.
void orientation(const float *pos, const float *vel, const float *angles, std::size_t n,
                 float *matrix, float *coef);

// Earth-fixed positions (n x 3, km) of nav_get_pos from n latitudes,
// longitudes (degrees) and heights (km).
void position(const float *lat, const float *lon, const float *alt, std::size_t n, float *pos);

// Viewing zenith and azimuth (degrees) of get_zenaz, per point: the
// spacecraft at pos (n x 3, km) seen from (lon, lat) (n each, degrees); the
// azimuth stored 0 <= azimuth < 360, NaN where the zenith is NaN.
void view_angles(const float *pos, const float *lon, const float *lat, std::size_t n, float *zenith,
                 float *azimuth);

// Unit Sun vectors (n x 3) and Earth-Sun distances (n, AU) of
// getUnitInertialSunVector (inertial true) or getUnitRotatingSunVector, in
// float or double, each time from an empty nutation cache.
template <typename T>
void sun_vector(const int *year, const int *day, const double *sec, std::size_t n, bool inertial,
                T *unit, T *distance);

// Solar zenith and azimuth (degrees) of sunangs_r per point, each time from
// an empty nutation cache: year, day of year and UT hours of day (float), and
// the point's longitude and latitude (degrees), n each; the azimuth stored
// 0 <= azimuth < 360, NaN where the zenith or the hours are NaN.
void sun_angles(const int *year, const int *day, const float *hours, const float *lon,
                const float *lat, std::size_t n, float *zenith, float *azimuth);

// The same at one instant for all n points.
void sun_angles_at(int year, int day, float hours, const float *lon, const float *lat,
                   std::size_t n, float *zenith, float *azimuth);

// The calendar routines per element: jd, jdate and jddate.
void julian_day(const int *year, const int *month, const int *day, std::size_t n, int *jday);
void year_and_day(const int *jday, std::size_t n, int *year, int *doy);
void calendar_date(const int *jday, std::size_t n, int *year, int *month, int *day);

}  // namespace geonav_python

#endif
