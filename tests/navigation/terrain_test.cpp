// Terrain-corrected geolocation against a brute-force reference that marches
// the line of sight in double precision with a one-metre step over the same
// bilinear ground; against the closed-form crossing of a raised ellipsoid;
// against the line call, bit for bit, over ground of height 0; and through
// every way a height source can fail.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
constexpr double kA = 6378.137;
constexpr double kF = 1.0 / 298.257;
constexpr double kB = kA * (1.0 - kF);
constexpr double kE2 = kF * (2.0 - kF);
constexpr double kCell = 1.0 / 120.0;  // 30 arcseconds, degrees
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// The scene: a spacecraft 705 km up at 10 N 20 E flying north, scanning
// across the track.
// ---------------------------------------------------------------------------

struct Scene {
    float sun[3] = {0.6f, 0.7f, 0.3f};
    float pos[3], vel[3];
    float angles[3] = {0.0f, 0.0f, 0.0f};
    float rows[3][3];
    float *m[3] = {rows[0], rows[1], rows[2]};
    float coef[10];

    Scene(float lat = 10.0f, float lon = 20.0f, float yaw = 0.0f)
    {
        nav_get_pos(pos, lat, lon, 705.0f);
        nav_get_vel(vel, lat, 1.0f, lon, 0.0f);
        for (float &v : vel) v *= 7.5f;
        angles[2] = yaw;
        nav_gd_orient(pos, vel, angles, m, coef);
    }
};

// The view of a scan angle, degrees, across the track.
std::vector<float> scan_view(double degrees)
{
    return {0.0f, static_cast<float>(std::sin(degrees * kRad)),
            static_cast<float>(std::cos(degrees * kRad))};
}

// The ellipsoid point of a view.
void ellipsoid_point(const Scene &s, const float view[3], float *lon, float *lat)
{
    float sz, sa, vz, va;
    nav_get_geonav(s.sun, s.pos, view, s.coef, s.m, lon, lat, &sz, &sa, &vz, &va);
}

// ---------------------------------------------------------------------------
// Synthetic grids: heights at the centres of 30'' cells over a box, from a
// function of longitude and latitude.
// ---------------------------------------------------------------------------

struct Grid {
    std::vector<float> values;
    geonav_grid grid{};

    Grid(double west, double north, int width, int height, double cell,
         const std::function<double(double, double)> &h)
        : values(static_cast<std::size_t>(width) * height)
    {
        grid.transform[0] = west;
        grid.transform[1] = cell;
        grid.transform[3] = north;
        grid.transform[5] = -cell;
        grid.width = width;
        grid.height = height;
        grid.type = GEONAV_GRID_FLOAT32;
        grid.values = values.data();
        grid.scale = 1.0;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                values[static_cast<std::size_t>(r) * width + c] =
                    static_cast<float>(h(west + (c + 0.5) * cell, north - (r + 0.5) * cell));
            }
        }
    }
    Grid(const Grid &) = delete;
};

// A 30'' grid over a box of +-half degrees about a point.
Grid grid_about(double lon, double lat, double half, const std::function<double(double, double)> &h)
{
    const int n = static_cast<int>(std::lround(2.0 * half / kCell));
    return Grid(lon - half, lat + half, n, n, kCell, h);
}

// ---------------------------------------------------------------------------
// The reference: its own geodetic conversion (fixed point to convergence),
// its own bilinear read, a one-metre march and bisection to a millimetre.
// ---------------------------------------------------------------------------

struct RefGeodetic {
    double lat, lon, h;  // degrees, degrees, km
};

RefGeodetic ref_geodetic(const double x[3])
{
    const double p = std::hypot(x[0], x[1]);
    double phi = std::atan2(x[2], p * (1.0 - kE2));
    double h = 0.0;
    for (int k = 0; k < 30; ++k) {
        const double n = kA / std::sqrt(1.0 - kE2 * std::sin(phi) * std::sin(phi));
        h = p / std::cos(phi) - n;
        phi = std::atan2(x[2], p * (1.0 - kE2 * n / (n + h)));
    }
    return {phi / kRad, std::atan2(x[1], x[0]) / kRad, h};
}

// Bilinear at the cell centres, edge values held within half a cell; NaN
// outside.
double ref_bilinear(const Grid &g, double lon, double lat)
{
    const double *t = g.grid.transform;
    double c = (lon - t[0]) / t[1] - 0.5;
    double r = (lat - t[3]) / t[5] - 0.5;
    const int w = g.grid.width;
    const int hgt = g.grid.height;
    if (c < -0.5 || c > w - 0.5 || r < -0.5 || r > hgt - 0.5) return NAN;
    c = std::clamp(c, 0.0, w - 1.0);
    r = std::clamp(r, 0.0, hgt - 1.0);
    const int c0 = std::min(static_cast<int>(c), w - 2);
    const int r0 = std::min(static_cast<int>(r), hgt - 2);
    const double fc = c - c0;
    const double fr = r - r0;
    auto v = [&](int rr, int cc) {
        return static_cast<double>(g.values[static_cast<std::size_t>(rr) * w + cc]);
    };
    return (1 - fr) * ((1 - fc) * v(r0, c0) + fc * v(r0, c0 + 1)) +
           fr * ((1 - fc) * v(r0 + 1, c0) + fc * v(r0 + 1, c0 + 1));
}

// Zenith, degrees, of the spacecraft (toward a position) or of the Sun (a
// direction) at a point, against the ellipsoid normal there.
double ref_zenith(const RefGeodetic &g, const float target[3], bool position)
{
    const double up[3] = {std::cos(g.lat * kRad) * std::cos(g.lon * kRad),
                          std::cos(g.lat * kRad) * std::sin(g.lon * kRad), std::sin(g.lat * kRad)};
    const double n = kA / std::sqrt(1.0 - kE2 * up[2] * up[2]);
    const double x[3] = {(n + g.h) * up[0], (n + g.h) * up[1], (n * (1.0 - kE2) + g.h) * up[2]};
    double d[3];
    for (int j = 0; j < 3; ++j) d[j] = position ? target[j] - x[j] : target[j];
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return std::acos((d[0] * up[0] + d[1] * up[1] + d[2] * up[2]) / len) / kRad;
}

struct RefCrossing {
    bool found;
    bool occluded;
    double emerges_km;  // greatest height of the line above the ground behind the crossing
    RefGeodetic at;
};

// The first point of p + t w (w = M^T u) below the ground, from 12 km above
// the ellipsoid down to 1 km below it.
RefCrossing ref_crossing(const Scene &s, const float view[3],
                         const std::function<double(double, double)> &ground_m)
{
    double w[3], p[3];
    for (int j = 0; j < 3; ++j) {
        p[j] = s.pos[j];
        w[j] =
            double(s.m[0][j]) * view[0] + double(s.m[1][j]) * view[1] + double(s.m[2][j]) * view[2];
    }
    const double w_len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    auto at = [&](double t) {
        double x[3] = {p[0] + t * w[0], p[1] + t * w[1], p[2] + t * w[2]};
        return ref_geodetic(x);
    };
    auto f = [&](double t) {
        const RefGeodetic g = at(t);
        return g.h - ground_m(g.lon, g.lat) / 1000.0;
    };
    // Start where the line is 12 km up: walk from the spacecraft.
    double t = 0.0;
    while (at(t).h > 12.0) t += 1.0;
    const double dt = 0.001 / w_len;
    RefCrossing r{false, false, 0.0, {}};
    double prev = t;
    for (; at(t).h > -1.0; t += dt) {
        const double v = f(t);
        if (std::isnan(v)) return r;
        if (v <= 0.0) {
            double a = prev, b = t;
            while ((b - a) * w_len > 1e-6) {
                const double mid = 0.5 * (a + b);
                (f(mid) > 0.0 ? a : b) = mid;
            }
            r.found = true;
            r.at = at(0.5 * (a + b));
            for (double u = t; at(u).h > -1.0; u += dt) {
                const double g = f(u);
                if (std::isnan(g)) break;
                if (g > 0.0) {
                    r.occluded = true;
                    r.emerges_km = std::max(r.emerges_km, g);
                }
            }
            return r;
        }
        prev = t;
    }
    return r;
}

