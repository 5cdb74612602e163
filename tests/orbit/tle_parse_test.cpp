// The TLE reader: a good set read field by field (units as written, the
// epoch as a two-part Julian date), the forms it accepts (alpha-5 numbers,
// blank identifiers, line ends), and each fault it promises: the status,
// the line, the columns and the field, with nothing written.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "geonav.h"

namespace {

// A near-Earth set of the verification set (satellite 28057), checksums
// right.
const char kLine1[] = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
// The mean motion 14.35478080 (columns 53-63), the revolution number 14055 (64-68) and the
// checksum 0 (69) run together without a blank, so only the column positions tell them apart.
const char kLine2[] = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";

// The line with its checksum recomputed.
std::string with_checksum(std::string line)
{
    // A digit counts its value, a minus sign counts 1, and other characters count nothing. For
    // kLine2 the sum is 230, and 230 % 10 gives the 0 it ends with.
    int sum = 0;
    // The loop stops before index 68 (column 69), so the old checksum does not enter the new one.
    for (int i = 0; i < 68; ++i) {
        if (line[i] >= '0' && line[i] <= '9') {
            sum += line[i] - '0';
        } else if (line[i] == '-') {
            sum += 1;
        }
    }
    // Overwrites column 69 in place, so the line passed in must have at least 69 characters.
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

// The line with `text` written from 1-based column `column`, checksum
// recomputed.
std::string edited(const char *line, int column, const char *text)
{
    std::string out(line);
    // As many characters are replaced as are written, so the later columns stay where they are:
    // "J8057" at column 3 overwrites indices 2 to 6. The text must end within the line, or the
    // line would grow.
    out.replace(static_cast<std::size_t>(column - 1), std::strlen(text), text);
    // With the checksum made right again, the edited text is the only thing wrong in a fault case,
    // and an accepted form is not refused for its checksum.
    return with_checksum(out);
}

TEST(TleParse, ReadsEveryFieldOfAGoodSet)
{
    geonav_tle tle;
    geonav_tle_fault fault;
    ASSERT_EQ(nav_tle_parse(kLine1, kLine2, 0, &tle, &fault), NAV_TLE_OK);
    EXPECT_STREQ(tle.satellite, "28057");
    EXPECT_EQ(tle.satellite_number, 28057);
    EXPECT_EQ(tle.classification, 'U');
    EXPECT_STREQ(tle.designator, "03049A");
    EXPECT_EQ(tle.epoch_year, 2006);
    EXPECT_EQ(tle.epoch_day, 177.78615833);
    // 26 June 2006 (day 177) at 0 h is JD 2453912.5.
    EXPECT_EQ(tle.epoch_jd, 2453912.5);
    // Compared exactly. Subtracting 177 from 177.78615833 keeps the coarser rounding of the larger
    // number and need not give the double nearest to 0.78615833.
    EXPECT_EQ(tle.epoch_jd_frac, 0.78615833);
    EXPECT_EQ(tle.mean_motion_dot, 0.00000060);
    // The field reads " 00000-0": a zero mantissa with a signed zero exponent is valid and means
    // 0.
    EXPECT_EQ(tle.mean_motion_ddot, 0.0);
    // The implied-decimal form: mantissa .35940 times 10^-4.
    EXPECT_EQ(tle.bstar, 0.35940 * std::pow(10.0, -4));
    EXPECT_EQ(tle.ephemeris_type, 0);
    EXPECT_EQ(tle.element_number, 183);
    EXPECT_EQ(tle.inclination, 98.4283);
    EXPECT_EQ(tle.raan, 247.6961);
    // The column holds only the digits 0000884; the decimal point before them is implied.
    EXPECT_EQ(tle.eccentricity, 0.0000884);
    EXPECT_EQ(tle.argument_of_perigee, 88.1964);
    EXPECT_EQ(tle.mean_anomaly, 271.9322);
    EXPECT_EQ(tle.mean_motion, 14.35478080);
    EXPECT_EQ(tle.revolution_number, 14055);
    // A success fills the fault record too. It was not initialised above, so these values must
    // come from the parser.
    EXPECT_EQ(fault.field, NAV_TLE_FIELD_NONE);
    EXPECT_EQ(fault.line, 0);
}

// One accepted pair of lines and the three values its edits can change. Cases that leave a value
// alone repeat the one from kLine1: 28057, 2006 or 0.35940e-4.
struct AcceptCase {
    const char *what;
    std::string line1, line2;
    long satellite;
    int epoch_year;
    double bstar;
};

// Reads variants of the good set that must parse with status OK. A changed satellite number is
// written into both lines, because lines that disagree are refused. In the alpha-5 form the
// letter's value counts ten thousands: J8057 is 18 * 10000 + 8057 = 188057.
TEST(TleParse, AcceptedForms)
{
    // clang-format off
    const AcceptCase cases[] = {
        {"line feed, carriage return and blanks after column 69",
         std::string(kLine1) + "  \r\n", std::string(kLine2) + "\n", 28057, 2006, 0.35940e-4},
        {"alpha-5 satellite number (A = 10, J = 18: I is skipped)",
         edited(kLine1, 3, "J8057"), edited(kLine2, 3, "J8057"), 188057, 2006, 0.35940e-4},
        {"alpha-5 after O (P = 23)",
         edited(kLine1, 3, "P0001"), edited(kLine2, 3, "P0001"), 230001, 2006, 0.35940e-4},
        {"satellite number with leading blanks",
         edited(kLine1, 3, "    5"), edited(kLine2, 3, "    5"), 5, 2006, 0.35940e-4},
        {"blank designator, ephemeris type and element number",
         edited(edited(kLine1, 10, "        ").c_str(), 63, "      "), kLine2, 28057, 2006,
         0.35940e-4},
        {"two-digit year 57 is 1957",
         edited(kLine1, 19, "57"), kLine2, 28057, 1957, 0.35940e-4},
        {"two-digit year 56 is 2056",
         edited(kLine1, 19, "56"), kLine2, 28057, 2056, 0.35940e-4},
        {"negative B* with a plus exponent",
         edited(kLine1, 54, "-12345+1"), kLine2, 28057, 2006, -0.12345 * 10.0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        geonav_tle tle;
        // ASSERT rather than EXPECT, since the checks below would otherwise read elements that
        // were not written. The null fault pointer shows that the fault record is optional.
        ASSERT_EQ(nav_tle_parse(c.line1.c_str(), c.line2.c_str(), 0, &tle, nullptr), NAV_TLE_OK);
        EXPECT_EQ(tle.satellite_number, c.satellite);
        EXPECT_EQ(tle.epoch_year, c.epoch_year);
        // Allows a few units in the last place: a literal such as 0.35940e-4 is rounded once,
        // while a mantissa scaled by a power of ten may be rounded more often.
        EXPECT_DOUBLE_EQ(tle.bstar, c.bstar);
    }
}

// Checks the split of the epoch: epoch_jd is 0 h of the day, hence the .5, and epoch_jd_frac is
// the part of the day after it. The day count simply runs on from 1 January: day 366 of 2005 is
// 2453371.5 + 365 = 2453736.5.
TEST(TleParse, EpochAsJulianDate)
{
    struct EpochCase {
        // Must be exactly 14 characters, two for the year and twelve for the day, to fill these
        // columns.
        const char *year_and_day;  // columns 19-32
        double jd, frac;
    };
    // clang-format off
    const EpochCase cases[] = {
        {"00001.00000000", 2451544.5, 0.0},         // 1 January 2000, 0 h
        {"00001.50000000", 2451544.5, 0.5},         // J2000.0
        {"99365.25000000", 2451543.5, 0.25},        // 31 December 1999
        {"04060.00000000", 2453064.5, 0.0},         // 29 February 2004
        {"05366.99999999", 2453736.5, 0.99999999},  // day 366 of a common year: 1 January 2006
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.year_and_day);
        geonav_tle tle;
        ASSERT_EQ(
            nav_tle_parse(edited(kLine1, 19, c.year_and_day).c_str(), kLine2, 0, &tle, nullptr),
            NAV_TLE_OK);
        EXPECT_EQ(tle.epoch_jd, c.jd);
        // The fraction stays exact only because it is kept apart: a single double near 2.45
        // million moves in steps of 2^-31 day, about 40 microseconds.
        EXPECT_EQ(tle.epoch_jd_frac, c.frac);
    }
}

// The expected fault. Columns are 1-based and inclusive; line is 1 or 2, or 0 when the lines are
// each valid but contradict one another. A length fault gives columns 1 to 69 whatever the actual
// length.
struct FaultCase {
    const char *what;
    std::string line1, line2;
    int status, line, first, last, field;
};

TEST(TleParse, FaultsNameTheirFieldAndWriteNothing)
{
    const std::string l1(kLine1), l2(kLine2);
    std::string bad_sum1 = l1;
    bad_sum1[68] = '7';
    std::string bad_sum2 = l2;
    bad_sum2[68] = 'x';
    // clang-format off
    const FaultCase cases[] = {
        {"line 1 short",             l1.substr(0, 68), l2, NAV_TLE_LENGTH, 1, 1, 69, NAV_TLE_FIELD_LINE},
        {"line 2 long",              l1, l2 + " 0.0", NAV_TLE_LENGTH, 2, 1, 69, NAV_TLE_FIELD_LINE},
        {"line 2 empty",             l1, "", NAV_TLE_LENGTH, 2, 1, 69, NAV_TLE_FIELD_LINE},
        {"lines swapped",            l2, l1, NAV_TLE_LINE_NUMBER, 1, 1, 1, NAV_TLE_FIELD_LINE_NUMBER},
        {"line 2 numbered 3",        l1, edited(kLine2, 1, "3"), NAV_TLE_LINE_NUMBER, 2, 1, 1, NAV_TLE_FIELD_LINE_NUMBER},
        {"separator",                edited(kLine1, 9, "0"), l2, NAV_TLE_FIELD, 1, 9, 9, NAV_TLE_FIELD_SEPARATOR},
        {"satellite letter I",       edited(kLine1, 3, "I8057"), edited(kLine2, 3, "I8057"), NAV_TLE_FIELD, 1, 3, 7, NAV_TLE_FIELD_SATELLITE},
        {"satellite with a blank",   edited(kLine1, 3, "28 57"), l2, NAV_TLE_FIELD, 1, 3, 7, NAV_TLE_FIELD_SATELLITE},
        {"classification",           edited(kLine1, 8, "X"), l2, NAV_TLE_FIELD, 1, 8, 8, NAV_TLE_FIELD_CLASSIFICATION},
        {"designator",               edited(kLine1, 10, "03-49A"), l2, NAV_TLE_FIELD, 1, 10, 17, NAV_TLE_FIELD_DESIGNATOR},
        {"epoch year",               edited(kLine1, 19, " 6"), l2, NAV_TLE_FIELD, 1, 19, 20, NAV_TLE_FIELD_EPOCH_YEAR},
        {"epoch day 0",              edited(kLine1, 21, "000.78615833"), l2, NAV_TLE_FIELD, 1, 21, 32, NAV_TLE_FIELD_EPOCH_DAY},
        {"epoch day 367",            edited(kLine1, 21, "367.00000000"), l2, NAV_TLE_FIELD, 1, 21, 32, NAV_TLE_FIELD_EPOCH_DAY},
        {"epoch day two points",     edited(kLine1, 21, "177.786.5833"), l2, NAV_TLE_FIELD, 1, 21, 32, NAV_TLE_FIELD_EPOCH_DAY},
        {"mean motion dot letter",   edited(kLine1, 34, " .0000O060"), l2, NAV_TLE_FIELD, 1, 34, 43, NAV_TLE_FIELD_MEAN_MOTION_DOT},
        {"second derivative form",   edited(kLine1, 45, " 00000 -"), l2, NAV_TLE_FIELD, 1, 45, 52, NAV_TLE_FIELD_MEAN_MOTION_DDOT},
        {"B* without exponent",      edited(kLine1, 54, " 35940  "), l2, NAV_TLE_FIELD, 1, 54, 61, NAV_TLE_FIELD_BSTAR},
        {"B* with a point",          edited(kLine1, 54, " .3594-4"), l2, NAV_TLE_FIELD, 1, 54, 61, NAV_TLE_FIELD_BSTAR},
        {"ephemeris type",           edited(kLine1, 63, "A"), l2, NAV_TLE_FIELD, 1, 63, 63, NAV_TLE_FIELD_EPHEMERIS_TYPE},
        {"element number",           edited(kLine1, 65, " 18x"), l2, NAV_TLE_FIELD, 1, 65, 68, NAV_TLE_FIELD_ELEMENT_NUMBER},
        {"inclination above 180",    l1, edited(kLine2, 9, "180.0001"), NAV_TLE_FIELD, 2, 9, 16, NAV_TLE_FIELD_INCLINATION},
        {"negative node",            l1, edited(kLine2, 18, "-47.6961"), NAV_TLE_FIELD, 2, 18, 25, NAV_TLE_FIELD_RAAN},
        {"eccentricity with a sign", l1, edited(kLine2, 27, "-000884"), NAV_TLE_FIELD, 2, 27, 33, NAV_TLE_FIELD_ECCENTRICITY},
        {"perigee above 360",        l1, edited(kLine2, 35, "360.1964"), NAV_TLE_FIELD, 2, 35, 42, NAV_TLE_FIELD_ARGUMENT_OF_PERIGEE},
        {"mean anomaly blank",       l1, edited(kLine2, 44, "        "), NAV_TLE_FIELD, 2, 44, 51, NAV_TLE_FIELD_MEAN_ANOMALY},
        {"mean motion 0",            l1, edited(kLine2, 53, " 0.00000000"), NAV_TLE_FIELD, 2, 53, 63, NAV_TLE_FIELD_MEAN_MOTION},
        {"mean motion negative",     l1, edited(kLine2, 53, "-1.00270176"), NAV_TLE_FIELD, 2, 53, 63, NAV_TLE_FIELD_MEAN_MOTION},
        {"revolution number",        l1, edited(kLine2, 64, "1405a"), NAV_TLE_FIELD, 2, 64, 68, NAV_TLE_FIELD_REVOLUTION},
        {"checksum of line 1",       bad_sum1, l2, NAV_TLE_CHECKSUM, 1, 69, 69, NAV_TLE_FIELD_CHECKSUM},
        {"checksum not a digit",     l1, bad_sum2, NAV_TLE_CHECKSUM, 2, 69, 69, NAV_TLE_FIELD_CHECKSUM},
        {"satellites disagree",      l1, edited(kLine2, 3, "28058"), NAV_TLE_SATELLITE_MISMATCH, 0, 3, 7, NAV_TLE_FIELD_SATELLITE},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        geonav_tle tle, untouched;
        // A nonzero fill makes even a write of zeros show up. The memcpy takes the padding bytes
        // along, which a struct assignment need not do, so memcmp can compare the whole object.
        std::memset(&tle, 0x5a, sizeof tle);
        std::memcpy(&untouched, &tle, sizeof tle);
        geonav_tle_fault fault;
        EXPECT_EQ(nav_tle_parse(c.line1.c_str(), c.line2.c_str(), 0, &tle, &fault), c.status);
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.first_column, c.first);
        EXPECT_EQ(fault.last_column, c.last);
        EXPECT_EQ(fault.field, c.field) << nav_tle_field_name(fault.field);
        EXPECT_EQ(std::memcmp(&tle, &untouched, sizeof tle), 0) << "the elements were written";
    }
}

TEST(TleParse, NullLinesAndIgnoredChecksum)
{
    geonav_tle tle;
    geonav_tle_fault fault;
    // A null line is reported as a length fault of that line, not dereferenced.
    EXPECT_EQ(nav_tle_parse(nullptr, kLine2, 0, &tle, &fault), NAV_TLE_LENGTH);
    EXPECT_EQ(fault.line, 1);
    // Both the second line and the fault pointer are null here, so the failure path must also cope
    // without a fault record.
    EXPECT_EQ(nav_tle_parse(kLine1, nullptr, 0, &tle, nullptr), NAV_TLE_LENGTH);

    // A wrong checksum is read with the option; a field fault is not.
    std::string bad_sum = kLine1;
    bad_sum[68] = '0';
    EXPECT_EQ(nav_tle_parse(bad_sum.c_str(), kLine2, NAV_TLE_IGNORE_CHECKSUM, &tle, nullptr),
              NAV_TLE_OK);
    // Starts from the line with the wrong checksum, so both faults are present: the option drops
    // the checksum test alone, and the classification in column 8 (index 7) is still refused.
    std::string bad_field = bad_sum;
    bad_field[7] = 'X';
    EXPECT_EQ(nav_tle_parse(bad_field.c_str(), kLine2, NAV_TLE_IGNORE_CHECKSUM, &tle, &fault),
              NAV_TLE_FIELD);
    EXPECT_EQ(fault.field, NAV_TLE_FIELD_CLASSIFICATION);
}

TEST(TleParse, FieldNamesAndStatusTexts)
{
    EXPECT_STREQ(nav_tle_status_text(NAV_TLE_CHECKSUM),
                 "the checksum in column 69 does not match the line");
    // Takes NAV_TLE_SATELLITE_MISMATCH as the highest status. If a status is added after it, this
    // check must move to the new last one; the same holds for NAV_SGP4_TIME_NOT_FINITE below.
    EXPECT_STREQ(nav_tle_status_text(NAV_TLE_SATELLITE_MISMATCH + 1), "unknown status");
    EXPECT_STREQ(nav_sgp4_status_text(NAV_SGP4_DECAYED), "the satellite has decayed");
    EXPECT_STREQ(nav_sgp4_status_text(NAV_SGP4_TIME_NOT_FINITE + 1), "unknown status");
    EXPECT_STREQ(nav_tle_field_name(NAV_TLE_FIELD_CHECKSUM), "checksum");
    EXPECT_STREQ(nav_tle_field_name(NAV_TLE_FIELD_MEAN_MOTION), "mean motion");
    EXPECT_STREQ(nav_tle_field_name(NAV_TLE_FIELD_SEPARATOR),
                 "separator (a column that must be blank)");
    // Numbers just outside either end of the field range get a fallback text, so the result can be
    // printed whatever number is passed, as the fault test does in its failure message.
    EXPECT_STREQ(nav_tle_field_name(-1), "unknown field");
    EXPECT_STREQ(nav_tle_field_name(NAV_TLE_FIELD_SEPARATOR + 1), "unknown field");
}

}  // namespace
