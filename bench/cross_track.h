// The line of views the cost benchmarks geolocate: a cross-track scan of
// evenly spaced angles from -55 to +55 degrees, no tilt.
#ifndef GEONAV_BENCH_CROSS_TRACK_H
#define GEONAV_BENCH_CROSS_TRACK_H

#include <vector>

#include "geonav.h"

namespace geonav_bench {

// The views (3 floats each) of a line of `samples` samples.
inline std::vector<float> cross_track_line_views(int samples)
{
    std::vector<float> scan(samples);
    for (int s = 0; s < samples; ++s) {
        scan[s] = static_cast<float>(-55.0 + 110.0 * s / (samples - 1));
    }
    std::vector<float> views(3 * samples);
    nav_cross_track_views(scan.data(), samples, 0.0f, reinterpret_cast<float(*)[3]>(views.data()));
    return views;
}

}  // namespace geonav_bench

#endif
