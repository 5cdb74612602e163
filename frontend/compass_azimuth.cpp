// Azimuths turned from -180..180 to 0 <= azimuth < 360.  See sun.h.
//
// The sum is tested against a full turn after it is rounded to the type it is
// kept in: a float azimuth of -1e-6 gives the double 359.999999, below a full
// turn, but the float 360, which is then 0.  A stored azimuth of 360 is 0
// however it came (get_zenaz turns its own azimuths to 0..360 in float, and
// so gives 360 for a tiny negative one).
#include "geonav_frontend/sun.h"

#include "geonav_constants.h"

namespace geonav_frontend {

namespace {

template <typename T> T within_a_turn(T turned)
{
    return turned == static_cast<T>(geonav::kFullTurnDegrees) ? T(0) : turned;
}

}  // namespace

double compass_azimuth(float azimuth)
{
    const double value = static_cast<double>(azimuth);
    return value < 0.0 ? within_a_turn(value + geonav::kFullTurnDegrees) : value;
}

float stored_azimuth(float azimuth)
{
    if (!(azimuth < 0.0f)) return within_a_turn(azimuth);
    const double turned = static_cast<double>(azimuth) + geonav::kFullTurnDegrees;
    return within_a_turn(static_cast<float>(turned));
}

double stored_azimuth(double azimuth)
{
    return within_a_turn(azimuth < 0.0 ? azimuth + geonav::kFullTurnDegrees : azimuth);
}

}  // namespace geonav_frontend
