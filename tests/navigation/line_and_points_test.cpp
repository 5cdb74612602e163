// The whole-line and many-point calls against the per-sample routines they
// replace, bit for bit, over realistic scan lines and over the degenerate
// and non-finite inputs that the per-sample routines already handle; and
// the two Earth tests of a line of sight and a position.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr double kRadPerDeg = 3.141592653589793 / 180.0;

struct State {
    float pos[3], vel[3], angles[3];
};

// A spacecraft 705 km up at a latitude and longitude, moving at 7.5 km/s
// along a heading given by the latitude and longitude rates.
State orbiting(float lat, float lon, float dlat, float dlon, float roll, float pitch, float yaw)
{
    State s;
    nav_get_pos(s.pos, lat, lon, 705.0f);
    nav_get_vel(s.vel, lat, dlat, lon, dlon);
    for (float &v : s.vel) v *= 7.5f;
    s.angles[0] = roll;
    s.angles[1] = pitch;
    s.angles[2] = yaw;
    return s;
}

// n view vectors scanning across the track, evenly from -max to +max degrees.
std::vector<float> scan_views(int n, double max_degrees)
{
    std::vector<float> views(3 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double a = (-max_degrees + 2.0 * max_degrees * k / (n - 1)) * kRadPerDeg;
        views[3 * k + 0] = 0.0f;
        views[3 * k + 1] = static_cast<float>(std::sin(a));
        views[3 * k + 2] = static_cast<float>(std::cos(a));
    }
    return views;
}

struct LineOutputs {
    explicit LineOutputs(int n) : values(6, std::vector<float>(static_cast<std::size_t>(n), -7.0f))
    {}
    std::vector<std::vector<float>> values;  // lon, lat, solar and sensor zenith and azimuth
};

