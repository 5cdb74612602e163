// Azimuths turned from -180..180 to 0..360.  See sun.h.
#include "geonav_frontend/sun.h"

#include "geonav_constants.h"

namespace geonav_frontend {

double compass_azimuth(float azimuth)
{
    const double value = static_cast<double>(azimuth);
    return value < 0.0 ? value + geonav::kFullTurnDegrees : value;
}

}  // namespace geonav_frontend
