// The workloads that every benchmark draws on: a granule of scan lines from a
// near-polar orbit, the view vectors of one scan line, instants of one day for
// the Sun routines, and ground points.
//
// The numbers are made once, deterministically, so that the wall-time
// benchmarks, the instruction counts and the granule program all see the same
// inputs.
#ifndef GEONAV_BENCH_SCENARIO_H
#define GEONAV_BENCH_SCENARIO_H

#include <array>
#include <vector>

namespace geonav_bench {

// A scan line of a 1354-sample whisk-broom sensor that sweeps +-55 degrees
// across track, and a five-minute granule of 2030 such lines.
constexpr int kSamplesPerLine = 1354;
constexpr int kLinesPerGranule = 2030;
constexpr double kScanHalfWidthDeg = 55.0;

// Spacecraft position (km) and velocity (km/s), Earth-fixed, and attitude
// angles (degrees) for one scan line.
struct SpacecraftState {
    float pos[3];
    float vel[3];
    float angles[3];
};

struct Granule {
    int year;
    int day;
    double start_seconds;  // UT seconds of day of the first line
    double line_interval;  // seconds between lines
    std::vector<SpacecraftState> lines;
    // Sensor-frame view vectors of the samples of a line, west to east.
    std::vector<std::array<float, 3>> views;

    double line_seconds(int line) const { return start_seconds + line * line_interval; }
};

// The granule, built on first use.
const Granule &granule();

// A 3x3 float matrix with the row pointers that the row-pointer routines take.
// Not copyable: the pointers point into the object itself.
struct RowMatrix {
    float rows[3][3] = {};
    float *ptr[3] = {rows[0], rows[1], rows[2]};

    RowMatrix() = default;
    RowMatrix(const RowMatrix &) = delete;
    RowMatrix &operator=(const RowMatrix &) = delete;
};

// One instant for the Sun routines, with a ground point for sunangs_.  The
// hours are a float and the seconds are exactly that float times 3600, so
// that every routine sees the same instant.
struct SunInstant {
    int year;
    int day;
    float hours;
    double seconds;
    float lon;  // degrees east
    float lat;  // degrees north
};

constexpr int kInstantsPerSet = 1024;

// Instants of one nutation-cache interval: 2025 day 172 between 12:00 and
// 24:00 UT, so that after the first call every call finds the cache filled.
const std::vector<SunInstant> &cache_hit_instants();

// The same times of day on days 172 and 174 in turn, so that every call
// finds another day key in the cache and refills it.
const std::vector<SunInstant> &cache_miss_instants();

// Geodetic latitude, longitude (degrees) and height (km) of ground points
// under one scan line.
struct GroundPoint {
    float lat;
    float lon;
    float alt;
};
const std::vector<GroundPoint> &ground_points();

// The scan line used for the per-sample benchmarks (the middle of the
// granule), and its Earth-fixed Sun vector from l_sun_.
constexpr int kBenchLine = kLinesPerGranule / 2;
std::array<float, 3> bench_line_sun();

}  // namespace geonav_bench

#endif
