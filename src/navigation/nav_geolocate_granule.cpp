// Geolocation of many scan lines in one call, over several threads.
#include <cstddef>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "geonav.h"

namespace {

// The arrays of one granule call, as given.
struct Granule {
    const float (*sun)[3];
    const float (*pos)[3];
    const float (*vel)[3];
    const float (*angles)[3];
    const float (*view)[3];
    int samples;
    float *outputs[6];  // lon, lat, solar zenith and azimuth, sensor zenith and azimuth
};

// Lines first..last - 1, one nav_geolocate_line each.  Each line reads its
// own inputs and writes its own stretch of the outputs: no two blocks share
// anything that is written.
void geolocate_lines(const Granule &g, int first, int last)
{
    const std::size_t samples = static_cast<std::size_t>(g.samples);
    for (int line = first; line < last; ++line) {
        const std::size_t at = static_cast<std::size_t>(line) * samples;
        nav_geolocate_line(g.sun[line], g.pos[line], g.vel[line], g.angles[line], g.view + at,
                           g.samples, g.outputs[0] + at, g.outputs[1] + at, g.outputs[2] + at,
                           g.outputs[3] + at, g.outputs[4] + at, g.outputs[5] + at);
    }
}

}  // namespace

// Geolocates a granule over several threads (the contract is in geonav.h).
//
// The lines are shared out in contiguous blocks, min(threads, lines) of
// them; the calling thread takes the first block, and also every block whose
// thread could not be started.  Each line is one nav_geolocate_line call on
// its own inputs and outputs, so the split cannot change a bit.
void nav_geolocate_granule(const float sun[][3], const float pos[][3], const float vel[][3],
                           const float angles[][3], const float view[][3], int lines,
                           int samples, int threads, float lon[], float lat[],
                           float solar_zenith[], float solar_azimuth[], float sensor_zenith[],
                           float sensor_azimuth[])
{
    if (lines <= 0 || samples <= 0) {
        return;
    }
    const Granule g = {sun,
                       pos,
                       vel,
                       angles,
                       view,
                       samples,
                       {lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth}};

    const int blocks = threads < 1 ? 1 : (threads < lines ? threads : lines);
    // Block b holds lines [b * lines / blocks, (b + 1) * lines / blocks).
    auto block_start = [lines, blocks](int b) {
        return static_cast<int>(static_cast<long long>(b) * lines / blocks);
    };

    std::vector<std::thread> workers;
    int started = 1;  // blocks 1..started - 1 run on workers
    try {
        workers.reserve(static_cast<std::size_t>(blocks - 1));
        for (; started < blocks; ++started) {
            workers.emplace_back(geolocate_lines, std::cref(g), block_start(started),
                                 block_start(started + 1));
        }
    } catch (const std::system_error &) {
        // No more threads to be had: the blocks not started run here.
    } catch (const std::bad_alloc &) {
    }
    geolocate_lines(g, block_start(0), block_start(1));
    geolocate_lines(g, block_start(started), lines);
    for (std::thread &w : workers) {
        w.join();
    }
}
