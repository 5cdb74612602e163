// The fast-mode kernels, written once over a vector type and included by one
// source file per vector extension (kernels_sse2.cpp, kernels_avx.cpp,
// kernels_avx512.cpp), each compiled for its extension only.
//
// The including file defines, before including this header, a struct Ops
// with:
//   W                  lanes per vector
//   V                  GCC vector of W doubles (the extension's __m...d)
//   splat(x)           all lanes x
//   sqrt(v)            correctly rounded square root
//   trunc_int(v)       each lane truncated toward zero through a 32-bit int,
//                      INT_MIN for NaN and out-of-range lanes (as dmod does)
//   sin, cos, asin, atan2, sincos (-> SinCos)
//   kTable             the name of the KernelTable to define
//
// Everything here has internal linkage, so the copies compiled for different
// extensions never merge at link time (a merged copy could carry
// instructions that the running CPU lacks).  For the same reason no
// standard-library template is instantiated here.
//
// Order of operations: every formula is evaluated as the exact routine
// writes it (the same sums in the same order, the same constants), but in
// double from start to end, with three departures of a few ulps, well inside
// the mode's accuracy: a division by the degrees in a radian or the arc
// seconds in a degree is a product by its reciprocal, the solar angles'
// local frame is written in the sines and cosines of the point, and their
// two arc tangents are taken as arc sines (see solar_angles_of).  The
// build keeps -ffp-contract=off, so no
// multiply-add is fused and each lane sees the same IEEE operations for
// every extension; a tail shorter than W runs the same vector code on a
// block padded with copies of its last point.
#include <climits>

#include "constants.h"
#include "geonav.h"
#include "kernel_table.h"
#include "solar/solar_terms.h"

