// Solar zenith and azimuth at many ground points for one instant.
#include "geonav.h"
#include "solar/solar_angles.h"

// Solar zenith and azimuth at n ground points for one instant (the contract
// is in geonav.h).
//
// sunangs_r's two steps, split: the Earth-fixed Sun once (the only step that
// touches the cache), then the local-frame work per point.  The early return
// for n <= 0 keeps the cache untouched.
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
