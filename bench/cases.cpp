// The measured cases.  Each make function prepares its inputs once and
// returns a runner that makes the calls and nothing else but the loop; the
// outputs go to memory (or, for the bounds, into a sum) so that no call can
// be dropped.
#include "cases.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bounds.h"
#include "geonav_constants.h"
#include "geonav.h"
#include "peers.h"
#include "scenario.h"

namespace geonav_bench {
namespace {

// Where the bounds' sums go, so that the compiler keeps every call.
volatile double g_sink = 0.0;

// Calls body(i) `calls` times, i cycling over 0 .. size - 1.
template <typename Body> inline void cycle(long calls, int size, Body &&body)
{
    // A run longer than the input set is split into full passes and a remainder: 2500 calls over
    // 1000 inputs go as 1000, 1000 and 500. Zero or negative `calls` does nothing. `size` must be
    // at least 1, since a pass of 0 would leave `calls` unchanged and the loop would not end.
    while (calls > 0) {
        // The narrowing cast is reached when `calls` is below `size`, an int, so the value fits.
        const int m = calls < size ? static_cast<int>(calls) : size;
        for (int i = 0; i < m; ++i) {
            body(i);
        }
        calls -= m;
    }
}

// Runner of a bound over prepared arguments.
template <typename Args, typename Bound>
Runner bound_runner(std::shared_ptr<std::vector<Args>> args, Bound bound)
{
    // Capturing the shared pointer by value keeps the arguments alive as long as some copy of the
    // runner exists, well after the make function has returned.
    return [args, bound](long calls) {
        const Args *a = args->data();
        double sum = 0.0;
        // The results gather in a local, and the volatile is written once after the loop, so the
        // measured loop carries an addition per call but no forced store.
        cycle(calls, static_cast<int>(args->size()), [&](int i) { sum += bound(a[i]); });
        g_sink = sum;
    };
}

// ---------------------------------------------------------------------------
// Orientation: one call per scan line of the granule.
// ---------------------------------------------------------------------------

struct OrientOutputs {
    // The two routines write the matrix in different layouts, the row type for nav_gd_orient and
    // nine plain floats for ocorient_, while the ten coefficients have the same shape for both.
    RowMatrix m;
    float flat[9];
    float coef[10];
};

Runner make_nav_gd_orient()
{
    auto out = std::make_shared<OrientOutputs>();
    return [out](long calls) {
        // The granule is fetched once per run, outside the loop, so that looking it up is not
        // counted with each call.
        const Granule &g = granule();
        cycle(calls, kLinesPerGranule, [&](int i) {
            const SpacecraftState &s = g.lines[i];
            // Each call overwrites the outputs of the one before; they exist to give the routine
            // somewhere to write and are not read here.
            nav_gd_orient(s.pos, s.vel, s.angles, out->m.ptr, out->coef);
        });
    };
}

Runner make_ocorient()
{
    auto out = std::make_shared<OrientOutputs>();
    return [out](long calls) {
        const Granule &g = granule();
        cycle(calls, kLinesPerGranule, [&](int i) {
            const SpacecraftState &s = g.lines[i];
            // Takes the same position, velocity and angles as the nav_gd_orient case, so the two
            // figures compare the routines on equal input.
            ocorient_(s.pos, s.vel, s.angles, out->flat, out->coef);
        });
    };
}

template <OrientLibmArgs (*Trace)(const SpacecraftState &), double (*Bound)(const OrientLibmArgs &)>
Runner make_orient_bound()
{
    // Trace runs here, once per line and unmeasured, and reduces a spacecraft state to the
    // arguments Bound needs. The runner then times Bound alone, cycling over as many entries as
    // the granule has lines.
    auto args = std::make_shared<std::vector<OrientLibmArgs>>();
    for (const SpacecraftState &s : granule().lines) {
        args->push_back(Trace(s));
    }
    return bound_runner(args, Bound);
}

// ---------------------------------------------------------------------------
// One scan line of samples after one nav_gd_orient.
// ---------------------------------------------------------------------------

struct LineWork {
    RowMatrix m;
    float coef[10];
    float pos[3];
    std::array<float, 3> sun;
    // Borrowed from the granule's own vector, so it stays valid just as long as that vector is
    // neither destroyed nor resized.
    const std::array<float, 3> *views;
    // One row per quantity and one column per sample, in the order longitude, latitude, solar
    // zenith, solar azimuth, sensor zenith, sensor azimuth. report_trace_differences names the
    // rows by this same order.
    float out[6][kSamplesPerLine];

