// The fast-mode kernels against a double-precision reference of the same
// formulas with the system libm (written out below, step by step), on random
// and edge geometries; their bits for every vector extension, block length
// and time layout; and the largest difference from the exact float
// routines, printed for the record.
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "fastmath.h"
#include "geonav.h"
#include "support/test_support.h"

namespace {

using geonav::fast::Instants;
using geonav::fast::Isa;
using geonav::fast::LocateOutputs;
using test_support::azimuth_difference;
using test_support::same_bits;
using test_support::Uniform;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// In degrees, the unit of every angle compared here: one arc second is about 2.78e-4 degree, so
// kAngleTolerance comes to about 2.78e-5 degree.
constexpr double kArcsecond = 1.0 / 3600.0;
// Every output within 0.1 arc second of the reference; ground points within
// 1e-6 degree.
constexpr double kAngleTolerance = 0.1 * kArcsecond;
// On the ground 1e-6 degree of latitude is roughly 0.11 m.
constexpr double kGroundTolerance = 1e-6;

// The solar-angle reference and ground_points use this shortened constant, reference_locate the
// full one below. They differ by about 3e-9, which moves an angle of 180 degrees by only about
// 1e-8 degree, but at a pole the choice decides the sign of a cosine (see reference_sun_angles),
// so the two are not interchangeable.
constexpr double kDegPerRadShort = 57.29577951;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

const Isa kAllIsas[] = {Isa::sse2, Isa::avx, Isa::avx512};

// Filters kAllIsas by what the running CPU offers, so the bit-for-bit tests cover fewer extensions
// on an older machine without failing. The last test requires sse2 to be supported, which keeps
// this list from being empty.
std::vector<Isa> supported_isas()
{
    std::vector<Isa> isas;
    for (Isa isa : kAllIsas) {
        if (geonav::fast::isa_supported(isa)) {
            isas.push_back(isa);
        }
    }
    return isas;
}

// Equal within tol, or both NaN.
::testing::AssertionResult close(double actual, double expected, double tol)
{
    if (std::isnan(actual) && std::isnan(expected)) {
        return ::testing::AssertionSuccess();
    }
    // A NaN on one side only makes this comparison false, so it falls through to the failure
    // below.
    if (std::fabs(actual - expected) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " vs " << expected << " (difference "
                                         << actual - expected << ")";
}

::testing::AssertionResult close_azimuth(double actual, double expected, double tol)
{
    if (std::isnan(actual) && std::isnan(expected)) {
        return ::testing::AssertionSuccess();
    }
    // Also used for longitudes: 359.99999 and 0.00001, or 180 and -180, are neighbouring
    // directions that a plain subtraction would put a full turn apart.
    if (std::fabs(azimuth_difference(actual, expected)) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

// ===========================================================================
// The reference: the exact routines' formulas, in double, with libm
// ===========================================================================

// The Earth-fixed Sun of an instant: getUnitRotatingSunVector<double> is these
// formulas in double already; from an empty cache its nutation is that of
// the instant itself.
void reference_sun(int year, int day, double seconds, double sun[3])
{
    // A new cache for each call keeps the result independent of which instants were computed
    // before.
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    double distance;
    getUnitRotatingSunVector<double>(cache, year, day, seconds, sun, distance);
}

// sunangs_ in double on that Sun.
void reference_sun_angles(const double p[3], double lon, double lat, double &zenith,
                          double &azimuth)
{
    const double l = lon / kDegPerRadShort;
    const double f = lat / kDegPerRadShort;
    // The unit vector pointing up at the point, straight from its longitude and latitude. The
    // latitude is therefore taken as that of the surface normal, and no ellipsoid is needed.
    const double ux = std::cos(l) * std::cos(f);
    const double uy = std::sin(l) * std::cos(f);
    const double uz = std::sin(f);
    // This is |cos f|. At latitude 90 the short constant puts f about 8.4e-11 beyond pi/2, so h is
    // tiny but not zero and the divisions stay defined. The cosine is then negative, which turns
    // the east axis round from its limit just below the pole; with the full constant the azimuth
    // there would come out half a turn away.
    const double h = std::sqrt(ux * ux + uy * uy);
    const double ex = -uy / h;
    const double ey = ux / h;
    // North is the cross product of up and east. East has a zero z component, and its products are
    // written out as the 0.0 terms.
    const double nx = 0.0 * uy - uz * ey;
    const double ny = uz * ex - 0.0 * ux;
    const double nz = ux * ey - uy * ex;
    // The Sun's components along up, north and east; the two angles follow from these alone.
    const double s_up = ((0.0 + p[0] * ux) + p[1] * uy) + p[2] * uz;
    const double s_north = ((0.0 + nx * p[0]) + ny * p[1]) + nz * p[2];
    const double s_east = ((0.0 + p[0] * ex) + p[1] * ey) + 0.0 * p[2];
    // The arc tangent of horizontal over vertical stays accurate near 0 and 180 degrees, where an
    // arc cosine of s_up would lose digits.
    zenith = std::atan2(std::sqrt(s_north * s_north + s_east * s_east), s_up) * kDegPerRadShort;
    azimuth = 0.0;
    // Close to the zenith the direction of the Sun is poorly defined, so the azimuth stays 0. A
    // NaN zenith fails this comparison as well and leaves the azimuth at 0 rather than NaN.
    if (zenith > 0.05) {
        azimuth = std::atan2(s_east, s_north) * kDegPerRadShort;
        // Moves atan2's range of -180 to 180 onto 0 to 360: -90, the Sun in the west, becomes 270.
        if (azimuth < 0.0) {
            azimuth += 360.0;
        }
    }
}

// Angles in degrees. On a miss all six are NaN. A hit can still carry NaN zeniths, when the ground
// point is exactly a pole and has no east direction.
struct Located {
    double lon, lat, solz, sola, senz, sena;
    bool miss;
};

// nav_gd_orient and nav_get_geonav in double, and the miss rule.
Located reference_locate(const double sun[3], const double p[3], const double v[3],
                         const double att[3], const double u[3])
{
    // Attitude: (Rz Ry) Rx.
    double s[3], c[3];
    // att is in degrees: element 0 turns about the x axis, 1 about y and 2 about z.
    for (int k = 0; k < 3; ++k) {
        s[k] = std::sin(att[k] * kRadPerDeg);
        c[k] = std::cos(att[k] * kRadPerDeg);
    }
    const double rx[3][3] = {{1, 0, 0}, {0, c[0], s[0]}, {0, -s[0], c[0]}};
    const double ry[3][3] = {{c[1], 0, -s[1]}, {0, 1, 0}, {s[1], 0, c[1]}};
    const double rz[3][3] = {{c[2], s[2], 0}, {-s[2], c[2], 0}, {0, 0, 1}};
    double rzy[3][3], a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rzy[i][j] = (rz[i][0] * ry[0][j] + rz[i][1] * ry[1][j]) + rz[i][2] * ry[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = (rzy[i][0] * rx[0][j] + rzy[i][1] * rx[1][j]) + rzy[i][2] * rx[2][j];

    // Orbit frame.
    const double omega = 7.29211585494e-05;
    // Adds the cross product of the Earth's rotation and the position, turning an Earth-fixed
    // velocity into an inertial one. For the first case of kLines, 7083.137 km times omega is
    // about 0.517 km/s, so the y component goes from 1.0 to about 1.517.
    const double vc[3] = {v[0] - p[1] * omega, v[1] + p[0] * omega, v[2]};
    const double eq = p[0] * p[0] + p[1] * p[1];
    const double pz2 = p[2] * p[2];
    const double rm = std::sqrt(eq + pz2);
    // Equals 1 - 42.65 / rm, about 0.99398 at 7083 km. Shrinking the equatorial components by it
    // tilts the downward axis z from the Earth's centre towards the local vertical of the
    // ellipsoid. The position must not be the origin, or rm is zero.
    const double lam = ((6328.350073167625 + rm) - 6371.0) / rm;
    const double rn = std::sqrt(pz2 + eq * (lam * lam));
    const double z[3] = {(p[0] * (-lam)) / rn, (p[1] * (-lam)) / rn, (-p[2]) / rn};
    // The velocity crossed with down. Its normalised opposite is y, and y cross z is x, the part
    // of the motion at right angles to z. In the first case of kLines z is (-1, 0, 0), y about (0,
    // 0.980, -0.201) and x about (0, 0.201, 0.980). A velocity parallel to z would make wl zero
    // and the axes NaN.
    const double w[3] = {vc[1] * z[2] - vc[2] * z[1], vc[2] * z[0] - vc[0] * z[2],
                         vc[0] * z[1] - vc[1] * z[0]};
    const double wl = std::sqrt((w[0] * w[0] + w[1] * w[1]) + w[2] * w[2]);
    const double y[3] = {-w[0] / wl, -w[1] / wl, -w[2] / wl};
    const double x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2],
                         y[0] * z[1] - y[1] * z[0]};
    // The rows are the orbit axes in Earth-fixed coordinates, so o takes Earth-fixed vectors to
    // the orbit frame and m = a * o takes them on to the sensor frame. The way back, from a view
    // to the Earth, is the transpose of m.
    const double o[3][3] = {{x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]}};
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = (a[i][0] * o[0][j] + a[i][1] * o[1][j]) + a[i][2] * o[2][j];

    // Ellipsoid coefficients.
    const double k = 0.006739501819472915, g = 1.006739501819473;
    double cf[10];
    // cf[0] to cf[5] depend only on the attitude and orbit and give the quadratic term for any
    // view u; cf[6] to cf[8] give the linear term. The 1.0 in the first three relies on m being a
    // rotation, which keeps the length of u.
    cf[0] = (m[0][2] * k) * m[0][2] + 1.0;
    cf[1] = (m[1][2] * k) * m[1][2] + 1.0;
    cf[2] = (m[2][2] * k) * m[2][2] + 1.0;
    cf[3] = 2.0 * ((m[0][2] * k) * m[1][2]);
    cf[4] = 2.0 * ((m[0][2] * k) * m[2][2]);
    cf[5] = 2.0 * ((m[1][2] * k) * m[2][2]);
    for (int i = 0; i < 3; ++i)
        cf[6 + i] = 2.0 * ((m[i][0] * p[0] + m[i][1] * p[1]) + g * (m[i][2] * p[2]));
    // The constant term: zero on the ellipsoid, positive above it and negative inside. At 7083.137
    // km over the equator it is 7083.137^2 - 6378.137^2, about 9.49e6.
    cf[9] = (eq + g * pz2) - 40680631.59076899;

    // The sample.
    const double al = cf[0] * u[0] * u[0] + cf[1] * u[1] * u[1] + cf[2] * u[2] * u[2] +
                      cf[3] * u[0] * u[1] + cf[4] * u[0] * u[2] + cf[5] * u[1] * u[2];
    const double be = cf[6] * u[0] + cf[7] * u[1] + cf[8] * u[2];
    // The discriminant. For the nadir view of the first case in kLines, al is 1 and be is
    // -14166.274, so its square root is 12756.274 and the near root below is (14166.274 -
    // 12756.274) / 2 = 705 km.
    const double de = be * be - (cf[9] * 4.0) * al;
    Located r;
    // The comparisons are negated so that NaN counts as a miss: a zero view gives 0 / 0 for the
    // far root. That root must be positive or the Earth lies behind the sensor; looking straight
    // up from 705 km it is about -705. The last test catches a position inside the Earth, where
    // the line always meets the surface ahead.
    r.miss = !(de >= 0.0) || !((-be + std::sqrt(de)) / (al + al) > 0.0) || cf[9] < 0.0;
    if (r.miss) {
        r.lon = r.lat = r.solz = r.sola = r.senz = r.sena = kNaN;
        return r;
    }
    // The smaller root is the near side of the Earth, the point the sensor sees. t is in units of
    // the view's length, so views need not be unit vectors.
    const double t = (-be - std::sqrt(de)) / (al + al);
    const double tu[3] = {t * u[0], t * u[1], t * u[2]};
    double d[3], gp[3];
    for (int j = 0; j < 3; ++j) {
        // Multiplies by the transpose of m, hence m[i][j] with i running. d leads from the sensor
        // to the ground and gp is the ground point, both Earth-fixed.
        d[j] = (m[0][j] * tu[0] + m[1][j] * tu[1]) + m[2][j] * tu[2];
        gp[j] = p[j] + d[j];
    }
    // The surface normal is proportional to (x, y, g*z), or after division by g to (x*q, y*q, z)
    // with q = 0.993305615. The factor under the root is q squared, so n is the length of that
    // vector and up has length one.
    const double n = std::sqrt((gp[0] * gp[0] + gp[1] * gp[1]) * 0.9866560447913468 + gp[2] * gp[2]);
    const double up[3] = {gp[0] * 0.993305615000412 / n, gp[1] * 0.993305615000412 / n,
                          gp[2] / n};
    // Zero when the ground point is exactly a pole, as for the nadir view of the case "over the
    // north pole". East then becomes 0 / 0 and the solar and sensor zeniths NaN, while latitude
    // and longitude stay finite and the sample is still a hit.
    const double h = std::sqrt(up[0] * up[0] + up[1] * up[1]);
    const double e[3] = {-up[1] / h, up[0] / h, 0.0};
    const double no[3] = {-up[2] * e[1], up[2] * e[0], up[0] * e[1] - e[0] * up[1]};
    const double se = (e[0] * sun[0] + e[1] * sun[1]) + 0.0 * sun[2];
    const double sn = no[2] * sun[2] + (no[1] * sun[1] + no[0] * sun[0]);
    const double su = (up[0] * sun[0] + up[1] * sun[1]) + up[2] * sun[2];
    // The signs are turned because the sensor angles are those of the sensor seen from the ground,
    // and d points the other way. d keeps its full length, since atan2 needs only ratios.
    const double ve = ((-e[0]) * d[0] - e[1] * d[1]) - 0.0 * d[2];
    const double vn = ((-no[0]) * d[0] - no[1] * d[1]) - no[2] * d[2];
    const double vu = ((-up[0]) * d[0] - up[1] * d[1]) - up[2] * d[2];
    // The arc sine of the normal's z component is the geodetic latitude; that of the ground point
    // itself would be the geocentric one.
    r.lat = std::asin(up[2]) * kDegPerRad;
    r.lon = std::atan2(up[1], up[0]) * kDegPerRad;
    r.solz = std::atan2(std::sqrt(se * se + sn * sn), su) * kDegPerRad;
    // Left in -180 to 180, unlike the azimuth of reference_sun_angles, which is moved to 0 to 360.
    r.sola = std::atan2(se, sn) * kDegPerRad;
    r.senz = std::atan2(std::sqrt(ve * ve + vn * vn), vu) * kDegPerRad;
    // Below the threshold, and for a NaN zenith, the sensor azimuth is 0, so at a pole it is 0
    // beside NaN zeniths.
    r.sena = r.senz > 0.02 ? std::atan2(ve, vn) * kDegPerRad : 0.0;
    return r;
}

// ===========================================================================
// Solar angles
// ===========================================================================

struct Instant {
    // day is the day of the year, counted from 1: day 172 of 2023 is the June solstice.
    int year, day;
    double seconds;  // a whole number of 1/64 hour, so that float hours hold it exactly
    const char *what;
};

const Instant kInstants[] = {
    {2000, 1, 43200.0, "J2000"},
    {2023, 172, 43200.0, "June solstice, noon"},
    {2024, 355, 73800.0, "December, evening"},
    {1901, 1, 0.0, "first served year"},
    {2100, 365, 86343.75, "last served day, before midnight"},
    {2000, 80, 21600.0, "March equinox, morning"},
    {1972, 229, 56250.0, "day key -9999"},
};

// Ground points: poles, the date line, and the neighbourhood of each
// instant's subsolar point (zeniths near the 0.05 threshold, azimuths near
// 0 and 360 just south of it and near 180 just north), rings about it (see
// below), then random points.
std::vector<std::pair<double, double>> ground_points(const double sun[3], std::uint32_t seed)
{
    std::vector<std::pair<double, double>> pts = {
        {0, 90},    {0, -90},    {123.4, 90}, {180, 0},   {-180, 0},  {179.999, 45},
        {-179.999, -45}, {0, 0}, {-75, 40},   {90, -89.99}, {0, 89.99}};
    // Where the Sun stands overhead: the point whose up vector is the Sun vector. The arc sine
    // relies on sun having length one.
    const double sub_lat = std::asin(sun[2]) * kDegPerRadShort;
    const double sub_lon = std::atan2(sun[1], sun[0]) * kDegPerRadShort;
    // Due north or south of the subsolar point the zenith is very nearly |dlat|, so -0.049 and
    // -0.051 fall on either side of the 0.05 threshold. The small dlon values then swing the
    // azimuth across the step between 0 and 360.
    for (double dlat : {0.0, -0.01, -0.049, -0.051, -1.0, -30.0, 0.02, 1.0, 30.0}) {
        for (double dlon : {0.0, 1e-7, -1e-7, 1e-4, -1e-4}) {
            pts.push_back({sub_lon + dlon, sub_lat + dlat});
        }
    }
    // Rings about the subsolar point: zeniths either side of 45 and 135 degrees and at the
    // horizon, the Sun seen from every side (azimuths either side of 45, 135, 225 and 315),
    // where the angles are taken from one formula or the other.
    const double phi = sub_lat / kDegPerRadShort, lambda = sub_lon / kDegPerRadShort;
    // z is the distance from the subsolar point, and so the Sun's zenith there, and b the bearing
    // from that point. Seven rings of 144 bearings, each taken twice, give 2016 points. The 1e-6
    // step sets a second point just beside each bearing.
    for (double z : {44.999, 45.0, 45.001, 90.0, 134.999, 135.0, 135.001}) {
        for (double b = 0.0; b < 360.0; b += 2.5) {
            for (double db : {0.0, 1e-6}) {
                const double zr = z / kDegPerRadShort, br = (b + db) / kDegPerRadShort;
                // The usual formulas on a sphere for the end point of a great circle of length zr
                // starting at bearing br.
                const double lat2 = std::asin(std::sin(phi) * std::cos(zr) +
                                              std::cos(phi) * std::sin(zr) * std::cos(br));
                const double lon2 =
                    lambda + std::atan2(std::sin(br) * std::sin(zr) * std::cos(phi),
                                        std::cos(zr) - std::sin(phi) * std::sin(lat2));
                double lon_deg = lon2 * kDegPerRadShort;
                // lambda plus the arc tangent can leave the range of longitudes: 170 + 30 gives
                // 200, which becomes -160.
                if (lon_deg > 180.0) lon_deg -= 360.0;
                if (lon_deg < -180.0) lon_deg += 360.0;
                pts.push_back({lon_deg, lat2 * kDegPerRadShort});
            }
        }
    }
    // A fixed seed per instant, so that a failure can be repeated with the same points.
    Uniform uniform(seed);
    for (int k = 0; k < 300; ++k) {
        // The arc sine of a uniform value spreads the points evenly over the sphere; a uniform
        // latitude would crowd them at the poles.
        pts.push_back({uniform(-180.0, 180.0), std::asin(uniform(-1.0, 1.0)) * kDegPerRad});
    }
    return pts;
}

// For each instant, checks first the Sun vector, then the angles at every ground point against the
// double reference, and last the gap to the float routine sunangs_r. The Sun comes first because
// an error there would show in every angle after it.
TEST(FastSunAngles, WithinTheToleranceOfTheDoubleReference)
{
    double worst_zenith = 0.0, worst_azimuth = 0.0;
    double exact_zenith = 0.0, exact_azimuth = 0.0;
    for (const Instant &ins : kInstants) {
        SCOPED_TRACE(ins.what);
        double sun[3];
        reference_sun(ins.year, ins.day, ins.seconds, sun);

        // The Sun vector itself.
        double fast_sun[3];
        // The last field is the step from one point's instant to the next: 0 uses this single
        // instant for all points, 1 reads one per point.
        const Instants one = {&ins.year, &ins.day, &ins.seconds, 0};
        geonav::fast::fast_sun_vectors(one, 1, fast_sun);
        for (int j = 0; j < 3; ++j) {
            // 1e-13 of a unit vector is about 6e-12 degree, far below kAngleTolerance, so the Sun
            // vector takes up practically none of the angles' allowance.
            EXPECT_NEAR(fast_sun[j], sun[j], 1e-13) << "component " << j;
        }

        const auto pts = ground_points(sun, static_cast<std::uint32_t>(ins.day));
        std::vector<double> lon, lat;
        for (const auto &p : pts) {
            lon.push_back(p.first);
            lat.push_back(p.second);
        }
        const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(pts.size());
        std::vector<double> zen(n), azi(n);
        geonav::fast::fast_sun_angles(one, lon.data(), lat.data(), n, zen.data(), azi.data());
        // As stored: the same zeniths, and the azimuths but a full turn.
        std::vector<double> stored_zen(n), stored_azi(n);
        geonav::fast::fast_stored_sun_angles(one, lon.data(), lat.data(), n, stored_zen.data(),
                                             stored_azi.data());
        EXPECT_TRUE(same_bits(stored_zen.data(), zen.data(), static_cast<int>(n)));
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            // The plain call may return exactly 360, the stored form writes 0 for it; every other
            // azimuth must agree to the bit.
            EXPECT_TRUE(same_bits(stored_azi[i], azi[i] == 360.0 ? 0.0 : azi[i])) << i;
        }

        for (std::ptrdiff_t i = 0; i < n; ++i) {
            double rz, ra;
            reference_sun_angles(sun, lon[i], lat[i], rz, ra);
            SCOPED_TRACE(testing::Message() << "lon " << lon[i] << " lat " << lat[i]);
            EXPECT_TRUE(close(zen[i], rz, kAngleTolerance)) << "zenith";
            // 0 to 360: a tiny negative azimuth plus 360 rounds to 360, as
            // in the exact routine.
            EXPECT_GE(azi[i], 0.0);
            EXPECT_LE(azi[i], 360.0);
            // At the threshold itself either side may hold.
            if (std::fabs(rz - 0.05) > 1e-9) {
                // The azimuth jumps from 0 to a true direction where the zenith passes 0.05, so a
                // last-digit difference in the zenith may change it entirely. Points within 1e-9
                // degree of the threshold are left out for that reason.
                EXPECT_TRUE(close_azimuth(azi[i], ra, kAngleTolerance)) << "azimuth";
                worst_azimuth = std::fmax(worst_azimuth, std::fabs(azimuth_difference(azi[i], ra)));
            }
            // fmax passes over a NaN argument, so a NaN result would not show in this maximum; the
            // checks above are what catch it.
            worst_zenith = std::fmax(worst_zenith, std::fabs(zen[i] - rz));

            // Against the exact routine (float arithmetic), where its inputs
            // are exactly those of the fast call.
            const float lonf = static_cast<float>(lon[i]), latf = static_cast<float>(lat[i]);
            // Keeps the points that survive a round trip through float, such as (-75, 40) but not
            // 179.999. For the others the gap would include the rounding of the coordinates
            // themselves.
            if (static_cast<double>(lonf) == lon[i] && static_cast<double>(latf) == lat[i]) {
                geonav_nutation cache = GEONAV_NUTATION_INIT;
                float ez, ea;
                sunangs_r(&cache, ins.year, ins.day, static_cast<float>(ins.seconds / 3600.0),
                          lonf, latf, &ez, &ea);
                exact_zenith = std::fmax(exact_zenith, std::fabs(zen[i] - ez));
                // The same error across the line of sight turns the azimuth by 1 / sin(zenith) as
                // much, about 57 times at 1 degree and more below, so smaller zeniths would swamp
                // the figure.
                if (ez > 1.0f) {
                    exact_azimuth =
                        std::fmax(exact_azimuth, std::fabs(azimuth_difference(azi[i], ea)));
                }
            }
        }
    }
    std::printf("fast_sun_angles - reference, largest: zenith %.3g deg, azimuth %.3g deg\n",
                worst_zenith, worst_azimuth);
    std::printf("fast_sun_angles - sunangs_r (float), largest: zenith %.3g deg, azimuth "
                "%.3g deg (zenith above 1 deg)\n",
                exact_zenith, exact_azimuth);
    // to_string keeps six decimals, so a gap of 1e-5 degree is recorded as 0.000010.
    RecordProperty("largest_zenith_from_exact_deg", std::to_string(exact_zenith));
    RecordProperty("largest_azimuth_from_exact_deg", std::to_string(exact_azimuth));
    // The exact routine rounds its vectors to float: about 1e-5 degree.
    EXPECT_LT(exact_zenith, 1e-3);
    EXPECT_LT(exact_azimuth, 1e-3);
}

// Non-finite coordinates and instants give NaN, and the zenith a NaN azimuth
// of 0, as the exact routine does; they do not disturb the other lanes.
TEST(FastSunAngles, NonFiniteInputsStayInTheirLanes)
{
    const int year = 2023, day = 172;
    const double seconds = 43200.0;
    // Points 0 and 4 are the same finite place on either side of the three bad ones. Any effect of
    // a neighbour shows as a difference between them, and five points leave a remainder for
    // vectors of two or four doubles.
    const double lon[5] = {10.0, kNaN, 10.0, std::numeric_limits<double>::infinity(), 10.0};
    const double lat[5] = {20.0, 20.0, kNaN, 20.0, 20.0};
    double zen[5], azi[5];
    geonav::fast::fast_sun_angles({&year, &day, &seconds, 0}, lon, lat, 5, zen, azi);
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(std::isnan(zen[i])) << i;
        EXPECT_EQ(azi[i], 0.0) << i;
    }
    EXPECT_TRUE(same_bits(zen[0], zen[4]));
    EXPECT_TRUE(same_bits(azi[0], azi[4]));
    EXPECT_FALSE(std::isnan(zen[0]));

