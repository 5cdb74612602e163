// Terrain-corrected geolocation of one sample: the first point where the
// line of sight meets the ground of a prepared height source, with the
// viewing and solar angles recomputed there.
//
// The line is p + t w, with w = M^T u the view turned into Earth-fixed axes
// (in double, from the float matrix and view).  Along it the search compares
// the geodetic height of the line with the ground height below it:
//   1. the line enters the surface of the greatest ground height (an
//      ellipsoid raised by that height, and a margin) at t_start and reaches
//      the surface of the least height at t_end; the bounds of the tiles
//      under that stretch narrow both when the source has tiles;
//   2. if the bounds are one height h, the line is intersected with that
//      surface directly (nav_get_geonav itself for h = 0);
//   3. over a height grid the line is walked patch by patch (the bilinear
//      ground between four cell centres), in the order it crosses them, and
//      along each the line's height above the ground, a quadratic in t, is
//      solved for its first root (CellWalk); the crossing is settled on the
//      line's model and the patches on to t_end tell whether the line comes
//      out of the ground again (occluded);
//   4. what the walk does not settle (a height function, no data or the
//      grid's edge where the line comes down, a line near the axis) is
//      marched: tested at steps no longer than one grid cell on the ground,
//      the first step that ends at or below the ground bracketing the
//      crossing, refined by the Illinois variant of the secant method, and
//      the line followed on to t_end for occlusion.
// A point of the march without data ends the search (no data) unless the
// line passes above every cell around it: a hole in the grid the line
// crosses high above does not hide the ground it comes down on.
// The angles at the terrain point are formed with nav_get_geonav's own steps
// (geolocation_steps.h: local frame, Sun and spacecraft in local components)
// about the ellipsoid normal through the point.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "constants.h"
#include "geonav.h"
#include "navigation/geolocation_steps.h"
#include "navigation/grid_reader.h"
#include "navigation/terrain.h"

namespace {

using geonav::DemReader;
using geonav::Geodetic;
using geonav::kDegreesPerRadian;
using geonav::kEquatorialRadius;
using geonav::kLeastCurvatureRadius;
using geonav::kKilometresPerMetre;
using geonav::kMetresPerKilometre;
using geonav::kPolarRadius;
using geonav::kRadiansPerDegree;
using geonav::kSensorAzimuthThreshold;
using geonav::LocalFrame;
using geonav::local_frame;
using geonav::sun_components;
using geonav::SunComponents;
using geonav::toward_spacecraft;

// Widening of the height bounds, km: the raised ellipsoid with semi-axes
// a + h, b + h departs from the surface of geodetic height h by millimetres,
// and the bounds are rounded to float.
constexpr double kBoundMargin = 0.002;
// The crossing is refined until the line is within this height of the
// ground, km (5 cm).
constexpr double kHeightTolerance = 5e-5;
// ... or until the bracket is shorter than this, km along the line.
constexpr double kBracketTolerance = 1e-6;
// Most steps along the line in one search, and most refinements of one
// crossing, before the search gives up (GEONAV_TERRAIN_LIMITS).
constexpr int kMaxSteps = 100000;
constexpr int kMaxRefinements = 60;
// Sub-steps of a step that ends near the ground.
constexpr int kSubSteps = 8;
// Steps are shortened by this factor against the rounding of the normal.
constexpr double kStepSafety = 0.999;
// Length of the pieces of the line's model, km.
constexpr double kModelPiece = 20.0;
// Distance from the axis, km, within which a piece of the line's model is
// converted exactly: beyond it the quadratics' error, about 130 / d^2 km
// for a horizontal line at d km from the axis, is under 1.3 cm.
constexpr double kPolarReach = 100.0;
// Widening of the latitude of a stretch's extreme, radians (6 cm).  The
// geodetic latitude is that of z / sqrt(x^2 + y^2) corrected by the height:
// where the ratio turns sharply (near a pole, along a parallel) its extreme
// moves by far less than this; where it hardly turns, the height's part
// makes the latitude run one way and its extreme is at an end.
constexpr double kLatitudeMargin = 1e-8;
// Exact corrections of a crossing found on the model.
constexpr int kPolishSteps = 4;
// Newton steps onto a surface of constant height.
constexpr int kSurfaceIterations = 3;
// A geodetic height within this of the target height ends them, km.
constexpr double kSurfaceTolerance = 1e-9;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The line of sight p + t w, Earth-fixed, km.
struct Sight {
    double p[3];
    double w[3];
    double w_len;  // |w|
    // The sums of the raised ellipsoids' quadratic: w.w, p.w and p.p split
    // into the equatorial (x, y) and polar (z) parts.
    double ww_xy, ww_z, pw_xy, pw_z, pp_xy, pp_z;
};

Sight make_sight(const float pos[3], const float view[3], float *const orient_mat[3])
{
    Sight s;
    const double u0 = static_cast<double>(view[0]);
    const double u1 = static_cast<double>(view[1]);
    const double u2 = static_cast<double>(view[2]);
    for (int j = 0; j < 3; ++j) {
        s.p[j] = static_cast<double>(pos[j]);
        s.w[j] = (static_cast<double>(orient_mat[0][j]) * u0 +
                  static_cast<double>(orient_mat[1][j]) * u1) +
                 static_cast<double>(orient_mat[2][j]) * u2;
    }
    s.w_len = std::sqrt(s.w[0] * s.w[0] + s.w[1] * s.w[1] + s.w[2] * s.w[2]);
    s.ww_xy = s.w[0] * s.w[0] + s.w[1] * s.w[1];
    s.ww_z = s.w[2] * s.w[2];
    s.pw_xy = s.p[0] * s.w[0] + s.p[1] * s.w[1];
    s.pw_z = s.p[2] * s.w[2];
    s.pp_xy = s.p[0] * s.p[0] + s.p[1] * s.p[1];
    s.pp_z = s.p[2] * s.p[2];
    return s;
}

void point_at(const Sight &s, double t, double point[3])
{
    for (int j = 0; j < 3; ++j) {
        point[j] = s.p[j] + t * s.w[j];
    }
}

// The ellipsoid raised by h (km), semi-axes a + h and b + h, by the inverse
// squares of its axes.
struct Raised {
    double ia, ib;  // 1 / (a + h)^2, 1 / (b + h)^2
};

Raised raised(double h)
{
    const double ea = kEquatorialRadius + h;
    const double eb = kPolarRadius + h;
    // 1 / a^2 and 1 / b^2 from one division.
    const double ea2 = ea * ea, eb2 = eb * eb;
    const double both = 1.0 / (ea2 * eb2);
    return Raised{eb2 * both, ea2 * both};
}

// Both crossings of the line with a raised ellipsoid.  False when the line
// misses it.
bool raised_crossings(const Sight &s, const Raised &e, double *near, double *far)
{
    const double ia = e.ia;
    const double ib = e.ib;
    const double alpha = s.ww_xy * ia + s.ww_z * ib;
    const double beta = 2.0 * (s.pw_xy * ia + s.pw_z * ib);
    const double gamma = s.pp_xy * ia + s.pp_z * ib - 1.0;
    const double delta = beta * beta - 4.0 * alpha * gamma;
    if (!(delta >= 0.0) || !(alpha > 0.0)) {
        return false;
    }
    const double root = std::sqrt(delta);
    const double per = 1.0 / (alpha + alpha);
    *near = (-beta - root) * per;
    *far = (-beta + root) * per;
    return true;
}

// The line's geodetic latitude, longitude (radians) and height (km) as
// quadratics in t over pieces of kModelPiece km, each through the exact
// values at its ends and middle.  Over 20 km the error is under a centimetre
// (it grows with the cube of the piece), so the march and the bracketing
// need no trigonometric call; the crossing is polished with exact values.
// Only the middle of a piece is converted with arc tangents; the ends, and
// the polish, are converted as differences from it (geodetic_near).  Near
// the axis the longitude turns fast along the line and the quadratics fail
// (at 0.4 km from the pole by kilometres): a piece that comes within
// kPolarReach of it is converted exactly at every point instead.
class LineModel {
public:
    LineModel(const Sight &s, double t_origin) : s_(s), origin_(t_origin)
    {
        piece_ = kModelPiece / s.w_len;
        per_piece_ = 1.0 / piece_;
    }

    const Sight &sight() const { return s_; }

    // Piece k of the model (k = 0 starts at the origin) for the cell
    // traversal: its start and length in t and its three quadratics in
    // x = (t - start) / length.  False for a piece converted point by point.
    struct Piece {
        double start, length, per;
        double lat[3], lon[3], height[3];
    };
    double piece_index(double t) const { return std::floor((t - origin_) * per_piece_); }
    bool piece(double k, Piece *out)
    {
        if (!built_ || k != piece_index_) {
            build(k);
        }
        if (exact_) {
            return false;
        }
        out->start = start_;
        out->length = piece_;
        out->per = per_piece_;
        for (int j = 0; j < 3; ++j) {
            out->lat[j] = lat_[j];
            out->lon[j] = lon_[j];
            out->height[j] = height_[j];
        }
        return true;
    }

    // The exact geodetic coordinates of the middle of the piece that holds
    // t: a reference for exact conversions of points near it.
    const Geodetic &reference(double t)
    {
        const double k = std::floor((t - origin_) * per_piece_);
        if (!built_ || k != piece_index_) {
            build(k);
        }
        return middle_;
    }

