// Terrain-corrected geolocation of a whole scan line in one call.
#include <limits>

#include "geonav.h"
#include "navigation/grid_reader.h"
#include "navigation/terrain.h"

namespace {

// A source of height 0 wherever it has data (the sea): the line call's
// outputs, then per sample whether the line meets the Earth and whether
// there is data where it does.  The grid's reader is set up once for the
// line.
void zero_ground_line(const geonav_dem &dem, const float sun[3], const float pos[3],
                      const float vel[3], const float angles[3], const float view[][3], int n,
                      const float coef[10], float lon[], float lat[], float height[],
                      float solar_zenith[], float solar_azimuth[], float sensor_zenith[],
                      float sensor_azimuth[], int status[])
{
    nav_geolocate_line(sun, pos, vel, angles, view, n, lon, lat, solar_zenith, solar_azimuth,
                       sensor_zenith, sensor_azimuth);
    const bool inside = coef[9] < 0.0f;  // the spacecraft inside the ellipsoid
    const geonav::DemReader reader(dem);
    for (int k = 0; k < n; ++k) {
        if (inside || !nav_view_meets_earth(coef, view[k])) {
            height[k] = std::numeric_limits<float>::quiet_NaN();
            status[k] = GEONAV_TERRAIN_MISS;
            continue;
        }
        height[k] = 0.0f;
        const double x = static_cast<double>(lon[k]);
        const double y = static_cast<double>(lat[k]);
        double ground;
        const bool data = dem.complete ? reader.heights().covers(x, y)
                                       : reader.height(x, y, &ground);
        status[k] = data ? GEONAV_TERRAIN_GROUND : GEONAV_TERRAIN_NO_DATA;
    }
}

}  // namespace

// Terrain-corrected geolocation of a scan line (the contract is in
// geonav.h).
//
// nav_gd_orient once, then nav_terrain_geonav's steps per sample (the
// source's reader set up once for the line): with a source of height 0 each
// sample's ellipsoid answer is nav_get_geonav's, which is what makes the bits
// those of nav_geolocate_line (called for the whole line when the source is 0
// wherever it has data).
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

    if (dem->min_height == 0.0 && dem->max_height == 0.0) {
        zero_ground_line(*dem, sun, pos, vel, angles, view, n, coef, lon, lat, height,
                         solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth, status);
        return 0;
    }
    geonav::terrain_samples(*dem, sun, pos, view, n, coef, orient_mat, lon, lat, height,
                            solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth, status);
    return 0;
}
