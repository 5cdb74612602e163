// Timing of work started on several threads at once, for the scaling figures.
#ifndef GEONAV_BENCH_THREADS_TOGETHER_H
#define GEONAV_BENCH_THREADS_TOGETHER_H

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace geonav_bench {

// Runs work(index) once on each of `threads` threads and returns the wall
// seconds from their common start until the last one is done.  The threads
// are all created and waiting behind a gate before the clock starts, so
// thread creation is not timed and no thread gets a head start.
template <typename Work> double seconds_together(unsigned threads, Work work)
{
    std::atomic<bool> go{false};
    std::atomic<unsigned> ready{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) {
                std::this_thread::yield();
            }
            work(t);
        });
    }
    while (ready.load() < threads) {
        std::this_thread::yield();
    }
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread &t : pool) {
        t.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace geonav_bench

#endif