    void at(double t, double *lat, double *lon, double *height)
    {
        const double k = std::floor((t - origin_) * per_piece_);
        if (!built_ || k != piece_index_) {
            build(k);
        }
        if (exact_) {
            double point[3];
            point_at(s_, t, point);
            const Geodetic g = geonav::geodetic_near(point, middle_);
            *lat = g.lat;
            *lon = g.lon;
            *height = g.height;
            return;
        }
        const double x = (t - start_) * per_piece_;
        *lat = (lat_[2] * x + lat_[1]) * x + lat_[0];
        *lon = (lon_[2] * x + lon_[1]) * x + lon_[0];
        *height = (height_[2] * x + height_[1]) * x + height_[0];
    }

private:
    // q(x) = v0 + x (4 vm - 3 v0 - v1) + x^2 (2 v1 + 2 v0 - 4 vm), x in [0, 1].
    static void fit(double v0, double vm, double v1, double c[3])
    {
        c[0] = v0;
        c[1] = 4.0 * vm - 3.0 * v0 - v1;
        c[2] = 2.0 * v1 + 2.0 * v0 - 4.0 * vm;
    }

    // Longitude b brought within half a turn of a.
    static double unwrap(double b, double a)
    {
        if (b - a > geonav::kPi) {
            return b - 2.0 * geonav::kPi;
        }
        if (a - b > geonav::kPi) {
            return b + 2.0 * geonav::kPi;
        }
        return b;
    }

    // Whether the piece comes within kPolarReach of the axis.
    bool near_axis() const
    {
        const double wh = s_.w[0] * s_.w[0] + s_.w[1] * s_.w[1];
        double t = start_;
        if (wh > 0.0) {
            const double closest = -(s_.p[0] * s_.w[0] + s_.p[1] * s_.w[1]) / wh;
            t = std::fmin(std::fmax(closest, start_), start_ + piece_);
        }
        const double x = s_.p[0] + t * s_.w[0];
        const double y = s_.p[1] + t * s_.w[1];
        return x * x + y * y < kPolarReach * kPolarReach;
    }

    void build(double k)
    {
        piece_index_ = k;
        built_ = true;
        start_ = origin_ + k * piece_;
        exact_ = near_axis();
        // The middle exactly, the ends from it (without arc tangents).
        Geodetic g[3];
        double point[3];
        point_at(s_, start_ + 0.5 * piece_, point);
        g[1] = geonav::geodetic_from_earth_fixed(point);
        middle_ = g[1];
        point_at(s_, start_, point);
        g[0] = geonav::geodetic_near(point, g[1]);
        point_at(s_, start_ + piece_, point);
        g[2] = geonav::geodetic_near(point, g[1]);
        fit(g[0].lat, g[1].lat, g[2].lat, lat_);
        fit(g[0].lon, unwrap(g[1].lon, g[0].lon), unwrap(g[2].lon, g[0].lon), lon_);
        fit(g[0].height, g[1].height, g[2].height, height_);
    }

    static void point_at(const Sight &s, double t, double point[3])
    {
        for (int j = 0; j < 3; ++j) {
            point[j] = s.p[j] + t * s.w[j];
        }
    }

