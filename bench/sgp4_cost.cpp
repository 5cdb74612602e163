// Cost of SGP4 and of the Earth-fixed states of a granule's scan lines.
//
// On one core, the mean wall time of
//   - one nav_sgp4_propagate, near-Earth (a 14.35 rev/day sun-synchronous
//     set) and deep-space (a 12-hour Molniya set with its half-day
//     resonance, at times within a day of its epoch, and a geostationary
//     set with the one-day resonance);
//   - nav_sgp4_line_states_f of 2030 scan-line times (a granule's lines,
//     1.478 s apart), beside the geolocation of that granule (2030 times
//     nav_geolocate_line of 1354 samples), as a share of it;
// then the same figures as key=value lines for a report.
// Usage: geonav_sgp4_cost [REPETITIONS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "geonav.h"
#include "cross_track.h"
#include "timing.h"

namespace {

constexpr int kLines = 2030;
constexpr int kSamples = 1354;
constexpr double kLineSeconds = 1.478;

using geonav_bench::nanoseconds_per_call;
using geonav_bench::sink;

geonav_sgp4 record(const char *line1, const char *line2)
{
    geonav_tle tle;
    geonav_sgp4 sat;
    if (nav_tle_parse(line1, line2, 0, &tle, nullptr) != NAV_TLE_OK ||
        nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &sat) != NAV_SGP4_OK) {
        std::fprintf(stderr, "geonav_sgp4_cost: cannot read %s\n", line1);
        std::exit(1);
    }
    return sat;
}

// The mean time of one propagation at minutes spread over [0, span).
double propagation(const geonav_sgp4 &sat, int repetitions, double span)
{
    return nanoseconds_per_call(repetitions, [&](int k) {
        double r[3], v[3];
        nav_sgp4_propagate(&sat, span * ((k % 1000) / 1000.0), r, v);
        sink = sink + r[0] + v[2];
    });
}

}  // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200000;

    const geonav_sgp4 near =
        record("1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
               "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550");
    const geonav_sgp4 molniya =
        record("1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
               "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380");
    const geonav_sgp4 geo =
        record("1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
               "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119");

    const double near_ns = propagation(near, repetitions, 1440.0);
    const double molniya_ns = propagation(molniya, repetitions / 4, 1440.0);
    const double geo_ns = propagation(geo, repetitions / 4, 1440.0);

    std::vector<double> a(kLines, near.epoch_jd + 1.0), b(kLines);
    for (int i = 0; i < kLines; ++i) {
        b[i] = 0.3 + i * kLineSeconds / 86400.0;
    }
    std::vector<float> pos(3 * kLines), vel(3 * kLines);
    auto *p = reinterpret_cast<float(*)[3]>(pos.data());
    auto *v = reinterpret_cast<float(*)[3]>(vel.data());
    const int granule_repetitions = repetitions / 2000 + 1;
    const double states_ns = nanoseconds_per_call(granule_repetitions, [&](int) {
        int failed = 0;
        nav_sgp4_line_states_f(&near, a.data(), b.data(), kLines, -0.153, 0.1012, 0.4123, p, v,
                               &failed);
        sink = sink + pos[0] + failed;
    });

    std::vector<float> views = geonav_bench::cross_track_line_views(kSamples);
    auto *view = reinterpret_cast<float(*)[3]>(views.data());
    std::vector<float> out(6 * kSamples);
    const float sun[3] = {0.3f, 0.8f, 0.5f};
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    const double line_ns = nanoseconds_per_call(200, [&](int k) {
        const int i = k % kLines;
        float *o = out.data();
        nav_geolocate_line(sun, p[i], v[i], angles, view, kSamples, o, o + kSamples,
                           o + 2 * kSamples, o + 3 * kSamples, o + 4 * kSamples, o + 5 * kSamples);
        sink = sink + o[0];
    });
    const double granule_ns = line_ns * kLines;

    std::printf("one core:\n");
    std::printf("  nav_sgp4_propagate, near Earth          %10.1f ns\n", near_ns);
    std::printf("  nav_sgp4_propagate, half-day resonant   %10.1f ns\n", molniya_ns);
    std::printf("  nav_sgp4_propagate, one-day resonant    %10.1f ns\n", geo_ns);
    std::printf("  nav_sgp4_line_states_f, %d lines      %10.0f ns (%.1f ns a line)\n", kLines,
                states_ns, states_ns / kLines);
    std::printf("  geolocation of %d x %d samples    %10.0f ns\n", kLines, kSamples, granule_ns);
    std::printf("  line states as a share of it            %10.3f %%\n",
                100.0 * states_ns / granule_ns);
    std::printf("sgp4_near_ns=%.1f\nsgp4_half_day_ns=%.1f\nsgp4_one_day_ns=%.1f\n", near_ns,
                molniya_ns, geo_ns);
    std::printf("granule_states_ns=%.0f\ngranule_geolocation_ns=%.0f\ngranule_states_share=%.5f\n",
                states_ns, granule_ns, states_ns / granule_ns);
    return 0;
}
