// Internal to the Python module: registers the swath part of geonav._core (a
// prepared granule, its forward model and the inverse geolocation).
#ifndef GEONAV_PYTHON_INVERSE_H
#define GEONAV_PYTHON_INVERSE_H

#include <pybind11/pybind11.h>

namespace geonav_python {

void register_inverse(pybind11::module_ &m);

}  // namespace geonav_python

#endif
