// The users of the nutation cache, called from several threads with one
// mutex around each call as the header asks, give bit for bit what a single
// thread gives.
//
// A mutex keeps the calls apart but leaves their order to the scheduler, and
// the cache makes a result depend on the earlier calls of the same day key:
// a hit uses the nutation of whichever instant last refilled that key.  The
// inputs are chosen so that the order cannot matter:
//   - each instant has a day key of its own, and it is the only instant ever
//     used with that key, so whenever the cache holds that key it holds the
//     nutation of exactly that instant, and a hit equals a refill;
//   - every instant lies on a 1/1024-day step, so the Sun-vector routines
//     (from seconds of day), the hour-angle routines (from a fractional day)
//     and sunangs_ (from float hours) all form exactly the same day count,
//     never two counts a rounding apart within one key.
// A single thread running the calls forward and backward shows that the
// order indeed does not matter; the threads then show that the mutex is all
// the cache needs.  Built under ThreadSanitizer, any access to the cache
// outside the lock would be reported as a race.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "threads/thread_harness.h"

namespace {

using threads_test::Results;

constexpr int kThreads = 6;
constexpr int kRoundsPerThread = 8;

// One step of the time grid: 1/1024 of a day, in seconds and in hours.
// Both are exact in binary, the hours also as a float.
constexpr double kSecondsPerStep = 84.375;
constexpr double kHoursPerStep = 0.0234375;
constexpr double kStepsPerDay = 1024.0;

struct Instant {
    int year;
    int day;   // of year
    int step;  // time of day in steps of 1/1024 day, 0 to 1023
};

// Days apart, before and after 2000, noon and J2000 itself (key 0) among
// them; every one a day key of its own (checked below).
// clang-format off
const Instant kInstants[] = {
    {1995, 100, 100}, {1999, 360, 900}, {2000, 1, 512},   {2000, 200, 300},
    {2012, 60, 1000}, {2023, 172, 512}, {2024, 355, 875}, {2037, 2, 1},
};
// clang-format on

double seconds_of(const Instant &at) { return at.step * kSecondsPerStep; }
float hours_of(const Instant &at) { return static_cast<float>(at.step * kHoursPerStep); }
double fractional_day_of(const Instant &at) { return at.day + at.step / kStepsPerDay; }

// The J2000 day count of an instant, as the Sun-vector routines form it.
double day_count_of(const Instant &at)
{
    return (static_cast<double>(jd(at.year, 1, at.day)) - 2451545.0) +
           (seconds_of(at) - 43200.0) / 86400.0;
}

int day_key_of(const Instant &at) { return static_cast<int>(day_count_of(at)); }

// A ground point for sunangs_.
const float kLongitude = 12.5f;
const float kLatitude = 41.9f;

enum Call {
    kInertialFloat,
    kInertialDouble,
    kSun2000,
    kRotatingFloat,
    kRotatingDouble,
    kLSun,
    kHourAngle,
    kHourAngleTwin,
    kSolarAngles,
    kCallCount
};

// One call of one cache user at one instant, its outputs appended to r.
void call(Call which, const Instant &at, Results &r)
{
    int year = at.year;
    int day = at.day;
    double seconds = seconds_of(at);
    switch (which) {
    case kInertialFloat: {
        float sun[4];
        getUnitInertialSunVector<float>(year, day, seconds, sun, sun[3]);
        r.add("getUnitInertialSunVector<float>", sun, 4);
        break;
    }
    case kInertialDouble: {
        double sun[4];
        getUnitInertialSunVector<double>(year, day, seconds, sun, sun[3]);
        r.add("getUnitInertialSunVector<double>", sun, 4);
        break;
    }
    case kSun2000: {
        float sun[4];
        sun2000(year, day, seconds, sun, &sun[3]);
        r.add("sun2000", sun, 4);
        break;
    }
    case kRotatingFloat: {
        float sun[4];
        getUnitRotatingSunVector<float>(year, day, seconds, sun, sun[3]);
        r.add("getUnitRotatingSunVector<float>", sun, 4);
        break;
    }
    case kRotatingDouble: {
        double sun[4];
        getUnitRotatingSunVector<double>(year, day, seconds, sun, sun[3]);
        r.add("getUnitRotatingSunVector<double>", sun, 4);
        break;
    }
    case kLSun: {
        float sun[4];
        l_sun_(&year, &day, &seconds, sun, &sun[3]);
        r.add("l_sun_", sun, 4);
        break;
    }
    case kHourAngle: {
        double gha;
        gha2000(year, fractional_day_of(at), &gha);
        r.add("gha2000", gha);
        break;
    }
    case kHourAngleTwin: {
        double gha;
        const double fractional_day = fractional_day_of(at);
        gha2000_(&year, &fractional_day, &gha);
        r.add("gha2000_", gha);
        break;
    }
    case kSolarAngles: {
        float angles[2];
        const float hours = hours_of(at);
        sunangs_(&year, &day, &hours, &kLongitude, &kLatitude, &angles[0], &angles[1]);
        r.add("sunangs_", angles, 2);
        break;
    }
    case kCallCount:
        break;
    }
}

// Every (instant, routine) pair, numbered; results are kept by that number
// so that runs in different orders can be compared.
struct Job {
    std::size_t instant;
    Call routine;
};

std::vector<Job> all_jobs()
{
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < std::size(kInstants); ++i) {
        for (int c = 0; c < kCallCount; ++c) {
            jobs.push_back(Job{i, static_cast<Call>(c)});
        }
    }
    return jobs;
}

