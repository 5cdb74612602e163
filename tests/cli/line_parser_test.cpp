// The command-line tool's line parser and picture, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "line_parser.h"
#include "records.h"
#include "swath_svg.h"

namespace {

using geonav_cli::Field;
using geonav_cli::Instant;
using geonav_cli::LineError;

// The message of the LineError that `parse` throws, or "" when it throws none.
template <typename Parse>
std::string error_of(Parse parse) {
    try {
        parse();
    } catch (const LineError &error) {
        return error.what();
    }
    return "";
}

TEST(CliParser, RealNumbers) {
    const struct {
        const char *text;
        double value;
    } accepted[] = {
        {"1", 1.0},     {"-2.5", -2.5}, {"+.5", 0.5},     {"5.", 5.0},
        {"1e3", 1e3},   {"1E-3", 1e-3}, {"-0", 0.0},      {"007", 7.0},
        {"1e-400", 0.0},  // underflow is zero, not an error
    };
    for (const auto &c : accepted) {
        EXPECT_EQ(geonav_cli::parse_real(Field{c.text, 1, "x"}), c.value) << c.text;
    }
    const struct {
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
    for (const auto &c : refused) {
        const std::string message =
            error_of([&] { geonav_cli::parse_real(Field{c.text, 3, "height"}); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
    }
    const std::string long_text(100, '9');
    EXPECT_EQ(error_of([&] { geonav_cli::parse_real_in(Field{long_text, 1, "x"}, 0, 1); }),
              "field 1 (x): " + std::string(40, '9') + "... is outside 0..1");
}

TEST(CliParser, IntegersAndRanges) {
    const Field month{"13", 2, "month"};
    EXPECT_EQ(error_of([&] { geonav_cli::parse_integer_in(month, 1, 12); }),
              "field 2 (month): 13 is outside 1..12");
    EXPECT_EQ(geonav_cli::parse_integer_in(Field{"-0", 1, "n"}, -1, 1), 0);
    EXPECT_EQ(geonav_cli::parse_integer_in(Field{"+12", 1, "n"}, 1, 12), 12);
    EXPECT_EQ(error_of([] { geonav_cli::parse_integer_in(Field{"80.5", 1, "n"}, 1, 366); }),
              "field 1 (n): '80.5' is not an integer");
    EXPECT_EQ(error_of([] { geonav_cli::parse_integer_in(Field{"1e2", 1, "n"}, 1, 366); }),
              "field 1 (n): '1e2' is not an integer");
    // Far beyond int: reported as out of range, never wrapped into it.
    EXPECT_EQ(error_of([] { geonav_cli::parse_integer_in(Field{"4294967297", 1, "n"}, 1, 12); }),
              "field 1 (n): 4294967297 is outside 1..12");
    EXPECT_NE(error_of([] {
                  geonav_cli::parse_integer_in(Field{"-99999999999999999999", 1, "n"}, -5, 5);
              }).find("is outside -5..5"),
              std::string::npos);
    EXPECT_EQ(error_of([] { geonav_cli::parse_real_in(Field{"-90.0001", 1, "lat"}, -90, 90); }),
              "field 1 (lat): -90.0001 is outside -90..90");
    EXPECT_EQ(geonav_cli::parse_real_in(Field{"90", 1, "lat"}, -90, 90), 90.0);
}

TEST(CliParser, IsoTimes) {
    const struct {
        const char *text;
        Instant instant;
    } accepted[] = {
        {"2024-03-20T12:00:00Z", {2024, 80, 43200.0}},
        {"2024-03-20T12:00", {2024, 80, 43200.0}},
        {"2024-12-31T23:59:59.5Z", {2024, 366, 86399.5}},
        {"2023-03-01t00:00:00z", {2023, 60, 0.0}},
        {"2024-02-29T06:30:15.25", {2024, 60, 23415.25}},
        {"2000-02-29T00:00:00Z", {2000, 60, 0.0}},  // divisible by 400: a leap year
    };
    for (const auto &c : accepted) {
        const Instant got = geonav_cli::to_instant(geonav_cli::parse_iso_time(Field{c.text, 1, "time"}));
        EXPECT_EQ(got.year, c.instant.year) << c.text;
        EXPECT_EQ(got.day_of_year, c.instant.day_of_year) << c.text;
        EXPECT_EQ(got.seconds, c.instant.seconds) << c.text;
    }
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
    for (const auto &c : refused) {
        const std::string message =
            error_of([&] { geonav_cli::parse_iso_time(Field{c.text, 1, "time"}); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
        EXPECT_EQ(message.rfind("field 1 (time): ", 0), 0u) << message;
    }
}

TEST(CliParser, RecordsOfInputStrings) {
    using Records = std::vector<std::string>;
    EXPECT_EQ(geonav_cli::split_records("a;b"), (Records{"a", "b"}));
    EXPECT_EQ(geonav_cli::split_records("a;b;"), (Records{"a", "b"}));
    EXPECT_EQ(geonav_cli::split_records("a\r\nb\n"), (Records{"a", "b"}));
    EXPECT_EQ(geonav_cli::split_records("a;;b"), (Records{"a", "", "b"}));
    EXPECT_EQ(geonav_cli::split_records(";"), (Records{""}));
    EXPECT_EQ(geonav_cli::split_records(""), (Records{}));

    using Fields = std::vector<std::string_view>;
    EXPECT_EQ(geonav_cli::split_fields("1, 2\t3"), (Fields{"1", "2", "3"}));
    EXPECT_EQ(geonav_cli::split_fields(",,1,,\r"), (Fields{"1"}));
    EXPECT_EQ(geonav_cli::split_fields(" \t "), (Fields{}));
}

TEST(CliParser, MovingAnInstantCarriesIntoDaysAndYears) {
    const struct {
        Instant from;
        double seconds;
        Instant to;
    } cases[] = {
        {{2023, 365, 86000.0}, 800.0, {2024, 1, 400.0}},
        {{2024, 1, 100.0}, -200.0, {2023, 365, 86300.0}},
        {{2024, 59, 86000.0}, 86400.0 + 800.0, {2024, 61, 400.0}},
        {{2024, 366, 0.0}, 86400.0, {2025, 1, 0.0}},
        {{2024, 80, 43200.0}, -43200.0, {2024, 80, 0.0}},
    };
    for (const auto &c : cases) {
        const Instant got = geonav_cli::add_seconds(c.from, c.seconds);
        EXPECT_EQ(got.year, c.to.year);
        EXPECT_EQ(got.day_of_year, c.to.day_of_year) << c.from.day_of_year << " + " << c.seconds;
        EXPECT_DOUBLE_EQ(got.seconds, c.to.seconds);
    }
}

// Any text, fed to any command, gives one line and never throws or crashes: random records
// built from the characters the formats are made of.
TEST(CliParser, ArbitraryRecordsAlwaysGiveOneAnswerLine) {
    float pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0}, angles[3] = {0, 0, 0};
    const geonav_cli::LocateScene scene =
        geonav_cli::make_locate_scene(pos, vel, angles, Instant{2000, 1, 43200.0});
    const std::vector<geonav_cli::RecordFunction> commands = {
        [](std::string_view r) { return geonav_cli::sun_record(r, 4); },
        [](std::string_view r) { return geonav_cli::sunvec_record(r, 4); },
        [](std::string_view r) { return geonav_cli::pos_record(r, 4); },
        [](std::string_view r) { return geonav_cli::look_record(r, 4); },
        [&scene](std::string_view r) { return geonav_cli::locate_record(scene, r, 4); },
        [](std::string_view r) { return geonav_cli::date_record(r); },
        [](std::string_view r) { return geonav_cli::path_record(r); },
    };
    const std::string alphabet = "0123456789012345678901234567890123456789 ,-+.eETZ:Jj$/#\t\x7f";
    std::mt19937 random(20240620);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string record;
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) record += alphabet[random() % alphabet.size()];
        for (const auto &command : commands) {
            bool ok = true;
            std::string line;
            ASSERT_NO_THROW(line = geonav_cli::answer_record(record, command, ok)) << record;
            EXPECT_EQ(line.find('\n'), std::string::npos) << record;
            if (!ok) EXPECT_EQ(line.rfind("ERROR: ", 0), 0u) << record;
        }
    }
}

// A 2 x 3 grid: the first cell lies east of the antimeridian, the second straddles it.
TEST(CliPicture, CellsAcrossTheAntimeridianOrWithNanAreLeftOut) {
    geonav_cli::SwathPicture picture;
    picture.rows = 2;
    picture.columns = 3;
    picture.lon = {170, 175, -178, 170, 175, -178};
    picture.lat = {10, 10, 10, 5, 5, 5};
    picture.solar_zenith = {30, 30, 30, 40, 40, 40};
    auto polygons = [](const std::string &svg) {
        std::size_t n = 0;
        for (std::size_t at = svg.find("<polygon "); at != std::string::npos;
             at = svg.find("<polygon ", at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(polygons(geonav_cli::swath_svg(picture)), 1u);
    picture.lon[2] = 179;
    picture.lon[5] = 179;
    EXPECT_EQ(polygons(geonav_cli::swath_svg(picture)), 2u);
    picture.solar_zenith[4] = NAN;
    EXPECT_EQ(polygons(geonav_cli::swath_svg(picture)), 0u) << "both cells share the NaN corner";
}

TEST(CliPicture, RampClampsOutOfRangeAndNanPositions) {
    const std::string low = geonav_cli::ramp_colour(0.0), high = geonav_cli::ramp_colour(1.0);
    EXPECT_NE(low, high);
    EXPECT_EQ(geonav_cli::ramp_colour(-3.0), low);
    EXPECT_EQ(geonav_cli::ramp_colour(7.0), high);
    EXPECT_EQ(geonav_cli::ramp_colour(NAN), low);
    EXPECT_EQ(geonav_cli::ramp_colour(0.999999).size(), 7u);
}

}  // namespace
