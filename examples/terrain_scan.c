/* Geolocates one scan line on the ellipsoid and on terrain, and prints how far the ground
 * moves: the C program.
 *
 * The call pattern of a processing program with a height grid in memory (read from a DEM file
 * by the caller: the library reads no file):
 *
 *   once per grid        describe it as a geonav_grid (transform, size, type, no-data value,
 *                        scale and offset) and prepare it with nav_dem_init, which checks it
 *                        and bounds its heights tile by tile
 *   once per scan line   nav_terrain_line(dem, sun, pos, vel, angles, views, ...) gives the
 *                        point where each line of sight meets the ground, its height, the
 *                        four angles there and a status per sample
 *
 * The scene of geolocate_scan.c (705 km above the equator at 30 W, flying north, 1354 samples
 * over +-55 degrees, the same Sun), over a grid of 30'' cells (about 0.93 km) with a mountain
 * 3,000 m high and 40 km across under the scan line's east side, a lake of no data in its
 * flank and sea level around.  The table: for every 50th sample, and every 3rd on the
 * mountain, the ellipsoid longitude
 * and the terrain longitude, latitude and height, the ground's move from the ellipsoid point
 * toward the sensor, the sensor zenith at the terrain point and the status.  A line of sight
 * that meets the mountain lands nearer the sub-satellite point by about the height times the
 * tangent of the view zenith; one that comes down on the lake is reported as having no data.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "geonav.h"

/* The scene of geolocate_scan.c. */
#define SUB_SATELLITE_LON (-30.0f) /* degrees east */
#define HEIGHT 705.0f              /* km above the ellipsoid */
#define SPEED 7.5f                 /* km/s */
#define SAMPLES 1354
#define HALF_SWATH 55.0 /* degrees either side of nadir */
#define PRINT_EVERY 50
#define SUN_DECLINATION 10.0 /* degrees */
#define SUN_LONGITUDE 10.0   /* degrees east (-30 + 40) */

/* The grid under the swath: 30'' cells from 41 W to 19 W and from 1.5 N to 1.5 S, heights in
 * metres. */
#define CELL (1.0 / 120.0) /* degrees */
#define WEST (-41.0)
#define NORTH 1.5
#define COLUMNS 2640
#define ROWS 360
#define TILE 16 /* cells a side of the tiles whose height bounds shorten the search */
#define NO_DATA (-32768.0f)

/* The mountain: a cone 3,000 m high, 20 km in radius, under the line 450 km east of the
 * sub-satellite point; the lake: the cells within 3 km of a point on its eastern flank. */
#define PEAK_LON (-25.9)
#define PEAK_LAT (-0.2843)
#define PEAK_M 3000.0
#define RADIUS_KM 20.0
#define LAKE_LON (-25.8)
#define LAKE_LAT (-0.2915)
#define LAKE_KM 3.0
#define PRINT_EVERY_NEAR 3 /* samples, on the mountain */

static const double rad_per_deg = 0.017453292519943295;
static const double km_per_deg = 111.32; /* on the equator, near enough for the scene */

static const char *status_name(int status)
{
    switch (status) {
    case GEONAV_TERRAIN_GROUND: return "ground";
    case GEONAV_TERRAIN_NO_DATA: return "no data";
    case GEONAV_TERRAIN_OCCLUDED: return "occluded";
    case GEONAV_TERRAIN_LIMITS: return "limits";
    case GEONAV_TERRAIN_MISS: return "miss";
    default: return "?";
    }
}