    const Sight &s_;
    bool exact_ = false;  // the piece is converted point by point
    double origin_;
    double piece_;
    double per_piece_;  // 1 / piece_: the model is evaluated without a division
    double piece_index_ = 0.0;
    bool built_ = false;
    double start_ = 0.0;
    double lat_[3] = {}, lon_[3] = {}, height_[3] = {};
    Geodetic middle_ = {};
};

// A point of the line tested against the ground: f is the line's height
// minus the ground's, km.  The normal `up` of g is set by exact probes only.
struct Probe {
    double t;
    double f;
    Geodetic g;
    bool data;
};

void test_ground(const DemReader &reader, Probe &pr)
{
    double ground;
    pr.data = reader.height(pr.g.lon * kDegreesPerRadian, pr.g.lat * kDegreesPerRadian,
                                    &ground);
    pr.f = pr.data ? pr.g.height - ground * kKilometresPerMetre : 0.0;
}

// A test with the exact geodetic coordinates of the point.
Probe exact_probe(const DemReader &reader, const Sight &s, double t)
{
    Probe pr;
    pr.t = t;
    double point[3];
    point_at(s, t, point);
    pr.g = geonav::geodetic_from_earth_fixed(point);
    test_ground(reader, pr);
    return pr;
}

// A test with the exact geodetic coordinates of the point, found from the
// model's exact reference nearby (no arc tangent).
Probe near_probe(const DemReader &reader, LineModel &m, double t)
{
    Probe pr;
    pr.t = t;
    double point[3];
    point_at(m.sight(), t, point);
    pr.g = geonav::geodetic_near(point, m.reference(t));
    test_ground(reader, pr);
    return pr;
}

// A test with the line's coordinates from the model.
Probe probe(const DemReader &reader, LineModel &m, double t)
{
    Probe pr;
    pr.t = t;
    m.at(t, &pr.g.lat, &pr.g.lon, &pr.g.height);
    test_ground(reader, pr);
    return pr;
}

// The step in t that moves the line at most one grid cell over the ground,
// about the point g: the cell's least length on the ground over the line's
// horizontal rate.  Infinite for a vertical line.
double step_length(const DemReader &reader, const Sight &s, double t)
{
    // The normal from the ellipsoid's gradient (x, y, z / (1 - f)^2) at the
    // point: within 1e-5 radian of the geodetic normal at terrain heights.
    double point[3];
    point_at(s, t, point);
    const double gz = point[2] * geonav::kInverseAxisRatioSq;
    const double len = std::sqrt(point[0] * point[0] + point[1] * point[1] + gz * gz);
    const double up[3] = {point[0] / len, point[1] / len, gz / len};
    const double along_up = s.w[0] * up[0] + s.w[1] * up[1] + s.w[2] * up[2];
    const double w_sq = s.w[0] * s.w[0] + s.w[1] * s.w[1] + s.w[2] * s.w[2];
    const double horizontal = std::sqrt(std::fmax(w_sq - along_up * along_up, 0.0));
    const double cell = reader.source().step * kRadiansPerDegree * kLeastCurvatureRadius *
                        std::sqrt(up[0] * up[0] + up[1] * up[1]) * kStepSafety;
    return cell / horizontal;
}

// Outcome of a search: a status and, on the ground, the terrain point, or
// the mark that the ground there is the ellipsoid itself.
struct Found {
    int status;
    bool on_ellipsoid;
    Probe at;
};

Found found(int status)
{
    Found r;
    r.status = status;
    r.on_ellipsoid = false;
    r.at = Probe{};
    return r;
}

// Refines a bracket (a above the ground, b at or below it) to the crossing:
// on the model, then with exact values, from the bracket's slope.
Found refine(const DemReader &reader, LineModel &m, const Probe &above, const Probe &below)
{
    Probe a = above;
    Probe b = below;
    double fa = a.f;
    double fb = b.f;
    int kept = 0;  // which end stayed last time: +1 a, -1 b
    const double w_len = m.sight().w_len;
    Probe c = b;
    int k = 0;
    for (; k < kMaxRefinements; ++k) {
        if (std::fabs(c.f) <= kHeightTolerance || (b.t - a.t) * w_len <= kBracketTolerance) {
            break;
        }
        const double t = b.t - fb * (b.t - a.t) / (fb - fa);
        c = probe(reader, m, t);
        if (!c.data) {
            return found(GEONAV_TERRAIN_NO_DATA);
        }
        if (c.f > 0.0) {
            a = c;
            fa = c.f;
            if (kept == -1) {
                fb *= 0.5;
            }
            kept = -1;
        } else {
            b = c;
            fb = c.f;
            if (kept == 1) {
                fa *= 0.5;
            }
            kept = 1;
        }
    }
    if (k == kMaxRefinements) {
        return found(GEONAV_TERRAIN_LIMITS);
    }
    const double slope = b.t > a.t ? (b.f - a.f) / (b.t - a.t) : 0.0;
    Probe e = near_probe(reader, m, c.t);
    for (int j = 0; j < kPolishSteps && e.data && std::fabs(e.f) > kHeightTolerance && slope < 0.0;
         ++j) {
        e = near_probe(reader, m, e.t - e.f / slope);
    }
    if (!e.data) {
        return found(GEONAV_TERRAIN_NO_DATA);
    }
    if (!(std::fabs(e.f) <= kHeightTolerance)) {
        return found(GEONAV_TERRAIN_LIMITS);
    }
    Found r = found(GEONAV_TERRAIN_GROUND);
    r.at = e;
    return r;
}

// Where the search runs: from t_start (on the surface of the greatest
// height, or the spacecraft) to t_end (on that of the least, or where the
// line leaves the greatest when it passes above the least: grazing).
struct Stretch {
    double t_start, t_end;
    bool grazing;
};

// The raised ellipsoids that bound heights low_m..high_m (metres), widened by
// kBoundMargin: the top and the bottom of a stretch.
struct Bounds {
    Raised top, bottom;
};

Bounds bounds_of(double low_m, double high_m)
{
    return Bounds{raised(high_m / kMetresPerKilometre + kBoundMargin),
                  raised(low_m / kMetresPerKilometre - kBoundMargin)};
}

bool stretch_between(const Sight &s, const Bounds &b, Stretch *st)
{
    double top_near, top_far;
    if (!raised_crossings(s, b.top, &top_near, &top_far) || !(top_far > 0.0)) {
        return false;
    }
    st->t_start = std::fmax(top_near, 0.0);
    double bottom_near, bottom_far;
    if (raised_crossings(s, b.bottom, &bottom_near, &bottom_far) &&
        bottom_near > st->t_start) {
        st->t_end = bottom_near;
        st->grazing = false;
    } else {
        st->t_end = top_far;
        st->grazing = true;
    }
    return true;
}

bool stretch_between(const Sight &s, double low_m, double high_m, Stretch *st)
{
    return stretch_between(s, bounds_of(low_m, high_m), st);
}

// Least and greatest value of the grid cells around two probes (geoid
// included), km: the ground between them lies within.  False when that is
// unknown (a height function, a stretch across the date line).
bool ground_between(const DemReader &reader, const Probe &a, const Probe &b, double *low,
                    double *high)
{
    if (reader.source().heights == nullptr) {
        return false;
    }
    const double lon_a = a.g.lon * kDegreesPerRadian;
    const double lon_b = b.g.lon * kDegreesPerRadian;
    if (std::fabs(lon_b - lon_a) > geonav::kHalfTurnDegrees) {
        return false;
    }
    const double lon0 = std::fmin(lon_a, lon_b);
    const double lon1 = std::fmax(lon_a, lon_b);
    const double lat0 = std::fmin(a.g.lat, b.g.lat) * kDegreesPerRadian;
    const double lat1 = std::fmax(a.g.lat, b.g.lat) * kDegreesPerRadian;
    double lo, hi;
    if (!geonav::grid_box_bounds(*reader.source().heights, lon0, lon1, lat0, lat1, &lo, &hi)) {
        return false;
    }
    if (reader.source().geoid != nullptr) {
        double n_lo, n_hi;
        if (!geonav::grid_box_bounds(*reader.source().geoid, lon0, lon1, lat0, lat1, &n_lo, &n_hi)) {
            return false;
        }
        lo += n_lo;
        hi += n_hi;
    }
    *low = lo / kMetresPerKilometre;
    *high = hi / kMetresPerKilometre;
    return true;
}

// Whether the ground may cross the line between two probes that are both on
// one side of it: above it (below_line false: the line is above the ground
// at both) the ground's greatest value reaches the line's lower end; below
// it, the ground's least value comes under the line's upper end.
bool may_cross_between(const DemReader &reader, const Probe &a, const Probe &b, bool line_above)
{
    double low, high;
    if (!ground_between(reader, a, b, &low, &high)) {
        return true;
    }
    if (line_above) {
        return std::fmin(a.g.height, b.g.height) <= high;
    }
    return std::fmax(a.g.height, b.g.height) > low;
}

// A probe without data (a no-data cell, or a geoid without one, among the
// centres its read would use) need not end the search: when the line there
// and at the probe before it is above every value of the cells around both,
// the ground cannot reach the line between them, whatever the missing cell
// would hold that its neighbours do not bound.  Such a probe is taken as
// above the ground by its clearance over those cells; true when it is.
bool clears_no_data(const DemReader &reader, const Probe &before, Probe &pr)
{
    double low, high;
    if (!ground_between(reader, before, pr, &low, &high)) {
        return false;
    }
    const double clearance = std::fmin(before.g.height, pr.g.height) - high;
    if (!(clearance > 0.0)) {
        return false;
    }
    pr.data = true;
    pr.f = pr.g.height - high;
    return true;
}

// The first sub-step of a..b (kSubSteps of them) whose side of the ground
// differs from a's; b when none does.  `before` receives the sub-step
// before it.
Probe first_change(const DemReader &reader, LineModel &s, const Probe &a, const Probe &b,
                   Probe *before)
{
    Probe prev = a;
    const bool a_above = a.f > 0.0;
    for (int k = 1; k < kSubSteps; ++k) {
        Probe mid = probe(reader, s, a.t + (b.t - a.t) * k / kSubSteps);
        if (!mid.data) {
            clears_no_data(reader, prev, mid);
        }
        if (!mid.data || (mid.f > 0.0) != a_above) {
            *before = prev;
            return mid;
        }
        prev = mid;
    }
    *before = prev;
    return b;
}

// Whether the line, below the ground at `below`, comes out above it again
// before t_end, tested at the steps of the march.
bool rises_again(const DemReader &reader, LineModel &s, const Probe &below, double t_end, double dt)
{
    Probe a = below;
    for (int k = 0; k < kMaxSteps && a.t < t_end; ++k) {
        const Probe b = probe(reader, s, std::fmin(a.t + dt, t_end));
        if (!b.data) {
            return false;
        }
        if (b.f > 0.0) {
            return true;
        }
        a = b;
    }
    return false;
}

// The march of step 3 and the test of step 4.
Found march(const DemReader &reader, LineModel &s, const Stretch &st)
{
    Probe a = probe(reader, s, st.t_start);
    if (!a.data && !clears_no_data(reader, a, a)) {
        return found(GEONAV_TERRAIN_NO_DATA);
    }
    if (!(a.f > 0.0)) {
        return found(GEONAV_TERRAIN_LIMITS);
    }
    const double dt = step_length(reader, s.sight(), st.t_start);
    if (!(dt > 0.0)) {
        return found(GEONAV_TERRAIN_LIMITS);
    }
    for (int k = 0; k < kMaxSteps; ++k) {
        const double t = std::fmin(a.t + dt, st.t_end);
        Probe b = probe(reader, s, t);
        if (!b.data && !clears_no_data(reader, a, b)) {
            return found(GEONAV_TERRAIN_NO_DATA);
        }
        // A step that ends above the ground, but near enough for a thin
        // feature between its ends to reach the line, is tested again in
        // sub-steps.
        Probe end = b;
        if (b.f > 0.0 && may_cross_between(reader, a, b, true)) {
            Probe before;
            end = first_change(reader, s, a, b, &before);
            if (!end.data) {
                return found(GEONAV_TERRAIN_NO_DATA);
            }
            if (end.f <= 0.0) {
                a = before;
            }
        }
        if (end.f <= 0.0) {
            Found r = refine(reader, s, a, end);
            if (r.status == GEONAV_TERRAIN_GROUND && rises_again(reader, s, end, st.t_end, dt)) {
                r.status = GEONAV_TERRAIN_OCCLUDED;
            }
            return r;
        }
        if (t >= st.t_end) {
            return found(st.grazing ? GEONAV_TERRAIN_MISS : GEONAV_TERRAIN_LIMITS);
        }
        a = b;
    }
    return found(GEONAV_TERRAIN_LIMITS);
}

// ---------------------------------------------------------------------------
// The cell-exact search of a height grid.
//
// Between two cell centres the ground is one bilinear patch, and along the
// part of the line over one patch the line's fractional column and row are
// straight to a ten-thousandth of a cell while its height is the model's
// quadratic: the line's height above the ground there is a quadratic in the
// step, whose first root is solved for directly.  The patches are visited in
// the order the line crosses them (at each one, the nearer of the column and
// row boundaries it moves toward ends it), and a patch whose four values all
// lie under the line's lowest point over it is passed without the solve.  The
// root found is polished with exact geodetic coordinates, as the march's is.
// After the crossing the patches on to the end of the stretch are tested the
// same way for the line coming out of the ground again (occlusion).
//
// What the patches cannot settle on their own (a value without data or a
// point off the grid on the way down, a piece of the line near the axis, a
// polish that does not settle) is left to the march, from the start: the
// answer is that of one method or the other, chosen from the sample's own
// line and ground.
// ---------------------------------------------------------------------------

// The cell search's answer when the march is to answer instead.
constexpr int kMarchInstead = -1;
// Widening of the comparison of the line's lowest point with a patch's
// values, km, against the straight column and row: a millimetre, plus a
// thousandth of the patch's own relief.
constexpr double kPatchMargin = 1e-6;
constexpr double kPatchReliefMargin = 1e-3;

// The first root in [0, 1] of f0 + f1 s + f2 s^2 when f0 > 0 and the
// quadratic reaches 0 there; false when it stays above.
bool first_root(double f0, double f1, double f2, double *s)
{
    const double f_end = f0 + f1 + f2;
    if (!(f_end <= 0.0)) {
        // Above at both ends: below in between only past a vertex.
        if (!(f2 > 0.0)) {
            return false;
        }
        const double vertex = -f1 / (f2 + f2);
        if (!(vertex > 0.0 && vertex < 1.0) || !(f0 + vertex * (f1 + f2 * vertex) <= 0.0)) {
            return false;
        }
    }
    const double scale = std::fabs(f0) + std::fabs(f1) + std::fabs(f2);
    if (std::fabs(f2) <= 1e-12 * scale) {
        *s = std::fmin(std::fmax(-f0 / f1, 0.0), 1.0);
        return true;
    }
    const double disc = std::fmax(f1 * f1 - 4.0 * f2 * f0, 0.0);
    const double q = -0.5 * (f1 + std::copysign(std::sqrt(disc), f1));
    const double r1 = q / f2;
    const double r2 = q != 0.0 ? f0 / q : r1;
    double best = 2.0;
    for (const double r : {r1, r2}) {
        if (r >= -1e-9 && r < best) {
            best = r;
        }
    }
    if (best > 1.0 + 1e-9) {
        best = f_end <= 0.0 ? 1.0 : std::fmin(std::fmax(-f1 / (f2 + f2), 0.0), 1.0);
    }
    *s = std::fmin(std::fmax(best, 0.0), 1.0);
    return true;
}

// Whether f0 + f1 s + f2 s^2 rises above 0 anywhere in [0, 1].
bool rises_above(double f0, double f1, double f2)
{
    if (f0 > 0.0 || f0 + f1 + f2 > 0.0) {
        return true;
    }
    if (!(f2 < 0.0)) {
        return false;
    }
    const double vertex = -f1 / (f2 + f2);
    return vertex > 0.0 && vertex < 1.0 && f0 + vertex * (f1 + f2 * vertex) > 0.0;
}

// The constants of a source that the search uses, worked out once for it (a
// line call sets them up once for all its samples): the raised ellipsoids of
// its least and greatest height, and those of its height grid that the walk
// reads its patches with.
struct WalkGrid {
    Bounds whole;                         // the source's min_height..max_height
    double to_km, offset_km;              // stored value to km
    double per_column, per_row;           // columns and rows per radian
    double column_origin, row_origin;     // of longitude and latitude 0
    double per_column_degree, per_row_degree;  // 1 / the steps
};

WalkGrid walk_grid(const geonav_dem &dem)
{
    WalkGrid g{};
    g.whole = bounds_of(dem.min_height, dem.max_height);
    if (dem.heights == nullptr) {
        return g;
    }
    const geonav_grid &h = *dem.heights;
    g.to_km = h.scale * kKilometresPerMetre;
    g.offset_km = h.offset * kKilometresPerMetre;
    g.per_column = kDegreesPerRadian / h.transform[1];
    g.per_row = kDegreesPerRadian / h.transform[5];
    g.column_origin = h.transform[0] / h.transform[1] + 0.5;
    g.row_origin = h.transform[3] / h.transform[5] + 0.5;
    g.per_column_degree = 1.0 / h.transform[1];
    g.per_row_degree = 1.0 / h.transform[5];
    return g;
}

class CellWalk {
public:
    // A walk on the pieces of `model`, or, with `local`, on that one
    // quadratic over the whole stretch, polished about `reference`.
    CellWalk(const DemReader &reader, const WalkGrid &walk, LineModel &model, const Stretch &st,
             const LineModel::Piece *local = nullptr, const Geodetic *reference = nullptr)
        : reader_(reader),
          model_(model),
          local_(local),
          reference_(reference),
          st_(st),
          grid_(*reader.source().heights),
          wraps_(reader.heights().wraps()),
          geoid_(reader.source().geoid != nullptr),
          width_(reader.source().heights->width),
          rows_(reader.source().heights->height),
          to_km_(walk.to_km),
          offset_km_(walk.offset_km),
          per_column_(walk.per_column),
          per_row_(walk.per_row),
          column_origin_(walk.column_origin),
          row_origin_(walk.row_origin)
    {}

