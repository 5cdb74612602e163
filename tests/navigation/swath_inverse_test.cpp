// The swath model and its inverse on a synthetic 2030 x 1354 granule: the
// forward model beside the line call at whole lines and samples; the
// inverse of points made by the forward model at random fractional lines and
// samples (within 1e-3 of both, the model's point at the answer within 1 m);
// the statuses of points off the granule, beyond the scan and on the far
// side; the same bits however the array is split or ordered; and the
// refused descriptions and an unprepared swath.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::bits_of;

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
constexpr double kA = 6378.137;               // km
constexpr double kE2 = 0.00669438499958795;   // f (2 - f), f = 1/298.257
constexpr double kOmega = 7.29211585494e-05;  // rad/s
constexpr double kGM = 398600.4418;           // km^3/s^2
constexpr int kLines = 2030;
constexpr int kSamples = 1354;
constexpr double kLinePeriod = 0.1477;  // s: ten detectors per 1.477-s scan
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Earth-fixed state of a circular orbit 705 km up, inclined 98.2 degrees,
// with its node at `node` degrees east at time 0 (two-body, the Earth
// turning beneath), in double.
void circular_state(double t, double node, double pos[3], double vel[3])
{
    const double r = kA + 705.0;
    const double n = std::sqrt(kGM / (r * r * r));
    const double inc = 98.2 * kRad, w = node * kRad;
    const double u = 2.0 + n * t;
    const double p[3] = {std::cos(w), std::sin(w), 0.0};
    const double q[3] = {-std::cos(inc) * std::sin(w), std::cos(inc) * std::cos(w), std::sin(inc)};
    double ri[3], vi[3];
    for (int c = 0; c < 3; ++c) {
        ri[c] = r * (std::cos(u) * p[c] + std::sin(u) * q[c]);
        vi[c] = r * n * (-std::sin(u) * p[c] + std::cos(u) * q[c]);
    }
    const double th = kOmega * t, ct = std::cos(th), st = std::sin(th);
    pos[0] = ct * ri[0] + st * ri[1];
    pos[1] = -st * ri[0] + ct * ri[1];
    pos[2] = ri[2];
    vel[0] = ct * vi[0] + st * vi[1] + kOmega * pos[1];
    vel[1] = -st * vi[0] + ct * vi[1] - kOmega * pos[0];
    vel[2] = vi[2];
}

// Earth-fixed point of a geodetic longitude, latitude (degrees) and height
// (metres), km.
void earth_fixed(double lon, double lat, double height_m, double out[3])
{
    const double sl = std::sin(lat * kRad), cl = std::cos(lat * kRad);
    const double n = kA / std::sqrt(1.0 - kE2 * sl * sl);
    const double h = height_m * 1e-3;
    out[0] = (n + h) * cl * std::cos(lon * kRad);
    out[1] = (n + h) * cl * std::sin(lon * kRad);
    out[2] = (n * (1.0 - kE2) + h) * sl;
}

double distance_m(const double a[3], const double b[3])
{
    return 1e3 * std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                           (a[2] - b[2]) * (a[2] - b[2]));
}

// A granule: per-line states (or a 10-s table), attitude, scan.
struct Granule {
    std::vector<double> line_t, table_t, pos, vel;
    std::vector<float> angles, scan, views;
    std::vector<double> workspace;
    geonav_swath swath{};

    // Prepares the swath for the inverse (after any change to it).
    void prepare()
    {
        workspace.assign(nav_swath_workspace(&swath), 0.0);
        ASSERT_EQ(nav_swath_prepare(&swath, workspace.data()), 0);
    }

    // first_line: index of line 0 in a longer pass (for granules cut from
    // it); half_scan: degrees; tilt: along-track degrees; attitude: vary the
    // angles over the granule; table: a 10-s table instead of per-line
    // states; view_table: the scan as a view table (views of
    // nav_cross_track_views, or a curved scan with curve != 0).
    Granule(int lines, int first_line, int samples, double half_scan, float tilt, bool attitude,
            bool table, bool view_table, double curve = 0.0)
    {
        const double node = -60.0;
        line_t.resize(lines);
        for (int i = 0; i < lines; ++i) line_t[i] = (first_line + i) * kLinePeriod;
        if (table) {
            const double t0 = std::floor(line_t.front() / 10.0) * 10.0;
            for (double t = t0; t < line_t.back() + 10.0; t += 10.0) table_t.push_back(t);
        } else {
            table_t = line_t;
        }
        pos.resize(3 * table_t.size());
        vel.resize(3 * table_t.size());
        for (size_t k = 0; k < table_t.size(); ++k) {
            circular_state(table_t[k], node, &pos[3 * k], &vel[3 * k]);
        }
        if (attitude) {
            angles.resize(3 * lines);
            for (int i = 0; i < lines; ++i) {
                const double t = line_t[i];
                angles[3 * i] = static_cast<float>(0.3 * std::sin(t / 40.0));
                angles[3 * i + 1] = static_cast<float>(-0.2 + 0.1 * std::cos(t / 25.0));
                angles[3 * i + 2] = static_cast<float>(3.8 * std::cos(t / 900.0));
            }
        }
        scan.resize(samples);
        for (int j = 0; j < samples; ++j) {
            scan[j] = static_cast<float>(-half_scan + 2.0 * half_scan * j / (samples - 1));
        }
        if (view_table) {
            views.resize(3 * samples);
            nav_cross_track_views(scan.data(), samples, tilt,
                                  reinterpret_cast<float(*)[3]>(views.data()));
            for (int j = 0; j < samples; ++j) {
                const double s = scan[j] / half_scan;
                views[3 * j] += static_cast<float>(curve * s * s);
            }
        }
        swath.lines = lines;
        swath.line_t = line_t.data();
        swath.table_n = static_cast<int>(table_t.size());
        swath.table_t = table ? table_t.data() : line_t.data();
        swath.table_pos = reinterpret_cast<const double(*)[3]>(pos.data());
        swath.table_vel = reinterpret_cast<const double(*)[3]>(vel.data());
        swath.angles = attitude ? reinterpret_cast<const float(*)[3]>(angles.data()) : nullptr;
        swath.samples = samples;
        swath.view = view_table ? reinterpret_cast<const float(*)[3]>(views.data()) : nullptr;
        swath.scan_angle = scan.data();
        swath.along_track = tilt;
        prepare();
    }
};

