// The Sun of an instant from an empty nutation cache.  See sun.h.
#include "geonav.h"
#include "geonav_frontend/sun.h"

namespace geonav_frontend {

void sun_at(int year, int day, double seconds, float sun[3], float &distance)
{
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    l_sun_r(&cache, year, day, seconds, sun, &distance);
}

}  // namespace geonav_frontend
