// The benchmark workloads: the front ends' demo orbit and scanner sampled at
// the line rate of a five-minute granule, and the instants and ground points
// derived from it.
#include "scenario.h"

#include <cmath>

#include "geonav_constants.h"
#include "geonav.h"
#include "geonav_frontend/demo_scene.h"

namespace geonav_bench {
namespace {

using geonav::kPi;
using geonav::kSecondsPerHour;

// The granule: 2030 lines in 300 s, starting 2025 day 172 at 10:30 UT, on the front ends' demo
// scene (its orbit and scanner), the descending node crossed at the middle of the granule.
constexpr int kYear = 2025;
constexpr int kDay = 172;
constexpr double kStartSeconds = 10.5 * kSecondsPerHour;
constexpr double kGranuleSeconds = 300.0;
constexpr double kNodeSeconds = kStartSeconds + kGranuleSeconds / 2.0;

// Small attitude angles, degrees, slowly varying along the granule.
constexpr double kRoll = 0.02;
constexpr double kPitch = -0.015;
constexpr double kYaw = 0.03;
constexpr double kAttitudeWobble = 0.01;
constexpr double kWobbleLines = 400.0;

static_assert(kSamplesPerLine == geonav_frontend::kDemoSamples, "the demo scanner's samples");
static_assert(kScanHalfWidthDeg == geonav_frontend::kDemoHalfScanDeg, "the demo scanner's swath");

// The state tau seconds after the first line, rounded to float as the routines take it.
SpacecraftState state_at(const geonav_frontend::CircularOrbit &orbit, double tau)
{
    const geonav_frontend::OrbitState state = orbit.at(kStartSeconds + tau - kNodeSeconds);
    SpacecraftState st;
    for (int j = 0; j < 3; ++j) {
        st.pos[j] = static_cast<float>(state.pos[j]);
        st.vel[j] = static_cast<float>(state.vel[j]);
    }
    return st;
}

Granule build_granule()
{
    Granule g;
    g.year = kYear;
    g.day = kDay;
    g.start_seconds = kStartSeconds;
    g.line_interval = kGranuleSeconds / kLinesPerGranule;
    g.lines.reserve(kLinesPerGranule);
    const geonav_frontend::CircularOrbit orbit =
        geonav_frontend::demo_orbit(geonav_frontend::demo_node_longitude(kYear, kDay, kNodeSeconds));
    for (int i = 0; i < kLinesPerGranule; ++i) {
        SpacecraftState st = state_at(orbit, i * g.line_interval);
        const double phase = 2.0 * kPi * i / kWobbleLines;
        st.angles[0] = static_cast<float>(kRoll + kAttitudeWobble * std::sin(phase));
        st.angles[1] = static_cast<float>(kPitch);
        st.angles[2] = static_cast<float>(kYaw + kAttitudeWobble * std::cos(phase));
        g.lines.push_back(st);
    }
    // The demo scanner: sensor frame z toward nadir, y across track; the scan turns about x.
    g.views.resize(kSamplesPerLine);
    for (int k = 0; k < kSamplesPerLine; ++k) {
        geonav_frontend::demo_view_vector(k, kSamplesPerLine, g.views[k].data());
    }
    return g;
}

std::vector<SunInstant> build_instants(bool alternate_days)
{
    std::vector<SunInstant> out;
    out.reserve(kInstantsPerSet);
    for (int k = 0; k < kInstantsPerSet; ++k) {
        SunInstant s;
        s.year = kYear;
        s.day = (alternate_days && (k % 2 == 1)) ? kDay + 2 : kDay;
        // Strictly inside 12:00..24:00, where the day key does not change.
        s.hours = static_cast<float>(12.0 + (k + 0.5) * 12.0 / kInstantsPerSet);
        s.seconds = static_cast<double>(s.hours) * kSecondsPerHour;
        // Ground points spread over the globe (a golden-ratio walk).
        const double a = std::fmod(k * 0.6180339887498949, 1.0);
        const double b = std::fmod(k * 0.7548776662466927, 1.0);
        s.lon = static_cast<float>(-180.0 + 360.0 * a);
        s.lat = static_cast<float>(-70.0 + 140.0 * b);
        out.push_back(s);
    }
    return out;
}

std::vector<GroundPoint> build_ground_points()
{
    const Granule &g = granule();
    const SpacecraftState &st = g.lines[kBenchLine];
    RowMatrix m;
    float coef[10];
    nav_gd_orient(st.pos, st.vel, st.angles, m.ptr, coef);
    const std::array<float, 3> sun = bench_line_sun();

    std::vector<GroundPoint> out;
    out.reserve(kSamplesPerLine);
    for (int k = 0; k < kSamplesPerLine; ++k) {
        float lon, lat, sz, sa, vz, va;
        nav_get_geonav(sun.data(), st.pos, g.views[k].data(), coef, m.ptr, &lon, &lat, &sz, &sa,
                       &vz, &va);
        // Heights of a terrain profile, 0 to 2 km.
        const float alt = static_cast<float>(1.0 + std::sin(k * 0.05));
        out.push_back({lat, lon, alt});
    }
    return out;
}

}  // namespace

const Granule &granule()
{
    static const Granule g = build_granule();
    return g;
}

const std::vector<SunInstant> &cache_hit_instants()
{
    static const std::vector<SunInstant> v = build_instants(false);
    return v;
}

const std::vector<SunInstant> &cache_miss_instants()
{
    static const std::vector<SunInstant> v = build_instants(true);
    return v;
}

const std::vector<GroundPoint> &ground_points()
{
    static const std::vector<GroundPoint> v = build_ground_points();
    return v;
}

std::array<float, 3> bench_line_sun()
{
    const Granule &g = granule();
    int year = g.year;
    int day = g.day;
    double sec = g.line_seconds(kBenchLine);
    std::array<float, 3> sun;
    float distance;
    l_sun_(&year, &day, &sec, sun.data(), &distance);
    return sun;
}

}  // namespace geonav_bench
