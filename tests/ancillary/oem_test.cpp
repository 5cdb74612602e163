// The OEM reader, builder, writer and interpolation: a small file read to
// its values, round trips bit for bit, every refusal naming its file, line
// and field, and the interpolation as the file says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ancillary_fixtures.h"
#include "geonav.h"
#include "support/test_support.h"

namespace {

using namespace ancillary_test;
using test_support::same_bits;

// Two segments: the first of 6-number lines in the calendar form of time,
// the second in the day-of-year form with accelerations on one line and a
// covariance section.
const char kOem[] = "CCSDS_OEM_VERS = 2.0\n"
                    "COMMENT made by hand for the tests\n"
                    "CREATION_DATE = 2027-01-02T00:00:00\n"
                    "ORIGINATOR = GEONAV\n"
                    "\n"
                    "META_START\n"
                    "COMMENT first arc\n"
                    "OBJECT_NAME = SAT-A\n"
                    "OBJECT_ID = 2027-001A\n"
                    "CENTER_NAME = EARTH\n"
                    "REF_FRAME = EME2000\n"
                    "TIME_SYSTEM = UTC\n"
                    "START_TIME = 2027-01-02T00:00:00.000\n"
                    "STOP_TIME = 2027-01-02T00:02:00.000\n"
                    "INTERPOLATION = HERMITE\n"
                    "INTERPOLATION_DEGREE = 3\n"
                    "META_STOP\n"
                    "COMMENT data follow\n"
                    "2027-01-02T00:00:00.000 7000.0 0.0 0.0 0.0 7.5 0.0\n"
                    "2027-01-02T00:01:00.000  6984.1 449.3  0.25 -0.53 7.48 0.001\n"
                    "2027-01-02T00:02:00.000 6936.6 896.7 0.5 -1.06 7.43 0.002\n"
                    "META_START\n"
                    "OBJECT_NAME = SAT-A\n"
                    "OBJECT_ID = 2027-001A\n"
                    "CENTER_NAME = EARTH\n"
                    "REF_FRAME = ITRF2014\n"
                    "TIME_SYSTEM = TAI\n"
                    "START_TIME = 2027-002T00:10:00\n"
                    "USEABLE_START_TIME = 2027-002T00:10:30\n"
                    "STOP_TIME = 2027-002T00:11:00Z\n"
                    "META_STOP\n"
                    "2027-002T00:10:00 1 2 3 4 5 6 7e-3 8E-3 -9.5e-3\n"
                    "2027-002T00:11:00Z +1.5 2.5 3.5 4.5 5.5 6.5\n"
                    "COVARIANCE_START\n"
                    "EPOCH = 2027-002T00:10:00\n"
                    "COV_REF_FRAME = RTN\n"
                    "1\n2 3\n4 5 6\n7 8 9 10\n11 12 13 14 15\n16 17 18 19 20 21\n"
                    "COVARIANCE_STOP\n";

// Lets a unique_ptr own the library's handle, so a test that leaves early through an ASSERT still
// frees it. unique_ptr does not call the deleter for a null pointer, so a refused parse needs no
// special case.
struct OemDeleter {
    void operator()(geonav_oem *oem) const { geonav_oem_free(oem); }
};
using OemPtr = std::unique_ptr<geonav_oem, OemDeleter>;

// The length is passed explicitly. The name "test.oem" is what the parser puts at the head of its
// messages, and RefusesBadInputNamingLineAndField checks for it, so the two must change together.
OemPtr parse(const std::string &text, geonav_ancillary_error &error)
{
    return OemPtr(geonav_oem_parse(text.data(), text.size(), "test.oem", &error));
}

TEST(OemRead, KeepsEveryValueAndKeyword)
{
    geonav_ancillary_error error;
    OemPtr oem = parse(kOem, error);
    ASSERT_TRUE(oem) << error.message;
    EXPECT_STREQ(geonav_oem_header(oem.get(), "CCSDS_OEM_VERS"), "2.0");
    EXPECT_STREQ(geonav_oem_header(oem.get(), "COMMENT"), "made by hand for the tests");
    // A keyword the file does not give reads as null, not as an empty string.
    EXPECT_EQ(geonav_oem_header(oem.get(), "MESSAGE_ID"), nullptr);
    ASSERT_EQ(geonav_oem_segment_count(oem.get()), 2);
    EXPECT_STREQ(geonav_oem_metadata(oem.get(), 0, "REF_FRAME"), "EME2000");
    EXPECT_STREQ(geonav_oem_metadata(oem.get(), 0, "COMMENT"), "first arc");
    EXPECT_STREQ(geonav_oem_metadata(oem.get(), 1, "TIME_SYSTEM"), "TAI");
    EXPECT_STREQ(geonav_oem_metadata(oem.get(), 1, "STOP_TIME"), "2027-002T00:11:00Z");
    // The file has segments 0 and 1, so index 2 is one past the end and gives null as an absent
    // keyword does.
    EXPECT_EQ(geonav_oem_metadata(oem.get(), 2, "REF_FRAME"), nullptr);

    ASSERT_EQ(geonav_oem_record_count(oem.get(), 0), 3);
    // The arrays are flat with three numbers per record, so component c of record i is at 3 * i +
    // c: pos[3] is the x of the second record and pos[5] its z.
    const double *days = geonav_oem_epoch_days(oem.get(), 0);
    const double *seconds = geonav_oem_epoch_seconds(oem.get(), 0);
    const double *pos = geonav_oem_positions(oem.get(), 0);
    const double *vel = geonav_oem_velocities(oem.get(), 0);
    EXPECT_EQ(days[1], kDay);
    // Epochs are split into the Julian date of midnight and the seconds of that day, so 00:01:00
    // is kDay and 60.0. Keeping the two apart avoids the rounding that a single day number with a
    // fraction would bring.
    EXPECT_EQ(seconds[1], 60.0);
    EXPECT_EQ(pos[3], 6984.1);
    EXPECT_EQ(pos[5], 0.25);
    EXPECT_EQ(vel[5], 0.001);
    // No line of segment 0 carries accelerations, so there is no array at all. Segment 1 has them
    // on one line of two and therefore gets an array with NaN in the gap.
    EXPECT_EQ(geonav_oem_accelerations(oem.get(), 0), nullptr);

    // The day-of-year form gives the same day; the line without
    // accelerations has NaN in their place.
    ASSERT_EQ(geonav_oem_record_count(oem.get(), 1), 2);
    EXPECT_EQ(geonav_oem_epoch_days(oem.get(), 1)[1], kDay);
    EXPECT_EQ(geonav_oem_epoch_seconds(oem.get(), 1)[1], 660.0);
    EXPECT_EQ(geonav_oem_positions(oem.get(), 1)[3], 1.5);
    const double *acc = geonav_oem_accelerations(oem.get(), 1);
    ASSERT_NE(acc, nullptr);
    // Exact comparison is intended: the compiler and the reader must both turn the same decimal
    // text into the nearest double, even when the file writes it as 8E-3.
    EXPECT_EQ(acc[1], 8e-3);
    EXPECT_EQ(acc[2], -9.5e-3);
    EXPECT_TRUE(std::isnan(acc[3]));

    ASSERT_EQ(geonav_oem_covariance_count(oem.get(), 1), 1);
    const double *cov_days = nullptr;
    const double *cov_seconds = nullptr;
    const double *cov = geonav_oem_covariances(oem.get(), 1, &cov_days, &cov_seconds);
    ASSERT_NE(cov, nullptr);
    // Six rows of 1 to 6 numbers make 1 + 2 + 3 + 4 + 5 + 6 = 21 values, stored in file order. The
    // row "4 5 6" lands at indexes 3 to 5, so the value at k is k + 1.
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(cov[k], k + 1.0);
    }
    EXPECT_EQ(cov_seconds[0], 600.0);
    EXPECT_STREQ(geonav_oem_covariance_frame(oem.get(), 1, 0), "RTN");
    EXPECT_EQ(geonav_oem_covariance_count(oem.get(), 0), 0);
}

