// A caller's regular longitude/latitude grid: the check that it can be read,
// its bilinear value at a point (through GridReader, grid_reader.h), and the
// bounds of its values over an area.
//
// Cell (r, c) has its centre at transform[0] + (c + 0.5) transform[1],
// transform[3] + (r + 0.5) transform[5]: the area convention of GDAL's
// geotransform.  All work is in double.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "constants.h"
#include "geonav.h"
#include "navigation/grid_reader.h"
#include "navigation/terrain.h"

namespace {

using geonav::GridReader;
using geonav::kFullTurnDegrees;

// Relative tolerance on the span of a grid's columns for a full turn.
constexpr double kWrapTolerance = 1e-9;

}  // namespace

double geonav::longitude_shift(const geonav_grid &grid, double lon)
{
    return GridReader(grid).longitude_shift(lon);
}

bool geonav::grid_wraps(const geonav_grid &grid)
{
    const double span = std::fabs(static_cast<double>(grid.width) * grid.transform[1]);
    return std::fabs(span - kFullTurnDegrees) <= kWrapTolerance * kFullTurnDegrees;
}

bool geonav::grid_covers(const geonav_grid &grid, double lon, double lat)
{
    return GridReader(grid).covers(lon, lat);
}

// Whether a grid can be read (the contract is in geonav.h).
int nav_grid_check(const geonav_grid *grid)
{
    if (grid == nullptr || grid->values == nullptr || grid->width < 1 || grid->height < 1 ||
        (grid->type != GEONAV_GRID_FLOAT32 && grid->type != GEONAV_GRID_INT16)) {
        return GEONAV_TERRAIN_EGRID;
    }
    const double *t = grid->transform;
    if (!std::isfinite(t[0]) || !std::isfinite(t[3]) || !std::isfinite(t[1]) ||
        !std::isfinite(t[5]) || t[1] == 0.0 || t[5] == 0.0 || t[2] != 0.0 || t[4] != 0.0) {
        return GEONAV_TERRAIN_ESTEP;
    }
    if (!std::isfinite(grid->scale) || !std::isfinite(grid->offset)) {
        return GEONAV_TERRAIN_EGRID;
    }
    return 0;
}

// Bilinear value of a grid at a point (the contract is in geonav.h).
int nav_grid_value(const geonav_grid *grid, double lon, double lat, double *value)
{
    return geonav::grid_read(*grid, lon, lat, value) ? 1 : 0;
}

bool geonav::grid_read(const geonav_grid &grid, double lon, double lat, double *value)
{
    return GridReader(grid).read(lon, lat, value);
}

bool geonav::grid_box_bounds(const geonav_grid &grid, double lon0, double lon1, double lat0,
                             double lat1, double *low, double *high)
{
    // Rows: the centres a read in the box can use, the two on either side
    // of each point (as nav_grid_value takes them).
    const double ra = (lat0 - grid.transform[3]) / grid.transform[5] - 0.5;
    const double rb = (lat1 - grid.transform[3]) / grid.transform[5] - 0.5;
    const int row_first = std::max(static_cast<int>(std::floor(std::min(ra, rb))), 0);
    const int row_last =
        std::min(static_cast<int>(std::floor(std::max(ra, rb))) + 1, grid.height - 1);

    // Columns, the box moved by whole turns next to the grid.
    const bool wraps = grid_wraps(grid);
    const double shift = longitude_shift(grid, 0.5 * (lon0 + lon1));
    const double west = lon0 + shift;
    const double east = lon1 + shift;
    const double ca = (west - grid.transform[0]) / grid.transform[1] - 0.5;
    const double cb = (east - grid.transform[0]) / grid.transform[1] - 0.5;
    int col_first = static_cast<int>(std::floor(std::min(ca, cb)));
    int col_last = static_cast<int>(std::floor(std::max(ca, cb))) + 1;
    if (wraps) {
        if (col_last - col_first + 1 > grid.width) {
            col_first = 0;
            col_last = grid.width - 1;
        }
    } else {
        col_first = std::max(col_first, 0);
        col_last = std::min(col_last, grid.width - 1);
    }

    double lo = INFINITY;
    double hi = -INFINITY;
    for (int r = row_first; r <= row_last; ++r) {
        for (int k = col_first; k <= col_last; ++k) {
            int col = k;
            if (wraps) {
                col = ((k % grid.width) + grid.width) % grid.width;
            }
            double v;
            if (grid_cell(grid, r, col, &v)) {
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
