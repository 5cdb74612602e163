// Cost of the orbit input per scan line beside that line's geolocation.
//
// Per scan line a program converts (or interpolates) one state, then
// geolocates its samples.  This measures, on one core, the mean wall time of
//   - nav_teme_to_ecef of one state (with polar motion),
//   - nav_interpolate_hermite and nav_interpolate_lagrange of one time in a
//     31-row table of 60-s states,
//   - nav_geolocate_line of 1354 samples,
// and prints each of the first three as a share of the last, then the same figures as
// key=value lines for bench/report.py.  Usage: geonav_orbit_cost [REPETITIONS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "geonav.h"
#include "cross_track.h"
#include "timing.h"

namespace {

constexpr int kSamples = 1354;
constexpr int kRows = 31;
constexpr double kRowStep = 60.0;  // s
constexpr double kPi = 3.141592653589793;

using geonav_bench::nanoseconds_per_call;
using geonav_bench::sink;

}  // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 2000;

    // A circular polar orbit 830 km up, as a table of Earth-fixed states.
    std::vector<double> table_t(kRows), pos(3 * kRows), vel(3 * kRows);
    const double radius = 7208.137, rate = 2.0 * kPi / 6080.0;
    for (int i = 0; i < kRows; ++i) {
        const double t = kRowStep * i;
        table_t[i] = t;
        pos[3 * i] = radius * std::cos(rate * t);
        pos[3 * i + 1] = 0.0;
        pos[3 * i + 2] = radius * std::sin(rate * t);
        vel[3 * i] = -radius * rate * std::sin(rate * t);
        vel[3 * i + 1] = -0.5;
        vel[3 * i + 2] = radius * rate * std::cos(rate * t);
    }
    const auto *table_pos = reinterpret_cast<const double(*)[3]>(pos.data());
    const auto *table_vel = reinterpret_cast<const double(*)[3]>(vel.data());

    const double r_teme[3] = {4382.120981, 1410.770484, -5543.309653};
    const double v_teme[3] = {-4.744210016, -3.380383963, -4.613908958};
    const double teme = nanoseconds_per_call(repetitions * 50, [&](int k) {
        double r[3], v[3];
        nav_teme_to_ecef(2460462.5, 0.545 + 1e-8 * k, -0.153, 0.1012, 0.4123, r_teme, v_teme, r, v);
        sink = sink + r[0] + v[2];
    });
    const double hermite = nanoseconds_per_call(repetitions * 50, [&](int k) {
        const double t = std::fmod(12.345 * k, kRowStep * (kRows - 1));
        double p[1][3], v[1][3];
        nav_interpolate_hermite(table_t.data(), table_pos, table_vel, kRows, &t, 1, p, v);
        sink = sink + p[0][0] + v[0][2];
    });
    const double lagrange = nanoseconds_per_call(repetitions * 50, [&](int k) {
        const double t = std::fmod(12.345 * k, kRowStep * (kRows - 1));
        double p[1][3], v[1][3];
        nav_interpolate_lagrange(table_t.data(), table_pos, kRows, &t, 1, p, v);
        sink = sink + p[0][0] + v[0][2];
    });

    std::vector<float> views = geonav_bench::cross_track_line_views(kSamples);
    auto *view = reinterpret_cast<float(*)[3]>(views.data());
    std::vector<float> out(6 * kSamples);
    const float sun[3] = {0.3f, 0.8f, 0.5f};
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    const double line = nanoseconds_per_call(repetitions / 10 + 1, [&](int k) {
        const float p[3] = {7208.137f, 0.0f, static_cast<float>(1e-3 * k)};
        const float v[3] = {0.0f, -0.5f, 7.4f};
        float *o = out.data();
        nav_geolocate_line(sun, p, v, angles, view, kSamples, o, o + kSamples, o + 2 * kSamples,
                           o + 3 * kSamples, o + 4 * kSamples, o + 5 * kSamples);
        sink = sink + o[0];
    });

    std::printf("per scan line of %d samples, one core:\n", kSamples);
    std::printf("  nav_geolocate_line        %10.0f ns\n", line);
    std::printf("  nav_teme_to_ecef          %10.1f ns  %6.3f %% of the line\n", teme,
                100.0 * teme / line);
    std::printf("  nav_interpolate_hermite   %10.1f ns  %6.3f %% of the line\n", hermite,
                100.0 * hermite / line);
    std::printf("  nav_interpolate_lagrange  %10.1f ns  %6.3f %% of the line\n", lagrange,
                100.0 * lagrange / line);
    std::printf("samples=%d\ntable_rows=%d\ntable_step_seconds=%.0f\n", kSamples, kRows, kRowStep);
    std::printf("line_ns=%.1f\nteme_ns=%.2f\nhermite_ns=%.2f\nlagrange_ns=%.2f\n", line, teme,
                hermite, lagrange);
    return 0;
}