// clang-format off
struct EpochCase { const char *text; double day; double seconds; };
// Days end in .5 because Julian dates turn over at noon. The seconds are counted from midnight:
// 12:34:56.789 is 12 * 3600 + 34 * 60 + 56.789 = 45296.789. Inside a leap second they pass 86400
// while the day stays the old one, so 23:59:60.5 is 86400.5 and not half a second of the next day.
const EpochCase kEpochCases[] = {
    {"2027-01-02T00:00:00",          kDay,       0.0},
    {"2027-002T00:00:00",            kDay,       0.0},
    {"2027-01-02T12:34:56.789",      kDay,       45296.789},
    {"2027-002T12:34:56.789Z",       kDay,       45296.789},
    {"2024-366T23:59:59",            2460675.5,  86399.0},   // 31 December of a leap year
    {"2024-02-29T00:00:00",          2460369.5,  0.0},
    {"2016-12-31T23:59:60.5",        2457753.5,  86400.5},   // inside a leap second
    {"2000-01-01T12:00:00",          2451544.5,  43200.0},   // J2000
};
// clang-format on

TEST(OemRead, BothTimeFormsAndTheLeapSecond)
{
    for (const EpochCase &c : kEpochCases) {
        // One time fills CREATION_DATE, START_TIME, STOP_TIME and the only record, so the form is
        // tried in header, metadata and data alike, and a record exactly on both limits has to be
        // accepted. The system must be UTC here, as the reader refuses a leap second in TAI.
        const std::string text = std::string("CCSDS_OEM_VERS = 2.0\nCREATION_DATE = ") + c.text +
                                 "\nORIGINATOR = X\nMETA_START\nOBJECT_NAME = A\nOBJECT_ID = A\n"
                                 "CENTER_NAME = EARTH\nREF_FRAME = GCRF\nTIME_SYSTEM = UTC\n"
                                 "START_TIME = " +
                                 c.text + "\nSTOP_TIME = " + c.text + "\nMETA_STOP\n" + c.text +
                                 " 1 2 3 4 5 6\n";
        geonav_ancillary_error error;
        OemPtr oem = parse(text, error);
        ASSERT_TRUE(oem) << c.text << ": " << error.message;
        EXPECT_EQ(geonav_oem_epoch_days(oem.get(), 0)[0], c.day) << c.text;
        EXPECT_EQ(geonav_oem_epoch_seconds(oem.get(), 0)[0], c.seconds) << c.text;
    }
}

