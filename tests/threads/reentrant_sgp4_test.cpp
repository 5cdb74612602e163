// The TLE reader and SGP4 from several threads at once: each thread reads
// and initialises its own records and propagates both its own and records
// shared by all threads (the deep-space resonance integration among them),
// and every result is bit for bit what one thread gives.  Under
// ThreadSanitizer this also shows that propagation only reads the record.
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "threads/thread_harness.h"

namespace {

using threads_test::Results;

constexpr int kThreads = 8;
constexpr int kRoundsPerThread = 5;

// Near-Earth, one-day resonant and half-day resonant sets of the
// verification set.
const char *const kLines[][2] = {
    {"1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
     "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
    {"1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
     "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119"},
    {"1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
     "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380"},
};
constexpr int kSets = sizeof kLines / sizeof kLines[0];

// Times from the epoch, minutes; in a different order for each thread, so
// that no thread's integration could follow another's.
const double kMinutes[] = {0.0, 720.0, -1440.0, 3000.5, 14400.0, 100.25, -5000.0, 43200.0};
constexpr int kTimes = sizeof kMinutes / sizeof kMinutes[0];

Results run(const geonav_sgp4 *shared, int offset)
{
    Results r;
    for (int s = 0; s < kSets; ++s) {
        geonav_tle tle;
        r.add("nav_tle_parse", nav_tle_parse(kLines[s][0], kLines[s][1], 0, &tle, nullptr));
        const double elements[] = {
            tle.epoch_jd,     tle.epoch_jd_frac,       tle.bstar,        tle.inclination, tle.raan,
            tle.eccentricity, tle.argument_of_perigee, tle.mean_anomaly, tle.mean_motion};
        r.add("nav_tle_parse elements", elements, sizeof elements / sizeof elements[0]);
        geonav_sgp4 own;
        r.add("nav_sgp4_init", nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &own));
        r.add("nav_sgp4_init record", &own, 1);
        for (int k = 0; k < kTimes; ++k) {
            const double minutes = kMinutes[(k + offset) % kTimes];
            const geonav_sgp4 *const records[] = {&own, &shared[s]};
            for (const geonav_sgp4 *sat : records) {
                double rv[6];
                r.add("nav_sgp4_propagate", nav_sgp4_propagate(sat, minutes, rv, rv + 3));
                r.add("nav_sgp4_propagate state", rv, 6);
            }
        }
        double a[4], b[4], pos[4][3], vel[4][3];
        for (int k = 0; k < 4; ++k) {
            a[k] = shared[s].epoch_jd + k;
            b[k] = 0.125 * ((k + offset) % 4);
        }
        int failed = 0;
        r.add("nav_sgp4_line_states",
              nav_sgp4_line_states(&shared[s], a, b, 4, -0.153, 0.1012, 0.4123, pos, vel, &failed));
        r.add("nav_sgp4_line_states index", failed);
        r.add("nav_sgp4_line_states states", &pos[0][0], 12);
        r.add("nav_sgp4_line_states velocities", &vel[0][0], 12);
    }
    return r;
}

TEST(ReentrantSgp4, ThreadsSharingRecordsMatchOneThreadBitForBit)
{
    geonav_sgp4 shared[kSets];
    for (int s = 0; s < kSets; ++s) {
        geonav_tle tle;
        ASSERT_EQ(nav_tle_parse(kLines[s][0], kLines[s][1], 0, &tle, nullptr), NAV_TLE_OK);
        ASSERT_EQ(nav_sgp4_init(&tle, NAV_SGP4_WGS72, NAV_SGP4_IMPROVED, &shared[s]), NAV_SGP4_OK);
    }
    std::vector<std::vector<Results>> runs(kThreads);
    threads_test::run_together(kThreads, [&](int index) {
        for (int round = 0; round < kRoundsPerThread; ++round) {
            runs[static_cast<std::size_t>(index)].push_back(run(shared, index + round));
        }
    });
    for (std::size_t index = 0; index < runs.size(); ++index) {
        for (std::size_t round = 0; round < runs[index].size(); ++round) {
            const Results reference = run(shared, static_cast<int>(index + round));
            for (const std::string &d : runs[index][round].differences_from(reference)) {
                ADD_FAILURE() << "thread " << index << ", round " << round
                              << ", differs from the single thread: " << d;
            }
        }
    }
}

}  // namespace