    // The search: a status, or kMarchInstead.
    Found run(long *tests)
    {
        t_ = st_.t_start;
        if (!start_piece(local_ != nullptr ? 0.0 : model_.piece_index(t_))) {
            return found(kMarchInstead);
        }
        if (!on_grid() || !geoid_at(lon_deg_, lat_deg_, &n_)) {
            return found(kMarchInstead);
        }
        bool first = true;
        for (int k = 0; k < kMaxSteps; ++k) {
            Segment seg;
            const int step = next_segment(&seg);
            if (step == kOffGrid) {
                return found(kMarchInstead);
            }
            if (step == kEndOfPiece) {
                continue;
            }
            ++*tests;
            double f0, f1, f2;
            if (!patch_quadratic(seg, &f0, &f1, &f2, true)) {
                return found(kMarchInstead);
            }
            if (first && f0 != -INFINITY && !(f0 > 0.0)) {
                return found(kMarchInstead);
            }
            first = false;
            double s;
            if (f0 == -INFINITY || !first_root(f0, f1, f2, &s)) {
                advance(seg);
                if (seg.last) {
                    return found(st_.grazing ? GEONAV_TERRAIN_MISS : GEONAV_TERRAIN_LIMITS);
                }
                continue;
            }
            Found r = polish(seg, s, f1 + 2.0 * f2 * s, tests);
            if (r.status == kMarchInstead) {
                return r;
            }
            // Occlusion: out of the ground again within this patch, or in
            // one further on.
            const double after = f0 + f1 + f2;
            if (after > 0.0 && s < 1.0) {
                r.status = GEONAV_TERRAIN_OCCLUDED;
                return r;
            }
            advance(seg);
            if (!seg.last && rises_later(tests)) {
                r.status = GEONAV_TERRAIN_OCCLUDED;
            }
            return r;
        }
        return found(GEONAV_TERRAIN_LIMITS);
    }

private:
    static constexpr int kOnPatch = 0;
    static constexpr int kOffGrid = 1;
    static constexpr int kEndOfPiece = 2;

    // The part of the line over one patch: from the walk's point to tb.
    struct Segment {
        double tb;
        double cb, rb, hb, lon_b, lat_b;
        int step_c, step_r;  // the boundary crossed at tb
        bool end_piece;      // tb is the end of the piece
        bool last;           // tb is the end of the stretch
    };

    bool start_piece(double k)
    {
        piece_k_ = k;
        if (local_ != nullptr) {
            if (k != 0.0) {
                return false;
            }
            piece_ = *local_;
            piece_end_ = st_.t_end;
        } else {
            if (!model_.piece(k, &piece_)) {
                return false;
            }
            piece_end_ = piece_.start + piece_.length;
        }
        const double x = (t_ - piece_.start) * piece_.per;
        eval(x, &c_, &r_, &h_, &lon_deg_, &lat_deg_, true);
        ci_ = std::floor(c_);
        ri_ = std::floor(r_);
        return true;
    }

    // Column, row, height and degrees at x of the piece; `reshift` sets the
    // longitude's turn for the piece.
    void eval(double x, double *c, double *r, double *h, double *lon, double *lat, bool reshift)
    {
        const double lon_r = (piece_.lon[2] * x + piece_.lon[1]) * x + piece_.lon[0];
        const double lat_r = (piece_.lat[2] * x + piece_.lat[1]) * x + piece_.lat[0];
        *h = (piece_.height[2] * x + piece_.height[1]) * x + piece_.height[0];
        *lon = lon_r * kDegreesPerRadian;
        *lat = lat_r * kDegreesPerRadian;
        if (reshift) {
            shift_ = reader_.heights().longitude_shift(*lon);
            shift_columns_ = shift_ / grid_.transform[1] - column_origin_;
        }
        // The walk's own column and row (the reads keep the reader's
        // arithmetic): by products with the steps' inverses.
        *c = lon_r * per_column_ + shift_columns_;
        *r = lat_r * per_row_ - row_origin_;
    }

    bool on_grid() const
    {
        if (!(r_ >= -0.5 && r_ <= rows_ - 0.5)) {
            return false;
        }
        return wraps_ || (c_ >= -0.5 && c_ <= width_ - 0.5);
    }

    bool geoid_at(double lon, double lat, double *n) const
    {
        if (!geoid_) {
            *n = 0.0;
            return true;
        }
        double v;
        if (!reader_.geoid().read(lon, lat, &v)) {
            return false;
        }
        *n = v * kKilometresPerMetre;
        return true;
    }

    // The segment from the walk's point to where it leaves the patch
    // (ci_, ri_), the end of the piece or the end of the stretch.
    int next_segment(Segment *seg)
    {
        const double piece_end = piece_end_;
        if (t_ >= piece_end) {
            if (!start_piece(piece_k_ + 1.0)) {
                return kOffGrid;
            }
            if (!on_grid()) {
                return kOffGrid;
            }
            return kEndOfPiece;
        }
        if (!wraps_ && (ci_ < -1.0 || ci_ > width_ - 1.0)) {
            return kOffGrid;
        }
        if (ri_ < -1.0 || ri_ > rows_ - 1.0) {
            return kOffGrid;
        }
        const double x = (t_ - piece_.start) * piece_.per;
        const double rate_c = (2.0 * piece_.lon[2] * x + piece_.lon[1]) * piece_.per * per_column_;
        const double rate_r = (2.0 * piece_.lat[2] * x + piece_.lat[1]) * piece_.per * per_row_;
        double c_lo = ci_, c_hi = ci_ + 1.0;
        if (!wraps_) {
            c_lo = std::max(c_lo, -0.5);
            c_hi = std::min(c_hi, width_ - 0.5);
        }
        const double r_lo = std::max(ri_, -0.5), r_hi = std::min(ri_ + 1.0, rows_ - 0.5);
        const double cap = std::min(piece_end, st_.t_end);
        double dt = cap - t_;
        seg->step_c = 0;
        seg->step_r = 0;
        if (rate_c != 0.0) {
            const double d = ((rate_c > 0.0 ? c_hi : c_lo) - c_) / rate_c;
            if (d < dt) {
                dt = d;
                seg->step_c = rate_c > 0.0 ? 1 : -1;
            }
        }
        if (rate_r != 0.0) {
            const double d = ((rate_r > 0.0 ? r_hi : r_lo) - r_) / rate_r;
            if (d < dt) {
                dt = d;
                seg->step_r = rate_r > 0.0 ? 1 : -1;
                seg->step_c = 0;
            }
        }
        dt = std::max(dt, 0.0);
        seg->end_piece = seg->step_c == 0 && seg->step_r == 0 && cap == piece_end &&
                         piece_end < st_.t_end;
        seg->last = seg->step_c == 0 && seg->step_r == 0 && cap == st_.t_end;
        seg->tb = seg->step_c == 0 && seg->step_r == 0 ? cap : t_ + dt;
        eval((seg->tb - piece_.start) * piece_.per, &seg->cb, &seg->rb, &seg->hb, &seg->lon_b,
             &seg->lat_b, false);
        return kOnPatch;
    }

