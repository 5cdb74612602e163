// The per-line cost of geolocating from what missions hand out: an inertial
// (GCRS) state turned into the Earth-fixed frame, and the attitude
// quaternion turned into the orientation matrix, beside the line's own
// geolocation (1354 samples).  Prints the times per line and their shares;
// the target is at most 2 % of the line's geolocation for each.
#include <chrono>
#include <cstdio>
#include <vector>

#include "geonav.h"
#include "scenario.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the mean seconds per item: the total for the timed calls divided by repeats times
// per_repeat, where per_repeat is the number of items one call of f handles. With 10 repeats over
// 2030 lines the divisor is 20300. The cast makes the product a double, so large counts can't
// overflow int. per_repeat must match the work inside f, or the shares printed later are wrong.
template <typename F> double seconds_per(int repeats, int per_repeat, F f)
{
    f();  // warm
    const auto start = Clock::now();
    for (int r = 0; r < repeats; ++r) f();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return elapsed.count() / (static_cast<double>(repeats) * per_repeat);
}

}  // namespace

int main()
{
    // The granule is built on the first call and kept, so its construction stays outside every
    // timed region.
    const auto &g = geonav_bench::granule();
    const int lines = static_cast<int>(g.lines.size());
    const int samples = static_cast<int>(g.views.size());
    const auto *views = reinterpret_cast<const float(*)[3]>(g.views.data());
    const float sun[3] = {0.3f, 0.8f, 0.52f};
    std::vector<float> out(6 * samples);

    // The middle line (index 1015 of 2030) stands for all of them. Its time is the denominator of
    // every percentage below. The six outputs lie one after another in out, each samples long.
    const double line = seconds_per(20, 1, [&] {
        const auto &s = g.lines[lines / 2];
        nav_geolocate_line(sun, s.pos, s.vel, s.angles, views, samples, out.data(),
                           out.data() + samples, out.data() + 2 * samples, out.data() + 3 * samples,
                           out.data() + 4 * samples, out.data() + 5 * samples);
    });

    // The granule's lines as UTC instants, with inertial states to convert.
    std::vector<double> utc_a(lines, 2460844.5), utc_b(lines);
    std::vector<geonav_eop> eop(lines, geonav_eop{-0.153, 0.1012, 0.4123, 0.0002, -0.0001});
    std::vector<double> r(3 * lines), v(3 * lines), r_itrs(3 * lines), v_itrs(3 * lines);
    for (int k = 0; k < lines; ++k) {
        // The day fraction stays apart from the large day number: near 2460844.5 a single double
        // resolves only about 40 microseconds.
        utc_b[k] = g.line_seconds(k) / 86400.0;
        for (int c = 0; c < 3; ++c) {
            // States are packed x, y, z per line, so the flat buffers can be passed as arrays of
            // three doubles.
            r[3 * k + c] = g.lines[k].pos[c];
            v[3 * k + c] = g.lines[k].vel[c];
        }
    }
    // One call converts all the lines, hence per_repeat is lines.
    const double frames = seconds_per(10, lines, [&] {
        nav_frame_to_itrs(NAV_FRAME_GCRS, utc_a.data(), utc_b.data(), eop.data(), lines,
                          reinterpret_cast<const double(*)[3]>(r.data()),
                          reinterpret_cast<const double(*)[3]>(v.data()),
                          reinterpret_cast<double(*)[3]>(r_itrs.data()),
                          reinterpret_cast<double(*)[3]>(v_itrs.data()));
    });
    geonav_frame_rotation one;
    // A lone instant per call, for comparison with the batch above.
    const double single = seconds_per(
        200, 1, [&] { nav_frame_rotation(NAV_FRAME_GCRS, utc_a[0], utc_b[0], eop.data(), &one); });

    std::vector<geonav_frame_rotation> rot(lines);
    // Computed before the timing starts, so the quaternion figure leaves out the cost of the
    // rotations.
    nav_frame_rotations(NAV_FRAME_GCRS, utc_a.data(), utc_b.data(), eop.data(), lines, rot.data());
    const double q[4] = {0.8, 0.2, -0.4, 0.4};  // unit: 0.64 + 0.04 + 0.16 + 0.16
    float rows[3][3];
    float *orient[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    const double quaternion = seconds_per(10, lines, [&] {
        for (int k = 0; k < lines; ++k) {
            nav_quaternion_orient(q, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_FRAME_GCRS,
                                  &rot[k], nullptr, g.lines[k].pos, g.lines[k].vel, orient, coef);
        }
    });
    // Same quaternion and states, but the orbit frame is passed no rotation, so the two figures
    // differ by the reference frame alone.
    const double quaternion_orbit = seconds_per(10, lines, [&] {
        for (int k = 0; k < lines; ++k) {
            nav_quaternion_orient(q, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY,
                                  NAV_ATTITUDE_ORBIT, nullptr, nullptr, g.lines[k].pos,
                                  g.lines[k].vel, orient, coef);
        }
    });

    std::printf("line geolocation (%d samples):       %9.2f us\n", samples, line * 1e6);
    // Both times are per line, so their ratio is the share: 1 us beside a 100 us line prints 1.00
    // %. The shares are only printed; the exit status is 0 whether or not they meet the target.
    std::printf("GCRS to ITRS, per line of a granule: %9.3f us  (%.2f %% of the line)\n",
                frames * 1e6, 100.0 * frames / line);
    std::printf("GCRS quaternion orientation, a line: %9.3f us  (%.2f %% of the line)\n",
                quaternion * 1e6, 100.0 * quaternion / line);
    std::printf("the same in the orbit frame:         %9.3f us  (%.2f %% of the line)\n",
                quaternion_orbit * 1e6, 100.0 * quaternion_orbit / line);
    std::printf("one nav_frame_rotation (model twice):%9.2f us  (%.1f %% of the line)\n",
                single * 1e6, 100.0 * single / line);
    return 0;
}
