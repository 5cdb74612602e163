// Internal to the Python module: registers the terrain part of geonav._core
// (the prepared height source and the terrain-corrected geolocation).
#ifndef GEONAV_PYTHON_TERRAIN_H
#define GEONAV_PYTHON_TERRAIN_H

#include <pybind11/pybind11.h>

namespace geonav_python {

void register_terrain(pybind11::module_ &m);

}  // namespace geonav_python

#endif
