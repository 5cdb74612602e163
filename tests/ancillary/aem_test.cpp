// The AEM reader, builder, writer and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ancillary_fixtures.h"
#include "geonav.h"
#include "support/test_support.h"

namespace {

using namespace ancillary_test;
using test_support::same_bits;

// One segment, scalar last, a quarter turn about z over 100 s.
const char kAem[] = "CCSDS_AEM_VERS = 1.0\n"
                    "CREATION_DATE = 2027-002T00:00:00\n"
                    "ORIGINATOR = GEONAV\n"
                    "META_START\n"
                    "OBJECT_NAME = SAT-A\n"
                    "OBJECT_ID = 2027-001A\n"
                    "CENTER_NAME = EARTH\n"
                    "REF_FRAME_A = EME2000\n"
                    "REF_FRAME_B = SC_BODY_1\n"
                    "ATTITUDE_DIR = A2B\n"
                    "TIME_SYSTEM = UTC\n"
                    "START_TIME = 2027-01-02T00:00:00\n"
                    "STOP_TIME = 2027-01-02T00:01:40\n"
                    "ATTITUDE_TYPE = QUATERNION\n"
                    "QUATERNION_TYPE = LAST\n"
                    "INTERPOLATION_METHOD = LINEAR\n"
                    "INTERPOLATION_DEGREE = 1\n"
                    "META_STOP\n"
                    "DATA_START\n"
                    "2027-01-02T00:00:00 0 0 0 1\n"
                    "2027-01-02T00:01:40 0 0 0.7071067811865476 0.7071067811865476\n"
                    "DATA_STOP\n";

// Lets AemPtr release its handle through the library's own free function. std::unique_ptr skips
// the deleter when it holds null, so a refused parse never reaches geonav_aem_free.
struct AemDeleter {
    void operator()(geonav_aem *aem) const { geonav_aem_free(aem); }
};
using AemPtr = std::unique_ptr<geonav_aem, AemDeleter>;

// Gives null when the text is refused, with the reason left in error, so callers check the pointer
// before using it. The name "test.aem" stands in for a file path, and the refusal test expects it
// at the start of each message.
AemPtr parse(const std::string &text, geonav_ancillary_error &error)
{
    return AemPtr(geonav_aem_parse(text.data(), text.size(), "test.aem", &error));
}

// Checks that the reader hands back the file's own order and direction instead of converting to
// one convention; a caller therefore has to consult QUATERNION_TYPE and ATTITUDE_DIR to interpret
// the numbers.
TEST(AemRead, KeepsQuaternionsAsWrittenAndTheirConventions)
{
    geonav_ancillary_error error;
    AemPtr aem = parse(kAem, error);
    ASSERT_TRUE(aem) << error.message;
    ASSERT_EQ(geonav_aem_segment_count(aem.get()), 1);
    EXPECT_STREQ(geonav_aem_metadata(aem.get(), 0, "QUATERNION_TYPE"), "LAST");
    EXPECT_STREQ(geonav_aem_metadata(aem.get(), 0, "ATTITUDE_DIR"), "A2B");
    EXPECT_STREQ(geonav_aem_metadata(aem.get(), 0, "REF_FRAME_B"), "SC_BODY_1");
    ASSERT_EQ(geonav_aem_record_count(aem.get(), 0), 2);
    // The quaternions come as one flat array, four doubles per record. Index 3 is the scalar of
    // record 0, and index 6 is 4 * 1 + 2, the z component of record 1.
    const double *q = geonav_aem_quaternions(aem.get(), 0);
    EXPECT_EQ(q[3], 1.0);
    EXPECT_EQ(q[6], 0.7071067811865476);
    // Epoch seconds count from the start of the day, so 00:01:40 is 60 + 40 = 100.
    EXPECT_EQ(geonav_aem_epoch_seconds(aem.get(), 0)[1], 100.0);
}

// clang-format off
struct BadCase { const char *what; const char *replace; const char *with; long line;
                 // The field must match in full, and is empty where the error belongs to no single
                 // field; says is only a fragment looked for within the message.
                 const char *field; const char *says; };
const BadCase kBadCases[] = {
    {"far from unit norm", "0 0 0 1\n", "0 0 0.001 1.0001\n", 20, "QUATERNION", "norm"},
    {"truncated: no DATA_STOP", "DATA_STOP\n", "", 21, "DATA_STOP", "truncated"},
    {"truncated inside a line", " 0 0 0.7071067811865476 0.7071067811865476\n", " 0 0 0.7\n", 21,
     "QC", "missing"},
    {"another attitude type", "ATTITUDE_TYPE = QUATERNION", "ATTITUDE_TYPE = EULER_ANGLE", 18,
     "ATTITUDE_TYPE", "'EULER_ANGLE' is not read here"},
    {"attitude type not of the format", "ATTITUDE_TYPE = QUATERNION", "ATTITUDE_TYPE = MATRIX",
     14, "ATTITUDE_TYPE", "not one of"},
    {"missing direction", "ATTITUDE_DIR = A2B\n", "", 17, "ATTITUDE_DIR", "mandatory"},
    {"missing scalar position", "QUATERNION_TYPE = LAST\n", "", 17, "QUATERNION_TYPE",
     "mandatory"},
    {"bad direction", "ATTITUDE_DIR = A2B", "ATTITUDE_DIR = BODY", 10, "ATTITUDE_DIR",
     "not one of"},
    {"unknown keyword", "CENTER_NAME = EARTH", "CENTRE_NAME = EARTH", 7, "CENTRE_NAME",
     "unknown keyword"},
    {"bad rotation sequence", "INTERPOLATION_DEGREE = 1", "EULER_ROT_SEQ = 324", 17,
     "EULER_ROT_SEQ", "three axes"},
    {"epoch not increasing", "2027-01-02T00:01:40 0 0", "2027-01-02T00:00:00 0 0", 21, "EPOCH",
     "not after"},
    {"epoch after STOP_TIME", "2027-01-02T00:01:40 0 0", "2027-01-02T00:01:41 0 0", 21, "EPOCH",
     "STOP_TIME"},
    {"five numbers", " 0 0 0 1\n", " 0 0 0 1 0\n", 20, "", "more than four"},
    {"unparsable component", " 0 0 0 1\n", " 0 0 O 1\n", 20, "Q3", "not a number"},
    {"no DATA_START", "DATA_START\n", "", 19, "DATA_START", "expected"},
};
// clang-format on

TEST(AemRead, RefusesBadInputNamingLineAndField)
{
    for (const BadCase &c : kBadCases) {
        geonav_ancillary_error error;
        AemPtr aem = parse(edited(kAem, c.replace, c.with), error);
        // Non-fatal checks let the remaining rows run after one fails, which is why every failure
        // message carries the row's label.
        EXPECT_FALSE(aem) << c.what;
        EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message;
        EXPECT_STREQ(error.field, c.field) << c.what << ": " << error.message;
        const std::string message = error.message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        // With a start position of 0, rfind can match only at index 0, so this tests a prefix such
        // as "test.aem:20:" and not an occurrence further along.
        EXPECT_EQ(message.rfind("test.aem:" + std::to_string(c.line) + ":", 0), 0u) << message;
    }
}

// The rotation matrix of a unit quaternion given as scalar w and vector
// part v: the matrix that turns vectors by the rotation.
void matrix_of(double w, const double v[3], double m[3][3])
{
    const double x = v[0], y = v[1], z = v[2];
    // The 1 - 2(...) diagonal holds only for unit norm. Every element is built from products of
    // two components, so q and -q give the same matrix. With w = z = 0.7071 and x = y = 0, m[0][1]
    // is -1 and m[1][0] is 1, a quarter turn taking x to y.
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - z * w);
    m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w);
    m[2][1] = 2 * (y * z + x * w);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

