// Internal to the Python module: registers the terrain part of geonav._core
// (the prepared height source and the terrain-corrected geolocation).
#ifndef GEONAV_PYTHON_TERRAIN_H
#define GEONAV_PYTHON_TERRAIN_H

#include <pybind11/pybind11.h>

#include "geonav.h"

namespace geonav_python {

void register_terrain(pybind11::module_ &m);

// The prepared height source of a _core.Dem (TypeError for another object), for the
// other parts of the module that take a DEM; it lives as long as the Dem object.
const geonav_dem *dem_source(const pybind11::handle &dem);

}  // namespace geonav_python

#endif
