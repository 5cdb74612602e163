// Internal to the Python module: the checks of the arrays a geolocation of
// scan lines is given, shared by the ellipsoid and the terrain bindings.  The
// Python layer converts and shapes every argument before the call; these
// checks make a mistake there an exception, never a read past the end.
#ifndef GEONAV_PYTHON_LINE_ARRAYS_H
#define GEONAV_PYTHON_LINE_ARRAYS_H

#include <pybind11/numpy.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>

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

}  // namespace geonav_python

#endif