// clang-format off
struct BadCase {
    const char *what;
    const char *replace;   // the text to change in kOem ...
    const char *with;      // ... and what to put in its place
    long line;             // the line the message names
    const char *field;     // the field it names
    const char *says;      // a piece of its reason
};
const BadCase kBadCases[] = {
    {"truncated after a record", "2027-01-02T00:02:00.000 6936.6 896.7 0.5 -1.06 7.43 0.002\n", "",
     21, "STOP_TIME", "truncated"},
    {"truncated inside a line", "2027-002T00:11:00Z +1.5 2.5 3.5 4.5 5.5 6.5\nCOVARIANCE_START",
     "2027-002T00:11:00Z +1.5 2.5 3.5\nCOVARIANCE_START", 33, "X_DOT", "found 3"},
    {"cut inside the covariance section", "11 12 13 14 15\n16 17 18 19 20 21\nCOVARIANCE_STOP\n",
     "11 12 13 14 15\n", 41, "COVARIANCE_STOP", "ends inside"},
    {"missing mandatory keyword", "REF_FRAME = EME2000\n", "", 16, "REF_FRAME", "mandatory"},
    {"missing header keyword", "ORIGINATOR = GEONAV\n", "", 5, "ORIGINATOR", "mandatory"},
    {"epoch not increasing", "2027-01-02T00:01:00.000 ", "2027-01-02T00:00:00.000 ",
     20, "EPOCH", "not after"},
    {"epoch before START_TIME", "2027-01-02T00:00:00.000 7000.0", "2027-01-01T23:59:59.000 7000.0",
     19, "EPOCH", "START_TIME"},
    {"unparsable number", "6984.1 449.3", "6984.1 449,3", 20, "Y", "not a number"},
    {"not a number: nan", "6984.1 449.3", "6984.1 nan", 20, "Y", "not a number"},
    {"unparsable line", "COMMENT data follow\n", "what is this\n", 18, "", "expected a data line"},
    {"unparsable time", "2027-01-02T00:01:00.000 ", "2027-01-02T00:01:0.000 ", 20, "EPOCH",
     "not a time"},
    {"seven numbers", " 7.48 0.001\n", " 7.48 0.001 9\n", 20, "Y_DDOT", "found 7"},
    {"unknown metadata keyword", "CENTER_NAME = EARTH\nREF_FRAME = EME2000",
     "CENTER_NAME = EARTH\nCENTRE = EARTH\nREF_FRAME = EME2000", 11, "CENTRE", "unknown keyword"},
    {"unknown header keyword", "ORIGINATOR = GEONAV", "ORIGINATOR = GEONAV\nAUTHOR = ME", 5,
     "AUTHOR", "unknown keyword"},
    {"keyword given twice", "OBJECT_ID = 2027-001A\n", "OBJECT_ID = 2027-001A\nOBJECT_ID = B\n",
     10, "OBJECT_ID", "twice"},
    {"time system unknown", "TIME_SYSTEM = UTC", "TIME_SYSTEM = LST", 12, "TIME_SYSTEM",
     "not a time system"},
    {"interpolation unknown", "INTERPOLATION = HERMITE", "INTERPOLATION = SPLINE", 15,
     "INTERPOLATION", "not one of"},
    {"interpolation degree", "INTERPOLATION_DEGREE = 3", "INTERPOLATION_DEGREE = three", 16,
     "INTERPOLATION_DEGREE", "whole number"},
    {"version unknown", "CCSDS_OEM_VERS = 2.0", "CCSDS_OEM_VERS = 9.9", 1, "CCSDS_OEM_VERS",
     "not a version"},
    {"not an OEM", "CCSDS_OEM_VERS = 2.0", "CCSDS_AEM_VERS = 1.0", 1, "CCSDS_OEM_VERS",
     "first line"},
    {"metadata keyword among the data", "COMMENT data follow\n", "REF_FRAME = GCRF\n", 18,
     "REF_FRAME", "outside a META_START"},
    {"metadata block not closed", "INTERPOLATION_DEGREE = 3\nMETA_STOP\n",
     "INTERPOLATION_DEGREE = 3\n2027-01-02T00:00:00.000 7000.0 0.0 0.0 0.0 7.5 0.0\n", 17, "",
     "expected KEYWORD = value"},
    {"stop before start", "STOP_TIME = 2027-01-02T00:02:00.000",
     "STOP_TIME = 2027-01-01T00:02:00.000", 17, "STOP_TIME", "before START_TIME"},
    {"covariance row too long", "\n4 5 6\n", "\n4 5 6 6.5\n", 39, "COVARIANCE", "more than 3"},
    {"leap second outside UTC", "2027-002T00:10:00 1 2 3", "2027-001T23:59:60.5 1 2 3", 32,
     "EPOCH", "leap second"},
    {"empty segment", "META_STOP\n2027-002T00:10:00 1 2 3 4 5 6 7e-3 8E-3 -9.5e-3\n"
     "2027-002T00:11:00Z +1.5 2.5 3.5 4.5 5.5 6.5\n", "META_STOP\n", 32, "EPOCH", "no data line"},
};
// clang-format on

TEST(OemRead, RefusesBadInputNamingLineAndField)
{
    for (const BadCase &c : kBadCases) {
        // Only the first match is changed, so text that occurs in both segments, such as the
        // OBJECT_ID line, is edited in the first. The covariance case includes the newlines around
        // "4 5 6" because the same digits also stand inside a data line.
        const std::string text = edited(kOem, c.replace, c.with);
        geonav_ancillary_error error;
        // Zeroing gives the checks below defined values to read even if the parser wrongly accepts
        // the text and leaves the error alone.
        std::memset(&error, 0, sizeof error);
        OemPtr oem = parse(text, error);
        // The checks in this loop are EXPECTs, so one failing case does not hide the ones after
        // it. The case's description is printed with each.
        EXPECT_FALSE(oem) << c.what;
        EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message;
        EXPECT_STREQ(error.field, c.field) << c.what << ": " << error.message;
        const std::string message = error.message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        const std::string where = "test.oem:" + std::to_string(c.line) + ":";
        EXPECT_EQ(message.rfind(where, 0), 0u) << c.what << ": " << message;
    }
}