// Runs the jobs in the given order, each call holding the lock, and returns
// the results by job number.
std::vector<Results> run_in_order(const std::vector<Job> &jobs,
                                  const std::vector<std::size_t> &order, std::mutex &lock)
{
    std::vector<Results> results(jobs.size());
    for (std::size_t number : order) {
        const std::lock_guard<std::mutex> hold(lock);
        call(jobs[number].routine, kInstants[jobs[number].instant], results[number]);
    }
    return results;
}

void expect_same_results(const std::vector<Results> &run, const std::vector<Results> &reference,
                         const std::vector<Job> &jobs, const std::string &which)
{
    for (std::size_t n = 0; n < jobs.size(); ++n) {
        for (const std::string &d : run[n].differences_from(reference[n])) {
            const Instant &at = kInstants[jobs[n].instant];
            ADD_FAILURE() << which << ": " << d << " at " << at.year << " day " << at.day
                          << " step " << at.step;
        }
    }
}

TEST(SerializedCacheUsers, ThreadsUnderOneMutexMatchOneThreadBitForBit)
{
    std::set<int> keys;
    for (const Instant &at : kInstants) {
        keys.insert(day_key_of(at));
    }
    ASSERT_EQ(keys.size(), std::size(kInstants)) << "two instants share a day key";

    const std::vector<Job> jobs = all_jobs();
    std::vector<std::size_t> forward(jobs.size());
    for (std::size_t n = 0; n < forward.size(); ++n) forward[n] = n;
    const std::vector<std::size_t> backward(forward.rbegin(), forward.rend());

    std::mutex cache_lock;
    const std::vector<Results> reference = run_in_order(jobs, forward, cache_lock);
    expect_same_results(run_in_order(jobs, backward, cache_lock), reference, jobs,
                        "one thread, calls in reverse order");

    std::vector<std::vector<std::vector<Results>>> runs(kThreads);
    threads_test::run_together(kThreads, [&](int index) {
        std::mt19937 shuffle_source(static_cast<unsigned>(index) + 1u);
        std::vector<std::size_t> order = forward;
        for (int round = 0; round < kRoundsPerThread; ++round) {
            std::shuffle(order.begin(), order.end(), shuffle_source);
            runs[static_cast<std::size_t>(index)].push_back(run_in_order(jobs, order, cache_lock));
        }
    });

    for (std::size_t index = 0; index < runs.size(); ++index) {
        for (std::size_t round = 0; round < runs[index].size(); ++round) {
            expect_same_results(runs[index][round], reference, jobs,
                                "thread " + std::to_string(index) + ", round " +
                                    std::to_string(round));
        }
    }

    // The cache is left holding one of the keys, filled at that key's
    // instant: a torn refill would leave a key with another key's values.
    const std::lock_guard<std::mutex> hold(cache_lock);
    const Instant *owner = nullptr;
    for (const Instant &at : kInstants) {
        if (day_key_of(at) == nutime) owner = &at;
    }
    ASSERT_NE(owner, nullptr) << "the cache holds key " << nutime << ", which no call used";
    const double t = day_count_of(*owner);
    double l, g, lm, node, expected_dpsi, expected_eps;
    ephparms(t, &l, &g, &lm, &node);
    nutate(t, l, g, lm, node, &expected_dpsi, &expected_eps);
    EXPECT_EQ(dpsi, expected_dpsi);
    EXPECT_EQ(eps, expected_eps);
}

}  // namespace
