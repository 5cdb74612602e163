// Geolocation of whole scan lines for the Python module, in the order of the
// table of outputs.  Each line is the library's line call, nav_geolocate_line,
// written straight into the outputs, then one pass over the line that masks
// the samples whose line of sight does not meet the Earth in front of the
// spacecraft (NaN in every output) and turns the azimuths to
// 0 <= azimuth < 360 (stored_azimuth); a line whose spacecraft lies inside
// the ellipsoid is NaN throughout.  These are the values of
// geonav_frontend::locate_line with compass azimuths, bit for bit: the line
// call is nav_gd_orient once and nav_get_geonav per sample, as locate_line
// is, and the pass is written so that the compiler runs it on vectors
// instead of calling the miss test and the turn per sample.
#include <cmath>
#include <cstddef>
#include <limits>

#include "geonav_constants.h"
#include "geonav_frontend/locate.h"
#include "geonav_frontend/sun.h"
#include "kernels.h"
#include "navigation/line_of_sight.h"

namespace geonav_python {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The outputs of line i.
geonav_frontend::LocationOut line_outputs(const geonav_frontend::LocationOut &out, std::size_t i,
                                          int samples)
{
    const std::size_t offset = i * static_cast<std::size_t>(samples);
    geonav_frontend::LocationOut line;
    for (std::size_t v = 0; v < line.size(); ++v) line[v] = out[v] + offset;
    return line;
}

const float (*line_views(const Views &views, std::size_t i, int samples))[3]
{
    const float *first =
        views.per_line ? views.data + i * static_cast<std::size_t>(samples) * 3 : views.data;
    return reinterpret_cast<const float(*)[3]>(first);
}

// nav_view_meets_earth of one view, inline: the library's own quadratic
// (sight_quadratic) and test, !(delta >= 0) refusing a negative or NaN
// discriminant and then the farther root positive.  The square root is
// taken of a discriminant known not to be negative (0 in its place
// otherwise, whose root is then not used), so that it needs no error path.
[[gnu::always_inline]] inline bool meets_earth(const float coef[10], const float view[3])
{
    const geonav::SightQuadratic q = geonav::sight_quadratic(coef, view);
    const bool real_roots = q.delta >= 0.0;
    const double root = std::sqrt(real_roots ? q.delta : 0.0);
    const double far_root = (-q.beta + root) / (q.alpha + q.alpha);
    return real_roots & (far_root > 0.0);
}

// Samples of a line masked and turned at once: a block small enough for its
// mask to stay in the first-level cache.
constexpr int kPassSamples = 512;

// The pass over one line after the line call: the misses NaN, the azimuths
// turned.  Output by output over a block of samples, so that each loop is a
// plain loop over floats.
void mask_and_turn(const float coef[10], const float (*view)[3], int samples,
                   const geonav_frontend::LocationOut &out)
{
    for (int first = 0; first < samples; first += kPassSamples) {
        const int n = samples - first < kPassSamples ? samples - first : kPassSamples;
        // The views' components apart, so that the test runs on vectors of them.
        float x[kPassSamples], y[kPassSamples], z[kPassSamples];
        for (int k = 0; k < n; ++k) {
            x[k] = view[first + k][0];
            y[k] = view[first + k][1];
            z[k] = view[first + k][2];
        }
        // 1 where the view meets the Earth, 0 where it misses (as a float: a mask of the
        // double test's width narrows to floats on every vector unit).
        float hit[kPassSamples];
        for (int k = 0; k < n; ++k) {
            const float components[3] = {x[k], y[k], z[k]};
            const double meets = meets_earth(coef, components) ? 1.0 : 0.0;
            hit[k] = static_cast<float>(meets);
        }
        for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
            float *values = out[v] + first;
            if (geonav_frontend::kLocationOutputs[v].azimuth) {
                for (int k = 0; k < n; ++k) {
                    const float turned = geonav_frontend::stored_azimuth(values[k]);
                    values[k] = hit[k] != 0.0f ? turned : kNaN;
                }
            } else {
                for (int k = 0; k < n; ++k) {
                    const float value = values[k];
                    values[k] = hit[k] != 0.0f ? value : kNaN;
                }
            }
        }
    }
}

void locate_one_line(const float sun[3], const float pos[3], const float vel[3],
                     const float angles[3], const float (*view)[3], int samples,
                     const geonav_frontend::LocationOut &out)
{
    if (nav_inside_earth(pos) != 0) {
        for (float *values : out) {
            for (int k = 0; k < samples; ++k) values[k] = kNaN;
        }
        return;
    }
    using geonav_frontend::kLatitude;
    using geonav_frontend::kLongitude;
    using geonav_frontend::kSensorAzimuth;
    using geonav_frontend::kSensorZenith;
    using geonav_frontend::kSolarAzimuth;
    using geonav_frontend::kSolarZenith;
    nav_geolocate_line(sun, pos, vel, angles, view, samples, out[kLongitude], out[kLatitude],
                       out[kSolarZenith], out[kSolarAzimuth], out[kSensorZenith],
                       out[kSensorAzimuth]);
    // The coefficients of the line call's own nav_gd_orient, for the miss test.
    const geonav_frontend::LineFrame frame = geonav_frontend::orient_line(pos, vel, angles);
    mask_and_turn(frame.coef, view, samples, out);
}

}  // namespace

void locate_with_sun(const float *sun, const float *pos, const float *vel, const float *angles,
                     Views views, std::size_t lines, int samples,
                     const geonav_frontend::LocationOut &out)
{
    for (std::size_t i = 0; i < lines; ++i) {
        locate_one_line(sun + 3 * i, pos + 3 * i, vel + 3 * i, angles + 3 * i,
                        line_views(views, i, samples), samples, line_outputs(out, i, samples));
    }
}

void locate_with_time(const int *year, const int *day, const double *sec, const float *pos,
                      const float *vel, const float *angles, Views views, std::size_t lines,
                      int samples, const geonav_frontend::LocationOut &out)
{
    for (std::size_t i = 0; i < lines; ++i) {
        float sun[3];
        float distance;
        geonav_frontend::sun_at(year[i], day[i], sec[i], sun, distance);
        locate_one_line(sun, pos + 3 * i, vel + 3 * i, angles + 3 * i,
                        line_views(views, i, samples), samples, line_outputs(out, i, samples));
    }
}

}  // namespace geonav_python
