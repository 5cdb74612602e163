// Wall time of the fast-mode kernels beside the exact routines they stand
// for, on the benchmark scenario: nanoseconds per point for the solar angles
// (one instant for all points, one instant per scan line, one per point) and
// per sample for the geolocation of scan lines, for each vector extension
// the CPU runs.  Each figure is the median of five rounds of at least 0.2 s
// each, on one thread.  Not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "fastmath.h"
#include "geonav.h"
#include "scenario.h"

namespace {

using geonav::fast::Instants;
using geonav::fast::Isa;
using geonav_bench::granule;
using geonav_bench::kSamplesPerLine;

// Median over five rounds of the time of one call of work, divided by items.
double ns_per_item(const std::function<void()> &work, double items)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> rounds;
    for (int r = 0; r < 5; ++r) {
        long calls = 0;
        const auto start = clock::now();
        // The work runs at least once and the clock is read after every call, so a round
        // overshoots 0.2 s by up to one call. Dividing by the calls actually made keeps that
        // overshoot out of the figure.
        double elapsed = 0.0;
        do {
            work();
            ++calls;
            elapsed = std::chrono::duration<double>(clock::now() - start).count();
        } while (elapsed < 0.2);
        // For example, 100 calls over 86656 items in 0.2 s give 0.2e9 / 8665600, about 23.1 ns per
        // item.
        rounds.push_back(elapsed * 1e9 / (static_cast<double>(calls) * items));
    }
    std::sort(rounds.begin(), rounds.end());
    // Index 2 is the middle of five sorted values, so it has to change together with the round
    // count.
    return rounds[2];
}

// Writes to a volatile must be carried out, so storing results here keeps the values read from the
// output arrays in use.
volatile double g_sink;

}  // namespace