struct Points {
    std::vector<double> line, sample, height, lon, lat;
};

// n points of the model at random fractional lines and samples and heights
// from -400 m to 8 km.
Points model_points(const geonav_swath &swath, int n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Points p;
    for (int k = 0; k < n; ++k) {
        p.line.push_back(unit(random) * (swath.lines - 1));
        p.sample.push_back(unit(random) * (swath.samples - 1));
        p.height.push_back(-400.0 + 8400.0 * unit(random));
    }
    p.lon.resize(n);
    p.lat.resize(n);
    EXPECT_EQ(nav_swath_locate(&swath, p.line.data(), p.sample.data(), p.height.data(), n,
                               p.lon.data(), p.lat.data()),
              0);
    return p;
}

struct Inverse {
    std::vector<double> line, sample;
    std::vector<int> status;
};

Inverse invert(const geonav_swath &swath, const Points &p)
{
    const int n = static_cast<int>(p.lon.size());
    Inverse r{std::vector<double>(n), std::vector<double>(n), std::vector<int>(n)};
    EXPECT_EQ(nav_swath_inverse(&swath, p.lon.data(), p.lat.data(), p.height.data(), n,
                                r.line.data(), r.sample.data(), r.status.data()),
              0);
    return r;
}

// The model's ground point at (line, sample, height), km, Earth-fixed.
void model_point(const geonav_swath &swath, double line, double sample, double height,
                 double out[3])
{
    double lon, lat;
    ASSERT_EQ(nav_swath_locate(&swath, &line, &sample, &height, 1, &lon, &lat), 0);
    earth_fixed(lon, lat, height, out);
}

// ---------------------------------------------------------------------------
// The forward model beside the line call.
// ---------------------------------------------------------------------------

TEST(SwathLocate, AgreesWithTheLineCallAtWholeLinesAndSamples)
{
    for (const bool attitude : {false, true}) {
        const Granule g(kLines, 0, kSamples, 55.0, 0.0f, attitude, false, false);
        std::vector<float> views(3 * kSamples);
        auto *view = reinterpret_cast<float(*)[3]>(views.data());
        nav_cross_track_views(g.scan.data(), kSamples, 0.0f, view);
        for (const int i : {0, 1015, kLines - 1}) {
            float pos[3], vel[3], angles[3] = {0.0f, 0.0f, 0.0f};
            for (int c = 0; c < 3; ++c) {
                pos[c] = static_cast<float>(g.pos[3 * i + c]);
                vel[c] = static_cast<float>(g.vel[3 * i + c]);
                if (attitude) angles[c] = g.angles[3 * i + c];
            }
            std::vector<float> out(6 * kSamples);
            float *o = out.data();
            const float sun[3] = {1.0f, 0.0f, 0.0f};
            nav_geolocate_line(sun, pos, vel, angles, view, kSamples, o, o + kSamples,
                               o + 2 * kSamples, o + 3 * kSamples, o + 4 * kSamples,
                               o + 5 * kSamples);
            for (const int j : {0, 1, 677, kSamples - 1}) {
                double expected[3], actual[3];
                earth_fixed(o[j], o[kSamples + j], 0.0, expected);
                model_point(g.swath, i, j, 0.0, actual);
                EXPECT_LT(distance_m(expected, actual), 3.0)
                    << "line " << i << " sample " << j << " attitude " << attitude;
            }
        }
    }
}

TEST(SwathLocate, OutsideTheGranuleIsNaN)
{
    const Granule g(kLines, 0, kSamples, 55.0, 0.0f, false, false, false);
    const double line[] = {-1e-9, kLines - 1 + 1e-9, 10.0, 10.0, kNaN, 10.0};
    const double sample[] = {5.0, 5.0, -1e-9, kSamples - 1 + 1e-9, 5.0, 5.0};
    const double height[] = {0.0, 0.0, 0.0, 0.0, 0.0, kNaN};
    double lon[6], lat[6];
    ASSERT_EQ(nav_swath_locate(&g.swath, line, sample, height, 6, lon, lat), 0);
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(std::isnan(lon[k]) && std::isnan(lat[k])) << "case " << k;
    }
}