    LineWork()
    {
        const SpacecraftState &s = granule().lines[kBenchLine];
        // The matrix and coefficients must be filled before geolocate can be called; doing it in
        // the constructor also keeps this cost out of the per-sample timing.
        nav_gd_orient(s.pos, s.vel, s.angles, m.ptr, coef);
        for (int j = 0; j < 3; ++j) {
            pos[j] = s.pos[j];
        }
        sun = bench_line_sun();
        views = granule().views.data();
    }

    void geolocate(int k)
    {
        // Scatters the six results of sample k down column k of `out`. k must lie in 0 ..
        // kSamplesPerLine - 1, as neither the views nor the columns are range checked.
        nav_get_geonav(sun.data(), pos, views[k].data(), coef, m.ptr, &out[0][k], &out[1][k],
                       &out[2][k], &out[3][k], &out[4][k], &out[5][k]);
    }
};

// The traced arguments should lead to the routine's own outputs; a difference
// means that the routine and the algorithm it follows disagree.
void report_trace_differences(const char *routine, const float (*out)[kSamplesPerLine],
                              const std::vector<GeonavOutputs> &expected)
{
    // The order must match both the rows of `out` and the index j within a GeonavOutputs, or a
    // difference would be reported under the wrong name.
    static const char *const kNames[6] = {"lon",           "lat",           "solar_zenith",
                                          "solar_azimuth", "sensor_zenith", "sensor_azimuth"};
    for (int j = 0; j < 6; ++j) {
        int differing = 0;
        double largest = 0.0;
        for (int k = 0; k < kSamplesPerLine; ++k) {
            const double d = std::fabs(static_cast<double>(out[j][k]) - expected[k][j]);
            // Written as a negated comparison so that a NaN, for which every ordered comparison is
            // false, counts as a difference instead of passing unnoticed.
            if (!(d <= 1e-4)) {
                ++differing;
                // Once a NaN is seen it stays: `d > largest` is false against NaN, so later
                // numbers cannot replace it. Differences of 0.002, NaN and 0.5 leave 0.002, then
                // NaN, then NaN.
                largest = std::isnan(d) || d > largest ? d : largest;
            }
        }
        if (differing > 0) {
            std::fprintf(stderr,
                         "geonav bench: %s %s differs from its algorithm on %d of %d "
                         "samples (largest difference %.6g degrees)\n",
                         routine, kNames[j], differing, kSamplesPerLine, largest);
        }
    }
}

// The check of nav_get_geonav's trace, reported once.
void check_geonav_trace(LineWork &w, const std::vector<GeonavOutputs> &expected)
{
    // Shared by all calls in the process, because the make function can be run several times for
    // one case and would otherwise repeat the same messages.
    static bool reported = false;
    if (reported) {
        return;
    }
    reported = true;
    // All columns of `w.out` have to be filled before the comparison, which reads the complete
    // line.
    for (int k = 0; k < kSamplesPerLine; ++k) {
        w.geolocate(k);
    }
    report_trace_differences("nav_get_geonav", w.out, expected);
}

Runner make_nav_get_geonav()
{
    auto w = std::make_shared<LineWork>();
    // The orientation was done when LineWork was built, so the loop measures the per-sample
    // routine alone, on the one line kBenchLine.
    return [w](long calls) { cycle(calls, kSamplesPerLine, [&](int k) { w->geolocate(k); }); };
}

Runner make_nav_get_geonav_bound()
{
    // A local is enough here: the trace leaves what the bound needs in `args`, and the work area
    // can go once the check is done.
    LineWork w;
    auto args = std::make_shared<std::vector<GeonavLibmArgs>>();
    std::vector<GeonavOutputs> expected;
    // The trace gets the very Sun vector, position, coefficients and matrix that geolocate passes
    // to the routine; with different inputs the check that follows would mean nothing.
    trace_nav_get_geonav(w.sun.data(), w.pos, granule().views, w.coef, w.m.ptr, *args, expected);
    check_geonav_trace(w, expected);
    return bound_runner(args, nav_get_geonav_bound);
}

// ---------------------------------------------------------------------------
// Ground points under the scan line.
// ---------------------------------------------------------------------------

struct GroundWork {
    float pos[3];
    std::vector<float> zenith, azimuth;
    std::vector<std::array<float, 3>> xyz;

