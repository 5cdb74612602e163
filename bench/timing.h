// The timing loop the cost benchmarks share: the mean wall time of one call
// of a piece of work, and a sink the work writes its results into so that
// the compiler cannot drop it.
#ifndef GEONAV_BENCH_TIMING_H
#define GEONAV_BENCH_TIMING_H

#include <chrono>

namespace geonav_bench {

// Keeps a result alive so that the compiler cannot drop the work.
inline volatile double sink = 0.0;

// Runs work(k) for k in [0, repetitions) and returns the mean time of one
// call, nanoseconds.
template <typename Work> double nanoseconds_per_call(int repetitions, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < repetitions; ++k) {
        work(k);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / repetitions;
}

}  // namespace geonav_bench

#endif