    // As stored, no direction without a zenith: NaN, and the other lanes as they were.
    double stored_zen[5], stored_azi[5];
    geonav::fast::fast_stored_sun_angles({&year, &day, &seconds, 0}, lon, lat, 5, stored_zen,
                                         stored_azi);
    // The stored NaN is held to one exact bit pattern, where the plain call is only asked for some
    // NaN.
    const double quiet = __builtin_nan("");
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(same_bits(stored_zen[i], quiet)) << i;
        EXPECT_TRUE(same_bits(stored_azi[i], quiet)) << i;
    }
    for (int i : {0, 4}) {
        EXPECT_TRUE(same_bits(stored_zen[i], zen[i])) << i;
        EXPECT_TRUE(same_bits(stored_azi[i], azi[i])) << i;
    }

    // Only point 0 is computed, and its coordinates are finite, so the NaN can come only from the
    // instant.
    const double bad_seconds = kNaN;
    geonav::fast::fast_sun_angles({&year, &day, &bad_seconds, 0}, lon, lat, 1, zen, azi);
    EXPECT_TRUE(std::isnan(zen[0]));
    geonav::fast::fast_stored_sun_angles({&year, &day, &bad_seconds, 0}, lon, lat, 1, zen, azi);
    EXPECT_TRUE(same_bits(zen[0], quiet) && same_bits(azi[0], quiet));
}

