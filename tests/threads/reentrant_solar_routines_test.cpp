// The reentrant solar routines, the whole-line and many-point calls and the
// granule call, from sixteen threads at once with no lock: each thread has
// its own nutation cache, and its results are bit for bit those of the same
// sequence of calls run alone.  Built under ThreadSanitizer this proves
// that nothing they touch is shared between threads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "threads/thread_harness.h"

namespace {

using threads_test::Results;

constexpr int kThreads = 16;
constexpr int kRoundsPerThread = 3;

struct Instant {
    int year, day;
    double sec;
};

// Instants that cross day keys both ways, so that the threads refill their
// caches at different moments from one another.
// clang-format off
const Instant kInstants[] = {
    {1972, 229, 0.0},    {1972, 229, 21600.0}, {2000, 1, 0.0},     {2000, 2, 39600.0},
    {2000, 2, 43200.0},  {2023, 172, 22500.0}, {2024, 60, 45000.0}, {2100, 365, 86399.0},
    {1999, 365, 43200.0}, {2000, 1, 90000.0},
};
// clang-format on
constexpr int kInstantCount = sizeof kInstants / sizeof kInstants[0];

const float kLon[] = {0.0f, 10.0f, -120.5f, 179.0f, 33.3f, -0.0f, 90.0f, 151.2f};
const float kLat[] = {0.0f, 45.0f, -30.25f, 89.0f, -89.5f, 90.0f, -90.0f, 12.0f};
constexpr int kPoints = sizeof kLon / sizeof kLon[0];

// One scan line of 64 samples from a spacecraft over the Pacific.
struct Line {
    float pos[3], vel[3], angles[3];
    float view[64][3];
};

Line make_line()
{
    Line l;
    nav_get_pos(l.pos, 35.5f, -150.25f, 705.0f);
    nav_get_vel(l.vel, 35.5f, -1.0f, -150.25f, 0.3f);
    for (float &v : l.vel) v *= 7.5f;
    l.angles[0] = 0.1f;
    l.angles[1] = -0.2f;
    l.angles[2] = 0.05f;
    for (int k = 0; k < 64; ++k) {
        const double a = (-60.0 + 120.0 * k / 63) * 3.141592653589793 / 180.0;
        l.view[k][0] = 0.0f;
        l.view[k][1] = static_cast<float>(std::sin(a));
        l.view[k][2] = static_cast<float>(std::cos(a));
    }
    return l;
}

const Line kLine = make_line();

// The calls of one thread, starting at instant `offset` of the list, on the
// thread's own cache.
Results run_with_own_cache(int offset)
{
    Results r;
    geonav_nutation cache;
    geonav_nutation_init(&cache);
    for (int i = 0; i < kInstantCount; ++i) {
        const Instant &t = kInstants[(i + offset) % kInstantCount];
        const double day = static_cast<double>(t.day) + t.sec / 86400.0;
        const float hours = static_cast<float>(t.sec / 3600.0);

        float f[4];
        double d[4];
        sun2000_r(&cache, t.year, t.day, t.sec, f, &f[3]);
        r.add("sun2000_r", f, 4);
        getUnitInertialSunVector<double>(cache, t.year, t.day, t.sec, d, d[3]);
        r.add("getUnitInertialSunVector<double>", d, 4);
        gha2000_r(&cache, t.year, day, &d[0]);
        r.add("gha2000_r", d[0]);
        getUnitRotatingSunVector<double>(cache, t.year, t.day, t.sec, d, d[3]);
        r.add("getUnitRotatingSunVector<double>", d, 4);
        float sun[3], distance;
        l_sun_r(&cache, t.year, t.day, t.sec, sun, &distance);
        r.add("l_sun_r", sun, 3);

        float zenith[kPoints], azimuth[kPoints];
        sunangs_r(&cache, t.year, t.day, hours, kLon[i % kPoints], kLat[i % kPoints], &zenith[0],
                  &azimuth[0]);
        r.add("sunangs_r", zenith[0]);
        r.add("sunangs_r", azimuth[0]);
        sunangs_points(&cache, t.year, t.day, hours, kLon, kLat, kPoints, zenith, azimuth);
        r.add("sunangs_points zenith", zenith, kPoints);
        r.add("sunangs_points azimuth", azimuth, kPoints);

        float out[6][64];
        nav_geolocate_line(sun, kLine.pos, kLine.vel, kLine.angles, kLine.view, 64, out[0], out[1],
                           out[2], out[3], out[4], out[5]);
        r.add("nav_geolocate_line", &out[0][0], 6 * 64);
        float viewing[2][64];
        get_zenaz_points(kLine.pos, out[0], out[1], 64, viewing[0], viewing[1]);
        r.add("get_zenaz_points", &viewing[0][0], 2 * 64);
        float rows[3][3], coef[10];
        float *m[3] = {rows[0], rows[1], rows[2]};
        nav_gd_orient(kLine.pos, kLine.vel, kLine.angles, m, coef);
        r.add("nav_view_meets_earth", nav_view_meets_earth(coef, kLine.view[i]));
        r.add("nav_inside_earth", nav_inside_earth(kLine.pos));

        r.add("cache day key", cache.day_key);
        r.add("cache values", &cache.dpsi, 1);
        r.add("cache values", &cache.eps, 1);
    }
    return r;
}

TEST(ReentrantRoutinesWithOwnCache, SixteenThreadsWithoutLockMatchTheSequentialRun)
{
    std::vector<Results> reference;
    for (int index = 0; index < kThreads; ++index) {
        reference.push_back(run_with_own_cache(index));
    }

    std::vector<std::vector<Results>> runs(kThreads);
    threads_test::run_together(kThreads, [&](int index) {
        for (int round = 0; round < kRoundsPerThread; ++round) {
            runs[static_cast<std::size_t>(index)].push_back(run_with_own_cache(index));
        }
    });

    for (int index = 0; index < kThreads; ++index) {
        for (const Results &run : runs[static_cast<std::size_t>(index)]) {
            for (const std::string &d : run.differences_from(reference[index])) {
                ADD_FAILURE() << "thread " << index << " differs from its sequential run: " << d;
            }
        }
    }
}

// One granule called from four threads at once, with no lock: each result is
// the line call's for that line.
TEST(ReentrantRoutinesGranule, ConcurrentCallersMatchTheLineCalls)
{
    constexpr int kLines = 40;
    std::vector<float> sun(3 * kLines), pos(3 * kLines), vel(3 * kLines), angles(3 * kLines);
    std::vector<float> views(3 * 64 * kLines);
    for (int i = 0; i < kLines; ++i) {
        for (int j = 0; j < 3; ++j) {
            sun[3 * i + j] = 0.3f + 0.01f * static_cast<float>(i + j);
            pos[3 * i + j] = kLine.pos[j];
            vel[3 * i + j] = kLine.vel[j];
            angles[3 * i + j] = kLine.angles[j] + 0.02f * static_cast<float>(i);
        }
        std::copy(&kLine.view[0][0], &kLine.view[0][0] + 3 * 64, views.begin() + 3 * 64 * i);
    }
    auto rows = [](const std::vector<float> &v) {
        return reinterpret_cast<const float(*)[3]>(v.data());
    };

    std::vector<float> expected(6 * 64 * kLines);
    for (int i = 0; i < kLines; ++i) {
        float *o = &expected[6 * 64 * i];
        nav_geolocate_line(&sun[3 * i], &pos[3 * i], &vel[3 * i], &angles[3 * i],
                           rows(views) + 64 * i, 64, o, o + 64, o + 128, o + 192, o + 256, o + 320);
    }

    constexpr int kCallers = 4;
    std::vector<std::vector<float>> out(kCallers, std::vector<float>(6 * 64 * kLines));
    threads_test::run_together(kCallers, [&](int index) {
        std::vector<float> a(6 * 64 * kLines);
        float *o[6];
        for (int k = 0; k < 6; ++k) o[k] = &a[static_cast<std::size_t>(k) * 64 * kLines];
        nav_geolocate_granule(rows(sun), rows(pos), rows(vel), rows(angles), rows(views), kLines,
                              64, o[0], o[1], o[2], o[3], o[4], o[5]);
        // Back into the line-by-line layout of `expected`.
        for (int i = 0; i < kLines; ++i) {
            for (int k = 0; k < 6; ++k) {
                std::copy(o[k] + 64 * i, o[k] + 64 * (i + 1),
                          out[static_cast<std::size_t>(index)].begin() + 6 * 64 * i + 64 * k);
            }
        }
    });
    for (int index = 0; index < kCallers; ++index) {
        EXPECT_EQ(std::memcmp(out[static_cast<std::size_t>(index)].data(), expected.data(),
                              expected.size() * sizeof(float)),
                  0)
            << "caller " << index;
    }
}

}  // namespace
