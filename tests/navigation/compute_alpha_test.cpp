// Line-of-sight rotation angle: compute_alpha.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

constexpr double kRadPerDeg = 3.141592653589793 / 180.0;

using V3 = std::array<double, 3>;

V3 cross(const V3 &a, const V3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const V3 &a, const V3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Difference of two angles, degrees, folded into -180..180.
double angle_difference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// The angle from its geometric meaning: build the local frame and the line
// of sight as vectors, project the vertical and m = -reference on the plane
// normal to the line of sight, and take the signed angle between them about
// the line of sight.  The result is 90 minus that angle.
double alpha_from_geometry(double lon, double lat, double zenith, double azimuth, const V3 &ref)
{
    const double l = lon * kRadPerDeg, p = lat * kRadPerDeg;
    const double z = zenith * kRadPerDeg, a = azimuth * kRadPerDeg;
    const V3 up = {std::cos(p) * std::cos(l), std::cos(p) * std::sin(l), std::sin(p)};
    const V3 pole = {0, 0, 1};
    V3 east = cross(pole, up);
    const double east_len = std::sqrt(dot(east, east));
    for (double &e : east) e /= east_len;
    const V3 north = cross(up, east);
    V3 los;
    for (int k = 0; k < 3; ++k) {
        los[k] =
            std::cos(z) * up[k] + std::sin(z) * (std::sin(a) * east[k] + std::cos(a) * north[k]);
    }
    const V3 m = {-ref[0], -ref[1], -ref[2]};
    V3 up_proj, m_proj;
    for (int k = 0; k < 3; ++k) {
        up_proj[k] = up[k] - dot(up, los) * los[k];
        m_proj[k] = m[k] - dot(m, los) * los[k];
    }
    const double beta =
        std::atan2(dot(cross(up_proj, m_proj), los), dot(up_proj, m_proj)) / kRadPerDeg;
    return 90.0 - beta;
}

struct AlphaCase {
    float lon, lat, zenith, azimuth;
    double low, high;  // the result lies in [low, high]
};

}  // namespace

TEST(ComputeAlpha, KnownAnglesAtTheEquator)
{
    // Ground point at longitude 0, latitude 0, reference toward the north
    // pole, zenith 30.
    // clang-format off
    const AlphaCase cases[] = {
        // Line of sight in the meridian plane: the planes coincide.
        {0, 0, 30, 0, 90, 90},
        // Looking east: the planes are at right angles.  57.29577951 is a
        // little below 180/pi, so the result is 6.5e-10 rather than 0.
        {0, 0, 30, 90, 6.0e-10, 7.0e-10},
        // Looking south and west: the result is not wrapped into -180..180.
        {0, 0, 30, 180, 270, 270},
        {0, 0, 30, 270, 180 - 1e-5, 180 + 1e-5},
    };
    // clang-format on
    std::vector<float> lon, lat, zen, az;
    for (const auto &c : cases) {
        lon.push_back(c.lon);
        lat.push_back(c.lat);
        zen.push_back(c.zenith);
        az.push_back(c.azimuth);
    }
    const double reference[3] = {0, 0, 1};
    std::vector<float> alpha(lon.size(), -999.0f);
    compute_alpha(lon.data(), lat.data(), zen.data(), az.data(), reference,
                  static_cast<int>(lon.size()), alpha.data());
    for (size_t i = 0; i < lon.size(); ++i) {
        EXPECT_GE(alpha[i], cases[i].low) << "azimuth " << cases[i].azimuth;
        EXPECT_LE(alpha[i], cases[i].high) << "azimuth " << cases[i].azimuth;
    }
}

TEST(ComputeAlpha, NoSamplesReadsAndWritesNothing)
{
    const double reference[3] = {0, 0, 1};
    for (const double *ref : {reference, static_cast<const double *>(nullptr)}) {
        for (int n : {0, -1, -1000}) {
            float alpha[2] = {-999.0f, -999.0f};
            // Null sample arrays (and a null reference): any read would crash.
            compute_alpha(nullptr, nullptr, nullptr, nullptr, ref, n, alpha);
            EXPECT_EQ(alpha[0], -999.0f) << "n = " << n;
            EXPECT_EQ(alpha[1], -999.0f) << "n = " << n;
        }
    }
    // Nothing is written either: a null output is accepted too.
    compute_alpha(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

TEST(ComputeAlpha, WritesExactlyNSamples)
{
    const float lon[3] = {0, 0, 0}, lat[3] = {0, 0, 0}, zen[3] = {30, 30, 30}, az[3] = {0, 0, 0};
    const double reference[3] = {0, 0, 1};
    float alpha[3] = {-999.0f, -999.0f, -999.0f};
    compute_alpha(lon, lat, zen, az, reference, 2, alpha);
    EXPECT_EQ(alpha[0], 90.0f);
    EXPECT_EQ(alpha[1], 90.0f);
    EXPECT_EQ(alpha[2], -999.0f);
}

// Over a spread of ground points, viewing directions and references the
// result matches the angle built from its geometric meaning; reversing the
// reference turns it by 180 degrees and scaling the reference changes
// nothing.
TEST(ComputeAlpha, MatchesTheGeometricAngleEverywhere)
{
    const float lons[] = {-150, -20, 0, 75, 179};
    // No line of sight here points along a reference, where the angle has no
    // meaning (latitude 35 looking north at zenith 55 would see the pole).
    const float lats[] = {-70, -10, 0, 30, 80};
    const float zeniths[] = {5, 30, 55};
    const float azimuths[] = {0, 40, 135, 200, 315};
    const V3 references[] = {{0, 0, 1}, {0.3, -0.8, 0.5}, {-1, 2, -0.25}};

    std::vector<float> lon, lat, zen, az;
    for (float l : lons)
        for (float p : lats)
            for (float z : zeniths)
                for (float a : azimuths) {
                    lon.push_back(l);
                    lat.push_back(p);
                    zen.push_back(z);
                    az.push_back(a);
                }
    const int n = static_cast<int>(lon.size());

    for (const auto &ref : references) {
        const double reversed[3] = {-ref[0], -ref[1], -ref[2]};
        const double scaled[3] = {1e3 * ref[0], 1e3 * ref[1], 1e3 * ref[2]};
        std::vector<float> alpha(n), alpha_reversed(n), alpha_scaled(n);
        compute_alpha(lon.data(), lat.data(), zen.data(), az.data(), ref.data(), n, alpha.data());
        compute_alpha(lon.data(), lat.data(), zen.data(), az.data(), reversed, n,
                      alpha_reversed.data());
        compute_alpha(lon.data(), lat.data(), zen.data(), az.data(), scaled, n,
                      alpha_scaled.data());

        for (int i = 0; i < n; ++i) {
            const double expected = alpha_from_geometry(lon[i], lat[i], zen[i], az[i], ref);
            const auto where = [&] {
                return ::testing::Message() << "lon " << lon[i] << " lat " << lat[i] << " zenith "
                                            << zen[i] << " azimuth " << az[i] << " reference ("
                                            << ref[0] << ", " << ref[1] << ", " << ref[2] << ")";
            };
            EXPECT_NEAR(angle_difference(alpha[i], expected), 0.0, 1e-4) << where();
            EXPECT_GE(alpha[i], -90.0f) << where();
            EXPECT_LE(alpha[i], 270.0f) << where();
            EXPECT_NEAR(angle_difference(alpha_reversed[i], alpha[i] + 180.0), 0.0, 1e-4)
                << where();
            EXPECT_NEAR(angle_difference(alpha_scaled[i], alpha[i]), 0.0, 1e-4) << where();
        }
    }
}
