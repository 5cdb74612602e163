// Terrain-corrected geolocation of a whole scan line in one call.
#include "geonav.h"
#include "navigation/terrain.h"

// Terrain-corrected geolocation of a scan line (the contract is in
// geonav.h).
//
// nav_gd_orient once, then nav_terrain_geonav per sample: with a source of
// height 0 each sample's ellipsoid answer is nav_get_geonav's, which is what
// makes the bits those of nav_geolocate_line.
int nav_terrain_line(const geonav_dem *dem, const float sun[3], const float pos[3],
                     const float vel[3], const float angles[3], const float view[][3], int n,
                     float lon[], float lat[], float height[], float solar_zenith[],
                     float solar_azimuth[], float sensor_zenith[], float sensor_azimuth[],
                     int status[])
{
    if (!geonav::dem_prepared(dem)) {
        return GEONAV_TERRAIN_EDEM;
    }
    if (n <= 0) {
        return 0;
    }
    float rows[3][3];
    float *const orient_mat[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient_mat, coef);

    for (int k = 0; k < n; ++k) {
        status[k] = nav_terrain_geonav(dem, sun, pos, view[k], coef, orient_mat, &lon[k], &lat[k],
                                       &height[k], &solar_zenith[k], &solar_azimuth[k],
                                       &sensor_zenith[k], &sensor_azimuth[k]);
    }
    return 0;
}