// One instant for all points, the same instant repeated per point, per-point
// instants, any split into calls and any vector extension: the same bits.
TEST(FastSunAngles, SameBitsForAnyLayoutLengthAndExtension)
{
    const int n = 103;  // not a multiple of any vector width
    Uniform uniform(7);
    std::vector<double> lon(n), lat(n), sec(n);
    std::vector<int> year(n), day(n);
    for (int i = 0; i < n; ++i) {
        lon[i] = uniform(-180.0, 180.0);
        lat[i] = uniform(-90.0, 90.0);
        // Runs of equal instants of several lengths, then distinct ones.
        const int run = i < 40 ? i / 7 : i;
        year[i] = 2020 + run % 3;
        day[i] = 1 + (run * 37) % 365;
        sec[i] = 1000.0 * run + 0.25;
    }

    // Point by point, each alone: the baseline every other way must match.
    std::vector<double> zen1(n), azi1(n);
    // With one point per call no result can depend on a neighbour or on its place in a vector.
    for (int i = 0; i < n; ++i) {
        geonav::fast::fast_sun_angles({&year[i], &day[i], &sec[i], 0}, &lon[i], &lat[i], 1,
                                      &zen1[i], &azi1[i], Isa::sse2);
    }

    for (Isa isa : supported_isas()) {
        SCOPED_TRACE(geonav::fast::isa_name(isa));
        std::vector<double> zen(n), azi(n);
        geonav::fast::fast_sun_angles({year.data(), day.data(), sec.data(), 1}, lon.data(),
                                      lat.data(), n, zen.data(), azi.data(), isa);
        EXPECT_TRUE(same_bits(zen.data(), zen1.data(), n)) << "per-point instants, zenith";
        EXPECT_TRUE(same_bits(azi.data(), azi1.data(), n)) << "per-point instants, azimuth";

        // In uneven pieces.
        for (int first = 0, len = 1; first < n; first += len, len = len * 2 + 1) {
            // The lengths are 1, 3, 7, 15, 31 and the remaining 46, so pieces begin at odd and
            // even offsets and end in remainders of many sizes.
            const int m = std::min(len, n - first);
            geonav::fast::fast_sun_angles({&year[first], &day[first], &sec[first], 1},
                                          &lon[first], &lat[first], m, &zen[first], &azi[first],
                                          isa);
        }
        EXPECT_TRUE(same_bits(zen.data(), zen1.data(), n)) << "in pieces";

        // One instant for all, against the same instant given per point.
        std::vector<int> y0(n, year[50]), d0(n, day[50]);
        std::vector<double> s0(n, sec[50]), zen_a(n), azi_a(n), zen_b(n), azi_b(n);
        geonav::fast::fast_sun_angles({&year[50], &day[50], &sec[50], 0}, lon.data(), lat.data(),
                                      n, zen_a.data(), azi_a.data(), isa);
        geonav::fast::fast_sun_angles({y0.data(), d0.data(), s0.data(), 1}, lon.data(),
                                      lat.data(), n, zen_b.data(), azi_b.data(), isa);
        EXPECT_TRUE(same_bits(zen_a.data(), zen_b.data(), n)) << "one instant vs repeated";
        EXPECT_TRUE(same_bits(azi_a.data(), azi_b.data(), n)) << "one instant vs repeated";
        // Point 50 has its own instant in both layouts, so it must also match the baseline
        // computed alone.
        EXPECT_TRUE(same_bits(zen_a[50], zen1[50]));

        // Three components per instant, stored one vector after another.
        std::vector<double> sun_a(3 * n), sun_b(3 * n);
        geonav::fast::fast_sun_vectors({year.data(), day.data(), sec.data(), 1}, n, sun_a.data(),
                                       isa);
        geonav::fast::fast_sun_vectors({year.data(), day.data(), sec.data(), 1}, n, sun_b.data(),
                                       Isa::sse2);
        EXPECT_TRUE(same_bits(sun_a.data(), sun_b.data(), 3 * n)) << "sun vectors";
    }
}

