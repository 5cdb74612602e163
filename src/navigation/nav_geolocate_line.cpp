// Geolocation of a whole scan line in one call.
#include "geonav.h"

// Geolocates the samples of one scan line (the contract is in geonav.h).
//
// Literally the per-sample loop, nav_gd_orient once and nav_get_geonav per
// sample, which is what makes the bits the same; the orientation matrix and
// the coefficients live on the stack.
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
