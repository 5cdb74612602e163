// Internal to the Python module: the memory of a geolocation's stacked
// outputs, the last one freed kept for the next call.
//
// A granule's outputs are tens to hundreds of megabytes.  Taken afresh from
// the system on every call, each of their pages is zeroed by the kernel
// before the loop writes it: one more pass over the whole result, which on
// a core costs about a twentieth of the exact geolocation and a fifth of
// the fast one, and on many threads doubles what they send to memory.  So
// the memory of the stacked outputs is mapped here (large pages asked for,
// as numpy asks for its own large arrays), and when the last array viewing
// it goes, it is kept (a few buffers, largest_kept() bytes in all) for the
// next geolocation that fits it: a loop over granules then writes
// into pages that are already there.  A call writes every value of its
// outputs (a miss is NaN, a line inside the Earth NaN throughout), so what
// the buffer held before never shows.  Smaller outputs, or when the mapping
// fails, are ordinary numpy arrays.
#ifndef GEONAV_PYTHON_KEPT_BUFFER_H
#define GEONAV_PYTHON_KEPT_BUFFER_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace geonav_python {

namespace kept {

// Outputs below this size are numpy's own arrays (a few lines of samples).
constexpr std::size_t kSmallest = std::size_t{4} << 20;
// The buffers kept once freed: at most so many, of at most so many bytes in all (a few
// granules of outputs, exact and fast).
constexpr std::size_t kKeptBuffers = 4;
constexpr std::size_t kDefaultLargestKept = std::size_t{512} << 20;
// Mappings are whole large pages.
constexpr std::size_t kPage = std::size_t{2} << 20;

// The bytes kept in all: kDefaultLargestKept, or what the package sets
// (from its environment variable GEONAV_KEPT_MEMORY_MB; 0 keeps nothing and
// makes every output numpy's own).
inline std::atomic<std::size_t> &largest_kept_bytes()
{
    static std::atomic<std::size_t> bytes{kDefaultLargestKept};
    return bytes;
}
inline std::size_t largest_kept() { return largest_kept_bytes().load(std::memory_order_relaxed); }

struct Buffer {
    void *data;
    std::size_t bytes;
};

// The buffers kept, the oldest first, and their lock.
inline std::vector<Buffer> &kept_buffers()
{
    static std::vector<Buffer> buffers;
    return buffers;
}
inline std::mutex &kept_lock()
{
    static std::mutex lock;
    return lock;
}

// A buffer of at least `bytes`: the smallest kept one that holds them and is not more than
// twice as large, else a new mapping (data nullptr if it fails).
inline Buffer take(std::size_t bytes)
{
    {
        const std::lock_guard<std::mutex> guard(kept_lock());
        std::vector<Buffer> &held = kept_buffers();
        std::size_t best = held.size();
        for (std::size_t k = 0; k < held.size(); ++k) {
            const bool fits = held[k].bytes >= bytes && held[k].bytes / 2 <= bytes;
            if (fits && (best == held.size() || held[k].bytes < held[best].bytes)) best = k;
        }
        if (best < held.size()) {
            const Buffer found = held[best];
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(best));
            return found;
        }
    }
    const std::size_t size = (bytes + kPage - 1) / kPage * kPage;
    void *data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return Buffer{nullptr, 0};
#ifdef MADV_HUGEPAGE
    madvise(data, size, MADV_HUGEPAGE);
#endif
    return Buffer{data, size};
}

// Keeps `buffer` when it is not null, then unmaps the oldest kept buffers
// while there are more than kKeptBuffers or more than largest_kept() bytes in
// all (the buffer itself when it alone is larger).
inline void keep(const Buffer *buffer)
{
    std::vector<Buffer> dropped;
    {
        const std::lock_guard<std::mutex> guard(kept_lock());
        std::vector<Buffer> &held = kept_buffers();
        if (buffer != nullptr) held.push_back(*buffer);
        std::size_t total = 0;
        for (const Buffer &b : held) total += b.bytes;
        while (!held.empty() && (held.size() > kKeptBuffers || total > largest_kept())) {
            total -= held.front().bytes;
            dropped.push_back(held.front());
            held.erase(held.begin());
        }
    }
    for (const Buffer &b : dropped) munmap(b.data, b.bytes);
}

// A buffer no array views any more: kept for the next call that fits it.
inline void give(Buffer buffer) { keep(&buffer); }

// Sets the bytes kept in all, and unmaps what is kept beyond them.
inline void set_largest_kept(std::size_t bytes)
{
    largest_kept_bytes().store(bytes, std::memory_order_relaxed);
    keep(nullptr);
}

}  // namespace kept

// A C-ordered array of `shape`, uninitialised: in a kept buffer when it is
// large (see the top of this file), else numpy's own.
template <typename T>
pybind11::array_t<T, pybind11::array::c_style>
output_array(const std::vector<pybind11::ssize_t> &shape)
{
    std::size_t count = 1;
    for (pybind11::ssize_t size : shape) count *= static_cast<std::size_t>(size);
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= kept::kSmallest && kept::largest_kept() > 0) {
        const kept::Buffer buffer = kept::take(bytes);
        if (buffer.data != nullptr) {
            auto *owned = new kept::Buffer(buffer);
            pybind11::capsule owner(owned, [](void *p) {
                auto *b = static_cast<kept::Buffer *>(p);
                kept::give(*b);
                delete b;
            });
            return pybind11::array_t<T, pybind11::array::c_style>(
                shape, static_cast<T *>(buffer.data), owner);
        }
    }
    return pybind11::array_t<T, pybind11::array::c_style>(shape);
}

}  // namespace geonav_python

#endif
