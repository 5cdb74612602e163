// The demo scanner's view vectors.  See demo_scene.h.
#include <cmath>

#include "geonav_constants.h"
#include "geonav_frontend/demo_scene.h"

namespace geonav_frontend {

void demo_view_vector(int index, int samples, float view[3])
{
    // Both scan edges are sampled: of 5 samples, index 0 gives minus the half-scan, 2 gives zero
    // and 4 plus the half-scan; samples must exceed 1.
    const double scan_deg = -kDemoHalfScanDeg + 2.0 * kDemoHalfScanDeg * index / (samples - 1);
    const double scan = scan_deg * geonav::kRadiansPerDegree;
    // The scan stays in the y-z plane, so the vector has unit length up to float rounding, and
    // angle zero points along +z.
    view[0] = 0.0f;
    view[1] = static_cast<float>(std::sin(scan));
    view[2] = static_cast<float>(std::cos(scan));
}

}  // namespace geonav_frontend
