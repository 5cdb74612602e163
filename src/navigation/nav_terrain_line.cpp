// Terrain-corrected geolocation of a whole scan line in one call.
#include <algorithm>
#include <cmath>
#include <limits>

#include "constants.h"

#include "geonav.h"
#include "navigation/grid_reader.h"
#include "navigation/terrain.h"

namespace {

typedef double Doubles __attribute__((vector_size(16)));
typedef long long Mask __attribute__((vector_size(16)));

// nav_view_meets_earth for two views at a time, one a lane, with the same
// operations on the same operands in the same order up to the discriminant
// (sight_quadratic's sums left to right).  The routine's far root
// (-beta + sqrt(delta)) / (alpha + alpha) then needs neither the root nor the
// division where beta < 0: with delta >= 0 the numerator is at least -beta
// (a sum of non-negative terms rounds to no less than either), so with
// -beta >= 1e-200 and 0 < alpha + alpha <= 1e100 the quotient is at least
// 1e-300 (or +inf) and the view meets the Earth.  A lane where that does not
// follow (the Earth behind the sensor, a miss, a zero or NaN view) is left to
// the routine itself.  The coefficients are widened once for the line.
class SightTest {
public:
    explicit SightTest(const float coef[10]) : coef_(coef)
    {
        for (int i = 0; i < 10; ++i) {
            const double c = static_cast<double>(coef[i]);
            c_[i] = Doubles{c, c};
        }
    }
    // Whether each of the views a and b meets the Earth.
    void meets(const float *a, const float *b, bool *meets_a, bool *meets_b) const
    {
        const Doubles *c = c_;
        const Doubles u0 = {static_cast<double>(a[0]), static_cast<double>(b[0])};
        const Doubles u1 = {static_cast<double>(a[1]), static_cast<double>(b[1])};
        const Doubles u2 = {static_cast<double>(a[2]), static_cast<double>(b[2])};
        const Doubles alpha = c[0] * u0 * u0 + c[1] * u1 * u1 + c[2] * u2 * u2 + c[3] * u0 * u1 +
                              c[4] * u0 * u2 + c[5] * u1 * u2;
        const Doubles beta = c[6] * u0 + c[7] * u1 + c[8] * u2;
        const Doubles factor = {geonav::kDiscriminantFactor, geonav::kDiscriminantFactor};
        const Doubles delta = beta * beta - (c[9] * factor) * alpha;
        const Doubles zero = {0.0, 0.0};
        const Doubles least = {-1e-200, -1e-200};
        const Doubles most = {5e99, 5e99};
        const Mask sure = (delta >= zero) & (beta <= least) & (alpha > zero) & (alpha <= most);
        *meets_a = sure[0] != 0 || nav_view_meets_earth(coef_, a) != 0;
        *meets_b = sure[1] != 0 || nav_view_meets_earth(coef_, b) != 0;
    }

private:
    const float *coef_;
    Doubles c_[10];
};

// A box of longitudes and latitudes (degrees) inside which every point lies
// on a grid by GridReader::covers, kept a hundredth of a cell inside the
// grid's edge so that no rounding of the reader's column and row can take a
// point of the box off it, and within 179 degrees of the middle of the
// columns so that the reader adds no turn.  Points outside it (NaN
// included) are left to the reader.  Empty for a grid too fine for the
// margin to outweigh the rounding of its coordinates.
struct SureCover {
    double west = 1.0, east = 0.0, south = 1.0, north = 0.0;
    explicit SureCover(const geonav::GridReader &reader)
    {
        const geonav_grid &grid = reader.grid();
        const double margin = 0.01;
        const double width = static_cast<double>(grid.width);
        const double height = static_cast<double>(grid.height);
        const double *t = grid.transform;
        // Rounding of the coordinates in the reader stays far below the
        // margin while the grid's far corner is within 1e9 cells of 0.
        const auto fine_enough = [](double origin, double step, double cells) {
            const double size = std::fabs(step);
            return size > 0.0 && std::isfinite(origin) && std::isfinite(step) &&
                   std::fabs(origin) + cells * size <= 1e9 * size;
        };
        if (!fine_enough(t[3], t[5], height) ||
            (!reader.wraps() && !fine_enough(t[0], t[1], width))) {
            return;
        }
        const double r0 = t[3] + margin * t[5];
        const double r1 = t[3] + (height - margin) * t[5];
        south = std::min(r0, r1);
        north = std::max(r0, r1);
        if (reader.wraps()) {
            west = -std::numeric_limits<double>::max();
            east = std::numeric_limits<double>::max();
            return;
        }
        const double c0 = t[0] + margin * t[1];
        const double c1 = t[0] + (width - margin) * t[1];
        const double middle = std::min(t[0], t[0] + width * t[1]) + 0.5 * width * std::fabs(t[1]);
        west = std::max(std::min(c0, c1), middle - 179.0);
        east = std::min(std::max(c0, c1), middle + 179.0);
    }
    bool holds(double lon, double lat) const
    {
        return lon >= west && lon <= east && lat >= south && lat <= north;
    }
};

// A source of height 0 wherever it has data (the sea): the line call's
// outputs, then per sample whether the line meets the Earth and whether
// there is data where it does.  The grid's reader is set up once for the
// line; the views are tested two at a time.
void zero_ground_line(const geonav_dem &dem, const float sun[3], const float pos[3],
                      const float vel[3], const float angles[3], const float view[][3], int n,
                      const float coef[10], float lon[], float lat[], float height[],
                      float solar_zenith[], float solar_azimuth[], float sensor_zenith[],
                      float sensor_azimuth[], int status[])
{
    nav_geolocate_line(sun, pos, vel, angles, view, n, lon, lat, solar_zenith, solar_azimuth,
                       sensor_zenith, sensor_azimuth);
    if (coef[9] < 0.0f) {
        // The spacecraft inside the ellipsoid: every sample a miss.
        for (int k = 0; k < n; ++k) {
            height[k] = std::numeric_limits<float>::quiet_NaN();
            status[k] = GEONAV_TERRAIN_MISS;
        }
        return;
    }
    const geonav::DemReader reader(dem);
    const SureCover sure(reader.heights());
    const SightTest sight(coef);
    const auto place = [&](int k, bool meets) __attribute__((always_inline))
    {
        if (!meets) {
            height[k] = std::numeric_limits<float>::quiet_NaN();
            status[k] = GEONAV_TERRAIN_MISS;
            return;
        }
        height[k] = 0.0f;
        const double x = static_cast<double>(lon[k]);
        const double y = static_cast<double>(lat[k]);
        bool data;
        if (dem.complete) {
            data = sure.holds(x, y) || reader.heights().covers(x, y);
        } else {
            double ground;
            data = reader.height(x, y, &ground);
        }
        status[k] = data ? GEONAV_TERRAIN_GROUND : GEONAV_TERRAIN_NO_DATA;
    };
    int k = 0;
    for (; k + 1 < n; k += 2) {
        bool first;
        bool second;
        sight.meets(view[k], view[k + 1], &first, &second);
        place(k, first);
        place(k + 1, second);
    }
    if (k < n) {
        place(k, nav_view_meets_earth(coef, view[k]) != 0);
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
        zero_ground_line(*dem, sun, pos, vel, angles, view, n, coef, lon, lat, height, solar_zenith,
                         solar_azimuth, sensor_zenith, sensor_azimuth, status);
        return 0;
    }
    geonav::terrain_samples(*dem, sun, pos, view, n, coef, orient_mat, lon, lat, height,
                            solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth, status);
    return 0;
}
