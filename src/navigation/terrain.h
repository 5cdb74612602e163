// Internal: the pieces the terrain routines share, the geodetic coordinates
// of an Earth-fixed point off the ellipsoid, the ground height of a prepared
// source and the bounds of a grid's values over an area.
#ifndef GEONAV_NAVIGATION_TERRAIN_H
#define GEONAV_NAVIGATION_TERRAIN_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "geonav.h"

namespace geonav {

// atan2(y, x), radians, within a few units in the last place, without the
// library call's switch of the rounding mode (which costs more than the
// arithmetic): the ratio of the smaller side to the larger reduced to
// |u| <= 1/16 about the nearest eighth (atan r = atan c + atan((r - c) /
// (1 + r c))), whose arc tangent is its odd series to u^13 (the next term
// is under 1e-18 of it), then placed in its octant.  Zeros, infinities and
// NaN go to the library call.
inline double quick_atan2(double y, double x)
{
    // atan(k / 8), k = 0..8.
    static constexpr double kAtanEighths[9] = {0.0,
                                               0.12435499454676144,
                                               0.24497866312686414,
                                               0.35877067027057225,
                                               0.4636476090008061,
                                               0.5585993153435624,
                                               0.6435011087932844,
                                               0.7188299996216245,
                                               0.7853981633974483};
    constexpr double kHalfPi = 1.5707963267948966;
    constexpr double kPiHere = 3.141592653589793;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool steep = ay > ax;
    const double num = steep ? ax : ay;
    const double den = steep ? ay : ax;
    if (!(ax < INFINITY) || !(ay < INFINITY) || !(den > 0.0)) {
        return std::atan2(y, x);
    }
    const int k = static_cast<int>(num / den * 8.0 + 0.5);
    const double c = static_cast<double>(k) * 0.125;
    const double u = (num - c * den) / (den + c * num);
    const double u2 = u * u;
    const double series =
        u * (1.0 - u2 * (1.0 / 3.0 -
                         u2 * (1.0 / 5.0 -
                               u2 * (1.0 / 7.0 -
                                     u2 * (1.0 / 9.0 - u2 * (1.0 / 11.0 - u2 * (1.0 / 13.0)))))));
    double a = kAtanEighths[k] + series;
    if (steep) {
        a = kHalfPi - a;
    }
    if (x < 0.0) {
        a = kPiHere - a;
    }
    return y < 0.0 ? -a : a;
}

// Geodetic coordinates of an Earth-fixed point.
struct Geodetic {
    double lat, lon;  // radians
    double height;    // km above the ellipsoid, along its normal
    double up[3];     // unit ellipsoid normal through the point
};

// Geodetic latitude, longitude and height of an Earth-fixed point, km, by
// Bowring's method iterated twice: exact to far below a millimetre for
// heights within tens of km of the ellipsoid.
Geodetic geodetic_from_earth_fixed(const double point[3]);

// The same with one step of Bowring's method and the arc tangents of
// quick_atan2: the latitude within 2e-13 radian (a micrometre) for heights
// from -1 to 12 km, the longitude within 1e-15 radian of
// geodetic_from_earth_fixed's.
Geodetic geodetic_quick(const double point[3]);

// The same for a point near `ref` (a result of geodetic_from_earth_fixed):
// latitude and longitude as ref's plus their differences from it, which take
// no arc tangent while under 0.01 radian.  The rest as
// geodetic_from_earth_fixed, within 1e-15 radian of it.
Geodetic geodetic_near(const double point[3], const Geodetic &ref);

// Ground height of a prepared source at lon, lat (degrees), metres above the
// ellipsoid, geoid included; false without data.
bool ground_height(const geonav_dem &dem, double lon, double lat, double *height);

// Least and greatest value (metres, scale and offset applied) of every cell
// centre that a bilinear read anywhere in the box lon0..lon1, lat0..lat1
// (degrees, lon0 <= lon1, lat0 <= lat1) can use; false when none of them has
// data.  The read is a weighted mean of those centres, so it lies within.  Longitudes may exceed the grid's span: a wrapping grid is read
// around, another one clipped.
bool grid_box_bounds(const geonav_grid &grid, double lon0, double lon1, double lat0, double lat1,
                     double *low, double *high);

// The whole number of turns, degrees, that brings a longitude nearest the
// middle of a grid's columns.
double longitude_shift(const geonav_grid &grid, double lon);

// Whether a point lies on a grid (within its edge; a wrapping grid covers
// every longitude).
bool grid_covers(const geonav_grid &grid, double lon, double lat);

// Whether the columns of a grid span a full turn of longitude.
bool grid_wraps(const geonav_grid &grid);

// A stored value of a grid, widened, and whether it is data (neither the
// no-data value nor NaN).
inline bool grid_cell(const geonav_grid &grid, int row, int col, double *value)
{
    const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.width) +
                              static_cast<std::size_t>(col);
    double v;
    if (grid.type == GEONAV_GRID_INT16) {
        v = static_cast<double>(static_cast<const std::int16_t *>(grid.values)[index]);
    } else {
        v = static_cast<double>(static_cast<const float *>(grid.values)[index]);
    }
    if (!std::isfinite(v) || (grid.has_nodata && v == grid.nodata)) {
        return false;
    }
    *value = v;
    return true;
}

// The bilinear read of nav_grid_value, for the library's own callers.
bool grid_read(const geonav_grid &grid, double lon, double lat, double *value);

// nav_terrain_geonav, adding to *tests the number of times the search
// compared the line with the ground (a grid patch passed or solved, a point
// read), for the benchmark's count per sample.
int terrain_geonav_counted(const geonav_dem *dem, const float sun[3], const float pos[3],
                           const float view[3], const float coef[10], float *const orient_mat[3],
                           float *lon, float *lat, float *height, float *solar_zenith,
                           float *solar_azimuth, float *sensor_zenith, float *sensor_azimuth,
                           long *tests);

// nav_terrain_geonav for the n samples of a scan line whose nav_gd_orient
// gave orient_mat and coef (dem prepared), status[k] its answer: the same
// bits sample by sample, with the source's reader set up once for the line.
void terrain_samples(const geonav_dem &dem, const float sun[3], const float pos[3],
                     const float view[][3], int n, const float coef[10],
                     float *const orient_mat[3], float lon[], float lat[], float height[],
                     float solar_zenith[], float solar_azimuth[], float sensor_zenith[],
                     float sensor_azimuth[], int status[]);

// Whether a source was prepared by nav_dem_init or nav_dem_init_function
// (and so can be searched).
bool dem_prepared(const geonav_dem *dem);

}  // namespace geonav

#endif