    // The output vectors get their full size up front, so the runners can write by index and no
    // allocation falls within the timed loop.
    GroundWork() : zenith(kSamplesPerLine), azimuth(kSamplesPerLine), xyz(kSamplesPerLine)
    {
        const SpacecraftState &s = granule().lines[kBenchLine];
        for (int j = 0; j < 3; ++j) {
            pos[j] = s.pos[j];
        }
    }
};

Runner make_get_zenaz()
{
    auto w = std::make_shared<GroundWork>();
    return [w](long calls) {
        const std::vector<GroundPoint> &p = ground_points();
        // Point k of the ground points writes slot k of the outputs, so there must be at least
        // kSamplesPerLine points. Longitude comes before latitude in this call, the reverse of
        // nav_get_pos.
        cycle(calls, kSamplesPerLine,
              [&](int k) { get_zenaz(w->pos, p[k].lon, p[k].lat, &w->zenith[k], &w->azimuth[k]); });
    };
}

Runner make_get_zenaz_bound()
{
    GroundWork w;
    auto args = std::make_shared<std::vector<ZenazLibmArgs>>();
    for (const GroundPoint &p : ground_points()) {
        // Uses the position of the same bench line as the routine's case, so bound and routine
        // describe the same geometry.
        args->push_back(trace_get_zenaz(w.pos, p.lon, p.lat));
    }
    return bound_runner(args, get_zenaz_bound);
}

Runner make_nav_get_pos()
{
    auto w = std::make_shared<GroundWork>();
    return [w](long calls) {
        const std::vector<GroundPoint> &p = ground_points();
        // The argument order is latitude, longitude, altitude; swapping the first two would still
        // compile, as both are plain numbers.
        cycle(calls, kSamplesPerLine,
              [&](int k) { nav_get_pos(w->xyz[k].data(), p[k].lat, p[k].lon, p[k].alt); });
    };
}

Runner make_nav_get_pos_bound()
{
    // No GroundWork is needed, since the trace depends on the ground point alone and not on the
    // spacecraft.
    auto args = std::make_shared<std::vector<PosLibmArgs>>();
    for (const GroundPoint &p : ground_points()) {
        args->push_back(trace_nav_get_pos(p));
    }
    return bound_runner(args, nav_get_pos_bound);
}

// ---------------------------------------------------------------------------
// The Sun: instants of one cache interval (hit), or of alternate days (miss).
// ---------------------------------------------------------------------------

const std::vector<SunInstant> &instants(bool miss)
{
    // Routines and bounds both choose their inputs through this switch, which keeps a bound on the
    // same instants as the routine it stands beside.
    return miss ? cache_miss_instants() : cache_hit_instants();
}

struct SunOutputs {
    std::vector<float> a, b, c;
    std::vector<double> d;
    // sunangs_ writes its two floats to `a` and `b`, gha2000 its double to `d`, each at the index
    // of the instant.
    SunOutputs() : a(kInstantsPerSet), b(kInstantsPerSet), c(kInstantsPerSet), d(kInstantsPerSet) {}
};

Runner make_sunangs(bool miss)
{
    auto out = std::make_shared<SunOutputs>();
    return [out, miss](long calls) {
        // Hit or miss is decided purely by which instants are fed in and their order; the runner
        // itself does nothing to a cache between calls.
        const SunInstant *in = instants(miss).data();
        cycle(calls, kInstantsPerSet, [&](int i) {
            sunangs_(&in[i].year, &in[i].day, &in[i].hours, &in[i].lon, &in[i].lat, &out->a[i],
                     &out->b[i]);
        });
    };
}

Runner make_l_sun(bool miss)
{
    auto out = std::make_shared<std::vector<std::array<float, 4>>>(kInstantsPerSet);
    return [out, miss](long calls) {
        const SunInstant *in = instants(miss).data();
        cycle(calls, kInstantsPerSet, [&](int i) {
            // Four floats per instant: the first three take the Sun vector and the last the
            // distance, so one call writes to one small block.
            std::array<float, 4> &o = (*out)[i];
            l_sun_(&in[i].year, &in[i].day, &in[i].seconds, o.data(), &o[3]);
        });
    };
}

Runner make_rotating_double(bool miss)
{
    // The routine takes its inputs by non-const reference: a copy it may use.
    auto in = std::make_shared<std::vector<SunInstant>>(instants(miss));
    // Laid out as in the l_sun_ case, three components and then the distance, but in double to
    // match the template argument.
    auto out = std::make_shared<std::vector<std::array<double, 4>>>(kInstantsPerSet);
    return [in, out](long calls) {
        SunInstant *s = in->data();
        cycle(calls, kInstantsPerSet, [&](int i) {
            std::array<double, 4> &o = (*out)[i];
            getUnitRotatingSunVector<double>(s[i].year, s[i].day, s[i].seconds, o.data(), o[3]);
        });
    };
}

Runner make_gha2000(bool miss)
{
    auto out = std::make_shared<SunOutputs>();
    return [out, miss](long calls) {
        const SunInstant *in = instants(miss).data();
        cycle(calls, kInstantsPerSet, [&](int i) {
            // The time of day becomes a fraction of the day number: noon on day 172 is passed as
            // 172.5. This division is part of the measured loop.
            gha2000(in[i].year, in[i].day + in[i].seconds / geonav::kSecondsPerDay, &out->d[i]);
        });
    };
}

template <double (*Bound)(const SunLibmArgs &, bool)> Runner make_sun_bound(bool miss)
{
    auto args = std::make_shared<std::vector<SunLibmArgs>>();
    for (const SunInstant &s : instants(miss)) {
        args->push_back(trace_sun(s));
    }
    // The lambda turns the two-argument Bound into the one-argument call that bound_runner makes,
    // fixing whether the work of a cache miss is to be counted.
    return bound_runner(args, [miss](const SunLibmArgs &a) { return Bound(a, miss); });
}

// ---------------------------------------------------------------------------
// Time and paths.
// ---------------------------------------------------------------------------

Runner make_jd()
{
    auto out = std::make_shared<std::vector<int>>(kInstantsPerSet);
    return [out](long calls) {
        // Month 1 with a day up to 366 passes the day of the year as the day. Years run from 1990
        // to 2029, and as 7 and 366 share no factor, the days do not repeat within 366 calls. For
        // i = 53 the input is year 2003, day 6.
        cycle(calls, kInstantsPerSet,
              [&](int i) { (*out)[i] = jd(1990 + i % 40, 1, 1 + (i * 7) % 366); });
    };
}

Runner make_filenv()
{
    // The variable has to exist before the runner is called, because the path below names it. The
    // last argument replaces any value already set, so the measured path has the same length
    // whatever the user's environment.
    setenv("GEONAV_BENCH_ROOT", "/data/ocean/level1", 1);
    auto path = std::make_shared<std::string>("$GEONAV_BENCH_ROOT/aqua/2025/172/granule_1030.hdf");
    return [path](long calls) {
        // There is a single input, so a plain loop replaces cycle. Summing the lengths uses every
        // returned string, and the sum goes to the sink.
        std::size_t total = 0;
        for (long i = 0; i < calls; ++i) {
            total += filenv(*path).size();
        }
        g_sink = static_cast<double>(total);
    };
}

// ---------------------------------------------------------------------------
// Peers, on the same instants and ground points.
// ---------------------------------------------------------------------------

[[maybe_unused]] std::shared_ptr<std::vector<PeerSolarInput>> peer_solar_inputs()
{
    auto v = std::make_shared<std::vector<PeerSolarInput>>();
    for (const SunInstant &s : cache_hit_instants()) {
        // Worked example: jd() gives 2451545 for 1 January 2000, less 2400001 is 51544, the MJD at
        // 0h; 43200 seconds then make it 51544.5.
        PeerSolarInput p;
        // jd() is the Julian date of the day's noon; MJD 0 is JD 2400000.5.
        p.mjd_ut1 = (static_cast<double>(jd(s.year, 1, s.day)) - 2400001.0) +
                    s.seconds / geonav::kSecondsPerDay;
        // A constant offset in seconds serves for all instants, so both time scales are prepared
        // here and the peers are not charged for the conversion.
        p.mjd_tt = p.mjd_ut1 + kTtMinusUt1Seconds / geonav::kSecondsPerDay;
        p.lon_deg = s.lon;
        p.lat_deg = s.lat;
        v->push_back(p);
    }
    return v;
}

#ifdef GEONAV_HAVE_NOVA
Runner make_libnova_solar()
{
    auto in = peer_solar_inputs();
    // Two results per instant are stored side by side: instant 3 writes elements 6 and 7.
    auto out = std::make_shared<std::vector<double>>(2 * kInstantsPerSet);
    return [in, out](long calls) {
        cycle(calls, kInstantsPerSet,
              [&](int i) { libnova_solar((*in)[i], &(*out)[2 * i], &(*out)[2 * i + 1]); });
    };
}
#endif

#ifdef GEONAV_HAVE_ERFA
Runner make_erfa_solar(bool iau2006)
{
    auto in = peer_solar_inputs();
    auto out = std::make_shared<std::vector<double>>(2 * kInstantsPerSet);
    // The flag is captured by value and handed on with each call, so one maker serves both
    // registered variants of the ERFA case.
    return [in, out, iau2006](long calls) {
        cycle(calls, kInstantsPerSet,
              [&](int i) { erfa_solar((*in)[i], iau2006, &(*out)[2 * i], &(*out)[2 * i + 1]); });
    };
}
#endif

#ifdef GEONAV_HAVE_GEOGRAPHICLIB
Runner make_geographiclib_forward()
{
    // One triple of doubles per ground point, allocated here so that the timed loop just fills it.
    auto out = std::make_shared<std::vector<std::array<double, 3>>>(kSamplesPerLine);
    return [out](long calls) {
        const std::vector<GroundPoint> &p = ground_points();
        cycle(calls, kSamplesPerLine, [&](int k) {
            geographiclib_forward(p[k].lat, p[k].lon, p[k].alt, (*out)[k].data());
        });
    };
}
#endif

// ---------------------------------------------------------------------------
// A whole scan line as a caller runs it: one Earth-fixed Sun vector, one
// nav_gd_orient, then every sample.
// ---------------------------------------------------------------------------

Runner make_granule_line()
{
    // LineWork serves as a buffer here: the Sun vector, matrix and coefficients set by its
    // constructor are overwritten for each line.
    auto w = std::make_shared<LineWork>();
    return [w](long calls) {
        const Granule &g = granule();
        cycle(calls, kLinesPerGranule, [&](int i) {
            const SpacecraftState &s = g.lines[i];
            // l_sun_ takes its inputs by address, so the date is copied from the const granule
            // into locals, and the computed seconds need a variable to point at.
            int year = g.year;
            int day = g.day;
            double sec = g.line_seconds(i);
            float distance;
            l_sun_(&year, &day, &sec, w->sun.data(), &distance);
            nav_gd_orient(s.pos, s.vel, s.angles, w->m.ptr, w->coef);
            for (int k = 0; k < kSamplesPerLine; ++k) {
                // Passes `s.pos` instead of calling geolocate, which would combine the fixed
                // position of kBenchLine with the orientation of line i.
                nav_get_geonav(w->sun.data(), s.pos, g.views[k].data(), w->coef, w->m.ptr,
                               &w->out[0][k], &w->out[1][k], &w->out[2][k], &w->out[3][k],
                               &w->out[4][k], &w->out[5][k]);
            }
        });
    };
}

// ---------------------------------------------------------------------------
// Whole-line and many-point calls, one call a scan line, against the loops of
// per-sample calls they replace.
// ---------------------------------------------------------------------------

// The per-sample loop: nav_gd_orient once, nav_get_geonav for each sample.
Runner make_line_per_sample_loop()
{
    auto w = std::make_shared<LineWork>();
    return [w](long calls) {
        const Granule &g = granule();
        cycle(calls, kLinesPerGranule, [&](int i) {
            const SpacecraftState &s = g.lines[i];
            // The Sun vector stays the one set by LineWork's constructor, as in the whole-line
            // call, so the two cases differ in how the samples are geolocated and not in solar
            // work.
            nav_gd_orient(s.pos, s.vel, s.angles, w->m.ptr, w->coef);
            for (int k = 0; k < kSamplesPerLine; ++k) {
                nav_get_geonav(w->sun.data(), s.pos, g.views[k].data(), w->coef, w->m.ptr,
                               &w->out[0][k], &w->out[1][k], &w->out[2][k], &w->out[3][k],
                               &w->out[4][k], &w->out[5][k]);
            }
        });
    };
}

// The same lines through one nav_geolocate_line call each.
Runner make_line_call()
{
    auto w = std::make_shared<LineWork>();
    return [w](long calls) {
        const Granule &g = granule();
        // The call wants rows of three floats, and the array elements lie one after another in the
        // vector: view k occupies floats 3k to 3k + 2.
        const auto *views = reinterpret_cast<const float(*)[3]>(g.views.data());
        cycle(calls, kLinesPerGranule, [&](int i) {
            const SpacecraftState &s = g.lines[i];
            // Velocity and angles go in directly, with no matrix or coefficients, so the
            // orientation is part of this one call. That is why the loop it is compared with
            // includes nav_gd_orient.
            nav_geolocate_line(w->sun.data(), s.pos, s.vel, s.angles, views, kSamplesPerLine,
                               w->out[0], w->out[1], w->out[2], w->out[3], w->out[4], w->out[5]);
        });
    };
}

// The floor of the line call on the lines that the line cases reach (a
// wall-time iteration is one call, on line 0; the instruction counts make 2
// and 10), each line traced from its own orientation and checked against the
// call's outputs.
constexpr int kLineFloorLines = 16;

Runner make_line_call_bound()
{
    const Granule &g = granule();
    const std::array<float, 3> sun = bench_line_sun();
    const auto *views = reinterpret_cast<const float(*)[3]>(g.views.data());
    // Created at full size and filled by index. The granule must hold at least kLineFloorLines
    // lines, as `g.lines[i]` is not checked.
    auto lines = std::make_shared<std::vector<LineLibmArgs>>(kLineFloorLines);
    // Needed for the check alone, so it is owned locally and freed on return, unlike `lines`,
    // which the runner keeps.
    auto out = std::make_unique<float[][kSamplesPerLine]>(6);
    std::vector<GeonavOutputs> expected;
    static bool checked = false;
    for (int i = 0; i < kLineFloorLines; ++i) {
        const SpacecraftState &s = g.lines[i];
        RowMatrix m;
        float coef[10];
        // Each line needs its own matrix and coefficients, as the sample trace starts from them;
        // those of another line would give arguments the call does not use.
        nav_gd_orient(s.pos, s.vel, s.angles, m.ptr, coef);
        LineLibmArgs &a = (*lines)[i];
        a.orient = trace_nav_gd_orient(s);
        trace_nav_get_geonav(sun.data(), s.pos, g.views, coef, m.ptr, a.samples, expected);
        if (!checked) {
            nav_geolocate_line(sun.data(), s.pos, s.vel, s.angles, views, kSamplesPerLine, out[0],
                               out[1], out[2], out[3], out[4], out[5]);
            // Compares straight after this line's trace, because `out` and `expected` are reused
            // for the next line.
            report_trace_differences("nav_geolocate_line", out.get(), expected);
        }
    }
    // Set after the loop and not inside it, so the first preparation checks all 16 lines and later
    // ones skip the calls.
    checked = true;
    return bound_runner(lines, nav_geolocate_line_bound);
}

// Solar angles at the ground points of a scan line, one sunangs_points call
// for each instant of the cache-hit set, on a cache of the runner's own.
struct PointsWork {
    // Lives in the shared work area, so its contents carry over from one run of the loop to the
    // next instead of starting afresh each time.
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    std::vector<float> lon, lat, zenith, azimuth;