// Distance on the ground between two points, km (small distances).
double ground_distance(double lon1, double lat1, double lon2, double lat2)
{
    const double mean = 0.5 * (lat1 + lat2) * kRad;
    const double dx = (lon2 - lon1) * kRad * kA * std::cos(mean);
    const double dy = (lat2 - lat1) * kRad * kA;
    return std::hypot(dx, dy);
}

// One sample's terrain outputs.
struct Terrain {
    float lon, lat, height, sz, sa, vz, va;
    int status;
};

Terrain terrain_sample(const geonav_dem &dem, const Scene &s, const float view[3])
{
    Terrain t;
    t.status = nav_terrain_geonav(&dem, s.sun, s.pos, view, s.coef, s.m, &t.lon, &t.lat, &t.height,
                                  &t.sz, &t.sa, &t.vz, &t.va);
    return t;
}

// ---------------------------------------------------------------------------
// Synthetic terrain against the reference.
// ---------------------------------------------------------------------------

// A shape placed about the ellipsoid point (lon0, lat0) of a view; toward is
// +1 or -1, the side of the point that faces the sensor in longitude.
using Shape =
    std::function<double(double lon, double lat, double lon0, double lat0, double toward)>;

double km_east(double lon, double lon0, double lat0)
{
    return (lon - lon0) * kRad * kA * std::cos(lat0 * kRad);
}
double km_north(double lat, double lat0) { return (lat - lat0) * kRad * kA; }

struct ShapeCase {
    const char *name;
    Shape height_m;
};

const ShapeCase kShapes[] = {
    {"plateau of 1 km, radius 5 km",
     [](double lon, double lat, double lon0, double lat0, double) {
         return std::hypot(km_east(lon, lon0, lat0), km_north(lat, lat0)) < 5.0 ? 1000.0 : 0.0;
     }},
    {"cone of 3 km, radius 10 km",
     [](double lon, double lat, double lon0, double lat0, double) {
         const double r = std::hypot(km_east(lon, lon0, lat0), km_north(lat, lat0));
         return 3000.0 * std::max(0.0, 1.0 - r / 10.0);
     }},
    {"ramp rising 150 m per km eastward",
     [](double lon, double, double lon0, double lat0, double) {
         return 2000.0 + 150.0 * km_east(lon, lon0, lat0);
     }},
    {"cliff from 200 m to 2500 m, 1 km from the point toward the sensor",
     [](double lon, double, double lon0, double lat0, double toward) {
         return toward * km_east(lon, lon0, lat0) > 1.0 ? 2500.0 : 200.0;
     }},
    {"cliff from 2500 m down to 200 m, 1 km from the point toward the sensor",
     [](double lon, double, double lon0, double lat0, double toward) {
         return toward * km_east(lon, lon0, lat0) > 1.0 ? 200.0 : 2500.0;
     }},
    {"ridge one cell wide and 3 km high, 1 km from the point toward the sensor",
     [](double lon, double, double lon0, double lat0, double toward) {
         const double e = toward * km_east(lon, lon0, lat0);
         return std::fabs(e - 1.0) < 0.45 ? 3000.0 : 0.0;
     }},
    {"ridge one cell wide and 3 km high, 1 km beyond the point",
     [](double lon, double, double lon0, double lat0, double toward) {
         const double e = toward * km_east(lon, lon0, lat0);
         return std::fabs(e + 1.0) < 0.45 ? 3000.0 : 0.0;
     }},
};

const double kScanAngles[] = {-55.0, -30.0, -10.0, 0.0, 10.0, 30.0, 55.0};
const int kTileSizes[] = {0, 16};

TEST(NavTerrain, SyntheticShapesAgainstBruteForce)
{
    const Scene s;
    int occluded_cases = 0;
    for (const ShapeCase &shape : kShapes) {
        for (double scan : kScanAngles) {
            const std::vector<float> view = scan_view(scan);
            float lon0, lat0;
            ellipsoid_point(s, view.data(), &lon0, &lat0);
            // The sensor's side of the point, in longitude.
            const double toward = lon0 > 20.0f ? -1.0 : 1.0;
            const Grid g = grid_about(lon0, lat0, 0.4, [&](double lon, double lat) {
                return shape.height_m(lon, lat, lon0, lat0, toward);
            });
            const RefCrossing ref = ref_crossing(
                s, view.data(), [&](double lon, double lat) { return ref_bilinear(g, lon, lat); });
            ASSERT_TRUE(ref.found) << shape.name << " at scan " << scan;
            occluded_cases += ref.emerges_km > 0.02 ? 1 : 0;
            for (int tile : kTileSizes) {
                SCOPED_TRACE(std::string(shape.name) + ", scan " + std::to_string(scan) +
                             ", tile " + std::to_string(tile));
                std::vector<float> bounds(2 * nav_dem_tile_count(&g.grid, tile));
                geonav_dem dem;
                ASSERT_EQ(nav_dem_init(&dem, &g.grid, nullptr, tile, bounds.data()), 0);
                const Terrain t = terrain_sample(dem, s, view.data());
                // Occluded when the line comes out of the ground behind the
                // crossing; a line that grazes out by a few metres may be
                // told either way.
                if (!ref.occluded) {
                    EXPECT_EQ(t.status, GEONAV_TERRAIN_GROUND);
                } else if (ref.emerges_km > 0.02) {
                    EXPECT_EQ(t.status, GEONAV_TERRAIN_OCCLUDED) << ref.emerges_km;
                } else {
                    EXPECT_TRUE(t.status == GEONAV_TERRAIN_OCCLUDED ||
                                t.status == GEONAV_TERRAIN_GROUND);
                }
                EXPECT_LT(ground_distance(t.lon, t.lat, ref.at.lon, ref.at.lat), 0.001);
                EXPECT_NEAR(t.height, ref.at.h * 1000.0, 0.5);
                // The zeniths are recomputed at the terrain point, against
                // the normal there.
                EXPECT_NEAR(t.vz, ref_zenith(ref.at, s.pos, true), 1e-3);
                EXPECT_NEAR(t.sz, ref_zenith(ref.at, s.sun, false), 1e-3);
            }
        }
    }
    // The ridges in front of the point hide it at every oblique scan.
    EXPECT_GE(occluded_cases, 6);
}

// A wall one cell wide, 1 km from the point toward the sensor, whose top the
// line clips by a few metres: the first crossing is on the wall, and the
// line comes out of it again before it meets the ground at the point, later.
// A search that judged the wall's patches or tiles by the line's height at
// their ends, or by bounds a little short, would answer that later crossing.
// The wall's top is set from the line's own height, read off the reference
// at faces 0.5 and 1.5 km toward the sensor (it is straight between them to
// centimetres).
TEST(NavTerrain, ClippedWallIsTheFirstCrossingNotTheGroundBehindIt)
{
    const Scene s;
    const double kClipsM[] = {40.0, 5.0};
    const double kObliqueScans[] = {-55.0, -30.0, -10.0, 10.0, 30.0, 55.0};
    const int kTiles[] = {0, 4, 16};
    for (double scan : kObliqueScans) {
        const std::vector<float> view = scan_view(scan);
        float lon0, lat0;
        ellipsoid_point(s, view.data(), &lon0, &lat0);
        const double toward = lon0 > 20.0f ? -1.0 : 1.0;
        auto toward_km = [&](double lon) { return toward * km_east(lon, lon0, lat0); };
        auto line_height_m = [&](double e) {
            const RefCrossing face = ref_crossing(
                s, view.data(), [&](double lon, double) { return toward_km(lon) <= e ? 1e6 : -1e6; });
            return face.at.h * 1000.0;
        };
        const double near_m = line_height_m(0.5);
        const double far_m = line_height_m(1.5);
        for (double clip : kClipsM) {
            const Grid g = grid_about(lon0, lat0, 0.4, [&](double lon, double) {
                const double e = toward_km(lon);
                return std::fabs(e - 1.0) < 0.45 ? near_m + (far_m - near_m) * (e - 0.5) + clip
                                                 : 0.0;
            });
            const RefCrossing ref = ref_crossing(
                s, view.data(), [&](double lon, double lat) { return ref_bilinear(g, lon, lat); });
            ASSERT_TRUE(ref.found) << "scan " << scan;
            ASSERT_GT(toward_km(ref.at.lon), 0.5) << "scan " << scan;
            ASSERT_TRUE(ref.occluded && ref.emerges_km > 0.02) << "scan " << scan;
            for (int tile : kTiles) {
                SCOPED_TRACE("scan " + std::to_string(scan) + ", clip " + std::to_string(clip) +
                             " m, tile " + std::to_string(tile));
                std::vector<float> bounds(2 * nav_dem_tile_count(&g.grid, tile));
                geonav_dem dem;
                ASSERT_EQ(nav_dem_init(&dem, &g.grid, nullptr, tile, bounds.data()), 0);
                const Terrain t = terrain_sample(dem, s, view.data());
                EXPECT_EQ(t.status, GEONAV_TERRAIN_OCCLUDED);
                EXPECT_LT(ground_distance(t.lon, t.lat, ref.at.lon, ref.at.lat), 0.001);
                EXPECT_NEAR(t.height, ref.at.h * 1000.0, 0.5);
            }
        }
    }
}

