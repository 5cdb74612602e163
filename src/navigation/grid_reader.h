// Internal: the bilinear reader of a height grid with its per-grid constants
// worked out once (the span and middle of the columns, whether they wrap),
// and the ground height of a prepared source read through it.  nav_grid_value
// and the terrain search both read through these, so that they give the same
// values to the bit.
//
// Cell (r, c) has its centre at transform[0] + (c + 0.5) transform[1],
// transform[3] + (r + 0.5) transform[5]: the area convention of GDAL's
// geotransform.  Values are read at the centres; within half a cell of the
// edge the edge centres are held, beyond it there is no data.  All in double.
#ifndef GEONAV_NAVIGATION_GRID_READER_H
#define GEONAV_NAVIGATION_GRID_READER_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "constants.h"
#include "geonav.h"
#include "navigation/terrain.h"

namespace geonav {

class GridReader {
public:
    explicit GridReader(const geonav_grid &grid)
        : grid_(grid),
          wraps_(grid_wraps(grid)),
          width_(static_cast<double>(grid.width)),
          height_(static_cast<double>(grid.height))
    {
        const double x0 = grid.transform[0];
        const double x1 = x0 + width_ * grid.transform[1];
        const double span = std::fabs(width_ * grid.transform[1]);
        centre_ = std::min(x0, x1) + 0.5 * span;
    }

    bool wraps() const { return wraps_; }
    const geonav_grid &grid() const { return grid_; }

    // The whole number of turns, degrees, that brings a longitude nearest
    // the middle of the grid's columns.
    double longitude_shift(double lon) const
    {
        const double off = centre_ - lon;
        if (off >= -0.5 * kFullTurnDegrees && off < 0.5 * kFullTurnDegrees) {
            return 0.0;  // the usual case, without the division
        }
        return kFullTurnDegrees * std::round(off / kFullTurnDegrees);
    }

    // Fractional column of a longitude (centres at integers); false outside
    // a grid that does not wrap.  A wrapping grid gives a column in
    // [0, width).
    bool column(double lon, double *column) const
    {
        const double x = lon + longitude_shift(lon);
        double c = (x - grid_.transform[0]) / grid_.transform[1] - 0.5;
        if (wraps_) {
            c = std::fmod(c, width_);
            if (c < 0.0) {
                c += width_;
            }
            *column = c;
            return true;
        }
        if (!(c >= -0.5 && c <= width_ - 0.5)) {
            return false;
        }
        *column = std::min(std::max(c, 0.0), width_ - 1.0);
        return true;
    }

    // Fractional row of a latitude, clamped to the centres within the edge;
    // false beyond the edge.
    bool row(double lat, double *row) const
    {
        const double r = (lat - grid_.transform[3]) / grid_.transform[5] - 0.5;
        if (!(r >= -0.5 && r <= height_ - 0.5)) {
            return false;
        }
        *row = std::min(std::max(r, 0.0), height_ - 1.0);
        return true;
    }

    // Whether a point lies on the grid (within its edge; a wrapping grid
    // covers every longitude).
    bool covers(double lon, double lat) const
    {
        double c;
        double r;
        return std::isfinite(lon) && std::isfinite(lat) && column(lon, &c) && row(lat, &r);
    }

    // The bilinear value at lon, lat (degrees), metres: along the row first
    // at both rows, then between the rows, the scale and offset applied to
    // the interpolated stored value.  False without data.
    bool read(double lon, double lat, double *value) const
    {
        if (!std::isfinite(lon) || !std::isfinite(lat)) {
            return false;
        }
        double c;
        double r;
        if (!column(lon, &c) || !row(lat, &r)) {
            return false;
        }
        const int width = grid_.width;
        const int height = grid_.height;
        int c0 = static_cast<int>(std::floor(c));
        int r0 = static_cast<int>(std::floor(r));
        if (!wraps_ && c0 > width - 2) {
            c0 = std::max(width - 2, 0);
        }
        if (r0 > height - 2) {
            r0 = std::max(height - 2, 0);
        }
        const int c1 = wraps_ ? (c0 + 1) % width : std::min(c0 + 1, width - 1);
        const int r1 = std::min(r0 + 1, height - 1);
        const double wc = c - static_cast<double>(c0);
        const double wr = r - static_cast<double>(r0);

        // A centre whose weight is zero (on a row or column of centres, or
        // held at the edge) is not read: its lack of data does not matter.
        double v00 = 0.0, v01 = 0.0, v10 = 0.0, v11 = 0.0;
        const bool left = wc < 1.0;
        const bool right = wc > 0.0;
        const bool upper = wr < 1.0;
        const bool lower = wr > 0.0;
        if ((left && upper && !grid_cell(grid_, r0, c0, &v00)) ||
            (right && upper && !grid_cell(grid_, r0, c1, &v01)) ||
            (left && lower && !grid_cell(grid_, r1, c0, &v10)) ||
            (right && lower && !grid_cell(grid_, r1, c1, &v11))) {
            return false;
        }
        const double first = v00 + (v01 - v00) * wc;
        const double second = v10 + (v11 - v10) * wc;
        const double stored = first + (second - first) * wr;
        *value = stored * grid_.scale + grid_.offset;
        return true;
    }

private:
    const geonav_grid &grid_;
    bool wraps_;
    double width_, height_;
    double centre_ = 0.0;
};

// The ground height of a prepared source, metres above the ellipsoid, geoid
// included, with the readers of its grids set up once.
class DemReader {
public:
    explicit DemReader(const geonav_dem &dem)
        : dem_(dem),
          heights_(dem.heights != nullptr ? *dem.heights : kNoGrid),
          geoid_(dem.geoid != nullptr ? *dem.geoid : kNoGrid)
    {}

    const geonav_dem &source() const { return dem_; }
    const GridReader &heights() const { return heights_; }
    const GridReader &geoid() const { return geoid_; }

    // Ground height at lon, lat (degrees); false without data.
    bool height(double lon, double lat, double *height) const
    {
        double h;
        if (dem_.heights != nullptr) {
            if (!heights_.read(lon, lat, &h)) {
                return false;
            }
        } else {
            double lon_half = std::fmod(lon + kHalfTurnDegrees, kFullTurnDegrees);
            if (lon_half < 0.0) {
                lon_half += kFullTurnDegrees;
            }
            if (!dem_.height_fn(dem_.context, lon_half - kHalfTurnDegrees, lat, &h) ||
                !std::isfinite(h)) {
                return false;
            }
        }
        if (dem_.geoid != nullptr) {
            double n;
            if (!geoid_.read(lon, lat, &n)) {
                return false;
            }
            h += n;
        }
        *height = h;
        return true;
    }

private:
    // Stands in for a grid the source does not have (never read).
    static constexpr geonav_grid kNoGrid = {{0.0, 1.0, 0.0, 0.0, 0.0, 1.0}, 1, 1, 0, nullptr,
                                            1.0, 0.0, 0, 0.0};
    const geonav_dem &dem_;
    GridReader heights_;
    GridReader geoid_;
};

}  // namespace geonav

#endif