namespace {

using geonav::fast::Instants;
using geonav::fast::LocateOutputs;
using geonav::fast::detail::LineGeometry;

using V = Ops::V;
constexpr int W = Ops::W;

// The solar theory's terms, from the header the solar routines take them from.
using geonav::solar::kA3Term;
using geonav::solar::kAberration;
using geonav::solar::kAnomalyMinusA1Term;
using geonav::solar::kAnomalyMinusA3Term;
using geonav::solar::kCentreAtEpoch;
using geonav::solar::kCentreRate;
using geonav::solar::kElongationTerm;
using geonav::solar::kEpsNode;
using geonav::solar::kEpsTwiceSunLongitude;
using geonav::solar::kMeanObliquityAtEpoch;
using geonav::solar::kMeanObliquityRate;
using geonav::solar::kMoonLongitudeAtEpoch;
using geonav::solar::kMoonLongitudeRate;
using geonav::solar::kNodeLongitudeAtEpoch;
using geonav::solar::kNodeLongitudeRate;
using geonav::solar::kPsiNode;
using geonav::solar::kPsiSunAnomaly;
using geonav::solar::kPsiTwiceMoonLongitude;
using geonav::solar::kPsiTwiceNode;
using geonav::solar::kPsiTwiceSunLongitude;
using geonav::solar::kResonanceCosTerm;
using geonav::solar::kResonanceSinTerm;
using geonav::solar::kSiderealAtEpoch;
using geonav::solar::kSiderealQuadratic;
using geonav::solar::kSiderealRate;
using geonav::solar::kSunLongitudeAtEpoch;
using geonav::solar::kSunLongitudeRate;
using geonav::solar::kTwiceAnomalyA1CosTerm;
using geonav::solar::kTwiceAnomalyA1SinTerm;
using geonav::solar::kTwiceAnomalyA3Term;
using geonav::solar::kTwiceAnomalyTerm;

using geonav::kA1AtEpoch;
using geonav::kA1Rate;
using geonav::kA2AtEpoch;
using geonav::kA2Rate;
using geonav::kA3AtEpoch;
using geonav::kA3Rate;
using geonav::kArcsecondsPerDegree;
using geonav::kAxisRatioPow4;
using geonav::kAxisRatioSq;
using geonav::kDegreesPerRadian;
using geonav::kDegreesPerRadianShort;
using geonav::kDiscriminantFactor;
using geonav::kDistanceCosAnomaly;
using geonav::kDistanceCosTwiceAnomaly;
using geonav::kDistanceMean;
using geonav::kFullTurnDegrees;
using geonav::kGroundAzimuthThreshold;
using geonav::kJ2000DayNumber;
using geonav::kJ2000Midnight;
using geonav::kNoonSeconds;
using geonav::kResonanceA2Factor;
using geonav::kResonanceA3Factor;
using geonav::kResonanceAnomalyFactor;
using geonav::kSecondsPerDay;
using geonav::kSensorAzimuthThreshold;

// ---------------------------------------------------------------------------
// Lanes in and out of vectors
// ---------------------------------------------------------------------------

inline V load(const double *p)
{
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double *p, V v) { __builtin_memcpy(p, &v, sizeof v); }

inline double lane(V v, int k)
{
    double a[W];
    store(a, v);
    return a[k];
}

// NaN in every lane, for the outputs of a miss.
inline V nan_vector() { return Ops::splat(__builtin_nan("")); }

// ---------------------------------------------------------------------------
// Degrees in the solar routines: 57.29577951 per radian, dmod against 360
// ---------------------------------------------------------------------------

// The reciprocals of the solar routines' divisors: a product in place of each
// division by a constant (within an ulp of the quotient; a vector division
// costs several multiplications).
constexpr double kRadiansPerDegreeShort = 1.0 / kDegreesPerRadianShort;
constexpr double kDegreesPerArcsecond = 1.0 / kArcsecondsPerDegree;

inline V sin_deg(V degrees) { return Ops::sin(degrees * kRadiansPerDegreeShort); }
inline V cos_deg(V degrees) { return Ops::cos(degrees * kRadiansPerDegreeShort); }

// dmod(a, 360): a minus the whole turns of a / 360 truncated toward zero.
inline V reduce_turns(V a)
{
    const V quotient = a / kFullTurnDegrees;
    const V k = Ops::trunc_int(quotient);
    const V multiple = k * kFullTurnDegrees;
    return a - multiple;
}

// ---------------------------------------------------------------------------
// The Sun of an instant
// ---------------------------------------------------------------------------

struct SunVector {
    V x, y, z;
};

// The Earth-fixed unit Sun vector of getUnitRotatingSunVector<double> at W
// instants, with the nutation of each instant's own t (as an empty cache
// gives it).
SunVector earth_fixed_sun(V t, V tg, V f)
{
    // Mean elements (ephparms).
    const V sun_longitude = reduce_turns(t * kSunLongitudeRate + kSunLongitudeAtEpoch);
    const V g = reduce_turns(t * geonav::kSunAnomalyRate + geonav::kSunAnomalyAtEpoch);
    const V moon_longitude = reduce_turns(t * kMoonLongitudeRate + kMoonLongitudeAtEpoch);
    const V node_longitude = reduce_turns(kNodeLongitudeAtEpoch - t * kNodeLongitudeRate);

    // Nutation (nutate), accumulated left to right.  The sine of g / K
    // serves here and in the equation of the centre below.
    const Ops::SinCos anomaly = Ops::sincos(g * kRadiansPerDegreeShort);
    const Ops::SinCos node = Ops::sincos(node_longitude * kRadiansPerDegreeShort);
    const Ops::SinCos twice_sun_longitude =
        Ops::sincos((sun_longitude + sun_longitude) * kRadiansPerDegreeShort);
    V psi = kPsiNode * node.sin;
    psi = psi + kPsiTwiceNode * sin_deg(node_longitude + node_longitude);
    psi = psi - kPsiTwiceSunLongitude * twice_sun_longitude.sin;
    psi = psi + kPsiSunAnomaly * anomaly.sin;
    psi = psi - kPsiTwiceMoonLongitude * sin_deg(moon_longitude + moon_longitude);
    const V nutation_in_obliquity =
        (kEpsNode * node.cos + kEpsTwiceSunLongitude * twice_sun_longitude.cos) /
        kArcsecondsPerDegree;
    const V mean_obliquity = kMeanObliquityAtEpoch - t * kMeanObliquityRate;
    const V obliquity = nutation_in_obliquity + mean_obliquity;
    const V nutation_longitude = psi * kDegreesPerArcsecond;

    // Perturbation arguments and the distance (getUnitInertialSunVector).
    const V a1 = reduce_turns(t * kA1Rate + kA1AtEpoch);
    const V a2 = reduce_turns(kA2AtEpoch + t * kA2Rate);
    const V a3 = reduce_turns(kA3AtEpoch + t * kA3Rate);

    const V twice_g = g + g;
    const Ops::SinCos twice_anomaly = Ops::sincos(twice_g * kRadiansPerDegreeShort);
    const V r = (kDistanceMean - kDistanceCosAnomaly * anomaly.cos) -
                kDistanceCosTwiceAnomaly * twice_anomaly.cos;

    // Longitude correction, arcseconds, in the order of the series.
    const V resonance =
        (kResonanceAnomalyFactor * g - a2 * kResonanceA2Factor) + a3 * kResonanceA3Factor;
    const Ops::SinCos resonance_sc = Ops::sincos(resonance * kRadiansPerDegreeShort);
    const Ops::SinCos twice_g_a1 = Ops::sincos((twice_g - (a1 + a1)) * kRadiansPerDegreeShort);
    V s = kTwiceAnomalyTerm * twice_anomaly.sin + (kCentreAtEpoch - t * kCentreRate) * anomaly.sin;
    s = s + kAnomalyMinusA3Term * cos_deg(g - a3);
    s = s + kElongationTerm * sin_deg(moon_longitude - sun_longitude);
    s = s + kResonanceSinTerm * resonance_sc.sin;
    s = s + kTwiceAnomalyA1CosTerm * twice_g_a1.cos;
    s = s + kAnomalyMinusA1Term * sin_deg(g - a1);
    s = s + kResonanceCosTerm * resonance_sc.cos;
    s = s + kTwiceAnomalyA1SinTerm * twice_g_a1.sin;
    s = s + kA3Term * sin_deg(a3);
    s = s + kTwiceAnomalyA3Term * sin_deg(twice_g - (a3 + a3));

    const V longitude =
        ((s * kDegreesPerArcsecond + sun_longitude) + nutation_longitude) - kAberration / r;
    const Ops::SinCos lambda = Ops::sincos(longitude * kRadiansPerDegreeShort);
    const Ops::SinCos epsilon = Ops::sincos(obliquity * kRadiansPerDegreeShort);
    const V inertial_x = lambda.cos;
    const V inertial_y = lambda.sin * epsilon.cos;
    const V inertial_z = lambda.sin * epsilon.sin;

    // Greenwich hour angle (gha2000), with the same nutation.
    const V mean_sidereal = (kSiderealRate * tg + kSiderealAtEpoch) + (kSiderealQuadratic * tg) * tg;
    const V equation_of_equinoxes = epsilon.cos * nutation_longitude;
    const V h = (equation_of_equinoxes + mean_sidereal) + f * kFullTurnDegrees;
    const V reduced = reduce_turns(h);
    const V hour_angle = reduced < 0.0 ? reduced + kFullTurnDegrees : reduced;

    // Into the Earth-fixed frame.
    const Ops::SinCos rotation = Ops::sincos(hour_angle * kRadiansPerDegreeShort);
    SunVector sun;
    sun.x = inertial_x * rotation.cos + inertial_y * rotation.sin;
    sun.y = inertial_y * rotation.cos - inertial_x * rotation.sin;
    sun.z = inertial_z;
    return sun;
}

// The day counts of W instants: lanes first to first + W - 1 of the times,
// the last index repeated past last (a padded tail).  For each, t of the Sun
// vector (from seconds of day), and the count tg and day fraction f of the
// hour angle (from the fractional day day + seconds / 86400, as
// getUnitRotatingSunVector hands it to gha2000, truncated toward zero as
// the library's dmod and gha2000 do it: INT_MIN for NaN and out-of-range
// values).
struct InstantLanes {
    V t, tg, f;
};

// The day numbers (jd) of the last two days met, for the blocks of one call:
// the instants of a call mostly fall on one day or two (a span across a
// midnight), whose points come in any order.
struct DayNumbers {
    int year[2] = {0, 0}, day[2] = {0, 0}, number[2] = {0, 0};
    int filled = 0, next = 0;