// How far, in lines, the answer (line, sample) is from a root of the model
// for the point `truth` of height `height`: the distance of the model's point
// at the answer from it, over how far the model's point moves per line
// there (about a kilometre, several with a jittery attitude).
double miss_in_lines(const geonav_swath &swath, const double truth[3], double line, double sample,
                     double height)
{
    double back[3], before[3], after[3];
    model_point(swath, line, sample, height, back);
    const double last = swath.lines - 1.0;
    const double l0 = std::max(line - 1e-3, 0.0), l1 = std::min(line + 1e-3, last);
    model_point(swath, l0, sample, height, before);
    model_point(swath, l1, sample, height, after);
    return distance_m(truth, back) / (distance_m(before, after) / (l1 - l0));
}

// ---------------------------------------------------------------------------
// Round trips through the inverse.
// ---------------------------------------------------------------------------

struct Configuration {
    const char *name;
    float tilt;
    bool attitude, table, view_table;
    double curve;
    // m/s added to the velocities across the orbit plane: velocities that
    // are not the derivative of the positions (the package's demo states
    // leave out the node's drift, some 1.4 m/s across the plane).
    double velocity_error = 0.0;
};

// clang-format off
const Configuration kConfigurations[] = {
    {"per-line states, cross-track scan",               0.0f,  false, false, false, 0.0},
    {"per-line states, tilted scan, varying attitude",  20.0f, true,  false, false, 0.0},
    {"10-s table, view table, varying attitude",        0.0f,  true,  true,  true,  0.0},
    {"per-line states, curved view table, attitude",    -5.0f, true,  false, true,  0.02},
    {"per-line states 1.4 m/s off, attitude",           0.0f,  true,  false, false, 0.0, 1.4},
    {"10-s table 1.4 m/s off, tilted scan",             10.0f, false, true,  false, 0.0, 1.4},
    {"per-line states 8 m/s off, attitude",             0.0f,  true,  false, false, 0.0, 8.0},
};
// clang-format on

// Adds velocity_error m/s across the orbit plane to the granule's
// velocities (along p x v).
void add_velocity_error(Granule &g, double velocity_error)
{
    for (size_t k = 0; k < g.table_t.size(); ++k) {
        const double *p = &g.pos[3 * k];
        double *v = &g.vel[3 * k];
        const double h[3] = {p[1] * v[2] - p[2] * v[1], p[2] * v[0] - p[0] * v[2],
                             p[0] * v[1] - p[1] * v[0]};
        const double length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        for (int c = 0; c < 3; ++c) v[c] += 1e-3 * velocity_error * h[c] / length;
    }
    g.prepare();
}

TEST(SwathInverse, FindsModelPointsToAThousandthOfALineAndSample)
{
    for (const Configuration &c : kConfigurations) {
        Granule g(kLines, 0, kSamples, 55.0, c.tilt, c.attitude, c.table, c.view_table, c.curve);
        if (c.velocity_error != 0.0) {
            add_velocity_error(g, c.velocity_error);
        }
        const Points p = model_points(g.swath, 3000, 31);
        const Inverse r = invert(g.swath, p);
        double worst_line = 0.0, worst_sample = 0.0, worst_m = 0.0, worst_miss = 0.0;
        for (size_t k = 0; k < p.lon.size(); ++k) {
            ASSERT_EQ(r.status[k], GEONAV_INVERSE_FOUND) << c.name << ", point " << k;
            worst_line = std::max(worst_line, std::fabs(r.line[k] - p.line[k]));
            worst_sample = std::max(worst_sample, std::fabs(r.sample[k] - p.sample[k]));
            double truth[3], back[3];
            earth_fixed(p.lon[k], p.lat[k], p.height[k], truth);
            model_point(g.swath, r.line[k], r.sample[k], p.height[k], back);
            worst_m = std::max(worst_m, distance_m(truth, back));
            worst_miss = std::max(
                worst_miss, miss_in_lines(g.swath, truth, r.line[k], r.sample[k], p.height[k]));
        }
        // Velocities off the positions' derivative turn the model's frame
        // back and forth within each interval of per-line states, so that a
        // point may lie in the plane of several fractional lines: the answer
        // is one of them, not always the point's own line.
        if (c.velocity_error == 0.0) {
            EXPECT_LT(worst_line, 1e-3) << c.name;
            EXPECT_LT(worst_sample, 1e-3) << c.name;
        }
        EXPECT_LT(worst_miss, 1e-3) << c.name;
        EXPECT_LT(worst_m, 1.0) << c.name;
        std::printf("%-48s worst %.2e line, %.2e sample, %.3f m, %.1e line off a root\n", c.name,
                    worst_line, worst_sample, worst_m, worst_miss);
    }
}

// ---------------------------------------------------------------------------
// Statuses.
// ---------------------------------------------------------------------------

