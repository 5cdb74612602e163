// Geolocation of single samples: known geometry over the equator, the
// failure paths, and an invariant test over many spacecraft states.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

// Runs nav_gd_orient once per spacecraft state and nav_get_geonav on single view vectors, then
// checks the six returned angles. State holds the position, matrix and coefficients that both
// calls share, so every locate() depends on the constructor having filled them. The table tests
// compare against written-out angles, exactly or within a tolerance. The last test instead draws
// random states and recomputes the geometry in double precision with Vec, first_crossing and
// local_frame. It turns the returned latitude and longitude back into a point with nav_get_pos, so
// it also relies on that function.
constexpr double kPi = 3.141592653589793;
// Multiply radians by this to get degrees; the helpers below divide by it to go the other way.
constexpr double kDegPerRad = 180.0 / kPi;

// The ellipsoid, written out independently of the library.
constexpr double kEquatorialRadius = 6378.137;
constexpr double kFlattening = 1.0 / 298.257;
// Works out at about 6356.752 km, some 21 km less than the equatorial radius.
constexpr double kPolarRadius = kEquatorialRadius * (1.0 - kFlattening);

// All angles are in degrees. Longitude comes before latitude here, whereas nav_get_pos takes
// latitude first. The bitwise comparison further down relies on this holding nothing but floats,
// which leaves no padding bytes.
struct Geonav {
    float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
};

// One spacecraft state with its orientation matrix and coefficients.
class State {
public:
    State(float px, float py, float pz, float vx, float vy, float vz, float a0 = 0, float a1 = 0,
          float a2 = 0)
        : pos_{px, py, pz}
    {
        const float vel[3] = {vx, vy, vz};
        const float angles[3] = {a0, a1, a2};
        // Fills both m_ and coef_ from the position, velocity and angles. This runs in the
        // constructor body, after the default initialisers have zeroed rows_ and pointed m_ at it.
        nav_gd_orient(pos_, vel, angles, m_, coef_);
    }
    // The row pointers point into the object itself.
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // Being const does not protect the matrix: it makes the pointers in m_ constant, while the
    // floats they point to stay writable. LeavesTheMatrixUntouched covers that gap.
    Geonav locate(const float view[3], const float sun[3]) const
    {
        Geonav g;
        nav_get_geonav(sun, pos_, view, coef_, m_, &g.lon, &g.lat, &g.solar_zenith,
                       &g.solar_azimuth, &g.sensor_zenith, &g.sensor_azimuth);
        return g;
    }

    const float *pos() const { return pos_; }
    // Row i is sensor axis i in Earth-fixed coordinates; j selects its x, y or z component.
    float m(int i, int j) const { return rows_[i][j]; }

private:
    float pos_[3];
    float rows_[3][3] = {};
    float *m_[3] = {rows_[0], rows_[1], rows_[2]};
    // Quadratic in the distance t along the view: slots 0 to 5 weight the squares and cross
    // products of the view components, 6 to 8 the linear term, and 9 is the constant.
    float coef_[10] = {};
};

// Over the equator at 7000 km, flying east, no attitude: sensor x points
// east, y south, z to the nadir.
class EquatorialPass : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each TEST_F, so no test sees a state that another has
    // used. Position is in km, velocity in km/s.
    State state_{7000, 0, 0, 0, 7.5f, 0};
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One tolerance serves all six angles of a row, so a row with tolerance 0 demands exact values
// throughout.
struct GeonavCase {
    float view[3];
    float sun[3];
    Geonav expected;  // NaN: NaN expected
    float tolerance;  // degrees; 0: exact
    const char *what;
};

