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
//
// Then the solar routines alone from THREADS threads, each with a nutation
// cache of its own and no lock: sunangs_r over the instants and ground
// points of the cache-hit set, the same number of calls on every thread;
// the calls per second of all threads against those of one, by the wall
// clock and by each thread's CPU time.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "geonav.h"
#include "scenario.h"
#include "threads_together.h"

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
                nav_get_geonav(suns[i].data(), s.pos, g.views[k].data(), coef, m.ptr, &out.v[0][j],
                               &out.v[1][j], &out.v[2][j], &out.v[3][j], &out.v[4][j],
                               &out.v[5][j]);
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

constexpr long kSolarCallsPerThread = 100000;

// Seconds of CPU time the calling thread has used.
double thread_cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Calls of sunangs_r per second from `threads` threads that each make
// kSolarCallsPerThread calls on a cache of their own: all the calls over the
// wall time until the last thread is done, and the sum of each thread's
// calls over its own CPU time (which leaves out the time the other work on
// a shared machine takes from the threads, but not any slowing of one
// thread by another through shared data).
struct SolarRates {
    double wall;
    double cpu;
};

SolarRates solar_calls_per_second(unsigned threads)
{
    const std::vector<geonav_bench::SunInstant> &instants = geonav_bench::cache_hit_instants();
    std::vector<double> sinks(threads, 0.0);
    std::vector<double> cpu_rates(threads, 0.0);
    auto worker = [&](unsigned index) {
        geonav_nutation cache;
        geonav_nutation_init(&cache);
        double sum = 0.0;
        const double cpu_start = thread_cpu_seconds();
        const long size = static_cast<long>(instants.size());
        for (long n = 0; n < kSolarCallsPerThread; ++n) {
            const geonav_bench::SunInstant &t = instants[static_cast<std::size_t>(n % size)];
            float zenith, azimuth;
            sunangs_r(&cache, t.year, t.day, t.hours, t.lon, t.lat, &zenith, &azimuth);
            sum += static_cast<double>(zenith) + static_cast<double>(azimuth);
        }
        cpu_rates[index] =
            static_cast<double>(kSolarCallsPerThread) / (thread_cpu_seconds() - cpu_start);
        sinks[index] = sum;
    };
    const double seconds = geonav_bench::seconds_together(threads, worker);
    SolarRates r;
    r.wall = static_cast<double>(threads) * static_cast<double>(kSolarCallsPerThread) / seconds;
    r.cpu = 0.0;
    for (double rate : cpu_rates) {
        r.cpu += rate;
    }
    return r;
}

// The median of each rate over several runs.
SolarRates median_solar_calls_per_second(unsigned threads, int runs)
{
    std::vector<double> wall, cpu;
    for (int k = 0; k < runs; ++k) {
        const SolarRates r = solar_calls_per_second(threads);
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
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

    solar_calls_per_second(1);  // warm-up
    const SolarRates solar_one = median_solar_calls_per_second(1, kOneCoreRuns);
    const SolarRates solar_all = median_solar_calls_per_second(threads, kAllCoreRuns);
    std::printf("solar_calls_per_thread=%ld\n", kSolarCallsPerThread);
    std::printf("solar_one_thread_calls_per_second=%.0f\n", solar_one.wall);
    std::printf("solar_threads=%u\n", threads);
    std::printf("solar_all_threads_calls_per_second=%.0f\n", solar_all.wall);
    std::printf("solar_scaling=%.2f\n", solar_all.wall / solar_one.wall);
    std::printf("solar_one_thread_cpu_calls_per_second=%.0f\n", solar_one.cpu);
    std::printf("solar_all_threads_cpu_calls_per_second=%.0f\n", solar_all.cpu);
    std::printf("solar_cpu_scaling=%.2f\n", solar_all.cpu / solar_one.cpu);
    return 0;
}