// The search along lines that cross the date line, and over the far north
// where a degree of longitude is short: the cone of 3 km under the point,
// against the reference (which reads the grid a turn further east where the
// grid lies beyond 180 E).
TEST(NavTerrain, DateLineAndFarNorthAgainstBruteForce)
{
    // Where the ellipsoid point of every scan angle lies: the spacecraft
    // is moved in longitude to put it there.
    struct Place {
        const char *name;
        float lat, point_lon;
    };
    const Place places[] = {{"just east of the date line", 10.0f, -179.995f},
                            {"just west of the date line", 10.0f, 179.995f},
                            {"at 80 N", 80.0f, 20.0f},
                            {"at 86 N", 86.0f, -120.0f}};
    for (const Place &place : places) {
        for (double scan : {-55.0, -20.0, 0.0, 20.0, 55.0}) {
            SCOPED_TRACE(std::string(place.name) + ", scan " + std::to_string(scan));
            const std::vector<float> view = scan_view(scan);
            float lon0, lat0;
            ellipsoid_point(Scene(place.lat, 0.0f), view.data(), &lon0, &lat0);
            const Scene s(place.lat, place.point_lon - lon0);
            ellipsoid_point(s, view.data(), &lon0, &lat0);
            // Longitudes of the grid next to lon0, within a turn east of its
            // west edge.
            const double centre = lon0 < -170.0f ? lon0 + 360.0 : lon0;
            const double half_lon = 0.3 / std::cos(lat0 * kRad);
            const int width = static_cast<int>(std::lround(2.0 * half_lon / kCell));
            const int height = static_cast<int>(std::lround(0.6 / kCell));
            auto cone = [&](double lon, double lat) {
                const double r = std::hypot(km_east(lon, centre, lat0), km_north(lat, lat0));
                return 3000.0 * std::max(0.0, 1.0 - r / 10.0);
            };
            const Grid g(centre - half_lon, lat0 + 0.3, width, height, kCell, cone);
            const double west = g.grid.transform[0];
            const RefCrossing ref = ref_crossing(s, view.data(), [&](double lon, double lat) {
                return ref_bilinear(g, lon < west ? lon + 360.0 : lon, lat);
            });
            ASSERT_TRUE(ref.found);
            std::vector<float> bounds(2 * nav_dem_tile_count(&g.grid, 16));
            geonav_dem dem;
            ASSERT_EQ(nav_dem_init(&dem, &g.grid, nullptr, 16, bounds.data()), 0);
            const Terrain t = terrain_sample(dem, s, view.data());
            EXPECT_EQ(t.status, GEONAV_TERRAIN_GROUND);
            // Longitudes as the ellipsoid answer gives them, -180..180.
            EXPECT_LE(std::fabs(t.lon), 180.0f);
            EXPECT_LT(ground_distance(t.lon, t.lat, ref.at.lon, ref.at.lat), 0.001);
            EXPECT_NEAR(t.height, ref.at.h * 1000.0, 0.5);
            EXPECT_NEAR(t.vz, ref_zenith(ref.at, s.pos, true), 1e-3);
        }
    }
}

// Lines of sight that pass beside the pole, through a mound of 2,800 m on
// it, on a grid of every longitude down from the pole: against the
// reference, with tiles small enough that the pole's rows are tiles of
// their own, so that the rows between the ends of the search do not hold
// the pole's.
TEST(NavTerrain, PolarMoundAgainstBruteForce)
{
    // Rows of 30'' from 90 N down to 89 N, columns of half a degree.
    const int width = 720, height = 120;
    auto mound_m = [](double, double lat) {
        const double r = (90.0 - lat) * kRad * kB;  // km from the pole
        return 2800.0 * std::max(0.0, 1.0 - r / 10.0);
    };
    // Cells of 0.5 x 1/120 degree: the rows set afresh at their 30'' spacing.
    Grid polar(-180.0, 90.0, width, height, 0.5, mound_m);
    polar.grid.transform[5] = -kCell;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            polar.values[static_cast<std::size_t>(r) * width + c] =
                static_cast<float>(mound_m(0.0, 90.0 - (r + 0.5) * kCell));
        }
    }
    // The reference reads the same grid: its values hang on the row alone.
    auto ground = [&](double, double lat) {
        double r = (90.0 - lat) / kCell - 0.5;
        r = std::clamp(r, 0.0, height - 1.0);
        const int r0 = std::min(static_cast<int>(r), height - 2);
        const double fr = r - r0;
        return (1 - fr) * polar.values[static_cast<std::size_t>(r0) * width] +
               fr * polar.values[static_cast<std::size_t>(r0 + 1) * width];
    };

    // A spacecraft 705 km up at 84 N or 79 N looks past the pole: the view
    // toward a point `aside` km off the pole, 1.4 km up, on either side.
    for (float from_lat : {84.0f, 79.0f})
    for (double aside : {-0.37, 0.37, 1.5}) {
        const Scene s(from_lat, 30.0f);
        const double target[3] = {aside * std::cos(30.0 * kRad + kPi / 2),
                                  aside * std::sin(30.0 * kRad + kPi / 2), kB + 1.4};
        double d[3], len = 0.0;
        for (int j = 0; j < 3; ++j) {
            d[j] = target[j] - s.pos[j];
            len += d[j] * d[j];
        }
        len = std::sqrt(len);
        float view[3];
        for (int i = 0; i < 3; ++i) {
            view[i] = static_cast<float>(
                (double(s.m[i][0]) * d[0] + double(s.m[i][1]) * d[1] + double(s.m[i][2]) * d[2]) /
                len);
        }
        const RefCrossing ref = ref_crossing(s, view, ground);
        ASSERT_TRUE(ref.found);
        for (int tile : {0, 1, 2, 4, 16}) {
            SCOPED_TRACE("from " + std::to_string(from_lat) + " N, aside " +
                         std::to_string(aside) + " km, tile " + std::to_string(tile));
            std::vector<float> bounds(2 * nav_dem_tile_count(&polar.grid, tile));
            geonav_dem dem;
            ASSERT_EQ(nav_dem_init(&dem, &polar.grid, nullptr, tile, bounds.data()), 0);
            const Terrain t = terrain_sample(dem, s, view);
            EXPECT_EQ(t.status, GEONAV_TERRAIN_GROUND);
            // Distance on the ground near the pole, from the polar angles.
            auto polar_xy = [](double lon, double lat, double xy[2]) {
                const double r = (90.0 - lat) * kRad * kB;
                xy[0] = r * std::cos(lon * kRad);
                xy[1] = r * std::sin(lon * kRad);
            };
            double a[2], b[2];
            polar_xy(t.lon, t.lat, a);
            polar_xy(ref.at.lon, ref.at.lat, b);
            EXPECT_LT(std::hypot(a[0] - b[0], a[1] - b[1]), 0.001);
            EXPECT_NEAR(t.height, ref.at.h * 1000.0, 0.5);
        }
    }
}

