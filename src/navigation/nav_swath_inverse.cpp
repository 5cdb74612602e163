// Inverse geolocation: the fractional scan line and sample of a swath whose
// line of sight meets a given ground point; and the swath's preparation for
// it: the model's state and orientation at every whole line, and for a
// cross-track scan each line's scan plane, each interval's cubic fit of the
// model and a table of the samples by scan angle.
//
// In the sensor frame of line l the point is w(l) = M(l) (G - p(l)).  Its
// distance from the scan plane, r(l) = w . n (km; n the plane's unit normal,
// for a view table the normal of the plane of the two views around the
// point), changes sign at the line that sees it, and nearly linearly: the
// spacecraft moves by the same distance each line.
//
// A cross-track scan has one scan plane per line, prepared Earth-fixed, so
// r(l) = N_l . G - N_l . p_l (start_of, bracket_lines and fit_root below):
//   a. the ends' and the middle line's r, an estimate of the line from the
//      ends' secant corrected by a table prepared per line (the secant's
//      error is nearly the same all along a scan line, so the corrected
//      estimate falls within a line of the answer), and the four lines
//      around each estimate until two neighbours differ in sign (one probe,
//      nearly always);
//   b. within that interval the prepared cubic of the model in the fraction
//      (checked against the model at prepare), its r solved by Newton steps,
//      and the sample of the point's scan angle there;
//   c. an interval whose cubic does not follow the model, and a point whose
//      ends' r have one sign, go the way of a view table's points.
// A view table's point (and those of c):
//   1. the whole line before a root is found among the whole lines by
//      secant steps rounded to whole lines (from the middle line, for every
//      point, and a first slope from the speed across the plane), ending on
//      two neighbouring lines i, i + 1 whose r differ in sign; at a whole
//      line r is a product with the prepared M and p.  The latest line seen
//      on each side of the plane is kept, so that steps which cross it and
//      come back still bracket a root; steps that turn back to the line
//      before (r turning between whole lines, a jittery attitude) take the
//      two end lines as the bracket instead;
//   2. the fraction within [i, i + 1] by the Illinois variant of regula
//      falsi from r(i) and r(i + 1), to a hundredth of a line: between the
//      lines p is the model's Hermite state and M the two lines'
//      interpolated (the frame turns by about 1e-4 radian from line to
//      line, so this is off the model's orientation by about 1e-9 radian
//      when the velocities are the positions' derivative; velocities a
//      metre per second off turn the model's frame by 1e-4 radian within
//      the interval, tenths of a line at the scan's edges);
//   3. the same on the model itself (swath_frame, as nav_swath_locate
//      builds it) from that fraction, within the same bracket (r at whole
//      lines is the model's own), until a step changes the line by less
//      than kLineTolerance: one evaluation where the two frames agree;
//   4. the sample from w at the last line evaluated: the scan angle in the
//      scan plane (a cross-track scan), or the position of w between the two
//      views of its plane (a view table), interpolated among the samples.
// Where the processor has AVX2, a cross-track scan's points take steps a
// and b four at a time, one in each lane of a vector of doubles
// (lane_block): the Earth-fixed point, the start, the probes of four lines,
// the fit's Newton steps and the sample from the table written out once
// more in the scalar steps' order of operations, branches as masks, so that
// each lane gives the bits the scalar steps give for its point (+, -, *, /,
// square root and comparisons are exactly rounded alike in a lane; nothing
// fused).  The groups of four of a block of 32 go through each stage in
// turn, and each search a step at a time for every group, so that one
// group's dependent divisions and loads overlap the next group's.  A point
// that leaves these steps anywhere (no coordinates, a longitude beyond a
// half turn, ends of one sign, a bracket still open after kSecantSteps
// probes, a fit that does not hold, Newton steps that do not settle, behind
// the scan's horizon, beyond the scan, a wide angle from the sample below)
// takes the scalar steps alone, from its start.
// Every step depends on the point and the swath alone (the table interval
// kept between points is a hint that changes no bit; points go through the
// steps in blocks, each point's steps its own, and which points take the
// lanes depends on each point alone), so blocks of points give the same
// results however an array is split or ordered.  Nothing is allocated.
#include <cmath>
#include <limits>

#include "constants.h"
#include "geonav.h"
#include "navigation/swath_model.h"

namespace {

using geonav::kDegreesPerRadian;
using geonav::kKilometresPerMetre;
using geonav::kMeanRadius;
using geonav::kQuarterTurnDegrees;
using geonav::kRadiansPerDegree;

// The line fraction is final when a step moves it by less than this.
constexpr double kLineTolerance = 1e-4;
// The search on the interpolated frames stops sooner: the model's own steps
// finish it.
constexpr double kFirstTolerance = 1e-2;
// Limits of the two searches: secant steps among whole lines, and Illinois
// steps within one line.
constexpr int kWholeLineSteps = 64;
constexpr int kFractionSteps = 40;
// Secant steps within a bracket of whole lines before it is halved instead.
constexpr int kSecantSteps = 8;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Doubles of a prepared line: position, velocity, the rows of M.
constexpr size_t kLineDoubles = 15;
// Doubles of a line's scan plane, Earth-fixed: its unit normal N and offset
// N . p, so that a point's distance from it is N . G - N . p.
constexpr size_t kPlaneDoubles = 4;
// Doubles of an interval's cubic fit of the model in the fraction s, for a
// cross-track scan: four power coefficients each of the Earth-fixed scan
// plane normal N = M^T n, the scan's centre direction C = M^T c and the
// sensor's y axis Y (row 1 of M), 36; of their products with p, 12; of p,
// 12; a flag, 1 where the fit holds the model to kFitAngle and
// kFitKilometres; and the corrections of the first line estimates i and
// i + 1 (kFitCorrection, corrected below).  A point G is then N . G - N . p
// from the scan plane, C . G - C . p along the centre direction and
// Y . G - Y . p along y.
constexpr size_t kFitDoubles = 64;
constexpr size_t kFitAxes = 0, kFitOffsets = 36, kFitPos = 48, kFitFlag = 60, kFitCorrection = 61;
// How closely the fit must follow the model, at fractions between its
// nodes, for the fast solution in its interval: M's components (radians)
// and M p and p (km).  A point's w then is off the model's by some
// 6400 km x 2e-9 + 2e-6 km, a centimetre and a half, at most (velocities a
// metre or two per second off their positions' derivative still fit;
// several metres per second do not, and their intervals are solved on the
// model).
constexpr double kFitAngle = 2e-9;
constexpr double kFitKilometres = 2e-6;
// Newton steps on the fit's distance before its interval is solved on the
// model instead, and the step in s that ends them.
constexpr int kNewtonSteps = 8;
constexpr double kNewtonTolerance = 1e-10;
// The Newton steps also end where the fit's distance from the scan plane is
// this small, km (a micrometre: 1e-9 line at a kilometre a line), before a
// step.
constexpr double kDistanceTolerance = 1e-9;
// Below this size an arc tangent is its odd series to x^7 (the next term,
// x^9 / 9, is under 1e-19 there).
constexpr double kSeriesLimit = 0.01;
// The sample given to a point behind the scan plane's horizon: beyond any
// scan.
constexpr double kOutward = std::numeric_limits<double>::infinity();

// Points that go through each step of the inverse together.
constexpr int kBlock = 32;
// Steps of the walk to a point's sample before a binary search instead.
constexpr int kWalkSteps = 8;
// Cross-track scan: a table of the sample below a point's scan angle, by
// the tangent of that angle in buckets a quarter of a sample wide or less:
// a header (1 where the table is used, the first tangent, buckets per unit
// of tangent, the number of buckets) and the buckets.
constexpr size_t kTableHeader = 4;
constexpr int kBucketsPerSample = 4;
// The table is used where every bucket is narrower than the smallest step of
// the tangent between samples by this factor (so a bucket holds one sample's
// tangent at most, with room for roundings).
constexpr double kBucketMargin = 1.5;

// Arc tangent to about 0.1 degree, for a first guess of a sample: the
// rational form pi/4 x - x (|x| - 1) (0.2447 + 0.0663 |x|) on -1..1, and
// pi/2 - atan(1/x) beyond.
double rough_atan(double x)
{
    constexpr double kQuarterPi = 0.7853981633974483;
    constexpr double kFirst = 0.2447, kSecond = 0.0663;
    const double a = std::fabs(x);
    if (a <= 1.0) {
        return kQuarterPi * x - x * (a - 1.0) * (kFirst + kSecond * a);
    }
    const double y = 1.0 / a;
    const double inner = kQuarterPi * y - y * (y - 1.0) * (kFirst + kSecond * y);
    return std::copysign(2.0 * kQuarterPi - inner, x);
}

// floor(x) for a finite x of magnitude below 2^62, inline (floor is a call
// on the baseline x86-64).
double floor_of(double x)
{
    const double whole = static_cast<double>(static_cast<long long>(x));
    return whole > x ? whole - 1.0 : whole;
}

// Sine and cosine of x, |x| up to a few radians: x less the nearest
// multiple of pi/2 (pi/2 in two parts, the first with a short mantissa so
// that its product with the multiple is exact), and the odd and even
// minimax polynomials of that remainder, within a unit in the last place
// of the two (1.1e-16 measured).  Only +, * and floor, so the bits are the
// same on every machine.
void sin_cos(double x, double *sine, double *cosine)
{
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
    constexpr double kHalfPiLow = 6.07710050650619224932e-11;
    constexpr double kS[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                              -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                              -2.50507602534068634195e-08, 1.58969099521155010221e-10};
    constexpr double kC[6] = {4.16666666666666019037e-02,  -1.38888888888741095749e-03,
                              2.48015872894767294178e-05,  -2.75573143513906633035e-07,
                              2.08757232129817482790e-09,  -1.13596475577881948265e-11};
    const double k = floor_of(x * kTwoOverPi + 0.5);
    const double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    const double z = r * r;
    const double odd =
        kS[0] + z * (kS[1] + z * (kS[2] + z * (kS[3] + z * (kS[4] + z * kS[5]))));
    const double even =
        z * (kC[0] + z * (kC[1] + z * (kC[2] + z * (kC[3] + z * (kC[4] + z * kC[5])))));
    const double s = r + (z * r) * odd;
    const double c = 1.0 - (0.5 * z - z * even);
    switch (static_cast<int>(k) & 3) {
    case 0: *sine = s; *cosine = c; break;
    case 1: *sine = c; *cosine = -s; break;
    case 2: *sine = -s; *cosine = -c; break;
    default: *sine = -c; *cosine = s; break;
    }
}

// Earth-fixed point, km, and unit ellipsoid normal of a geodetic longitude
// (degrees, any turn) and latitude (degrees, -90 to 90) and height (km):
// the longitude brought within +-180 first (exactly), the sines and
// cosines from sin_cos.
void earth_fixed_point(double lon, double lat, double height, double point[3], double up[3])
{
    if (!(std::fabs(lon) <= 2.0 * kQuarterTurnDegrees)) {
        lon = std::remainder(lon, 4.0 * kQuarterTurnDegrees);
    }
    double sin_lat, cos_lat, sin_lon, cos_lon;
    sin_cos(lat * kRadiansPerDegree, &sin_lat, &cos_lat);
    sin_cos(lon * kRadiansPerDegree, &sin_lon, &cos_lon);
    const double n =
        geonav::kEquatorialRadius / std::sqrt(1.0 - geonav::kEccentricitySq * sin_lat * sin_lat);
    up[0] = cos_lat * cos_lon;
    up[1] = cos_lat * sin_lon;
    up[2] = sin_lat;
    point[0] = (n + height) * up[0];
    point[1] = (n + height) * up[1];
    point[2] = (n * (1.0 - geonav::kEccentricitySq) + height) * sin_lat;
}

// The scan model's answers for a point w in the sensor frame.
struct ScanModel {
    const geonav_swath &swath;
    // Cross-track scan: the unit normal of the scan plane and the unit
    // direction of scan angle 0 in it.
    double normal[3];
    double centre[3];
    // Both: +1 when the samples turn toward +y about x as the index grows.
    double order;
    // Cross-track scan: the first scan angle, radians, and samples per
    // radian on average (for a first guess of a point's sample).
    double first_angle = 0.0;
    double per_step = 0.0;

