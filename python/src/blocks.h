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

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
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

// Threads kept between calls, for for_chunks: starting a thread costs tens
// of microseconds here, a large part of a call that threads make a
// millisecond long.  Each thread waits on a condition variable of its own
// (woken alone, it contends with no other for a lock).  run() wakes up to
// `helpers` of them and runs the task on the calling thread too; a thread
// joins the task if it wakes while the caller is still in it, runs it once
// (the task of for_chunks takes chunks until none is left), and run()
// returns when the caller is done and every thread that joined is: a thread
// the system has not run by then (a busy machine) is not waited for.  One
// task at a time: run() returns false at once, with nothing run, when
// another call is running a task (another thread of the process), so that
// the caller goes its own way.  The threads are never ended (the process
// ends them); a child process made by fork, which has none of them, makes a
// pool of its own.
class ThreadPool {
public:
    template <typename Task> bool run(std::size_t helpers, Task &task)
    {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        while (helpers_.size() < helpers) {
            try {
                auto helper = std::make_unique<Helper>();
                Helper *h = helper.get();
                helper->thread = std::thread([this, h] { wait_for_tasks(*h); });
                helpers_.push_back(std::move(helper));
            } catch (const std::exception &) {
                break;  // fewer threads: the task is shared by those there are
            }
        }
        const std::size_t woken = std::min(helpers, helpers_.size());
        task_ = [](void *t) { (*static_cast<Task *>(t))(); };
        context_ = &task;
        places_.store(static_cast<long>(woken));
        for (std::size_t k = 0; k < woken; ++k) {
            Helper &h = *helpers_[k];
            {
                std::lock_guard<std::mutex> lock(h.mutex);
                h.has_task = true;
            }
            h.wake.notify_one();
        }
        task();
        // No thread joins from here on; those that did are waited for.
        places_.store(0);
        std::unique_lock<std::mutex> lock(done_mutex_);
        done_.wait(lock, [this] { return running_.load() == 0; });
        return true;
    }

    // The pool of this process.
    static ThreadPool &of_process()
    {
        static std::mutex guard;
        static ThreadPool *pool = nullptr;
        std::lock_guard<std::mutex> lock(guard);
        if (pool == nullptr || pool->owner_ != ::getpid()) {
            pool = new ThreadPool;  // never deleted: its threads outlive every call
        }
        return *pool;
    }

private:
    struct Helper {
        std::mutex mutex;
        std::condition_variable wake;
        bool has_task = false;
        std::thread thread;
    };

    // Counted as running first, then a place taken (or not: then no longer running), so
    // that the caller, which closes the places before it waits, waits for every thread
    // that took one.
    bool join()
    {
        running_.fetch_add(1);
        long places = places_.load();
        while (places > 0 && !places_.compare_exchange_weak(places, places - 1)) {
        }
        if (places > 0) return true;
        leave();
        return false;
    }

    void leave()
    {
        if (running_.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(done_mutex_);
            done_.notify_one();
        }
    }

    void wait_for_tasks(Helper &h)
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(h.mutex);
                h.wake.wait(lock, [&h] { return h.has_task; });
                h.has_task = false;
            }
            if (!join()) continue;
            task_(context_);
            leave();
        }
    }

    std::mutex busy_, done_mutex_;
    std::condition_variable done_;
    std::vector<std::unique_ptr<Helper>> helpers_;
    void (*task_)(void *) = nullptr;
    void *context_ = nullptr;
    std::atomic<long> places_{0};
    std::atomic<std::size_t> running_{0};
    const pid_t owner_ = ::getpid();
};

// for_chunks(n, workers, grain, chunk, body): as for_blocks, as many threads
// (those of ThreadPool, or threads of its own when the pool is busy), but
// the work handed out a chunk of `chunk` elements at a time to whichever
// thread is free (the calling thread among them), in the order of the
// elements: so that a thread slowed by other work on the machine, or woken
// late, leaves its share to the others instead of holding up the call.
// body(first, last) is called on each chunk once; the same rules apply to
// it, and the results are the same bits whatever the threads.
template <typename Body>
void for_chunks(std::size_t n, int workers, std::size_t grain, std::size_t chunk, Body body)
{
    const std::size_t blocks = block_count(n, workers, grain);
    if (blocks <= 1) {
        body(std::size_t{0}, n);
        return;
    }
    chunk = std::max<std::size_t>(chunk, 1);
    std::atomic<std::size_t> next{0};
    auto work = [&next, &body, n, chunk] {
        for (;;) {
            const std::size_t first = next.fetch_add(chunk, std::memory_order_relaxed);
            if (first >= n) return;
            body(first, std::min(first + chunk, n));
        }
    };
    if (ThreadPool::of_process().run(blocks - 1, work)) return;
    std::vector<std::thread> threads;
    try {
        threads.reserve(blocks - 1);
        while (threads.size() + 1 < blocks) threads.emplace_back(work);
    } catch (const std::exception &) {
        // Fewer threads: the chunks are shared by those that started and this one.
    }
    work();
    for (std::thread &t : threads) t.join();
}

}  // namespace geonav_python

#endif
