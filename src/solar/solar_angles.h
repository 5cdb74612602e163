// Internal: the two halves of sunangs_, shared with sunangs_points.
#ifndef GEONAV_SOLAR_SOLAR_ANGLES_H
#define GEONAV_SOLAR_SOLAR_ANGLES_H

#include "geonav.h"

namespace geonav {

// The Earth-fixed Sun of sunangs_ for one year, day and UT hours (float
// components), reading and perhaps refilling the cache.
void sunangs_earth_fixed_sun(geonav_nutation &cache, int year, int day, float hours,
                             float sun_fixed[3]);

// The solar zenith and azimuth of sunangs_ at one ground point (longitude
// east, latitude north, degrees) from that Earth-fixed Sun.  Pure.
void sunangs_at_point(const float sun_fixed[3], float lon, float lat, float *zenith,
                      float *azimuth);

}  // namespace geonav

#endif
