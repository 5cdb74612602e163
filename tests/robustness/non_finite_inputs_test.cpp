// Non-finite and extreme inputs to every numeric routine: NaN, infinities,
// zero vectors, huge and tiny magnitudes.
//
// No routine checks its arguments; each must still return, write only its
// outputs, and give what its formulas give: NaN where a NaN input reaches an
// output, finite values where it does not, and the documented special
// values (the sensor azimuth 0 behind a NaN zenith, the position-only slot 9
// of the ellipsoid coefficients).  Built with the address and undefined-
// behaviour sanitizers these cases also prove that no NaN or out-of-range
// double is ever converted to an integer, and that the routines that
// allocate free their memory on these paths too.
//
// Each table row names the outcome of every output with one letter:
//   N  NaN            I  an infinity     X  NaN or an infinity
//   F  finite         0  zero, either sign
//   ?  anything: the routine only has to return (results left unspecified)
// Blanks in an outcome string only group the letters.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gsl/gsl_matrix.h>
#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool matches(char letter, double value)
{
    switch (letter) {
    case 'N':
        return std::isnan(value);
    case 'I':
        return std::isinf(value);
    case 'X':
        return !std::isfinite(value);
    case 'F':
        return std::isfinite(value);
    case '0':
        return value == 0.0;
    case '?':
        return true;
    default:
        ADD_FAILURE() << "unknown outcome letter '" << letter << "'";
        return false;
    }
}

template <typename T>
void expect_outcome(const T *values, const char *outcome, const std::string &what)
{
    std::size_t index = 0;
    for (const char *p = outcome; *p != '\0'; ++p) {
        if (*p == ' ') continue;
        const double value = static_cast<double>(values[index]);
        EXPECT_TRUE(matches(*p, value))
            << what << ": output " << index << " is " << value << ", expected '" << *p << "'";
        ++index;
    }
}

// The bits of a float, so that NaN compares with NaN and -0 with -0 only.
using test_support::bits_of;

// The nutation cache left at an ordinary finite state, so that every case
// of the solar routines starts from the same history.
void settle_nutation_cache()
{
    double gha;
    gha2000(2000, 1.5, &gha);
}

// ---------------------------------------------------------------------------
// Earth model and state vectors
// ---------------------------------------------------------------------------

struct PosCase {
    float lat, lon, alt;
    const char *outcome;  // x, y, z
    const char *what;
};

// clang-format off
const PosCase kPosCases[] = {
    {kNaNf, 0, 0, "NNN", "NaN latitude"},
    {0, kNaNf, 0, "NNF", "NaN longitude: z does not depend on it"},
    {0, 0, kNaNf, "NNN", "NaN height"},
    {kInff, 0, 0, "NNN", "infinite latitude"},
    {0, kInff, 0, "NNF", "infinite longitude"},
    {0, 0, kInff, "INN", "infinite height: x grows, y and z are infinity times sin 0"},
    {90, 0, 0, "FFF", "the pole itself"},
    {-90, 0, 0, "FFF", "the south pole"},
    {0, 0, 1e30f, "F00", "huge height"},
    {1e-45f, 1e-45f, 1e-45f, "FFF", "denormal inputs"},
};
// clang-format on

TEST(NonFiniteInputs, NavGetPos)
{
    for (const PosCase &c : kPosCases) {
        float pos[3];
        nav_get_pos(pos, c.lat, c.lon, c.alt);
        expect_outcome(pos, c.outcome, c.what);
    }
}

struct VelCase {
    float lat, dlat, lon, dlon;
    const char *outcome;  // vel x, y, z
    const char *what;
};

// clang-format off
const VelCase kVelCases[] = {
    {kNaNf, 1, 0, 1, "NNN", "NaN latitude"},
    {0, 1, kNaNf, 1, "NNF", "NaN longitude: the z component does not depend on it"},
    {0, kNaNf, 0, 1, "NNN", "NaN latitude rate"},
    {0, 1, 0, kNaNf, "NNN", "NaN longitude rate"},
    {30, kInff, 45, kInff, "FFF", "infinite rates: atan2(inf, inf) is a finite heading"},
    {0, 0, 0, 0, "00F", "no motion: atan2(0, 0) = 0, due north"},
};
// clang-format on

TEST(NonFiniteInputs, NavGetVel)
{
    for (const VelCase &c : kVelCases) {
        float vel[3];
        nav_get_vel(vel, c.lat, c.dlat, c.lon, c.dlon);
        expect_outcome(vel, c.outcome, c.what);
    }
}