int main()
{
    const geonav_bench::Granule &gr = granule();
    const int lines = 64;
    const int n = lines * kSamplesPerLine;

    // Ground points: the samples of 64 lines spread over the globe.
    std::vector<double> lon(n), lat(n);
    std::vector<float> lonf(n), latf(n);
    for (int i = 0; i < n; ++i) {
        // n is 64 * 1354 = 86656 and shares no factor with either multiplier, so each remainder
        // from 0 to n - 1 turns up exactly once per coordinate, in scattered order. Point 1 gets
        // longitude -180 + 360 * 7919 / 86656, about -147.1, and latitude -89 + 178 * 18073 /
        // 86656, about -51.9. The index is widened before multiplying because the latitude product
        // reaches about 9.07e9, past a 32-bit int.
        lonf[i] = static_cast<float>(-180.0 + 360.0 * ((static_cast<long>(i) * 7919) % n) / n);
        latf[i] = static_cast<float>(-89.0 + 178.0 * ((static_cast<long>(i) * 104729) % n) / n);
        // Copied from the rounded floats, so the double kernels see exactly the same points as the
        // float routines.
        lon[i] = lonf[i];
        lat[i] = latf[i];
    }
    // One instant; one per line of 1354 points; one per point.
    const int year = gr.year, day = gr.day;
    const double seconds = gr.start_seconds;
    std::vector<int> years(n, gr.year), days(n, gr.day);
    std::vector<double> line_seconds(n), point_seconds(n);
    for (int i = 0; i < n; ++i) {
        line_seconds[i] = gr.line_seconds(i / kSamplesPerLine);
        point_seconds[i] = gr.start_seconds + 0.001 * i;
    }
    std::vector<double> zen(n), azi(n);
    std::vector<float> zenf(n), azif(n);

    std::printf("fast-mode kernels, ns per point or sample, one thread "
                "(automatic = %s)\n\n",
                geonav::fast::isa_name(geonav::fast::selected_isa()));

    // The exact routines.
    const double exact_one = ns_per_item(
        [&] {
            // A new cache for every call, so nothing computed in one repetition is carried into
            // the next; its setup is spread over n points.
            geonav_nutation cache = GEONAV_NUTATION_INIT;
            sunangs_points(&cache, year, day, static_cast<float>(seconds / 3600.0), lonf.data(),
                           latf.data(), n, zenf.data(), azif.data());
        },
        n);
    // A subset of the n prepared points; it must not exceed n, because it indexes the same arrays.
    const int per_point_n = 8192;
    const double exact_per_point = ns_per_item(
        [&] {
            for (int i = 0; i < per_point_n; ++i) {
                // Here the cache is renewed for each point, so no point profits from the one
                // before it.
                geonav_nutation cache = GEONAV_NUTATION_INIT;
                sunangs_r(&cache, year, day, static_cast<float>(point_seconds[i] / 3600.0),
                          lonf[i], latf[i], &zenf[i], &azif[i]);
            }
        },
        per_point_n);
    std::printf("%-44s %8.1f\n", "sunangs_points, one instant (exact)", exact_one);
    std::printf("%-44s %8.1f\n", "sunangs_r, one instant per point (exact)", exact_per_point);

    std::vector<Isa> isas;
    for (Isa isa : {Isa::sse2, Isa::avx, Isa::avx512}) {
        // Kernels for an extension the CPU lacks must not be run, so both tables below loop over
        // this filtered list.
        if (geonav::fast::isa_supported(isa)) {
            isas.push_back(isa);
        }
    }
    for (Isa isa : isas) {
        const char *name = geonav::fast::isa_name(isa);
        const double one = ns_per_item(
            [&] {
                // The last field is 0 here because the three pointers lead to single values; the
                // calls below pass arrays with one entry per point and set it to 1.
                geonav::fast::fast_sun_angles({&year, &day, &seconds, 0}, lon.data(), lat.data(),
                                              n, zen.data(), azi.data(), isa);
            },
            n);
        const double per_line = ns_per_item(
            [&] {
                // Same call shape as the per-point case, so the two figures differ only through
                // the runs of equal seconds.
                geonav::fast::fast_sun_angles({years.data(), days.data(), line_seconds.data(), 1},
                                              lon.data(), lat.data(), n, zen.data(), azi.data(),
                                              isa);
            },
            n);
        const double per_point = ns_per_item(
            [&] {
                geonav::fast::fast_sun_angles(
                    {years.data(), days.data(), point_seconds.data(), 1}, lon.data(), lat.data(),
                    n, zen.data(), azi.data(), isa);
            },
            n);
        std::printf("fast_sun_angles %-7s one instant            %8.1f\n", name, one);
        std::printf("fast_sun_angles %-7s one instant per line   %8.1f\n", name, per_line);
        std::printf("fast_sun_angles %-7s one instant per point  %8.1f\n", name, per_point);
    }
    g_sink = zen[n / 2] + azi[n / 3] + zenf[5];

    // Geolocation of scan lines: the granule's first lines.
    std::vector<double> views(3 * kSamplesPerLine);
    for (int k = 0; k < kSamplesPerLine; ++k) {
        for (int j = 0; j < 3; ++j) {
            // Flattened row by row: view k fills entries 3k to 3k + 2, so component 1 of view 2
            // lands at index 7.
            views[3 * k + j] = gr.views[k][j];
        }
    }
    // One line's worth of outputs, overwritten by every line and by both the exact and the fast
    // runs.
    std::vector<float> out[6];
    for (auto &o : out) o.resize(kSamplesPerLine);
    std::vector<unsigned char> miss(kSamplesPerLine);
    const float sunf[3] = {0.6f, -0.3f, 0.74f};
    // The float literals are kept so that widening gives exactly the values in sunf.
    const double sun[3] = {0.6f, -0.3f, 0.74f};
    const int locate_lines = 32;
    const double exact_line = ns_per_item(
        [&] {
            for (int l = 0; l < locate_lines; ++l) {
                const geonav_bench::SpacecraftState &s = gr.lines[l];
                nav_geolocate_line(sunf, s.pos, s.vel, s.angles,
                                   reinterpret_cast<const float(*)[3]>(gr.views.data()),
                                   kSamplesPerLine, out[0].data(), out[1].data(), out[2].data(),
                                   out[3].data(), out[4].data(), out[5].data());
            }
        },
        static_cast<double>(locate_lines) * kSamplesPerLine);
    std::printf("\n%-44s %8.1f\n", "nav_geolocate_line (exact)", exact_line);
    for (Isa isa : isas) {
        const double fast_line = ns_per_item(
            [&] {
                for (int l = 0; l < locate_lines; ++l) {
                    const geonav_bench::SpacecraftState &s = gr.lines[l];
                    // These copies are made inside the timed work, once per line, so their cost is
                    // shared by that line's samples; the views were converted beforehand and are
                    // not timed.
                    const double pos[3] = {s.pos[0], s.pos[1], s.pos[2]};
                    const double vel[3] = {s.vel[0], s.vel[1], s.vel[2]};
                    const double att[3] = {s.angles[0], s.angles[1], s.angles[2]};
                    geonav::fast::fast_locate_line(
                        sun, pos, vel, att, views.data(), kSamplesPerLine,
                        {out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                         out[4].data(), out[5].data(), miss.data()},
                        isa);
                }
            },
            static_cast<double>(locate_lines) * kSamplesPerLine);
        std::printf("fast_locate_line %-7s (float outputs)      %8.1f\n",
                    geonav::fast::isa_name(isa), fast_line);
    }
    g_sink = out[0][7];
    return 0;
}