// A height function: the cone, for the callback source.
struct ConeContext {
    double lon0, lat0;
    int calls = 0;
};

int cone_height(void *context, double lon, double lat, double *height)
{
    auto *c = static_cast<ConeContext *>(context);
    ++c->calls;
    const double r = std::hypot(km_east(lon, c->lon0, c->lat0), km_north(lat, c->lat0));
    if (r > 40.0) return 0;
    *height = 3000.0 * std::max(0.0, 1.0 - r / 10.0);
    return 1;
}

TEST(NavTerrain, HeightFunctionAgainstBruteForce)
{
    const Scene s;
    for (double scan : {-50.0, 0.0, 25.0}) {
        SCOPED_TRACE(scan);
        const std::vector<float> view = scan_view(scan);
        float lon0, lat0;
        ellipsoid_point(s, view.data(), &lon0, &lat0);
        ConeContext context{lon0, lat0};
        geonav_dem dem;
        ASSERT_EQ(nav_dem_init_function(&dem, cone_height, &context, nullptr, 0.0, 3000.0, kCell),
                  0);
        const Terrain t = terrain_sample(dem, s, view.data());
        const RefCrossing ref = ref_crossing(s, view.data(), [&](double lon, double lat) {
            double h = NAN;
            cone_height(&context, lon, lat, &h);
            return h;
        });
        EXPECT_EQ(t.status, GEONAV_TERRAIN_GROUND);
        EXPECT_LT(ground_distance(t.lon, t.lat, ref.at.lon, ref.at.lat), 0.001);
        EXPECT_NEAR(t.height, ref.at.h * 1000.0, 0.5);
    }
}

// ---------------------------------------------------------------------------
// Constant heights: the closed-form crossing of the raised ellipsoid, and
// the parallax of a plateau.
// ---------------------------------------------------------------------------

TEST(NavTerrain, ConstantHeightAgainstRaisedEllipsoid)
{
    const Scene s;
    for (double h_m : {-400.0, 1000.0, 8800.0}) {
        // A grid that is h everywhere under the swath, as floats and as int16
        // with a scale.
        const Grid g(0.0, 30.0, 480, 240, 0.125, [&](double, double) { return h_m; });
        std::vector<std::int16_t> raw(g.values.size(), static_cast<std::int16_t>(h_m / 2.0));
        geonav_grid g16 = g.grid;
        g16.type = GEONAV_GRID_INT16;
        g16.values = raw.data();
        g16.scale = 2.0;
        for (const geonav_grid *grid : {&g.grid, static_cast<const geonav_grid *>(&g16)}) {
            geonav_dem dem;
            ASSERT_EQ(nav_dem_init(&dem, grid, nullptr, 0, nullptr), 0);
            for (double scan : kScanAngles) {
                SCOPED_TRACE("h " + std::to_string(h_m) + ", scan " + std::to_string(scan));
                const std::vector<float> view = scan_view(scan);
                // Closed form: |(x, y, z / (b + h) * (a + h))| = a + h.
                double w[3], p[3];
                for (int j = 0; j < 3; ++j) {
                    p[j] = s.pos[j];
                    w[j] = double(s.m[0][j]) * view[0] + double(s.m[1][j]) * view[1] +
                           double(s.m[2][j]) * view[2];
                }
                const double ah = kA + h_m / 1000.0, bh = kB + h_m / 1000.0;
                const double qa = (w[0] * w[0] + w[1] * w[1]) / (ah * ah) + w[2] * w[2] / (bh * bh);
                const double qb =
                    2 * ((p[0] * w[0] + p[1] * w[1]) / (ah * ah) + p[2] * w[2] / (bh * bh));
                const double qc =
                    (p[0] * p[0] + p[1] * p[1]) / (ah * ah) + p[2] * p[2] / (bh * bh) - 1;
                const double t = (-qb - std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
                const double x[3] = {p[0] + t * w[0], p[1] + t * w[1], p[2] + t * w[2]};
                const RefGeodetic expect = ref_geodetic(x);

                const Terrain got = terrain_sample(dem, s, view.data());
                EXPECT_EQ(got.status, GEONAV_TERRAIN_GROUND);
                EXPECT_LT(ground_distance(got.lon, got.lat, expect.lon, expect.lat), 0.001);
                EXPECT_NEAR(got.height, h_m, 0.5);
            }
        }
    }
}

TEST(NavTerrain, PlateauParallaxIsHeightTimesTanViewZenith)
{
    // Figures per km of height at a 705 km orbit: 0.20, 0.67 and 2.19 km.
    struct Case {
        double scan, parallax_km;
    };
    const Case cases[] = {{10.0, 0.20}, {30.0, 0.67}, {55.0, 2.19}};
    const Scene s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scan);
        const std::vector<float> view = scan_view(c.scan);
        float lon0, lat0, sz, sa, vz, va;
        nav_get_geonav(s.sun, s.pos, view.data(), s.coef, s.m, &lon0, &lat0, &sz, &sa, &vz, &va);
        const Grid g = grid_about(lon0, lat0, 0.3, [](double, double) { return 1000.0; });
        geonav_dem dem;
        ASSERT_EQ(nav_dem_init(&dem, &g.grid, nullptr, 0, nullptr), 0);
        const Terrain t = terrain_sample(dem, s, view.data());
        ASSERT_EQ(t.status, GEONAV_TERRAIN_GROUND);
        const double shift = ground_distance(t.lon, t.lat, lon0, lat0);
        EXPECT_NEAR(shift, std::tan(vz * kRad), 0.01 * std::tan(vz * kRad));
        EXPECT_NEAR(shift, c.parallax_km, 0.01);
        // Toward the sensor: the terrain point is nearer the sub-satellite
        // longitude.
        EXPECT_LT(std::fabs(t.lon - 20.0f), std::fabs(lon0 - 20.0f));
    }
}

// ---------------------------------------------------------------------------
// Ground of height 0: the line call's bits.
// ---------------------------------------------------------------------------

TEST(NavTerrain, ZeroGroundGivesTheLineCallBitForBit)
{
    const int n = 1354;
    std::vector<float> views(3 * n);
    for (int k = 0; k < n; ++k) {
        const std::vector<float> v = scan_view(-55.0 + 110.0 * k / (n - 1));
        std::copy(v.begin(), v.end(), views.begin() + 3 * k);
    }
    const auto *view = reinterpret_cast<const float(*)[3]>(views.data());

    const Grid regional(0.0, 40.0, 400, 400, 0.1, [](double, double) { return 0.0; });
    const Grid global(-180.0, 90.0, 360, 180, 1.0, [](double, double) { return 0.0; });
    // The sea in a grid of land: mountains far west of the swath, so that
    // the tiles under every line are of height 0 though the grid's are not.
    const Grid land_far_away(0.0, 40.0, 400, 400, 0.1,
                             [](double lon, double) { return lon < 4.0 ? 2000.0 : 0.0; });
    std::vector<std::int16_t> raw(regional.values.size(), 0);
    geonav_grid int16_grid = regional.grid;
    int16_grid.type = GEONAV_GRID_INT16;
    int16_grid.values = raw.data();
    struct GridCase {
        const char *name;
        const geonav_grid *grid;
        int tile;
    };
    const GridCase grids[] = {{"regional float", &regional.grid, 0},
                              {"regional float in tiles", &regional.grid, 16},
                              {"regional int16", &int16_grid, 0},
                              {"global, wrapping", &global.grid, 8},
                              {"sea tiles in a grid of land", &land_far_away.grid, 16}};
    const Scene scenes[] = {Scene(10.0f, 20.0f, 0.0f), Scene(12.0f, 18.0f, 3.0f),
                            Scene(-60.0f, 170.0f, 0.0f)};
    for (const GridCase &gc : grids) {
        std::vector<float> bounds(2 * nav_dem_tile_count(gc.grid, gc.tile));
        geonav_dem dem;
        ASSERT_EQ(nav_dem_init(&dem, gc.grid, nullptr, gc.tile, bounds.data()), 0);
        for (const Scene &s : scenes) {
            SCOPED_TRACE(gc.name);
            std::vector<std::vector<float>> line(6, std::vector<float>(n));
            std::vector<std::vector<float>> ter(7, std::vector<float>(n));
            std::vector<int> status(n, -9);
            nav_geolocate_line(s.sun, s.pos, s.vel, s.angles, view, n, line[0].data(),
                               line[1].data(), line[2].data(), line[3].data(), line[4].data(),
                               line[5].data());
            ASSERT_EQ(nav_terrain_line(&dem, s.sun, s.pos, s.vel, s.angles, view, n, ter[0].data(),
                                       ter[1].data(), ter[6].data(), ter[2].data(), ter[3].data(),
                                       ter[4].data(), ter[5].data(), status.data()),
                      0);
            for (int k = 0; k < 6; ++k) {
                EXPECT_TRUE(same_bits(ter[k].data(), line[k].data(), n)) << "output " << k;
            }
            // Inside the grid the ground is found; the regional grid does not
            // reach the southern scene, whose samples say so.
            const bool covered = s.pos[2] > 0.0f || gc.grid == &global.grid;
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(status[k], covered ? GEONAV_TERRAIN_GROUND : GEONAV_TERRAIN_NO_DATA)
                    << "sample " << k;
                ASSERT_EQ(ter[6][k], 0.0f);
            }
        }
    }
}

