// Solar zenith and azimuth at many ground points for one instant.
//
// The points are taken four at a time, one in each lane of two two-element
// vectors of doubles (or floats, for the single-precision steps), through the
// steps of sunangs_at_point written out once more in the same order: each
// lane sees the same IEEE operations on the same operands as the per-point
// routine, with the same rounding points, so the bits are the same; only the
// number of instructions changes, and the four points' chains of dependent
// divisions and square roots run side by side instead of one after the
// other.  The library's sines and cosines (before those steps) and arc
// tangents (after them) are taken for each point in turn.
//
// Without NaNs the order of the operands of a sum or a product does not
// change its bits; with two NaNs it decides which one (and so which sign)
// passes on, and only the per-point routine's own machine code fixes that.
// A point with a NaN anywhere in its steps (a NaN or infinite coordinate, a
// NaN Sun) is therefore made by sunangs_at_point itself; every step feeds
// the up, north or east component of the Sun, so a NaN on the way leaves one
// there.
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "solar/solar_angles.h"
#include "utilities/paired_lanes.h"

namespace {

using geonav::kDegreesPerRadianShort;
using geonav::kFullTurnDegreesF;
using geonav::kGroundAzimuthThreshold;

using namespace geonav::lanes;


// A float product of one lane or of both, widened to four lanes.
inline Doubles4 wide4(Floats4 x) { return widened(x); }
inline Doubles4 wide4(Floats x)
{
    const Doubles w = widened(x);
    return {w, w};
}

// Sum, in double from 0.0 in the order given, of three products formed in
// float (sunangs_'s projection).
template <class A0, class B0, class A1, class B1, class A2, class B2>
inline Doubles4 project(A0 a0, B0 b0, A1 a1, B1 b1, A2 a2, B2 b2)
{
    const auto p0 = a0 * b0;
    const auto p1 = a1 * b1;
    const auto p2 = a2 * b2;
    Doubles4 sum = both(0.0) + wide4(p0);
    sum = sum + wide4(p1);
    sum = sum + wide4(p2);
    return sum;
}

// What the arc tangents take for four points, one a lane.
struct Arguments {
    Doubles4 sun_up, sun_north, sun_east, sun_horizontal;

    // NaN in a lane where any step of that point met a NaN (and perhaps
    // where an infinity met another).
    Doubles4 unusual() const { return (sun_up + sun_north) + sun_east; }
};

// Four points' coordinates, and the sines and cosines of their longitudes
// and latitudes in radians.
struct Block {
    float lon[4], lat[4];
    Doubles4 cos_latitude, sin_latitude, cos_longitude, sin_longitude;
};

// The points k to k + 3 read into b (the lanes past the last point repeat
// it), and their sines and cosines taken a point at a time.
[[gnu::always_inline]] inline void sines(const float lon[], const float lat[], int k, int n,
                                         Block &b)
{
    for (int lane = 0; lane < 4; ++lane) {
        const int s = k + lane < n ? k + lane : n - 1;
        b.lon[lane] = lon[s];
        b.lat[lane] = lat[s];
    }
    const Floats4 lons = {Floats{b.lon[0], b.lon[1]}, Floats{b.lon[2], b.lon[3]}};
    const Floats4 lats = {Floats{b.lat[0], b.lat[1]}, Floats{b.lat[2], b.lat[3]}};
    const Doubles short_degrees = both(kDegreesPerRadianShort);
    const Doubles4 longitude = widened(lons) / short_degrees;
    const Doubles4 latitude = widened(lats) / short_degrees;

    double c_lat[4], s_lat[4], c_lon[4], s_lon[4];
#pragma GCC unroll 4
    for (int lane = 0; lane < 4; ++lane) {
        const double lam = longitude[lane];
        const double phi = latitude[lane];
        c_lat[lane] = std::cos(phi);
        s_lat[lane] = std::sin(phi);
        c_lon[lane] = std::cos(lam);
        s_lon[lane] = std::sin(lam);
    }
    b.cos_latitude = {Doubles{c_lat[0], c_lat[1]}, Doubles{c_lat[2], c_lat[3]}};
    b.sin_latitude = {Doubles{s_lat[0], s_lat[1]}, Doubles{s_lat[2], s_lat[3]}};
    b.cos_longitude = {Doubles{c_lon[0], c_lon[1]}, Doubles{c_lon[2], c_lon[3]}};
    b.sin_longitude = {Doubles{s_lon[0], s_lon[1]}, Doubles{s_lon[2], s_lon[3]}};
}

// The steps of sunangs_at_point from the sines and cosines to the arguments
// of its arc tangents, for four points, in the routine's order of
// operations.
[[gnu::always_inline]] inline void arguments(const Floats sun[3], const Block &b, Arguments &r)
{
    // Local up.
    const Floats4 ux = rounded(b.cos_longitude * b.cos_latitude);
    const Floats4 uy = rounded(b.sin_longitude * b.cos_latitude);
    const Floats4 uz = rounded(b.sin_latitude);

    // Local east, horizontal.
    const Floats4 horizontal_sq = ux * ux + uy * uy;
    const Doubles4 h = square_root(widened(horizontal_sq));
    const Floats4 ex = rounded(widened(-uy) / h);
    const Floats4 ey = rounded(widened(ux) / h);
    const Floats ez = both(0.0f);

    // Local north = up x east, in float.
    const Floats4 nx = ez * uy - uz * ey;
    const Floats4 ny = uz * ex - ez * ux;
    const Floats4 nz = ux * ey - uy * ex;

    r.sun_up = project(sun[0], ux, sun[1], uy, sun[2], uz);
    r.sun_north = project(nx, sun[0], ny, sun[1], nz, sun[2]);
    r.sun_east = project(sun[0], ex, sun[1], ey, ez, sun[2]);
    r.sun_horizontal = square_root(r.sun_north * r.sun_north + r.sun_east * r.sun_east);
}

}  // namespace