    // The prepared sines and cosines of the scan angles, or the unit
    // normals of the planes of neighbouring views, three doubles each.
    const double *per_sample;
    // Cross-track scan: the prepared scan planes of the whole lines and the
    // intervals' fits of the model.
    const double *planes;
    const double *fits;
    const double *table;

    explicit ScanModel(const geonav_swath &s)
        : swath(s),
          per_sample(s.prepared + kLineDoubles * static_cast<size_t>(s.lines)),
          planes(per_sample + 3 * static_cast<size_t>(s.samples)),
          fits(planes + kPlaneDoubles * static_cast<size_t>(s.lines)),
          table(fits + kFitDoubles * static_cast<size_t>(s.lines - 1))
    {
        const double tilt = static_cast<double>(s.along_track) * kRadiansPerDegree;
        normal[0] = std::cos(tilt);
        normal[1] = 0.0;
        normal[2] = -std::sin(tilt);
        centre[0] = std::sin(tilt);
        centre[1] = 0.0;
        centre[2] = std::cos(tilt);
        if (s.view != nullptr) {
            const float *a = s.view[0];
            const float *b = s.view[1];
            order = static_cast<double>(b[1]) * static_cast<double>(a[2]) -
                                static_cast<double>(a[1]) * static_cast<double>(b[2]) >
                            0.0
                        ? 1.0
                        : -1.0;
        } else {
            order = s.scan_angle[1] > s.scan_angle[0] ? 1.0 : -1.0;
            first_angle = static_cast<double>(s.scan_angle[0]) * kRadiansPerDegree;
            const double last_angle =
                static_cast<double>(s.scan_angle[s.samples - 1]) * kRadiansPerDegree;
            per_step = (s.samples - 1) / (last_angle - first_angle);
        }
    }

    // View table: the interval j of views that holds w's angle about x
    // (held to the first and last interval).
    int view_interval(const double w[3]) const
    {
        auto beyond = [&](int j) {
            const float *v = swath.view[j];
            return order * (w[1] * static_cast<double>(v[2]) - static_cast<double>(v[1]) * w[2]) >=
                   0.0;
        };
        int lo = 0, hi = swath.samples - 2;
        if (!beyond(0)) {
            return 0;
        }
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (beyond(mid)) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        return lo;
    }

    // Distance of w from the scan plane, km, and the plane's normal.
    double residual(const double w[3], double n_out[3]) const
    {
        if (swath.view != nullptr) {
            const double *n = per_sample + 3 * view_interval(w);
            n_out[0] = n[0];
            n_out[1] = n[1];
            n_out[2] = n[2];
        } else {
            n_out[0] = normal[0];
            n_out[1] = normal[1];
            n_out[2] = normal[2];
        }
        return (w[0] * n_out[0] + w[1] * n_out[1]) + w[2] * n_out[2];
    }

    // Fractional sample of w (outside 0 .. samples - 1 beyond the scan).
    double sample(const double w[3]) const
    {
        if (swath.view != nullptr) {
            const int j = view_interval(w);
            const float *a = swath.view[j];
            const float *b = swath.view[j + 1];
            const double ax = a[0], ay = a[1], az = a[2], bx = b[0], by = b[1], bz = b[2];
            const double n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
            // w = alpha a + beta b within the plane: the fraction beta / (alpha + beta).
            const double alpha = (w[1] * bz - w[2] * by) * n[0] + (w[2] * bx - w[0] * bz) * n[1] +
                                 (w[0] * by - w[1] * bx) * n[2];
            const double beta = (ay * w[2] - az * w[1]) * n[0] + (az * w[0] - ax * w[2]) * n[1] +
                                (ax * w[1] - ay * w[0]) * n[2];
            return static_cast<double>(j) + beta / (alpha + beta);
        }
        // The scan angle of w in the scan plane, found among the samples'
        // by the sign of its turn from each (no arc tangent), then the small
        // angle from the sample below as its odd series.
        const double along = (w[0] * centre[0] + w[1] * centre[1]) + w[2] * centre[2];
        return scan_sample(along, w[1]);
    }

    // Cross-track scan: the fractional sample of a point at `along` km
    // along the scan's centre direction and wy km along the sensor's y axis
    // (outside 0 .. samples - 1 beyond the scan).
    double scan_sample(double along, double wy) const
    {
        const int last = swath.samples - 2;
        if (!(along > 0.0)) {
            return order * wy > 0.0 ? kOutward : -kOutward;
        }
        auto turn = [&](int j) {
            const double *sc = per_sample + 3 * j;
            return wy * sc[1] - along * sc[0];
        };
        // The last sample at or before w's angle (the first interval when
        // none is): first guessed from a rough arc tangent and the mean
        // step of the scan, then walked to, a few samples at most for an
        // even scan; a binary search when the walk runs long.  Whatever the
        // guess, the sample found is the same.
        if (table[0] == 1.0) {
            // The bucket of the tangent gives the sample below or the one
            // before it.
            const double tangent = order * (wy / along);
            double bucket = (tangent - table[1]) * table[2];
            bucket = bucket >= 0.0 ? floor_of(std::min(bucket, table[3] - 1.0)) : 0.0;
            int lo = static_cast<int>(table[kTableHeader + static_cast<size_t>(bucket)]);
            if (lo < last && order * turn(lo + 1) >= 0.0) {
                ++lo;
            }
            return from_sample(wy, along, lo);
        }
        const double guess = (rough_atan(wy / along) - first_angle) * per_step;
        int lo = guess >= 0.0 ? static_cast<int>(std::min(guess, static_cast<double>(last))) : 0;
        int walked = 0;
        while (lo < last && order * turn(lo + 1) >= 0.0 && walked < kWalkSteps) {
            ++lo;
            ++walked;
        }
        while (lo > 0 && order * turn(lo) < 0.0 && walked < kWalkSteps) {
            --lo;
            ++walked;
        }
        if (walked == kWalkSteps) {
            lo = 0;
            int hi = last;
            if (order * turn(0) >= 0.0) {
                while (lo < hi) {
                    const int mid = (lo + hi + 1) / 2;
                    if (order * turn(mid) >= 0.0) {
                        lo = mid;
                    } else {
                        hi = mid - 1;
                    }
                }
            }
        }
        return from_sample(wy, along, lo);
    }

    // Cross-track scan: the fractional sample of w from sample lo, the
    // small angle between them as its odd series, over the step's width.
    double from_sample(double wy, double along, int lo) const
    {
        const double *sc = per_sample + 3 * lo;
        const double x = (wy * sc[1] - along * sc[0]) / (along * sc[1] + wy * sc[0]);
        double from_lo;
        if (std::fabs(x) < kSeriesLimit) {
            const double x2 = x * x;
            from_lo = x * (1.0 - x2 * (1.0 / 3.0 - x2 * (1.0 / 5.0 - x2 * (1.0 / 7.0))));
        } else {
            from_lo = std::atan(x);
        }
        return static_cast<double>(lo) + from_lo * sc[2];
    }
};

// One evaluation at line i + f: r, with w and the frame kept for the end.
struct Evaluation {
    double r;
    double w[3];
    double pos[3];
    double rate;  // speed across the plane, km/s (for a first slope)
};

struct Search {
    const geonav_swath &swath;
    const ScanModel &scan;
    geonav::SwathCache &cache;
    double point[3];

    // w = M (G - p) and the residual, from a position and M; with a
    // velocity, the speed across the plane too (NaN without).
    Evaluation from(const double pos[3], const double vel[3], const double m[9]) const
    {
        Evaluation e;
        const double d[3] = {point[0] - pos[0], point[1] - pos[1], point[2] - pos[2]};
        for (int r = 0; r < 3; ++r) {
            const double *row = m + 3 * r;
            e.w[r] = (row[0] * d[0] + row[1] * d[1]) + row[2] * d[2];
        }
        double n[3];
        e.r = scan.residual(e.w, n);
        e.rate = kNaN;
        if (vel != nullptr) {
            double mv[3];
            for (int r = 0; r < 3; ++r) {
                const double *row = m + 3 * r;
                mv[r] = (row[0] * vel[0] + row[1] * vel[1]) + row[2] * vel[2];
            }
            e.rate = (mv[0] * n[0] + mv[1] * n[1]) + mv[2] * n[2];
        }
        for (int c = 0; c < 3; ++c) e.pos[c] = pos[c];
        return e;
    }

    // At whole line k, from its prepared frame (with_rate: the speed
    // across the plane as well).
    Evaluation at_line(int k, bool with_rate = false) const
    {
        const double *f = swath.prepared + kLineDoubles * static_cast<size_t>(k);
        return from(f, with_rate ? f + 3 : nullptr, f + 6);
    }