// Over ground of height 0 each sample of a line is its own: the line call
// gives every sample the bits and status nav_terrain_geonav gives it alone,
// however the line is split, with views that miss the Earth (past the
// horizon, turned away from it, zero, NaN) among the others, and grids whose
// edge passes exactly through a sample's ground point, so that the test for
// data there is decided by the rounding of the grid's own reader.
TEST(NavTerrain, ZeroGroundSamplesAreTheirOwnHoweverTheLineIsSplit)
{
    const int n = 301;
    std::vector<float> views;
    for (int k = 0; k < n; ++k) {
        const std::vector<float> v = scan_view(-75.0 + 150.0 * k / (n - 1));
        views.insert(views.end(), v.begin(), v.end());
    }
    // Turned away from the Earth, zero, NaN and along the horizon.
    const float odd_views[4][3] = {
        {0.0f, -0.3f, -0.95f}, {0.0f, 0.0f, 0.0f}, {kNaNf, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        std::copy(odd_views[i], odd_views[i] + 3, views.begin() + 3 * (40 + 61 * i));
    }
    const auto *view = reinterpret_cast<const float(*)[3]>(views.data());

    const Scene across(10.0f, 20.0f, 0.0f);
    const Scene diagonal(10.0f, 20.0f, 40.0f);
    const Scene date_line(-5.0f, 178.0f, 0.0f);
    // The ellipsoid points, to put grid edges on them.
    std::vector<float> lon(n), lat(n), junk(n);
    nav_geolocate_line(diagonal.sun, diagonal.pos, diagonal.vel, diagonal.angles, view, n,
                       lon.data(), lat.data(), junk.data(), junk.data(), junk.data(), junk.data());
    const double east_edge = static_cast<double>(lon[200]);
    const double south_edge = static_cast<double>(lat[230]);

    const auto zero = [](double, double) { return 0.0; };
    const Grid east_edge_on_sample(east_edge - 300 * 0.03, 20.0, 300, 600, 0.03, zero);
    const Grid south_edge_on_sample(10.0, south_edge + 500 * 0.02, 800, 500, 0.02, zero);
    const Grid global(-180.0, 90.0, 360, 180, 1.0, zero);
    // Gaps of no data across the swath (so not a grid without gaps).
    const Grid gaps(0.0, 40.0, 400, 400, 0.1,
                    [](double lon, double) { return std::fmod(lon, 2.0) < 0.5 ? NAN : 0.0; });
    struct Case {
        const char *name;
        const geonav_grid *grid;
        const Scene *scene;
        bool some_without_data;
    };
    const Case cases[] = {{"east edge on a sample", &east_edge_on_sample.grid, &diagonal, true},
                          {"south edge on a sample", &south_edge_on_sample.grid, &diagonal, true},
                          {"across the swath", &east_edge_on_sample.grid, &across, true},
                          {"wrapping, over the date line", &global.grid, &date_line, false},
                          {"gaps of no data", &gaps.grid, &across, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> bounds(2 * nav_dem_tile_count(c.grid, 16));
        geonav_dem dem;
        ASSERT_EQ(nav_dem_init(&dem, c.grid, nullptr, 16, bounds.data()), 0);
        ASSERT_EQ(dem.max_height, 0.0);
        const Scene &s = *c.scene;
        std::vector<Terrain> alone(n);
        for (int k = 0; k < n; ++k) alone[k] = terrain_sample(dem, s, view[k]);
        int counts[5] = {0, 0, 0, 0, 0};
        for (const Terrain &t : alone) ++counts[t.status];
        EXPECT_GT(counts[GEONAV_TERRAIN_GROUND], 0);
        EXPECT_GT(counts[GEONAV_TERRAIN_MISS], 0);
        EXPECT_EQ(counts[GEONAV_TERRAIN_NO_DATA] > 0, c.some_without_data);

        // The whole line, then pieces of 1, 2, 3 and 7 samples in turn (so
        // that a sample falls first, second or last in its piece).
        for (const int piece : {n, 0}) {
            std::vector<float> o(7 * n, -1.0f);
            std::vector<int> status(n, -9);
            for (int k = 0, i = 0; k < n; ++i) {
                const int sizes[4] = {1, 2, 3, 7};
                const int m = std::min(piece > 0 ? piece : sizes[i % 4], n - k);
                ASSERT_EQ(nav_terrain_line(&dem, s.sun, s.pos, s.vel, s.angles, view + k, m,
                                           &o[k], &o[n + k], &o[2 * n + k], &o[3 * n + k],
                                           &o[4 * n + k], &o[5 * n + k], &o[6 * n + k],
                                           &status[k]),
                          0);
                k += m;
            }
            for (int k = 0; k < n; ++k) {
                const Terrain &t = alone[k];
                const float own[7] = {t.lon, t.lat, t.height, t.sz, t.sa, t.vz, t.va};
                for (int j = 0; j < 7; ++j) {
                    ASSERT_TRUE(same_bits(o[j * n + k], own[j]))
                        << "sample " << k << " output " << j << " pieces " << piece;
                }
                ASSERT_EQ(status[k], t.status) << "sample " << k << " pieces " << piece;
            }
        }
    }
}

TEST(NavTerrain, ThreadsSharingOneSourceGetTheSerialBits)
{
    // Rough ground under a scan, one prepared source, lines geolocated by
    // four threads at once against the same lines one after another.
    const Grid g(15.0, 14.0, 1200, 960, kCell, [](double lon, double lat) {
        return 1500.0 + 1400.0 * std::sin(lon * 40.0) * std::cos(lat * 55.0);
    });
    std::vector<float> bounds(2 * nav_dem_tile_count(&g.grid, 16));
    geonav_dem dem;
    ASSERT_EQ(nav_dem_init(&dem, &g.grid, nullptr, 16, bounds.data()), 0);
    const int n = 301, lines = 16;
    std::vector<float> views(3 * n);
    for (int k = 0; k < n; ++k) {
        const std::vector<float> v = scan_view(-50.0 + 100.0 * k / (n - 1));
        std::copy(v.begin(), v.end(), views.begin() + 3 * k);
    }
    const auto *view = reinterpret_cast<const float(*)[3]>(views.data());
    auto run = [&](int line, std::vector<float> &out, std::vector<int> &status) {
        const Scene s(10.0f + 0.05f * line, 20.0f);
        float *o = out.data() + static_cast<std::size_t>(line) * 7 * n;
        nav_terrain_line(&dem, s.sun, s.pos, s.vel, s.angles, view, n, o, o + n, o + 2 * n,
                         o + 3 * n, o + 4 * n, o + 5 * n, o + 6 * n,
                         status.data() + static_cast<std::size_t>(line) * n);
    };
    std::vector<float> serial(7 * n * lines), parallel(7 * n * lines);
    std::vector<int> serial_status(n * lines), parallel_status(n * lines);
    for (int i = 0; i < lines; ++i) run(i, serial, serial_status);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < lines; i += 4) run(i, parallel, parallel_status);
        });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_TRUE(same_bits(parallel.data(), serial.data(), 7 * n * lines));
    EXPECT_EQ(parallel_status, serial_status);
    EXPECT_GT(std::count(serial_status.begin(), serial_status.end(), GEONAV_TERRAIN_GROUND),
              n * lines / 2);
}