    // f(s) = f0 + f1 s + f2 s^2, the line's height above the ground over the
    // segment; false without data at a value or the geoid.  `seeking`: the
    // patch is passed (f0 = -inf) when all its values lie under the line's
    // lowest point; otherwise when all lie over its highest.
    bool patch_quadratic(const Segment &seg, double *f0, double *f1, double *f2, bool seeking)
    {
        const int w = width_, hgt = rows_;
        int ca, cb;
        const int ci = static_cast<int>(ci_);
        if (wraps_) {
            ca = ((ci % w) + w) % w;
            cb = (ca + 1) % w;
        } else {
            ca = std::min(std::max(ci, 0), w - 1);
            cb = std::min(std::max(ci + 1, 0), w - 1);
        }
        const int ri = static_cast<int>(ri_);
        const int ra = std::min(std::max(ri, 0), hgt - 1);
        const int rb = std::min(std::max(ri + 1, 0), hgt - 1);
        double z00, z01, z10, z11;
        if (!patch_values(ra, rb, ca, cb, &z00, &z01, &z10, &z11)) {
            return false;
        }
        z00 = z00 * to_km_ + offset_km_;
        z01 = z01 * to_km_ + offset_km_;
        z10 = z10 * to_km_ + offset_km_;
        z11 = z11 * to_km_ + offset_km_;
        double nb;
        if (!geoid_at(seg.lon_b, seg.lat_b, &nb)) {
            return false;
        }
        nb_ = nb;
        const double dx = (seg.tb - t_) * piece_.per;
        const double h2 = piece_.height[2] * dx * dx;
        const double zlo = std::min(std::min(z00, z01), std::min(z10, z11));
        const double zhi = std::max(std::max(z00, z01), std::max(z10, z11));
        const double margin = kPatchMargin + kPatchReliefMargin * (zhi - zlo);
        if (seeking) {
            const double line_low = std::min(h_, seg.hb) - std::max(h2, 0.0) * 0.25;
            if (line_low > zhi + std::max(n_, nb) + margin) {
                *f0 = -INFINITY;
                return true;
            }
        } else {
            const double line_high = std::max(h_, seg.hb) + std::max(-h2, 0.0) * 0.25;
            if (line_high < zlo + std::min(n_, nb) - margin) {
                *f0 = -INFINITY;
                return true;
            }
        }
        // The patch's bilinear form in u = c - ci, v = r - ri; on a clamped
        // edge patch the two columns (or rows) are one and u (or v) drops out.
        const double a = z00, b = z01 - z00, c = z10 - z00, d = (z11 - z10) - (z01 - z00);
        patch_[0] = a;
        patch_[1] = b;
        patch_[2] = c;
        patch_[3] = d;
        const double ua = c_ - ci_, du = seg.cb - c_;
        const double va = r_ - ri_, dv = seg.rb - r_;
        const double g0 = a + b * ua + c * va + d * ua * va;
        const double g1 = b * du + c * dv + d * (ua * dv + va * du);
        const double g2 = d * du * dv;
        *f0 = h_ - g0 - n_;
        *f1 = (seg.hb - h_ - h2) - g1 - (nb - n_);
        *f2 = h2 - g2;
        return true;
    }

    // The stored values of rows ra, rb at columns ca, cb, widened; false when
    // one of them is not data (as grid_cell says of each: the sum of the four
    // is finite exactly when each is, floats and int16 being far from the
    // double's overflow).
    bool patch_values(int ra, int rb, int ca, int cb, double *z00, double *z01, double *z10,
                      double *z11) const
    {
        const std::size_t w = static_cast<std::size_t>(grid_.width);
        const std::size_t i0 = static_cast<std::size_t>(ra) * w;
        const std::size_t i1 = static_cast<std::size_t>(rb) * w;
        const std::size_t a = static_cast<std::size_t>(ca);
        const std::size_t b = static_cast<std::size_t>(cb);
        double v00, v01, v10, v11;
        if (grid_.type == GEONAV_GRID_INT16) {
            const std::int16_t *v = static_cast<const std::int16_t *>(grid_.values);
            v00 = static_cast<double>(v[i0 + a]);
            v01 = static_cast<double>(v[i0 + b]);
            v10 = static_cast<double>(v[i1 + a]);
            v11 = static_cast<double>(v[i1 + b]);
        } else {
            const float *v = static_cast<const float *>(grid_.values);
            v00 = static_cast<double>(v[i0 + a]);
            v01 = static_cast<double>(v[i0 + b]);
            v10 = static_cast<double>(v[i1 + a]);
            v11 = static_cast<double>(v[i1 + b]);
            if (!std::isfinite((v00 + v01) + (v10 + v11))) {
                return false;
            }
        }
        if (grid_.has_nodata) {
            const double nd = grid_.nodata;
            if (v00 == nd || v01 == nd || v10 == nd || v11 == nd) {
                return false;
            }
        }
        *z00 = v00;
        *z01 = v01;
        *z10 = v10;
        *z11 = v11;
        return true;
    }

    // Moves the walk to the segment's end and into the next patch.
    void advance(const Segment &seg)
    {
        t_ = seg.tb;
        c_ = seg.cb;
        r_ = seg.rb;
        h_ = seg.hb;
        lon_deg_ = seg.lon_b;
        lat_deg_ = seg.lat_b;
        n_ = nb_;
        ci_ += seg.step_c;
        ri_ += seg.step_r;
        // Against drift of the straight steps from the curved line.
        if (c_ < ci_ - 0.5 || c_ > ci_ + 1.5) {
            ci_ = std::floor(c_);
        }
        if (r_ < ri_ - 0.5 || r_ > ri_ + 1.5) {
            ri_ = std::floor(r_);
        }
    }

    // The crossing at s of the segment, polished with exact coordinates;
    // `rate` is df/ds there.
    Found polish(const Segment &seg, double s, double rate, long *tests)
    {
        const double span = seg.tb - t_;
        const double slope = span > 0.0 ? rate / span : 0.0;
        if (!(slope < 0.0)) {
            return found(kMarchInstead);
        }
        if (reference_ != nullptr) {
            return polish_local(seg, s, slope, tests);
        }
        Probe e = exact_near(t_ + s * span);
        ++*tests;
        for (int j = 0; j < kPolishSteps && e.data && std::fabs(e.f) > kHeightTolerance; ++j) {
            e = exact_near(e.t - e.f / slope);
            ++*tests;
        }
        if (!e.data || !(std::fabs(e.f) <= kHeightTolerance)) {
            return found(kMarchInstead);
        }
        Found r = found(GEONAV_TERRAIN_GROUND);
        r.at = e;
        return r;
    }

    // On the walk's one quadratic: the crossing at s of the segment,
    // corrected by Newton steps on it (its coordinates are within a
    // millimetre of the exact ones) against the patch's bilinear ground, and
    // the normal there from the reference's by the sums of the angles.
    Found polish_local(const Segment &seg, double s, double slope, long *tests)
    {
        const double span = seg.tb - t_;
        double t = t_ + s * span;
        double lat = 0.0, lon = 0.0, h = 0.0;
        bool settled = false;
        for (int j = 0; j <= kPolishSteps; ++j) {
            const double x = (t - piece_.start) * piece_.per;
            lat = (piece_.lat[2] * x + piece_.lat[1]) * x + piece_.lat[0];
            lon = (piece_.lon[2] * x + piece_.lon[1]) * x + piece_.lon[0];
            h = (piece_.height[2] * x + piece_.height[1]) * x + piece_.height[0];
            const double u = lon * per_column_ + shift_columns_ - ci_;
            const double v = lat * per_row_ - row_origin_ - ri_;
            const double ground = patch_[0] + patch_[1] * u + patch_[2] * v + patch_[3] * u * v;
            const double geoid = n_ + (nb_ - n_) * ((t - t_) / span);
            const double f = h - ground - geoid;
            ++*tests;
            if (std::fabs(f) <= kHeightTolerance) {
                settled = true;
                break;
            }
            t -= f / slope;
        }
        if (!settled) {
            return found(kMarchInstead);
        }
        const Geodetic &ref = *reference_;
        const double d_lat = lat - ref.lat, d_lon = lon - ref.lon;
        double cos_d, sin_d;
        small_cos_sin(d_lat, &cos_d, &sin_d);
        const double s0 = ref.up[2];
        const double c0 = std::sqrt(ref.up[0] * ref.up[0] + ref.up[1] * ref.up[1]);
        const double sin_lat = s0 * cos_d + c0 * sin_d;
        const double cos_lat = c0 * cos_d - s0 * sin_d;
        small_cos_sin(d_lon, &cos_d, &sin_d);
        const double cl0 = ref.up[0] / c0, sl0 = ref.up[1] / c0;
        const double sin_lon = sl0 * cos_d + cl0 * sin_d;
        const double cos_lon = cl0 * cos_d - sl0 * sin_d;
        Found r = found(GEONAV_TERRAIN_GROUND);
        r.at.t = t;
        r.at.f = 0.0;
        r.at.data = true;
        r.at.g.lat = lat;
        r.at.g.lon = lon > geonav::kPi ? lon - 2.0 * geonav::kPi
                     : lon <= -geonav::kPi ? lon + 2.0 * geonav::kPi
                                           : lon;
        r.at.g.height = h;
        r.at.g.up[0] = cos_lat * cos_lon;
        r.at.g.up[1] = cos_lat * sin_lon;
        r.at.g.up[2] = sin_lat;
        return r;
    }

