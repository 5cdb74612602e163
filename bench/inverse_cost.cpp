// Cost of inverse geolocation per point beside the line call's cost per
// sample, on one core, in the same run.
//
// A 2030 x 1354 granule of per-line states (a circular orbit 705 km up,
// 0.1477 s between lines, a cross-track scan of +-55 degrees) and 20,000
// points made by the swath model (nav_swath_locate) at random fractional
// lines and samples and heights of 0 to 3 km.  Timed:
//   - nav_geolocate_line of the 1354 samples of a line, per sample;
//   - nav_swath_inverse of the points in random order, per point (each
//     search starts far from its answer), and sorted along the track (as
//     the pixels of a grid or a swath come), with attitude 0 and with
//     attitude angles that change from line to line;
// and prints each inverse as a share of the line call's sample, then the
// figures as key=value lines.  Usage: geonav_inverse_cost [REPETITIONS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "geonav.h"
#include "timing.h"

namespace {

constexpr int kLines = 2030;
constexpr int kSamples = 1354;
constexpr int kPoints = 20000;
constexpr double kLinePeriod = 0.1477;  // s
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 6378.137 + 705.0;              // km
constexpr double kGM = 398600.4418;                       // km^3/s^2
constexpr double kEarthRotationRate = 7.29211585494e-05;  // rad/s
constexpr double kInclination = 98.2 * kPi / 180.0;

using geonav_bench::nanoseconds_per_call;
using geonav_bench::sink;

// Earth-fixed state of the circular orbit at t, s.
void state(double t, double pos[3], double vel[3])
{
    const double n = std::sqrt(kGM / (kRadius * kRadius * kRadius));
    const double u = 2.0 + n * t, w = -1.0;
    const double p[3] = {std::cos(w), std::sin(w), 0.0};
    const double q[3] = {-std::cos(kInclination) * std::sin(w),
                         std::cos(kInclination) * std::cos(w), std::sin(kInclination)};
    double r[3], v[3];
    for (int c = 0; c < 3; ++c) {
        r[c] = kRadius * (std::cos(u) * p[c] + std::sin(u) * q[c]);
        v[c] = kRadius * n * (-std::sin(u) * p[c] + std::cos(u) * q[c]);
    }
    const double th = kEarthRotationRate * t, ct = std::cos(th), st = std::sin(th);
    pos[0] = ct * r[0] + st * r[1];
    pos[1] = -st * r[0] + ct * r[1];
    pos[2] = r[2];
    vel[0] = ct * v[0] + st * v[1] + kEarthRotationRate * pos[1];
    vel[1] = -st * v[0] + ct * v[1] - kEarthRotationRate * pos[0];
    vel[2] = v[2];
}

}  // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;

    std::vector<double> line_t(kLines), pos(3 * kLines), vel(3 * kLines);
    std::vector<float> angles(3 * kLines), scan(kSamples);
    for (int i = 0; i < kLines; ++i) {
        line_t[i] = kLinePeriod * i;
        state(line_t[i], &pos[3 * i], &vel[3 * i]);
        angles[3 * i] = static_cast<float>(0.3 * std::sin(line_t[i] / 40.0));
        angles[3 * i + 1] = static_cast<float>(-0.2 + 0.1 * std::cos(line_t[i] / 25.0));
        angles[3 * i + 2] = static_cast<float>(3.8 * std::cos(line_t[i] / 900.0));
    }
    for (int j = 0; j < kSamples; ++j) {
        scan[j] = static_cast<float>(-55.0 + 110.0 * j / (kSamples - 1));
    }
    geonav_swath swath{};
    swath.lines = kLines;
    swath.line_t = line_t.data();
    swath.table_n = kLines;
    swath.table_t = line_t.data();
    swath.table_pos = reinterpret_cast<const double(*)[3]>(pos.data());
    swath.table_vel = reinterpret_cast<const double(*)[3]>(vel.data());
    swath.samples = kSamples;
    swath.scan_angle = scan.data();
    geonav_swath steered = swath;
    steered.angles = reinterpret_cast<const float(*)[3]>(angles.data());
    std::vector<double> workspace(nav_swath_workspace(&swath));
    std::vector<double> steered_workspace(nav_swath_workspace(&steered));
    const auto prepare_start = std::chrono::steady_clock::now();
    nav_swath_prepare(&swath, workspace.data());
    const double prepare_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - prepare_start)
            .count();
    nav_swath_prepare(&steered, steered_workspace.data());

    // The points, in random order and sorted along the track.
    std::mt19937_64 random(2030);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> line(kPoints), sample(kPoints), height(kPoints), lon(kPoints), lat(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        line[k] = unit(random) * (kLines - 1);
        sample[k] = unit(random) * (kSamples - 1);
        height[k] = 3000.0 * unit(random);
    }
    std::vector<double> sorted_lon(kPoints), sorted_lat(kPoints), sorted_height(kPoints);
    std::vector<int> order(kPoints);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return line[a] < line[b]; });

    std::vector<double> out_line(kPoints), out_sample(kPoints);
    std::vector<int> status(kPoints);
    auto inverse = [&](const geonav_swath &s, const std::vector<double> &x,
                       const std::vector<double> &y, const std::vector<double> &h) {
        return nanoseconds_per_call(repetitions,
                                    [&](int) {
                                        nav_swath_inverse(&s, x.data(), y.data(), h.data(), kPoints,
                                                          out_line.data(), out_sample.data(),
                                                          status.data());
                                        sink = sink + out_line[0];
                                    }) /
               kPoints;
    };
    double figures[4];
    int found = 0;
    double worst_line = 0.0, worst_sample = 0.0;
    const geonav_swath *swaths[2] = {&swath, &steered};
    for (int m = 0; m < 2; ++m) {
        nav_swath_locate(swaths[m], line.data(), sample.data(), height.data(), kPoints, lon.data(),
                         lat.data());
        for (int k = 0; k < kPoints; ++k) {
            sorted_lon[k] = lon[order[k]];
            sorted_lat[k] = lat[order[k]];
            sorted_height[k] = height[order[k]];
        }
        figures[2 * m] = inverse(*swaths[m], lon, lat, height);
        for (int k = 0; k < kPoints; ++k) {
            found += status[k] == GEONAV_INVERSE_FOUND;
            worst_line = std::max(worst_line, std::fabs(out_line[k] - line[k]));
            worst_sample = std::max(worst_sample, std::fabs(out_sample[k] - sample[k]));
        }
        figures[2 * m + 1] = inverse(*swaths[m], sorted_lon, sorted_lat, sorted_height);
    }

    // The line call over the same granule's lines, per sample.
    std::vector<float> views(3 * kSamples);
    auto *view = reinterpret_cast<float(*)[3]>(views.data());
    nav_cross_track_views(scan.data(), kSamples, 0.0f, view);
    std::vector<float> out(6 * kSamples);
    const float sun[3] = {0.3f, 0.8f, 0.5f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const double per_line = nanoseconds_per_call(repetitions * 40, [&](int k) {
        const int i = (k * 37) % kLines;
        const float p[3] = {static_cast<float>(pos[3 * i]), static_cast<float>(pos[3 * i + 1]),
                            static_cast<float>(pos[3 * i + 2])};
        const float v[3] = {static_cast<float>(vel[3 * i]), static_cast<float>(vel[3 * i + 1]),
                            static_cast<float>(vel[3 * i + 2])};
        float *o = out.data();
        nav_geolocate_line(sun, p, v, zero, view, kSamples, o, o + kSamples, o + 2 * kSamples,
                           o + 3 * kSamples, o + 4 * kSamples, o + 5 * kSamples);
        sink = sink + o[0];
    });
    const double per_sample = per_line / kSamples;

    std::printf("%d x %d granule, %d points, one core:\n", kLines, kSamples, kPoints);
    std::printf("  nav_geolocate_line, per sample         %8.1f ns\n", per_sample);
    const char *names[4] = {
        "inverse, random order, attitude 0   ", "inverse, along the track, attitude 0",
        "inverse, random order, steered      ", "inverse, along the track, steered   "};
    for (int m = 0; m < 4; ++m) {
        std::printf("  %s   %8.1f ns  %5.2f x the sample\n", names[m], figures[m],
                    figures[m] / per_sample);
    }
    // The target: every case at most half the line call's cost per sample.
    constexpr double kTargetShare = 0.5;
    double worst_share = 0.0;
    for (int m = 0; m < 4; ++m) worst_share = std::max(worst_share, figures[m] / per_sample);
    std::printf("  target: at most %.1f x the sample in every case: %s (worst %.2f x)\n",
                kTargetShare, worst_share <= kTargetShare ? "holds" : "not met", worst_share);
    std::printf("  nav_swath_prepare of the granule      %8.1f us (once)\n", prepare_ns / 1e3);
    std::printf("  found %d of %d; worst %.1e line, %.1e sample\n", found, 2 * kPoints, worst_line,
                worst_sample);
    std::printf("lines=%d\nsamples=%d\npoints=%d\nline_sample_ns=%.2f\n", kLines, kSamples, kPoints,
                per_sample);
    std::printf("inverse_random_ns=%.2f\ninverse_sorted_ns=%.2f\n", figures[0], figures[1]);
    std::printf("inverse_random_steered_ns=%.2f\ninverse_sorted_steered_ns=%.2f\n", figures[2],
                figures[3]);
    std::printf("prepare_us=%.1f\n", prepare_ns / 1e3);
    std::printf("inverse_target_share=%.2f\ninverse_worst_share=%.2f\ninverse_target_holds=%d\n",
                kTargetShare, worst_share, worst_share <= kTargetShare ? 1 : 0);
    std::printf("inverse_worst_line=%.3g\ninverse_worst_sample=%.3g\n", worst_line, worst_sample);
    return 0;
}