// ---------------------------------------------------------------------------
// The grid itself: bilinear values, edges, wrapping, signs of the steps.
// ---------------------------------------------------------------------------

TEST(NavGridValue, BilinearEdgesAndWrap)
{
    // 3 x 2 cells of 1 degree from 10 E, 51 N (rows from the north):
    //   row 0 (50.5 N): 0 10 20
    //   row 1 (49.5 N): 100 110 120
    const float values[] = {0, 10, 20, 100, 110, 120};
    geonav_grid g{};
    const double transform[6] = {10.0, 1.0, 0.0, 51.0, 0.0, -1.0};
    std::copy(transform, transform + 6, g.transform);
    g.width = 3;
    g.height = 2;
    g.type = GEONAV_GRID_FLOAT32;
    g.values = values;
    g.scale = 1.0;

    struct Case {
        double lon, lat;
        int has;
        double value;
    };
    const Case cases[] = {
        {10.5, 50.5, 1, 0.0},     // a centre
        {11.0, 50.0, 1, 55.0},    // between four centres
        {12.75, 49.75, 1, 95.0},  // east of the last centre: held, then between rows
        {10.1, 51.0, 1, 0.0},     // on the north edge, inside the held border
        {9.99, 50.5, 0, 0.0},     // beyond the west edge
        {11.0, 48.9, 0, 0.0},     // beyond the south edge
        {371.0, 50.0, 1, 55.0},   // a turn later
        {NAN, 50.0, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + " " + std::to_string(c.lat));
        double v = -1.0;
        EXPECT_EQ(nav_grid_value(&g, c.lon, c.lat, &v), c.has);
        if (c.has) EXPECT_DOUBLE_EQ(v, c.value);
    }

    // The same cells with rows from the south, and with columns from the
    // east: the same values at the same places.
    const float south_first[] = {100, 110, 120, 0, 10, 20};
    geonav_grid s = g;
    s.values = south_first;
    s.transform[3] = 49.0;
    s.transform[5] = 1.0;
    const float east_first[] = {20, 10, 0, 120, 110, 100};
    geonav_grid e = g;
    e.values = east_first;
    e.transform[0] = 13.0;
    e.transform[1] = -1.0;
    for (const geonav_grid *flipped : {&s, &e}) {
        for (const Case &c : cases) {
            double a = -1.0, b = -2.0;
            const int has = nav_grid_value(flipped, c.lon, c.lat, &a);
            EXPECT_EQ(has, nav_grid_value(&g, c.lon, c.lat, &b));
            if (has) EXPECT_DOUBLE_EQ(a, b);
        }
    }

    // A grid of 4 columns of 90 degrees wraps: between the last centre
    // (135 E) and the first (-135), across the date line.
    const float ring[] = {0, 10, 20, 30};
    geonav_grid w{};
    const double wt[6] = {-180.0, 90.0, 0.0, 10.0, 0.0, -20.0};
    std::copy(wt, wt + 6, w.transform);
    w.width = 4;
    w.height = 1;
    w.type = GEONAV_GRID_FLOAT32;
    w.values = ring;
    w.scale = 1.0;
    double v = -1.0;
    EXPECT_EQ(nav_grid_value(&w, 180.0, 0.0, &v), 1);
    EXPECT_DOUBLE_EQ(v, 15.0);
    EXPECT_EQ(nav_grid_value(&w, -157.5, 0.0, &v), 1);
    EXPECT_DOUBLE_EQ(v, 7.5);

    // int16 with scale and offset; a no-data neighbour and a NaN are no data.
    const std::int16_t raw[] = {10, 20, -32768, 40};
    geonav_grid q{};
    const double qt[6] = {0.0, 1.0, 0.0, 2.0, 0.0, -1.0};
    std::copy(qt, qt + 6, q.transform);
    q.width = 2;
    q.height = 2;
    q.type = GEONAV_GRID_INT16;
    q.values = raw;
    q.scale = 0.5;
    q.offset = 100.0;
    q.has_nodata = 1;
    q.nodata = -32768.0;
    EXPECT_EQ(nav_grid_value(&q, 0.5, 1.5, &v), 1);
    EXPECT_DOUBLE_EQ(v, 105.0);
    EXPECT_EQ(nav_grid_value(&q, 1.0, 1.5, &v), 1);
    EXPECT_DOUBLE_EQ(v, 107.5);
    EXPECT_EQ(nav_grid_value(&q, 1.0, 1.0, &v), 0);
    const float with_nan[] = {1, 2, NAN, 4};
    geonav_grid n = q;
    n.type = GEONAV_GRID_FLOAT32;
    n.values = with_nan;
    n.has_nodata = 0;
    EXPECT_EQ(nav_grid_value(&n, 0.5, 0.5, &v), 0);
}

// ---------------------------------------------------------------------------
// Failures: bad grids, unprepared sources, no data, misses.
// ---------------------------------------------------------------------------

TEST(NavTerrain, BadGridsAreRefused)
{
    const float values[4] = {0, 0, 0, 0};
    geonav_grid good{};
    const double t[6] = {0.0, 1.0, 0.0, 2.0, 0.0, -1.0};
    std::copy(t, t + 6, good.transform);
    good.width = 2;
    good.height = 2;
    good.type = GEONAV_GRID_FLOAT32;
    good.values = values;
    good.scale = 1.0;
    ASSERT_EQ(nav_grid_check(&good), 0);

    struct Case {
        const char *name;
        std::function<void(geonav_grid &)> spoil;
        int error;
    };
    const Case cases[] = {
        {"zero column step", [](geonav_grid &g) { g.transform[1] = 0.0; }, GEONAV_TERRAIN_ESTEP},
        {"zero row step", [](geonav_grid &g) { g.transform[5] = 0.0; }, GEONAV_TERRAIN_ESTEP},
        {"NaN step", [](geonav_grid &g) { g.transform[1] = NAN; }, GEONAV_TERRAIN_ESTEP},
        {"infinite origin", [](geonav_grid &g) { g.transform[3] = INFINITY; },
         GEONAV_TERRAIN_ESTEP},
        {"rotated", [](geonav_grid &g) { g.transform[2] = 0.1; }, GEONAV_TERRAIN_ESTEP},
        {"no columns", [](geonav_grid &g) { g.width = 0; }, GEONAV_TERRAIN_EGRID},
        {"negative rows", [](geonav_grid &g) { g.height = -3; }, GEONAV_TERRAIN_EGRID},
        {"no values", [](geonav_grid &g) { g.values = nullptr; }, GEONAV_TERRAIN_EGRID},
        {"unknown type", [](geonav_grid &g) { g.type = 7; }, GEONAV_TERRAIN_EGRID},
        {"NaN scale", [](geonav_grid &g) { g.scale = NAN; }, GEONAV_TERRAIN_EGRID},
    };
    const Scene s;
    const std::vector<float> view = scan_view(20.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        geonav_grid bad = good;
        c.spoil(bad);
        EXPECT_EQ(nav_grid_check(&bad), c.error);
        geonav_dem dem;
        EXPECT_EQ(nav_dem_init(&dem, &bad, nullptr, 0, nullptr), c.error);
        // A good height grid with the bad one as its geoid.
        EXPECT_EQ(nav_dem_init(&dem, &good, &bad, 0, nullptr), c.error);
        // The refused source is unusable: the calls say so and write nothing.
        float out[7] = {-7, -7, -7, -7, -7, -7, -7};
        int status = -9;
        const auto *v = reinterpret_cast<const float(*)[3]>(view.data());
        EXPECT_EQ(nav_terrain_line(&dem, s.sun, s.pos, s.vel, s.angles, v, 1, &out[0], &out[1],
                                   &out[2], &out[3], &out[4], &out[5], &out[6], &status),
                  GEONAV_TERRAIN_EDEM);
        EXPECT_EQ(nav_terrain_geonav(&dem, s.sun, s.pos, view.data(), s.coef, s.m, &out[0], &out[1],
                                     &out[2], &out[3], &out[4], &out[5], &out[6]),
                  GEONAV_TERRAIN_EDEM);
        EXPECT_EQ(status, -9);
        for (float o : out) EXPECT_EQ(o, -7.0f);
    }
    EXPECT_EQ(nav_grid_check(nullptr), GEONAV_TERRAIN_EGRID);
    // A tile larger than the grid is one tile, whatever its size.
    {
        float one_tile[2];
        geonav_dem dem;
        EXPECT_EQ(nav_dem_tile_count(&good, INT_MAX), 1u);
        EXPECT_EQ(nav_dem_init(&dem, &good, nullptr, INT_MAX, one_tile), 0);
        EXPECT_EQ(one_tile[0], 0.0f);
        EXPECT_EQ(one_tile[1], 0.0f);
        EXPECT_EQ(nav_dem_tile_count(&good, 0), 0u);
        EXPECT_EQ(nav_dem_init(&dem, &good, nullptr, -1, one_tile), GEONAV_TERRAIN_EDEM);
    }
    geonav_dem dem;
    EXPECT_EQ(nav_dem_init(&dem, &good, nullptr, 16, nullptr), GEONAV_TERRAIN_EDEM);
    EXPECT_EQ(nav_dem_init_function(&dem, nullptr, nullptr, nullptr, 0, 1, 0.01),
              GEONAV_TERRAIN_EDEM);
    EXPECT_EQ(nav_dem_init_function(&dem, cone_height, nullptr, nullptr, 5, 1, 0.01),
              GEONAV_TERRAIN_EDEM);
    for (double step : {0.0, -0.01, static_cast<double>(NAN)}) {
        EXPECT_EQ(nav_dem_init_function(&dem, cone_height, nullptr, nullptr, 0, 1, step),
                  GEONAV_TERRAIN_ESTEP);
    }
    const geonav_dem zeroed{};
    double h;
    EXPECT_EQ(nav_dem_height(&zeroed, 0.5, 1.5, &h), 0);
}

