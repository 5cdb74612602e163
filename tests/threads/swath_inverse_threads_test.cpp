// One prepared swath shared by eight threads, each inverting its own
// interleaved blocks of points at the same moment: the answers are bit for
// bit those of one call over the whole array (a prepared swath is only
// read, and a point's answer does not depend on its neighbours).
#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "threads/thread_harness.h"

namespace {

constexpr int kLines = 2030;
constexpr int kSamples = 1354;
constexpr int kPoints = 16000;
constexpr int kThreads = 8;
constexpr int kBlock = 250;

TEST(SwathInverseThreads, EightThreadsOnOnePreparedSwathMatchOneCall)
{
    // A circular polar orbit in the Earth-fixed frame, per-line states.
    const double radius = 7083.137, rate = 2.0 * 3.141592653589793 / 5928.0;
    std::vector<double> line_t(kLines), pos(3 * kLines), vel(3 * kLines);
    for (int i = 0; i < kLines; ++i) {
        const double t = 0.1477 * i;
        line_t[i] = t;
        pos[3 * i] = radius * std::cos(rate * t);
        pos[3 * i + 1] = 0.0;
        pos[3 * i + 2] = radius * std::sin(rate * t);
        vel[3 * i] = -radius * rate * std::sin(rate * t);
        vel[3 * i + 1] = -0.4;
        vel[3 * i + 2] = radius * rate * std::cos(rate * t);
    }
    std::vector<float> scan(kSamples);
    for (int j = 0; j < kSamples; ++j)
        scan[j] = static_cast<float>(-55.0 + 110.0 * j / (kSamples - 1));
    geonav_swath swath{};
    swath.lines = kLines;
    swath.line_t = line_t.data();
    swath.table_n = kLines;
    swath.table_t = line_t.data();
    swath.table_pos = reinterpret_cast<const double(*)[3]>(pos.data());
    swath.table_vel = reinterpret_cast<const double(*)[3]>(vel.data());
    swath.samples = kSamples;
    swath.scan_angle = scan.data();
    std::vector<double> workspace(nav_swath_workspace(&swath));
    ASSERT_EQ(nav_swath_prepare(&swath, workspace.data()), 0);

    // Points over and around the granule's ground track.
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> lon(kPoints), lat(kPoints), height(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        lon[k] = -12.0 + 24.0 * unit(random);
        lat[k] = -3.0 + 24.0 * unit(random);
        height[k] = 2000.0 * unit(random);
    }
    std::vector<double> line(kPoints), sample(kPoints);
    std::vector<int> status(kPoints);
    ASSERT_EQ(nav_swath_inverse(&swath, lon.data(), lat.data(), height.data(), kPoints, line.data(),
                                sample.data(), status.data()),
              0);

    std::vector<double> t_line(kPoints, -1.0), t_sample(kPoints, -1.0);
    std::vector<int> t_status(kPoints, -1);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kThreads; ++w) {
        threads.emplace_back([&, w] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {}
            for (int first = w * kBlock; first < kPoints; first += kThreads * kBlock) {
                const int n = std::min(kBlock, kPoints - first);
                nav_swath_inverse(&swath, &lon[first], &lat[first], &height[first], n,
                                  &t_line[first], &t_sample[first], &t_status[first]);
            }
        });
    }
    for (std::thread &t : threads) t.join();
    int found = 0;
    for (int k = 0; k < kPoints; ++k) found += status[k] == GEONAV_INVERSE_FOUND;
    EXPECT_GT(found, kPoints / 4);
    EXPECT_EQ(std::memcmp(t_line.data(), line.data(), sizeof(double) * kPoints), 0);
    EXPECT_EQ(std::memcmp(t_sample.data(), sample.data(), sizeof(double) * kPoints), 0);
    EXPECT_EQ(t_status, status);
}

}  // namespace