// The loop that nav_geolocate_line replaces.
LineOutputs per_sample(const float sun[3], const State &s, const std::vector<float> &views, int n)
{
    LineOutputs out(n);
    float rows[3][3];
    float *m[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    nav_gd_orient(s.pos, s.vel, s.angles, m, coef);
    for (int k = 0; k < n; ++k) {
        auto &v = out.values;
        nav_get_geonav(sun, s.pos, &views[3 * k], coef, m, &v[0][k], &v[1][k], &v[2][k], &v[3][k],
                       &v[4][k], &v[5][k]);
    }
    return out;
}

LineOutputs whole_line(const float sun[3], const State &s, const std::vector<float> &views, int n)
{
    LineOutputs out(n);
    auto &v = out.values;
    nav_geolocate_line(sun, s.pos, s.vel, s.angles,
                       reinterpret_cast<const float(*)[3]>(views.data()), n, v[0].data(),
                       v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data());
    return out;
}

void expect_same_line(const LineOutputs &actual, const LineOutputs &expected, int n)
{
    const char *const names[6] = {"lon",           "lat",           "solar zenith",
                                  "solar azimuth", "sensor zenith", "sensor azimuth"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(same_bits(actual.values[i].data(), expected.values[i].data(), n)) << names[i];
    }
}

// Realistic passes: 1354 samples to +-55 degrees, under several attitudes,
// from the equator to over the pole, ascending and descending.
// clang-format off
const State kPasses[] = {
    orbiting(0.0f, 0.0f, 1.0f, 0.2f, 0.0f, 0.0f, 0.0f),
    orbiting(35.5f, -120.25f, -1.0f, 0.3f, 0.1f, -0.2f, 0.05f),
    orbiting(-62.0f, 45.0f, 1.0f, -0.4f, 2.0f, 1.0f, -3.0f),
    orbiting(81.3f, 170.0f, 0.2f, 1.0f, -0.5f, 0.0f, 0.0f),
    orbiting(89.99f, 10.0f, 0.0f, 1.0f, 0.0f, 0.3f, 0.0f),
};
// clang-format on

const float kSun[3] = {0.4f, -0.75f, 0.52f};

TEST(GeolocateLine, RealisticScanLinesMatchThePerSampleLoop)
{
    constexpr int kSamples = 1354;
    const std::vector<float> views = scan_views(kSamples, 55.0);
    for (const State &s : kPasses) {
        SCOPED_TRACE("pass at " + std::to_string(s.pos[0]) + ", " + std::to_string(s.pos[1]) +
                     ", " + std::to_string(s.pos[2]));
        expect_same_line(whole_line(kSun, s, views, kSamples), per_sample(kSun, s, views, kSamples),
                         kSamples);
    }
}

// Past the limb (about 64 degrees at 705 km) the samples see space: NaN
// geolocation, sensor azimuth 0, exactly as the per-sample routine gives.
TEST(GeolocateLine, ScanBeyondTheLimbMatchesThePerSampleLoop)
{
    constexpr int kSamples = 301;
    const std::vector<float> views = scan_views(kSamples, 75.0);
    const LineOutputs line = whole_line(kSun, kPasses[1], views, kSamples);
    expect_same_line(line, per_sample(kSun, kPasses[1], views, kSamples), kSamples);
    EXPECT_TRUE(std::isnan(line.values[1][0]));
    EXPECT_FALSE(std::isnan(line.values[1][kSamples / 2]));
}

// Degenerate states and views: every outcome of the per-sample routines
// (NaN, infinite, signed zeros), reached the same way by the line call.
TEST(GeolocateLine, DegenerateAndNonFiniteInputsMatchThePerSampleLoop)
{
    // clang-format off
    const State states[] = {
        {{0, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}},            // position of zero length
        {{0, 0, 7000}, {0, 0, 0}, {0, 0, 0}},            // above the pole, no velocity
        {{0, 0, 7000}, {7.5f, 0, 0}, {0, 0, 0}},         // nadir on the polar axis
        {{kNaNf, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}},        // NaN position
        {{7000, 0, 0}, {kNaNf, 7.5f, 0}, {0, 0, 0}},     // NaN velocity
        {{7000, 0, 0}, {0, 7.5f, 0}, {0, 0, kNaNf}},     // NaN yaw
        {{1e30f, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}},        // squares overflow in float
        {{6000, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}},         // inside the Earth
        {{7000, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}},         // ordinary
    };
    // clang-format on
    // clang-format off
    const std::vector<float> views = {
        0, 0, 1,             0, 1, 0,              0, 0, 0,     kNaNf, 0, 1,
        0, 0, -1,            kInff, 0, 1,          0.5f, 0, 0.8660254f,
        0.00001f, 0, 1,      -0.0f, -0.0f, 1,      0x1p-100f, 0, 0x1p-100f,
    };
    // clang-format on
    const int n = static_cast<int>(views.size() / 3);
    const float suns[][3] = {{1, 0, 0}, {kNaNf, 0, 0}, {0, 0, 0}, {kInff, 0, 0}};
    for (const State &s : states) {
        for (const auto &sun : suns) {
            SCOPED_TRACE("state " + std::to_string(&s - states) + ", Sun " +
                         std::to_string(&sun - suns));
            expect_same_line(whole_line(sun, s, views, n), per_sample(sun, s, views, n), n);
        }
    }
}

// Short lines of every length up to a few samples, with views that see the
// Earth and views that see space side by side (neighbouring samples are made
// together, so a miss must not disturb its neighbours): each gives the
// per-sample loop's bits and writes nothing past its last sample.
TEST(GeolocateLine, ShortLinesWithMissesBetweenHitsMatchThePerSampleLoop)
{
    const std::vector<float> wide = scan_views(9, 80.0);  // samples 0 and 8 past the limb
    // Hits and misses alternating: scan angles 0, -80, 20, 80, -20, -60, 40, 60, -40.
    const int order[] = {4, 0, 5, 8, 3, 1, 6, 7, 2};
    std::vector<float> mixed;
    for (int k : order) {
        mixed.insert(mixed.end(), &wide[3 * k], &wide[3 * k + 3]);
    }
    constexpr int kSpare = 5;
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(std::to_string(n) + " samples");
        LineOutputs line(n + kSpare);
        auto &v = line.values;
        nav_geolocate_line(kSun, kPasses[2].pos, kPasses[2].vel, kPasses[2].angles,
                           reinterpret_cast<const float(*)[3]>(mixed.data()), n, v[0].data(),
                           v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data());
        expect_same_line(line, per_sample(kSun, kPasses[2], mixed, n), n);
        for (const auto &array : v) {
            for (int k = n; k < n + kSpare; ++k) EXPECT_EQ(array[k], -7.0f) << "index " << k;
        }
    }
    const LineOutputs all = whole_line(kSun, kPasses[2], mixed, 9);
    EXPECT_TRUE(std::isnan(all.values[1][1]));
    EXPECT_FALSE(std::isnan(all.values[1][0]));
    EXPECT_FALSE(std::isnan(all.values[1][2]));
}