    int of(int y, int d)
    {
        for (int s = 0; s < filled; ++s) {
            if (year[s] == y && day[s] == d) return number[s];
        }
        const int slot = next;
        next = 1 - next;
        filled = filled < 2 ? filled + 1 : 2;
        year[slot] = y;
        day[slot] = d;
        number[slot] = jd(y, 1, d);
        return number[slot];
    }
};

InstantLanes instant_lanes(const Instants &times, std::ptrdiff_t first, std::ptrdiff_t last,
                           DayNumbers &days)
{
    // instant_days in vector form: the same operations lane by lane, the
    // calendar (jd) per lane only for a day not met just before.
    int year[W], day[W];
    double day_number[W], day_of_year[W], seconds[W];
    for (int k = 0; k < W; ++k) {
        std::ptrdiff_t i = first + k;
        if (i > last) {
            i = last;
        }
        const std::ptrdiff_t j = i * times.stride;
        year[k] = times.year[j];
        day[k] = times.day[j];
        seconds[k] = times.seconds[j];
        day_number[k] = static_cast<double>(days.of(year[k], day[k]));
        day_of_year[k] = static_cast<double>(day[k]);
    }
    const V sec = load(seconds);
    const V number = load(day_number);
    const V t = (number - kJ2000DayNumber) + (sec - kNoonSeconds) / kSecondsPerDay;
    const V fractional_day = load(day_of_year) + sec / kSecondsPerDay;
    const V whole_day = Ops::trunc_int(fractional_day);
    const V f = fractional_day - whole_day;
    // Within the day (the usual case) the hour angle's day is the same day.
    double whole[W], hour_angle_number[W];
    store(whole, whole_day);
    for (int k = 0; k < W; ++k) {
        const int truncated = static_cast<int>(whole[k]);
        hour_angle_number[k] =
            truncated == day[k] ? day_number[k] : static_cast<double>(days.of(year[k], truncated));
    }
    const V tg = (load(hour_angle_number) - kJ2000Midnight) + f;
    return {t, tg, f};
}

// Whether two instants are the same, bit for bit.
inline bool same_instant(const Instants &times, std::ptrdiff_t a, std::ptrdiff_t b)
{
    const std::ptrdiff_t i = a * times.stride;
    const std::ptrdiff_t j = b * times.stride;
    return times.year[i] == times.year[j] && times.day[i] == times.day[j] &&
           __builtin_memcmp(&times.seconds[i], &times.seconds[j], sizeof(double)) == 0;
}

void sun_vectors(const Instants &times, std::ptrdiff_t n, double *out)
{
    DayNumbers days;
    for (std::ptrdiff_t first = 0; first < n; first += W) {
        const InstantLanes lanes = instant_lanes(times, first, n - 1, days);
        const SunVector sun = earth_fixed_sun(lanes.t, lanes.tg, lanes.f);
        double x[W], y[W], z[W];
        store(x, sun.x);
        store(y, sun.y);
        store(z, sun.z);
        for (int k = 0; k < W && first + k < n; ++k) {
            out[3 * (first + k) + 0] = x[k];
            out[3 * (first + k) + 1] = y[k];
            out[3 * (first + k) + 2] = z[k];
        }
    }
}

// ---------------------------------------------------------------------------
// Solar angles at ground points
// ---------------------------------------------------------------------------

// A block of W points, lanes first to first + W - 1, padded with the last.
inline V load_padded(const double *p, std::ptrdiff_t first, std::ptrdiff_t n)
{
    if (first + W <= n) {
        return load(p + first);
    }
    double a[W];
    for (int k = 0; k < W; ++k) {
        a[k] = first + k < n ? p[first + k] : p[n - 1];
    }
    return load(a);
}

inline void store_partial(double *p, V v, std::ptrdiff_t first, std::ptrdiff_t n)
{
    if (first + W <= n) {
        store(p + first, v);
        return;
    }
    double a[W];
    store(a, v);
    for (int k = 0; first + k < n; ++k) {
        p[first + k] = a[k];
    }
}

// The solar zenith and azimuth of sunangs_ at K blocks of W points, in
// double.  The local frame of sunangs_ (up, east = z x up normalised, north = up x east)
// written out in the sines and cosines of the longitude and latitude: up =
// (cos lon cos lat, sin lon cos lat, sin lat), east = (-sin lon, cos lon, 0),
// north = (-cos lon sin lat, -sin lon sin lat, cos lat), east and north
// turned over where the cosine of the latitude is negative (at a pole, the
// latitude in radians just past a quarter turn), as the normalisation by
// the horizontal length turns them; so no square root or division is taken
// for the frame (the same vectors within a few ulps).
//
// The two angles of sunangs_'s arc tangents, each from one arc sine of an
// argument of at most the square root of one half (where its slope is at
// most that of the square root of two, so that the angle keeps the accuracy
// of its argument) and a quarter or half turn: about half the time of an
// arc tangent.  The zenith from the Sun's up component where that is at
// most sqrt(1/2) in size, else from its horizontal length (the Sun vector
// and the frame are unit vectors within a few ulps); the azimuth from the
// smaller of the east and north components over the horizontal length.
constexpr double kQuarterTurn = 1.5707963267948966;  // pi / 2, rounded
constexpr double kHalfTurn = 3.141592653589793;      // pi, rounded
constexpr double kSqrtHalf = 0.7071067811865476;

inline V magnitude(V x) { return x < 0.0 ? -x : x; }

// K blocks of W points at a time, each step taken for all K before the next, so that
// the calls of independent blocks follow each other (the processor overlaps them).
template <int K>
void solar_angles_of(const SunVector &p, const V *lon, const V *lat, V *zenith, V *azimuth)
{
    Ops::SinCos l[K], phi[K];
    for (int k = 0; k < K; ++k) l[k] = Ops::sincos(lon[k] * kRadiansPerDegreeShort);
    for (int k = 0; k < K; ++k) phi[k] = Ops::sincos(lat[k] * kRadiansPerDegreeShort);
    V s_up[K], s_north[K], s_east[K], horizontal[K], r[K];
    for (int k = 0; k < K; ++k) {
        // The Sun's component along the horizontal direction of the meridian, outward.
        const V outward = p.x * l[k].cos + p.y * l[k].sin;
        s_up[k] = phi[k].cos * outward + p.z * phi[k].sin;
        const V side = phi[k].cos < 0.0 ? Ops::splat(-1.0) : Ops::splat(1.0);
        s_north[k] = side * (p.z * phi[k].cos - phi[k].sin * outward);
        s_east[k] = side * (p.y * l[k].cos - p.x * l[k].sin);
        horizontal[k] = Ops::sqrt(s_north[k] * s_north[k] + s_east[k] * s_east[k]);
    }
    // Zenith: the complement of the elevation asin(up), or asin(horizontal) (turned about a
    // quarter turn below the horizon).
    for (int k = 0; k < K; ++k) {
        const auto near_horizon = magnitude(s_up[k]) <= kSqrtHalf;
        r[k] = Ops::asin(near_horizon ? s_up[k] : horizontal[k]);
    }
    for (int k = 0; k < K; ++k) {
        const auto near_horizon = magnitude(s_up[k]) <= kSqrtHalf;
        const V steep = s_up[k] > 0.0 ? r[k] : kHalfTurn - r[k];
        zenith[k] = (near_horizon ? kQuarterTurn - r[k] : steep) * kDegreesPerRadianShort;
    }
    // Azimuth, clockwise from north, -pi to pi as atan2(east, north).
    for (int k = 0; k < K; ++k) {
        const auto along_north = magnitude(s_east[k]) <= magnitude(s_north[k]);
        r[k] = Ops::asin((along_north ? s_east[k] : s_north[k]) / horizontal[k]);
    }
    for (int k = 0; k < K; ++k) {
        const auto along_north = magnitude(s_east[k]) <= magnitude(s_north[k]);
        const V behind = s_east[k] < 0.0 ? -kHalfTurn - r[k] : kHalfTurn - r[k];
        const V from_north = s_north[k] > 0.0 ? r[k] : behind;
        const V from_east = kQuarterTurn - r[k];
        const V from_side = s_east[k] > 0.0 ? from_east : -from_east;
        const V raw = (along_north ? from_north : from_side) * kDegreesPerRadianShort;
        const V wrapped = raw < 0.0 ? raw + kFullTurnDegrees : raw;
        azimuth[k] = zenith[k] > kGroundAzimuthThreshold ? wrapped : Ops::splat(0.0);
    }
}

inline void solar_angles(const SunVector &p, V lon, V lat, V &zenith, V &azimuth)
{
    solar_angles_of<1>(p, &lon, &lat, &zenith, &azimuth);
}

// The angles as stored (fast_stored_sun_angles): where there is no zenith, the one NaN of
// nan_vector in both (whichever NaN the arithmetic carried, so that the bits do not depend
// on the order of the operands the compiler chose); a full turn of azimuth 0.
inline void store_angles(V &zenith, V &azimuth)
{
    const V turned = azimuth >= kFullTurnDegrees ? Ops::splat(0.0) : azimuth;
    const auto none = zenith != zenith;
    azimuth = none ? nan_vector() : turned;
    zenith = none ? nan_vector() : zenith;
}

void sun_angles(const Instants &times, const double *lon, const double *lat, std::ptrdiff_t n,
                double *zenith, double *azimuth, bool stored)
{
    // The Sun of the block before, and the instant it belongs to (an index
    // into the points), so that a run of points at one instant costs one
    // evaluation.  A Sun computed for one instant in all lanes has in each
    // lane the bits of that instant in any lane of a mixed block.
    SunVector held{};
    std::ptrdiff_t held_point = -1;
    DayNumbers days;

    if (times.stride == 0) {
        // One instant for every point: its Sun once, then the points alone, the full
        // vectors stored straight and a tail padded.
        const InstantLanes lanes = instant_lanes(times, 0, 0, days);
        const SunVector sun = earth_fixed_sun(lanes.t, lanes.tg, lanes.f);
        std::ptrdiff_t first = 0;
        constexpr int kBlocks = 8;
        for (; first + kBlocks * W <= n; first += kBlocks * W) {
            V lons[kBlocks], lats[kBlocks], zen[kBlocks], azi[kBlocks];
            for (int k = 0; k < kBlocks; ++k) {
                lons[k] = load(lon + first + k * W);
                lats[k] = load(lat + first + k * W);
            }
            solar_angles_of<kBlocks>(sun, lons, lats, zen, azi);
            for (int k = 0; k < kBlocks; ++k) {
                if (stored) store_angles(zen[k], azi[k]);
                store(zenith + first + k * W, zen[k]);
                store(azimuth + first + k * W, azi[k]);
            }
        }
        for (; first + W <= n; first += W) {
            V zen, azi;
            solar_angles(sun, load(lon + first), load(lat + first), zen, azi);
            if (stored) store_angles(zen, azi);
            store(zenith + first, zen);
            store(azimuth + first, azi);
        }
        if (first < n) {
            V zen, azi;
            solar_angles(sun, load_padded(lon, first, n), load_padded(lat, first, n), zen, azi);
            if (stored) store_angles(zen, azi);
            store_partial(zenith, zen, first, n);
            store_partial(azimuth, azi, first, n);
        }
        return;
    }

    for (std::ptrdiff_t first = 0; first < n; first += W) {
        std::ptrdiff_t last = first + W - 1;
        if (last > n - 1) {
            last = n - 1;
        }
        bool one_instant = true;
        for (std::ptrdiff_t i = first + 1; i <= last && one_instant; ++i) {
            one_instant = same_instant(times, first, i);
        }

        SunVector sun;
        if (one_instant) {
            if (held_point < 0 || !same_instant(times, held_point, first)) {
                const InstantLanes lanes = instant_lanes(times, first, first, days);
                held = earth_fixed_sun(lanes.t, lanes.tg, lanes.f);
                held_point = first;
            }
            sun = held;
        } else {
            const InstantLanes lanes = instant_lanes(times, first, last, days);
            sun = earth_fixed_sun(lanes.t, lanes.tg, lanes.f);
        }

        V zen, azi;
        solar_angles(sun, load_padded(lon, first, n), load_padded(lat, first, n), zen, azi);
        if (stored) store_angles(zen, azi);
        store_partial(zenith, zen, first, n);
        store_partial(azimuth, azi, first, n);
    }
}

// ---------------------------------------------------------------------------
// Geolocation of a scan line
// ---------------------------------------------------------------------------

struct SampleResults {
    V lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
    V miss;  // all ones in a lane without a ground point, else 0
};

// nav_get_geonav for W view vectors, in double.
SampleResults locate_samples(const LineGeometry &g, V u0, V u1, V u2)
{
    const double *c = g.coef;
    const V alpha = c[0] * u0 * u0 + c[1] * u1 * u1 + c[2] * u2 * u2 + c[3] * u0 * u1 +
                    c[4] * u0 * u2 + c[5] * u1 * u2;
    const V beta = c[6] * u0 + c[7] * u1 + c[8] * u2;
    const V delta = beta * beta - (c[9] * kDiscriminantFactor) * alpha;

    // The nearer root; the farther one says whether any crossing is ahead.
    const V root = Ops::sqrt(delta);
    const V t = (-beta - root) / (alpha + alpha);
    const V far = (-beta + root) / (alpha + alpha);

    const V tu0 = t * u0;
    const V tu1 = t * u1;
    const V tu2 = t * u2;
    const V d0 = (g.m[0][0] * tu0 + g.m[1][0] * tu1) + g.m[2][0] * tu2;
    const V d1 = (g.m[0][1] * tu0 + g.m[1][1] * tu1) + g.m[2][1] * tu2;
    const V d2 = (g.m[0][2] * tu0 + g.m[1][2] * tu1) + g.m[2][2] * tu2;
    const V gx = g.pos[0] + d0;
    const V gy = g.pos[1] + d1;
    const V gz = g.pos[2] + d2;

    const V norm = Ops::sqrt((gx * gx + gy * gy) * kAxisRatioPow4 + gz * gz);
    const V ux = gx * kAxisRatioSq / norm;
    const V uy = gy * kAxisRatioSq / norm;
    const V uz = gz / norm;

    const V h = Ops::sqrt(ux * ux + uy * uy);
    const V ex = (-uy) / h;
    const V ey = ux / h;
    const V nx = (-uz) * ey;
    const V ny = uz * ex;
    const V nz = ux * ey - ex * uy;

    const double *s = g.sun;
    const V se = (ex * s[0] + ey * s[1]) + 0.0 * s[2];
    const V sn = nz * s[2] + (ny * s[1] + nx * s[0]);
    const V su = (ux * s[0] + uy * s[1]) + uz * s[2];

    const V ve = ((-ex) * d0 - ey * d1) - 0.0 * d2;
    const V vn = ((-nx) * d0 - ny * d1) - nz * d2;
    const V vu = ((-ux) * d0 - uy * d1) - uz * d2;

    SampleResults r;
    r.lat = Ops::asin(uz) * kDegreesPerRadian;
    r.lon = Ops::atan2(uy, ux) * kDegreesPerRadian;
    r.solar_zenith = Ops::atan2(Ops::sqrt(se * se + sn * sn), su) * kDegreesPerRadian;
    r.solar_azimuth = Ops::atan2(se, sn) * kDegreesPerRadian;
    r.sensor_zenith = Ops::atan2(Ops::sqrt(ve * ve + vn * vn), vu) * kDegreesPerRadian;
    const V sensor_azimuth = Ops::atan2(ve, vn) * kDegreesPerRadian;
    r.sensor_azimuth =
        r.sensor_zenith > kSensorAzimuthThreshold ? sensor_azimuth : Ops::splat(0.0);

    // A miss: no real root (NaN included), or both crossings behind, or a
    // crossing that is no number (a view so short that its coefficients
    // underflow: the root is infinite and the ground point NaN).
    const auto meets = ((delta >= 0.0) & (far > 0.0)) & ((r.lon == r.lon) & (r.lat == r.lat));
    const V nan = nan_vector();
    r.lon = meets ? r.lon : nan;
    r.lat = meets ? r.lat : nan;
    r.solar_zenith = meets ? r.solar_zenith : nan;
    r.solar_azimuth = meets ? r.solar_azimuth : nan;
    r.sensor_zenith = meets ? r.sensor_zenith : nan;
    r.sensor_azimuth = meets ? r.sensor_azimuth : nan;
    r.miss = meets ? Ops::splat(0.0) : Ops::splat(1.0);
    return r;
}

inline void put(float *out, std::ptrdiff_t i, double v) { out[i] = static_cast<float>(v); }
inline void put(double *out, std::ptrdiff_t i, double v) { out[i] = v; }

template <typename T>
void locate_line(const LineGeometry &g, const double *views, std::ptrdiff_t n,
                 const LocateOutputs<T> &out)
{
    for (std::ptrdiff_t first = 0; first < n; first += W) {
        double u[3][W];
        for (int k = 0; k < W; ++k) {
            const std::ptrdiff_t i = first + k < n ? first + k : n - 1;
            u[0][k] = views[3 * i + 0];
            u[1][k] = views[3 * i + 1];
            u[2][k] = views[3 * i + 2];
        }
        const SampleResults r = locate_samples(g, load(u[0]), load(u[1]), load(u[2]));

        double lon[W], lat[W], solz[W], sola[W], senz[W], sena[W], miss[W];
        store(lon, r.lon);
        store(lat, r.lat);
        store(solz, r.solar_zenith);
        store(sola, r.solar_azimuth);
        store(senz, r.sensor_zenith);
        store(sena, r.sensor_azimuth);
        store(miss, r.miss);
        const double nan = __builtin_nan("");
        for (int k = 0; k < W && first + k < n; ++k) {
            const std::ptrdiff_t i = first + k;
            const bool missed = g.inside || miss[k] != 0.0;
            put(out.lon, i, missed ? nan : lon[k]);
            put(out.lat, i, missed ? nan : lat[k]);
            put(out.solar_zenith, i, missed ? nan : solz[k]);
            put(out.solar_azimuth, i, missed ? nan : sola[k]);
            put(out.sensor_zenith, i, missed ? nan : senz[k]);
            put(out.sensor_azimuth, i, missed ? nan : sena[k]);
            if (out.miss != nullptr) {
                out.miss[i] = missed ? 1 : 0;
            }
        }
    }
}

void locate_float(const LineGeometry &g, const double *views, std::ptrdiff_t n,
                  const LocateOutputs<float> &out)
{
    locate_line<float>(g, views, n, out);
}

void locate_double(const LineGeometry &g, const double *views, std::ptrdiff_t n,
                   const LocateOutputs<double> &out)
{
    locate_line<double>(g, views, n, out);
}

}  // namespace

namespace geonav {
namespace fast {
namespace detail {

extern const KernelTable GEONAV_FAST_KERNEL_TABLE;
const KernelTable GEONAV_FAST_KERNEL_TABLE = {sun_vectors, sun_angles, locate_float, locate_double};

}  // namespace detail
}  // namespace fast
}  // namespace geonav
