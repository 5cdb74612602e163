// How far this machine scales a trivially parallel libm-bound loop: the
// ceiling against which the scaling figures of the library can be read.
//
//   geonav_ceiling [THREADS...]   default: 1, 2, 4, 8 and the number of cores
//
// Each of N threads sums std::sin over the same kSinesPerThread arguments,
// sharing nothing (no memory written but its own sum, no lock); the threads
// start together and the wall time runs until the last is done.  With perfect
// scaling N threads take as long as one, so the ceiling at N is the time of
// one thread over the time of N: 1 on an ideal machine, less where the cores
// slow each other (shared caches and power budget, a hypervisor's vCPUs that
// are not whole cores, other work on the machine).  The library's scaling
// over this ceiling tells its own losses from the machine's.
//
// The thread counts are run in turn, round after round, so that a change of
// load on a shared machine falls on all of them alike, and each count keeps
// its fastest run: the best this machine gives at that count.
//
// Prints key=value lines: ceiling_threads, the counts measured, and for each
// count N ceiling_N and ceiling_N_seconds (its fastest run).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "threads_together.h"

namespace {

constexpr long kSinesPerThread = 10000000;
constexpr int kRounds = 7;
// Step between the arguments of the sines, radians: they sweep 0 to 1 rad.
constexpr double kArgumentStep = 1e-7;

// Sum of the sines of one thread's arguments.
double sine_sum()
{
    double sum = 0.0;
    for (long i = 0; i < kSinesPerThread; ++i) {
        sum += std::sin(static_cast<double>(i) * kArgumentStep);
    }
    return sum;
}

// Wall seconds for `threads` threads to run sine_sum once each, all started together.
double run_seconds(unsigned threads)
{
    std::vector<double> sums(threads, 0.0);
    const double seconds = geonav_bench::seconds_together(
        threads, [&sums](unsigned index) { sums[index] = sine_sum(); });
    // The sums are all alike; one that differs would mean a thread did not run the loop.
    for (double s : sums) {
        if (s != sums[0]) {
            std::fprintf(stderr, "geonav_ceiling: threads disagree on the sum\n");
            std::exit(1);
        }
    }
    return seconds;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<unsigned> counts;
    for (int i = 1; i < argc; ++i) {
        char *end = nullptr;
        const unsigned long n = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || n == 0 || n > 4096) {
            std::fprintf(stderr, "geonav_ceiling: not a thread count: '%s'\n", argv[i]);
            return 2;
        }
        counts.push_back(static_cast<unsigned>(n));
    }
    if (counts.empty()) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        counts = {1, 2, 4, 8, cores};
    }
    counts.push_back(1);  // the reference
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());

    run_seconds(1);  // warm-up: lazy binding, clock ramp
    std::vector<double> seconds(counts.size(), HUGE_VAL);
    for (int r = 0; r < kRounds; ++r) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            seconds[k] = std::min(seconds[k], run_seconds(counts[k]));
        }
    }
    std::string list;
    for (unsigned n : counts) {
        list += (list.empty() ? "" : ",") + std::to_string(n);
    }
    std::printf("ceiling_threads=%s\n", list.c_str());
    std::printf("ceiling_sines_per_thread=%ld\n", kSinesPerThread);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        std::printf("ceiling_%u=%.3f\n", counts[k], seconds[0] / seconds[k]);
        std::printf("ceiling_%u_seconds=%.6f\n", counts[k], seconds[k]);
    }
    return 0;
}
