// Solar zenith and azimuth at many ground points for one instant.
#include "geonav.h"
#include "solar/solar_angles.h"

// Solar zenith and azimuth at n ground points for one year, day and UT time,
// with a caller-owned nutation cache.  The Earth-fixed Sun of sunangs_ is
// computed once and each point then takes only the local-frame work, so
// every point's pair is bit for bit what sunangs_r gives there from the
// cache as it was on entry, and the cache is left as one such call leaves
// it.
//
// Given:    cache    the nutation cache to read and perhaps refill
//           year     four-digit year
//           day      day of year, 1 for 1 January
//           hours    UT hours of the day, fraction included
//           lon      n longitudes, degrees east
//           lat      n latitudes, degrees north (angle of the local vertical
//                    to the equator, no ellipsoid)
//           n        number of points; nothing is read, written or cached
//                    if n <= 0
// Returned: zenith   n solar zenith angles, degrees, 0 to 180
//           azimuth  n solar azimuths, degrees clockwise from north, 0 to
//                    360; 0 where the zenith is 0.05 or less, or NaN
//
// Reentrant with one cache per thread.
void sunangs_points(geonav_nutation *cache, int year, int day, float hours, const float lon[],
                    const float lat[], int n, float zenith[], float azimuth[])
{
    if (n <= 0) {
        return;
    }
    float sun_fixed[3];
    geonav::sunangs_earth_fixed_sun(*cache, year, day, hours, sun_fixed);
    for (int k = 0; k < n; ++k) {
        geonav::sunangs_at_point(sun_fixed, lon[k], lat[k], &zenith[k], &azimuth[k]);
    }
}
