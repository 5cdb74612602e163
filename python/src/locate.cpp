// Geolocation of whole scan lines for the Python module: the front ends'
// line call (geonav_frontend::locate_line) per line, the outputs in the order
// of the table of outputs, the azimuths turned to 0 <= azimuth < 360 as they
// are written.  A sample whose line of sight does not meet the Earth in front
// of the spacecraft is NaN in every output, and a line whose spacecraft lies
// inside the ellipsoid is NaN throughout.
#include <cstddef>

#include "geonav_frontend/locate.h"
#include "geonav_frontend/sun.h"
#include "kernels.h"

namespace geonav_python {

namespace {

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

}  // namespace

void locate_with_sun(const float *sun, const float *pos, const float *vel, const float *angles,
                     Views views, std::size_t lines, int samples,
                     const geonav_frontend::LocationOut &out)
{
    for (std::size_t i = 0; i < lines; ++i) {
        geonav_frontend::locate_line(sun + 3 * i, pos + 3 * i, vel + 3 * i, angles + 3 * i,
                                     line_views(views, i, samples), samples,
                                     line_outputs(out, i, samples),
                                     geonav_frontend::Azimuths::kCompass);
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
        geonav_frontend::locate_line(sun, pos + 3 * i, vel + 3 * i, angles + 3 * i,
                                     line_views(views, i, samples), samples,
                                     line_outputs(out, i, samples),
                                     geonav_frontend::Azimuths::kCompass);
    }
}

}  // namespace geonav_python