TEST(NavTerrain, MissingDataIsReportedWithTheEllipsoidAnswer)
{
    const Scene s;
    const std::vector<float> view = scan_view(35.0);
    float lon0, lat0;
    ellipsoid_point(s, view.data(), &lon0, &lat0);

    // Grids about the sample with mountains, whose heights are missing
    // where the line comes down: NaN, the no-data value, or off the grid.
    auto mountains = [&](double lon, double lat) {
        return 1500.0 + 1000.0 * std::sin(km_east(lon, lon0, lat0)) * std::cos(km_north(lat, lat0));
    };
    Grid nan_hole = grid_about(lon0, lat0, 0.4, [&](double lon, double lat) {
        return std::fabs(km_east(lon, lon0, lat0)) < 10.0 ? NAN : mountains(lon, lat);
    });
    Grid nodata_hole = grid_about(lon0, lat0, 0.4, [&](double lon, double lat) {
        return std::fabs(km_east(lon, lon0, lat0)) < 10.0 ? -32768.0 : mountains(lon, lat);
    });
    nodata_hole.grid.has_nodata = 1;
    nodata_hole.grid.nodata = -32768.0;
    const Grid elsewhere(lon0 + 2.0, lat0 + 0.4, 96, 96, kCell, mountains);
    const Grid all_nan = grid_about(lon0, lat0, 0.4, [](double, double) { return NAN; });

    float e_lon, e_lat, e_sz, e_sa, e_vz, e_va;
    nav_get_geonav(s.sun, s.pos, view.data(), s.coef, s.m, &e_lon, &e_lat, &e_sz, &e_sa, &e_vz,
                   &e_va);
    struct Case {
        const char *name;
        const geonav_grid *grid;
    };
    const Case cases[] = {{"NaN heights", &nan_hole.grid},
                          {"no-data heights", &nodata_hole.grid},
                          {"a grid beside the swath", &elsewhere.grid},
                          {"a grid of NaN only", &all_nan.grid}};
    for (const Case &c : cases) {
        for (int tile : kTileSizes) {
            SCOPED_TRACE(std::string(c.name) + ", tile " + std::to_string(tile));
            std::vector<float> bounds(2 * nav_dem_tile_count(c.grid, tile));
            geonav_dem dem;
            ASSERT_EQ(nav_dem_init(&dem, c.grid, nullptr, tile, bounds.data()), 0);
            const Terrain t = terrain_sample(dem, s, view.data());
            EXPECT_EQ(t.status, GEONAV_TERRAIN_NO_DATA);
            EXPECT_TRUE(same_bits(t.lon, e_lon) && same_bits(t.lat, e_lat) &&
                        same_bits(t.sz, e_sz) && same_bits(t.vz, e_vz) && same_bits(t.va, e_va));
            EXPECT_EQ(t.height, 0.0f);
        }
    }

    // A geoid without data there is no data too.
    const Grid flat = grid_about(lon0, lat0, 0.4, [](double, double) { return 100.0; });
    const Grid geoid_hole = grid_about(lon0, lat0, 0.4, [](double, double) { return NAN; });
    geonav_dem dem;
    ASSERT_EQ(nav_dem_init(&dem, &flat.grid, &geoid_hole.grid, 0, nullptr), 0);
    EXPECT_EQ(terrain_sample(dem, s, view.data()).status, GEONAV_TERRAIN_NO_DATA);
}

// A no-data cell that the line passes high above, before it comes down on
// ground with data: the crossing of the grid without the hole, against the
// reference.  A hole the line passes through near the ground is no data.
TEST(NavTerrain, NoDataCellsFarAboveTheGroundDoNotEndTheSearch)
{
    const Scene s;
    const std::vector<float> view = scan_view(33.0);
    float lon0, lat0;
    ellipsoid_point(s, view.data(), &lon0, &lat0);
    // Hills, and a peak of 6 km one cell wide 4 km north of the line: the
    // search starts 6 km up, so that it meets the hole.
    auto hills = [&](double lon, double lat) {
        const double e = km_east(lon, lon0, lat0), n = km_north(lat, lat0);
        if (std::hypot(e + 2.0, n - 4.0) < 0.5) return 6000.0;
        return 1200.0 + 900.0 * std::sin(e / 4.0) * std::cos(n / 5.0);
    };
    const Grid clean = grid_about(lon0, lat0, 0.4, hills);
    const RefCrossing ref = ref_crossing(
        s, view.data(), [&](double lon, double lat) { return ref_bilinear(clean, lon, lat); });
    ASSERT_TRUE(ref.found);

    // The cell under the line `back_km` before the crossing, along it.
    double w[3];
    for (int j = 0; j < 3; ++j) {
        w[j] = double(s.m[0][j]) * view[0] + double(s.m[1][j]) * view[1] +
               double(s.m[2][j]) * view[2];
    }
    const double w_len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    auto hole_under = [&](double back_km, double *clearance_km) {
        // The crossing's position, then back along the line.
        const double phi = ref.at.lat * kRad, lam = ref.at.lon * kRad;
        const double n = kA / std::sqrt(1.0 - kE2 * std::sin(phi) * std::sin(phi));
        double x[3] = {(n + ref.at.h) * std::cos(phi) * std::cos(lam),
                       (n + ref.at.h) * std::cos(phi) * std::sin(lam),
                       (n * (1.0 - kE2) + ref.at.h) * std::sin(phi)};
        for (int j = 0; j < 3; ++j) x[j] -= back_km * w[j] / w_len;
        const RefGeodetic g = ref_geodetic(x);
        *clearance_km = g.h - ref_bilinear(clean, g.lon, g.lat) / 1000.0;
        const double *t = clean.grid.transform;
        const int col = static_cast<int>(std::floor((g.lon - t[0]) / t[1]));
        const int row = static_cast<int>(std::floor((g.lat - t[3]) / t[5]));
        return static_cast<std::size_t>(row) * clean.grid.width + col;
    };
    double high_clearance, low_clearance;
    const std::size_t high_hole = hole_under(3.7, &high_clearance);
    const std::size_t low_hole = hole_under(0.3, &low_clearance);
    ASSERT_GT(high_clearance, 2.5);
    ASSERT_LT(low_clearance, 0.5);

    for (const float missing : {kNaNf, -32768.0f}) {
        for (int tile : kTileSizes) {
            SCOPED_TRACE(std::to_string(missing) + ", tile " + std::to_string(tile));
            Grid holed = grid_about(lon0, lat0, 0.4, hills);
            holed.grid.has_nodata = 1;
            holed.grid.nodata = -32768.0;
            holed.values[high_hole] = missing;
            std::vector<float> bounds(2 * nav_dem_tile_count(&holed.grid, tile));
            geonav_dem dem;
            ASSERT_EQ(nav_dem_init(&dem, &holed.grid, nullptr, tile, bounds.data()), 0);
            const Terrain t = terrain_sample(dem, s, view.data());
            EXPECT_EQ(t.status, GEONAV_TERRAIN_GROUND);
            EXPECT_LT(ground_distance(t.lon, t.lat, ref.at.lon, ref.at.lat), 0.001);
            EXPECT_NEAR(t.height, ref.at.h * 1000.0, 0.5);

            // The same hole where the line is a few hundred metres up: the
            // ground under it could be anything, and the answer says so.
            holed.values[high_hole] = clean.values[high_hole];
            holed.values[low_hole] = missing;
            ASSERT_EQ(nav_dem_init(&dem, &holed.grid, nullptr, tile, bounds.data()), 0);
            EXPECT_EQ(terrain_sample(dem, s, view.data()).status, GEONAV_TERRAIN_NO_DATA);
        }
    }
}