// Solar zenith and azimuth at n ground points for one instant (the contract
// is in geonav.h).
//
// sunangs_r's two steps, split: the Earth-fixed Sun once (the only step that
// touches the cache), then the local-frame work for four points at a time,
// and the last n % 4 points one by one.  The next four points' sines and cosines are taken between a
// block's vector steps and its arc tangents, so that those steps run while
// the library works.  Every point's coordinates are read before its angles
// are stored.  The early return for n <= 0 keeps the cache untouched.
void sunangs_points(geonav_nutation *cache, int year, int day, float hours, const float lon[],
                    const float lat[], int n, float zenith[], float azimuth[])
{
    if (n <= 0) {
        return;
    }
    float sun_fixed[3];
    geonav::sunangs_earth_fixed_sun(*cache, year, day, hours, sun_fixed);
    const Floats sun[3] = {both(sun_fixed[0]), both(sun_fixed[1]), both(sun_fixed[2])};

    // Whole blocks of four in the vectors; the last n % 4 points (and a call
    // of fewer than four, such as one point per instant) one at a time, which
    // spares the lanes that would repeat the last point.
    const int whole = n - n % 4;
    Block block;
    if (whole > 0) {
        sines(lon, lat, 0, n, block);
    }
    for (int k = 0; k < whole; k += 4) {
        Arguments r;
        arguments(sun, block, r);
        float x[4], y[4];
        for (int lane = 0; lane < 4; ++lane) {
            x[lane] = block.lon[lane];
            y[lane] = block.lat[lane];
        }
        if (k + 4 < whole) {
            sines(lon, lat, k + 4, n, block);
        }
        const Doubles4 unusual = r.unusual();
        for (int lane = 0; lane < 4; ++lane) {
            const int s = k + lane;
            if (unusual[lane] != unusual[lane]) {
                geonav::sunangs_at_point(sun_fixed, x[lane], y[lane], &zenith[s], &azimuth[s]);
                continue;
            }
            const float zen = static_cast<float>(
                std::atan2(r.sun_horizontal[lane], r.sun_up[lane]) * kDegreesPerRadianShort);
            zenith[s] = zen;
            if (static_cast<double>(zen) > kGroundAzimuthThreshold) {
                float az = static_cast<float>(
                    std::atan2(r.sun_east[lane], r.sun_north[lane]) * kDegreesPerRadianShort);
                if (az < 0.0f) {
                    az = az + kFullTurnDegreesF;
                }
                azimuth[s] = az;
            } else {
                azimuth[s] = 0.0f;
            }
        }
    }
    for (int s = whole; s < n; ++s) {
        geonav::sunangs_at_point(sun_fixed, lon[s], lat[s], &zenith[s], &azimuth[s]);
    }
}
