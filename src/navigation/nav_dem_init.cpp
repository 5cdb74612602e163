// A height source prepared for the terrain routines: the grids checked, the
// bounds of the ground heights over the whole source and over tiles of the
// grid found, and the ground height (geoid included) at a point.
//
// A bound must hold every height the search can meet, so it is taken over
// every cell centre that a bilinear read inside the tile can use (the tile
// and a ring of one cell around it), plus the least and greatest geoid
// value over the same area (each geoid value is again bilinear in its own
// centres).  Bounds are rounded outward to float.
#include <algorithm>
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "navigation/grid_reader.h"
#include "navigation/terrain.h"

namespace {

using geonav::DemReader;
using geonav::kFullTurnDegrees;
using geonav::kHalfTurnDegrees;

// The value of geonav_dem::prepared once a preparing routine has filled it.
constexpr int kPreparedMark = 0x67656f6e;

// Least and greatest stored value, scaled, over rows r0..r1 and columns
// c0..c1 taken one cell wider on each side (wrapped around a grid that
// spans a full turn, clipped otherwise); false when none is data.
bool index_bounds(const geonav_grid &grid, int r0, int r1, int c0, int c1, double *low,
                  double *high)
{
    const bool wraps = geonav::grid_wraps(grid);
    const int row_first = std::max(r0 - 1, 0);
    const int row_last = std::min(r1 + 1, grid.height - 1);
    int col_first = c0 - 1;
    int col_last = c1 + 1;
    if (!wraps || col_last - col_first + 1 > grid.width) {
        col_first = std::max(col_first, 0);
        col_last = std::min(col_last, grid.width - 1);
    }
    double lo = INFINITY;
    double hi = -INFINITY;
    for (int r = row_first; r <= row_last; ++r) {
        for (int k = col_first; k <= col_last; ++k) {
            const int col = ((k % grid.width) + grid.width) % grid.width;
            double v;
            if (geonav::grid_cell(grid, r, col, &v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    if (!(lo <= hi)) {
        return false;
    }
    const double a = lo * grid.scale + grid.offset;
    const double b = hi * grid.scale + grid.offset;
    *low = std::min(a, b);
    *high = std::max(a, b);
    return true;
}

// The geoid's bounds over the area of the height grid's cells r0..r1,
// c0..c1 widened by one cell.
bool geoid_bounds(const geonav_grid &geoid, const geonav_grid &heights, int r0, int r1, int c0,
                  int c1, double *low, double *high)
{
    const double *t = heights.transform;
    const double xa = t[0] + static_cast<double>(c0 - 1) * t[1];
    const double xb = t[0] + static_cast<double>(c1 + 2) * t[1];
    const double ya = t[3] + static_cast<double>(r0 - 1) * t[5];
    const double yb = t[3] + static_cast<double>(r1 + 2) * t[5];
    return geonav::grid_box_bounds(geoid, std::min(xa, xb), std::max(xa, xb), std::min(ya, yb),
                                   std::max(ya, yb), low, high);
}

// The ground bounds of one block of cells, geoid included; false without
// data.
bool block_bounds(const geonav_grid &heights, const geonav_grid *geoid, int r0, int r1, int c0,
                  int c1, double *low, double *high)
{
    double lo, hi;
    if (!index_bounds(heights, r0, r1, c0, c1, &lo, &hi)) {
        return false;
    }
    if (geoid != nullptr) {
        double n_lo, n_hi;
        if (!geoid_bounds(*geoid, heights, r0, r1, c0, c1, &n_lo, &n_hi)) {
            return false;
        }
        lo += n_lo;
        hi += n_hi;
    }
    *low = lo;
    *high = hi;
    return true;
}

// A double rounded to the float at or below it, and at or above it.
float float_below(double x)
{
    const float f = static_cast<float>(x);
    return static_cast<double>(f) > x ? std::nextafter(f, -INFINITY) : f;
}
float float_above(double x)
{
    const float f = static_cast<float>(x);
    return static_cast<double>(f) < x ? std::nextafter(f, INFINITY) : f;
}

// Whether every value of a grid is data.
bool every_value_is_data(const geonav_grid &grid)
{
    for (int r = 0; r < grid.height; ++r) {
        for (int c = 0; c < grid.width; ++c) {
            double v;
            if (!geonav::grid_cell(grid, r, c, &v)) {
                return false;
            }
        }
    }
    return true;
}

void mark_unprepared(geonav_dem *dem) { *dem = geonav_dem{}; }

}  // namespace

bool geonav::ground_height(const geonav_dem &dem, double lon, double lat, double *height)
{
    return DemReader(dem).height(lon, lat, height);
}

// Number of tiles of a grid (the contract is in geonav.h).
size_t nav_dem_tile_count(const geonav_grid *heights, int tile)
{
    if (tile < 1 || nav_grid_check(heights) != 0) {
        return 0;
    }
    const size_t across = (static_cast<size_t>(heights->width) + tile - 1) / tile;
    const size_t down = (static_cast<size_t>(heights->height) + tile - 1) / tile;
    return across * down;
}

// Prepares a height grid (the contract is in geonav.h).
int nav_dem_init(geonav_dem *dem, const geonav_grid *heights, const geonav_grid *geoid, int tile,
                 float *tile_bounds)
{
    mark_unprepared(dem);
    int status = nav_grid_check(heights);
    if (status == 0 && geoid != nullptr) {
        status = nav_grid_check(geoid);
    }
    if (status != 0) {
        return status;
    }
    if (tile < 0 || (tile > 0 && tile_bounds == nullptr)) {
        return GEONAV_TERRAIN_EDEM;
    }

    geonav_dem d{};
    d.heights = heights;
    d.geoid = geoid;
    d.step = std::min(std::fabs(heights->transform[1]), std::fabs(heights->transform[5]));
    double lo = INFINITY;
    double hi = -INFINITY;
    if (tile == 0) {
        block_bounds(*heights, geoid, 0, heights->height - 1, 0, heights->width - 1, &lo, &hi);
    } else {
        d.tile = tile;
        // In long long: width + tile - 1 may pass INT_MAX for a large tile.
        const long long t = tile;
        d.tiles_x = static_cast<int>((static_cast<long long>(heights->width) + t - 1) / t);
        d.tiles_y = static_cast<int>((static_cast<long long>(heights->height) + t - 1) / t);
        for (int ty = 0; ty < d.tiles_y; ++ty) {
            for (int tx = 0; tx < d.tiles_x; ++tx) {
                const int r0 = ty * tile;
                const int c0 = tx * tile;
                const int r1 = r0 + std::min(tile, heights->height - r0) - 1;
                const int c1 = c0 + std::min(tile, heights->width - c0) - 1;
                double t_lo, t_hi;
                float *b = tile_bounds + 2 * (static_cast<size_t>(ty) * d.tiles_x + tx);
                if (block_bounds(*heights, geoid, r0, r1, c0, c1, &t_lo, &t_hi)) {
                    b[0] = float_below(t_lo);
                    b[1] = float_above(t_hi);
                    lo = std::min(lo, static_cast<double>(b[0]));
                    hi = std::max(hi, static_cast<double>(b[1]));
                } else {
                    b[0] = INFINITY;
                    b[1] = -INFINITY;
                }
            }
        }
        d.tile_bounds = tile_bounds;
    }
    // A grid without any data: bounds of 0, so that every sample finds no
    // data where it meets the ellipsoid.
    if (!(lo <= hi)) {
        lo = 0.0;
        hi = 0.0;
    }
    d.min_height = lo;
    d.max_height = hi;
    d.complete = geoid == nullptr && every_value_is_data(*heights) ? 1 : 0;
    d.prepared = kPreparedMark;
    *dem = d;
    return 0;
}

// Prepares a height function (the contract is in geonav.h).
int nav_dem_init_function(geonav_dem *dem, geonav_height_fn height_fn, void *context,
                          const geonav_grid *geoid, double min_height, double max_height,
                          double step)
{
    mark_unprepared(dem);
    if (height_fn == nullptr || !std::isfinite(min_height) || !std::isfinite(max_height) ||
        min_height > max_height) {
        return GEONAV_TERRAIN_EDEM;
    }
    if (!std::isfinite(step) || !(step > 0.0)) {
        return GEONAV_TERRAIN_ESTEP;
    }
    double n_lo = 0.0;
    double n_hi = 0.0;
    if (geoid != nullptr) {
        const int status = nav_grid_check(geoid);
        if (status != 0) {
            return status;
        }
        if (!index_bounds(*geoid, 0, geoid->height - 1, 0, geoid->width - 1, &n_lo, &n_hi)) {
            n_lo = 0.0;
            n_hi = 0.0;
        }
    }
    geonav_dem d{};
    d.height_fn = height_fn;
    d.context = context;
    d.geoid = geoid;
    d.step = step;
    d.min_height = min_height + n_lo;
    d.max_height = max_height + n_hi;
    d.prepared = kPreparedMark;
    *dem = d;
    return 0;
}

// Ground height of a prepared source (the contract is in geonav.h).
int nav_dem_height(const geonav_dem *dem, double lon, double lat, double *height)
{
    if (dem == nullptr || dem->prepared != kPreparedMark) {
        return 0;
    }
    return geonav::ground_height(*dem, lon, lat, height) ? 1 : 0;
}

// Whether a source was prepared by nav_dem_init or nav_dem_init_function.
bool geonav::dem_prepared(const geonav_dem *dem)
{
    return dem != nullptr && dem->prepared == kPreparedMark &&
           (dem->heights != nullptr || dem->height_fn != nullptr) &&
           dem->min_height <= dem->max_height;
}
