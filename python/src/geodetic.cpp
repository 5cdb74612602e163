// geonav._core's Earth-fixed positions against the ellipsoid: their geodetic
// coordinates (the C library's nav_ecef_to_geodetic per element, in double)
// and whether they lie inside it (nav_inside_earth, the test the geolocation
// applies, for the package's refusal of such a spacecraft).
//
// As the rest of the module: C-ordered arrays of exactly the dtype named (the
// Python layer converts, broadcasts and checks), new arrays out, the loop run
// with the interpreter lock released (bound with binding.h's points).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "binding.h"
#include "kernels.h"

namespace py = pybind11;

namespace {

// Longitude, geodetic latitude (degrees) and height above the ellipsoid (km)
// of n Earth-fixed positions (n x 3, km).
void geodetic(const double *pos, std::size_t n, double *lon, double *lat, double *height)
{
    for (std::size_t i = 0; i < n; ++i) {
        nav_ecef_to_geodetic(pos + 3 * i, lon + i, lat + i, height + i);
    }
}

// 1 where a position (n x 3, km, float) lies strictly inside the ellipsoid, 0 elsewhere.
void inside_earth(const float *pos, std::size_t n, std::int8_t *inside)
{
    for (std::size_t i = 0; i < n; ++i) {
        inside[i] = static_cast<std::int8_t>(nav_inside_earth(pos + 3 * i));
    }
}

}  // namespace

namespace geonav_python {

void register_geodetic(py::module_ &m)
{
    m.def("geodetic",
          points(In<double>{{"pos"}, {3}}, Out<double, double, double>{{Shape{}, Shape{}, Shape{}}},
                 geodetic),
          py::arg("pos"), py::arg("workers") = 1);
    m.def("inside_earth",
          points(In<float>{{"pos"}, {3}}, Out<std::int8_t>{{Shape{}}}, inside_earth),
          py::arg("pos"), py::arg("workers") = 1);
}

}  // namespace geonav_python