// Only the ratio of the rates matters, also where a float product of a rate
// and cos(latitude) would underflow or overflow: the heading is formed in
// double.  Powers of two keep the ratio exact, so the vector is the same
// bit for bit.
TEST(NonFiniteInputs, NavGetVelRatesOfAnyMagnitude)
{
    float reference[3];
    nav_get_vel(reference, 30.0f, 1.0f, 45.0f, 1.0f);
    for (float scale : {0x1p-149f, 0x1p-126f, 0x1p-60f, 0x1p60f, 0x1p127f}) {
        float vel[3];
        nav_get_vel(vel, 30.0f, scale, 45.0f, scale);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bits_of(vel[i]), bits_of(reference[i]))
                << "rates " << scale << ", component " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Attitude matrix, orientation and ellipsoid coefficients
// ---------------------------------------------------------------------------

struct AngleCase {
    float angles[3];
    const char *outcome;  // the nine elements, row by row
    const char *what;
};

// euler forms (Rz Ry) Rx: a NaN about x spoils the columns that Rx mixes,
// a NaN about z the rows that Rz mixes, a NaN about y everything.
// clang-format off
const AngleCase kEulerCases[] = {
    {{kNaNf, 20, 30}, "FNN FNN FNN", "NaN about x"},
    {{10, kNaNf, 30}, "NNN NNN NNN", "NaN about y"},
    {{10, 20, kNaNf}, "NNN NNN FFF", "NaN about z"},
    {{kInff, 0, 0}, "FNN FNN FNN", "infinite angle about x"},
    {{1e30f, -1e30f, 3e38f}, "FFF FFF FFF", "huge angles"},
};
// clang-format on

TEST(NonFiniteInputs, Euler)
{
    for (const AngleCase &c : kEulerCases) {
        float rows[3][3];
        float *mat[3] = {rows[0], rows[1], rows[2]};
        euler(c.angles, mat);
        expect_outcome(&rows[0][0], c.outcome, c.what);
    }
}

// oceuler forms R1 (R2 R3), every product in float.
// clang-format off
const AngleCase kOceulerCases[] = {
    {{kNaNf, 20, 30}, "FFF NNN NNN", "NaN about x"},
    {{10, kNaNf, 30}, "NNN NNN NNN", "NaN about y"},
    {{10, 20, kNaNf}, "NNF NNF NNF", "NaN about z"},
    {{0, 0, kInff}, "NNF NNF NNF", "infinite angle about z"},
    {{1e30f, -1e30f, 3e38f}, "FFF FFF FFF", "huge angles"},
};
// clang-format on

TEST(NonFiniteInputs, Oceuler)
{
    for (const AngleCase &c : kOceulerCases) {
        float mat[9];
        oceuler(c.angles, mat);
        expect_outcome(mat, c.outcome, c.what);
    }
}

// computeEulerSequence forms (Rx Ry) Rz in GSL matrices; the other angles
// are non-zero so that no product term is zero.
// clang-format off
const AngleCase kEulerSequenceCases[] = {
    {{kNaNf, 20, 30}, "FFF NNN NNN", "NaN about x"},
    {{10, kNaNf, 30}, "NNN NNN NNN", "NaN about y"},
    {{10, 20, kNaNf}, "NNF NNF NNF", "NaN about z"},
    {{1e30f, -1e30f, 3e38f}, "FFF FFF FFF", "huge angles"},
};
// clang-format on

TEST(NonFiniteInputs, ComputeEulerSequence)
{
    for (const AngleCase &c : kEulerSequenceCases) {
        gsl_matrix *dcm = gsl_matrix_alloc(3, 3);
        computeEulerSequence(c.angles, dcm);
        double elements[9];
        for (int i = 0; i < 9; ++i) elements[i] = gsl_matrix_get(dcm, i / 3, i % 3);
        gsl_matrix_free(dcm);
        expect_outcome(elements, c.outcome, c.what);
    }
}

struct QuatCase {
    double quat[4];
    const char *outcome;
    const char *what;
};

// Every element holds a product or square of each component.
// clang-format off
const QuatCase kQuatCases[] = {
    {{kNaN, 0, 0, 1}, "NNN NNN NNN", "NaN vector part"},
    {{0, 0, 0, kNaN}, "NNN NNN NNN", "NaN scalar part"},
    {{0, 0, 0, 0}, "000 000 000", "zero quaternion: zero matrix, nothing normalised"},
    {{1e200, 0, 0, 0}, "I00 0I0 00I", "huge quaternion: the squares overflow"},
    {{1e-200, 0, 0, 0}, "000 000 000", "tiny quaternion: the squares underflow"},
};
// clang-format on

TEST(NonFiniteInputs, ConvertQuatToCosineMatrix)
{
    for (const QuatCase &c : kQuatCases) {
        gsl_matrix *dcm = gsl_matrix_alloc(3, 3);
        convertQuatToCosineMatrix(c.quat, dcm);
        double elements[9];
        for (int i = 0; i < 9; ++i) elements[i] = gsl_matrix_get(dcm, i / 3, i % 3);
        gsl_matrix_free(dcm);
        expect_outcome(elements, c.outcome, c.what);
    }
}

// The transposes copy values, so NaN payloads, infinities, -0 and denormals
// come through bit for bit.
TEST(NonFiniteInputs, TransposesCopyBits)
{
    const float odd[9] = {
        kNaNf, -0.0f, kInff, -kInff, 1e-45f, -3e38f, std::numeric_limits<float>::signaling_NaN(),
        0.0f,  -kNaNf};
    float flat[9];
    transpose3d(odd, flat);

    float in_rows[3][3], out_rows[3][3];
    std::memcpy(in_rows, odd, sizeof in_rows);
    float *in[3] = {in_rows[0], in_rows[1], in_rows[2]};
    float *out[3] = {out_rows[0], out_rows[1], out_rows[2]};
    transpose(in, out);

    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t expected = bits_of(odd[3 * i + j]);
            EXPECT_EQ(bits_of(flat[3 * j + i]), expected) << "transpose3d " << i << j;
            EXPECT_EQ(bits_of(out_rows[j][i]), expected) << "transpose " << i << j;
        }
    }
}