// ===========================================================================
// Geolocation of a scan line
// ===========================================================================

struct LineCase {
    // Earth-fixed position in km and velocity in km/s, and the attitude angles in degrees in the
    // order of reference_locate's att.
    double pos[3], vel[3], angles[3];
    const char *what;
};

// Geodetic-ish states at about 705 km: over the equator, the date line, both
// poles' neighbourhoods, exactly over a pole, at high attitude angles, and
// inside the Earth.
const LineCase kLines[] = {
    {{7083.137, 0, 0}, {0, 1.0, 7.4}, {0, 0, 0}, "equator, northbound"},
    {{-7083.137, 1e-3, 0}, {0, -1.0, -7.4}, {0.3, -0.2, 0.1}, "date line"},
    {{-7083.0, -0.5, 1.0}, {0.1, 7.4, 0.2}, {0, 0, 0}, "date line, eastbound"},
    {{300.0, 200.0, 7070.0}, {7.4, 0.5, -0.3}, {0.5, 0.5, -1.0}, "near the north pole"},
    {{-150.0, 90.0, -7075.0}, {-7.4, 0.1, 0.2}, {-1.0, 2.0, 0.5}, "near the south pole"},
    {{0, 0, 7070.0}, {7.4, 0, 0}, {0, 0, 0}, "over the north pole"},
    {{4000.0, -4200.0, 4000.0}, {-3.0, 2.0, 6.0}, {10.0, -20.0, 30.0}, "large attitude"},
    {{3000.0, 3000.0, 1000.0}, {1.0, -1.0, 7.0}, {0, 0, 0}, "inside the Earth"},
};

