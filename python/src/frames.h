// Internal to the Python module: the time-scale, frame and attitude functions
// (frames.cpp).
#ifndef GEONAV_PYTHON_FRAMES_H
#define GEONAV_PYTHON_FRAMES_H

namespace pybind11 {
class module_;
}

namespace geonav_python {

// Adds the time-scale, Earth-orientation, frame and attitude functions to the
// compiled module.
void register_frames(pybind11::module_ &m);

}  // namespace geonav_python

#endif
