// Fast mode of the Python module: the solar angles and the geolocation of
// scan lines from the vectorised double-precision kernels of fastmath/,
// every input widened to double, every output in double.  The exact loops
// (solar.cpp, locate.cpp) and the library's bits are not involved.
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "fast_kernels.h"
#include "fastmath.h"
#include "geonav_constants.h"
#include "geonav_frontend/sun.h"

namespace geonav_python {

namespace {

geonav::fast::LocateOutputs<double> line_outputs(const FastLocationOut &out, std::size_t i,
                                                 int samples)
{
    const std::size_t k = i * static_cast<std::size_t>(samples);
    return {out[0] + k, out[1] + k, out[2] + k, out[3] + k, out[4] + k, out[5] + k, nullptr};
}

// The azimuths of the n samples of `out` turned to 0 <= azimuth < 360 (stored_azimuth), a
// line at a time while the line is in the cache.
void turn_azimuths(const FastLocationOut &out, std::size_t n)
{
    for (int v = 0; v < geonav_frontend::kOutputCount; ++v) {
        if (!geonav_frontend::kLocationOutputs[v].azimuth) continue;
        double *values = out[v];
        for (std::size_t k = 0; k < n; ++k) values[k] = geonav_frontend::stored_azimuth(values[k]);
    }
}

const double *line_views(const FastViews &views, std::size_t i, int samples)
{
    return views.per_line ? views.data + i * static_cast<std::size_t>(samples) * 3 : views.data;
}

}  // namespace

void fast_sun_angles(const int *year, const int *day, const double *sec, const double *lon,
                     const double *lat, std::size_t n, double *zenith, double *azimuth,
                     std::ptrdiff_t time_stride)
{
    const geonav::fast::Instants times{year, day, sec, time_stride};
    // The azimuths stored by the kernel itself: NaN without a zenith (a NaN time, longitude
    // or latitude), 0 <= azimuth < 360.  A NaN time gives a NaN zenith.
    geonav::fast::fast_stored_sun_angles(times, lon, lat, static_cast<std::ptrdiff_t>(n), zenith,
                                         azimuth);
}

void fast_locate_with_sun(const double *sun, const double *pos, const double *vel,
                          const double *angles, FastViews views, std::size_t lines, int samples,
                          const FastLocationOut &out)
{
    for (std::size_t i = 0; i < lines; ++i) {
        const geonav::fast::LocateOutputs<double> line = line_outputs(out, i, samples);
        geonav::fast::fast_locate_line(sun + 3 * i, pos + 3 * i, vel + 3 * i, angles + 3 * i,
                                       line_views(views, i, samples), samples, line);
        const std::size_t k = i * static_cast<std::size_t>(samples);
        FastLocationOut turned;
        for (std::size_t v = 0; v < turned.size(); ++v) turned[v] = out[v] + k;
        turn_azimuths(turned, static_cast<std::size_t>(samples));
    }
}

void fast_locate_with_time(const int *year, const int *day, const double *sec,
                           const double *pos, const double *vel, const double *angles,
                           FastViews views, std::size_t lines, int samples,
                           const FastLocationOut &out)
{
    std::vector<double> sun(3 * lines);
    const geonav::fast::Instants times{year, day, sec, 1};
    geonav::fast::fast_sun_vectors(times, static_cast<std::ptrdiff_t>(lines), sun.data());
    fast_locate_with_sun(sun.data(), pos, vel, angles, views, lines, samples, out);
}

std::string fast_isa()
{
    return geonav::fast::isa_name(geonav::fast::selected_isa());
}

}  // namespace geonav_python