// The A-to-B matrix of an interpolated quaternion, from its metadata.
void a_to_b(const double q[4], bool scalar_first, bool b2a, double m[3][3])
{
    const double w = scalar_first ? q[0] : q[3];
    const double v[3] = {scalar_first ? q[1] : q[0], scalar_first ? q[2] : q[1],
                         scalar_first ? q[3] : q[2]};
    // For a unit quaternion, negating the vector part gives the inverse rotation, which turns a
    // B-to-A attitude into A-to-B.
    const double inverse[3] = {-v[0], -v[1], -v[2]};
    matrix_of(w, b2a ? inverse : v, m);
}

// One attitude history written in all four conventions (scalar first or
// last, A2B or B2A), built, written, read and interpolated: the same
// matrices within 1e-12, and every value read back bit for bit.
TEST(AemWrite, FourConventionsRoundTripToOneAttitude)
{
    constexpr int kRecords = 40;
    std::vector<double> days(kRecords, kDay), seconds(kRecords);
    std::vector<double> truth(4 * kRecords);  // scalar last, A2B
    for (int i = 0; i < kRecords; ++i) {
        // The added 0.1 has no exact binary form, so the written decimals need enough digits to
        // restore the same bits.
        seconds[i] = 10.0 * i + 0.1;
        // The sine term makes the turn rate uneven, while the angle still grows at every step and
        // ends near 1.06 rad.
        const double angle = 0.02 * i + 0.3 * std::sin(0.05 * i);
        // A unit axis (0.2304 + 0.36 + 0.4096 = 1), so each quaternion built from it has unit norm
        // up to rounding.
        const double axis[3] = {0.48, -0.6, 0.64};
        for (int c = 0; c < 3; ++c) {
            truth[4 * i + c] = axis[c] * std::sin(angle / 2);
        }
        truth[4 * i + 3] = std::cos(angle / 2);
    }
    const char *header_keys[] = {"CCSDS_AEM_VERS", "CREATION_DATE", "ORIGINATOR"};
    const char *header_values[] = {"1.0", "2027-01-02T00:00:00", "GEONAV"};
    ScratchDir dir;
    // The outer two queries fall on the first and last epochs, so both ends of the table must
    // count as inside. The middle one lies between records 12 (120.1 s) and 13 (130.1 s).
    const double query_seconds[3] = {0.1, 123.456, 390.1};
    const double query_days[3] = {kDay, kDay, kDay};
    double reference[3][3][3];
    bool have_reference = false;
    for (const char *type : {"FIRST", "LAST"}) {
        for (const char *direction : {"A2B", "B2A"}) {
            const bool first = type[0] == 'F';
            const bool b2a = direction[0] == 'B';
            std::vector<double> q(4 * kRecords);
            for (int i = 0; i < kRecords; ++i) {
                const double *t = &truth[4 * i];
                // Record 0 has angle 0, so its vector part holds zeros of both signs, and this
                // factor swaps them; the bitwise comparison after reading covers those signs as
                // well.
                const double sign = b2a ? -1.0 : 1.0;  // the inverse rotation
                const double vec[3] = {sign * t[0], sign * t[1], sign * t[2]};
                double *out = &q[4 * i];
                if (first) {
                    out[0] = t[3];
                    std::memcpy(out + 1, vec, sizeof vec);
                } else {
                    std::memcpy(out, vec, sizeof vec);
                    out[3] = t[3];
                }
            }
            geonav_ancillary_error error;
            AemPtr built(geonav_aem_new(header_keys, header_values, 3, &error));
            ASSERT_TRUE(built) << error.message;
            const char *keys[] = {"OBJECT_NAME",   "OBJECT_ID",      "REF_FRAME_A", "REF_FRAME_B",
                                  "ATTITUDE_DIR",  "TIME_SYSTEM",    "START_TIME",  "STOP_TIME",
                                  "ATTITUDE_TYPE", "QUATERNION_TYPE"};
            // Paired with keys by position, ten of each. STOP_TIME is ten minutes after
            // START_TIME, leaving room for the last record at 390.1 s. No INTERPOLATION_METHOD is
            // given, and the interpolation below must still succeed.
            const char *values[] = {"SAT",
                                    "X",
                                    "EME2000",
                                    "SC_BODY_1",
                                    direction,
                                    "TAI",
                                    "2027-01-02T00:00:00",
                                    "2027-01-02T00:10:00",
                                    "QUATERNION",
                                    type};
            // The flat vector is viewed as kRecords rows of four doubles, the shape the call
            // takes.
            ASSERT_EQ(geonav_aem_add_segment(
                          built.get(), keys, values, 10, kRecords, days.data(), seconds.data(),
                          reinterpret_cast<const double(*)[4]>(q.data()), &error),
                      0)
                << error.message;
            // The name includes both conventions, as in FIRSTA2B.aem, so each pass writes a file
            // of its own.
            const std::string path = dir.file(std::string(type) + direction + ".aem");
            ASSERT_EQ(geonav_aem_write(built.get(), path.c_str(), &error), 0) << error.message;
            AemPtr read(geonav_aem_read(path.c_str(), &error));
            ASSERT_TRUE(read) << error.message;
            ASSERT_EQ(geonav_aem_record_count(read.get(), 0), kRecords);
            EXPECT_TRUE(same_bits(geonav_aem_quaternions(read.get(), 0), q.data(), 4 * kRecords));
            EXPECT_TRUE(
                same_bits(geonav_aem_epoch_seconds(read.get(), 0), seconds.data(), kRecords));
            EXPECT_STREQ(geonav_aem_metadata(read.get(), 0, "QUATERNION_TYPE"), type);

            double r[3][4];
            ASSERT_EQ(geonav_aem_interpolate(read.get(), 0, query_days, query_seconds, 3, r),
                      NAV_TABLE_OK);
            for (int k = 0; k < 3; ++k) {
                double m[3][3];
                // Raw components differ between conventions in order and sign, so the comparison
                // is made on A-to-B matrices.
                a_to_b(r[k], first, b2a, m);
                if (!have_reference) {
                    std::memcpy(reference[k], m, sizeof m);
                    continue;
                }
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        EXPECT_NEAR(m[i][j], reference[k][i][j], 1e-12) << type << direction;
                    }
                }
            }
            // Set only after all three queries of the first pass are stored. Setting it inside the
            // loop would compare the second and third queries with uninitialised matrices.
            have_reference = true;
        }
    }
}