// Views: nadir, a scan across the swath, the limb (just inside and outside
// the tangent), along track, away from the Earth, zero and NaN, and random.
std::vector<double> scan_views()
{
    // A flat list with three values per view; the callers take its size divided by 3 as the number
    // of samples, 175 in all.
    std::vector<double> v;
    auto add = [&v](double x, double y, double z) {
        v.push_back(x);
        v.push_back(y);
        v.push_back(z);
    };
    add(0, 0, 1);
    // Steps of two degrees from -54 to 54, in the sensor's x-z plane.
    for (int k = -27; k <= 27; ++k) {
        const double a = k * 2.0 * kRadPerDeg;
        add(std::sin(a), 0, std::cos(a));
    }
    // The limb from 705 km is at about 64.2 degrees off nadir.
    for (double a : {63.0, 64.0, 64.1, 64.2, 64.3, 65.0, 90.0}) {
        add(std::sin(a * kRadPerDeg), 0, std::cos(a * kRadPerDeg));
        add(0, -std::sin(a * kRadPerDeg), std::cos(a * kRadPerDeg));
    }
    add(0, 1, 0);
    add(0, 0, -1);
    add(1e-6, 0, 1);  // sensor zenith below 0.02: azimuth 0
    add(0, 0, 0);
    add(kNaN, 0, 1);
    Uniform uniform(11);
    for (int k = 0; k < 100; ++k) {
        // Not normalised, so the random views also test that only the direction counts. z stays at
        // 0.3 or more, so each of them has a downward part in the sensor frame.
        add(uniform(-1.0, 1.0), uniform(-1.0, 1.0), uniform(0.3, 1.0));
    }
    return v;
}