// Any state, attitude, Sun and views, drawn at random: positions from inside
// the Earth to far beyond it (some over a pole), attitudes of a few degrees
// or any angle, Suns of any direction (some of zero length), and views near
// nadir, exactly at nadir, across the limb and anywhere, mixed within a line.
TEST(GeolocateLine, RandomLinesMatchThePerSampleLoop)
{
    std::mt19937 random(20250621);
    auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random() % 1000001) / 1000000.0f;
    };
    for (int line = 0; line < 300; ++line) {
        const float radius = uniform(3000.0f, 45000.0f);
        const float lat = line % 25 == 0 ? 90.0f : uniform(-90.0f, 90.0f);
        const float lon = uniform(-180.0f, 180.0f);
        const float turn = line % 3 == 0 ? 180.0f : 3.0f;
        State s;
        nav_get_pos(s.pos, lat, lon, radius - 6378.0f);
        for (int j = 0; j < 3; ++j) {
            s.vel[j] = uniform(-8.0f, 8.0f);
            s.angles[j] = uniform(-turn, turn);
        }
        float sun[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        if (line % 20 == 0) {
            sun[0] = sun[1] = sun[2] = 0.0f;
        }
        const int n = 1 + line % 41;
        std::vector<float> views;
        for (int k = 0; k < n; ++k) {
            const float spread = (k + line) % 4 == 0 ? 0.0f : (k + line) % 4 == 1 ? 0.01f : 1.5f;
            views.push_back(uniform(-spread, spread));
            views.push_back(uniform(-spread, spread));
            views.push_back((k + line) % 4 == 3 ? uniform(-1.0f, 1.0f) : 1.0f);
        }
        SCOPED_TRACE("line " + std::to_string(line));
        expect_same_line(whole_line(sun, s, views, n), per_sample(sun, s, views, n), n);
    }
}

