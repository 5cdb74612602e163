// Internal to the Python module: the binding of a routine, written once.
//
// A per-element routine of the module is a loop
//     kernel(const I *in..., std::size_t count, O *out...)
// over `count` consecutive elements, each input holding a fixed number of
// values per element (1 for a scalar, 3 for a vector) and each output a fixed
// shape per element.  points(inputs, outputs, kernel) makes its binding: a
// function of the input arrays (C-ordered, of exactly the dtype named) and
// `workers` that checks every size against the element count, allocates the
// outputs once with the interpreter lock held, then runs the kernel with the
// lock released on blocks of the elements (for_blocks), and returns the
// output, or a tuple of them.  So a new routine's binding is one declaration
// beside its m.def:
//
//     m.def("view_angles",
//           points(In<float, float, float>{{"pos", "lon", "lat"}, {3, 1, 1}},
//                  Out<float, float>{{Shape{}, Shape{}}}, geonav_python::view_angles),
//           py::arg("pos"), py::arg("lon"), py::arg("lat"), py::arg("workers") = 1);
#ifndef GEONAV_PYTHON_BINDING_H
#define GEONAV_PYTHON_BINDING_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blocks.h"
#include "line_arrays.h"

namespace geonav_python {

// Smallest block of points given to a thread of its own: below it, starting
// the thread costs more than the block (a few microseconds against about
// 0.1 microsecond a point).
constexpr std::size_t kGrainPoints = 16384;

// The threads asked of a call, from the Python value of `workers`: an
// integer of 1 or more (the Python layer turns -1 into every core), any
// number above the machine's threads meaning all of them.  TypeError or
// ValueError naming `workers` otherwise.
inline int worker_count(const pybind11::handle &workers)
{
    PyObject *value = workers.ptr();
    if (PyBool_Check(value) || !PyIndex_Check(value)) {
        throw pybind11::type_error("workers: must be an integer, got " +
                                   std::string(pybind11::str(pybind11::repr(workers))));
    }
    const pybind11::object index =
        pybind11::reinterpret_steal<pybind11::object>(PyNumber_Index(value));
    if (!index) throw pybind11::error_already_set();
    int overflow = 0;
    const long long count = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow < 0 || (overflow == 0 && count < 1)) {
        throw pybind11::value_error("workers: must be 1 or more, got " +
                                    std::string(pybind11::str(index)));
    }
    if (overflow > 0 || count > INT_MAX) return INT_MAX;
    return static_cast<int>(count);
}

// The shape of an output per element (empty: one value).
using Shape = std::vector<pybind11::ssize_t>;

// The inputs of a per-element routine: their names (for the messages) and
// their values per element.
template <typename... T> struct In {
    std::array<const char *, sizeof...(T)> names;
    std::array<std::size_t, sizeof...(T)> widths;
};

// The outputs of a per-element routine: their shapes per element.
template <typename... T> struct Out {
    std::array<Shape, sizeof...(T)> shapes;
};

namespace detail {

inline std::size_t values_of(const Shape &shape)
{
    std::size_t count = 1;
    for (pybind11::ssize_t size : shape) count *= static_cast<std::size_t>(size);
    return count;
}

inline std::vector<pybind11::ssize_t> shape_with(std::size_t n, const Shape &shape)
{
    std::vector<pybind11::ssize_t> full{static_cast<pybind11::ssize_t>(n)};
    full.insert(full.end(), shape.begin(), shape.end());
    return full;
}

template <typename... I, typename... O, typename Kernel, std::size_t... Ii, std::size_t... Oi>
pybind11::object run_points(const In<I...> &in, const Out<O...> &out, const Kernel &kernel,
                            const pybind11::handle &workers, std::index_sequence<Ii...>,
                            std::index_sequence<Oi...>, const CArray<I> &...arrays)
{
    const int threads = worker_count(workers);
    const std::array<std::size_t, sizeof...(I)> sizes = {static_cast<std::size_t>(arrays.size())...};
    // The elements are counted by the first scalar input (the first input if none is).
    std::size_t lead = 0;
    while (lead + 1 < sizes.size() && in.widths[lead] != 1) ++lead;
    const std::size_t n = sizes[lead] / in.widths[lead];
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        if (sizes[k] != in.widths[k] * n) {
            throw std::invalid_argument(std::string(in.names[k]) + ": expected " +
                                        std::to_string(in.widths[k] * n) + " elements, got " +
                                        std::to_string(sizes[k]));
        }
    }
    std::tuple<CArray<O>...> results{CArray<O>(shape_with(n, out.shapes[Oi]))...};
    const std::tuple<O *...> outputs{std::get<Oi>(results).mutable_data()...};
    const std::array<std::size_t, sizeof...(O)> out_widths = {values_of(out.shapes[Oi])...};
    const std::tuple<const I *...> inputs{arrays.data()...};
    {
        pybind11::gil_scoped_release release;
        for_blocks(n, threads, kGrainPoints, [&](std::size_t first, std::size_t last) {
            kernel((std::get<Ii>(inputs) + first * in.widths[Ii])..., last - first,
                   (std::get<Oi>(outputs) + first * out_widths[Oi])...);
        });
    }
    if constexpr (sizeof...(O) == 1) {
        return std::get<0>(results);
    } else {
        return pybind11::make_tuple(std::get<Oi>(results)...);
    }
}

}  // namespace detail

// The binding of a per-element routine (see the top of this file).
template <typename... I, typename... O, typename Kernel>
auto points(In<I...> in, Out<O...> out, Kernel kernel)
{
    return [in, out, kernel](const CArray<I> &...arrays, const pybind11::object &workers) {
        return detail::run_points(in, out, kernel, workers, std::index_sequence_for<I...>{},
                                  std::index_sequence_for<O...>{}, arrays...);
    };
}

}  // namespace geonav_python

#endif
