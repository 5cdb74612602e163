// Helpers for the multi-threaded tests: results kept as raw bytes, so that
// a comparison is bit for bit (NaN against NaN included, -0 against +0 not),
// and a way to start several threads at the same moment.
#ifndef GEONAV_TESTS_THREADS_THREAD_HARNESS_H
#define GEONAV_TESTS_THREADS_THREAD_HARNESS_H

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace threads_test {

// The outputs of a sequence of calls: for each call the routine's name and
// the bytes of everything it wrote, in call order.
class Results {
public:
    template <typename T> void add(const char *routine, const T *values, std::size_t count)
    {
        std::vector<unsigned char> bytes(sizeof(T) * count);
        std::memcpy(bytes.data(), values, bytes.size());
        entries_.emplace_back(routine, std::move(bytes));
    }

    template <typename T> void add(const char *routine, T value) { add(routine, &value, 1); }

    void add(const char *routine, const std::string &text)
    {
        add(routine, text.data(), text.size());
    }

    // The routines whose bytes differ from `reference` (or a note on a
    // different sequence of calls); empty when both are identical.
    std::vector<std::string> differences_from(const Results &reference) const
    {
        std::vector<std::string> out;
        if (entries_.size() != reference.entries_.size()) {
            out.push_back("a different number of calls");
            return out;
        }
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const auto &mine = entries_[i];
            const auto &theirs = reference.entries_[i];
            if (mine.first != theirs.first) {
                out.push_back("call " + std::to_string(i) + ": " + mine.first + " in place of " +
                              theirs.first);
            } else if (mine.second != theirs.second) {
                out.push_back("call " + std::to_string(i) + ": " + mine.first);
            }
        }
        return out;
    }

    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<std::string, std::vector<unsigned char>>> entries_;
};

// Runs body(thread_index) on `count` threads that are released together, so
// that their calls overlap as much as the machine allows; returns when all
// have finished.
template <typename Body> void run_together(int count, Body body)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        threads.emplace_back([&, index] {
            ready.fetch_add(1);
            while (!go.load()) {
                std::this_thread::yield();
            }
            body(index);
        });
    }
    while (ready.load() < count) {
        std::this_thread::yield();
    }
    go.store(true);
    for (std::thread &t : threads) {
        t.join();
    }
}

}  // namespace threads_test

#endif