int main(void)
{
    /* The heights at the cell centres, row 0 the northernmost. */
    static float heights[ROWS * COLUMNS];
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            const double lon = WEST + (c + 0.5) * CELL;
            const double lat = NORTH - (r + 0.5) * CELL;
            const double to_peak = hypot(lon - PEAK_LON, lat - PEAK_LAT) * km_per_deg;
            const double to_lake = hypot(lon - LAKE_LON, lat - LAKE_LAT) * km_per_deg;
            float h = (float)(PEAK_M * fmax(0.0, 1.0 - to_peak / RADIUS_KM));
            if (to_lake < LAKE_KM) h = NO_DATA;
            heights[r * COLUMNS + c] = h;
        }
    }
    geonav_grid grid = {{WEST, CELL, 0.0, NORTH, 0.0, -CELL}, COLUMNS, ROWS,
                        GEONAV_GRID_FLOAT32, heights, 1.0, 0.0, 1, NO_DATA};

    /* Once per grid: the checks and the tiles' height bounds (storage the caller owns). */
    float *tile_bounds = malloc(2 * nav_dem_tile_count(&grid, TILE) * sizeof *tile_bounds);
    geonav_dem dem;
    if (tile_bounds == NULL || nav_dem_init(&dem, &grid, NULL, TILE, tile_bounds) != 0) {
        fprintf(stderr, "terrain_scan: the grid was refused\n");
        return 1;
    }

    /* The spacecraft and the Sun, as in geolocate_scan.c. */
    float pos[3], vel[3];
    nav_get_pos(pos, 0.0f, SUB_SATELLITE_LON, HEIGHT);
    nav_get_vel(vel, 0.0f, 1.0f, SUB_SATELLITE_LON, 0.0f);
    for (int k = 0; k < 3; ++k) vel[k] *= SPEED;
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    const double dec = SUN_DECLINATION * rad_per_deg;
    const double slon = SUN_LONGITUDE * rad_per_deg;
    const float sun[3] = {(float)(cos(dec) * cos(slon)), (float)(cos(dec) * sin(slon)),
                          (float)sin(dec)};

    /* The views of the cross-track scanner: (0, sin a, cos a) at scan angle a. */
    static float view[SAMPLES][3];
    for (int i = 0; i < SAMPLES; ++i) {
        const double a = (-HALF_SWATH + 2.0 * HALF_SWATH * i / (SAMPLES - 1)) * rad_per_deg;
        view[i][0] = 0.0f;
        view[i][1] = (float)sin(a);
        view[i][2] = (float)cos(a);
    }

    /* Once per scan line: on the ellipsoid, and on the terrain. */
    static float e_lon[SAMPLES], e_lat[SAMPLES], e_sz[SAMPLES], e_sa[SAMPLES], e_vz[SAMPLES],
        e_va[SAMPLES];
    nav_geolocate_line(sun, pos, vel, angles, (const float(*)[3])view, SAMPLES, e_lon, e_lat, e_sz,
                       e_sa, e_vz, e_va);
    static float lon[SAMPLES], lat[SAMPLES], height[SAMPLES], sz[SAMPLES], sa[SAMPLES],
        vz[SAMPLES], va[SAMPLES];
    static int status[SAMPLES];
    if (nav_terrain_line(&dem, sun, pos, vel, angles, (const float(*)[3])view, SAMPLES, lon, lat,
                         height, sz, sa, vz, va, status) != 0) {
        fprintf(stderr, "terrain_scan: the prepared grid was refused\n");
        return 1;
    }

    printf("Scene: %.0f km above 0.0 N %.1f E, flying north; %d samples over +-%.0f deg; "
           "a %.0f m mountain at %.2f E %.4f N, a lake of no data at %.2f E\n",
           HEIGHT, SUB_SATELLITE_LON, SAMPLES, HALF_SWATH, PEAK_M, PEAK_LON, PEAK_LAT, LAKE_LON);
    printf("%6s %11s %11s %10s %9s %9s %14s %s\n", "sample", "on ellips.", "lon (deg)",
           "lat (deg)", "height m", "moved km", "sensor zenith", "status");
    int counts[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < SAMPLES; ++i) {
        if (status[i] >= 0 && status[i] < 5) ++counts[status[i]];
        const int on_mountain = fabs((double)e_lon[i] - PEAK_LON) * km_per_deg < RADIUS_KM + 5.0;
        if (i % PRINT_EVERY != 0 && i != SAMPLES - 1 && !(on_mountain && i % PRINT_EVERY_NEAR == 0))
            continue;
        /* The move on the ground from the ellipsoid point, km, positive toward the
         * sub-satellite longitude. */
        double moved = (fabs((double)e_lon[i] - SUB_SATELLITE_LON) -
                        fabs((double)lon[i] - SUB_SATELLITE_LON)) * km_per_deg;
        if (fabs(moved) < 0.0005) moved = 0.0; /* no -0.000 */
        printf("%6d %11.5f %11.5f %10.5f %9.1f %9.3f %14.4f %s\n", i, e_lon[i], lon[i], lat[i],
               height[i], moved, vz[i], status_name(status[i]));
    }
    printf("Statuses over the line: %d ground, %d no data, %d occluded, %d limits, %d miss\n",
           counts[0], counts[1], counts[2], counts[3], counts[4]);
    free(tile_bounds);
    return 0;
}