struct OrientCase {
    float pos[3], vel[3], angles[3];
    const char *matrix;        // M row by row
    const char *coefficients;  // slots 0 to 9
    float slot9;               // NaN: not checked
    const char *what;
};

// Equator at 7000 km flying east unless stated.  Slot 9 depends on the
// position alone and stays as the position makes it.
// clang-format off
const OrientCase kGdOrientCases[] = {
    {{0, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}, "XXX XXX XXX", "XXXXXXXXX F",
     static_cast<float>(-40680631.59076899), "position of zero length"},
    {{0, 0, 7000}, {0, 0, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN F", 8649604.0f,
     "above the pole with no velocity"},
    {{kNaNf, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN N", kNaNf, "NaN position"},
    {{7000, 0, 0}, {kNaNf, 7.5f, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN F", 8319368.5f,
     "NaN velocity"},
    {{7000, 0, 0}, {0, 7.5f, 0}, {0, 0, kNaNf}, "NNN NNN FFF", "NNFNNNNNF F", 8319368.5f,
     "NaN yaw: the attitude spoils rows 0 and 1 only"},
    {{1e30f, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN I", kInff,
     "huge position: its square overflows in single precision"},
};
// clang-format on

TEST(NonFiniteInputs, NavGdOrient)
{
    for (const OrientCase &c : kGdOrientCases) {
        float rows[3][3], coef[10];
        float *m[3] = {rows[0], rows[1], rows[2]};
        nav_gd_orient(c.pos, c.vel, c.angles, m, coef);
        expect_outcome(&rows[0][0], c.matrix, std::string(c.what) + ", matrix");
        expect_outcome(coef, c.coefficients, std::string(c.what) + ", coefficients");
        if (!std::isnan(c.slot9)) {
            EXPECT_EQ(coef[9], c.slot9) << c.what;
        }
    }
}

// ocorient_ writes M in column order; with oceuler's attitude a NaN about x
// spoils rows 1 and 2 of M, that is column-order indices other than 0, 3, 6.
// clang-format off
const OrientCase kOcorientCases[] = {
    {{0, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}, "XXX XXX XXX", "XXXXXXXXX F",
     static_cast<float>(-40680631.59076899), "position of zero length"},
    {{0, 0, 7000}, {0, 0, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN F", 8649604.0f,
     "above the pole with no velocity"},
    {{kNaNf, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN N", kNaNf, "NaN position"},
    {{7000, 0, 0}, {kNaNf, 7.5f, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN F", 8319368.5f,
     "NaN velocity"},
    {{7000, 0, 0}, {0, 7.5f, 0}, {kNaNf, 0, 0}, "FNN FNN FNN", "FNNNNNFNN F", 8319368.5f,
     "NaN roll: the attitude spoils rows 1 and 2 only"},
    {{1e30f, 0, 0}, {0, 7.5f, 0}, {0, 0, 0}, "NNN NNN NNN", "NNNNNNNNN I", kInff,
     "huge position: its square overflows in single precision"},
};
// clang-format on

TEST(NonFiniteInputs, Ocorient)
{
    for (const OrientCase &c : kOcorientCases) {
        float matrix[9], coef[10];
        ocorient_(c.pos, c.vel, c.angles, matrix, coef);
        expect_outcome(matrix, c.matrix, std::string(c.what) + ", matrix");
        expect_outcome(coef, c.coefficients, std::string(c.what) + ", coefficients");
        if (!std::isnan(c.slot9)) {
            EXPECT_EQ(coef[9], c.slot9) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// Sample geolocation
// ---------------------------------------------------------------------------

// One spacecraft state with its orientation matrix and coefficients.
class Scan {
public:
    Scan(float px, float py, float pz, float vx, float vy, float vz) : pos_{px, py, pz}
    {
        const float vel[3] = {vx, vy, vz};
        const float angles[3] = {0, 0, 0};
        nav_gd_orient(pos_, vel, angles, m_, coef_);
    }
    Scan(const Scan &) = delete;
    Scan &operator=(const Scan &) = delete;

    // lon, lat, solar zenith, solar azimuth, sensor zenith, sensor azimuth
    void locate(const float view[3], const float sun[3], float out[6]) const
    {
        nav_get_geonav(sun, pos_, view, coef_, m_, &out[0], &out[1], &out[2], &out[3], &out[4],
                       &out[5]);
    }

private:
    float pos_[3];
    float rows_[3][3] = {};
    float *m_[3] = {rows_[0], rows_[1], rows_[2]};
    float coef_[10] = {};
};

struct GeonavCase {
    float view[3];
    float sun[3];
    const char *outcome;  // lon, lat, solar zenith and azimuth, sensor zenith and azimuth
    const char *what;
};

// Over the equator at 7000 km flying east, sensor z to the nadir.
// clang-format off
const GeonavCase kGeonavCases[] = {
    {{0, 1, 0}, {1, 0, 0}, "NN NN N0", "line of sight misses the Earth"},
    {{0, 0, 0}, {1, 0, 0}, "XX XX X0", "view of zero length"},
    {{kNaNf, 0, 1}, {1, 0, 0}, "NN NN N0", "NaN view"},
    {{0, 0, 1}, {kNaNf, 0, 0}, "FF NN F0", "NaN Sun: only the solar angles depend on it"},
    {{0, 0, 1}, {0, 0, 0}, "FF FF F0", "Sun of zero length"},
    {{0.5f, 0, 0.8660254f}, {kInff, 0, 0}, "FF ?? FF", "infinite Sun"},
};
// clang-format on

TEST(NonFiniteInputs, NavGetGeonav)
{
    const Scan scan(7000, 0, 0, 0, 7.5f, 0);
    for (const GeonavCase &c : kGeonavCases) {
        float out[6];
        scan.locate(c.view, c.sun, out);
        expect_outcome(out, c.outcome, c.what);
    }
}

TEST(NonFiniteInputs, NavGetGeonavGroundPointOnThePolarAxis)
{
    const Scan scan(0, 0, 7000, 7.5f, 0, 0);
    const float view[3] = {0, 0, 1}, sun[3] = {1, 0, 0};
    float out[6];
    scan.locate(view, sun, out);
    expect_outcome(out, "0F NN N0", "nadir view from above the pole");
    EXPECT_EQ(out[1], 90.0f);
}

// A NaN Sun leaves the geolocation and the sensor angles as they are with a
// finite Sun, bit for bit.
TEST(NonFiniteInputs, NavGetGeonavNaNSunSpoilsOnlySolarAngles)
{
    const Scan scan(7000, 0, 0, 0, 7.5f, 0);
    const float view[3] = {0.3f, -0.2f, 0.93f};
    const float sun[3] = {0.6f, 0.7f, 0.39f}, nan_sun[3] = {0.6f, kNaNf, 0.39f};
    float with_sun[6], with_nan[6];
    scan.locate(view, sun, with_sun);
    scan.locate(view, nan_sun, with_nan);
    for (int i : {0, 1, 4, 5}) EXPECT_EQ(bits_of(with_nan[i]), bits_of(with_sun[i])) << i;
    EXPECT_TRUE(std::isnan(with_nan[2]));
    EXPECT_TRUE(std::isnan(with_nan[3]));
}

// Only the directions of the view and Sun vectors matter.  The quadratic of
// the line of sight and the lengths in the solar zenith are formed in
// double, so scaling by powers of two changes no bit, even where the same
// sums in float would overflow or underflow.  (The Sun's components enter
// float products with the local axes, so its scales stop short of the float
// denormals.)
TEST(NonFiniteInputs, NavGetGeonavViewAndSunOfAnyLength)
{
    const Scan scan(-3000, 4000, 5000, 1.2f, -6.0f, 4.1f);
    const float view[3] = {0.3f, -0.2f, 0.93f}, sun[3] = {0.6f, 0.7f, 0.39f};
    float reference[6];
    scan.locate(view, sun, reference);

    for (float scale : {0x1p-100f, 0x1p-70f, 0x1p70f, 0x1p100f}) {
        const float scaled_view[3] = {view[0] * scale, view[1] * scale, view[2] * scale};
        const float scaled_sun[3] = {sun[0] * scale, sun[1] * scale, sun[2] * scale};
        float by_view[6], by_sun[6];
        scan.locate(scaled_view, sun, by_view);
        scan.locate(view, scaled_sun, by_sun);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(bits_of(by_view[i]), bits_of(reference[i]))
                << "view scaled by " << scale << ", output " << i;
            EXPECT_EQ(bits_of(by_sun[i]), bits_of(reference[i]))
                << "Sun scaled by " << scale << ", output " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Viewing angles at a ground point, line-of-sight rotation angle
// ---------------------------------------------------------------------------

struct ZenazCase {
    float pos[3];
    float lon, lat;
    const char *outcome;  // zenith, azimuth
    const char *what;
};

// clang-format off
const ZenazCase kZenazCases[] = {
    {{7000, 500, 0}, 0, kNaNf, "N0", "NaN latitude"},
    {{7000, 500, 0}, kNaNf, 0, "N0", "NaN longitude"},
    {{kNaNf, 500, 0}, 0, 0, "N0", "NaN position"},
    {{7000, 500, 0}, 0, kInff, "N0", "infinite latitude"},
    {{0, 0, 7000}, 0, 90, "F0", "above the pole, ground point at the pole"},
    {{0, 0, 0}, 0, 0, "FF", "spacecraft at the Earth's centre: zenith 180"},
    {{1e30f, 0, 0}, 0, 0, "00", "huge height straight overhead"},
};
// clang-format on

TEST(NonFiniteInputs, GetZenaz)
{
    for (const ZenazCase &c : kZenazCases) {
        float zenith = -1, azimuth = -1;
        get_zenaz(c.pos, c.lon, c.lat, &zenith, &azimuth);
        const float out[2] = {zenith, azimuth};
        expect_outcome(out, c.outcome, c.what);
    }
}

TEST(NonFiniteInputs, GetZenazAtThePoleIsWithinRoundingOfZero)
{
    const float pos[3] = {0, 0, 7000};
    float zenith, azimuth;
    get_zenaz(pos, 0, 90, &zenith, &azimuth);
    EXPECT_LT(zenith, 1e-6f);
    EXPECT_EQ(azimuth, 0.0f);
}

// Empty and negative counts read no array: null pointers would fault.
TEST(NonFiniteInputs, ComputeAlphaWithNoSamplesReadsNoArray)
{
    const double reference[3] = {0, 0, 1};
    for (int n : {0, -1, INT_MIN}) {
        compute_alpha(nullptr, nullptr, nullptr, nullptr, reference, n, nullptr);
    }
}

// A NaN in one sample spoils that sample only; the others keep the bits
// they have when computed alone.
TEST(NonFiniteInputs, ComputeAlphaNaNStaysInItsSample)
{
    const float lon[4] = {0, 10, -120.5f, 179};
    const float lat[4] = {0, 45, -30.25f, 89};
    const float zen[4] = {30, 5, 60, 15};
    const float azi[4] = {90, 10, 270, -45};
    const double reference[3] = {0.2, -0.4, 0.9};

    float alone[4];
    for (int i = 0; i < 4; ++i) {
        compute_alpha(&lon[i], &lat[i], &zen[i], &azi[i], reference, 1, &alone[i]);
    }
    for (int input = 0; input < 4; ++input) {
        float arrays[4][4];
        std::memcpy(arrays[0], lon, sizeof lon);
        std::memcpy(arrays[1], lat, sizeof lat);
        std::memcpy(arrays[2], zen, sizeof zen);
        std::memcpy(arrays[3], azi, sizeof azi);
        // NaN in sample 2 of one input array; for the zenith an infinity,
        // whose sine is NaN as well.
        arrays[input][2] = input == 2 ? kInff : kNaNf;

        float alpha[4];
        compute_alpha(arrays[0], arrays[1], arrays[2], arrays[3], reference, 4, alpha);
        for (int i = 0; i < 4; ++i) {
            if (i == 2) {
                EXPECT_TRUE(std::isnan(alpha[i])) << "input array " << input;
            } else {
                EXPECT_EQ(bits_of(alpha[i]), bits_of(alone[i])) << "input array " << input;
            }
        }
    }
}

TEST(NonFiniteInputs, ComputeAlphaReferenceVector)
{
    const float lon[2] = {0, 33}, lat[2] = {0, -12}, zen[2] = {30, 50}, azi[2] = {0, 200};
    const double nan_reference[3] = {0, kNaN, 1}, zero_reference[3] = {0, 0, 0};
    float alpha[2];
    compute_alpha(lon, lat, zen, azi, nan_reference, 2, alpha);
    expect_outcome(alpha, "NN", "NaN reference vector");
    compute_alpha(lon, lat, zen, azi, zero_reference, 2, alpha);
    expect_outcome(alpha, "FF", "zero reference vector: no plane, but a finite angle");
}

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------

struct JulianCase {
    double date, time;
    const char *outcome;
    const char *what;
};

// A date that is not a number or too large for an int makes every
// truncation give INT_MIN; what the integer formulas then give is not
// specified, but they must not overflow.  A NaN time reaches the seconds.
// clang-format off
const JulianCase kJulianCases[] = {
    {kNaN, 0.0, "?", "NaN date"},
    {kInf, 0.0, "?", "infinite date"},
    {-kInf, 0.0, "?", "minus infinite date"},
    {1e300, 0.0, "?", "huge date"},
    {20000101.0, kNaN, "N", "NaN time"},
    {20000101.0, kInf, "?", "infinite time"},
    {20000101.0, -1e300, "?", "huge negative time"},
};
// clang-format on

TEST(NonFiniteInputs, Julian)
{
    for (const JulianCase &c : kJulianCases) {
        const double packed[2] = {c.date, c.time};
        double twin;
        julian_(packed, &twin);
        const double out[2] = {julian(packed), twin};
        expect_outcome(out, std::string(2, c.outcome[0]).c_str(), c.what);
    }
}

TEST(NonFiniteInputs, Ymdhms2jul)
{
    const double seconds[] = {kNaN, kInf, -kInf, 1e300};
    const char *outcomes[] = {"N", "I", "I", "F"};
    for (int i = 0; i < 4; ++i) {
        double dn;
        ymdhms2jul(2000, 1, 1, 0, 0, seconds[i], &dn);
        expect_outcome(&dn, outcomes[i], "seconds " + std::to_string(seconds[i]));
    }
}

// ---------------------------------------------------------------------------
// Solar ephemeris
// ---------------------------------------------------------------------------

// A day count beyond 2^31 turns of dmod leaves the reduced elements
// unspecified; they must still come back without a fault.
TEST(NonFiniteInputs, Ephparms)
{
    struct {
        double t;
        const char *outcome;
    } const cases[] = {
        {kNaN, "NNNN"}, {kInf, "????"}, {-kInf, "????"}, {1e300, "????"}, {-1e300, "????"}};
    for (const auto &c : cases) {
        double elements[4];
        ephparms(c.t, &elements[0], &elements[1], &elements[2], &elements[3]);
        expect_outcome(elements, c.outcome, "t = " + std::to_string(c.t));
    }
}

struct NutateCase {
    double t, sun_longitude, sun_anomaly, moon_longitude, node;
    const char *outcome;  // nutation in longitude, obliquity
    const char *what;
};

// Which series each input enters: t only the mean obliquity, the anomaly
// and the Moon's longitude only the nutation in longitude.
// clang-format off
const NutateCase kNutateCases[] = {
    {kNaN, 280.46592, 357.52772, 218.31643, 125.04452, "FN", "NaN day count"},
    {0.0, kNaN, 357.52772, 218.31643, 125.04452, "NN", "NaN Sun longitude"},
    {0.0, 280.46592, kNaN, 218.31643, 125.04452, "NF", "NaN Sun anomaly"},
    {0.0, 280.46592, 357.52772, kNaN, 125.04452, "NF", "NaN Moon longitude"},
    {0.0, 280.46592, 357.52772, 218.31643, kNaN, "NN", "NaN node"},
    {0.0, kInf, 357.52772, 218.31643, 125.04452, "NN", "infinite Sun longitude"},
};
// clang-format on

TEST(NonFiniteInputs, Nutate)
{
    for (const NutateCase &c : kNutateCases) {
        double out[2];
        nutate(c.t, c.sun_longitude, c.sun_anomaly, c.moon_longitude, c.node, &out[0], &out[1]);
        expect_outcome(out, c.outcome, c.what);
    }
}

// The distance stays within 1.00014 +- 0.01685 AU for any time of day,
// however far out of the day.
TEST(NonFiniteInputs, EsdistExtremeMilliseconds)
{
    const int year = 2000, day = 1;
    for (int msec : {INT_MIN, -86400000, 0, 86400000, INT_MAX}) {
        const double distance = esdist_(&year, &day, &msec);
        EXPECT_GE(distance, 1.00014 - 0.01685) << msec;
        EXPECT_LE(distance, 1.00014 + 0.01685) << msec;
    }
}

// A NaN instant makes every Sun vector, distance and hour angle NaN, and the
// solar azimuth 0 behind the NaN zenith.  Each case starts from the same
// cache state.
TEST(NonFiniteInputs, NutationCacheUsersGivenNaN)
{
    int year = 2000, day = 1;
    double seconds = kNaN;

    settle_nutation_cache();
    float f[4];
    getUnitInertialSunVector<float>(year, day, seconds, f, f[3]);
    expect_outcome(f, "NNN N", "getUnitInertialSunVector<float>");

    settle_nutation_cache();
    double d[4];
    getUnitInertialSunVector<double>(year, day, seconds, d, d[3]);
    expect_outcome(d, "NNN N", "getUnitInertialSunVector<double>");

    settle_nutation_cache();
    sun2000(year, day, seconds, f, &f[3]);
    expect_outcome(f, "NNN N", "sun2000");

    settle_nutation_cache();
    getUnitRotatingSunVector<float>(year, day, seconds, f, f[3]);
    expect_outcome(f, "NNN N", "getUnitRotatingSunVector<float>");

    settle_nutation_cache();
    getUnitRotatingSunVector<double>(year, day, seconds, d, d[3]);
    expect_outcome(d, "NNN N", "getUnitRotatingSunVector<double>");

    settle_nutation_cache();
    l_sun_(&year, &day, &seconds, f, &f[3]);
    expect_outcome(f, "NNN N", "l_sun_");

    double gha[2];
    const double fractional_day = kNaN;
    settle_nutation_cache();
    gha2000(year, fractional_day, &gha[0]);
    settle_nutation_cache();
    gha2000_(&year, &fractional_day, &gha[1]);
    expect_outcome(gha, "NN", "gha2000, gha2000_");
}

// Days far outside any year: the hour angle is then left unspecified (dmod
// beyond 2^31 turns), but the day number of such a day must not overflow.
// 2147483000 still truncates to an int; the larger ones give INT_MIN.
TEST(NonFiniteInputs, HourAngleOfHugeDays)
{
    for (double day : {2147483000.0, -2147483000.0, 2147483647.5, 1e300, -1e300, kInf}) {
        settle_nutation_cache();
        double gha;
        gha2000(2000, day, &gha);
        expect_outcome(&gha, "?", "gha2000 of day " + std::to_string(day));
    }
    // 5.1516e10 hours is day 2146500001 of the year, still an int.
    for (float hours : {5.1516e10f, -5.1516e10f, 1e38f}) {
        settle_nutation_cache();
        const int year = 2000, day = 1;
        const float lon = 0, lat = 0;
        float out[2];
        sunangs_(&year, &day, &hours, &lon, &lat, &out[0], &out[1]);
        expect_outcome(out, "??", "sunangs_ at " + std::to_string(hours) + " hours");
    }
}

struct SunangsCase {
    float hours, lon, lat;
    const char *outcome;  // zenith, azimuth
    const char *what;
};

// clang-format off
const SunangsCase kSunangsCases[] = {
    {kNaNf, 0, 0, "N0", "NaN hours"},
    {12, kNaNf, 0, "N0", "NaN longitude"},
    {12, 0, kNaNf, "N0", "NaN latitude"},
    {12, kInff, 0, "N0", "infinite longitude"},
    {12, 0, 90, "FF", "the pole: east comes from cos(90 / 57.29577951), not 0"},
};
// clang-format on

TEST(NonFiniteInputs, Sunangs)
{
    for (const SunangsCase &c : kSunangsCases) {
        settle_nutation_cache();
        const int year = 2000, day = 1;
        float out[2] = {-1, -1};
        sunangs_(&year, &day, &c.hours, &c.lon, &c.lat, &out[0], &out[1]);
        expect_outcome(out, c.outcome, c.what);
    }
}

// ---------------------------------------------------------------------------
// Flat matrices and vectors
// ---------------------------------------------------------------------------

struct CrossCase {
    float a[3], b[3];
    const char *outcome;
    const char *what;
};

// clang-format off
const CrossCase kCrossCases[] = {
    {{kNaNf, 1, 2}, {3, 4, 5}, "FNN", "NaN x of the first: the x of the product skips it"},
    {{0, kNaNf, 2}, {3, 4, 5}, "NFN", "NaN y of the first"},
    {{0, 1, 2}, {3, 4, kNaNf}, "NNF", "NaN z of the second"},
    {{kInff, 0, 0}, {0, 1, 0}, "0NI", "infinite x: infinity times 0 in y"},
    {{3e38f, 0, 0}, {0, 3e38f, 0}, "00I", "huge: the float product overflows"},
};
// clang-format on

TEST(NonFiniteInputs, Crossp)
{
    for (const CrossCase &c : kCrossCases) {
        float v[3];
        EXPECT_EQ(crossp_(c.a, c.b, v), 0) << c.what;
        expect_outcome(v, c.outcome, c.what);
    }
}

// A NaN in row i of the first factor spoils row i of the product, a NaN in
// column j of the second spoils column j (0 times NaN is NaN: no term is
// skipped).  matmpy_ is the same in column order.
TEST(NonFiniteInputs, Matmpy)
{
    float a[9], b[9];
    const float a_angles[3] = {10, 20, 30}, b_angles[3] = {-40, 5, 75};
    oceuler(a_angles, a);
    oceuler(b_angles, b);

    float m1[9], m2[9], product[9];
    std::memcpy(m1, a, sizeof a);
    m1[5] = kNaNf;  // row 1, column 2
    matmpy(m1, b, product);
    expect_outcome(product, "FFF NNN FFF", "matmpy, NaN in row 1 of m1");

    std::memcpy(m2, b, sizeof b);
    m2[1] = kNaNf;  // row 0, column 1
    matmpy(a, m2, product);
    expect_outcome(product, "FNF FNF FNF", "matmpy, NaN in column 1 of m2");

    std::memcpy(m1, a, sizeof a);
    m1[7] = kNaNf;  // column order: row 1, column 2
    matmpy_(m1, b, product);
    expect_outcome(product, "FNF FNF FNF", "matmpy_, NaN in row 1 of m1 (column order)");

    matmpy_(m1, b, m1);  // in place, through its copies
    expect_outcome(m1, "FNF FNF FNF", "matmpy_ in place");
}

// ---------------------------------------------------------------------------
// Scalar and vector utilities
// ---------------------------------------------------------------------------

TEST(NonFiniteInputs, DegreeConversions)
{
    const double in[] = {kNaN, kInf, -kInf, 1e308, 5e-324};
    const char *deg_outcomes = "NII F?";  // 5e-324 x 0.0174... underflows to 0
    const char *rad_outcomes = "NII IF";  // 1e308 x 57.29... overflows
    double degrees[5], radians[5];
    for (int i = 0; i < 5; ++i) {
        degrees[i] = deg2rad(in[i]);
        radians[i] = rad2deg(in[i]);
    }
    expect_outcome(degrees, deg_outcomes, "deg2rad");
    expect_outcome(radians, rad_outcomes, "rad2deg");
}

TEST(NonFiniteInputs, AngularDistance)
{
    struct {
        double lat1, lon1, lat2, lon2;
        const char *outcome;
    } const cases[] = {
        {kNaN, 0, 0, 0, "N"},
        {0, kNaN, 0, 0, "N"},
        {0, 0, kNaN, 0, "N"},
        {0, 0, 0, kNaN, "N"},
        {kInf, 0, 0, 0, "N"},
        {0, kInf, 0, 0, "N"},
        {1e300, -1e300, 1e300, 1e300, "F"},
        {5e-324, 0, -5e-324, 0, "F"},
    };
    for (const auto &c : cases) {
        const double angle = angular_distance(c.lat1, c.lon1, c.lat2, c.lon2);
        expect_outcome(&angle, c.outcome, "angular_distance");
        if (std::isfinite(angle)) {
            EXPECT_GE(angle, 0.0);
            EXPECT_LE(angle, 3.141592653589793);
        }
    }
}

TEST(NonFiniteInputs, SquareNormDot)
{
    const double with_nan[3] = {1, kNaN, 2}, with_inf[2] = {kInf, 1};
    const double huge[2] = {1e200, 1e200}, tiny[2] = {1e-200, 1e-200};
    // clang-format off
    const double out[] = {
        square(with_nan, 3), norm(with_nan, 3), dot(with_nan, huge, 2),
        square(with_inf, 2), norm(with_inf, 2), dot(with_inf, tiny, 2),
        square(huge, 2),     norm(huge, 2),     dot(huge, huge, 2),
        square(tiny, 2),     norm(tiny, 2),     dot(tiny, tiny, 2),
        square(nullptr, 0),  norm(nullptr, 0),  dot(nullptr, nullptr, 0),
    };
    // clang-format on
    // The norm is the root of the plain sum of squares, with no rescaling:
    // it overflows and underflows with that sum.
    expect_outcome(out, "NNN III III 000 000", "square, norm, dot");
}

TEST(NonFiniteInputs, Dmod)
{
    struct {
        double a, b;
        const char *outcome;
    } const cases[] = {
        {kNaN, 360.0, "N"},  {10.0, kNaN, "N"},    {kInf, 360.0, "?"},   {-kInf, 360.0, "?"},
        {1e300, 360.0, "?"}, {-1e300, 360.0, "?"}, {10.0, 0.0, "?"},     {0.0, 0.0, "?"},
        {10.0, kInf, "?"},   {7.7e11, 360.0, "F"}, {5e-324, 360.0, "F"},
    };
    for (const auto &c : cases) {
        const double r = dmod(c.a, c.b);
        expect_outcome(&r, c.outcome,
                       "dmod(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")");
    }
}

}  // namespace
