// Geolocation of a whole scan line in one call.
#include "geonav.h"

// Geolocates the n samples of one scan line: nav_gd_orient once for the
// spacecraft state, then nav_get_geonav for each sample, so every output is
// bit for bit what that per-sample loop gives (NaN for a view that misses
// the Earth, and so on).  The orientation matrix and the coefficients live
// on the stack; nothing is allocated.  Nothing is read or written if n <= 0.
void nav_geolocate_line(const float sun[3], const float pos[3], const float vel[3],
                        const float angles[3], const float view[][3], int n, float lon[],
                        float lat[], float solar_zenith[], float solar_azimuth[],
                        float sensor_zenith[], float sensor_azimuth[])
{
    if (n <= 0) {
        return;
    }
    float rows[3][3];
    float *const orient_mat[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient_mat, coef);

    for (int k = 0; k < n; ++k) {
        nav_get_geonav(sun, pos, view[k], coef, orient_mat, &lon[k], &lat[k], &solar_zenith[k],
                       &solar_azimuth[k], &sensor_zenith[k], &sensor_azimuth[k]);
    }
}