// Points of a longer pass with a wider scan, inverted on a granule cut from
// its middle: each point's status follows from where it was made, and a
// FOUND answer is the point's own line and sample.
TEST(SwathInverse, PointsOffTheGranuleGetTheirStatus)
{
    constexpr int kMargin = 300;  // lines before and after the granule
    constexpr int kExtra = 80;    // samples beyond each end of the scan
    const double step = 110.0 / (kSamples - 1);
    const double wide_half = 55.0 + kExtra * step;
    for (const bool attitude : {false, true}) {
        const Granule pass(kLines + 2 * kMargin, -kMargin, kSamples + 2 * kExtra, wide_half, 0.0f,
                           attitude, false, false);
        Granule granule(kLines, 0, kSamples, 55.0, 0.0f, attitude, false, false);
        // The granule's scan angles are the pass's own, its middle ones.
        std::copy(pass.scan.begin() + kExtra, pass.scan.begin() + kExtra + kSamples,
                  granule.scan.begin());
        granule.prepare();
        const Points p = model_points(pass.swath, 4000, 7);
        const Inverse r = invert(granule.swath, p);
        int seen[5] = {0, 0, 0, 0, 0};
        for (size_t k = 0; k < p.lon.size(); ++k) {
            const double line = p.line[k] - kMargin, sample = p.sample[k] - kExtra;
            const double margin = 1e-3;
            if (line < -margin || line > kLines - 1 + margin) {
                EXPECT_EQ(r.status[k], GEONAV_INVERSE_OUTSIDE_LINES) << line << " " << sample;
            } else if (line > margin && line < kLines - 1 - margin) {
                if (sample < -margin || sample > kSamples - 1 + margin) {
                    EXPECT_EQ(r.status[k], GEONAV_INVERSE_OUTSIDE_SCAN) << line << " " << sample;
                } else if (sample > margin && sample < kSamples - 1 - margin) {
                    EXPECT_EQ(r.status[k], GEONAV_INVERSE_FOUND) << line << " " << sample;
                }
            }
            if (r.status[k] == GEONAV_INVERSE_FOUND) {
                EXPECT_LT(std::fabs(r.line[k] - line), 1e-3);
                EXPECT_LT(std::fabs(r.sample[k] - sample), 1e-3);
            } else {
                EXPECT_TRUE(std::isnan(r.line[k]) && std::isnan(r.sample[k]));
            }
            ++seen[r.status[k]];
        }
        EXPECT_GT(seen[GEONAV_INVERSE_FOUND], 0);
        EXPECT_GT(seen[GEONAV_INVERSE_OUTSIDE_LINES], 0);
        EXPECT_GT(seen[GEONAV_INVERSE_OUTSIDE_SCAN], 0);
    }
}

// The far crossing of a line of sight through the ellipsoid is seen at that
// line and sample, hidden behind the near one.
TEST(SwathInverse, TheFarCrossingIsHidden)
{
    const Granule g(kLines, 0, kSamples, 55.0, 0.0f, false, false, false);
    for (const int i : {3, 1015, 2020}) {
        for (const double j : {2.5, 400.25, 677.0, 1300.75}) {
            double lon, lat;
            const double line = i;
            ASSERT_EQ(nav_swath_locate(&g.swath, &line, &j, nullptr, 1, &lon, &lat), 0);
            double near[3];
            earth_fixed(lon, lat, 0.0, near);
            // p + t (near - p) on the ellipsoid: t = 1 and the other root.
            const double *p = &g.pos[3 * i];
            double d[3];
            for (int c = 0; c < 3; ++c) d[c] = near[c] - p[c];
            const double g_z = 1.0 / (1.0 - kE2);
            const double alpha = d[0] * d[0] + d[1] * d[1] + g_z * d[2] * d[2];
            const double gamma = p[0] * p[0] + p[1] * p[1] + g_z * p[2] * p[2] - kA * kA;
            const double t_far = gamma / alpha;  // the product of the roots, with t = 1
            double far[3];
            for (int c = 0; c < 3; ++c) far[c] = p[c] + t_far * d[c];
            const double far_lon = std::atan2(far[1], far[0]) / kRad;
            const double far_lat =
                std::atan2(far[2], (1.0 - kE2) * std::hypot(far[0], far[1])) / kRad;
            double out_line, out_sample;
            int status;
            ASSERT_EQ(nav_swath_inverse(&g.swath, &far_lon, &far_lat, nullptr, 1, &out_line,
                                        &out_sample, &status),
                      0);
            EXPECT_EQ(status, GEONAV_INVERSE_HIDDEN) << i << " " << j;
            EXPECT_NEAR(out_line, line, 1e-3);
            EXPECT_NEAR(out_sample, j, 1e-3);
        }
    }
}