    // cos and sin of a small angle (under 0.01 radian) by their series,
    // exact to far below 1e-16 there.
    static void small_cos_sin(double a, double *c, double *s)
    {
        const double a2 = a * a;
        *c = 1.0 - a2 * (0.5 - a2 * (1.0 / 24.0 - a2 * (1.0 / 720.0)));
        *s = a * (1.0 - a2 * (1.0 / 6.0 - a2 * (1.0 / 120.0 - a2 * (1.0 / 5040.0))));
    }

    // A test with exact coordinates, from the reference nearby.
    Probe exact_near(double t)
    {
        if (reference_ == nullptr) {
            return near_probe(reader_, model_, t);
        }
        Probe pr;
        pr.t = t;
        double point[3];
        point_at(model_.sight(), t, point);
        pr.g = geonav::geodetic_near(point, *reference_);
        test_ground(reader_, pr);
        return pr;
    }

    // Whether the line comes out of the ground in a patch after the walk's
    // point, before the end of the stretch.  No data, or the grid's edge,
    // ends the test: not occluded, as the march says.
    bool rises_later(long *tests)
    {
        for (int k = 0; k < kMaxSteps; ++k) {
            Segment seg;
            const int step = next_segment(&seg);
            if (step == kOffGrid) {
                return false;
            }
            if (step == kEndOfPiece) {
                continue;
            }
            ++*tests;
            double f0, f1, f2;
            if (!patch_quadratic(seg, &f0, &f1, &f2, false)) {
                return false;
            }
            if (f0 != -INFINITY && rises_above(f0, f1, f2)) {
                return true;
            }
            if (seg.last) {
                return false;
            }
            advance(seg);
        }
        return false;
    }

    const DemReader &reader_;
    LineModel &model_;
    const LineModel::Piece *local_;
    const Geodetic *reference_;
    const Stretch &st_;
    const geonav_grid &grid_;
    bool wraps_;
    bool geoid_;
    int width_, rows_;
    double to_km_, offset_km_;
    double per_column_, per_row_;         // columns and rows per radian
    double column_origin_, row_origin_;   // of longitude and latitude 0
    double shift_columns_ = 0.0;          // the turns' shift less the origin, columns
    LineModel::Piece piece_;  // set by start_piece, which run() calls first
    double piece_k_ = 0.0;
    double piece_end_ = 0.0;
    double shift_ = 0.0;
    // The walk's point: t, column, row, height (km), degrees, geoid (km),
    // and the patch it is on.
    double t_ = 0.0, c_ = 0.0, r_ = 0.0, h_ = 0.0, lon_deg_ = 0.0, lat_deg_ = 0.0, n_ = 0.0;
    double nb_ = 0.0;
    double ci_ = 0.0, ri_ = 0.0;
    double patch_[4] = {};  // the last patch's bilinear form, km
};

// The point on the surface of constant height h_m (metres) where the line
// first meets it: the raised ellipsoid's crossing, then Newton steps on the
// geodetic height.
Found constant_height(const DemReader &reader, const Sight &s, double h_m)
{
    const double h = h_m / kMetresPerKilometre;
    double near, far;
    if (!raised_crossings(s, raised(h), &near, &far) || !(far > 0.0)) {
        return found(GEONAV_TERRAIN_MISS);
    }
    double t = std::fmax(near, 0.0);
    Probe pr = exact_probe(reader, s, t);
    for (int k = 0; k < kSurfaceIterations; ++k) {
        const double off = pr.g.height - h;
        if (std::fabs(off) <= kSurfaceTolerance) {
            break;
        }
        const double rate = s.w[0] * pr.g.up[0] + s.w[1] * pr.g.up[1] + s.w[2] * pr.g.up[2];
        t -= off / rate;
        pr = exact_probe(reader, s, t);
    }
    Found r = found(pr.data ? GEONAV_TERRAIN_GROUND : GEONAV_TERRAIN_NO_DATA);
    r.at = pr;
    return r;
}

// The answer where the heights under the line are all h_m (metres): on the
// ellipsoid itself the line's own crossing, found by the ellipsoid routine,
// or a miss; otherwise the crossing of the surface of that constant height.
Found flat_height(const DemReader &reader, const Sight &s, double h_m, const float coef[10],
                  const float view[3])
{
    if (h_m == 0.0) {
        if (!nav_view_meets_earth(coef, view)) {
            return found(GEONAV_TERRAIN_MISS);
        }
        Found r = found(GEONAV_TERRAIN_GROUND);
        r.on_ellipsoid = true;
        return r;
    }
    return constant_height(reader, s, h_m);
}

// The geodetic latitude (radians) of the line where the stretch passes its
// greatest or least latitude between its ends, if it does: the stationary
// point of z / sqrt(x^2 + y^2) along the line, which is one (the ratio's
// derivative is linear in t), and the point nearest the axis, where the
// ratio is greatest in size near a pole and infinite on the axis.  Of the
// two that lie inside the stretch, the one further from the equator.
bool latitude_extreme(const Sight &s, const Stretch &st, double *lat)
{
    const double ph_ph = s.pp_xy;
    const double ph_wh = s.pw_xy;
    const double wh_wh = s.ww_xy;
    // Each candidate num / den, divided out only when it lies inside the
    // stretch (compared as num against the ends times den, whose rounding
    // moves a candidate at an end, where the end's own latitude is taken).
    const double nums[2] = {s.p[2] * ph_wh - s.w[2] * ph_ph, -ph_wh};
    const double dens[2] = {s.w[2] * ph_wh - s.p[2] * wh_wh, wh_wh};
    bool any = false;
    for (int k = 0; k < 2; ++k) {
        const double num = nums[k];
        const double den = dens[k];
        const bool inside = den > 0.0   ? num > st.t_start * den && num < st.t_end * den
                            : den < 0.0 ? num < st.t_start * den && num > st.t_end * den
                                        : false;
        if (!inside) {
            continue;
        }
        const double t = num / den;
        if (!(t > st.t_start && t < st.t_end)) {
            continue;
        }
        double point[3];
        point_at(s, t, point);
        const double phi = geonav::geodetic_from_earth_fixed(point).lat;
        if (!any || std::fabs(phi) > std::fabs(*lat)) {
            *lat = phi;
        }
        any = true;
    }
    return any;
}

// Least and greatest bound of the tiles under the stretch.  Returns 1 with
// bounds, 0 when no tile there has data, -1 when the tiles cannot say (no
// tiles, or a stretch across the grid's seam).
int tile_bounds_between(const DemReader &reader, const WalkGrid &walk, const Sight &sight,
                        const Stretch &st, const Geodetic &ga, const Geodetic &gb, double margin,
                        double *low, double *high);

int tile_bounds_under(const DemReader &reader, const WalkGrid &walk, LineModel &s,
                      const Stretch &st, double *low, double *high)
{
    if (reader.source().tile < 1 || reader.source().heights == nullptr) {
        return -1;
    }
    Geodetic ga, gb;
    s.at(st.t_start, &ga.lat, &ga.lon, &ga.height);
    s.at(st.t_end, &gb.lat, &gb.lon, &gb.height);
    return tile_bounds_between(reader, walk, s.sight(), st, ga, gb, 0.0, low, high);
}

// The same from the latitudes and longitudes of the stretch's ends, each
// known to `margin` cells.
int tile_bounds_between(const DemReader &reader, const WalkGrid &walk, const Sight &sight,
                        const Stretch &st, const Geodetic &ga, const Geodetic &gb, double margin,
                        double *low, double *high)
{
    if (reader.source().tile < 1 || reader.source().heights == nullptr) {
        return -1;
    }
    const geonav_grid &grid = *reader.source().heights;
    double lon_a = ga.lon * kDegreesPerRadian;
    double lon_b = gb.lon * kDegreesPerRadian;
    if (std::fabs(lon_b - lon_a) > geonav::kHalfTurnDegrees) {
        return -1;
    }
    // Longitudes brought next to the grid, both by the same turns.
    const double shift = reader.heights().longitude_shift(0.5 * (lon_a + lon_b));
    lon_a += shift;
    lon_b += shift;
    const double x0 = grid.transform[0];

    // By products with the steps' inverses: a unit in the last place of a
    // cell index is far inside the ring of one cell that the bounds take.
    const double ca = (lon_a - x0) * walk.per_column_degree;
    const double cb = (lon_b - x0) * walk.per_column_degree;
    const double ra = (ga.lat * kDegreesPerRadian - grid.transform[3]) * walk.per_row_degree;
    const double rb = (gb.lat * kDegreesPerRadian - grid.transform[3]) * walk.per_row_degree;
    const double c_lo = std::floor(std::min(ca, cb) - margin);
    const double c_hi = std::floor(std::max(ca, cb) + margin);
    double r_lo = std::floor(std::min(ra, rb) - margin);
    double r_hi = std::floor(std::max(ra, rb) + margin);
    // The longitude along a straight line turns one way, so the ends bound
    // it; the latitude need not: where the stretch passes its extreme (a
    // line beside or over a pole, or one running along a parallel), the
    // rows out to that latitude are taken too.
    double extreme_lat;
    if (latitude_extreme(sight, st, &extreme_lat) &&
        (extreme_lat > std::max(ga.lat, gb.lat) || extreme_lat < std::min(ga.lat, gb.lat))) {
        for (const double side : {-kLatitudeMargin, kLatitudeMargin}) {
            const double lat = (extreme_lat + side) * kDegreesPerRadian;
            const double r = std::floor((lat - grid.transform[3]) / grid.transform[5]);
            r_lo = std::min(r_lo, r);
            r_hi = std::max(r_hi, r);
        }
    }
    const double width = static_cast<double>(grid.width);
    const double rows = static_cast<double>(grid.height);
    if (reader.heights().wraps() && (c_lo < 0.0 || c_hi >= width)) {
        return -1;
    }
    if (c_hi < 0.0 || c_lo >= width || r_hi < 0.0 || r_lo >= rows) {
        return 0;
    }
    const int tile = reader.source().tile;
    const int tx0 = static_cast<int>(std::max(c_lo, 0.0)) / tile;
    const int tx1 = static_cast<int>(std::min(c_hi, width - 1.0)) / tile;
    const int ty0 = static_cast<int>(std::max(r_lo, 0.0)) / tile;
    const int ty1 = static_cast<int>(std::min(r_hi, rows - 1.0)) / tile;
    double lo = INFINITY;
    double hi = -INFINITY;
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const float *bound = reader.source().tile_bounds + 2 * (static_cast<size_t>(ty) * reader.source().tiles_x + tx);
            lo = std::min(lo, static_cast<double>(bound[0]));
            hi = std::max(hi, static_cast<double>(bound[1]));
        }
    }
    if (!(lo <= hi)) {
        return 0;
    }
    *low = lo;
    *high = hi;
    return 1;
}

