// Geolocation of whole scan lines for the Python module.
//
// Per line: the library's line call, then the two tests that the C routine
// leaves to its caller.  nav_get_geonav takes the nearer root of the line of
// sight's quadratic unchecked, so a sample that looks past the Earth, or
// whose crossings both lie behind the spacecraft, comes back as a point on
// the ground that the sensor cannot see; here it becomes NaN in all six
// outputs.  A spacecraft inside the ellipsoid has no meaningful geometry at
// all, and its whole line is NaN.  Every other value is the line call's.
#include <cmath>
#include <cstddef>
#include <limits>

#include "kernels.h"

namespace geonav_python {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets sample k of a line's six outputs to NaN.
void set_missing(const LocationOut &line, std::size_t k)
{
    line.lon[k] = kNaN;
    line.lat[k] = kNaN;
    line.solar_zenith[k] = kNaN;
    line.solar_azimuth[k] = kNaN;
    line.sensor_zenith[k] = kNaN;
    line.sensor_azimuth[k] = kNaN;
}

// The outputs of line i.
LocationOut line_outputs(const LocationOut &out, std::size_t i, int samples)
{
    const std::size_t offset = i * static_cast<std::size_t>(samples);
    return {out.lon + offset,           out.lat + offset,           out.solar_zenith + offset,
            out.solar_azimuth + offset, out.sensor_zenith + offset, out.sensor_azimuth + offset};
}

// One line: sun, pos, vel and angles are three floats each, view samples x 3.
void locate_line(const float sun[3], const float pos[3], const float vel[3], const float angles[3],
                 const float *view, int samples, const LocationOut &line)
{
    if (nav_inside_earth(pos)) {
        for (int k = 0; k < samples; ++k) {
            set_missing(line, static_cast<std::size_t>(k));
        }
        return;
    }
    const auto *view_rows = reinterpret_cast<const float(*)[3]>(view);
    nav_geolocate_line(sun, pos, vel, angles, view_rows, samples, line.lon, line.lat,
                       line.solar_zenith, line.solar_azimuth, line.sensor_zenith,
                       line.sensor_azimuth);

    // The coefficients of the same state, for the test of each sample.
    float rows[3][3];
    float *orient_mat[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient_mat, coef);
    for (int k = 0; k < samples; ++k) {
        if (!nav_view_meets_earth(coef, view_rows[k])) {
            set_missing(line, static_cast<std::size_t>(k));
        }
    }
}

const float *line_views(const Views &views, std::size_t i, int samples)
{
    return views.per_line ? views.data + i * static_cast<std::size_t>(samples) * 3 : views.data;
}

}  // namespace

void locate_with_sun(const float *sun, const float *pos, const float *vel, const float *angles,
                     Views views, std::size_t lines, int samples, LocationOut out)
{
    for (std::size_t i = 0; i < lines; ++i) {
        locate_line(sun + 3 * i, pos + 3 * i, vel + 3 * i, angles + 3 * i,
                    line_views(views, i, samples), samples, line_outputs(out, i, samples));
    }
}

void locate_with_time(const int *year, const int *day, const double *sec, const float *pos,
                      const float *vel, const float *angles, Views views, std::size_t lines,
                      int samples, LocationOut out)
{
    for (std::size_t i = 0; i < lines; ++i) {
        geonav_nutation cache = GEONAV_NUTATION_INIT;
        float sun[3];
        float distance;
        l_sun_r(&cache, year[i], day[i], sec[i], sun, &distance);
        locate_line(sun, pos + 3 * i, vel + 3 * i, angles + 3 * i, line_views(views, i, samples),
                    samples, line_outputs(out, i, samples));
    }
}

}  // namespace geonav_python