    PointsWork() : zenith(kSamplesPerLine), azimuth(kSamplesPerLine)
    {
        for (const GroundPoint &p : ground_points()) {
            lon.push_back(p.lon);
            lat.push_back(p.lat);
        }
    }
};

Runner make_sunangs_points_line()
{
    auto w = std::make_shared<PointsWork>();
    return [w](long calls) {
        const SunInstant *in = cache_hit_instants().data();
        // A call here is one instant over a whole line of points, so the figure is a cost per
        // line, not per point.
        cycle(calls, kInstantsPerSet, [&](int i) {
            sunangs_points(&w->cache, in[i].year, in[i].day, in[i].hours, w->lon.data(),
                           w->lat.data(), kSamplesPerLine, w->zenith.data(), w->azimuth.data());
        });
    };
}

// sunangs_ per point at one instant (the package's sun_angles at one time):
// sunangs_points over random points uniform over the sphere, and the bound
// of its work per point.  The batch is the points.
constexpr int kSpherePoints = 1 << 16;

std::vector<SunInstant> sphere_points()
{
    // Random, as the package's benchmark draws them (neighbours that differ little would
    // let the libm's branches be predicted, which scattered points do not): splitmix64.
    std::uint64_t state = 20240601;
    // The state is captured by reference and advances with each draw. From the fixed seed the
    // sequence is the same at every call of sphere_points, so the routine and its bound get
    // identical points.
    auto uniform = [&state](double low, double high) {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor 2^-53
        // scales them to 0 up to but not including 1. A fraction of 0.75 between -180 and 180
        // gives 90.
        return low + (high - low) * (static_cast<double>(z >> 11) * 0x1.0p-53);
    };
    std::vector<SunInstant> points;
    // All points share this one instant; just longitude and latitude vary.
    const SunInstant at = cache_hit_instants().front();
    for (int k = 0; k < kSpherePoints; ++k) {
        SunInstant p = at;
        p.lon = static_cast<float>(uniform(-180.0, 180.0));
        // Drawing the sine of the latitude uniformly gives equal areas equal chances; drawing the
        // latitude itself would crowd points at the poles. A draw of 0.5 gives 30 degrees, so
        // about half the points lie within 30 degrees of the equator.
        p.lat = static_cast<float>(std::asin(uniform(-1.0, 1.0)) * geonav::kDegreesPerRadian);
        points.push_back(p);
    }
    return points;
}

Runner make_sunangs_sphere_points()
{
    auto w = std::make_shared<PointsWork>();
    // The constructor has already loaded the ground points of the scan line; without clearing,
    // they would come first and shift the sphere points.
    w->lon.clear();
    w->lat.clear();
    for (const SunInstant &p : sphere_points()) {
        w->lon.push_back(p.lon);
        w->lat.push_back(p.lat);
    }
    // The constructor sized the outputs for one scan line, far too short for a batch of this size
    // if left alone.
    w->zenith.resize(kSpherePoints);
    w->azimuth.resize(kSpherePoints);
    return [w](long calls) {
        const SunInstant at = cache_hit_instants().front();
        // `calls` points, a whole set a call: the per-point cost, the one Sun shared by them.
        for (long done = 0; done < calls; done += kSpherePoints) {
            // The last batch is cut to what remains: 70000 calls go as 65536 points and then 4464,
            // so the points computed equal the calls asked for.
            const int m = static_cast<int>(std::min<long>(kSpherePoints, calls - done));
            sunangs_points(&w->cache, at.year, at.day, at.hours, w->lon.data(), w->lat.data(), m,
                           w->zenith.data(), w->azimuth.data());
        }
    };
}

Runner make_sunangs_sphere_points_bound()
{
    auto args = std::make_shared<std::vector<LocalSunLibmArgs>>();
    for (const SunInstant &p : sphere_points()) {
        // Keeps just the local part of each trace, the work that depends on the point. The Sun's
        // own terms are computed for the whole batch and do not belong in a per-point floor.
        args->push_back(trace_sun(p).local);
    }
    return bound_runner(args, sunangs_point_bound);
}

std::vector<Case> build_cases()
{
    using K = CaseKind;
    std::vector<Case> c;
    // Stores the maker without running it, so building the list costs little and a case prepares
    // its inputs when someone calls `make`.
    auto add = [&c](std::string name, K kind, int batch, std::function<Runner()> make) {
        c.push_back({std::move(name), kind, batch, std::move(make)});
    };

    add("nav_gd_orient", K::kRoutine, kLinesPerGranule, make_nav_gd_orient);
    add("nav_gd_orient.bound", K::kBound, kLinesPerGranule,
        make_orient_bound<trace_nav_gd_orient, nav_gd_orient_bound>);
    add("nav_get_geonav", K::kRoutine, kSamplesPerLine, make_nav_get_geonav);
    add("nav_get_geonav.bound", K::kBound, kSamplesPerLine, make_nav_get_geonav_bound);
    add("get_zenaz", K::kRoutine, kSamplesPerLine, make_get_zenaz);
    add("get_zenaz.bound", K::kBound, kSamplesPerLine, make_get_zenaz_bound);
    add("ocorient_", K::kRoutine, kLinesPerGranule, make_ocorient);
    add("ocorient_.bound", K::kBound, kLinesPerGranule,
        make_orient_bound<trace_ocorient, ocorient_bound>);
    add("nav_get_pos", K::kRoutine, kSamplesPerLine, make_nav_get_pos);
    add("nav_get_pos.bound", K::kBound, kSamplesPerLine, make_nav_get_pos_bound);

    for (const bool miss : {false, true}) {
        const std::string key = miss ? ".miss" : ".hit";
        // `miss` is captured by value because the maker runs long after this loop variable is
        // gone. The name comes out as "sunangs_.hit" or "sunangs_.miss".
        add("sunangs_" + key, K::kRoutine, kInstantsPerSet, [miss] { return make_sunangs(miss); });
        add("sunangs_" + key + ".bound", K::kBound, kInstantsPerSet,
            [miss] { return make_sun_bound<sunangs_bound>(miss); });
        add("l_sun_" + key, K::kRoutine, kInstantsPerSet, [miss] { return make_l_sun(miss); });
        add("l_sun_" + key + ".bound", K::kBound, kInstantsPerSet,
            [miss] { return make_sun_bound<rotating_sun_bound>(miss); });
        add("rotating_sun_double" + key, K::kRoutine, kInstantsPerSet,
            [miss] { return make_rotating_double(miss); });
        // Shares its bound with l_sun_ above: both are held against the same traced arguments and
        // the same floor.
        add("rotating_sun_double" + key + ".bound", K::kBound, kInstantsPerSet,
            [miss] { return make_sun_bound<rotating_sun_bound>(miss); });
        add("gha2000" + key, K::kRoutine, kInstantsPerSet, [miss] { return make_gha2000(miss); });
        add("gha2000" + key + ".bound", K::kBound, kInstantsPerSet,
            [miss] { return make_sun_bound<gha2000_bound>(miss); });
    }

    add("jd", K::kRoutine, kInstantsPerSet, make_jd);
    // With a single path there is no input set to cover, so the batch is merely a number of
    // repeats per iteration.
    add("filenv", K::kRoutine, 64, make_filenv);

#ifdef GEONAV_HAVE_NOVA
    // Each run restarts at instant 0, so with a batch of 64 an iteration reaches at most the first
    // 64 instants.
    add("peer.libnova_solar", K::kPeer, 64, make_libnova_solar);
#endif
#ifdef GEONAV_HAVE_ERFA
    add("peer.erfa_solar_pnm80", K::kPeer, 64, [] { return make_erfa_solar(false); });
    add("peer.erfa_solar_pnm06a", K::kPeer, 16, [] { return make_erfa_solar(true); });
#endif
#ifdef GEONAV_HAVE_GEOGRAPHICLIB
    add("peer.geographiclib_forward", K::kPeer, kSamplesPerLine, make_geographiclib_forward);
#endif

    // In the scan-line cases one call is a whole line, hence a batch of 1. Dividing their time by
    // the batch gives time per line, not per sample.
    add("granule_line", K::kWhole, 1, make_granule_line);
    add("line.per_sample_loop", K::kWhole, 1, make_line_per_sample_loop);
    add("line.nav_geolocate_line", K::kWhole, 1, make_line_call);
    add("line.nav_geolocate_line.bound", K::kBound, 1, make_line_call_bound);
    add("line.sunangs_points", K::kWhole, 1, make_sunangs_points_line);
    add("sunangs_points.sphere", K::kRoutine, kSpherePoints, make_sunangs_sphere_points);
    add("sunangs_points.sphere.bound", K::kBound, kSpherePoints, make_sunangs_sphere_points_bound);
    return c;
}

}  // namespace

const std::vector<Case> &all_cases()
{
    // Built on first use, and once, as the language guarantees for a static local. The list is
    // const afterwards, so pointers from find_case stay valid until the program ends.
    static const std::vector<Case> cases = build_cases();
    return cases;
}

const Case *find_case(const std::string &name)
{
    // A linear search for the exact name, including suffixes such as ".hit.bound"; with equal
    // names the first one added would win.
    for (const Case &c : all_cases()) {
        if (c.name == name) {
            return &c;
        }
    }
    // An unknown name, or a peer case whose library was not enabled at build time, gives null,
    // which the caller has to test for.
    return nullptr;
}

}  // namespace geonav_bench
