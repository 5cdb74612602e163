// The command-line tool's line parser, called directly: numbers, times and records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "line_parser.h"

namespace {

using geonav_cli::Field;
using geonav_cli::Instant;
using geonav_cli::LineError;

// The message of the LineError that `parse` throws, or "" when it throws none.
template <typename Parse> std::string error_of(Parse parse)
{
    // Only LineError is turned into text; an exception of another type leaves this function and
    // fails the calling test.
    try {
        parse();
    } catch (const LineError &error) {
        return error.what();
    }
    // An input that is wrongly accepted gives "", which neither equals nor contains an expected
    // message, so the check in the caller fails.
    return "";
}

TEST(CliParser, RealNumbers)
{
    // clang-format off
    const struct {
        const char *text;
        double value;
    } accepted[] = {
        {"1", 1.0},     {"-2.5", -2.5}, {"+.5", 0.5},     {"5.", 5.0},
        {"1e3", 1e3},   {"1E-3", 1e-3}, {"-0", 0.0},      {"007", 7.0},
        {"1e-400", 0.0},  // underflow is zero, not an error
    };
    // clang-format on
    for (const auto &c : accepted) {
        // Exact comparison, since each text must give the same double as the literal beside it. It
        // cannot tell -0 from 0, so the sign of a parsed "-0" is left unchecked.
        EXPECT_EQ(geonav_cli::parse_real(Field{c.text, 1, "x"}), c.value) << c.text;
    }
    // clang-format off
    const struct {
        // A fragment searched for in the whole message. The first entry also holds the prefix
        // "field 3 (height): ", which is built from the number and name given to Field below.
        const char *text, *message;
    } refused[] = {
        {"", "field 3 (height): '' is not a number"},
        {"abc", "'abc' is not a number"},
        {"1.2.3", "'1.2.3' is not a number"},
        {"0x10", "'0x10' is not a number"},
        {"inf", "'inf' is not a number"},
        {"nan", "'nan' is not a number"},
        {"1e", "'1e' is not a number"},
        {".", "'.' is not a number"},
        {"--1", "'--1' is not a number"},
        {"1e400", "1e400 is too large"},
        {"-1e400", "-1e400 is too large"},
        {"\x01" "5", "'?5' is not a number"},  // control bytes never reach the output raw
    };
    // clang-format on
    for (const auto &c : refused) {
        const std::string message = error_of([&] {
            geonav_cli::parse_real(Field{c.text, 3, "height"});
        });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
    }
    // A hundred nines is about 1e100, well inside the range of a double, so the text parses and is
    // refused by the range check instead. The message quotes its first 40 characters and marks the
    // cut with "...".
    const std::string long_text(100, '9');
    EXPECT_EQ(error_of([&] {
                  geonav_cli::parse_real_in(Field{long_text, 1, "x"}, 0, 1);
              }),
              "field 1 (x): " + std::string(40, '9') + "... is outside 0..1");
}

TEST(CliParser, IntegersAndRanges)
{
    const Field month{"13", 2, "month"};
    EXPECT_EQ(error_of([&] { geonav_cli::parse_integer_in(month, 1, 12); }),
              "field 2 (month): 13 is outside 1..12");
    EXPECT_EQ(geonav_cli::parse_integer_in(Field{"-0", 1, "n"}, -1, 1), 0);
    EXPECT_EQ(geonav_cli::parse_integer_in(Field{"+12", 1, "n"}, 1, 12), 12);
    // The form is checked as well as the value: 80.5 and 1e2 both lie within 1..366, yet each is
    // refused as not an integer.
    EXPECT_EQ(error_of([] {
                  geonav_cli::parse_integer_in(Field{"80.5", 1, "n"}, 1, 366);
              }),
              "field 1 (n): '80.5' is not an integer");
    EXPECT_EQ(error_of([] {
                  geonav_cli::parse_integer_in(Field{"1e2", 1, "n"}, 1, 366);
              }),
              "field 1 (n): '1e2' is not an integer");
    // Far beyond int: reported as out of range, never wrapped into it.
    EXPECT_EQ(error_of([] {
                  // 4294967297 is 2^32 + 1, which wrapped to 32 bits would be 1 and pass as a
                  // valid value of 1..12.
                  geonav_cli::parse_integer_in(Field{"4294967297", 1, "n"}, 1, 12);
              }),
              "field 1 (n): 4294967297 is outside 1..12");
    EXPECT_NE(error_of([] {
                  // Twenty digits exceed even a 64-bit integer, and the answer must still be a
                  // range error. Only the end of the message is compared, so the way the number
                  // itself is quoted stays open.
                  geonav_cli::parse_integer_in(Field{"-99999999999999999999", 1, "n"}, -5, 5);
              }).find("is outside -5..5"),
              std::string::npos);
    EXPECT_EQ(error_of([] {
                  geonav_cli::parse_real_in(Field{"-90.0001", 1, "lat"}, -90, 90);
              }),
              "field 1 (lat): -90.0001 is outside -90..90");
    // The bounds belong to the range: 90 is accepted where -90.0001 was refused just above.
    EXPECT_EQ(geonav_cli::parse_real_in(Field{"90", 1, "lat"}, -90, 90), 90.0);
}

TEST(CliParser, IsoTimes)
{
    // clang-format off
    const struct {
        const char *text;
        // Day of year and seconds since midnight, worked out by hand: 20 March 2024 is 31 + 29 +
        // 20 = 80, and 06:30:15.25 is 21600 + 1800 + 15.25 = 23415.25.
        Instant instant;
    } accepted[] = {
        {"2024-03-20T12:00:00Z", {2024, 80, 43200.0}},
        {"2024-03-20T12:00", {2024, 80, 43200.0}},
        {"2024-12-31T23:59:59.5Z", {2024, 366, 86399.5}},
        {"2023-03-01t00:00:00z", {2023, 60, 0.0}},
        {"2024-02-29T06:30:15.25", {2024, 60, 23415.25}},
        {"2000-02-29T00:00:00Z", {2000, 60, 0.0}},  // divisible by 400: a leap year
    };
    // clang-format on
    for (const auto &c : accepted) {
        const Instant got =
            geonav_cli::to_instant(geonav_cli::parse_iso_time(Field{c.text, 1, "time"}));
        EXPECT_EQ(got.year, c.instant.year) << c.text;
        EXPECT_EQ(got.day_of_year, c.instant.day_of_year) << c.text;
        // Equality can be exact because the fractions used, .5 and .25, have exact binary forms; a
        // case such as .1 might need a tolerance.
        EXPECT_EQ(got.seconds, c.instant.seconds) << c.text;
    }
    // clang-format off
    const struct {
        const char *text, *message;
    } refused[] = {
        {"2024-02-30T00:00:00Z", "day 30 is outside 1..29 for 2024-02"},
        {"2100-02-29T00:00:00Z", "day 29 is outside 1..28 for 2100-02"},  // century rule
        {"2024-00-10T00:00:00Z", "month 0 is outside 1..12"},
        {"2024-03-20T24:00:00Z", "hour 24 is outside 0..23"},
        {"2024-03-20T12:60:00Z", "minute 60 is outside 0..59"},
        {"2024-03-20T12:00:60Z", "second 60 is outside [0, 60)"},
        {"2024-03-20T12:00:00+01:00", "(UTC only)"},
        {"2024-03-20T12:00:0Z", "is not of the form YYYY-MM-DDThh:mm:ss[.fff]Z"},
        {"2024-03-20T12:00:00.Z", "is not of the form"},
        {"2024-03-20T12", "is not of the form"},
        {"2024-3-20T12:00:00Z", "is not of the form"},
        {"2024-03-20", "is not of the form"},
    };
    // clang-format on
    for (const auto &c : refused) {
        const std::string message = error_of([&] {
            // to_instant is not called here, so impossible dates and times must be refused by
            // parse_iso_time itself, before any conversion to a day of year.
            geonav_cli::parse_iso_time(Field{c.text, 1, "time"});
        });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
        // With a start position of 0, rfind can match only at the beginning, so this requires the
        // message to open with the field's number and name.
        EXPECT_EQ(message.rfind("field 1 (time): ", 0), 0u) << message;
    }
}

TEST(CliParser, RecordsOfInputStrings)
{
    using Records = std::vector<std::string>;
    EXPECT_EQ(geonav_cli::split_records("a;b"), (Records{"a", "b"}));
    // A separator ends a record rather than starting another: "a;b;" holds two records, and ";"
    // alone holds one empty record, while "" holds none.
    EXPECT_EQ(geonav_cli::split_records("a;b;"), (Records{"a", "b"}));
    EXPECT_EQ(geonav_cli::split_records("a\r\nb\n"), (Records{"a", "b"}));
    // Empty records between separators are kept, unlike empty fields below.
    EXPECT_EQ(geonav_cli::split_records("a;;b"), (Records{"a", "", "b"}));
    EXPECT_EQ(geonav_cli::split_records(";"), (Records{""}));
    EXPECT_EQ(geonav_cli::split_records(""), (Records{}));

    using Fields = std::vector<std::string_view>;
    EXPECT_EQ(geonav_cli::split_fields("1, 2\t3"), (Fields{"1", "2", "3"}));
    // Commas, blanks, tabs and carriage returns separate fields in runs of any length, also at
    // either end, so no empty field comes out and a blank record has no fields.
    EXPECT_EQ(geonav_cli::split_fields(",,1,,\r"), (Fields{"1"}));
    EXPECT_EQ(geonav_cli::split_fields(" \t "), (Fields{}));
}

}  // namespace
