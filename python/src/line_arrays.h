// Internal to the Python module: the checks of the arrays a geolocation of
// scan lines is given, shared by the ellipsoid and the terrain bindings.  The
// Python layer converts and shapes every argument before the call; these
// checks make a mistake there an exception, never a read past the end.
#ifndef GEONAV_PYTHON_LINE_ARRAYS_H
#define GEONAV_PYTHON_LINE_ARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "blocks.h"

namespace geonav_python {

template <typename T> using CArray = pybind11::array_t<T, pybind11::array::c_style>;

// Number of elements of `a`, checked to be `expected`; `name` names the
// argument in the message.
template <typename T>
std::size_t size_of(const CArray<T> &a, std::size_t expected, const char *name)
{
    const auto size = static_cast<std::size_t>(a.size());
    if (size != expected) {
        throw std::invalid_argument(std::string(name) + ": expected " + std::to_string(expected) +
                                    " elements, got " + std::to_string(size));
    }
    return size;
}

// The lines and the samples of each line of a geolocation.
struct LineShape {
    std::size_t lines;
    int samples;
};

// Checks the states (lines x 3 each: position, velocity, attitude) and the
// views (samples x 3 shared by every line, or lines x samples x 3 with
// `per_line`), and returns their lines and samples per line.
template <typename T>
LineShape line_shape(const CArray<T> &pos, const CArray<T> &vel, const CArray<T> &angles,
                     const CArray<T> &view, bool per_line)
{
    if (pos.ndim() != 2 || pos.shape(1) != 3) {
        throw std::invalid_argument("pos: expected shape (lines, 3)");
    }
    const auto lines = static_cast<std::size_t>(pos.shape(0));
    size_of(vel, 3 * lines, "vel");
    size_of(angles, 3 * lines, "attitude");
    if (view.ndim() != 2 || view.shape(1) != 3) {
        throw std::invalid_argument("view: expected shape (samples or lines x samples, 3)");
    }
    const auto rows = static_cast<std::size_t>(view.shape(0));
    const std::size_t samples = per_line ? (lines == 0 ? 0 : rows / lines) : rows;
    if (per_line && samples * lines != rows) {
        throw std::invalid_argument("view: rows are not a whole number per line");
    }
    if (samples > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("view: too many samples per line");
    }
    return {lines, static_cast<int>(samples)};
}

// Smallest number of samples in a block of lines given to a thread of its own.
constexpr std::size_t kGrainSamples = 16384;
// Runs of lines a thread takes, about, in a call on several threads.
constexpr std::size_t kRunsPerThread = 8;

// The lines, views and block splitting of a scan-line routine: the checks of
// line_shape, then `run` calls body(first, count) on blocks of the lines with
// the interpreter lock released, at most `workers` threads (for_blocks).
template <typename T> struct ScanLines {
    std::size_t lines;
    int samples;
    const T *views;
    bool per_line;

    ScanLines(const CArray<T> &pos, const CArray<T> &vel, const CArray<T> &angles,
              const CArray<T> &view, bool per_line_views)
        : views(view.data()), per_line(per_line_views)
    {
        const LineShape shape = line_shape(pos, vel, angles, view, per_line_views);
        lines = shape.lines;
        samples = shape.samples;
    }

    // Values of the line-major outputs before line `first`.
    std::size_t offset(std::size_t first) const
    {
        return first * static_cast<std::size_t>(samples);
    }
    // The views of line `first` onwards.
    const T *views_from(std::size_t first) const
    {
        return per_line ? views + 3 * offset(first) : views;
    }

    // The threads (at most for_blocks' count of blocks of `grain` lines) take the lines in
    // runs of a few grains from a shared counter until none is left, rather than one fixed
    // share each: a thread that the system holds back (a machine shared with other work) or
    // whose lines cost more (fewer misses) then delays the call by one run, not by its share.
    // Each line is written by whichever thread takes it, with the same bits.
    template <typename Body> void run(int workers, Body body) const
    {
        const std::size_t grain =
            std::max<std::size_t>(kGrainSamples / std::max<std::size_t>(samples, 1), 1);
        const std::size_t threads = block_count(lines, workers, grain);
        pybind11::gil_scoped_release release;
        if (threads <= 1) {
            body(std::size_t{0}, lines);
            return;
        }
        // About eight runs a thread, none shorter than a grain.
        const std::size_t run_lines = std::max(grain, lines / (threads * kRunsPerThread));
        std::atomic<std::size_t> next{0};
        for_blocks(threads, static_cast<int>(threads), 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t thread = first; thread < last; ++thread) {
                for (;;) {
                    const std::size_t start = next.fetch_add(run_lines);
                    if (start >= lines) break;
                    body(start, std::min(run_lines, lines - start));
                }
            }
        });
    }
};

}  // namespace geonav_python

#endif