// Over the whole globe a FOUND answer is never wrong: the model's point at
// it is the point.
TEST(SwathInverse, NoWrongFoundOverTheGlobe)
{
    const Granule g(kLines, 0, kSamples, 55.0, 10.0f, true, false, false);
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Points p;
    const int n = 20000;
    for (int k = 0; k < n; ++k) {
        p.lon.push_back(-180.0 + 360.0 * unit(random));
        p.lat.push_back(std::asin(2.0 * unit(random) - 1.0) / kRad);
        p.height.push_back(3000.0 * unit(random));
    }
    const Inverse r = invert(g.swath, p);
    int seen[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        ASSERT_GE(r.status[k], 0);
        ASSERT_LE(r.status[k], 4);
        ++seen[r.status[k]];
        EXPECT_NE(r.status[k], GEONAV_INVERSE_NO_CONVERGENCE) << p.lon[k] << " " << p.lat[k];
        if (r.status[k] == GEONAV_INVERSE_FOUND) {
            double truth[3], back[3];
            earth_fixed(p.lon[k], p.lat[k], p.height[k], truth);
            model_point(g.swath, r.line[k], r.sample[k], p.height[k], back);
            EXPECT_LT(distance_m(truth, back), 1.0) << p.lon[k] << " " << p.lat[k];
        }
    }
    EXPECT_EQ(seen[GEONAV_INVERSE_NO_CONVERGENCE], 0);
    EXPECT_GT(seen[GEONAV_INVERSE_FOUND], 0);
    EXPECT_GT(seen[GEONAV_INVERSE_HIDDEN], 0);
    EXPECT_GT(seen[GEONAV_INVERSE_OUTSIDE_SCAN], 0);
}

// Granules at high northern and southern latitudes and turned about the
// Earth's axis to every quarter of longitude, their points given in other
// turns of longitude too: every point is found at its own line and sample.
TEST(SwathInverse, EveryQuarterOfLatitudeAndLongitude)
{
    for (const int first_line : {0, 6800, -6800}) {
        Granule g(kLines, first_line, kSamples, 55.0, 0.0f, true, false, false);
        const std::vector<double> pos = g.pos, vel = g.vel;
        for (const double turn : {0.0, 90.0, 180.0, -90.0, 135.0}) {
            const double c = std::cos(turn * kRad), s = std::sin(turn * kRad);
            for (size_t k = 0; k < pos.size(); k += 3) {
                g.pos[k] = c * pos[k] - s * pos[k + 1];
                g.pos[k + 1] = s * pos[k] + c * pos[k + 1];
                g.vel[k] = c * vel[k] - s * vel[k + 1];
                g.vel[k + 1] = s * vel[k] + c * vel[k + 1];
            }
            g.prepare();
            Points p = model_points(g.swath, 400, 41);
            for (size_t k = 0; k < p.lon.size(); ++k) {
                p.lon[k] += 360.0 * static_cast<double>(static_cast<int>(k % 5) - 2);
            }
            const Inverse r = invert(g.swath, p);
            for (size_t k = 0; k < p.lon.size(); ++k) {
                ASSERT_EQ(r.status[k], GEONAV_INVERSE_FOUND)
                    << first_line << " " << turn << " point " << k << " at " << p.lat[k];
                EXPECT_NEAR(r.line[k], p.line[k], 1e-6) << first_line << " " << turn << " " << k;
                EXPECT_NEAR(r.sample[k], p.sample[k], 1e-6) << first_line << " " << turn << " " << k;
            }
        }
    }
}

TEST(SwathInverse, PointsWithoutCoordinatesHaveNoAnswer)
{
    const Granule g(kLines, 0, kSamples, 55.0, 0.0f, false, false, false);
    const double lon[] = {kNaN, 10.0, 10.0, 10.0};
    const double lat[] = {10.0, kNaN, 90.5, 10.0};
    const double height[] = {0.0, 0.0, 0.0, kNaN};
    double line[4], sample[4];
    int status[4];
    ASSERT_EQ(nav_swath_inverse(&g.swath, lon, lat, height, 4, line, sample, status), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(status[k], GEONAV_INVERSE_NO_CONVERGENCE) << k;
        EXPECT_TRUE(std::isnan(line[k]) && std::isnan(sample[k])) << k;
    }
}

// ---------------------------------------------------------------------------
// Over terrain.
// ---------------------------------------------------------------------------

// A round mountain, metres: `top` high at (lon0, lat0), falling off over
// `width` km.
struct Mountain {
    double lon0, lat0, top, width;
};

int mountain_height(void *context, double lon, double lat, double *height)
{
    const Mountain &m = *static_cast<const Mountain *>(context);
    const double east = (lon - m.lon0) * kRad * kA * std::cos(m.lat0 * kRad);
    const double north = (lat - m.lat0) * kRad * kA;
    const double d2 = (east * east + north * north) / (m.width * m.width);
    *height = m.top * std::exp(-d2);
    return 1;
}