// clang-format off
const GeonavCase kEquatorialCases[] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, "nadir, Sun overhead"},
    {{0, 0, 1}, {0, 1, 0}, {0, 0, 90, 90, 0, 0}, 0, "Sun on the eastern horizon"},
    {{0, 0, 1}, {0, 0, 1}, {0, 0, 90, 0, 0, 0}, 0, "Sun on the northern horizon"},
    {{0, 0, 1}, {0, -1, 0}, {0, 0, 90, -90, 0, 0}, 0, "western Sun: -90, not 270"},
    {{0, 0, 1}, {-1, 0, 0}, {0, 0, 180, 0, 0, 0}, 0, "Sun at the nadir"},
    {{0, 0, 1}, {2, 3, 0}, {0, 0, 56.309933f, 90, 0, 0}, 2e-6f, "Sun length ignored"},
    {{0, 0, 2}, {1, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, "view length ignored"},
    {{0.5f, 0, 0.8660254f}, {1, 0, 0}, {3.281271f, 0, 3.281271f, -90, 33.281273f, -90}, 2e-6f,
     "looking east: spacecraft and Sun to the west"},
    {{-0.5f, 0, 0.8660254f}, {1, 0, 0}, {-3.281271f, 0, 3.281271f, 90, 33.281273f, 90}, 2e-6f,
     "looking west"},
    {{0, 0.5f, 0.8660254f}, {1, 0, 0}, {0, -3.303755f, 3.303755f, 0, 33.303757f, 0}, 2e-6f,
     "looking south: spacecraft due north"},
    {{0.00001f, 0, 1}, {1, 0, 0}, {5.58629e-05f, 0, 5.58629e-05f, -90, 0.000628821f, 0}, 1e-9f,
     "zenith under 0.02: azimuth zeroed, solar angles kept"},
    {{0.0005f, 0, 1}, {1, 0, 0}, {0.00279315f, 0, 0.00279315f, -90, 0.0314410f, -90}, 1e-7f,
     "zenith over 0.02: azimuth kept"},
    {{0, 0, -1}, {1, 0, 0}, {180, 0, 180, 0, 180, 0}, 0, "looking up: far crossing behind"},
    {{0, 1, 0}, {1, 0, 0}, {kNaN, kNaN, kNaN, kNaN, kNaN, 0}, 0, "along the horizon: a miss"},
    {{0, 0, 0}, {1, 0, 0}, {kNaN, kNaN, kNaN, kNaN, kNaN, 0}, 0, "zero view vector"},
};
// clang-format on

void expect_angle(float actual, float expected, float tolerance, const char *name, const char *what)
{
    // NaN is unequal to itself, so an expected NaN needs its own branch ahead of the comparisons.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << name << " = " << actual << ": " << what;
    } else if (tolerance == 0.0f) {
        // Equality treats -0 and +0 as the same, so the sign of a zero angle is not checked here.
        EXPECT_EQ(actual, expected) << name << ": " << what;
    } else {
        // The tolerance is absolute up to 1 degree and relative above it: 2e-6 at 56.309933
        // degrees allows about 1.1e-4 degrees, while 1e-9 at 5.58629e-05 degrees stays 1e-9.
        EXPECT_NEAR(actual, expected, tolerance * std::fmax(1.0f, std::fabs(expected)))
            << name << ": " << what;
    }
}

void expect_geonav(const Geonav &g, const Geonav &e, float tolerance, const char *what)
{
    expect_angle(g.lon, e.lon, tolerance, "lon", what);
    expect_angle(g.lat, e.lat, tolerance, "lat", what);
    expect_angle(g.solar_zenith, e.solar_zenith, tolerance, "solar zenith", what);
    expect_angle(g.solar_azimuth, e.solar_azimuth, tolerance, "solar azimuth", what);
    expect_angle(g.sensor_zenith, e.sensor_zenith, tolerance, "sensor zenith", what);
    expect_angle(g.sensor_azimuth, e.sensor_azimuth, tolerance, "sensor azimuth", what);
}

TEST_F(EquatorialPass, KnownSamples)
{
    for (const auto &c : kEquatorialCases) {
        // The slanted rows can be checked by hand. On the equator the zenith angle is the
        // off-nadir angle plus the longitude travelled: 30 + 3.28127 = 33.28127 degrees, where
        // sin(33.28127) = 0.5 * 7000 / 6378.137.
        expect_geonav(state_.locate(c.view, c.sun), c.expected, c.tolerance, c.what);
    }
}