    // At line i + c, 0 < c < 1: the model's Hermite state, and the
    // orientation interpolated between the two lines' (the frame turns by
    // some 1e-4 radian from line to line, so the interpolation is off the
    // model's frame by about 1e-9 radian: micrometres on the ground).
    Evaluation at(int i, double c) const
    {
        const double t0 = swath.line_t[i];
        const double t = t0 + c * (swath.line_t[i + 1] - t0);
        // Per-line states: the table's interval is the line's.
        const int j =
            swath.table_t == swath.line_t ? i : geonav::table_interval(swath, t, &cache.table_hint);
        double pos[3];
        geonav::hermite_state(swath.table_t, swath.table_pos, swath.table_vel, j, t, pos, nullptr);
        const double *m0 = swath.prepared + kLineDoubles * static_cast<size_t>(i) + 6;
        const double *m1 = m0 + kLineDoubles;
        double m[9];
        for (int q = 0; q < 9; ++q) {
            m[q] = m0[q] + c * (m1[q] - m0[q]);
        }
        return from(pos, nullptr, m);
    }

    // At line i + c on the model itself: the orientation nav_swath_locate
    // builds there (from the Hermite velocity between the lines, which
    // differs from the lines' own velocities when those are not the
    // derivative of the positions).
    Evaluation on_model(int i, double c) const
    {
        // Per-line states: the table's interval is the line's, given as the
        // hint (which spares the search for it and changes no bit).
        if (swath.table_t == swath.line_t) {
            cache.table_hint = i;
        }
        geonav::SwathFrame frame;
        geonav::swath_frame(swath, i, c, &cache, &frame);
        return from(frame.pos, nullptr, &frame.m[0][0]);
    }
};

bool opposite(double a, double b) { return (a < 0.0) != (b < 0.0); }

long nearest_step(double x) { return static_cast<long>(std::floor(x + 0.5)); }

struct Answer {
    int status;
    double line, sample;
};

// Step 1: whole lines i, i + 1 around the root, from line `guess`.  Returns
// a status other than FOUND when there is no such pair.
int whole_lines(const Search &search, int guess, int *i_out, Evaluation *lo_out, Evaluation *hi_out,
                bool *exact, double *exact_fraction)
{
    const int last = search.swath.lines - 1;
    int k = std::clamp(guess, 0, last);
    Evaluation ek = search.at_line(k, true);
    if (!std::isfinite(ek.r)) {
        return GEONAV_INVERSE_NO_CONVERGENCE;
    }
    // A first slope, km per line: the spacecraft crosses the plane at
    // `rate`, and a ground point moves across it at about the
    // sub-spacecraft fraction of that.
    const int k_next = std::min(k + 1, last);
    const int k_prev = k_next - 1;
    const double line_time = search.swath.line_t[k_next] - search.swath.line_t[k_prev];
    const double radius =
        std::sqrt(ek.pos[0] * ek.pos[0] + ek.pos[1] * ek.pos[1] + ek.pos[2] * ek.pos[2]);
    double slope = -ek.rate * line_time * (kMeanRadius / radius);

    bool bracketed = false;
    int a = k, b = k;
    Evaluation ea = ek, eb = ek;
    // The latest line seen on each side of the plane (index 1: r < 0), so
    // that secant steps which cross the plane and come back (r not
    // monotone, a jittery attitude) still bracket a root.
    int side_k[2] = {-1, -1};
    Evaluation side_e[2] = {ek, ek};
    side_k[ek.r < 0.0 ? 1 : 0] = k;
    // The line evaluated before k, while no root is bracketed.
    int before_k = -1;
    int bracketed_steps = 0;
    bool first_seen = k == 0, last_seen = k == last;
    // Falls back on the two ends, when the secant steps come back to an end
    // or run out: a root between them brackets it, none means no line of
    // the granule has the point in its scan plane.
    bool ends_tried = false;
    auto try_ends = [&]() {
        ends_tried = true;
        const Evaluation e0 = search.at_line(0);
        const Evaluation e1 = search.at_line(last);
        if (e0.r == 0.0 || e1.r == 0.0 || opposite(e0.r, e1.r)) {
            bracketed = e0.r != 0.0 && e1.r != 0.0;
            a = 0;
            ea = e0;
            b = last;
            eb = e1;
            k = e0.r == 0.0 ? 0 : last;
            ek = e0.r == 0.0 ? e0 : e1;
            return true;
        }
        return false;
    };
    for (int step = 0; step < kWholeLineSteps; ++step) {
        if (ek.r == 0.0) {
            // The root is a whole line: interval k, or the last one.
            *exact = true;
            *i_out = std::min(k, last - 1);
            *exact_fraction = static_cast<double>(k - *i_out);
            *lo_out = ek;
            return GEONAV_INVERSE_FOUND;
        }
        if (bracketed && std::abs(b - a) == 1) {
            const bool a_first = a < b;
            *i_out = a_first ? a : b;
            *lo_out = a_first ? ea : eb;
            *hi_out = a_first ? eb : ea;
            *exact = false;
            return GEONAV_INVERSE_FOUND;
        }
        int next;
        if (bracketed) {
            // Secant steps within the bracket, halving it once they have
            // had their chance.
            const int low = std::min(a, b) + 1, high = std::max(a, b) - 1;
            const double x = a - ea.r * static_cast<double>(b - a) / (eb.r - ea.r);
            next = std::isfinite(x) && bracketed_steps < kSecantSteps
                       ? static_cast<int>(std::clamp<long>(nearest_step(x), low, high))
                       : (a + b) / 2;
            ++bracketed_steps;
        } else {
            const double move = -ek.r / slope;
            if (!std::isfinite(move)) {
                return GEONAV_INVERSE_NO_CONVERGENCE;
            }
            const double bounded = std::clamp(move, -2.0 * last, 2.0 * last);
            long whole = nearest_step(bounded);
            if (whole == 0) {
                whole = move > 0.0 ? 1 : -1;
            }
            next = static_cast<int>(std::clamp<long>(k + whole, 0, last));
            const bool end_again = (next == 0 && first_seen) || (next == last && last_seen);
            if (next == k || end_again) {
                // At an end with the root beyond it, or back at an end.
                if (!ends_tried && try_ends()) {
                    continue;
                }
                return GEONAV_INVERSE_OUTSIDE_LINES;
            }
            if (next == before_k) {
                // Back to the line before, r on the same side at both: r
                // turns between whole lines here (a jittery attitude), and
                // the steps would go round; a root is sought between the
                // ends instead.
                if (!ends_tried && try_ends()) {
                    continue;
                }
                return GEONAV_INVERSE_NO_CONVERGENCE;
            }
        }
        const Evaluation en = search.at_line(next);
        if (!std::isfinite(en.r)) {
            return GEONAV_INVERSE_NO_CONVERGENCE;
        }
        first_seen = first_seen || next == 0;
        last_seen = last_seen || next == last;
        if (bracketed) {
            if (opposite(en.r, ea.r)) {
                b = next;
                eb = en;
            } else {
                a = next;
                ea = en;
            }
        } else if (opposite(en.r, ek.r) || en.r == 0.0) {
            bracketed = en.r != 0.0;
            a = k;
            ea = ek;
            b = next;
            eb = en;
        } else if (side_k[en.r < 0.0 ? 0 : 1] >= 0) {
            const int other = en.r < 0.0 ? 0 : 1;
            bracketed = true;
            a = side_k[other];
            ea = side_e[other];
            b = next;
            eb = en;
        } else {
            const double secant = (en.r - ek.r) / static_cast<double>(next - k);
            if (secant != 0.0 && std::isfinite(secant)) {
                slope = secant;
            }
        }
        side_k[en.r < 0.0 ? 1 : 0] = next;
        side_e[en.r < 0.0 ? 1 : 0] = en;
        before_k = k;
        k = next;
        ek = en;
    }
    if (!bracketed && !ends_tried && !try_ends()) {
        return GEONAV_INVERSE_OUTSIDE_LINES;
    }
    return GEONAV_INVERSE_NO_CONVERGENCE;
}

// The Illinois variant of regula falsi for r on [0, 1] of an interval, r(0)
// = f0 and r(1) = f1 of opposite signs, from *c: true when a step moves the
// fraction by less than kLineTolerance (*c the last step's end, *last the
// evaluation before it) or r is 0 at *c.
template <typename Evaluate>
bool illinois(const Evaluate &evaluate, double f0, double f1, int steps, double tolerance,
              double *c, Evaluation *last)
{
    double a = 0.0, fa = f0, b = 1.0, fb = f1;
    int side = 0;
    for (int step = 0; step < steps; ++step) {
        *last = evaluate(*c);
        const double fc = last->r;
        if (fc == 0.0 || !std::isfinite(fc)) {
            return fc == 0.0;
        }
        if (!opposite(fc, fa)) {
            a = *c;
            fa = fc;
            if (side == -1) fb *= 0.5;
            side = -1;
        } else {
            b = *c;
            fb = fc;
            if (side == 1) fa *= 0.5;
            side = 1;
        }
        const double next = a - fa * (b - a) / (fb - fa);
        if (std::fabs(next - *c) < tolerance) {
            *c = next;
            return true;
        }
        *c = next;
    }
    return false;
}

// Step 4: the sample of w, the sensor-frame point at line i + fraction
// seen from pos, and the status.
Answer conclude(const Search &search, const double up[3], int i, double fraction,
                double sample, const double pos[3]);

Answer conclude(const Search &search, const double up[3], int i, double fraction,
                const double w[3], const double pos[3])
{
    return conclude(search, up, i, fraction, search.scan.sample(w), pos);
}

Answer conclude(const Search &search, const double up[3], int i, double fraction,
                double sample, const double pos[3])
{
    const double line = static_cast<double>(i) + fraction;
    if (!(sample >= 0.0 && sample <= static_cast<double>(search.swath.samples - 1))) {
        return {!std::isnan(sample) ? GEONAV_INVERSE_OUTSIDE_SCAN : GEONAV_INVERSE_NO_CONVERGENCE,
                kNaN, kNaN};
    }
    // Hidden: the spacecraft is not above the point's horizon, so the line of
    // sight enters the surface through the point before reaching it.
    const double toward[3] = {pos[0] - search.point[0], pos[1] - search.point[1],
                              pos[2] - search.point[2]};
    const double elevation = (toward[0] * up[0] + toward[1] * up[1]) + toward[2] * up[2];
    const int status = elevation > 0.0 ? GEONAV_INVERSE_FOUND : GEONAV_INVERSE_HIDDEN;
    return {status, line, sample};
}

// Steps 2 and 3 within interval i, from the evaluations at its two lines, on
// the interpolated frames and then on the model itself; step 4.  A root at
// either line (r 0 there, or the two lines' r of one sign by a rounding)
// is that line.
Answer within(const Search &search, const double up[3], int i, const Evaluation &lo,
              const Evaluation &hi)
{
    if (lo.r == 0.0 || hi.r == 0.0 || !opposite(lo.r, hi.r)) {
        const bool first = std::fabs(lo.r) <= std::fabs(hi.r);
        const Evaluation &at = first ? lo : hi;
        return conclude(search, up, i, first ? 0.0 : 1.0, at.w, at.pos);
    }
    // Step 2: Illinois on [0, 1] of interval i, on the interpolated frames.
    Evaluation last = lo;
    double c = -lo.r / (hi.r - lo.r);
    auto interpolated = [&](double x) { return search.at(i, x); };
    if (!illinois(interpolated, lo.r, hi.r, kFractionSteps, kFirstTolerance, &c, &last)) {
        return {GEONAV_INVERSE_NO_CONVERGENCE, kNaN, kNaN};
    }
    // Step 3: Illinois on the model itself from that root, within the
    // same bracket (the whole lines' r are the model's own).  Where the
    // states are consistent the first evaluation confirms the root;
    // where the velocities are not the positions' derivative the model
    // turns within the interval, and its root here is the answer.
    auto on_model = [&](double x) { return search.on_model(i, x); };
    if (!illinois(on_model, lo.r, hi.r, kFractionSteps, kLineTolerance, &c, &last)) {
        return {GEONAV_INVERSE_NO_CONVERGENCE, kNaN, kNaN};
    }
    return conclude(search, up, i, c, last.w, last.pos);
}

// The search of any scan: whole lines from the middle line, then the
// interval on the model.
Answer solve(const Search &search, const double up[3], int guess)
{
    int i = 0;
    Evaluation lo, hi;
    bool exact = false;
    double fraction = 0.0;
    const int found = whole_lines(search, guess, &i, &lo, &hi, &exact, &fraction);
    if (found != GEONAV_INVERSE_FOUND) {
        return {found, kNaN, kNaN};
    }
    if (exact) {
        return conclude(search, up, i, fraction, lo.w, lo.pos);
    }
    return within(search, up, i, lo, hi);
}

// The search of a cross-track scan, whose scan plane is one per line.
//   1. The first, middle and last lines' distances from their planes,
//      N . G - N . p with the prepared planes (start_of); the ends' of one
//      sign, the search of any scan decides (the point beyond an end, or in
//      the plane of an even number of lines).  Otherwise whole lines i,
//      i + 1 of opposite signs within them (bracket_lines): from the ends'
//      secant, corrected, each step takes the four lines around its
//      estimate, which either hold two neighbours of opposite signs or
//      narrow the bracket, the next estimate the secant of the outer two;
//      halving after kSecantSteps.  Every step depends on the point alone,
//      so which of several roots (a jittery attitude) is found is the
//      point's own.
//   2. Within an interval whose fit holds the model (fit_root), the fit's
//      distance from the scan plane, a cubic in the fraction s, solved by
//      Newton steps from the secant of the two lines; the fit's centre
//      direction, y axis and position at that fraction give the sample and
//      the status.  In an interval whose fit does not hold, or where the
//      steps do not settle, the steps on the model of the search of any
//      scan (within).

// A cross-track point's start: its distances from the planes of the first,
// the middle and the last line, and the first estimate of its line: the
// ends' secant, corrected (corrected) where it is finite.  Computed
// for a block of points at a time, each point's from its own G alone.
struct Start {
    double first, middle, last;
    double estimate;
};

// The estimate of start_of before its correction, from the planes alone.
Start first_estimate(const double *planes, int lines, const double g[3])
{
    const int last = lines - 1;
    const int middle = last / 2;
    auto distance = [&](int k) {
        const double *q = planes + kPlaneDoubles * static_cast<size_t>(k);
        return ((q[0] * g[0] + q[1] * g[1]) + q[2] * g[2]) - q[3];
    };
    Start start;
    start.first = distance(0);
    start.last = distance(last);
    start.middle = distance(middle);
    start.estimate = -start.first * static_cast<double>(last) / (start.last - start.first);
    return start;
}

// The correction of a finite first estimate x: the prepared corrections of
// the whole estimates j and j + 1 around it (j from 0 to the line before
// the last), interpolated; so that the estimate falls within a line of the
// answer and the first probe of four lines brackets it.
double corrected(const double *fits, int lines, double x)
{
    const double last = static_cast<double>(lines - 1);
    const double held = std::clamp(x, 0.0, last);
    const double j = floor_of(std::min(held, last - 1.0));
    const double f = held - j;
    const double *c = fits + kFitDoubles * static_cast<size_t>(j) + kFitCorrection;
    return x + (c[0] + f * (c[1] - c[0]));
}

Start start_of(const ScanModel &scan, int lines, const double g[3])
{
    Start start = first_estimate(scan.planes, lines, g);
    if (std::isfinite(start.estimate)) {
        start.estimate = corrected(scan.fits, lines, start.estimate);
    }
    return start;
}

enum class Bracketed { lines, general, none };

Bracketed bracket_lines(const ScanModel &scan, int lines, const double g[3], const Start &start,
                        int *a_out, double *ra_out, double *rb_out)
{
    const int last = lines - 1;
    const double *planes = scan.planes;
    auto distance = [&](int k) {
        const double *q = planes + kPlaneDoubles * static_cast<size_t>(k);
        return ((q[0] * g[0] + q[1] * g[1]) + q[2] * g[2]) - q[3];
    };
    int a = 0, b = last;
    double ra = start.first, rb = start.last;
    if (!(std::isfinite(ra) && std::isfinite(rb))) {
        return Bracketed::none;
    }
    if (!opposite(ra, rb)) {
        return Bracketed::general;
    }
    // Within the bracket that the middle line narrows.
    const int middle = last / 2;
    double x = start.estimate;
    if (middle > 0) {
        if (!opposite(start.middle, ra)) {
            a = middle;
            ra = start.middle;
        } else {
            b = middle;
            rb = start.middle;
        }
    }
    for (int step = 0; b - a > 1; ++step) {
        if (step < kSecantSteps && std::isfinite(x)) {
            // Up to four lines around the estimate, k - 1 to k + 2 within
            // the bracket: the first neighbouring two of opposite signs
            // among them are the answer's; none, and the bracket narrows
            // to their side, the next estimate the secant of the outer two.
            const double low = static_cast<double>(a), high = static_cast<double>(b - 1);
            const int k = static_cast<int>(floor_of(std::clamp(x, low, high)));
            const int first = std::max(k - 1, a), count = std::min(k + 2, b) - first + 1;
            double r[4];
            for (int q = 0; q < count; ++q) {
                const int line = first + q;
                r[q] = line == a ? ra : line == b ? rb : distance(line);
            }
            int change = -1;
            for (int q = 0; q + 1 < count && change < 0; ++q) {
                if (opposite(r[q], r[q + 1])) {
                    change = q;
                }
            }
            if (change >= 0) {
                a = first + change;
                b = a + 1;
                ra = r[change];
                rb = r[change + 1];
                break;
            }
            if (!opposite(r[0], ra)) {
                a = first + count - 1;
                ra = r[count - 1];
            } else {
                b = first;
                rb = r[0];
            }
            x = static_cast<double>(first) -
                r[0] * static_cast<double>(count - 1) / (r[count - 1] - r[0]);
        } else {
            const int k = a + (b - a) / 2;
            const double rk = distance(k);
            if (!opposite(rk, ra)) {
                a = k;
                ra = rk;
            } else {
                b = k;
                rb = rk;
            }
        }
    }
    *a_out = a;
    *ra_out = ra;
    *rb_out = rb;
    return Bracketed::lines;
}

// Step 2 of a cross-track point: the root of the fit's distance in
// interval a, and there the point along the scan's centre and the y axis
// and the spacecraft's position; false where the interval's fit does not
// hold or the steps do not settle.
struct Root {
    double s, along, wy, pos[3];
};

bool fit_root(const ScanModel &scan, const double g[3], int a, double ra, double rb, Root *root)
{
    const double *fit = scan.fits + kFitDoubles * static_cast<size_t>(a);
    if (fit[kFitFlag] == 1.0) {
        // The distance's power coefficients in s.
        const double *axes = fit + kFitAxes;
        const double *offsets = fit + kFitOffsets;
        auto across = [&](const double *axis, double offset) {
            return ((axis[0] * g[0] + axis[1] * g[1]) + axis[2] * g[2]) - offset;
        };
        const double r0 = across(axes, offsets[0]);
        const double r1 = across(axes + 3, offsets[1]);
        const double r2 = across(axes + 6, offsets[2]);
        const double r3 = across(axes + 9, offsets[3]);
        double s = std::clamp(ra / (ra - rb), 0.0, 1.0);
        bool settled = false;
        for (int step = 0; step < kNewtonSteps; ++step) {
            const double f = ((r3 * s + r2) * s + r1) * s + r0;
            if (std::fabs(f) <= kDistanceTolerance) {
                settled = true;
                break;
            }
            const double slope = (3.0 * r3 * s + 2.0 * r2) * s + r1;
            const double next = std::clamp(s - f / slope, 0.0, 1.0);
            if (!std::isfinite(next)) {
                break;
            }
            const bool small = std::fabs(next - s) < kNewtonTolerance;
            s = next;
            if (small) {
                settled = true;
                break;
            }
        }
        if (settled) {
            // The centre direction, the y axis and p at s.
            auto at_s = [s](const double *k, size_t stride) {
                return ((k[3 * stride] * s + k[2 * stride]) * s + k[stride]) * s + k[0];
            };
            double centre[3], y[3];
            for (int c = 0; c < 3; ++c) {
                centre[c] = at_s(axes + 12 + c, 3);
                y[c] = at_s(axes + 24 + c, 3);
                root->pos[c] = at_s(fit + kFitPos + c, 3);
            }
            root->s = s;
            root->along = across(centre, at_s(offsets + 4, 1));
            root->wy = across(y, at_s(offsets + 8, 1));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The cross-track search of four points at once, one in each lane of a
// vector of doubles: the Earth-fixed point, the start, the probes of four
// lines, the fit's root, the sample from the table and the status,
// written out once more in the scalar steps' order of operations, so that
// each lane sees the same IEEE operations (+, -, *, /, square root,
// comparisons) on the same operands and gives the same bits.  Branches are
// masks; a lane whose point leaves these steps anywhere (no coordinates, a
// longitude beyond a half turn, ends' distances of one sign, a bracket still
// open after kSecantSteps probes, a fit that does not hold or Newton
// steps that do not settle, a point behind the scan's horizon or beyond
// the scan, a wide angle from the sample below) is marked and its point
// taken through the scalar steps alone, from the start.  Which lanes are
// marked depends on each lane's point alone.
// ---------------------------------------------------------------------------

// The lanes' helpers are all inlined into lane_block, so the note on
// passing 32-byte vectors between routines built with and without AVX is
// moot.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneMask __attribute__((vector_size(32)));
constexpr int kLanes = 4;

[[gnu::always_inline]] inline Lanes every(double x) { return Lanes{x, x, x, x}; }
[[gnu::always_inline]] inline LaneMask every_mask(long long x) { return LaneMask{x, x, x, x}; }

// std::min, std::max and std::clamp lane by lane, with their comparisons
// (and so their answers for NaN).
[[gnu::always_inline]] inline Lanes lane_min(Lanes a, Lanes b) { return b < a ? b : a; }
[[gnu::always_inline]] inline Lanes lane_max(Lanes a, Lanes b) { return a < b ? b : a; }
[[gnu::always_inline]] inline Lanes lane_clamp(Lanes v, Lanes lo, Lanes hi)
{
    return v < lo ? lo : (hi < v ? hi : v);
}
[[gnu::always_inline]] inline Lanes lane_fabs(Lanes x)
{
    const LaneMask magnitude = every_mask(0x7fffffffffffffffLL);
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(x) & magnitude);
}
// All lanes finite.
[[gnu::always_inline]] inline LaneMask lane_finite(Lanes x) { return (x - x) == every(0.0); }
[[gnu::always_inline]] inline LaneMask lane_opposite(Lanes a, Lanes b)
{
    return (a < every(0.0)) ^ (b < every(0.0));
}

// floor_of for each lane, |x| below 2^51: x rounded to a whole number by
// adding and taking away 1.5 x 2^52, one less where that is above x.  The
// same bits as floor_of (a whole result is exact, a zero is +0 in both).
[[gnu::always_inline]] inline Lanes lane_floor(Lanes x)
{
    const Lanes shift = every(6755399441055744.0);
    const Lanes whole = (x + shift) - shift;
    return whole > x ? whole - every(1.0) : whole;
}

// sin_cos for each lane, the quadrant's choice made by masks: k less four
// times floor(k / 4) is k & 3 of the scalar routine, exactly.
[[gnu::always_inline]] inline void lane_sin_cos(Lanes x, Lanes *sine, Lanes *cosine)
{
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
    constexpr double kHalfPiLow = 6.07710050650619224932e-11;
    constexpr double kS[6] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                              -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                              -2.50507602534068634195e-08, 1.58969099521155010221e-10};
    constexpr double kC[6] = {4.16666666666666019037e-02,  -1.38888888888741095749e-03,
                              2.48015872894767294178e-05,  -2.75573143513906633035e-07,
                              2.08757232129817482790e-09,  -1.13596475577881948265e-11};
    const Lanes k = lane_floor(x * kTwoOverPi + 0.5);
    const Lanes r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    const Lanes z = r * r;
    const Lanes odd =
        kS[0] + z * (kS[1] + z * (kS[2] + z * (kS[3] + z * (kS[4] + z * kS[5]))));
    const Lanes even =
        z * (kC[0] + z * (kC[1] + z * (kC[2] + z * (kC[3] + z * (kC[4] + z * kC[5])))));
    const Lanes s = r + (z * r) * odd;
    const Lanes c = 1.0 - (0.5 * z - z * even);
    const Lanes quadrant = k - 4.0 * lane_floor(k * 0.25);
    const LaneMask q0 = quadrant == every(0.0), q1 = quadrant == every(1.0),
                   q2 = quadrant == every(2.0);
    *sine = q0 ? s : (q1 ? c : (q2 ? -s : -c));
    *cosine = q0 ? c : (q1 ? -s : (q2 ? -c : s));
}

// Four neighbouring doubles from x (aligned to a double).
[[gnu::always_inline]] inline Lanes loaded(const double *x)
{
    typedef double Loose __attribute__((vector_size(32), aligned(8)));
    return *reinterpret_cast<const Loose *>(x);
}

// The correctly rounded square root of each lane (std::sqrt's).
[[gnu::always_inline]] inline Lanes lane_sqrt(Lanes x)
{
#if defined(__SSE2__)
    typedef double Half __attribute__((vector_size(16)));
    const Half lo = __builtin_shufflevector(x, x, 0, 1);
    const Half hi = __builtin_shufflevector(x, x, 2, 3);
    return __builtin_shufflevector(__builtin_ia32_sqrtpd(lo), __builtin_ia32_sqrtpd(hi), 0, 1, 2,
                                   3);
#else
    return Lanes{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

// Lane l of the values at base[index[l]] + offset.
[[gnu::always_inline]] inline Lanes gathered(const double *base, const size_t index[kLanes],
                                             size_t offset)
{
    return Lanes{base[index[0] + offset], base[index[1] + offset], base[index[2] + offset],
                 base[index[3] + offset]};
}

// Four neighbouring doubles of each lane: out[j] holds each lane's double
// at base[index[l]] + offset + j, from one load of four doubles per lane
// turned (a 4 x 4 transpose).
[[gnu::always_inline]] inline void gathered4(const double *base, const size_t index[kLanes],
                                             size_t offset, Lanes out[4])
{
    typedef double Loose __attribute__((vector_size(32), aligned(8)));
    const Lanes row[kLanes] = {*reinterpret_cast<const Loose *>(base + index[0] + offset),
                               *reinterpret_cast<const Loose *>(base + index[1] + offset),
                               *reinterpret_cast<const Loose *>(base + index[2] + offset),
                               *reinterpret_cast<const Loose *>(base + index[3] + offset)};
    const Lanes t0 = __builtin_shufflevector(row[0], row[1], 0, 4, 2, 6);
    const Lanes t1 = __builtin_shufflevector(row[0], row[1], 1, 5, 3, 7);
    const Lanes t2 = __builtin_shufflevector(row[2], row[3], 0, 4, 2, 6);
    const Lanes t3 = __builtin_shufflevector(row[2], row[3], 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Each lane's value as an index (a whole number from 0 up, below 2^31:
// the four converted to ints together).
[[gnu::always_inline]] inline void indices(Lanes x, size_t scale, size_t out[kLanes])
{
    typedef int Ints __attribute__((vector_size(16)));
    const Ints whole = __builtin_convertvector(x, Ints);
    for (int l = 0; l < kLanes; ++l) out[l] = scale * static_cast<size_t>(whole[l]);
}

// A point's distance along an axis, less an offset: ((a0 g0 + a1 g1) +
// a2 g2) - offset, as the scalar steps' products take it.
[[gnu::always_inline]] inline Lanes across(const Lanes axis[3], const Lanes g[3], Lanes offset)
{
    return ((axis[0] * g[0] + axis[1] * g[1]) + axis[2] * g[2]) - offset;
}

// Distance from the scan plane of line k, the same for every lane.
[[gnu::always_inline]] inline Lanes plane_distance(const double *planes, int k, const Lanes g[3])
{
    const double *q = planes + kPlaneDoubles * static_cast<size_t>(k);
    const Lanes axis[3] = {every(q[0]), every(q[1]), every(q[2])};
    return across(axis, g, every(q[3]));
}

// A fit's cubic in s: the coefficients fit[offset], fit[offset + stride],
// ... of each lane's interval.
[[gnu::always_inline]] inline Lanes at_s(const Lanes fit[kFitDoubles], Lanes s, size_t offset,
                                         size_t stride)
{
    return ((fit[offset + 3 * stride] * s + fit[offset + 2 * stride]) * s + fit[offset + stride]) *
               s +
           fit[offset];
}

// A group of kLanes points first .. first + count - 1 (count 1 to kLanes)
// through the steps in lanes, one stage at a time, so that the stages of
// the groups of a block follow one another and the processor overlaps one
// group's dependent steps with the next group's: the answers of the lanes
// that finish written, and a bit set in `scalar` for each lane to be taken
// through the scalar steps.
struct LaneGroup {
    int first, count;
    unsigned scalar;
    Lanes g[3], up[3];
    Lanes ra, rb, x, a, b, s;
    LaneMask leave, searching, running, settled;
    Lanes rs[4];
    size_t fit_at[kLanes];
    Lanes fit[kFitDoubles];

    // The Earth-fixed points, the start and the bracket the middle line
    // narrows.
    [[gnu::always_inline]] void start(const geonav_swath &swath, const ScanModel &scan,
                                      const double lon[], const double lat[],
                                      const double height[])
    {
        // The coordinates; lanes beyond the points repeat the first point
        // (their answers are not written).  A point without coordinates or
        // with a longitude beyond a half turn is left to the scalar steps.
        Lanes lon_v, lat_v, height_v = every(0.0);
        if (count == kLanes) {
            lon_v = loaded(lon + first);
            lat_v = loaded(lat + first);
            if (height != nullptr) {
                height_v = loaded(height + first);
            }
        } else {
            for (int l = 0; l < kLanes; ++l) {
                const int k = first + (l < count ? l : 0);
                lon_v[l] = lon[k];
                lat_v[l] = lat[k];
                height_v[l] = height != nullptr ? height[k] : 0.0;
            }
        }
        const Lanes h_v = height != nullptr ? height_v * kKilometresPerMetre : every(0.0);
        const LaneMask usual = (lane_fabs(lat_v) <= every(kQuarterTurnDegrees)) &
                               lane_finite(lon_v) & lane_finite(h_v) &
                               (lane_fabs(lon_v) <= every(2.0 * kQuarterTurnDegrees));
        scalar = 0;
        for (int l = 0; l < kLanes; ++l) {
            if (usual[l] == 0) {
                scalar |= 1u << l;
            }
        }
        // The Earth-fixed point and the ellipsoid normal (earth_fixed_point).
        {
            lon_v = usual ? lon_v : every(0.0);
            lat_v = usual ? lat_v : every(0.0);
            const Lanes h = usual ? h_v : every(0.0);
            Lanes sin_lat, cos_lat, sin_lon, cos_lon;
            lane_sin_cos(lat_v * kRadiansPerDegree, &sin_lat, &cos_lat);
            lane_sin_cos(lon_v * kRadiansPerDegree, &sin_lon, &cos_lon);
            const Lanes under = 1.0 - geonav::kEccentricitySq * sin_lat * sin_lat;
            const Lanes root = lane_sqrt(under);
            const Lanes n = geonav::kEquatorialRadius / root;
            up[0] = cos_lat * cos_lon;
            up[1] = cos_lat * sin_lon;
            up[2] = sin_lat;
            g[0] = (n + h) * up[0];
            g[1] = (n + h) * up[1];
            g[2] = (n * (1.0 - geonav::kEccentricitySq) + h) * sin_lat;
        }
        // The start (start_of): the first, middle and last lines' distances.
        const int lines = swath.lines;
        const int last = lines - 1;
        const int middle = last / 2;
        const Lanes d_first = plane_distance(scan.planes, 0, g);
        const Lanes d_last = plane_distance(scan.planes, last, g);
        const Lanes d_middle = plane_distance(scan.planes, middle, g);
        ra = d_first;
        rb = d_last;
        const Lanes rm = d_middle;
        x = -ra * static_cast<double>(last) / (rb - ra);
        // Its correction (corrected), where it is finite.
        {
            const LaneMask finite = lane_finite(x);
            const Lanes held = lane_clamp(x, every(0.0), every(static_cast<double>(last)));
            const Lanes j = lane_floor(lane_min(held, every(static_cast<double>(last) - 1.0)));
            const Lanes f = held - j;
            size_t at[kLanes];
            indices(finite ? j : every(0.0), kFitDoubles, at);
            const Lanes c0 = gathered(scan.fits, at, kFitCorrection);
            const Lanes c1 = gathered(scan.fits, at, kFitCorrection + 1);
            x = finite ? x + (c0 + f * (c1 - c0)) : x;
        }
        // The bracket (bracket_lines): the ends' distances finite and of
        // opposite signs, narrowed by the middle line's, and the first probe.
        leave = ~(lane_finite(ra) & lane_finite(rb) & lane_opposite(ra, rb));
        a = every(0.0);
        b = every(static_cast<double>(last));
        if (middle > 0) {
            const LaneMask same = ~lane_opposite(rm, ra);
            a = same ? every(static_cast<double>(middle)) : a;
            ra = same ? rm : ra;
            b = same ? b : every(static_cast<double>(middle));
            rb = same ? rb : rm;
        }
        // Up to kSecantSteps probes of four lines, each lane until its bracket
        // is two neighbouring lines; a lane still searching after them (or with
        // an estimate that is not finite) is left to the halving of the scalar
        // steps.
        searching = ~leave & ((b - a) > every(1.0));
    }

    // One probe of four lines (of kSecantSteps at most); false when no
    // lane is searching.
    [[gnu::always_inline]] bool bracket_step(const ScanModel &scan)
    {
        {
            leave |= searching & ~lane_finite(x);
            searching &= ~leave;
            bool any = false;
            for (int l = 0; l < kLanes; ++l) any = any || searching[l] != 0;
            if (!any) {
                return false;
            }
            const Lanes k = lane_floor(lane_clamp(x, a, b - 1.0));
            const Lanes from = lane_max(k - 1.0, a);
            const Lanes count_v = (lane_min(k + 2.0, b) - from) + 1.0;
            // The four lines from `from` (those beyond the bracket loaded but
            // not used: past the last line, the first of the fits, in the
            // workspace).
            Lanes r[4];
            size_t from_at[kLanes];
            indices(searching ? from : every(0.0), kPlaneDoubles, from_at);
            for (size_t q = 0; q < 4; ++q) {
                Lanes plane[4];
                gathered4(scan.planes, from_at, kPlaneDoubles * q, plane);
                r[q] = across(plane, g, plane[3]);
            }
            const LaneMask two = count_v > every(1.0), three = count_v > every(2.0),
                           four = count_v > every(3.0);
            const LaneMask c0 = lane_opposite(r[0], r[1]) & two;
            const LaneMask c1 = lane_opposite(r[1], r[2]) & three;
            const LaneMask c2 = lane_opposite(r[2], r[3]) & four;
            const LaneMask change = searching & (c0 | c1 | c2);
            const Lanes a_probe = from + (c0 ? every(0.0) : (c1 ? every(1.0) : every(2.0)));
            const Lanes ra_probe = c0 ? r[0] : (c1 ? r[1] : r[2]);
            const Lanes rb_probe = c0 ? r[1] : (c1 ? r[2] : r[3]);
            // No change: the bracket narrows to the probe's side, the next
            // estimate the secant of its outer two lines.
            const LaneMask narrow = searching & ~change;
            const Lanes r_end = four ? r[3] : (three ? r[2] : r[1]);
            const LaneMask same = ~lane_opposite(r[0], ra);
            const Lanes a_narrow = same ? (from + count_v) - 1.0 : a;
            const Lanes ra_narrow = same ? r_end : ra;
            const Lanes b_narrow = same ? b : from;
            const Lanes rb_narrow = same ? rb : r[0];
            const Lanes x_narrow = from - r[0] * (count_v - 1.0) / (r_end - r[0]);
            a = change ? a_probe : (narrow ? a_narrow : a);
            ra = change ? ra_probe : (narrow ? ra_narrow : ra);
            rb = change ? rb_probe : (narrow ? rb_narrow : rb);
            b = change ? a_probe + 1.0 : (narrow ? b_narrow : b);
            x = narrow ? x_narrow : x;
            searching &= ~change & ((b - a) > every(1.0));
        }
        return true;
    }

    [[gnu::always_inline]] void root(const ScanModel &scan)
    {
        // The fit's root (fit_root) in interval a.  (No request for the
        // fit's memory ahead: the estimate's correction, read from the same
        // fit, has brought a part of it, and the requests cost more than
        // they spare.)
        indices(leave ? every(0.0) : a, kFitDoubles, fit_at);
        const double *fits = scan.fits;
        // Each lane's fit, whole.
        for (size_t k = 0; k < kFitDoubles; k += 4) gathered4(fits, fit_at, k, fit + k);
        leave |= fit[kFitFlag] != every(1.0);
        for (size_t p = 0; p < 4; ++p) {
            rs[p] = across(fit + kFitAxes + 3 * p, g, fit[kFitOffsets + p]);
        }
        s = lane_clamp(ra / (ra - rb), every(0.0), every(1.0));
        running = ~leave;
        settled = running & ~running;
    }

    // One Newton step (of kNewtonSteps at most); false when no lane is
    // running.
    [[gnu::always_inline]] bool newton_step()
    {
        {
            bool any = false;
            for (int l = 0; l < kLanes; ++l) any = any || running[l] != 0;
            if (!any) {
                return false;
            }
            const Lanes f = ((rs[3] * s + rs[2]) * s + rs[1]) * s + rs[0];
            const LaneMask close = running & (lane_fabs(f) <= every(kDistanceTolerance));
            settled |= close;
            running &= ~close;
            const Lanes slope = (3.0 * rs[3] * s + 2.0 * rs[2]) * s + rs[1];
            const Lanes next = lane_clamp(s - f / slope, every(0.0), every(1.0));
            running &= lane_finite(next);
            const LaneMask small = running & (lane_fabs(next - s) < every(kNewtonTolerance));
            s = running ? next : s;
            settled |= small;
            running &= ~small;
        }
        return true;
    }

    // The sample and the status; the lanes left for the scalar steps.
    [[gnu::always_inline]] unsigned finish(const geonav_swath &swath, const ScanModel &scan,
                                           double line[], double sample[], int status[])
    {
        Lanes centre[3], y[3], pos[3];
        for (size_t c = 0; c < 3; ++c) {
            centre[c] = at_s(fit, s, kFitAxes + 12 + c, 3);
            y[c] = at_s(fit, s, kFitAxes + 24 + c, 3);
            pos[c] = at_s(fit, s, kFitPos + c, 3);
        }
        const Lanes along = across(centre, g, at_s(fit, s, kFitOffsets + 4, 1));
        const Lanes wy = across(y, g, at_s(fit, s, kFitOffsets + 8, 1));
        // The sample (scan_sample and from_sample, by the table).
        leave |= ~(along > every(0.0));
        const double *table = scan.table;
        const double *per_sample = scan.per_sample;
        const int last_sample = swath.samples - 2;
        const Lanes tangent = scan.order * (wy / along);
        Lanes bucket = (tangent - table[1]) * table[2];
        bucket = bucket >= every(0.0) ? lane_floor(lane_min(bucket, every(table[3] - 1.0)))
                                      : every(0.0);
        size_t bucket_at[kLanes];
        indices(leave ? every(0.0) : bucket, 1, bucket_at);
        Lanes lo = gathered(table, bucket_at, kTableHeader);
        // The terms of the sample below and of the next, loaded together;
        // the next's when w's angle is at or past it.  (The last double of
        // the next's load is past the last sample the first of the planes:
        // in the workspace.)
        size_t sample_at[kLanes];
        indices(lo, 3, sample_at);
        Lanes below[4], next[4], sc[4];
        gathered4(per_sample, sample_at, 0, below);
        gathered4(per_sample, sample_at, 3, next);
        const Lanes turn = wy * next[1] - along * next[0];
        const LaneMask up_one = (lo < every(static_cast<double>(last_sample))) &
                                (scan.order * turn >= every(0.0));
        lo = up_one ? lo + 1.0 : lo;
        for (int c = 0; c < 3; ++c) sc[c] = up_one ? next[c] : below[c];
        const Lanes sc0 = sc[0], sc1 = sc[1], sc2 = sc[2];
        const Lanes ratio = (wy * sc1 - along * sc0) / (along * sc1 + wy * sc0);
        leave |= ~(lane_fabs(ratio) < every(kSeriesLimit));
        const Lanes x2 = ratio * ratio;
        const Lanes from_lo = ratio * (1.0 - x2 * (1.0 / 3.0 - x2 * (1.0 / 5.0 - x2 * (1.0 / 7.0))));
        const Lanes found_sample = lo + from_lo * sc2;
        // The status (conclude).
        leave |= ~((found_sample >= every(0.0)) &
                   (found_sample <= every(static_cast<double>(swath.samples - 1))));
        const Lanes found_line = a + s;
        const Lanes toward[3] = {pos[0] - g[0], pos[1] - g[1], pos[2] - g[2]};
        const Lanes elevation = (toward[0] * up[0] + toward[1] * up[1]) + toward[2] * up[2];
        const LaneMask hidden = ~(elevation > every(0.0));
        for (int l = 0; l < kLanes; ++l) {
            if (leave[l] != 0) {
                scalar |= 1u << l;
            }
        }
        scalar &= (1u << count) - 1u;
        if (count == kLanes && scalar == 0) {
            // A whole group answered here: its answers stored as vectors.
            typedef double Loose __attribute__((vector_size(32), aligned(8)));
            typedef int Statuses __attribute__((vector_size(16), aligned(4)));
            *reinterpret_cast<Loose *>(line + first) = found_line;
            *reinterpret_cast<Loose *>(sample + first) = found_sample;
            const Statuses found = Statuses{} + GEONAV_INVERSE_FOUND;
            const Statuses behind = Statuses{} + GEONAV_INVERSE_HIDDEN;
            const Statuses which = __builtin_convertvector(hidden, Statuses);
            *reinterpret_cast<Statuses *>(status + first) = which ? behind : found;
            return 0;
        }
        for (int l = 0; l < count; ++l) {
            if ((scalar >> l & 1u) != 0) {
                continue;
            }
            const int k = first + l;
            line[k] = found_line[l];
            sample[k] = found_sample[l];
            status[k] = hidden[l] == 0 ? GEONAV_INVERSE_FOUND : GEONAV_INVERSE_HIDDEN;
        }
        return scalar;
    }
};
// The points first .. first + count - 1 (count up to kBlock) in lanes: the
// indices of those left for the scalar steps written to `rest`, their
// number returned.  Built for AVX2 (four doubles a vector, and vector
// integer operations for the masks and indices), taken only where the
// processor has it; AVX2 brings no fused multiply-add, and none is
// enabled, so each lane's operations are the scalar steps' own.  Without
// AVX2 (or off x86) every point takes the scalar steps: the vectors'
// emulation in pairs of two doubles costs more than those.
#if defined(__x86_64__) || defined(__i386__)
#define GEONAV_LANE_TARGET __attribute__((target("avx2")))
bool lanes_available()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#else
#define GEONAV_LANE_TARGET
bool lanes_available() { return false; }
#endif
GEONAV_LANE_TARGET int lane_block(
    const geonav_swath &swath, const ScanModel &scan, const double lon[], const double lat[],
    const double height[], int first, int count, double line[], double sample[], int status[],
    int rest[])
{
    LaneGroup groups[kBlock / kLanes];
    const int used = (count + kLanes - 1) / kLanes;
    for (int q = 0; q < used; ++q) {
        groups[q].first = first + q * kLanes;
        groups[q].count = std::min(kLanes, count - q * kLanes);
        groups[q].start(swath, scan, lon, lat, height);
    }
    // The probes taken for every group in turn, a group's until none of
    // its lanes searches; lanes still searching after the last are left to
    // the scalar steps.
    bool going[kBlock / kLanes];
    for (int q = 0; q < used; ++q) going[q] = true;
    for (int step = 0; step < kSecantSteps; ++step) {
        bool any = false;
        for (int q = 0; q < used; ++q) {
            going[q] = going[q] && groups[q].bracket_step(scan);
            any = any || going[q];
        }
        if (!any) {
            break;
        }
    }
    for (int q = 0; q < used; ++q) {
        groups[q].leave |= groups[q].searching;
    }
    for (int q = 0; q < used; ++q) {
        groups[q].root(scan);
        going[q] = true;
    }
    for (int step = 0; step < kNewtonSteps; ++step) {
        bool any = false;
        for (int q = 0; q < used; ++q) {
            going[q] = going[q] && groups[q].newton_step();
            any = any || going[q];
        }
        if (!any) {
            break;
        }
    }
    for (int q = 0; q < used; ++q) groups[q].leave |= ~groups[q].settled;
    int left = 0;
    for (int q = 0; q < used; ++q) {
        const unsigned scalar = groups[q].finish(swath, scan, line, sample, status);
        for (int l = 0; l < groups[q].count; ++l) {
            if ((scalar >> l & 1u) != 0) {
                rest[left++] = groups[q].first + l;
            }
        }
    }
    return left;
}


// The scalar steps for the points index[0 .. count - 1] (count up to
// kBlock), each step taken for all of them before the next.
void scalar_points(const geonav_swath &swath, const ScanModel &scan, geonav::SwathCache &cache,
                   int guess, const double lon[], const double lat[], const double height[],
                   const int index[], int count, double line[], double sample[], int status[])
{
    double point[kBlock][3], up[kBlock][3];
    bool valid[kBlock];
    for (int q = 0; q < count; ++q) {
        const int k = index[q];
        const double h = height != nullptr ? height[k] * kKilometresPerMetre : 0.0;
        valid[q] =
            std::fabs(lat[k]) <= kQuarterTurnDegrees && std::isfinite(lon[k]) && std::isfinite(h);
        if (valid[q]) {
            earth_fixed_point(lon[k], lat[k], h, point[q], up[q]);
        }
    }
    Start start[kBlock];
    Bracketed bracketed[kBlock];
    int interval[kBlock];
    double r_first[kBlock], r_second[kBlock];
    Root root[kBlock];
    bool fitted[kBlock];
    if (swath.view == nullptr) {
        for (int q = 0; q < count; ++q) {
            if (valid[q]) {
                start[q] = start_of(scan, swath.lines, point[q]);
            }
        }
        for (int q = 0; q < count; ++q) {
            bracketed[q] = valid[q] ? bracket_lines(scan, swath.lines, point[q], start[q],
                                                    &interval[q], &r_first[q], &r_second[q])
                                    : Bracketed::none;
        }
        for (int q = 0; q < count; ++q) {
            fitted[q] = bracketed[q] == Bracketed::lines &&
                        fit_root(scan, point[q], interval[q], r_first[q], r_second[q], &root[q]);
        }
    }
    for (int q = 0; q < count; ++q) {
        const int k = index[q];
        line[k] = kNaN;
        sample[k] = kNaN;
        if (!valid[q]) {
            status[k] = GEONAV_INVERSE_NO_CONVERGENCE;
            continue;
        }
        Search search{swath, scan, cache, {point[q][0], point[q][1], point[q][2]}};
        Answer answer;
        if (swath.view != nullptr || bracketed[q] == Bracketed::general) {
            answer = solve(search, up[q], guess);
        } else if (bracketed[q] == Bracketed::none) {
            answer = {GEONAV_INVERSE_NO_CONVERGENCE, kNaN, kNaN};
        } else if (fitted[q]) {
            const Root &r = root[q];
            answer = conclude(search, up[q], interval[q], r.s, scan.scan_sample(r.along, r.wy),
                              r.pos);
        } else {
            const int i = interval[q];
            answer = within(search, up[q], i, search.at_line(i), search.at_line(i + 1));
        }
        status[k] = answer.status;
        line[k] = answer.line;
        sample[k] = answer.sample;
    }
}

}  // namespace

// Doubles a swath's preparation needs (the contract is in geonav.h).
size_t nav_swath_workspace(const geonav_swath *swath)
{
    if (nav_swath_check(swath) != 0) {
        return 0;
    }
    const size_t lines = static_cast<size_t>(swath->lines);
    const size_t samples = static_cast<size_t>(swath->samples);
    return (kLineDoubles + kPlaneDoubles) * lines + (3 + kBucketsPerSample) * samples +
           kFitDoubles * (lines - 1) + kTableHeader;
}

namespace {

// The model's values that an interval's fit follows: the rows of M, M p and
// p.
constexpr int kFitValues = 15;

void fit_values(const geonav::SwathFrame &frame, const double normal[3], const double centre[3],
                double v[kFitValues])
{
    const double *p = frame.pos;
    const double(*m)[3] = frame.m;
    const double y[3] = {0.0, 1.0, 0.0};
    const double *directions[3] = {normal, centre, y};
    for (int a = 0; a < 3; ++a) {
        const double *d = directions[a];
        double *axis = v + 3 * a;
        for (int c = 0; c < 3; ++c) axis[c] = (d[0] * m[0][c] + d[1] * m[1][c]) + d[2] * m[2][c];
        v[9 + a] = (axis[0] * p[0] + axis[1] * p[1]) + axis[2] * p[2];
        v[12 + a] = p[a];
    }
}

// Where value q's power coefficient k lies in a fit.
size_t fit_slot(int q, int k)
{
    const size_t kk = static_cast<size_t>(k);
    if (q < 9) {
        return kFitAxes + 12 * static_cast<size_t>(q / 3) + 3 * kk + static_cast<size_t>(q % 3);
    }
    if (q < 12) {
        return kFitOffsets + 4 * static_cast<size_t>(q - 9) + kk;
    }
    return kFitPos + 3 * kk + static_cast<size_t>(q - 12);
}

// The fit of interval i: the cubic in s through the model's values at s =
// 0, 1/3, 2/3 and 1, and its flag from the model at s = 1/6, 1/2 and 5/6.
// The frame at s = 0 is line i's prepared one (`line`: position, velocity
// and M, as swath_frame gave them there).
void fit_interval(const geonav_swath &swath, int i, const double normal[3], const double centre[3],
                  const double *line, geonav::SwathCache *cache, double *fit)
{
    double v[4][kFitValues];
    for (int node = 0; node < 4; ++node) {
        geonav::SwathFrame frame;
        if (node == 0) {
            for (int c = 0; c < 3; ++c) {
                frame.pos[c] = line[c];
                frame.vel[c] = line[3 + c];
            }
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) frame.m[r][c] = line[6 + 3 * r + c];
        } else {
            geonav::swath_frame(swath, i, node / 3.0, cache, &frame);
        }
        fit_values(frame, normal, centre, v[node]);
    }
    for (int q = 0; q < kFitValues; ++q) {
        const double d1 = v[1][q] - v[0][q];
        const double d2 = (v[2][q] - v[1][q]) - d1;
        const double d3 = ((v[3][q] - v[2][q]) - (v[2][q] - v[1][q])) - d2;
        fit[fit_slot(q, 0)] = v[0][q];
        fit[fit_slot(q, 1)] = (3.0 * d1 - 1.5 * d2) + d3;
        fit[fit_slot(q, 2)] = 4.5 * (d2 - d3);
        fit[fit_slot(q, 3)] = 4.5 * d3;
    }
    bool holds = true;
    for (const double s : {1.0 / 6.0, 0.5, 5.0 / 6.0}) {
        geonav::SwathFrame frame;
        geonav::swath_frame(swath, i, s, cache, &frame);
        double model[kFitValues];
        fit_values(frame, normal, centre, model);
        for (int q = 0; q < kFitValues; ++q) {
            const double value =
                ((fit[fit_slot(q, 3)] * s + fit[fit_slot(q, 2)]) * s + fit[fit_slot(q, 1)]) * s +
                fit[fit_slot(q, 0)];
            const double limit = q < 9 ? kFitAngle : kFitKilometres;
            holds = holds && std::fabs(value - model[q]) <= limit;
        }
    }
    for (size_t k = kFitFlag; k < kFitDoubles; ++k) fit[k] = 0.0;
    fit[kFitFlag] = holds ? 1.0 : 0.0;
}

// The corrections of a cross-track scan's first line estimates: for each
// line k the point where the scan's centre direction meets the ellipsoid
// (in the scan plane of k, so k is its line) and its first estimate x_k;
// then for each whole estimate j the line that the x_k give it by linear
// interpolation (the end's difference beyond them), less j, kept in the
// fits of intervals j - 1 and j.  The estimate's error is almost the same
// along a line across the scan, so this brings it within a fraction of a
// line.  None (all 0) where the centre misses the ellipsoid or the x_k do
// not increase with k.
void fill_corrections(const geonav_swath &swath, const double *frames, const double *planes,
                      double *fits)
{
    const int lines = swath.lines;
    const int last = lines - 1;
    for (int i = 0; i < last; ++i) {
        fits[kFitDoubles * static_cast<size_t>(i) + kFitCorrection] = 0.0;
        fits[kFitDoubles * static_cast<size_t>(i) + kFitCorrection + 1] = 0.0;
    }
    const double tilt = static_cast<double>(swath.along_track) * kRadiansPerDegree;
    const double centre[3] = {std::sin(tilt), 0.0, std::cos(tilt)};
    const double flat = 1.0 / (1.0 - geonav::kEccentricitySq);
    const double a2 = geonav::kEquatorialRadius * geonav::kEquatorialRadius;
    double previous = -std::numeric_limits<double>::infinity();
    // The estimates x_k, kept in the fits' last double (0 at the end) and
    // the last line's here.
    const size_t kept = kFitDoubles - 1;
    double x_last = 0.0;
    for (int k = 0; k <= last; ++k) {
        const double *f = frames + kLineDoubles * static_cast<size_t>(k);
        const double *m = f + 6;
        double c[3];
        for (int q = 0; q < 3; ++q) {
            c[q] = (centre[0] * m[q] + centre[1] * m[3 + q]) + centre[2] * m[6 + q];
        }
        const double qa = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] * flat;
        const double qb = f[0] * c[0] + f[1] * c[1] + f[2] * c[2] * flat;
        const double qc = f[0] * f[0] + f[1] * f[1] + f[2] * f[2] * flat - a2;
        const double disc = qb * qb - qa * qc;
        const double t = (-qb - std::sqrt(disc)) / qa;
        const double g[3] = {f[0] + t * c[0], f[1] + t * c[1], f[2] + t * c[2]};
        const double x = first_estimate(planes, lines, g).estimate;
        if (!(disc >= 0.0 && t > 0.0 && std::isfinite(x) && x > previous)) {
            for (int i = 0; i < last; ++i) fits[kFitDoubles * static_cast<size_t>(i) + kept] = 0.0;
            return;
        }
        if (k < last) {
            fits[kFitDoubles * static_cast<size_t>(k) + kept] = x;
        } else {
            x_last = x;
        }
        previous = x;
    }
    auto estimate_of = [&](int k) {
        return k < last ? fits[kFitDoubles * static_cast<size_t>(k) + kept] : x_last;
    };
    // The line of each whole estimate j from the x_k around it, less j: in
    // the first correction of interval j and the second of interval j - 1.
    int k = 0;
    for (int j = 0; j <= last; ++j) {
        const double u = static_cast<double>(j);
        while (k + 1 < last && estimate_of(k + 1) <= u) {
            ++k;
        }
        const double x0 = estimate_of(k), x1 = estimate_of(k + 1);
        double line;
        if (u <= x0) {
            line = static_cast<double>(k) + (u - x0);
        } else if (u >= x1) {
            line = static_cast<double>(k + 1) + (u - x1);
        } else {
            line = static_cast<double>(k) + (u - x0) / (x1 - x0);
        }
        const double correction = line - u;
        if (j < last) {
            fits[kFitDoubles * static_cast<size_t>(j) + kFitCorrection] = correction;
        }
        if (j > 0) {
            fits[kFitDoubles * static_cast<size_t>(j - 1) + kFitCorrection + 1] = correction;
        }
    }
    for (int i = 0; i < last; ++i) fits[kFitDoubles * static_cast<size_t>(i) + kept] = 0.0;
}

// The table of a cross-track scan's samples by tangent (unused, header 0,
// for a view table or a scan with steps too uneven for it).
void fill_table(const geonav_swath &swath, double *table)
{
    const int samples = swath.samples;
    const int buckets = kBucketsPerSample * samples;
    for (size_t k = 0; k < kTableHeader + static_cast<size_t>(buckets); ++k) table[k] = 0.0;
    if (swath.view != nullptr) {
        return;
    }
    const float *s = swath.scan_angle;
    const double order = s[1] > s[0] ? 1.0 : -1.0;
    auto tangent = [&](int j) {
        return order * std::tan(static_cast<double>(s[j]) * kRadiansPerDegree);
    };
    const double first = tangent(0);
    const double range = tangent(samples - 1) - first;
    const double width = range / buckets;
    double smallest = range;
    for (int j = 0; j + 1 < samples; ++j) {
        smallest = std::min(smallest, tangent(j + 1) - tangent(j));
    }
    if (!(smallest > kBucketMargin * width)) {
        return;
    }
    const int last = samples - 2;
    int below = 0;
    for (int b = 0; b < buckets; ++b) {
        const double start = first + b * width;
        while (below < last && tangent(below + 1) <= start) {
            ++below;
        }
        table[kTableHeader + static_cast<size_t>(b)] = below;
    }
    table[0] = 1.0;
    table[1] = first;
    table[2] = buckets / range;
    table[3] = buckets;
}

}  // namespace

// Prepares a swath for the inverse (the contract is in geonav.h): the
// model's whole-line frames (swath_frame at the start of each interval, the
// last line at the end of the last), and per sample the sines and cosines
// of the scan angles or the unit normals of the planes of neighbouring
// views.
int nav_swath_prepare(geonav_swath *swath, double *workspace)
{
    if (swath != nullptr) {
        swath->prepared = nullptr;
    }
    const int check = nav_swath_check(swath);
    if (check != 0) {
        return check;
    }
    if (workspace == nullptr) {
        return GEONAV_SWATH_EPREPARED;
    }
    geonav::SwathCache cache;
    const int last = swath->lines - 1;
    for (int k = 0; k <= last; ++k) {
        geonav::SwathFrame frame;
        if (k < last) {
            geonav::swath_frame(*swath, k, 0.0, &cache, &frame);
        } else {
            geonav::swath_frame(*swath, last - 1, 1.0, &cache, &frame);
        }
        double *f = workspace + kLineDoubles * static_cast<size_t>(k);
        for (int c = 0; c < 3; ++c) {
            f[c] = frame.pos[c];
            f[3 + c] = frame.vel[c];
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) f[6 + 3 * r + c] = frame.m[r][c];
    }
    double *per_sample = workspace + kLineDoubles * static_cast<size_t>(swath->lines);
    for (int j = 0; j < swath->samples; ++j) {
        double *q = per_sample + 3 * j;
        q[0] = q[1] = q[2] = 0.0;
        if (swath->view == nullptr) {
            const double angle = static_cast<double>(swath->scan_angle[j]) * kRadiansPerDegree;
            q[0] = std::sin(angle);
            q[1] = std::cos(angle);
            if (j + 1 < swath->samples) {
                const double next =
                    static_cast<double>(swath->scan_angle[j + 1]) * kRadiansPerDegree;
                q[2] = 1.0 / (next - angle);
            }
        } else if (j + 1 < swath->samples) {
            const float *a = swath->view[j];
            const float *b = swath->view[j + 1];
            const double ax = a[0], ay = a[1], az = a[2], bx = b[0], by = b[1], bz = b[2];
            const double n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int c = 0; c < 3; ++c) q[c] = n[c] / length;
        }
    }
    // Cross-track scan: each line's scan plane, Earth-fixed, and each
    // interval's fit (none for a view table, whose plane is the point's).
    double *planes = per_sample + 3 * static_cast<size_t>(swath->samples);
    double *fits = planes + kPlaneDoubles * static_cast<size_t>(swath->lines);
    const double tilt = static_cast<double>(swath->along_track) * kRadiansPerDegree;
    const double normal[3] = {std::cos(tilt), 0.0, -std::sin(tilt)};
    const double centre[3] = {std::sin(tilt), 0.0, std::cos(tilt)};
    for (int k = 0; k <= last; ++k) {
        const double *f = workspace + kLineDoubles * static_cast<size_t>(k);
        const double *m = f + 6;
        double *q = planes + kPlaneDoubles * static_cast<size_t>(k);
        for (int c = 0; c < 3; ++c) {
            q[c] = (normal[0] * m[c] + normal[1] * m[3 + c]) + normal[2] * m[6 + c];
        }
        q[3] = (q[0] * f[0] + q[1] * f[1]) + q[2] * f[2];
    }
    for (int i = 0; i < last; ++i) {
        double *fit = fits + kFitDoubles * static_cast<size_t>(i);
        if (swath->view == nullptr) {
            const double *line = workspace + kLineDoubles * static_cast<size_t>(i);
            fit_interval(*swath, i, normal, centre, line, &cache, fit);
        } else {
            for (size_t k = 0; k < kFitDoubles; ++k) fit[k] = 0.0;
        }
    }
    if (swath->view == nullptr) {
        fill_corrections(*swath, workspace, planes, fits);
    }
    fill_table(*swath, fits + kFitDoubles * static_cast<size_t>(last));
    swath->prepared = workspace;
    return 0;
}

// Inverse geolocation of ground points (the contract is in geonav.h).
int nav_swath_inverse(const geonav_swath *swath, const double lon[], const double lat[],
                      const double height[], int n, double line[], double sample[], int status[])
{
    if (swath == nullptr || swath->prepared == nullptr) {
        return GEONAV_SWATH_EPREPARED;
    }
    const ScanModel scan(*swath);
    geonav::SwathCache cache;
    // Every point's search starts from the middle line, so that which of
    // several sign changes of r it brackets (a jittery attitude) is the
    // point's own, never the previous point's.
    const int guess = (swath->lines - 1) / 2;
    // Blocks of points go through each step together, so that the
    // processor overlaps the points' independent arithmetic; each point's
    // steps are its own, whatever the block.  A cross-track scan's points
    // go through the steps in lanes first (lane_block), the rest through
    // the scalar steps.
    const bool lanes = swath->view == nullptr && scan.table[0] == 1.0 && lanes_available();
    for (int first = 0; first < n; first += kBlock) {
        const int count = std::min(kBlock, n - first);
        int index[kBlock];
        int left = count;
        if (lanes) {
            left = lane_block(*swath, scan, lon, lat, height, first, count, line, sample, status,
                              index);
        } else {
            for (int q = 0; q < count; ++q) index[q] = first + q;
        }
        if (left > 0) {
            scalar_points(*swath, scan, cache, guess, lon, lat, height, index, left, line, sample,
                          status);
        }
    }
    return 0;
}
