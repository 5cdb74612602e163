// Azimuths turned from -180..180 to 0 <= azimuth < 360 in double, as the
// tool prints them.  See sun.h (the stored pair is inline there).
//
// The sum is tested against a full turn after it is rounded to the type it is
// kept in: a float azimuth of -1e-6 gives the double 359.999999, below a full
// turn, but the float 360, which is then 0.  A stored azimuth of 360 is 0
// however it came (get_zenaz turns its own azimuths to 0..360 in float, and
// so gives 360 for a tiny negative one).
#include "geonav_frontend/sun.h"

#include "geonav_constants.h"

namespace geonav_frontend {

double compass_azimuth(float azimuth)
{
    const double value = static_cast<double>(azimuth);
    if (!(value < 0.0)) return value;
    const double turned = value + geonav::kFullTurnDegrees;
    return turned == geonav::kFullTurnDegrees ? 0.0 : turned;
}

}  // namespace geonav_frontend