// Checks a midpoint, the last epoch, a time past the end, a sign-flipped record and an unsupported
// method, all on a table of two records.
TEST(AemInterpolate, SphericalLinearNeverOutside)
{
    geonav_ancillary_error error;
    AemPtr aem = parse(kAem, error);
    ASSERT_TRUE(aem) << error.message;
    // Half way through a quarter turn about z: an eighth of a turn.
    const double days[2] = {kDay, kDay};
    const double seconds[2] = {50.0, 100.0};
    double q[2][4];
    ASSERT_EQ(geonav_aem_interpolate(aem.get(), 0, days, seconds, 2, q), NAV_TABLE_OK);
    // A quaternion carries half the rotation angle: an eighth of a turn is pi/4, so z is
    // sin(pi/8), about 0.3827, and the scalar is cos(pi/8), about 0.9239.
    EXPECT_NEAR(q[0][2], std::sin(M_PI / 8), 1e-15);
    EXPECT_NEAR(q[0][3], std::cos(M_PI / 8), 1e-15);
    // Doubles near 0.7071 are about 1.1e-16 apart, so this tolerance in effect demands the stored
    // value exactly at the last epoch.
    EXPECT_NEAR(q[1][2], 0.7071067811865476, 1e-16);
    const double outside[1] = {100.5};
    // Half a second past the last record must be refused, not extrapolated.
    EXPECT_EQ(geonav_aem_interpolate(aem.get(), 0, days, outside, 1, q), NAV_TABLE_OUTSIDE);
    // The short way: the second record negated is the same attitude.
    AemPtr negated = parse(edited(kAem, "0 0 0.7071067811865476 0.7071067811865476",
                                  "-0 -0 -0.7071067811865476 -0.7071067811865476"),
                           error);
    ASSERT_TRUE(negated) << error.message;
    double r[1][4];
    ASSERT_EQ(geonav_aem_interpolate(negated.get(), 0, days, seconds, 1, r), NAV_TABLE_OK);
    // The two records now have a negative dot product. Interpolating without flipping one of them
    // would go the long way round and give z near -0.9239; the expected positive value also shows
    // that the result keeps the first record's sign.
    EXPECT_NEAR(r[0][2], std::sin(M_PI / 8), 1e-15);
    // A method the library does not do is said so.
    AemPtr lagrange = parse(
        edited(kAem, "INTERPOLATION_METHOD = LINEAR", "INTERPOLATION_METHOD = LAGRANGE"), error);
    // The file itself is accepted, since LAGRANGE is valid metadata; the refusal comes only when
    // interpolation is requested, with a status distinct from NAV_TABLE_OUTSIDE.
    ASSERT_TRUE(lagrange) << error.message;
    EXPECT_EQ(geonav_aem_interpolate(lagrange.get(), 0, days, seconds, 1, r),
              GEONAV_ANCILLARY_NO_METHOD);
}

}  // namespace
