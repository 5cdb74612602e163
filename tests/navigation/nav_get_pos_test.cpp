// The Earth model's constants block, geodetic-to-Earth-fixed positions and
// the unit direction of motion.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

// ---------------------------------------------------------------------------
// cdata_ and gconst_
// ---------------------------------------------------------------------------

// The seven doubles of the block, in storage order.
// clang-format off
const double kGconstValues[7] = {
    3.141592653589793,      // pi
    57.29577951308232,      // degrees per radian
    6378.137,               // equatorial radius, km
    6371.0,                 // mean radius, km
    0.0033528131778969143,  // flattening 1/298.257
    0.993305615000412,      // (1 - f)^2
    7.29211585494e-05,      // Earth rotation rate, rad/s
};
// clang-format on

TEST(Cdata, FillsTheBlockInFortranOrder)
{
    static_assert(sizeof(geonav_gconst) == 7 * sizeof(double),
                  "gconst_ must be seven consecutive doubles, as a COMMON block");
    for (int call = 0; call < 2; ++call) {
        cdata_();
        // Read as a Fortran COMMON of seven REAL*8 sees it.
        double stored[7];
        std::memcpy(stored, &gconst_, sizeof stored);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(stored[i], kGconstValues[i]) << "position " << i + 1 << ", call " << call;
        }
    }
    EXPECT_EQ(gconst_.eq_radius, 6378.137);
    EXPECT_EQ(gconst_.rotation_rate, 7.29211585494e-05);
}

// ---------------------------------------------------------------------------
// nav_get_pos
// ---------------------------------------------------------------------------

// Components expected to vanish come out of the order of 1e-13 km at the
// poles and at 90 or 180 degrees of longitude (cos of a rounded angle).
constexpr float kNearZero = 1e-12f;

struct PosCase {
    float lat, lon, alt;
    float x, y, z;  // 0 here means "within kNearZero of 0"; others are exact
    const char *what;
};

// clang-format off
const PosCase kPosCases[] = {
    {0, 0, 0, 6378.1372f, 0, 0, "equator, prime meridian: the equatorial radius"},
    {90, 0, 0, 0, 0, 6356.7524f, "north pole: the polar radius"},
    {-90, 0, 0, 0, 0, -6356.7524f, "south pole"},
    {0, 180, 700, -7078.1372f, 0, 0, "equator, antimeridian, 700 km up"},
    {45, 90, 10, 0, 4524.6621f, 4494.4194f, "45 N on the 90 E meridian, 10 km up"},
};
// clang-format on

void expect_component(float actual, float expected, const char *axis, const PosCase &c)
{
    if (expected == 0.0f) {
        EXPECT_NEAR(actual, 0.0f, kNearZero) << axis << ": " << c.what;
    } else {
        EXPECT_EQ(actual, expected) << axis << ": " << c.what;
    }
}

TEST(NavGetPos, KnownPoints)
{
    for (const auto &c : kPosCases) {
        float pos[3];
        nav_get_pos(pos, c.lat, c.lon, c.alt);
        expect_component(pos[0], c.x, "x", c);
        expect_component(pos[1], c.y, "y", c);
        expect_component(pos[2], c.z, "z", c);
    }
}

// The textbook form with the prime-vertical radius N = a / sqrt(1 - e^2
// sin^2(lat)): an independent route to the same point.
void prime_vertical_position(double lat_deg, double lon_deg, double alt, double out[3])
{
    const double a = 6378.137;
    const double f = 1.0 / 298.257;
    const double e2 = f * (2.0 - f);
    const double phi = lat_deg * M_PI / 180.0;
    const double lam = lon_deg * M_PI / 180.0;
    const double n = a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    out[0] = (n + alt) * std::cos(phi) * std::cos(lam);
    out[1] = (n + alt) * std::cos(phi) * std::sin(lam);
    out[2] = (n * (1.0 - e2) + alt) * std::sin(phi);
}

struct GeodeticPoint {
    float lat, lon, alt;
};

// clang-format off
const GeodeticPoint kGeodeticPoints[] = {
    {0, 0, 0},          {37.5f, -122.25f, 0.03f}, {-33.9f, 151.2f, 0.1f},
    {64.1f, -21.9f, 0}, {-77.85f, 166.67f, 2.8f}, {89.9f, 45, 0},
    {10, -75, 705},     {-52, 100, 1200},         {71.3f, 179.9f, -0.4f},
};
// clang-format on

TEST(NavGetPos, AgreesWithThePrimeVerticalForm)
{
    // Two float ulps at 8000 km.
    const double tolerance = 1e-3;
    for (const auto &p : kGeodeticPoints) {
        float pos[3];
        nav_get_pos(pos, p.lat, p.lon, p.alt);
        double expected[3];
        prime_vertical_position(p.lat, p.lon, p.alt, expected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pos[i], expected[i], tolerance)
                << "component " << i << " at " << p.lat << ", " << p.lon << ", " << p.alt;
        }
    }
}