// Longest stretch, km along the line, searched on local_quadratics: over
// half of it on either side of the middle their error, a few d^3 / R^2 of
// the third derivatives, is under a centimetre.
constexpr double kLocalReach = 16.0;
// Cells by which the tiles' box is widened about the ends found on them.
constexpr double kLocalCellMargin = 0.01;

// The line's geodetic latitude, longitude and height over [start, end] as
// one piece of the model, from the exact values at t_m and their first and
// second derivatives along the line in closed form:
//   lat' = w_n / (M + h),  lon' = w_e / ((N + h) cos lat),  h' = w_u,
// with w_e, w_n, w_u the line's direction in local east, north and up and
// M, N the radii of curvature in the meridian and the prime vertical, and
// the second derivatives by differentiating these once more (the local axes
// turn with lat and lon, the radii with lat).  One exact conversion where the
// pieces of LineModel take three.
LineModel::Piece local_quadratics(const Sight &s, double t_m, const Geodetic &g, double start,
                                  double end)
{
    // The quotients by the few divisors below are products with their
    // inverses: six divisions where the formulas have thirteen.
    const double sp = g.up[2];
    const double cp = std::sqrt(g.up[0] * g.up[0] + g.up[1] * g.up[1]);
    const double per_cp = 1.0 / cp;
    const double cl = g.up[0] * per_cp, sl = g.up[1] * per_cp;
    const double we = -sl * s.w[0] + cl * s.w[1];
    const double wn = (-sp * cl) * s.w[0] + (-sp * sl) * s.w[1] + cp * s.w[2];
    const double wu = g.up[0] * s.w[0] + g.up[1] * s.w[1] + g.up[2] * s.w[2];
    const double e2 = geonav::kEccentricitySq;
    const double w2 = 1.0 - e2 * sp * sp;
    const double per_w2 = 1.0 / w2;
    const double n = kEquatorialRadius / std::sqrt(w2);
    const double m = n * (1.0 - e2) * per_w2;
    const double rn = m + g.height, re = n + g.height;
    const double per_rn = 1.0 / rn;
    const double per_re_cp = 1.0 / (re * cp);
    const double lat1 = wn * per_rn;
    const double lon1 = we * per_re_cp;
    const double h1 = wu;
    const double h2 = wn * lat1 + cp * we * lon1;
    const double dm = 3.0 * m * e2 * sp * cp * per_w2 * lat1;  // dM/dt
    const double dn = n * e2 * sp * cp * per_w2 * lat1;        // dN/dt
    const double lat2 =
        (-wu * lat1 - sp * we * lon1) * per_rn - wn * (dm + h1) * (per_rn * per_rn);
    const double lon2 = (-(cp * wu - sp * wn) * lon1) * per_re_cp -
                        lon1 * ((dn + h1) * cp - re * sp * lat1) * per_re_cp;
    LineModel::Piece p;
    p.start = start;
    p.length = end - start;
    p.per = 1.0 / p.length;
    const double t0 = start - t_m, len = p.length;
    const double v[3][3] = {{g.lat, lat1, lat2}, {g.lon, lon1, lon2}, {g.height, h1, h2}};
    double *out[3] = {p.lat, p.lon, p.height};
    for (int k = 0; k < 3; ++k) {
        out[k][0] = v[k][0] + v[k][1] * t0 + 0.5 * v[k][2] * t0 * t0;
        out[k][1] = (v[k][1] + v[k][2] * t0) * len;
        out[k][2] = 0.5 * v[k][2] * len * len;
    }
    return p;
}

// The part [start, end] of a piece, as a piece of its own.
LineModel::Piece sub_piece(const LineModel::Piece &p, double start, double end)
{
    LineModel::Piece q;
    q.start = start;
    q.length = end - start;
    q.per = 1.0 / q.length;
    // x = a + b y for y in [0, 1] of the part.
    const double a = (start - p.start) * p.per, b = q.length * p.per;
    const double *in[3] = {p.lat, p.lon, p.height};
    double *out[3] = {q.lat, q.lon, q.height};
    for (int k = 0; k < 3; ++k) {
        out[k][0] = (in[k][2] * a + in[k][1]) * a + in[k][0];
        out[k][1] = (2.0 * in[k][2] * a + in[k][1]) * b;
        out[k][2] = in[k][2] * b * b;
    }
    return q;
}

// Where a descending piece first comes down to height h (km): x in [0, 1]
// of its stretch, 0 when it starts at or below h.  False when it does not
// descend there, or stays above h to its end.
bool descends_to(const LineModel::Piece &p, double h, double *x)
{
    const double c0 = p.height[0] - h;
    const double c1 = p.height[1];
    const double c2 = p.height[2];
    if (!(c1 < 0.0) || !(c0 + c1 + c2 <= 0.0)) {
        return false;
    }
    if (!(c0 > 0.0)) {
        *x = 0.0;
        return true;
    }
    // The smaller root, in the form without cancellation.
    const double disc = c1 * c1 - 4.0 * c2 * c0;
    if (!(disc >= 0.0)) {
        return false;
    }
    const double q = -0.5 * (c1 - std::sqrt(disc));
    const double root = c0 / q;
    if (!(root >= 0.0 && root <= 1.0)) {
        return false;
    }
    *x = root;
    return true;
}

// Whether the line between t0 and t1 comes within kPolarReach of the axis.
bool passes_near_axis(const Sight &s, double t0, double t1)
{
    const double wh = s.w[0] * s.w[0] + s.w[1] * s.w[1];
    double t = t0;
    if (wh > 0.0) {
        const double closest = -(s.p[0] * s.w[0] + s.p[1] * s.w[1]) / wh;
        t = std::min(std::max(closest, t0), t1);
    }
    const double x = s.p[0] + t * s.w[0];
    const double y = s.p[1] + t * s.w[1];
    return x * x + y * y < kPolarReach * kPolarReach;
}

// The search of a short stretch of a tiled grid on local_quadratics about
// its middle: the tiles under it, then the cell walk.  kMarchInstead when
// the rest of the search is to answer.
Found local_search(const DemReader &reader, const WalkGrid &grid, const Sight &s,
                   const Stretch &whole, const float coef[10], const float view[3], long *tests)
{
    const double t_m = 0.5 * (whole.t_start + whole.t_end);
    double point[3];
    point_at(s, t_m, point);
    const Geodetic g = geonav::geodetic_quick(point);
    const LineModel::Piece whole_piece = local_quadratics(s, t_m, g, whole.t_start, whole.t_end);
    Geodetic ga = g, gb = g;
    ga.lat = whole_piece.lat[0];
    ga.lon = whole_piece.lon[0];
    gb.lat = whole_piece.lat[0] + whole_piece.lat[1] + whole_piece.lat[2];
    gb.lon = whole_piece.lon[0] + whole_piece.lon[1] + whole_piece.lon[2];
    double low, high;
    const int tiles =
        tile_bounds_between(reader, grid, s, whole, ga, gb, kLocalCellMargin, &low, &high);
    if (tiles == 0) {
        return found(GEONAV_TERRAIN_NO_DATA);
    }
    if (tiles < 0) {
        return found(kMarchInstead);
    }
    if (low == high) {
        // Flat tiles under the whole stretch (the sea in a grid of land).
        return flat_height(reader, s, low, coef, view);
    }
    // The tiles' stretch on the piece's own height (within a centimetre of
    // the line's, against the bounds' margin of metres): where it comes down
    // to the tiles' greatest and least heights.  A line that does not come
    // down to the least within the stretch (grazing) takes the raised
    // ellipsoids.
    Stretch st;
    double x_top, x_bottom;
    if (descends_to(whole_piece, high / kMetresPerKilometre + kBoundMargin, &x_top) &&
        descends_to(whole_piece, low / kMetresPerKilometre - kBoundMargin, &x_bottom)) {
        st.t_start = whole.t_start + x_top * whole_piece.length;
        st.t_end = whole.t_start + x_bottom * whole_piece.length;
        st.grazing = false;
        if (!(st.t_end > st.t_start)) {
            return found(kMarchInstead);
        }
        LineModel line(s, whole.t_start);
        CellWalk walk(reader, grid, line, st, &whole_piece, &g);
        return walk.run(tests);
    }
    if (!stretch_between(s, low, high, &st)) {
        return found(GEONAV_TERRAIN_MISS);
    }
    if (!(st.t_start >= whole.t_start) || !(st.t_end <= whole.t_end) ||
        !(st.t_end > st.t_start)) {
        return found(kMarchInstead);
    }
    const LineModel::Piece piece = sub_piece(whole_piece, st.t_start, st.t_end);
    // The walk reads its line from `piece` and settles the crossing on it;
    // the model only carries the line.
    LineModel line(s, whole.t_start);
    CellWalk walk(reader, grid, line, st, &piece, &g);
    return walk.run(tests);
}