// Over flat ground the terrain call is the ellipsoid inverse, bit for bit;
// over a 5-km peak, steeper than the line of sight, near the scan's edge it takes each point's height
// from the ground (the model's point at the answer is the point), hides
// points in the mountain's shadow toward the far edge of the scan, and
// hides nothing far from it.
TEST(SwathInverseTerrain, HeightsFromTheGroundAndPointsInItsShadowHidden)
{
    const Granule g(kLines, 0, kSamples, 55.0, 0.0f, false, false, false);
    double lon0, lat0;
    const double line0 = 1015.0, sample0 = 1250.0;
    ASSERT_EQ(nav_swath_locate(&g.swath, &line0, &sample0, nullptr, 1, &lon0, &lat0), 0);
    Mountain flat{lon0, lat0, 0.0, 3.0}, peak{lon0, lat0, 5000.0, 3.0};

    std::vector<double> lon, lat;
    for (int a = -40; a <= 40; ++a) {
        for (int b = -40; b <= 40; ++b) {
            lon.push_back(lon0 + 0.006 * a);
            lat.push_back(lat0 + 0.006 * b);
        }
    }
    const int n = static_cast<int>(lon.size());
    std::vector<double> line(n), sample(n), height(n), e_line(n), e_sample(n);
    std::vector<int> status(n), e_status(n);

    geonav_dem dem;
    ASSERT_EQ(nav_dem_init_function(&dem, mountain_height, &flat, nullptr, 0.0, 0.0, 0.005), 0);
    ASSERT_EQ(nav_swath_inverse_terrain(&dem, &g.swath, lon.data(), lat.data(), n, line.data(),
                                        sample.data(), height.data(), status.data()),
              0);
    ASSERT_EQ(nav_swath_inverse(&g.swath, lon.data(), lat.data(), nullptr, n, e_line.data(),
                                e_sample.data(), e_status.data()),
              0);
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(status[k], e_status[k]) << k;
        ASSERT_EQ(bits_of(line[k]), bits_of(e_line[k])) << k;
        ASSERT_EQ(bits_of(sample[k]), bits_of(e_sample[k])) << k;
    }

    ASSERT_EQ(nav_dem_init_function(&dem, mountain_height, &peak, nullptr, 0.0, 5000.0, 0.005), 0);
    ASSERT_EQ(nav_swath_inverse_terrain(&dem, &g.swath, lon.data(), lat.data(), n, line.data(),
                                        sample.data(), height.data(), status.data()),
              0);
    int hidden = 0, found = 0;
    for (int k = 0; k < n; ++k) {
        double expected;
        mountain_height(&peak, lon[k], lat[k], &expected);
        ASSERT_NEAR(height[k], expected, 1e-9 * peak.top);
        const double east = (lon[k] - lon0) * kRad * kA * std::cos(lat0 * kRad);
        const double north = (lat[k] - lat0) * kRad * kA;
        const double from_peak = std::hypot(east, north);
        if (status[k] == GEONAV_INVERSE_FOUND) {
            ++found;
            double truth[3], back[3];
            earth_fixed(lon[k], lat[k], height[k], truth);
            model_point(g.swath, line[k], sample[k], height[k], back);
            EXPECT_LT(distance_m(truth, back), 1.0);
        } else {
            ASSERT_EQ(status[k], GEONAV_INVERSE_HIDDEN) << lon[k] << " " << lat[k];
            ++hidden;
            // In the shadow: beyond the peak, seen from the spacecraft
            // (toward larger samples), and within its reach.
            EXPECT_GT(sample[k], sample0);
            EXPECT_LT(from_peak, 25.0);
        }
    }
    EXPECT_GT(hidden, 20);
    EXPECT_GT(found, n / 2);
    std::printf("a 5-km mountain at sample %.0f: %d of %d points hidden\n", sample0, hidden, n);
}

// ---------------------------------------------------------------------------
// Blocks and order.
// ---------------------------------------------------------------------------

// Each point's answer has the same bits alone (last to first), and among
// the points shuffled and cut into blocks of random sizes (a few points,
// fewer than a vector's lanes, up to hundreds), as threads would take them;
// for per-line states and a coarser table, points on the granule, beyond
// its ends and beyond the scan, and points without a latitude among them.
TEST(SwathInverse, SameBitsInBlocksAndInAnyOrder)
{
    for (const bool table : {false, true}) {
        const Granule pass(kLines + 400, -200, kSamples, 60.0, 0.0f, true, table, false);
        const Granule g(kLines, 0, kSamples, 55.0, 0.0f, true, table, false);
        Points p = model_points(pass.swath, 5000, 3);
        const int n = static_cast<int>(p.lon.size());
        for (int k = 0; k < n; k += 37) p.lat[k] = kNaN;
        const Inverse whole = invert(g.swath, p);

        std::vector<int> order(n);
        for (int k = 0; k < n; ++k) order[k] = k;
        std::mt19937 random(5);
        std::shuffle(order.begin(), order.end(), random);
        Points shuffled;
        for (const int k : order) {
            shuffled.lon.push_back(p.lon[k]);
            shuffled.lat.push_back(p.lat[k]);
            shuffled.height.push_back(p.height[k]);
        }
        Inverse blocks{std::vector<double>(n), std::vector<double>(n), std::vector<int>(n)};
        for (int first = 0; first < n;) {
            constexpr int kSizes[] = {1, 2, 3, 4, 5, 7, 15, 16, 17, 31, 33, 64, 700};
            const int size =
                std::min(n - first, kSizes[random() % (sizeof(kSizes) / sizeof(kSizes[0]))]);
            ASSERT_EQ(nav_swath_inverse(&g.swath, &shuffled.lon[first], &shuffled.lat[first],
                                        &shuffled.height[first], size, &blocks.line[first],
                                        &blocks.sample[first], &blocks.status[first]),
                      0);
            first += size;
        }
        Inverse single{std::vector<double>(n), std::vector<double>(n), std::vector<int>(n)};
        for (int k = n - 1; k >= 0; --k) {
            ASSERT_EQ(nav_swath_inverse(&g.swath, &p.lon[k], &p.lat[k], &p.height[k], 1,
                                        &single.line[k], &single.sample[k], &single.status[k]),
                      0);
        }
        int found = 0;
        for (int q = 0; q < n; ++q) {
            const int k = order[q];
            found += whole.status[k] == GEONAV_INVERSE_FOUND;
            ASSERT_EQ(blocks.status[q], whole.status[k]) << k;
            ASSERT_EQ(bits_of(blocks.line[q]), bits_of(whole.line[k])) << k;
            ASSERT_EQ(bits_of(blocks.sample[q]), bits_of(whole.sample[k])) << k;
            ASSERT_EQ(single.status[k], whole.status[k]) << k;
            ASSERT_EQ(bits_of(single.line[k]), bits_of(whole.line[k])) << k;
            ASSERT_EQ(bits_of(single.sample[k]), bits_of(whole.sample[k])) << k;
        }
        EXPECT_GT(found, n / 2) << (table ? "table" : "per-line states");
    }
}