TEST(NavGetPos, NonFiniteInputGivesNonFiniteOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float pos[3];

    nav_get_pos(pos, nan, 10, 0);
    EXPECT_TRUE(std::isnan(pos[0]) && std::isnan(pos[1]) && std::isnan(pos[2]));

    nav_get_pos(pos, 10, nan, 0);
    EXPECT_TRUE(std::isnan(pos[0]) && std::isnan(pos[1]));

    nav_get_pos(pos, 10, 20, nan);
    EXPECT_TRUE(std::isnan(pos[0]) && std::isnan(pos[1]) && std::isnan(pos[2]));
}

// ---------------------------------------------------------------------------
// nav_get_vel
// ---------------------------------------------------------------------------

struct VelCase {
    float lat, dlat, lon, dlon;
    float x, y, z;
    float tolerance;  // 0: exact
    const char *what;
};

// sin(float(pi)) and cos(float(pi/2)): the heading is rounded to float
// before its sine and cosine are taken.
constexpr float kSinFloatPi = -8.742278e-08f;
constexpr float kCosFloatHalfPi = -4.371139e-08f;

// clang-format off
const VelCase kVelCases[] = {
    {0, 1, 0, 0, -0.0f, 0, 1, 0, "due north"},
    {0, -1, 0, 0, 0, kSinFloatPi, -1, 0, "due south"},
    {0, 0, 0, 1, 0, 1, kCosFloatHalfPi, 0, "due east"},
    {0, 0, 0, -1, 0, -1, kCosFloatHalfPi, 0, "due west"},
    {0, 0, 0, 0, -0.0f, 0, 1, 0, "no motion: atan2(0, 0) = 0, north"},
    {30, 1, 45, 1, -0.7301713f, 0.1956488f, 0.6546537f, 1e-7f, "north-east at 30 N, 45 E"},
    {30, 5, 45, 5, -0.7301713f, 0.1956488f, 0.6546537f, 1e-7f, "only the ratio of rates counts"},
    {30, -1, 45, -1, 0.7301713f, -0.1956488f, -0.6546537f, 1e-7f, "south-west: both signs count"},
};
// clang-format on

TEST(NavGetVel, KnownDirections)
{
    for (const auto &c : kVelCases) {
        float vel[3];
        nav_get_vel(vel, c.lat, c.dlat, c.lon, c.dlon);
        const float expected[3] = {c.x, c.y, c.z};
        for (int i = 0; i < 3; ++i) {
            if (c.tolerance == 0.0f) {
                EXPECT_EQ(vel[i], expected[i]) << "component " << i << ": " << c.what;
            } else {
                EXPECT_NEAR(vel[i], expected[i], c.tolerance)
                    << "component " << i << ": " << c.what;
            }
        }
    }
}

TEST(NavGetVel, NorthOnTheEquatorHasNegativeZeroX)
{
    // vel[0] = ((-cos lon) sin lat) cos h - sin h sin lon = -0 - 0.
    float vel[3];
    nav_get_vel(vel, 0, 1, 0, 0);
    EXPECT_TRUE(std::signbit(vel[0]));
    EXPECT_FALSE(std::signbit(vel[1]));
}

TEST(NavGetVel, ScaledRatesGiveTheSameBits)
{
    float a[3];
    float b[3];
    nav_get_vel(a, -61.5f, 0.02f, 123.0f, -0.07f);
    nav_get_vel(b, -61.5f, 2.0f, 123.0f, -7.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i], b[i]) << "component " << i;
    }
}

TEST(NavGetVel, IsAUnitVectorAlongTheSurface)
{
    const float lats[] = {-80.0f, -33.0f, 0.5f, 45.0f, 72.25f};
    const float rates[][2] = {{1, 0}, {1, 3}, {-2, 1}, {0.3f, -5}, {-1, -1}};
    for (float lat : lats) {
        for (const auto &r : rates) {
            float vel[3];
            float pos[3];
            const float lon = 17.0f * lat;
            nav_get_vel(vel, lat, r[0], lon, r[1]);
            nav_get_pos(pos, lat, lon, 0);
            const double len = std::sqrt(double(vel[0]) * vel[0] + double(vel[1]) * vel[1] +
                                         double(vel[2]) * vel[2]);
            EXPECT_NEAR(len, 1.0, 3e-7) << lat << " " << r[0] << " " << r[1];

            // Horizontal: perpendicular to the ellipsoid normal, whose
            // direction is (x, y, z / (1 - f)^2).
            const double normal[3] = {pos[0], pos[1], pos[2] / 0.993305615000412};
            const double nlen =
                std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            const double along =
                (vel[0] * normal[0] + vel[1] * normal[1] + vel[2] * normal[2]) / nlen;
            EXPECT_NEAR(along, 0.0, 1e-6) << lat << " " << r[0] << " " << r[1];
        }
    }
}

}  // namespace