TEST_F(EquatorialPass, ViewLengthDoesNotChangeTheBits)
{
    const float sun[3] = {0.3f, -0.5f, 0.8f};
    const float unit[3] = {0.5f, 0, 0.8660254f};
    // Exactly twice the floats of unit. A factor of two changes only the exponent, so normalising
    // can give identical bits; a factor such as 3 could bring in rounding.
    const float doubled[3] = {1.0f, 0, 1.7320508f};
    const Geonav a = state_.locate(unit, sun);
    const Geonav b = state_.locate(doubled, sun);
    // Stricter than comparing floats: it would also tell -0 from +0.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(EquatorialPass, LeavesTheMatrixUntouched)
{
    float before[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            before[i][j] = state_.m(i, j);
        }
    }
    const float view[3] = {0.2f, -0.3f, 0.9f};
    const float sun[3] = {1, 1, 1};
    state_.locate(view, sun);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(state_.m(i, j), before[i][j]) << i << ", " << j;
        }
    }
}

TEST(NavGetGeonav, GroundPointOnThePolarAxis)
{
    // East is undefined at the pole: only the position survives.
    const State polar(0, 0, 7000, 7.5f, 0, 0);
    const float view[3] = {0, 0, 1};
    const float sun[3] = {1, 0, 0};
    // Sensor azimuth is expected to be 0 even though the sensor zenith is NaN, as in the miss rows
    // of the equatorial table.
    expect_geonav(polar.locate(view, sun), {0, 90, kNaN, kNaN, kNaN, 0}, 0,
                  "nadir of the north pole");
}

TEST(NavGetGeonav, SpacecraftInsideTheEllipsoidGetsTheCrossingBehindIt)
{
    // One root of the quadratic is negative and one positive; the smaller,
    // behind the sensor, is taken, and the spacecraft is seen from below.
    const State inside(6000, 0, 0, 0, 7.5f, 0);
    const float sun[3] = {1, 0, 0};
    // clang-format off
    const struct {
        float view[3];
        Geonav expected;
        float tolerance;
        const char *what;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0, 0, 180, 0}, 0, "toward the nadir: the near side, behind"},
        {{0, 0, -1}, {180, 0, 180, 0, 180, 0}, 0, "toward the zenith: the far side, behind"},
        {{0.5f, 0, 0.8660254f}, {-1.9425415f, 0, 1.9425414f, 90, 151.94254f, 90}, 2e-6f,
         "slanted east: the crossing behind, to the west"},
    };
    // clang-format on
    for (const auto &c : cases) {
        // In the first row the ray runs from x = 6000 toward -x and meets the surface at t =
        // -378.137 and t = 12378.137. The smaller root gives x = 6378.137, hence longitude 0 with
        // the spacecraft straight below, at zenith 180.
        expect_geonav(inside.locate(c.view, sun), c.expected, c.tolerance, c.what);
    }
}

// ---------------------------------------------------------------------------
// Invariants over many states.
// ---------------------------------------------------------------------------

using test_support::Uniform;

// Double precision keeps the reference geometry's own rounding far below that of the float results
// it judges.
struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(Vec a) { return std::sqrt(dot(a, a)); }
Vec unit(Vec a) { return (1.0 / length(a)) * a; }

// atan2 stays accurate near 0 and 180 degrees, where acos of a dot product loses digits, and it
// needs no unit vectors. The result lies in 0 to 180.
double angle_deg(Vec a, Vec b) { return std::atan2(length(cross(a, b)), dot(a, b)) * kDegPerRad; }

