// Terrain-corrected geolocation of the benchmark granule (2030 lines of 1354
// samples) beside the ellipsoid line call in the same run, on one core:
//   - over the sea: a 30'' grid of height 0 over the whole swath;
//   - over mountains: a synthetic relief of 0 to 4 km at 30'' over the same
//     area, with tile bounds of 16 cells.
// Prints the time per sample of each and the ratio to the line call (the
// median of five passes), and the share of each terrain status.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geonav.h"
#include "scenario.h"

namespace {

using geonav_bench::granule;

constexpr double kPi = 3.141592653589793;
constexpr double kCell = 1.0 / 120.0;  // 30 arcseconds, degrees
constexpr int kPasses = 5;
constexpr int kTile = 16;

struct Outputs {
    std::vector<float> lon, lat, height, sz, sa, vz, va;
    std::vector<int> status;
    explicit Outputs(std::size_t n)
        : lon(n), lat(n), height(n), sz(n), sa(n), vz(n), va(n), status(n)
    {}
};

// Seconds of one pass over the granule, by the line call or the terrain call.
double pass(const geonav_dem *dem, const std::array<float, 3> &sun, Outputs &o)
{
    const auto &g = granule();
    const int n = geonav_bench::kSamplesPerLine;
    const auto *views = reinterpret_cast<const float(*)[3]>(g.views.data());
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        const auto &st = g.lines[i];
        const std::size_t at = i * static_cast<std::size_t>(n);
        if (dem == nullptr) {
            nav_geolocate_line(sun.data(), st.pos, st.vel, st.angles, views, n, &o.lon[at],
                               &o.lat[at], &o.sz[at], &o.sa[at], &o.vz[at], &o.va[at]);
        } else {
            nav_terrain_line(dem, sun.data(), st.pos, st.vel, st.angles, views, n, &o.lon[at],
                             &o.lat[at], &o.height[at], &o.sz[at], &o.sa[at], &o.vz[at], &o.va[at],
                             &o.status[at]);
        }
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The relief: two scales of ridges and basins, clipped to 0..4000 m.
float relief(double lon, double lat)
{
    const double broad = std::sin(2.0 * kPi * lon / 0.6) * std::sin(2.0 * kPi * lat / 0.5);
    const double fine = std::sin(2.0 * kPi * lon / 0.07) * std::cos(2.0 * kPi * lat / 0.09);
    const double h = 2000.0 + 1500.0 * broad + 700.0 * fine;
    return static_cast<float>(std::min(4000.0, std::max(0.0, h)));
}

}  // namespace

int main(int argc, char **argv)
{
    // An argument "sea" or "mountains" runs that case alone.
    const char *only = argc > 1 ? argv[1] : nullptr;
    const auto &g = granule();
    const std::size_t samples = g.lines.size() * geonav_bench::kSamplesPerLine;
    const std::array<float, 3> sun = geonav_bench::bench_line_sun();
    Outputs ellipsoid(samples);
    pass(nullptr, sun, ellipsoid);

    // The swath's extent, and a 30'' grid over it with a margin.
    double west = 180, east = -180, south = 90, north = -90;
    for (std::size_t k = 0; k < samples; ++k) {
        west = std::min(west, double(ellipsoid.lon[k]));
        east = std::max(east, double(ellipsoid.lon[k]));
        south = std::min(south, double(ellipsoid.lat[k]));
        north = std::max(north, double(ellipsoid.lat[k]));
    }
    west = std::floor(west) - 1;
    east = std::ceil(east) + 1;
    south = std::floor(south) - 1;
    north = std::ceil(north) + 1;
    const int width = static_cast<int>(std::lround((east - west) / kCell));
    const int height = static_cast<int>(std::lround((north - south) / kCell));
    std::printf("granule: %zu samples, swath %.0f..%.0f E, %.0f..%.0f N; grid %d x %d at 30''\n",
                samples, west, east, south, north, width, height);

    std::vector<float> zeros(static_cast<std::size_t>(width) * height, 0.0f);
    std::vector<float> mountains(zeros.size());
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            mountains[static_cast<std::size_t>(r) * width + c] =
                relief(west + (c + 0.5) * kCell, north - (r + 0.5) * kCell);
        }
    }
    geonav_grid grid{};
    const double transform[6] = {west, kCell, 0.0, north, 0.0, -kCell};
    std::copy(transform, transform + 6, grid.transform);
    grid.width = width;
    grid.height = height;
    grid.type = GEONAV_GRID_FLOAT32;
    grid.scale = 1.0;
    grid.values = zeros.data();
    std::vector<float> bounds(2 * nav_dem_tile_count(&grid, kTile));

    struct Case {
        const char *name;
        const std::vector<float> *values;
    };
    const Case cases[] = {{"sea", &zeros}, {"mountains", &mountains}};
    for (const Case &c : cases) {
        if (only != nullptr && std::string(only) != c.name) {
            continue;
        }
        grid.values = c.values->data();
        geonav_dem dem;
        if (nav_dem_init(&dem, &grid, nullptr, kTile, bounds.data()) != 0) {
            std::fprintf(stderr, "nav_dem_init failed\n");
            return 1;
        }
        Outputs terrain(samples);
        std::vector<double> line_times, terrain_times;
        for (int p = 0; p < kPasses; ++p) {
            line_times.push_back(pass(nullptr, sun, ellipsoid));
            terrain_times.push_back(pass(&dem, sun, terrain));
        }
        const double line_ns = median(line_times) / samples * 1e9;
        const double terrain_ns = median(terrain_times) / samples * 1e9;
        int counts[5] = {0, 0, 0, 0, 0};
        for (int s : terrain.status) {
            if (s >= 0 && s < 5) ++counts[s];
        }
        std::printf("%-10s line call %6.1f ns/sample, terrain %7.1f ns/sample, ratio %.2f; "
                    "status ground %.2f%% no-data %.2f%% occluded %.2f%% limits %.2f%% "
                    "miss %.2f%%\n",
                    c.name, line_ns, terrain_ns, terrain_ns / line_ns, 100.0 * counts[0] / samples,
                    100.0 * counts[1] / samples, 100.0 * counts[2] / samples,
                    100.0 * counts[3] / samples, 100.0 * counts[4] / samples);
    }
    return 0;
}
