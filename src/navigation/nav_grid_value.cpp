// A caller's regular longitude/latitude grid: the check that it can be read,
// its bilinear value at a point, and the bounds of its values over an area.
//
// Cell (r, c) has its centre at transform[0] + (c + 0.5) transform[1],
// transform[3] + (r + 0.5) transform[5]: the area convention of GDAL's
// geotransform.  Values are read at the centres; within half a cell of the
// edge the edge centres are held, beyond it there is no data.  All work is
// in double.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "constants.h"
#include "geonav.h"
#include "navigation/terrain.h"

namespace {

using geonav::kFullTurnDegrees;

// Relative tolerance on the span of a grid's columns for a full turn.
constexpr double kWrapTolerance = 1e-9;

// The west edge of a grid, whichever the sign of its column step.
double west_edge(const geonav_grid &grid)
{
    const double x0 = grid.transform[0];
    const double x1 = x0 + static_cast<double>(grid.width) * grid.transform[1];
    return std::min(x0, x1);
}

// Fractional column of a longitude (centres at integers); false outside a
// grid that does not wrap.  A wrapping grid gives a column in [0, width).
bool fractional_column(const geonav_grid &grid, double lon, double *column)
{
    const double x = lon + geonav::longitude_shift(grid, lon);
    double c = (x - grid.transform[0]) / grid.transform[1] - 0.5;
    const double width = static_cast<double>(grid.width);
    if (geonav::grid_wraps(grid)) {
        c = std::fmod(c, width);
        if (c < 0.0) {
            c += width;
        }
        *column = c;
        return true;
    }
    if (!(c >= -0.5 && c <= width - 0.5)) {
        return false;
    }
    *column = std::min(std::max(c, 0.0), width - 1.0);
    return true;
}

// Fractional row of a latitude, clamped to the centres within the edge;
// false beyond the edge.
bool fractional_row(const geonav_grid &grid, double lat, double *row)
{
    const double r = (lat - grid.transform[3]) / grid.transform[5] - 0.5;
    const double height = static_cast<double>(grid.height);
    if (!(r >= -0.5 && r <= height - 0.5)) {
        return false;
    }
    *row = std::min(std::max(r, 0.0), height - 1.0);
    return true;
}

}  // namespace

double geonav::longitude_shift(const geonav_grid &grid, double lon)
{
    const double span = std::fabs(static_cast<double>(grid.width) * grid.transform[1]);
    const double centre = west_edge(grid) + 0.5 * span;
    const double off = centre - lon;
    if (off >= -0.5 * kFullTurnDegrees && off < 0.5 * kFullTurnDegrees) {
        return 0.0;  // the usual case, without the division
    }
    return kFullTurnDegrees * std::round(off / kFullTurnDegrees);
}

bool geonav::grid_wraps(const geonav_grid &grid)
{
    const double span = std::fabs(static_cast<double>(grid.width) * grid.transform[1]);
    return std::fabs(span - kFullTurnDegrees) <= kWrapTolerance * kFullTurnDegrees;
}

bool geonav::grid_covers(const geonav_grid &grid, double lon, double lat)
{
    double c;
    double r;
    return std::isfinite(lon) && std::isfinite(lat) && fractional_column(grid, lon, &c) &&
           fractional_row(grid, lat, &r);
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

// Along the row first at both rows, then between the rows; the scale and
// offset are applied to the interpolated stored value.
bool geonav::grid_read(const geonav_grid &g, double lon, double lat, double *value)
{
    const geonav_grid *grid = &g;
    if (!std::isfinite(lon) || !std::isfinite(lat)) {
        return false;
    }
    double c;
    double r;
    if (!fractional_column(*grid, lon, &c) || !fractional_row(*grid, lat, &r)) {
        return false;
    }
    const bool wraps = geonav::grid_wraps(*grid);
    int c0 = static_cast<int>(std::floor(c));
    int r0 = static_cast<int>(std::floor(r));
    if (!wraps && c0 > grid->width - 2) {
        c0 = std::max(grid->width - 2, 0);
    }
    if (r0 > grid->height - 2) {
        r0 = std::max(grid->height - 2, 0);
    }
    const int c1 = wraps ? (c0 + 1) % grid->width : std::min(c0 + 1, grid->width - 1);
    const int r1 = std::min(r0 + 1, grid->height - 1);
    const double wc = c - static_cast<double>(c0);
    const double wr = r - static_cast<double>(r0);

    // A centre whose weight is zero (on a row or column of centres, or held
    // at the edge) is not read: its lack of data does not matter.
    double v00 = 0.0, v01 = 0.0, v10 = 0.0, v11 = 0.0;
    const bool left = wc<1.0, right = wc> 0.0, upper = wr<1.0, lower = wr> 0.0;
    if ((left && upper && !geonav::grid_cell(*grid, r0, c0, &v00)) ||
        (right && upper && !geonav::grid_cell(*grid, r0, c1, &v01)) ||
        (left && lower && !geonav::grid_cell(*grid, r1, c0, &v10)) ||
        (right && lower && !geonav::grid_cell(*grid, r1, c1, &v11))) {
        return false;
    }
    const double first = v00 + (v01 - v00) * wc;
    const double second = v10 + (v11 - v10) * wc;
    const double stored = first + (second - first) * wr;
    *value = stored * grid->scale + grid->offset;
    return true;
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
