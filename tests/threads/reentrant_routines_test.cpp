// Every reentrant routine, run from eight threads at once on the same inputs,
// gives bit for bit what a single thread gives.
//
// The users of the nutation cache are left out (they are serialized by their
// callers: serialized_cache_users_test.cpp), and so is cdata_: its
// concurrent calls store the same values into the shared constants block,
// but two threads writing one variable without synchronisation are a data
// race in the language whatever they write.
//
// Built under ThreadSanitizer this also proves that none of these routines
// touches shared state: a hidden static buffer or cache would be reported
// as a race even where the results happen to agree.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gsl/gsl_matrix.h>
#include <gtest/gtest.h>

#include "geonav.h"
#include "threads/thread_harness.h"

namespace {

using threads_test::Results;

constexpr int kThreads = 8;
constexpr int kRoundsPerThread = 20;

// One spacecraft state and attitude.
struct StateInput {
    float pos[3];
    float vel[3];
    float angles[3];
};

// Over the equator flying east; an oblique pass with attitude; above the
// pole with no velocity, where the orbit frame is undefined and the
// orientation comes out NaN.
// clang-format off
const StateInput kStates[] = {
    {{7000.0f, 0.0f, 0.0f}, {0.0f, 7.5f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {{-3000.0f, 4000.0f, 5000.0f}, {1.2f, -6.0f, 4.1f}, {1.5f, -2.0f, 30.0f}},
    {{0.0f, 0.0f, 7000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
};
// clang-format on

// Nadir, oblique, and parallel to the horizon (misses the Earth: NaN).
const float kViews[][3] = {{0.0f, 0.0f, 1.0f}, {0.3f, -0.2f, 0.93f}, {0.0f, 1.0f, 0.0f}};

const float kSun[3] = {0.6f, 0.7f, 0.39f};

const char *const kRootVariable = "GEONAV_THREADS_ROOT";
const char *const kSubVariable = "GEONAV_THREADS_SUB";

// clang-format off
const char *const kPaths[] = {
    "$GEONAV_THREADS_ROOT/common/file.dat",
    "$GEONAV_THREADS_ROOT/$GEONAV_THREADS_SUB/x",
    "/usr/share/file",
    "data//file/",
    "$GEONAV_THREADS_UNSET_VARIABLE/x",
    "",
};
// clang-format on

void navigation(Results &r)
{
    for (const StateInput &s : kStates) {
        float rows[3][3];
        float *m[3] = {rows[0], rows[1], rows[2]};
        float coef[10];
        nav_gd_orient(s.pos, s.vel, s.angles, m, coef);
        r.add("nav_gd_orient matrix", &rows[0][0], 9);
        r.add("nav_gd_orient coefficients", coef, 10);

        for (const auto &view : kViews) {
            float out[6];
            nav_get_geonav(kSun, s.pos, view, coef, m, &out[0], &out[1], &out[2], &out[3], &out[4],
                           &out[5]);
            r.add("nav_get_geonav", out, 6);
        }

        float transposed[3][3];
        float *t[3] = {transposed[0], transposed[1], transposed[2]};
        transpose(m, t);
        r.add("transpose", &transposed[0][0], 9);

        float attitude[3][3];
        float *a[3] = {attitude[0], attitude[1], attitude[2]};
        euler(s.angles, a);
        r.add("euler", &attitude[0][0], 9);

        float zenith, azimuth;
        get_zenaz(s.pos, 10.0f, 20.0f, &zenith, &azimuth);
        r.add("get_zenaz", zenith);
        r.add("get_zenaz", azimuth);
    }

    const float geodetic[][3] = {{0, 0, 0}, {45, 90, 10}, {-90, 0, 0}, {33.3f, -117.1f, 705}};
    for (const auto &g : geodetic) {
        float pos[3], vel[3];
        nav_get_pos(pos, g[0], g[1], g[2]);
        nav_get_vel(vel, g[0], 1.0f, g[1], 0.5f);
        r.add("nav_get_pos", pos, 3);
        r.add("nav_get_vel", vel, 3);
    }

    const float lon[] = {0.0f, 10.0f, -120.5f, 179.0f};
    const float lat[] = {0.0f, 45.0f, -30.25f, 89.0f};
    const float zen[] = {30.0f, 0.0f, 60.0f, 15.0f};
    const float azi[] = {90.0f, 10.0f, 270.0f, -45.0f};
    const double reference[3] = {0.0, 0.0, 1.0};
    float alpha[4];
    compute_alpha(lon, lat, zen, azi, reference, 4, alpha);
    r.add("compute_alpha", alpha, 4);
}

void time_conversions(Results &r)
{
    const int dates[][3] = {{2000, 1, 1}, {2024, 2, 29}, {1900, 1, 1}, {2100, 12, 31}};
    for (const auto &d : dates) {
        r.add("jd", jd(d[0], d[1], d[2]));
        r.add("jd_", jd_(&d[0], &d[1], &d[2]));
    }
    const double packed[][2] = {{20000101.0, 0.0}, {20230415.0, 123045.5}, {19991231.0, 235959.9}};
    for (const auto &p : packed) {
        double twin;
        julian_(p, &twin);
        r.add("julian", julian(p));
        r.add("julian_", twin);
    }
    for (int day : {2451545, 2451910, 2299161, 2415020, -1000}) {
        int out[5];
        jdate(day, &out[0], &out[1]);
        jddate(day, &out[2], &out[3], &out[4]);
        r.add("jdate, jddate", out, 5);
        jdate_(&day, &out[0], &out[1]);
        jddate_(&day, &out[2], &out[3], &out[4]);
        r.add("jdate_, jddate_", out, 5);
    }
    const int y = 2023, mo = 4, d = 15, h = 12, mi = 30;
    const double sec = 45.5;
    double dn, dn_twin;
    ymdhms2jul(y, mo, d, h, mi, sec, &dn);
    ymdhms2jul_(&y, &mo, &d, &h, &mi, &sec, &dn_twin);
    r.add("ymdhms2jul", dn);
    r.add("ymdhms2jul_", dn_twin);
}

void solar_pure(Results &r)
{
    for (double t : {0.0, -1.0, 3000.0, 8766.25, -36525.5}) {
        double elements[4], nutation[2];
        ephparms(t, &elements[0], &elements[1], &elements[2], &elements[3]);
        nutate(t, elements[0], elements[1], elements[2], elements[3], &nutation[0], &nutation[1]);
        r.add("ephparms", elements, 4);
        r.add("nutate", nutation, 2);
    }
    const int year = 2023, day = 185, msec = 43200000;
    r.add("esdist_", esdist_(&year, &day, &msec));
}

void flat_orientation(Results &r)
{
    for (const StateInput &s : kStates) {
        float matrix[9], coef[10];
        ocorient_(s.pos, s.vel, s.angles, matrix, coef);
        r.add("ocorient_ matrix", matrix, 9);
        r.add("ocorient_ coefficients", coef, 10);

        float attitude[9], transposed[9], product[9];
        oceuler(s.angles, attitude);
        transpose3d(matrix, transposed);
        matmpy(attitude, transposed, product);
        r.add("oceuler", attitude, 9);
        r.add("transpose3d", transposed, 9);
        r.add("matmpy", product, 9);

        matmpy_(attitude, transposed, product);
        r.add("matmpy_", product, 9);
        matmpy_(attitude, transposed, attitude);  // output over the first input
        r.add("matmpy_ in place", attitude, 9);

        float cross[3];
        r.add("crossp_ result", crossp_(s.pos, s.vel, cross));
        r.add("crossp_", cross, 3);
    }
}

void utilities(Results &r)
{
    const double v[] = {3.0, 4.0, 1e-3, -2.5};
    const double w[] = {1.0, -2.0, 3.0, 0.5};
    r.add("deg2rad", deg2rad(123.456));
    r.add("rad2deg", rad2deg(2.5));
    r.add("angular_distance", angular_distance(10, 20, 10, 20));
    r.add("angular_distance", angular_distance(45.5, -120.25, -33.0, 151.0));
    r.add("square", square(v, 4));
    r.add("norm", norm(v, 4));
    r.add("dot", dot(v, w, 4));
    r.add("dmod", dmod(-725.5, 360.0));
    r.add("dmod", dmod(0.3, 0.1));

    gsl_matrix *dcm = gsl_matrix_alloc(3, 3);
    const double quat[4] = {0.1, -0.3, 0.5, 0.8};
    const float angles[3] = {10.0f, 20.0f, 30.0f};
    double elements[18];
    convertQuatToCosineMatrix(quat, dcm);
    for (int i = 0; i < 9; ++i) elements[i] = gsl_matrix_get(dcm, i / 3, i % 3);
    computeEulerSequence(angles, dcm);
    for (int i = 0; i < 9; ++i) elements[9 + i] = gsl_matrix_get(dcm, i / 3, i % 3);
    gsl_matrix_free(dcm);
    r.add("convertQuatToCosineMatrix, computeEulerSequence", elements, 18);
}

void path_expansion(Results &r)
{
    for (const char *path : kPaths) {
        const std::string expanded = filenv(path);
        r.add("filenv", expanded);
        std::vector<char> buffer(expanded.size() + 1, '\x7f');
        filenv_(path, buffer.data());
        r.add("filenv_", buffer.data(), buffer.size());
    }
}

// One pass over every reentrant routine.
Results run_every_reentrant_routine()
{
    Results r;
    navigation(r);
    time_conversions(r);
    solar_pure(r);
    flat_orientation(r);
    utilities(r);
    path_expansion(r);
    return r;
}

TEST(ReentrantRoutines, EightThreadsAtOnceMatchOneThreadBitForBit)
{
    // The environment is set before any thread starts and not changed while
    // they run, as filenv requires.
    ASSERT_EQ(setenv(kRootVariable, "/opt/data", 1), 0);
    ASSERT_EQ(setenv(kSubVariable, "sub", 1), 0);
    unsetenv("GEONAV_THREADS_UNSET_VARIABLE");

    // The threads start on a process that has not yet called any of the
    // routines, so that anything they set up on first use is set up under
    // contention; the single-thread run comes after them.
    std::vector<std::vector<Results>> runs(kThreads);
    threads_test::run_together(kThreads, [&](int index) {
        for (int round = 0; round < kRoundsPerThread; ++round) {
            runs[static_cast<std::size_t>(index)].push_back(run_every_reentrant_routine());
        }
    });

    const Results reference = run_every_reentrant_routine();
    for (std::size_t index = 0; index < runs.size(); ++index) {
        for (std::size_t round = 0; round < runs[index].size(); ++round) {
            for (const std::string &d : runs[index][round].differences_from(reference)) {
                ADD_FAILURE() << "thread " << index << ", round " << round
                              << ", differs from the single thread: " << d;
            }
        }
    }
}

}  // namespace