// A longitude a turn east or west is the same meridian: the point's answer
// has the same bits.  Such points take the inverse's general steps for the
// longitude's reduction, the others its faster ones, so this holds those
// against each other; each point sits beside its copy a turn away, so that
// points of both kinds share every block.  Longitudes on a grid of 2^-20
// degree, whose reduction by a turn is exact; per-line states and a table,
// a steered scan, and points on the granule and beyond its ends and scan.
TEST(SwathInverse, ALongitudeATurnAwayGivesTheSameBits)
{
    for (const bool table : {false, true}) {
        const Granule pass(kLines + 400, -200, kSamples, 60.0, 0.0f, true, table, false);
        const Granule g(kLines, 0, kSamples, 55.0, 0.0f, true, table, false);
        const Points p = model_points(pass.swath, 3000, 41);
        const int n = static_cast<int>(p.lon.size());
        std::vector<double> lon, lat, height;
        for (int k = 0; k < n; ++k) {
            const double grid = std::ldexp(std::round(std::ldexp(p.lon[k], 20)), -20);
            for (const double turn : {0.0, k % 2 == 0 ? 360.0 : -360.0}) {
                lon.push_back(grid + turn);
                lat.push_back(p.lat[k]);
                height.push_back(p.height[k]);
            }
        }
        const int m = static_cast<int>(lon.size());
        Inverse r{std::vector<double>(m), std::vector<double>(m), std::vector<int>(m)};
        ASSERT_EQ(nav_swath_inverse(&g.swath, lon.data(), lat.data(), height.data(), m,
                                    r.line.data(), r.sample.data(), r.status.data()),
                  0);
        int found = 0, other = 0;
        for (int k = 0; k < m; k += 2) {
            found += r.status[k] == GEONAV_INVERSE_FOUND;
            other += r.status[k] != GEONAV_INVERSE_FOUND;
            ASSERT_EQ(r.status[k + 1], r.status[k]) << lon[k];
            ASSERT_EQ(bits_of(r.line[k + 1]), bits_of(r.line[k])) << lon[k];
            ASSERT_EQ(bits_of(r.sample[k + 1]), bits_of(r.sample[k])) << lon[k];
        }
        EXPECT_GT(found, n / 2);
        EXPECT_GT(other, n / 20);
    }
}

// A jittery attitude (angles random within 0.2 degree from line to line)
// moves the ground by more than a line's spacing between lines, so a point
// has several lines in whose plane it lies; and velocities 1.4 m/s off the
// positions' derivative (as the package's demo states are) turn the model's
// frame between lines away from the lines' own.  Each point's answer is the
// same alone, in a block and in reverse order, and a FOUND answer is a root
// of the model: its ground point is the point.
TEST(SwathInverse, JitteryAttitudeAndInconsistentVelocitiesGiveTheModelsRoot)
{
    Granule g(kLines, 0, kSamples, 55.0, 0.0f, true, false, false);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (size_t k = 0; k < g.angles.size(); ++k) {
        g.angles[k] = static_cast<float>(static_cast<double>(g.angles[k]) + jitter(random));
    }
    add_velocity_error(g, 1.4);
    const Points p = model_points(g.swath, 4000, 23);
    const int n = static_cast<int>(p.lon.size());
    const Inverse whole = invert(g.swath, p);
    Inverse reversed{std::vector<double>(n), std::vector<double>(n), std::vector<int>(n)};
    std::vector<double> rlon(p.lon.rbegin(), p.lon.rend()), rlat(p.lat.rbegin(), p.lat.rend()),
        rheight(p.height.rbegin(), p.height.rend());
    ASSERT_EQ(nav_swath_inverse(&g.swath, rlon.data(), rlat.data(), rheight.data(), n,
                                reversed.line.data(), reversed.sample.data(),
                                reversed.status.data()),
              0);
    int found = 0;
    double worst = 0.0;
    for (int k = 0; k < n; ++k) {
        double line, sample;
        int status;
        ASSERT_EQ(nav_swath_inverse(&g.swath, &p.lon[k], &p.lat[k], &p.height[k], 1, &line, &sample,
                                    &status),
                  0);
        const int r = n - 1 - k;
        ASSERT_EQ(status, whole.status[k]) << k;
        ASSERT_EQ(reversed.status[r], whole.status[k]) << k;
        ASSERT_EQ(bits_of(line), bits_of(whole.line[k])) << k;
        ASSERT_EQ(bits_of(sample), bits_of(whole.sample[k])) << k;
        ASSERT_EQ(bits_of(reversed.line[r]), bits_of(whole.line[k])) << k;
        ASSERT_EQ(bits_of(reversed.sample[r]), bits_of(whole.sample[k])) << k;
        if (status != GEONAV_INVERSE_FOUND) {
            continue;
        }
        ++found;
        double truth[3];
        earth_fixed(p.lon[k], p.lat[k], p.height[k], truth);
        worst = std::max(worst, miss_in_lines(g.swath, truth, line, sample, p.height[k]));
    }

    EXPECT_GT(found, 99 * n / 100);
    EXPECT_LT(worst, 1e-3);
    std::printf("jittery attitude, velocities 1.4 m/s off: %d of %d found, worst %.1e line\n",
                found, n, worst);
}