// One array per output of a line. The mask starts at 7, a value the kernel does not write, so an
// entry left untouched can be told from a hit (0) or a miss (1).
struct LineResults {
    std::vector<double> lon, lat, solz, sola, senz, sena;
    std::vector<unsigned char> miss;
    explicit LineResults(std::size_t n)
        : lon(n), lat(n), solz(n), sola(n), senz(n), sena(n), miss(n, 7)
    {
    }
    // Pointers into the vectors starting at sample first, which lets a test fill a line piece by
    // piece. first must be below the size, and the pointers hold only while this object lives.
    LocateOutputs<double> outputs(std::size_t first = 0)
    {
        return {&lon[first], &lat[first], &solz[first], &sola[first],
                &senz[first], &sena[first], &miss[first]};
    }
};

// Runs each line through the kernel as a whole and compares it sample by sample with
// reference_locate. The float routine gets the same line, and the gap to it is held to a looser
// limit.
TEST(FastLocateLine, WithinTheToleranceOfTheDoubleReference)
{
    // Not quite of length one, which does no harm: the solar angles depend only on ratios of its
    // components.
    const double sun[3] = {0.6, -0.3, 0.74};
    const std::vector<double> views = scan_views();
    const std::size_t n = views.size() / 3;
    double worst_ground = 0.0, worst_angle = 0.0;
    double exact_ground = 0.0, exact_angle = 0.0;
    for (const LineCase &line : kLines) {
        SCOPED_TRACE(line.what);
        LineResults r(n);
        geonav::fast::fast_locate_line(sun, line.pos, line.vel, line.angles, views.data(),
                                       static_cast<std::ptrdiff_t>(n), r.outputs());

        // The exact routine, on float copies of the same inputs.
        float sunf[3], posf[3], velf[3], attf[3];
        for (int j = 0; j < 3; ++j) {
            sunf[j] = static_cast<float>(sun[j]);
            posf[j] = static_cast<float>(line.pos[j]);
            velf[j] = static_cast<float>(line.vel[j]);
            attf[j] = static_cast<float>(line.angles[j]);
        }
        // Flat triples again, passed below as rows of three floats. The outputs e[0] to e[5] are
        // longitude, latitude, solar zenith, solar azimuth, sensor zenith and sensor azimuth.
        std::vector<float> viewf(views.begin(), views.end());
        std::vector<float> e[6];
        for (auto &o : e) o.resize(n);
        nav_geolocate_line(sunf, posf, velf, attf,
                           reinterpret_cast<const float(*)[3]>(viewf.data()),
                           static_cast<int>(n), e[0].data(), e[1].data(), e[2].data(),
                           e[3].data(), e[4].data(), e[5].data());

        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "view " << views[3 * i] << ", "
                                            << views[3 * i + 1] << ", " << views[3 * i + 2]);
            const Located ref = reference_locate(sun, line.pos, line.vel, line.angles,
                                                 &views[3 * i]);
            // The mask must be exactly 0 or 1; the initial 7 would fail.
            EXPECT_EQ(r.miss[i], ref.miss ? 1 : 0);
            // On a miss the reference is NaN, so this and the next five checks require NaN from
            // the kernel too.
            EXPECT_TRUE(close(r.lat[i], ref.lat, kGroundTolerance)) << "lat";
            EXPECT_TRUE(close_azimuth(r.lon[i], ref.lon, kGroundTolerance)) << "lon";
            EXPECT_TRUE(close(r.solz[i], ref.solz, kAngleTolerance)) << "solar zenith";
            EXPECT_TRUE(close_azimuth(r.sola[i], ref.sola, kAngleTolerance)) << "solar azimuth";
            EXPECT_TRUE(close(r.senz[i], ref.senz, kAngleTolerance)) << "sensor zenith";
            EXPECT_TRUE(close_azimuth(r.sena[i], ref.sena, kAngleTolerance)) << "sensor azimuth";
            if (ref.miss) {
                continue;
            }
            EXPECT_GE(r.lon[i], -180.0);
            EXPECT_LE(r.lon[i], 180.0);
            worst_ground = std::fmax(worst_ground, std::fabs(r.lat[i] - ref.lat));
            worst_ground = std::fmax(worst_ground, std::fabs(azimuth_difference(r.lon[i], ref.lon)));
            // Over a pole a sample can be a hit with NaN zeniths; there is no difference to record
            // for it.
            if (!std::isnan(ref.solz)) {
                worst_angle = std::fmax(worst_angle, std::fabs(r.solz[i] - ref.solz));
                worst_angle = std::fmax(worst_angle, std::fabs(r.senz[i] - ref.senz));
            }
            // Beside the exact routine, away from the limb (where a float
            // view moves the ground point by kilometres) and the azimuths'
            // singular zeniths.
            if (ref.senz < 60.0 && ref.senz > 1.0 && !std::isnan(ref.solz)) {
                exact_ground = std::fmax(exact_ground, std::fabs(r.lat[i] - e[1][i]));
                exact_ground = std::fmax(exact_ground,
                                         std::fabs(azimuth_difference(r.lon[i], e[0][i])));
                for (int k = 2; k < 6; ++k) {
                    const double fast_value = k == 2 ? r.solz[i]
                                              : k == 3 ? r.sola[i]
                                              : k == 4 ? r.senz[i]
                                                       : r.sena[i];
                    // Serves zeniths as well as azimuths, since for small gaps a difference around
                    // the circle equals the plain one.
                    exact_angle = std::fmax(exact_angle,
                                            std::fabs(azimuth_difference(fast_value, e[k][i])));
                }
            }
        }
    }
    std::printf("fast_locate_line - reference, largest: ground %.3g deg, zeniths %.3g deg\n",
                worst_ground, worst_angle);
    std::printf("fast_locate_line - nav_geolocate_line (float), largest: ground %.3g deg, "
                "angles %.3g deg (sensor zenith 1 to 60 deg)\n",
                exact_ground, exact_angle);
    RecordProperty("largest_ground_from_exact_deg", std::to_string(exact_ground));
    RecordProperty("largest_angle_from_exact_deg", std::to_string(exact_angle));
    // Much wider than the tolerances against the reference, because the float routine works from
    // rounded inputs: 1e-3 degree is about 110 m on the ground.
    EXPECT_LT(exact_ground, 1e-3);
    EXPECT_LT(exact_angle, 1e-2);
}