// An infinite cell is no data, like NaN: it leaves the bounds of the source
// and of its tiles finite, so that a sample far from it keeps the answer of
// the grid without it, and a read next to it finds no data.
TEST(NavTerrain, InfiniteCellsAreNoData)
{
    const Scene s;
    const std::vector<float> view = scan_view(20.0);
    float lon0, lat0;
    ellipsoid_point(s, view.data(), &lon0, &lat0);
    auto hills = [&](double lon, double lat) {
        return 900.0 + 600.0 * std::sin(km_east(lon, lon0, lat0) / 3.0) *
                           std::cos(km_north(lat, lat0) / 4.0);
    };
    const Grid clean = grid_about(lon0, lat0, 3.0, hills);
    // A cell about 2.8 degrees (312 km) east of the sample.
    const int row = clean.grid.height / 2;
    const int col = clean.grid.width - 24;
    for (const float bad : {std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        const Grid spoilt = grid_about(lon0, lat0, 3.0, hills);
        const_cast<float &>(spoilt.values[static_cast<std::size_t>(row) * spoilt.grid.width +
                                          col]) = bad;
        for (int tile : kTileSizes) {
            SCOPED_TRACE(std::to_string(bad) + ", tile " + std::to_string(tile));
            std::vector<float> b_clean(2 * nav_dem_tile_count(&clean.grid, tile));
            std::vector<float> b_spoilt(b_clean.size());
            geonav_dem d_clean, d_spoilt;
            ASSERT_EQ(nav_dem_init(&d_clean, &clean.grid, nullptr, tile, b_clean.data()), 0);
            ASSERT_EQ(nav_dem_init(&d_spoilt, &spoilt.grid, nullptr, tile, b_spoilt.data()), 0);
            EXPECT_EQ(d_spoilt.min_height, d_clean.min_height);
            EXPECT_EQ(d_spoilt.max_height, d_clean.max_height);
            for (float bound : b_spoilt) {
                // Finite, or the empty bounds of a tile without data.
                EXPECT_TRUE(std::isfinite(bound) || bound == INFINITY || bound == -INFINITY);
            }
            const Terrain want = terrain_sample(d_clean, s, view.data());
            const Terrain got = terrain_sample(d_spoilt, s, view.data());
            ASSERT_EQ(want.status, GEONAV_TERRAIN_GROUND);
            EXPECT_EQ(got.status, want.status);
            EXPECT_TRUE(same_bits(got.lon, want.lon) && same_bits(got.lat, want.lat) &&
                        same_bits(got.height, want.height));
        }
        // Reads that would use the cell have no data; the ones beside it do.
        const double *t = spoilt.grid.transform;
        const double cell_lon = t[0] + (col + 0.5) * t[1];
        const double cell_lat = t[3] + (row + 0.5) * t[5];
        double v;
        EXPECT_EQ(nav_grid_value(&spoilt.grid, cell_lon + 0.25 * t[1], cell_lat, &v), 0);
        EXPECT_EQ(nav_grid_value(&spoilt.grid, cell_lon + 2.0 * t[1], cell_lat, &v), 1);
    }
}

TEST(NavTerrain, MissesAndAGeoid)
{
    const Scene s;
    const Grid ground(0.0, 40.0, 400, 400, 0.1, [](double, double) { return 500.0; });
    const Grid geoid(0.0, 40.0, 40, 40, 1.0, [](double, double) { return 30.0; });
    geonav_dem dem;
    ASSERT_EQ(nav_dem_init(&dem, &ground.grid, &geoid.grid, 0, nullptr), 0);
    EXPECT_EQ(dem.min_height, 530.0);
    EXPECT_EQ(dem.max_height, 530.0);

    // Heights are above the geoid: h = H + N.
    const std::vector<float> view = scan_view(20.0);
    const Terrain t = terrain_sample(dem, s, view.data());
    EXPECT_EQ(t.status, GEONAV_TERRAIN_GROUND);
    EXPECT_NEAR(t.height, 530.0f, 0.01f);
    double h;
    ASSERT_EQ(nav_dem_height(&dem, t.lon, t.lat, &h), 1);
    EXPECT_DOUBLE_EQ(h, 530.0);

    // A view along the horizon misses: NaN as from nav_get_geonav.
    const float horizon[3] = {0.0f, 1.0f, 0.0f};
    const Terrain miss = terrain_sample(dem, s, horizon);
    EXPECT_EQ(miss.status, GEONAV_TERRAIN_MISS);
    EXPECT_TRUE(std::isnan(miss.lon) && std::isnan(miss.lat) && std::isnan(miss.height));

    // A height function above the bounds it was given: the search cannot
    // hold, and says so with the ellipsoid answer.
    ConeContext tall{0.0, 0.0};
    geonav_dem lying;
    ASSERT_EQ(nav_dem_init_function(
                  &lying,
                  [](void *, double, double, double *h) {
                      *h = 5000.0;
                      return 1;
                  },
                  &tall, nullptr, 0.0, 1000.0, kCell),
              0);
    const Terrain broken = terrain_sample(lying, s, view.data());
    EXPECT_EQ(broken.status, GEONAV_TERRAIN_LIMITS);
    EXPECT_EQ(broken.height, 0.0f);
    float e_lon, e_lat, e_sz, e_sa, e_vz, e_va;
    nav_get_geonav(s.sun, s.pos, view.data(), s.coef, s.m, &e_lon, &e_lat, &e_sz, &e_sa, &e_vz,
                   &e_va);
    EXPECT_TRUE(same_bits(broken.lon, e_lon) && same_bits(broken.lat, e_lat));

    // A spacecraft inside the Earth: every sample a miss.
    Scene inside;
    nav_get_pos(inside.pos, 10.0f, 20.0f, -50.0f);
    const auto *v = reinterpret_cast<const float(*)[3]>(view.data());
    float out[7];
    int status = -9;
    ASSERT_EQ(nav_terrain_line(&dem, inside.sun, inside.pos, inside.vel, inside.angles, v, 1,
                               &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                               &status),
              0);
    EXPECT_EQ(status, GEONAV_TERRAIN_MISS);
    EXPECT_TRUE(std::isnan(out[2]));
    (void)kNaNf;
}

}  // namespace
