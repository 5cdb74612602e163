// Blocks of work on threads for the Python module.
//
// for_blocks(n, workers, grain, body) calls body(first, last) on contiguous
// blocks [first, last) that together cover [0, n) once, each block on a
// thread of its own (the last on the calling thread), and returns when all
// are done.  The blocks are at most `workers`, at most the threads the
// machine runs at once, and, but for a single block, at least `grain`
// elements long, so that a small input is not spread over threads that
// would cost more than they save.  A thread the system cannot start (no
// memory for its stack, a limit of threads) is not an error: its block and
// the blocks after it run on the calling thread.  The body must not throw
// and must write only the outputs of its own elements: then the results are
// the same, bit for bit, whatever the number of workers and of threads
// started.
#ifndef GEONAV_PYTHON_BLOCKS_H
#define GEONAV_PYTHON_BLOCKS_H

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace geonav_python {

// The threads the machine runs at once (1 when it does not say).
inline std::size_t machine_threads()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<std::size_t>(count);
}

// The number of blocks for_blocks makes of n elements.
inline std::size_t block_count(std::size_t n, int workers, std::size_t grain)
{
    std::size_t blocks = workers > 1 ? static_cast<std::size_t>(workers) : 1;
    blocks = std::min(blocks, machine_threads());
    return std::min(blocks, std::max<std::size_t>(n / std::max<std::size_t>(grain, 1), 1));
}

template <typename Body>
void for_blocks(std::size_t n, int workers, std::size_t grain, Body body)
{
    const std::size_t blocks = block_count(n, workers, grain);
    if (blocks <= 1) {
        body(std::size_t{0}, n);
        return;
    }
    auto first_of = [n, blocks](std::size_t k) { return n * k / blocks; };
    std::vector<std::thread> threads;
    std::size_t started = 0;
    try {
        threads.reserve(blocks - 1);
        for (; started + 1 < blocks; ++started) {
            const std::size_t first = first_of(started), last = first_of(started + 1);
            threads.emplace_back([=] { body(first, last); });
        }
    } catch (const std::exception &) {
        // No thread for block `started`: it and the rest run here.
    }
    body(first_of(started), n);
    for (std::thread &t : threads) t.join();
}

}  // namespace geonav_python

#endif
