// Whole-granule throughput: 2030 scan lines of 1354 samples geolocated with
// solar angles, as a caller runs them.
//
//   geonav_granule [THREADS]     THREADS defaults to the number of cores
//
// For each line: one Earth-fixed Sun vector (l_sun_), one nav_gd_orient, then
// nav_get_geonav for every sample, the outputs stored in granule-sized
// arrays.  The Sun vectors use the unlocked nutation cache, so all 2030 are
// computed first, on one thread, inside the timed region; the lines are then
// shared among the threads.  Prints key=value lines: the median of several
// runs on one thread and on THREADS threads, and the scaling ratio.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "geonav.h"
#include "scenario.h"

namespace {

using geonav_bench::Granule;
using geonav_bench::kLinesPerGranule;
using geonav_bench::kSamplesPerLine;

constexpr int kOneCoreRuns = 3;
constexpr int kAllCoreRuns = 5;
constexpr long kSamplesPerGranule = static_cast<long>(kLinesPerGranule) * kSamplesPerLine;

struct GranuleOutputs {
    std::vector<float> v[6];
    GranuleOutputs()
    {
        for (auto &a : v) {
            a.assign(kSamplesPerGranule, 0.0f);
        }
    }
};

// Geolocates the whole granule on `threads` threads; returns the seconds taken.
double geolocate_granule(const Granule &g, unsigned threads, GranuleOutputs &out)
{
    const auto start = std::chrono::steady_clock::now();

    std::vector<std::array<float, 3>> suns(kLinesPerGranule);
    for (int i = 0; i < kLinesPerGranule; ++i) {
        int year = g.year;
        int day = g.day;
        double sec = g.line_seconds(i);
        float distance;
        l_sun_(&year, &day, &sec, suns[i].data(), &distance);
    }

    std::atomic<int> next_line{0};
    auto worker = [&] {
        geonav_bench::RowMatrix m;
        float coef[10];
        for (;;) {
            const int i = next_line.fetch_add(1, std::memory_order_relaxed);
            if (i >= kLinesPerGranule) {
                return;
            }
            const geonav_bench::SpacecraftState &s = g.lines[i];
            nav_gd_orient(s.pos, s.vel, s.angles, m.ptr, coef);
            const long base = static_cast<long>(i) * kSamplesPerLine;
            for (int k = 0; k < kSamplesPerLine; ++k) {
                const long j = base + k;
                nav_get_geonav(suns[i].data(), s.pos, g.views[k].data(), coef, m.ptr,
                               &out.v[0][j], &out.v[1][j], &out.v[2][j], &out.v[3][j],
                               &out.v[4][j], &out.v[5][j]);
            }
        }
    };
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(worker);
        }
        for (std::thread &t : pool) {
            t.join();
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median_seconds(const Granule &g, unsigned threads, int runs, GranuleOutputs &out)
{
    std::vector<double> s;
    for (int r = 0; r < runs; ++r) {
        s.push_back(geolocate_granule(g, threads, out));
    }
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    unsigned threads = std::thread::hardware_concurrency();
    if (argc > 1) {
        threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    }
    if (threads == 0) {
        threads = 1;
    }
    const Granule &g = geonav_bench::granule();
    GranuleOutputs out;

    geolocate_granule(g, 1, out);  // warm-up: pages, caches, lazy binding
    const double one = median_seconds(g, 1, kOneCoreRuns, out);
    const double all = median_seconds(g, threads, kAllCoreRuns, out);

    long daylit = 0;
    long not_finite = 0;
    for (long j = 0; j < kSamplesPerGranule; ++j) {
        if (!std::isfinite(out.v[0][j]) || !std::isfinite(out.v[2][j])) {
            ++not_finite;
        } else if (out.v[2][j] < 90.0f) {
            ++daylit;
        }
    }

    std::printf("samples=%ld\n", kSamplesPerGranule);
    std::printf("daylit_samples=%ld\n", daylit);
    std::printf("non_finite_samples=%ld\n", not_finite);
    std::printf("one_core_seconds=%.6f\n", one);
    std::printf("one_core_samples_per_second=%.0f\n", kSamplesPerGranule / one);
    std::printf("threads=%u\n", threads);
    std::printf("all_cores_seconds=%.6f\n", all);
    std::printf("all_cores_samples_per_second=%.0f\n", kSamplesPerGranule / all);
    std::printf("scaling=%.2f\n", one / all);
    return 0;
}