// Difference of two azimuths, degrees, brought into -180..180.
double azimuth_difference(double a, double b)
{
    // fmod leaves a value strictly between -360 and 360, so one correction is enough: 179.9
    // against -179.9 gives 359.8, then -0.2.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// First crossing of p + t dir with the ellipsoid, solved in scaled
// coordinates where it is the unit sphere.
Vec first_crossing(Vec p, Vec dir)
{
    const Vec ps = {p.x / kEquatorialRadius, p.y / kEquatorialRadius, p.z / kPolarRadius};
    const Vec ds = {dir.x / kEquatorialRadius, dir.y / kEquatorialRadius, dir.z / kPolarRadius};
    const double a = dot(ds, ds);
    const double b = 2.0 * dot(ps, ds);
    const double c = dot(ps, ps) - 1.0;
    // Since a is positive, the minus sign selects the smaller root. From (7000, 0, 0) along (-1,
    // 0, 0) that is t = 621.863. A line that misses gives NaN through the square root.
    const double t = (-b - std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
    // Scaling the axes is linear, so the t found in scaled coordinates is valid for the unscaled
    // line too.
    return p + t * dir;
}

// Geodetic up, east and north at a latitude and longitude, degrees.
struct Local {
    Vec up, east, north;
};

// The latitude must be geodetic: only then is up the ellipsoid normal rather than the direction
// from the centre.
Local local_frame(double lat_deg, double lon_deg)
{
    const double phi = lat_deg / kDegPerRad;
    const double lam = lon_deg / kDegPerRad;
    return {{std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)},
            {-std::sin(lam), std::cos(lam), 0},
            {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)}};
}

double azimuth_deg(const Local &f, Vec v)
{
    // Counts from north toward east, so due east is 90 and due west -90. The vertical part of v
    // drops out and its length cancels. For a nearly vertical v both arguments approach zero and
    // the angle means little, so callers check the zenith first.
    return std::atan2(dot(v, f.east), dot(v, f.north)) * kDegPerRad;
}