// Misses are NaN in every output with the mask set; the sensor azimuth is 0
// below its threshold; a position inside the Earth misses everywhere.
TEST(FastLocateLine, MissesAndThresholds)
{
    const double sun[3] = {1, 0, 0};
    // On the x axis moving towards +y with no attitude, the sensor's z axis points straight down,
    // its x axis east and its y axis south, so the expected values below can be worked out by
    // hand.
    const double pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0}, att[3] = {0, 0, 0};
    struct Case {
        double view[3];
        bool miss;
        const char *what;
    };
    // With the y axis level, the view (0, 1, 0) has a zero linear term and a negative
    // discriminant, so it misses. The squares of 1e-160 are still nonzero as subnormal numbers, so
    // the short view keeps its direction and hits.
    const Case cases[] = {
        {{0, 0, 1}, false, "nadir"},
        {{0, 1, 0}, true, "parallel to the horizon"},
        {{0, 0, -1}, true, "away from the Earth"},
        {{0, 0, 0}, true, "zero view"},
        {{0, 1e-200, 1e-200}, true, "tiny view (its coefficients underflow)"},
        {{1e-160, 0, 1e-160}, false, "short view"},
        {{kNaN, 0, 1}, true, "NaN view"},
        {{0.00001, 0, 1}, false, "sensor zenith below 0.02"},
        {{0.5, 0, 0.8660254}, false, "sensor x axis east"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LineResults r(1);
        geonav::fast::fast_locate_line(sun, pos, vel, att, c.view, 1, r.outputs());
        EXPECT_EQ(r.miss[0], c.miss ? 1 : 0);
        for (double v : {r.lon[0], r.lat[0], r.solz[0], r.sola[0], r.senz[0], r.sena[0]}) {
            // Tied to the mask in both directions: a miss must be NaN in all six outputs, the
            // sensor azimuth included, and a hit in none.
            EXPECT_EQ(std::isnan(v), c.miss) << v;
        }
    }
    LineResults r(2);
    const double views[6] = {0.00001, 0, 1, 0.5, 0, 0.8660254};
    geonav::fast::fast_locate_line(sun, pos, vel, att, views, 2, r.outputs());
    EXPECT_EQ(r.sena[0], 0.0);
    // The second view is 30 degrees off nadir. From 7000 km the angle at the ground is asin(7000 *
    // 0.5 / 6378.137), about 33.281 degrees, and less the 30 this leaves 3.281 degrees of
    // longitude.
    EXPECT_NEAR(r.lon[1], 3.281271, 1e-6);
    // The ground point lies east of the satellite, so from there the sensor is due west, which the
    // range of -180 to 180 writes as -90.
    EXPECT_NEAR(r.sena[1], -90.0, 1e-9);

    // 3000^2 + 3000^2 + g * 1000^2 is about 1.9e7, below 4.07e7, so the constant term of the
    // quadratic is negative. Both views were hits from outside, and r still holds those results
    // when this call overwrites them.
    const double inside[3] = {3000, 3000, 1000};
    geonav::fast::fast_locate_line(sun, inside, vel, att, views, 2, r.outputs());
    EXPECT_EQ(r.miss[0], 1);
    EXPECT_EQ(r.miss[1], 1);
    EXPECT_TRUE(std::isnan(r.lat[1]));
}

