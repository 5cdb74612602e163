// Terrain-corrected geolocation of the benchmark granule (2030 lines of 1354
// samples) beside the ellipsoid line call in the same run, on one core:
//   - over the sea: a 30'' grid of height 0 over the whole swath;
//   - over mountains: a synthetic relief of 0 to 4 km at 30'' over the same
//     area, steeper than the Earth's (cliffs of 700 m between cells);
//   - over a realistic relief: a fractal surface of 0 to 5 km whose slopes
//     between neighbouring cells stay under 40 degrees;
// all with tile bounds of 16 cells.  Prints the time per sample of each and
// the ratio to the line call (the median of five passes) with its target and
// whether it holds, the share of each terrain status, and the search's
// comparisons of the line with the ground per sample (a grid patch passed or
// solved, a point read), counted on every tenth line by a copy of the search
// compiled into this program, with its target where it has one.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geonav.h"
#include "navigation/terrain.h"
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

// A fractal surface: octaves of smoothly interpolated lattice noise, each
// half the period and 0.8 of the amplitude of the one before, from 128
// cells down to 2, scaled to 0..5000 m and then, if need be, flattened so
// that no two neighbouring cells differ by more than tan(40 deg) times
// their distance (it comes out at slopes of 7 degrees on average, 27 at
// the steepest: a mountain range's).
double lattice(int i, int j, int octave)
{
    std::uint32_t h = static_cast<std::uint32_t>(i) * 0x8da6b343u ^
                      static_cast<std::uint32_t>(j) * 0xd8163841u ^
                      static_cast<std::uint32_t>(octave) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xffffffu) / 16777215.0;
}

double smooth_noise(double x, double y, int octave)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int i = static_cast<int>(fx), j = static_cast<int>(fy);
    double u = x - fx, v = y - fy;
    u = u * u * (3.0 - 2.0 * u);
    v = v * v * (3.0 - 2.0 * v);
    const double a = lattice(i, j, octave), b = lattice(i + 1, j, octave);
    const double c = lattice(i, j + 1, octave), d = lattice(i + 1, j + 1, octave);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

std::vector<float> fractal_relief(int width, int height, double south, double north)
{
    std::vector<double> h(static_cast<std::size_t>(width) * height, 0.0);
    double amplitude = 1.0;
    int octave = 0;
    for (double period = 128.0; period >= 2.0; period *= 0.5, amplitude *= 0.8, ++octave) {
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                h[static_cast<std::size_t>(r) * width + c] +=
                    amplitude * smooth_noise(c / period, r / period, octave);
            }
        }
    }
    const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
    const double low = *lo, span = *hi - *lo;
    for (double &v : h) v = 5000.0 * (v - low) / span;
    // The steepest step between neighbours against the 40-degree limit.
    const double cell_m = kCell * kPi / 180.0 * 6371000.0;
    const double lat_cos = std::cos(std::max(std::fabs(south), std::fabs(north)) * kPi / 180.0);
    double steepest = 0.0, sum = 0.0;
    for (int r = 0; r + 1 < height; ++r) {
        for (int c = 0; c + 1 < width; ++c) {
            const std::size_t k = static_cast<std::size_t>(r) * width + c;
            const double east = std::fabs(h[k + 1] - h[k]) / (cell_m * lat_cos);
            const double north = std::fabs(h[k + width] - h[k]) / cell_m;
            steepest = std::max(steepest, std::max(east, north));
            sum += std::hypot(east, north);
        }
    }
    const double limit = std::tan(40.0 * kPi / 180.0);
    const double flatten = steepest > limit ? limit / steepest : 1.0;
    std::vector<float> out(h.size());
    for (std::size_t k = 0; k < h.size(); ++k) out[k] = static_cast<float>(h[k] * flatten);
    std::printf("realistic relief: 0..%.0f m, slopes between cells: steepest %.1f deg, "
                "mean %.1f deg\n",
                5000.0 * flatten, std::atan(steepest * flatten) * 180.0 / kPi,
                std::atan(sum / (double(width - 1) * (height - 1)) * flatten) * 180.0 / kPi);
    return out;
}

// Comparisons of the line with the ground per sample, over every tenth line.
double tests_per_sample(const geonav_dem *dem, const std::array<float, 3> &sun)
{
    const auto &g = granule();
    const int n = geonav_bench::kSamplesPerLine;
    const auto *views = reinterpret_cast<const float(*)[3]>(g.views.data());
    long tests = 0, samples = 0;
    for (std::size_t i = 0; i < g.lines.size(); i += 10) {
        const auto &st = g.lines[i];
        float rows[3][3];
        float *const orient[3] = {rows[0], rows[1], rows[2]};
        float coef[10];
        nav_gd_orient(st.pos, st.vel, st.angles, orient, coef);
        for (int k = 0; k < n; ++k) {
            float out[7];
            geonav::terrain_geonav_counted(dem, sun.data(), st.pos, views[k], coef, orient,
                                           &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                                           &out[6], &tests);
            ++samples;
        }
    }
    return static_cast<double>(tests) / static_cast<double>(samples);
}

}  // namespace

int main(int argc, char **argv)
{
    // An argument "sea", "mountains" or "realistic" runs that case alone.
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
    const std::vector<float> realistic = fractal_relief(width, height, south, north);
    geonav_grid grid{};
    const double transform[6] = {west, kCell, 0.0, north, 0.0, -kCell};
    std::copy(transform, transform + 6, grid.transform);
    grid.width = width;
    grid.height = height;
    grid.type = GEONAV_GRID_FLOAT32;
    grid.scale = 1.0;
    grid.values = zeros.data();
    std::vector<float> bounds(2 * nav_dem_tile_count(&grid, kTile));

    // Each case with its targets: at most this ratio to the line call, and at
    // most this many tests per sample (0: none).
    struct Case {
        const char *name;
        const std::vector<float> *values;
        double ratio_target;
        double tests_target;
    };
    const Case cases[] = {{"sea", &zeros, 1.1, 0.0},
                          {"mountains", &mountains, 2.0, 0.0},
                          {"realistic", &realistic, 1.5, 4.0}};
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
        const double tests = tests_per_sample(&dem, sun);
        int counts[5] = {0, 0, 0, 0, 0};
        for (int s : terrain.status) {
            if (s >= 0 && s < 5) ++counts[s];
        }
        const double ratio = terrain_ns / line_ns;
        char tests_target[64] = "";
        if (c.tests_target > 0.0) {
            std::snprintf(tests_target, sizeof tests_target, ", tests <= %g holds %s",
                          c.tests_target, tests <= c.tests_target ? "yes" : "no");
        }
        std::printf("%-10s line call %6.1f ns/sample, terrain %7.1f ns/sample, ratio %.2f, "
                    "%.2f tests/sample; "
                    "status ground %.2f%% no-data %.2f%% occluded %.2f%% limits %.2f%% "
                    "miss %.2f%%; target ratio <= %g holds %s%s\n",
                    c.name, line_ns, terrain_ns, ratio, tests, 100.0 * counts[0] / samples,
                    100.0 * counts[1] / samples, 100.0 * counts[2] / samples,
                    100.0 * counts[3] / samples, 100.0 * counts[4] / samples, c.ratio_target,
                    ratio <= c.ratio_target ? "yes" : "no", tests_target);
    }
    return 0;
}