// ---------------------------------------------------------------------------
// Refused descriptions.
// ---------------------------------------------------------------------------

TEST(SwathCheck, RefusesBadDescriptionsAndWritesNothing)
{
    struct Case {
        const char *what;
        void (*spoil)(Granule &);
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"one line",                 [](Granule &g) { g.swath.lines = 1; },                      GEONAV_SWATH_ELINES},
        {"line times not rising",    [](Granule &g) { g.line_t[5] = g.line_t[4]; },              GEONAV_SWATH_ELINES},
        {"a NaN line time",          [](Granule &g) { g.line_t[9] = kNaN; },                     GEONAV_SWATH_ELINES},
        {"one table row",            [](Granule &g) { g.swath.table_n = 1; },                    GEONAV_SWATH_ETABLE},
        {"table ends too early",     [](Granule &g) { g.swath.table_n -= 1; },                   GEONAV_SWATH_ETABLE},
        {"no velocities",            [](Granule &g) { g.swath.table_vel = nullptr; },            GEONAV_SWATH_ETABLE},
        {"one sample",               [](Granule &g) { g.swath.samples = 1; },                    GEONAV_SWATH_ESCAN},
        {"scan turns back",          [](Granule &g) { g.scan[7] = g.scan[5]; },                  GEONAV_SWATH_ESCAN},
        {"scan beyond 90",           [](Granule &g) { g.scan.back() = 90.0f; },                  GEONAV_SWATH_ESCAN},
        {"tilt of 90",               [](Granule &g) { g.swath.along_track = 90.0f; },            GEONAV_SWATH_ESCAN},
        {"no scan at all",           [](Granule &g) { g.swath.scan_angle = nullptr; },           GEONAV_SWATH_ESCAN},
        {"a view away from Earth",   [](Granule &g) { g.views[3 * 4 + 2] = -0.1f; },             GEONAV_SWATH_ESCAN},
        {"views turn back",          [](Granule &g) { g.views[3 * 8 + 1] = g.views[3 * 6 + 1]; }, GEONAV_SWATH_ESCAN},
    };
    // clang-format on
    for (const Case &c : cases) {
        Granule g(100, 0, 50, 55.0, 0.0f, false, true, true);
        g.swath.view = nullptr;
        if (std::string(c.what).find("view") != std::string::npos) {
            g.swath.view = reinterpret_cast<const float(*)[3]>(g.views.data());
        }
        ASSERT_EQ(nav_swath_check(&g.swath), 0) << c.what;
        c.spoil(g);
        EXPECT_EQ(nav_swath_check(&g.swath), c.expected) << c.what;
        EXPECT_EQ(nav_swath_workspace(&g.swath), 0u) << c.what;
        EXPECT_EQ(nav_swath_prepare(&g.swath, g.workspace.data()), c.expected) << c.what;
        EXPECT_EQ(g.swath.prepared, nullptr) << c.what;
        const double lon = 10.0, lat = 20.0, line_in = 3.0, sample_in = 4.0;
        double line = -7.0, sample = -7.0, out_lon = -7.0, out_lat = -7.0;
        int status = -7;
        EXPECT_EQ(nav_swath_inverse(&g.swath, &lon, &lat, nullptr, 1, &line, &sample, &status),
                  GEONAV_SWATH_EPREPARED);
        EXPECT_EQ(nav_swath_locate(&g.swath, &line_in, &sample_in, nullptr, 1, &out_lon, &out_lat),
                  c.expected);
        EXPECT_TRUE(line == -7.0 && sample == -7.0 && status == -7 && out_lon == -7.0 &&
                    out_lat == -7.0)
            << c.what;
    }
    EXPECT_EQ(nav_swath_check(nullptr), GEONAV_SWATH_ELINES);
    Granule g(100, 0, 50, 55.0, 0.0f, false, false, false);
    EXPECT_EQ(nav_swath_prepare(&g.swath, nullptr), GEONAV_SWATH_EPREPARED);
    EXPECT_EQ(g.swath.prepared, nullptr);
}

}  // namespace