// Any vector extension, any split of the line, and the float outputs (the
// double results rounded once): the same bits.  Also: no samples, nothing
// written; a null miss mask is accepted.
TEST(FastLocateLine, SameBitsForAnyLengthAndExtension)
{
    const double sun[3] = {0.2, 0.9, -0.1};
    const LineCase &line = kLines[0];
    const std::vector<double> views = scan_views();
    const std::size_t n = views.size() / 3;

    LineResults one_by_one(n);
    // The baseline: each sample in a call of its own with sse2, written to its own place through
    // outputs(i).
    for (std::size_t i = 0; i < n; ++i) {
        geonav::fast::fast_locate_line(sun, line.pos, line.vel, line.angles, &views[3 * i], 1,
                                       one_by_one.outputs(i), Isa::sse2);
    }
    for (Isa isa : supported_isas()) {
        SCOPED_TRACE(geonav::fast::isa_name(isa));
        LineResults whole(n), pieces(n);
        geonav::fast::fast_locate_line(sun, line.pos, line.vel, line.angles, views.data(),
                                       static_cast<std::ptrdiff_t>(n), whole.outputs(), isa);
        for (std::size_t first = 0, len = 1; first < n; first += len, len = len * 2 + 1) {
            // Pieces of 1, 3, 7, 15, 31, 63 and the last 55 samples, so the samples fall at other
            // places in a vector than in the whole line.
            const std::size_t m = std::min(len, n - first);
            geonav::fast::fast_locate_line(sun, line.pos, line.vel, line.angles,
                                           &views[3 * first], static_cast<std::ptrdiff_t>(m),
                                           pieces.outputs(first), isa);
        }
        const int count = static_cast<int>(n);
        for (const LineResults *r : {&whole, &pieces}) {
            EXPECT_TRUE(same_bits(r->lon.data(), one_by_one.lon.data(), count)) << "lon";
            EXPECT_TRUE(same_bits(r->lat.data(), one_by_one.lat.data(), count)) << "lat";
            EXPECT_TRUE(same_bits(r->solz.data(), one_by_one.solz.data(), count));
            EXPECT_TRUE(same_bits(r->sola.data(), one_by_one.sola.data(), count));
            EXPECT_TRUE(same_bits(r->senz.data(), one_by_one.senz.data(), count));
            EXPECT_TRUE(same_bits(r->sena.data(), one_by_one.sena.data(), count));
            EXPECT_EQ(r->miss, one_by_one.miss);
        }

        std::vector<float> f[6];
        for (auto &o : f) o.resize(n);
        // The last pointer is the miss mask, left null here. The order of the others must match d
        // below, since the two are compared index by index.
        const LocateOutputs<float> fo = {f[0].data(), f[1].data(), f[2].data(), f[3].data(),
                                         f[4].data(), f[5].data(), nullptr};
        geonav::fast::fast_locate_line(sun, line.pos, line.vel, line.angles, views.data(),
                                       static_cast<std::ptrdiff_t>(n), fo, isa);
        const std::vector<double> *d[6] = {&whole.lon, &whole.lat, &whole.solz,
                                           &whole.sola, &whole.senz, &whole.sena};
        for (int k = 0; k < 6; ++k) {
            for (std::size_t i = 0; i < n; ++i) {
                // Compared by bits, so a miss must also give the same NaN as a cast of the double
                // NaN.
                EXPECT_TRUE(same_bits(f[k][i], static_cast<float>((*d[k])[i])))
                    << "output " << k << " sample " << i;
            }
        }
    }

    // Holds known values, -7 in the longitude and 7 in the mask, to show that nothing was written.
    LineResults untouched(1);
    untouched.lon[0] = -7.0;
    for (std::ptrdiff_t count : {0, -1}) {
        // The views are null, so a call that read a sample for a count of 0 or -1 would fault. The
        // solar call goes further and has null for every pointer.
        geonav::fast::fast_locate_line(sun, line.pos, line.vel, line.angles, nullptr, count,
                                       untouched.outputs());
        geonav::fast::fast_sun_angles({nullptr, nullptr, nullptr, 0}, nullptr, nullptr, count,
                                      nullptr, nullptr);
    }
    EXPECT_EQ(untouched.lon[0], -7.0);
    EXPECT_EQ(untouched.miss[0], 7);
}

// An extension the CPU lacks is refused, not run.
TEST(FastKernels, RefusesAnExtensionTheCpuLacks)
{
    // The other tests pass Isa::sse2 for their baselines without asking first, so it has to be
    // present.
    EXPECT_TRUE(geonav::fast::isa_supported(Isa::sse2));
    EXPECT_TRUE(geonav::fast::isa_supported(geonav::fast::selected_isa()));
    const int year = 2000, day = 1;
    const double seconds = 0.0, lon = 0.0, lat = 0.0;
    // Goes through the unfiltered list, unlike the other tests, because the extensions that are
    // lacking are the point here. On a CPU that has all three only the first branch runs.
    for (Isa isa : kAllIsas) {
        double zen = -1.0, azi = -1.0;
        if (geonav::fast::isa_supported(isa)) {
            EXPECT_NO_THROW(geonav::fast::fast_sun_angles({&year, &day, &seconds, 0}, &lon, &lat,
                                                          1, &zen, &azi, isa));
        } else {
            EXPECT_THROW(geonav::fast::fast_sun_angles({&year, &day, &seconds, 0}, &lon, &lat,
                                                       1, &zen, &azi, isa),
                         std::invalid_argument);
            // The zenith keeps its starting value, so the refusal comes before any output is
            // written.
            EXPECT_EQ(zen, -1.0);
        }
    }
}

}  // namespace
