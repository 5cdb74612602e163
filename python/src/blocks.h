// Blocks of work on threads for the Python module.
//
// for_blocks(n, workers, grain, body) calls body(first, last) on contiguous
// blocks [first, last) that together cover [0, n) once, each block on a
// thread of its own (the last on the calling thread), and returns when all
// are done.  The blocks are at most `workers` and, but for a single block,
// at least `grain` elements long, so that a small input is not spread over
// threads that would cost more than they save.  The body must not throw and
// must write only the outputs of its own elements: then the results are the
// same, bit for bit, whatever the number of workers.
#ifndef GEONAV_PYTHON_BLOCKS_H
#define GEONAV_PYTHON_BLOCKS_H

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace geonav_python {

template <typename Body>
void for_blocks(std::size_t n, int workers, std::size_t grain, Body body)
{
    std::size_t blocks = workers > 1 ? static_cast<std::size_t>(workers) : 1;
    blocks = std::min(blocks, std::max<std::size_t>(n / std::max<std::size_t>(grain, 1), 1));
    if (blocks <= 1) {
        body(std::size_t{0}, n);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(blocks - 1);
    for (std::size_t k = 0; k + 1 < blocks; ++k) {
        const std::size_t first = n * k / blocks;
        const std::size_t last = n * (k + 1) / blocks;
        threads.emplace_back([=] { body(first, last); });
    }
    body(n * (blocks - 1) / blocks, n);
    for (std::thread &t : threads) t.join();
}

}  // namespace geonav_python

#endif