TEST(GeolocateLine, NoSamplesWritesNothing)
{
    const std::vector<float> views = scan_views(4, 10.0);
    for (int n : {0, -3}) {
        LineOutputs out(4);
        auto &v = out.values;
        nav_geolocate_line(kSun, kPasses[0].pos, kPasses[0].vel, kPasses[0].angles,
                           reinterpret_cast<const float(*)[3]>(views.data()), n, v[0].data(),
                           v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data());
        for (const auto &array : v) {
            for (float x : array) EXPECT_EQ(x, -7.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Many lines in one call
// ---------------------------------------------------------------------------

// A granule of lines: each pass of kPasses and two degenerate states, with
// the attitude and the Sun varying from line to line, and views that
// change from line to line as a wobbling scan mirror would give.
struct GranuleInput {
    std::vector<float> sun, pos, vel, angles, view;
    int lines = 0, samples = 0;
};

GranuleInput make_granule(int lines, int samples)
{
    GranuleInput g;
    g.lines = lines;
    g.samples = samples;
    const State degenerate[] = {{{0, 0, 7000}, {0, 0, 0}, {0, 0, 0}},
                                {{kNaNf, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}}};
    for (int i = 0; i < lines; ++i) {
        const int kind = i % 7;
        const State s = kind < 5 ? kPasses[kind] : degenerate[kind - 5];
        for (int j = 0; j < 3; ++j) {
            g.pos.push_back(s.pos[j]);
            g.vel.push_back(s.vel[j]);
            g.angles.push_back(s.angles[j] + 0.01f * static_cast<float>(i * (j + 1)));
            g.sun.push_back(kSun[j] + 0.001f * static_cast<float>(i));
        }
        const std::vector<float> views = scan_views(samples, 55.0 + 0.5 * (i % 5));
        g.view.insert(g.view.end(), views.begin(), views.end());
    }
    return g;
}

// The granule in blocks of block_lines lines (the last one shorter), one
// call per block with every pointer advanced to the block's first line, as a
// caller that shares the lines out over its own threads makes them.
std::vector<std::vector<float>> run_granule(const GranuleInput &g, int block_lines)
{
    const std::size_t size = static_cast<std::size_t>(g.lines) * g.samples;
    std::vector<std::vector<float>> out(6, std::vector<float>(size, -7.0f));
    auto rows = [](const std::vector<float> &v, std::size_t first_row) {
        return reinterpret_cast<const float(*)[3]>(v.data()) + first_row;
    };
    for (int first = 0; first < g.lines; first += block_lines) {
        const int lines = std::min(block_lines, g.lines - first);
        const std::size_t line = static_cast<std::size_t>(first);
        const std::size_t at = line * g.samples;
        nav_geolocate_granule(rows(g.sun, line), rows(g.pos, line), rows(g.vel, line),
                              rows(g.angles, line), rows(g.view, at), lines, g.samples,
                              out[0].data() + at, out[1].data() + at, out[2].data() + at,
                              out[3].data() + at, out[4].data() + at, out[5].data() + at);
    }
    return out;
}

// The whole granule in one call, and in blocks of every size, gives each line
// what the line call gives it.
TEST(GeolocateGranule, AnySplitIntoBlocksMatchesTheLineCallPerLine)
{
    const GranuleInput g = make_granule(23, 1354);
    std::vector<LineOutputs> expected;
    for (int i = 0; i < g.lines; ++i) {
        State s;
        for (int j = 0; j < 3; ++j) {
            s.pos[j] = g.pos[3 * i + j];
            s.vel[j] = g.vel[3 * i + j];
            s.angles[j] = g.angles[3 * i + j];
        }
        const std::vector<float> views(g.view.begin() + 3 * i * g.samples,
                                       g.view.begin() + 3 * (i + 1) * g.samples);
        expected.push_back(whole_line(&g.sun[3 * i], s, views, g.samples));
    }
    for (int block_lines : {23, 1, 2, 5, 16, 64}) {
        SCOPED_TRACE(std::to_string(block_lines) + " lines a block");
        const auto out = run_granule(g, block_lines);
        for (int i = 0; i < g.lines; ++i) {
            for (int k = 0; k < 6; ++k) {
                EXPECT_TRUE(same_bits(&out[k][static_cast<std::size_t>(i) * g.samples],
                                      expected[i].values[k].data(), g.samples))
                    << "line " << i << ", output " << k;
            }
        }
    }
}

TEST(GeolocateGranule, EmptyGranuleWritesNothing)
{
    const GranuleInput g = make_granule(2, 3);
    for (const auto &shape : {std::make_pair(0, 3), std::make_pair(2, 0), std::make_pair(-1, 3)}) {
        GranuleInput h = g;
        h.lines = shape.first;
        h.samples = shape.second;
        std::vector<std::vector<float>> out(6, std::vector<float>(6, -7.0f));
        auto rows = [](const std::vector<float> &v) {
            return reinterpret_cast<const float(*)[3]>(v.data());
        };
        nav_geolocate_granule(rows(h.sun), rows(h.pos), rows(h.vel), rows(h.angles), rows(h.view),
                              h.lines, h.samples, out[0].data(), out[1].data(), out[2].data(),
                              out[3].data(), out[4].data(), out[5].data());
        for (const auto &array : out) {
            for (float x : array) EXPECT_EQ(x, -7.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Viewing angles at many ground points
// ---------------------------------------------------------------------------

void expect_points_match_get_zenaz(const float pos[3], const std::vector<float> &lon,
                                   const std::vector<float> &lat)
{
    const int n = static_cast<int>(lon.size());
    std::vector<float> zenith(lon.size(), -7.0f), azimuth(lon.size(), -7.0f);
    std::vector<float> ref_zenith(lon.size()), ref_azimuth(lon.size());
    get_zenaz_points(pos, lon.data(), lat.data(), n, zenith.data(), azimuth.data());
    for (int k = 0; k < n; ++k) {
        get_zenaz(pos, lon[k], lat[k], &ref_zenith[k], &ref_azimuth[k]);
    }
    EXPECT_TRUE(same_bits(zenith.data(), ref_zenith.data(), n)) << "zenith";
    EXPECT_TRUE(same_bits(azimuth.data(), ref_azimuth.data(), n)) << "azimuth";
}

// The ground points of realistic scan lines, seen from their spacecraft.
TEST(GetZenazPoints, GroundPointsOfScanLinesMatchGetZenaz)
{
    constexpr int kSamples = 1354;
    const std::vector<float> views = scan_views(kSamples, 55.0);
    for (const State &s : kPasses) {
        const LineOutputs line = whole_line(kSun, s, views, kSamples);
        expect_points_match_get_zenaz(s.pos, line.values[0], line.values[1]);
    }
}

// A whole-Earth grid with the poles, the date line, signed zeros and
// non-finite coordinates, from positions whose frame products meet zero
// operands (which the matrix product skips) and infinities.
TEST(GetZenazPoints, GridAndNonFiniteCoordinatesMatchGetZenaz)
{
    std::vector<float> lon, lat;
    for (float la : {-90.0f, -89.999f, -45.0f, -0.0f, 0.0f, 30.0f, 89.999f, 90.0f}) {
        for (float lo : {-180.0f, -90.0f, -0.0f, 0.0f, 45.0f, 90.0f, 179.999f, 180.0f}) {
            lon.push_back(lo);
            lat.push_back(la);
        }
    }
    const float odd[] = {kNaNf, kInff, -kInff, 1e30f, 720.0f};
    for (float x : odd) {
        lon.push_back(x);
        lat.push_back(10.0f);
        lon.push_back(10.0f);
        lat.push_back(x);
    }
    const float positions[][3] = {{7000, 500, 0},      {0, 0, 7000},     {0, 0, 0},
                                  {1e30f, 0, 0},       {kInff, 0, 0},    {kNaNf, 1, 1},
                                  {-3000, 4000, 5000}, {6378.137f, 0, 0}};
    for (const auto &pos : positions) {
        SCOPED_TRACE("position " + std::to_string(&pos - positions));
        expect_points_match_get_zenaz(pos, lon, lat);
    }
}

TEST(GetZenazPoints, NoPointsWritesNothing)
{
    const float pos[3] = {7000, 0, 0}, lon[1] = {0}, lat[1] = {0};
    float zenith[1] = {-7}, azimuth[1] = {-7};
    get_zenaz_points(pos, lon, lat, 0, zenith, azimuth);
    get_zenaz_points(pos, lon, lat, -1, zenith, azimuth);
    EXPECT_EQ(zenith[0], -7.0f);
    EXPECT_EQ(azimuth[0], -7.0f);
}

// ---------------------------------------------------------------------------
// Does a line of sight meet the Earth?  Is a position inside it?
// ---------------------------------------------------------------------------

struct SightCase {
    float pos[3];
    float view[3];
    int meets;
    const char *what;
};

// Over the equator flying east, sensor y to the south, z to the nadir; the
// limb lies asin(6378.137 / 7000) = 65.7 degrees off nadir.
// clang-format off
const SightCase kSightCases[] = {
    {{7000, 0, 0}, {0, 0, 1}, 1, "nadir"},
    {{7000, 0, 0}, {0, 0, 5}, 1, "nadir, longer view vector"},
    {{7000, 0, 0}, {0, 0.906307787f, 0.422618262f}, 1, "65 degrees off nadir, short of the limb"},
    {{7000, 0, 0}, {0, 0.913545458f, 0.406736643f}, 0, "66 degrees off nadir, past the limb"},
    {{7000, 0, 0}, {0, 1, 0}, 0, "parallel to the horizon"},
    {{7000, 0, 0}, {0, 0, -1}, 0, "away from the Earth: both crossings behind"},
    {{7000, 0, 0}, {0, 0, 0}, 0, "view of zero length"},
    {{7000, 0, 0}, {kNaNf, 0, 1}, 0, "NaN view"},
    {{7000, 0, 0}, {0, kInff, 1}, 0, "infinite view"},
    {{6000, 0, 0}, {0, 0, 1}, 1, "inside the Earth, toward the centre"},
    {{6000, 0, 0}, {0, 0, -1}, 1, "inside the Earth, outward: one crossing ahead"},
    {{0, 0, 6356.8f}, {0, 0, 1}, 1, "just above the pole, nadir"},
    {{kNaNf, 0, 0}, {0, 0, 1}, 0, "NaN position"},
};
// clang-format on

TEST(ViewMeetsEarth, KnownGeometry)
{
    for (const SightCase &c : kSightCases) {
        const float vel[3] = {0, 7.5f, 0}, angles[3] = {0, 0, 0};
        float rows[3][3], coef[10];
        float *m[3] = {rows[0], rows[1], rows[2]};
        nav_gd_orient(c.pos, vel, angles, m, coef);
        EXPECT_EQ(nav_view_meets_earth(coef, c.view), c.meets) << c.what;
    }
}

// Over realistic and beyond-the-limb scans from outside the Earth, the view
// meets the Earth exactly where the line call finds a ground point in front
// of the sensor (a finite sensor zenith below 90 degrees).
TEST(ViewMeetsEarth, AgreesWithTheGeolocationOfScanLines)
{
    constexpr int kSamples = 501;
    std::vector<float> views = scan_views(kSamples, 80.0);
    for (std::size_t k = 2; k < views.size(); k += 60) views[k] = -views[k];  // some point up
    for (const State &s : kPasses) {
        float rows[3][3], coef[10];
        float *m[3] = {rows[0], rows[1], rows[2]};
        nav_gd_orient(s.pos, s.vel, s.angles, m, coef);
        const LineOutputs line = whole_line(kSun, s, views, kSamples);
        for (int k = 0; k < kSamples; ++k) {
            const float zenith = line.values[4][k];
            const int in_front = std::isfinite(zenith) && zenith < 90.0f ? 1 : 0;
            EXPECT_EQ(nav_view_meets_earth(coef, &views[3 * k]), in_front) << "sample " << k;
        }
    }
}

struct InsideCase {
    float pos[3];
    int inside;
    const char *what;
};

// clang-format off
const InsideCase kInsideCases[] = {
    {{0, 0, 0}, 1, "the centre"},
    {{6378.0f, 0, 0}, 1, "just below the equator's surface"},
    {{6378.3f, 0, 0}, 0, "just above it"},
    {{0, 0, 6356.6f}, 1, "just below the pole"},
    {{0, 0, 6357.0f}, 0, "above the pole though within the equatorial radius"},
    {{-4500.0f, 4500.0f, 0}, 1, "inside, off the axes"},
    {{7000, 0, 0}, 0, "in orbit"},
    {{kNaNf, 0, 0}, 0, "NaN"},
    {{0, kInff, 0}, 0, "infinite"},
    {{1e30f, 0, 0}, 0, "squares overflow in float"},
};
// clang-format on

TEST(InsideEarth, KnownPositions)
{
    for (const InsideCase &c : kInsideCases) {
        EXPECT_EQ(nav_inside_earth(c.pos), c.inside) << c.what;
    }
}

// Positions within a few metres of the surface: the answer is the sign of
// slot 9 of the coefficients, to the last bit.
TEST(InsideEarth, AgreesWithTheCoefficientsNearTheSurface)
{
    test_support::Uniform uniform(20240229u);
    const float vel[3] = {0, 0, 7.5f}, angles[3] = {0, 0, 0};
    int inside = 0;
    for (int k = 0; k < 4000; ++k) {
        float pos[3], rows[3][3], coef[10];
        float *m[3] = {rows[0], rows[1], rows[2]};
        const float lat = static_cast<float>(uniform(-90.0, 90.0));
        const float lon = static_cast<float>(uniform(-180.0, 180.0));
        const float height = static_cast<float>(uniform(-0.005, 0.005));
        nav_get_pos(pos, lat, lon, height);
        nav_gd_orient(pos, vel, angles, m, coef);
        ASSERT_EQ(nav_inside_earth(pos), coef[9] < 0.0f ? 1 : 0) << "position " << k;
        inside += nav_inside_earth(pos);
    }
    // Both answers occur, so the agreement is not that of a constant.
    EXPECT_GT(inside, 1000);
    EXPECT_LT(inside, 3000);
}

}  // namespace