TEST(NavGetGeonav, GroundPointLiesOnTheLineOfSightAndTheEllipsoid)
{
    Uniform uniform(20240611u);
    const int kStates = 400;
    const int kSamplesPerState = 8;

    double worst_off_line = 0.0;
    double worst_off_crossing = 0.0;
    for (int s = 0; s < kStates; ++s) {
        // A circular-orbit-like state: radius, place, heading.
        const double radius = uniform(6700.0, 8000.0);
        const double lat = uniform(-85.0, 85.0) / kDegPerRad;
        const double lon = uniform(-180.0, 180.0) / kDegPerRad;
        const double heading = uniform(0.0, 360.0) / kDegPerRad;
        const double speed = uniform(7.3, 7.7);
        const Vec up = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                        std::sin(lat)};
        const Vec east = {-std::sin(lon), std::cos(lon), 0};
        const Vec north = cross(up, east);
        const Vec p = radius * up;
        const Vec v = speed * (std::cos(heading) * north + std::sin(heading) * east);
        // Drawn one by one: the order of function arguments is unspecified.
        const float roll = float(uniform(-5.0, 5.0));
        // Roll and pitch together tilt the sensor z axis by at most 5 + 5 = 10 degrees, and yaw
        // turns about that axis. With the 40 degrees of the view this makes 50, so widening either
        // range can produce misses.
        const float pitch = float(uniform(-5.0, 5.0));
        const float yaw = float(uniform(-5.0, 5.0));
        const State state(float(p.x), float(p.y), float(p.z), float(v.x), float(v.y), float(v.z),
                          roll, pitch, yaw);
        // Read back as the floats the library received, so that rounding p is not counted as an
        // error of the result.
        const Vec sc = {state.pos()[0], state.pos()[1], state.pos()[2]};

        for (int k = 0; k < kSamplesPerState; ++k) {
            // Within 40 degrees of the sensor z axis: the Earth fills at
            // least 52 degrees around the nadir from 8000 km.
            const double off = uniform(0.0, 40.0) / kDegPerRad;
            const double around = uniform(0.0, 360.0) / kDegPerRad;
            // Varies the view length, which must not affect the angles.
            const double scale = uniform(0.5, 2.0);
            const float view[3] = {float(scale * std::sin(off) * std::cos(around)),
                                   float(scale * std::sin(off) * std::sin(around)),
                                   float(scale * std::cos(off))};
            // Three draws in one expression are fine here because a braced list is evaluated left
            // to right, unlike function arguments.
            const Vec sun_dir = unit({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
            const float sun[3] = {float(sun_dir.x), float(sun_dir.y), float(sun_dir.z)};

            const Geonav g = state.locate(view, sun);
            SCOPED_TRACE(::testing::Message() << "state " << s << ", sample " << k << ": lat "
                                              << g.lat << ", lon " << g.lon);
            // A failure here leaves the whole test, skipping the remaining states and the recorded
            // properties, since nothing below makes sense without a ground point.
            ASSERT_TRUE(std::isfinite(g.lat) && std::isfinite(g.lon));
            EXPECT_LE(std::fabs(g.lon), 180.0f);

            // The line of sight in Earth-fixed axes: M^T u.
            Vec dir = {0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                // Summing the rows weighted by the view components applies the transpose, which
                // turns sensor axes into Earth-fixed ones.
                const Vec axis = {state.m(i, 0), state.m(i, 1), state.m(i, 2)};
                dir = dir + double(view[i]) * axis;
            }
            // Unit length makes the cross product below a perpendicular distance in km.
            const Vec los = unit(dir);

            float ground_f[3];
            // The round trip passes through float degrees. Near 180 neighbouring floats are about
            // 1.5e-5 degrees apart, some 0.0017 km at the equator, which fits within the 0.01 km
            // limits.
            nav_get_pos(ground_f, g.lat, g.lon, 0);
            const Vec ground = {ground_f[0], ground_f[1], ground_f[2]};
            const Vec to_ground = ground - sc;

            // On the line of sight, in front of the spacecraft ...
            const double off_line = length(cross(to_ground, los));
            EXPECT_LT(off_line, 0.01);
            // The cross product cannot tell front from back; the sign of this one can.
            EXPECT_GT(dot(to_ground, los), 0.0);
            // ... and at its first crossing of the ellipsoid.
            const double off_crossing = length(ground - first_crossing(sc, los));
            // Rules out the far crossing, which is also on the line, on the ellipsoid and in
            // front.
            EXPECT_LT(off_crossing, 0.01);
            worst_off_line = std::fmax(worst_off_line, off_line);
            worst_off_crossing = std::fmax(worst_off_crossing, off_crossing);

            // Viewing angles against the geodetic vertical at (lat, lon).
            const Local f = local_frame(g.lat, g.lon);
            const Vec to_spacecraft = sc - ground;
            const double zenith = angle_deg(f.up, to_spacecraft);
            EXPECT_NEAR(g.sensor_zenith, zenith, 0.01);
            if (zenith > 1.0) {
                // A fixed angular error moves the azimuth more as the direction nears the
                // vertical, so the limit grows: 0.02 degrees at zenith 30, about 0.57 at zenith 1.
                EXPECT_NEAR(azimuth_difference(g.sensor_azimuth, azimuth_deg(f, to_spacecraft)),
                            0.0, 0.01 / std::sin(zenith / kDegPerRad));
            } else if (g.sensor_zenith <= 0.02f) {
                EXPECT_EQ(g.sensor_azimuth, 0.0f);
            }

            const double solar_zenith = angle_deg(f.up, sun_dir);
            EXPECT_NEAR(g.solar_zenith, solar_zenith, 0.01);
            // The azimuth is ill-defined near the nadir as well as the zenith, and the Sun can be
            // at either.
            if (solar_zenith > 1.0 && solar_zenith < 179.0) {
                EXPECT_NEAR(azimuth_difference(g.solar_azimuth, azimuth_deg(f, sun_dir)), 0.0,
                            0.01 / std::sin(solar_zenith / kDegPerRad));
            }
            EXPECT_GE(g.solar_azimuth, -180.0f);
            EXPECT_LE(g.solar_azimuth, 180.0f);
            EXPECT_GE(g.sensor_azimuth, -180.0f);
            EXPECT_LE(g.sensor_azimuth, 180.0f);
        }
    }
    // Only recorded in the test report, with six decimals; the limits are enforced per sample
    // above.
    RecordProperty("worst_off_line_km", std::to_string(worst_off_line));
    RecordProperty("worst_off_crossing_km", std::to_string(worst_off_crossing));
}

}  // namespace