TEST(OemRead, RefusesWhatIsNotARegularFileBeforeOpeningIt)
{
    ScratchDir dir;
    const std::string fifo = dir.file("pipe.oem");
    // Without the FIFO the first refusal would be for an absent file and would prove nothing about
    // file types, so a failed mkfifo ends the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    geonav_ancillary_error error;
    // A FIFO without a writer would block an open for reading: the read
    // returns at once.
    EXPECT_EQ(geonav_oem_read(fifo.c_str(), &error), nullptr);
    EXPECT_EQ(std::string(error.message), fifo + ": not a regular file");
    // An empty name leaves the scratch directory's own path with a trailing slash, which makes
    // this the case of a directory.
    EXPECT_EQ(geonav_oem_read(dir.file("").c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("not a regular file"), std::string::npos);
    EXPECT_EQ(geonav_oem_read(dir.file("absent.oem").c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("No such file"), std::string::npos);
    EXPECT_EQ(error.line, 0);
    // An empty text is refused for lacking the version keyword that has to come first.
    EXPECT_EQ(geonav_oem_parse("", 0, "empty.oem", &error), nullptr);
    EXPECT_STREQ(error.field, "CCSDS_OEM_VERS");
}

TEST(OemRead, ReadsAFileLikeItsText)
{
    ScratchDir dir;
    const std::string path = dir.write("a.oem", edited(kOem, "\n", "\r\n"));
    geonav_ancillary_error error;
    OemPtr oem(geonav_oem_read(path.c_str(), &error));
    ASSERT_TRUE(oem) << error.message;
    EXPECT_EQ(geonav_oem_record_count(oem.get(), 0), 3);
    EXPECT_STREQ(geonav_oem_header(oem.get(), "CCSDS_OEM_VERS"), "2.0");
}

// Every array and keyword of two OEMs, equal bit for bit.
void expect_same(const geonav_oem *a, const geonav_oem *b)
{
    // An ASSERT here returns from this helper only, and the calling test goes on. It still guards
    // the loops below, which index both files with counts taken from the first.
    ASSERT_EQ(geonav_oem_segment_count(a), geonav_oem_segment_count(b));
    for (const char *key : {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR", "COMMENT"}) {
        const char *va = geonav_oem_header(a, key);
        const char *vb = geonav_oem_header(b, key);
        // Absence is compared first: a keyword missing from both files is equal, one missing from
        // a single file is a failure.
        EXPECT_EQ(va == nullptr, vb == nullptr) << key;
        if (va != nullptr && vb != nullptr) {
            EXPECT_STREQ(va, vb) << key;
        }
    }
    for (int s = 0; s < geonav_oem_segment_count(a); ++s) {
        // Values are compared as text, so a writer that rewrote "2027-002T00:10:00" in the
        // calendar form would fail although the instant is the same. Only the keywords listed here
        // are compared, so a newly supported one has to be added.
        for (const char *key :
             {"OBJECT_NAME", "OBJECT_ID", "CENTER_NAME", "REF_FRAME", "REF_FRAME_EPOCH",
              "TIME_SYSTEM", "START_TIME", "USEABLE_START_TIME", "USEABLE_STOP_TIME", "STOP_TIME",
              "INTERPOLATION", "INTERPOLATION_DEGREE", "COMMENT"}) {
            const char *va = geonav_oem_metadata(a, s, key);
            const char *vb = geonav_oem_metadata(b, s, key);
            EXPECT_EQ(va == nullptr, vb == nullptr) << key;
            if (va != nullptr && vb != nullptr) {
                EXPECT_STREQ(va, vb) << key;
            }
        }
        const long n = geonav_oem_record_count(a, s);
        // The counts must agree before the arrays are compared, since the length from a is used to
        // read both.
        ASSERT_EQ(n, geonav_oem_record_count(b, s));
        const int count = static_cast<int>(n);
        // Bits are compared instead of values because == would accept -0.0 for 0.0 and would
        // reject the NaN that stands for a missing acceleration.
        EXPECT_TRUE(same_bits(geonav_oem_epoch_days(a, s), geonav_oem_epoch_days(b, s), count));
        EXPECT_TRUE(
            same_bits(geonav_oem_epoch_seconds(a, s), geonav_oem_epoch_seconds(b, s), count));
        EXPECT_TRUE(same_bits(geonav_oem_positions(a, s), geonav_oem_positions(b, s), 3 * count));
        EXPECT_TRUE(same_bits(geonav_oem_velocities(a, s), geonav_oem_velocities(b, s), 3 * count));
        const double *acc_a = geonav_oem_accelerations(a, s);
        const double *acc_b = geonav_oem_accelerations(b, s);
        // Having no acceleration array differs from having one full of NaN, so the null pointers
        // must agree before the contents are looked at.
        ASSERT_EQ(acc_a == nullptr, acc_b == nullptr);
        if (acc_a != nullptr) {
            EXPECT_TRUE(same_bits(acc_a, acc_b, 3 * count));
        }
        const long k = geonav_oem_covariance_count(a, s);
        ASSERT_EQ(k, geonav_oem_covariance_count(b, s));
        if (k > 0) {
            const double *da = nullptr, *sa = nullptr, *db = nullptr, *sb = nullptr;
            const double *ca = geonav_oem_covariances(a, s, &da, &sa);
            const double *cb = geonav_oem_covariances(b, s, &db, &sb);
            // Each covariance takes 21 numbers but only one day and one second, hence the
            // different lengths. The frame is optional and is compared like a keyword, absence
            // first.
            EXPECT_TRUE(same_bits(ca, cb, 21 * static_cast<int>(k)));
            EXPECT_TRUE(same_bits(da, db, static_cast<int>(k)));
            EXPECT_TRUE(same_bits(sa, sb, static_cast<int>(k)));
            for (long j = 0; j < k; ++j) {
                const char *fa = geonav_oem_covariance_frame(a, s, j);
                const char *fb = geonav_oem_covariance_frame(b, s, j);
                EXPECT_EQ(fa == nullptr, fb == nullptr);
                if (fa != nullptr && fb != nullptr) {
                    EXPECT_STREQ(fa, fb);
                }
            }
        }
    }
}

TEST(OemWrite, ReadWriteReadGivesBackEveryValue)
{
    ScratchDir dir;
    geonav_ancillary_error error;
    OemPtr first = parse(kOem, error);
    // kOem is a useful source because it mixes both time forms, a header comment, a record without
    // accelerations and a covariance, so each of these has to survive the writer.
    ASSERT_TRUE(first) << error.message;
    const std::string path = dir.file("again.oem");
    ASSERT_EQ(geonav_oem_write(first.get(), path.c_str(), &error), 0) << error.message;
    OemPtr second(geonav_oem_read(path.c_str(), &error));
    // The written text is added to the failure message, because the scratch directory is gone by
    // the time the failure is read.
    ASSERT_TRUE(second) << error.message << "\n" << read_text(path);
    expect_same(first.get(), second.get());
    // Writing what was read back writes the same text.
    const std::string path2 = dir.file("again2.oem");
    ASSERT_EQ(geonav_oem_write(second.get(), path2.c_str(), &error), 0) << error.message;
    EXPECT_EQ(read_text(path), read_text(path2));
}

// Times whose seconds need every digit of the fixed form: a subnormal
// second after midnight, and the last representable instant before the
// next minute.
TEST(OemWrite, TimesOfEveryDigitRoundTrip)
{
    // 319 zeros and a 1 after the point make 1e-320, far below the smallest normal double of about
    // 2.2e-308. A fixed number of decimals in the writer would turn it into zero, and the record
    // would fall on midnight.
    const std::string tiny = "2027-01-02T00:00:00." + std::string(319, '0') + "1";
    // This is the exact decimal expansion of the double just below 60, which is 2^-47 less.
    // Rounding it to fewer digits could give 60, a second that belongs to the next minute. It also
    // serves as STOP_TIME, so the last record sits exactly on its limit.
    const std::string late = "2027-01-02T00:00:59.99999999999999289457264239899814128875732421875";
    const std::string text = "CCSDS_OEM_VERS = 1.0\nCREATION_DATE = 2027-01-02T00:00:00\n"
                             "ORIGINATOR = X\nMETA_START\nOBJECT_NAME = A\nOBJECT_ID = A\n"
                             "CENTER_NAME = EARTH\nREF_FRAME = GCRF\nTIME_SYSTEM = TT\n"
                             "START_TIME = 2027-01-02T00:00:00\nSTOP_TIME = " +
                             late + "\nMETA_STOP\n" + tiny + " 1 2 3 4 5 6\n" + late +
                             " 1 2 3 4 5 6\n";
    geonav_ancillary_error error;
    OemPtr oem = parse(text, error);
    ASSERT_TRUE(oem) << error.message;
    // The parsed values are pinned before the round trip. Otherwise a reader that rounded both
    // times the same way on each pass would still satisfy expect_same.
    EXPECT_EQ(geonav_oem_epoch_seconds(oem.get(), 0)[0], 1e-320);
    EXPECT_EQ(geonav_oem_epoch_seconds(oem.get(), 0)[1], std::nextafter(60.0, 0.0));
    ScratchDir dir;
    const std::string path = dir.file("digits.oem");
    ASSERT_EQ(geonav_oem_write(oem.get(), path.c_str(), &error), 0) << error.message;
    OemPtr again(geonav_oem_read(path.c_str(), &error));
    ASSERT_TRUE(again) << error.message;
    expect_same(oem.get(), again.get());
}

// States of the low orbit every 60 s with times and values of every
// awkward kind (times off the whole second, values needing all 17 digits),
// built, written and read: every value equal.  The file (about 1.6 MB) is
// longer than the reader's buffer, so lines cross its refills.
TEST(OemWrite, BuiltStatesRoundTripBitForBit)
{
    constexpr int kRecords = 12000;
    std::vector<double> days(kRecords), seconds(kRecords);
    std::vector<double> pos(3 * kRecords), vel(3 * kRecords), acc(3 * kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Across midnight: the day changes in the middle of the segment, and
        // every time is a third of a second past its minute.
        const int whole = 83400 + 60 * i;
        // Integer division gives the whole days passed. Record 49 is at 86340 and still on kDay;
        // record 50 is at 86400, which becomes kDay + 1 and 0 plus the third of a second.
        days[i] = kDay + whole / 86400;
        seconds[i] = (whole % 86400) + 1.0 / 3.0;
        kLowOrbit.state(60.0 * i + 1.0 / 3.0, &pos[3 * i], &vel[3 * i]);
        for (int c = 0; c < 3; ++c) {
            // The attraction is divided by a fixed radius cubed, so it only approximates the
            // orbit's acceleration. That is enough, as the values need only be long fractions that
            // test the digits written.
            acc[3 * i + c] = -Kepler::kMu * pos[3 * i + c] / (7078.0 * 7078.0 * 7078.0);
        }
    }
    // The extremes of a double go into single components after the loop has filled the arrays. The
    // negative zero is caught only because expect_same compares bits.
    pos[0] = 5e-324;  // the smallest subnormal
    vel[1] = -0.0;
    pos[4] = 1.7976931348623157e308;
    const char *header_keys[] = {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR", "COMMENT"};
    const char *header_values[] = {"2.0", "2027-01-02T00:00:00", "GEONAV", "two lines\nof comment"};
    geonav_ancillary_error error;
    OemPtr built(geonav_oem_new(header_keys, header_values, 4, &error));
    ASSERT_TRUE(built) << error.message;
    const char *keys[] = {"OBJECT_NAME", "OBJECT_ID",     "CENTER_NAME",
                          "REF_FRAME",   "TIME_SYSTEM",   "START_TIME",
                          "STOP_TIME",   "INTERPOLATION", "INTERPOLATION_DEGREE"};
    // STOP_TIME is the last record's own time.
    const int last = 83400 + 60 * (kRecords - 1);
    char stop[64];
    // The last record is at 83400 + 60 * 11999 = 803340 s, which is 9 days and 25740 s, so the
    // text is 2027-01-11T07:09:00.3333333333333333. Sixteen threes read back as the same double as
    // 1.0 / 3.0. With fewer digits STOP_TIME would fall before the last record, which would then
    // lie outside its segment.
    std::snprintf(stop, sizeof stop, "2027-01-%02dT%02d:%02d:00.3333333333333333", 2 + last / 86400,
                  last % 86400 / 3600, last % 3600 / 60);
    const char *values[] = {"SAT", "2027-001A", "EARTH", "EME2000", "UTC", "2027-01-02T23:10:00",
                            stop,  "LAGRANGE",  "7"};
    // The flat vectors are viewed as rows of three, so each must hold 3 * kRecords numbers.
    // START_TIME is 23:10:00, or 83400 s, a third of a second before the first record.
    const int status =
        geonav_oem_add_segment(built.get(), keys, values, 9, kRecords, days.data(), seconds.data(),
                               reinterpret_cast<const double(*)[3]>(pos.data()),
                               reinterpret_cast<const double(*)[3]>(vel.data()),
                               reinterpret_cast<const double(*)[3]>(acc.data()), &error);
    ASSERT_EQ(status, 0) << error.message;
    ScratchDir dir;
    const std::string path = dir.file("built.oem");
    ASSERT_EQ(geonav_oem_write(built.get(), path.c_str(), &error), 0) << error.message;
    // Guards the purpose of the test: with fewer records the file could fit into the buffer and no
    // line would cross a refill. The limit is 1,048,576 bytes.
    EXPECT_GT(read_text(path).size(), 1u << 20);
    OemPtr read(geonav_oem_read(path.c_str(), &error));
    ASSERT_TRUE(read) << error.message;
    expect_same(built.get(), read.get());
    // A header value holding a newline must come back as one value with the newline in it,
    // whatever number of COMMENT lines it took in the file.
    EXPECT_STREQ(geonav_oem_header(read.get(), "COMMENT"), "two lines\nof comment");
}

TEST(OemWrite, BuilderHoldsValuesToTheReadersRules)
{
    const char *header_keys[] = {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR"};
    const char *header_values[] = {"2.0", "2027-01-02T00:00:00", "GEONAV"};
    geonav_ancillary_error error;
    const char *bad_header_values[] = {"2.0", "yesterday", "GEONAV"};
    EXPECT_EQ(geonav_oem_new(header_keys, bad_header_values, 3, &error), nullptr);
    EXPECT_STREQ(error.field, "CREATION_DATE");
    // The arrays are the valid ones, but a count of 2 hides the third pair, so ORIGINATOR is
    // missing.
    EXPECT_EQ(geonav_oem_new(header_keys, header_values, 2, &error), nullptr);
    EXPECT_STREQ(error.field, "ORIGINATOR");

    OemPtr oem(geonav_oem_new(header_keys, header_values, 3, &error));
    ASSERT_TRUE(oem);
    const char *keys[] = {"OBJECT_NAME", "OBJECT_ID",  "CENTER_NAME", "REF_FRAME",
                          "TIME_SYSTEM", "START_TIME", "STOP_TIME"};
    const char *values[] = {
        "SAT", "X", "EARTH", "GCRF", "UTC", "2027-01-02T00:00:00", "2027-01-02T00:01:00"};
    const double days[2] = {kDay, kDay};
    const double seconds[2] = {0.0, 60.0};
    // Both times lie within START_TIME and STOP_TIME, so their order is the only thing left to
    // refuse.
    const double backwards[2] = {60.0, 0.0};
    const double pos[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const double bad_pos[2][3] = {{1, 2, 3}, {4, NAN, 6}};
    const double vel[2][3] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(geonav_oem_add_segment(oem.get(), keys, values, 7, 2, days, backwards, pos, vel,
                                     nullptr, &error),
              -1);
    EXPECT_STREQ(error.field, "EPOCH");
    EXPECT_EQ(geonav_oem_add_segment(oem.get(), keys, values, 7, 2, days, seconds, bad_pos, vel,
                                     nullptr, &error),
              -1);
    // The NaN is the second component of the second record, and the error names that component by
    // the reader's field name, Y.
    EXPECT_STREQ(error.field, "Y");
    const char *unknown_keys[] = {"OBJECT_NAME", "OBJECT_ID",  "CENTER_NAME", "FRAME",
                                  "TIME_SYSTEM", "START_TIME", "STOP_TIME"};
    EXPECT_EQ(geonav_oem_add_segment(oem.get(), unknown_keys, values, 7, 2, days, seconds, pos, vel,
                                     nullptr, &error),
              -1);
    // FRAME takes the place of REF_FRAME, so the metadata has an unknown keyword and also lacks a
    // mandatory one. The unknown keyword is the one reported.
    EXPECT_STREQ(error.field, "FRAME");
    // Three refused calls must leave the OEM without a partial segment and still usable: the same
    // handle accepts the valid data next.
    EXPECT_EQ(geonav_oem_segment_count(oem.get()), 0);
    EXPECT_EQ(geonav_oem_add_segment(oem.get(), keys, values, 7, 2, days, seconds, pos, vel,
                                     nullptr, &error),
              0)
        << error.message;
    EXPECT_EQ(geonav_oem_segment_count(oem.get()), 1);
}

// A segment of the low orbit every 60 s, built with the given method.
OemPtr orbit_segment(const char *method, const char *degree, int records, double step)
{
    // All records share kDay, so step * (records - 1) must stay below 86400 s. At least one record
    // is needed, as the last one is read below to form STOP_TIME.
    std::vector<double> days(records, kDay), seconds(records);
    std::vector<double> pos(3 * records), vel(3 * records);
    for (int i = 0; i < records; ++i) {
        seconds[i] = step * i;
        kLowOrbit.state(seconds[i], &pos[3 * i], &vel[3 * i]);
    }
    const char *header_keys[] = {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR"};
    const char *header_values[] = {"2.0", "2027-01-02T00:00:00", "GEONAV"};
    geonav_ancillary_error error;
    OemPtr oem(geonav_oem_new(header_keys, header_values, 3, &error));
    std::string stop = "2027-01-02T";
    char text[32];
    const double last = seconds[records - 1];
    // The casts drop fractions, so the last time has to be a whole second or STOP_TIME would fall
    // before the final record. With 60 records of 60 s it is 3540 s, written as 00:59:00.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(last / 3600),
                  static_cast<int>(std::fmod(last, 3600.0) / 60),
                  static_cast<int>(std::fmod(last, 60.0)));
    stop += text;
    const char *keys[] = {"OBJECT_NAME", "OBJECT_ID",     "CENTER_NAME",
                          "REF_FRAME",   "TIME_SYSTEM",   "START_TIME",
                          "STOP_TIME",   "INTERPOLATION", "INTERPOLATION_DEGREE"};
    const char *values[] = {"SAT",        "X",    "EARTH", "GCRF", "TT", "2027-01-02T00:00:00",
                            stop.c_str(), method, degree};
    // The two interpolation keywords stand last so that the count can cut them off. Without a
    // method only the first 7 pairs are passed, and the null pointers in values are never handed
    // over as keywords.
    const int count = method != nullptr ? (degree != nullptr ? 9 : 8) : 7;
    // An EXPECT is needed because the function returns a value, and an ASSERT compiles only in
    // functions returning void.
    EXPECT_EQ(
        geonav_oem_add_segment(oem.get(), keys, values, count, records, days.data(), seconds.data(),
                               reinterpret_cast<const double(*)[3]>(pos.data()),
                               reinterpret_cast<const double(*)[3]>(vel.data()), nullptr, &error),
        0)
        << error.message;
    return oem;
}

// clang-format off
struct MethodCase { const char *method; const char *degree; double pos_m; double vel_mm_s; };
// The bounds sit a little above the measured errors, so a loss of accuracy shows. The linear one
// can be checked by hand: a chord misses a curve by up to acceleration * step^2 / 8, and about
// 7.96 m/s^2 at this height with 60 s gives some 3,580 m, under the 4,000 allowed.
const MethodCase kMethodCases[] = {
    // Measured on this 60-s table: 0.30 m and 15 mm/s for the cubic (as
    // the library's routine documents), 1e-4 m for degree 5, 5e-8 m for 7.
    {"HERMITE",  "3",     0.5,    20.0},   // the library's cubic Hermite
    {nullptr,    nullptr, 0.5,    20.0},   // no INTERPOLATION: the same
    {"HERMITE",  "5",     3e-4,   2e-2},
    {"HERMITE",  "7",     2e-7,   1e-5},
    {"LAGRANGE", "7",     1e-4,   1e-4},   // the library's 8-point Lagrange
    {"LAGRANGE", "9",     5e-7,   1e-6},
    {"LAGRANGE", "5",     0.03,   0.03},
    {"LINEAR",   "1",     4000.0, 4000.0},
};
// clang-format on

TEST(OemInterpolate, AsTheFileSaysWithinItsBounds)
{
    constexpr int kRecords = 60;
    constexpr double kStep = 60.0;
    for (const MethodCase &c : kMethodCases) {
        OemPtr oem = orbit_segment(c.method, c.degree, kRecords, kStep);
        ASSERT_TRUE(oem);
        // Odd times all over the table, its ends included.
        std::vector<double> days, seconds;
        // A step of 17.3 s does not divide 60, so the times fall at many different places between
        // records. The last is 3529.2 s, between the final two records, where a window of points
        // can no longer be centred and errors tend to be largest.
        for (double t = 0.0; t <= kStep * (kRecords - 1); t += 17.3) {
            days.push_back(kDay);
            seconds.push_back(t);
        }
        const long m = static_cast<long>(days.size());
        std::vector<double> pos(3 * m), vel(3 * m);
        ASSERT_EQ(geonav_oem_interpolate(oem.get(), 0, days.data(), seconds.data(), m,
                                         reinterpret_cast<double(*)[3]>(pos.data()),
                                         reinterpret_cast<double(*)[3]>(vel.data())),
                  NAV_TABLE_OK);
        double worst_pos = 0.0, worst_vel = 0.0;
        for (long k = 0; k < m; ++k) {
            double p[3], v[3];
            kLowOrbit.state(seconds[k], p, v);
            for (int i = 0; i < 3; ++i) {
                // Differences are taken against the orbit itself, not the table. Kilometres times
                // 1e3 are metres, and km/s times 1e6 are mm/s, the units of the bounds.
                worst_pos = std::max(worst_pos, std::fabs(pos[3 * k + i] - p[i]) * 1e3);
                worst_vel = std::max(worst_vel, std::fabs(vel[3 * k + i] - v[i]) * 1e6);
            }
        }
        const std::string name =
            std::string(c.method ? c.method : "(none)") + " " + (c.degree ? c.degree : "");
        // The measured errors are printed even on success, so the bounds can be compared with them
        // after a change to the interpolation.
        std::printf("%-14s worst position error %.3g m, velocity %.3g mm/s\n", name.c_str(),
                    worst_pos, worst_vel);
        EXPECT_LT(worst_pos, c.pos_m) << name;
        EXPECT_LT(worst_vel, c.vel_mm_s) << name;
    }
}

TEST(OemInterpolate, TheLibraryRoutinesWhereTheyFit)
{
    constexpr int kRecords = 20;
    for (const char *method : {"HERMITE", "LAGRANGE"}) {
        // Degrees 3 and 7 are the ones for which the file's interpolation must agree with the
        // library's cubic Hermite and 8-point Lagrange routines.
        OemPtr oem = orbit_segment(method, method[0] == 'H' ? "3" : "7", kRecords, 60.0);
        const double *seconds = geonav_oem_epoch_seconds(oem.get(), 0);
        const auto *table_pos =
            reinterpret_cast<const double(*)[3]>(geonav_oem_positions(oem.get(), 0));
        const auto *table_vel =
            reinterpret_cast<const double(*)[3]>(geonav_oem_velocities(oem.get(), 0));
        // The times take in the first record, a point well inside and one just before the last
        // record at 19 * 60 = 1140 s, so handling at both ends is compared too.
        const double t[3] = {0.0, 333.3, 1139.9};
        const double days[3] = {kDay, kDay, kDay};
        double pos[3][3], vel[3][3], want_pos[3][3], want_vel[3][3];
        ASSERT_EQ(geonav_oem_interpolate(oem.get(), 0, days, t, 3, pos, vel), NAV_TABLE_OK);
        if (method[0] == 'H') {
            nav_interpolate_hermite(seconds, table_pos, table_vel, kRecords, t, 3, want_pos,
                                    want_vel);
        } else {
            double unused[3][3];
            nav_interpolate_lagrange(seconds, table_pos, kRecords, t, 3, want_pos, unused);
            // The velocities come from interpolating the velocity table in its own right. The
            // second output of the position call is discarded, so it is not what the reader's
            // velocities are compared with.
            nav_interpolate_lagrange(seconds, table_vel, kRecords, t, 3, want_vel, unused);
        }
        // Equal bits, not a tolerance: the reader has to reach the same arithmetic as the direct
        // call, with the same seconds and the same points.
        EXPECT_TRUE(same_bits(&pos[0][0], &want_pos[0][0], 9)) << method;
        EXPECT_TRUE(same_bits(&vel[0][0], &want_vel[0][0], 9)) << method;
    }
}

TEST(OemInterpolate, NeverOutsideASegmentOrItsUseableTimes)
{
    geonav_ancillary_error error;
    OemPtr oem = parse(kOem, error);
    ASSERT_TRUE(oem) << error.message;
    double pos[2][3], vel[2][3];
    // The byte pattern marks the results before any call, so a write by a refused call can be seen
    // later.
    std::memset(pos, 0x5a, sizeof pos);
    const double days[2] = {kDay, kDay};
    // Segment 0 ends at 120 s, segment 1 starts at 600 s: 300 s is in
    // neither, 121 s is past the first.
    const double between[2] = {60.0, 300.0};
    // The first time, 60 s, is a valid one. A single time outside refuses the whole call, and not
    // even the valid one's result may be written.
    EXPECT_EQ(geonav_oem_interpolate(oem.get(), 0, days, between, 2, pos, vel), NAV_TABLE_OUTSIDE);
    const double just_after[1] = {120.001};
    EXPECT_EQ(geonav_oem_interpolate(oem.get(), 0, days, just_after, 1, pos, vel),
              NAV_TABLE_OUTSIDE);
    // Segment 1 has records from 600 s but is useable from 630 s.
    const double before_useable[1] = {620.0};
    EXPECT_EQ(geonav_oem_interpolate(oem.get(), 1, days, before_useable, 1, pos, vel),
              NAV_TABLE_OUTSIDE);
    unsigned char untouched[sizeof pos];
    std::memset(untouched, 0x5a, sizeof untouched);
    // This has to come before the first call that succeeds, since that one overwrites pos. It
    // covers the three refusals above together.
    EXPECT_EQ(std::memcmp(pos, untouched, sizeof pos), 0) << "a refused call wrote results";
    const double inside[1] = {630.0};
    // The limit itself counts as useable: USEABLE_START_TIME is 00:10:30, which is 630 s. An index
    // past the last segment, tried next, has a status of its own, so callers can tell it from a
    // time outside.
    EXPECT_EQ(geonav_oem_interpolate(oem.get(), 1, days, inside, 1, pos, vel), NAV_TABLE_OK);
    EXPECT_EQ(geonav_oem_interpolate(oem.get(), 2, days, inside, 1, pos, vel),
              GEONAV_ANCILLARY_NO_SUCH_TABLE);
    // The first segment's own record times give its own states; its end is
    // inside.
    const double record_times[2] = {60.0, 120.0};
    ASSERT_EQ(geonav_oem_interpolate(oem.get(), 0, days, record_times, 2, pos, vel), NAV_TABLE_OK);
    // At a record's own time the value must be the file's exactly, with no rounding from the
    // interpolation. The second time is also STOP_TIME, so its result shows that the end is
    // included.
    EXPECT_EQ(pos[0][0], 6984.1);
    EXPECT_EQ(pos[1][1], 896.7);
    EXPECT_EQ(vel[1][2], 0.002);
    // A time in the next day's form: day + 1 and negative seconds.
    const double next_day[1] = {kDay + 1.0};
    // The pair kDay + 1 and -86280 s is the same instant as kDay and 120 s. Day and seconds must
    // therefore be combined before the segment's limits are tested, and the y of the third record
    // comes back.
    const double minus[1] = {120.0 - 86400.0};
    ASSERT_EQ(geonav_oem_interpolate(oem.get(), 0, next_day, minus, 1, pos, vel), NAV_TABLE_OK);
    EXPECT_EQ(pos[0][1], 896.7);
}

}  // namespace