// The search of one sample, steps 1 to 4.
Found search(const DemReader &reader, const WalkGrid &grid, const Sight &s, const float coef[10],
             const float view[3], long *tests)
{
    double low = reader.source().min_height;
    double high = reader.source().max_height;
    // The model of the line starts where the whole source's bounds start the
    // search; the tiles' stretch lies within.
    Stretch whole;
    if (low != high && !stretch_between(s, grid.whole, &whole)) {
        return found(GEONAV_TERRAIN_MISS);
    }
    if (low != high && reader.source().heights != nullptr && reader.source().tile >= 1) {
        if ((whole.t_end - whole.t_start) * s.w_len <= kLocalReach &&
            !passes_near_axis(s, whole.t_start, whole.t_end)) {
            const Found r = local_search(reader, grid, s, whole, coef, view, tests);
            if (r.status != kMarchInstead) {
                return r;
            }
        }
    }
    LineModel model(s, low != high ? whole.t_start : 0.0);
    if (low != high) {
        const int tiles = tile_bounds_under(reader, grid, model, whole, &low, &high);
        if (tiles == 0) {
            return found(GEONAV_TERRAIN_NO_DATA);
        }
    }
    if (low == high) {
        return flat_height(reader, s, low, coef, view);
    }
    Stretch st;
    if (!stretch_between(s, low, high, &st)) {
        return found(GEONAV_TERRAIN_MISS);
    }
    if (reader.source().heights != nullptr) {
        CellWalk walk(reader, grid, model, st);
        const Found r = walk.run(tests);
        if (r.status != kMarchInstead) {
            return r;
        }
    }
    return march(reader, model, st);
}

// The outputs of one sample.
struct Outputs {
    float *lon, *lat, *height, *solar_zenith, *solar_azimuth, *sensor_zenith, *sensor_azimuth;
};

// zenith_degrees with quick_atan2: the angles of a terrain point are within
// a few units in the last place of a double of the library call's, far below
// the float they are stored in.
double quick_zenith_degrees(double e, double n, double u)
{
    return geonav::quick_atan2(std::sqrt(e * e + n * n), u) * kDegreesPerRadian;
}

// Longitude, latitude, height and the four angles at a terrain point.
void write_terrain_point(const float sun[3], const Sight &s, const Probe &at, const Outputs &out)
{
    const double *up = at.g.up;
    const double d[3] = {at.t * s.w[0], at.t * s.w[1], at.t * s.w[2]};
    const LocalFrame frame = local_frame(up);
    const SunComponents sc = sun_components(sun, up, frame);

    const double ve = toward_spacecraft(frame.east, d);
    const double vn = toward_spacecraft(frame.north, d);
    const double vu = ((-up[0]) * d[0] - up[1] * d[1]) - up[2] * d[2];

    const float zenith = static_cast<float>(quick_zenith_degrees(ve, vn, vu));
    float azimuth = 0.0f;
    if (static_cast<double>(zenith) > kSensorAzimuthThreshold) {
        azimuth = static_cast<float>(geonav::quick_atan2(ve, vn) * kDegreesPerRadian);
    }
    *out.lat = static_cast<float>(at.g.lat * kDegreesPerRadian);
    *out.lon = static_cast<float>(at.g.lon * kDegreesPerRadian);
    *out.height = static_cast<float>(at.g.height * kMetresPerKilometre);
    *out.solar_zenith = static_cast<float>(quick_zenith_degrees(sc.east, sc.north, sc.up));
    *out.solar_azimuth =
        static_cast<float>(geonav::quick_atan2(sc.east, sc.north) * kDegreesPerRadian);
    *out.sensor_zenith = zenith;
    *out.sensor_azimuth = azimuth;
}


// A prepared source set up for the search: its reader and the walk's grid
// constants, made once for a line.
struct Source {
    explicit Source(const geonav_dem &dem) : reader(dem), grid(walk_grid(dem)) {}
    DemReader reader;
    WalkGrid grid;
};

// One sample, with the source's setup `source` (made here when null).
int terrain_sample(const geonav_dem &dem, const Source *source, const float sun[3],
                   const float pos[3], const float view[3], const float coef[10],
                   float *const orient_mat[3], const Outputs &out, long *tests)
{
    Found r = found(GEONAV_TERRAIN_MISS);
    Sight s{};
    if (coef[9] < 0.0f) {
        // The spacecraft inside the ellipsoid: a miss.
    } else if (dem.min_height == 0.0 && dem.max_height == 0.0) {
        // A source of height 0 wherever it has data (the sea): the ellipsoid
        // answer, without the line or the reader.
        if (nav_view_meets_earth(coef, view)) {
            r = found(GEONAV_TERRAIN_GROUND);
            r.on_ellipsoid = true;
        }
    } else {
        s = make_sight(pos, view, orient_mat);
        if (source != nullptr) {
            r = search(source->reader, source->grid, s, coef, view, tests);
        } else {
            const Source own(dem);
            r = search(own.reader, own.grid, s, coef, view, tests);
        }
    }
    if ((r.status == GEONAV_TERRAIN_GROUND || r.status == GEONAV_TERRAIN_OCCLUDED) &&
        !r.on_ellipsoid) {
        write_terrain_point(sun, s, r.at, out);
        return r.status;
    }
    // The ellipsoid answer, to the bits of nav_get_geonav.
    nav_get_geonav(sun, pos, view, coef, orient_mat, out.lon, out.lat, out.solar_zenith,
                   out.solar_azimuth, out.sensor_zenith, out.sensor_azimuth);
    if (r.status == GEONAV_TERRAIN_MISS) {
        *out.height = kNaNf;
        return r.status;
    }
    *out.height = 0.0f;
    if (r.status == GEONAV_TERRAIN_GROUND) {
        // On the ellipsoid of a source that is 0 where there is data: inside
        // a grid without gaps that is enough, elsewhere the ground is read.
        const double x = static_cast<double>(*out.lon);
        const double y = static_cast<double>(*out.lat);
        double ground;
        const bool data = dem.complete ? geonav::grid_covers(*dem.heights, x, y)
                                       : geonav::ground_height(dem, x, y, &ground);
        if (!data) {
            return GEONAV_TERRAIN_NO_DATA;
        }
    }
    return r.status;
}

}  // namespace

// Terrain-corrected geolocation of one sample (the contract is in geonav.h).
int nav_terrain_geonav(const geonav_dem *dem, const float sun[3], const float pos[3],
                       const float view[3], const float coef[10], float *const orient_mat[3],
                       float *lon, float *lat, float *height, float *solar_zenith,
                       float *solar_azimuth, float *sensor_zenith, float *sensor_azimuth)
{
    long tests = 0;
    return geonav::terrain_geonav_counted(dem, sun, pos, view, coef, orient_mat, lon, lat, height,
                                          solar_zenith, solar_azimuth, sensor_zenith,
                                          sensor_azimuth, &tests);
}

int geonav::terrain_geonav_counted(const geonav_dem *dem, const float sun[3], const float pos[3],
                                   const float view[3], const float coef[10],
                                   float *const orient_mat[3], float *lon, float *lat,
                                   float *height, float *solar_zenith, float *solar_azimuth,
                                   float *sensor_zenith, float *sensor_azimuth, long *tests)
{
    if (!geonav::dem_prepared(dem)) {
        return GEONAV_TERRAIN_EDEM;
    }
    const Outputs out = {lon,           lat,           height,        solar_zenith,
                         solar_azimuth, sensor_zenith, sensor_azimuth};
    return terrain_sample(*dem, nullptr, sun, pos, view, coef, orient_mat, out, tests);
}

void geonav::terrain_samples(const geonav_dem &dem, const float sun[3], const float pos[3],
                             const float view[][3], int n, const float coef[10],
                             float *const orient_mat[3], float lon[], float lat[],
                             float height[], float solar_zenith[], float solar_azimuth[],
                             float sensor_zenith[], float sensor_azimuth[], int status[])
{
    const Source source(dem);
    long tests = 0;
    for (int k = 0; k < n; ++k) {
        const Outputs out = {&lon[k],           &lat[k],           &height[k],
                             &solar_zenith[k],  &solar_azimuth[k], &sensor_zenith[k],
                             &sensor_azimuth[k]};
        status[k] = terrain_sample(dem, &source, sun, pos, view[k], coef, orient_mat, out, &tests);
    }
}
