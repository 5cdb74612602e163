// The SP3-c and SP3-d reader and its Lagrange interpolation, on files made
// here from two-body orbits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ancillary_fixtures.h"
#include "geonav.h"

namespace {

using namespace ancillary_test;

constexpr double kStep = 300.0;  // 5-min epochs
// 49 epochs span 48 steps, so the last one lies at 48 * 300 = 14400 s; the interpolation tests
// rely on that as the end of the table.
constexpr int kEpochs = 49;      // four hours

// The defaults give a position-only SP3-c file. The velocities switch sets the V flag in the first
// line and adds the V records together, because the reader refuses a V record in a file flagged P.
struct Sp3Options {
    char version = 'c';
    bool velocities = false;
    int comment_lines = 4;
    const char *time_system = "GPS";
};

// The attribute sits on a separate declaration because GCC does not take it after the declarator
// of a definition. It lets the compiler check each call's arguments against its format.
std::string line_of(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string line_of(const char *format, ...)
{
    // vsnprintf cuts anything past 255 characters, and the newline is added afterwards, so even a
    // cut line stays one line and later line numbers hold.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}

// Satellite G01 on the GNSS orbit, L51 on the low orbit; G01's clock is bad
// (999999.999999) at epoch 3, L51 is absent from epoch 40 and its position
// is 0, 0, 0 (absent) at epoch 45.
std::string make_sp3(const Sp3Options &o)
{
    std::string text;
    text += line_of("#%c%c%4d %2d %2d %2d %2d %11.8f %7d %5s %5s %3s %4s", o.version,
                    o.velocities ? 'V' : 'P', 2027, 1, 2, 0, 0, 0.0, kEpochs, "ORBIT", "IGS14",
                    "FIT", "TST");
    text += line_of("## %4d %15.8f %14.8f %5d %15.13f", 2243, 518400.0, kStep, 61407, 0.0);
    // The satellite list has 17 slots of three characters, 51 in all: two identifiers take 6 and
    // the padding fills the other 45.
    text += line_of("+  %3d   G01L51%45s", 2, "");
    for (int i = 0; i < 4; ++i) {
        text += "+        " + std::string(51, ' ').replace(0, 3, "  0") + "\n";
    }
    // Accuracy exponents stand in the order of the satellite list, so G01 gets 5 and L51 gets 7.
    text += line_of("++       %3d%3d", 5, 7);
    for (int i = 0; i < 4; ++i) {
        text += "++       \n";
    }
    // This text goes through printf, so the leading percent sign is doubled; the lines below are
    // appended as they are and carry a single one.
    text += line_of("%%c M  cc %s ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc", o.time_system);
    text += "%c cc cc ccc ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n";
    text += "%f  1.2500000  1.025000000  0.00000000000  0.000000000000000\n";
    text += "%f  0.0000000  0.000000000  0.00000000000  0.000000000000000\n";
    text += "%i    0    0    0    0      0      0      0      0         0\n";
    text += "%i    0    0    0    0      0      0      0      0         0\n";
    for (int i = 0; i < o.comment_lines; ++i) {
        text += line_of("/* comment %d", i);
    }
    for (int e = 0; e < kEpochs; ++e) {
        const double t = kStep * e;
        // Epochs fall on whole minutes, so the seconds field can stay 0.0. Epoch 13 is at 3900 s,
        // or 65 minutes, and is written as 1 h 5 min.
        const int minutes = static_cast<int>(t / 60.0);
        text +=
            line_of("*  %4d %2d %2d %2d %2d %11.8f", 2027, 1, 2, minutes / 60, minutes % 60, 0.0);
        double p[3], v[3];
        kGnssOrbit.state(t, p, v);
        const double clock = e == 3 ? 999999.999999 : 12.5 + 1e-3 * e;
        text += line_of("PG01%14.6f%14.6f%14.6f%14.6f  7  8  6 120", p[0], p[1], p[2], clock);
        if (o.velocities) {
            // Velocities go from km/s to the dm/s of SP3, a factor of 1e4; the clock rate of 0.25
            // is in units of 1e-4 microseconds per second.
            text +=
                line_of("VG01%14.6f%14.6f%14.6f%14.6f", v[0] * 1e4, v[1] * 1e4, v[2] * 1e4, 0.25);
        }
        text += "EP  55   55   55   222 1234567 -1234567 5999999      -30      -20      -10\n";
        // G01 is already written here, so epoch 40 keeps its epoch line and G01's records and
        // lacks only those of L51.
        if (e == 40) {
            continue;
        }
        kLowOrbit.state(t, p, v);
        // Only the position is zeroed; a velocity record for this epoch would still hold real
        // values.
        if (e == 45) {
            p[0] = p[1] = p[2] = 0.0;
        }
        // L51 carries the bad-clock value at every epoch it has, so its clocks must all read as
        // NaN while its positions stay usable.
        text += line_of("PL51%14.6f%14.6f%14.6f%14.6f", p[0], p[1], p[2], 999999.999999);
        if (o.velocities) {
            text += line_of("VL51%14.6f%14.6f%14.6f%14.6f", v[0] * 1e4, v[1] * 1e4, v[2] * 1e4,
                            999999.999999);
        }
    }
    text += "EOF\n";
    return text;
}

struct Sp3Deleter {
    void operator()(geonav_sp3 *sp3) const { geonav_sp3_free(sp3); }
};
using Sp3Ptr = std::unique_ptr<geonav_sp3, Sp3Deleter>;

// Gives a null pointer when the text is refused, with the reason in error. The name test.sp3 is
// the prefix that the refusal test expects in each message.
Sp3Ptr parse(const std::string &text, geonav_ancillary_error &error)
{
    return Sp3Ptr(geonav_sp3_parse(text.data(), text.size(), "test.sp3", &error));
}

TEST(Sp3Read, HeaderRecordsAndAbsentValues)
{
    for (const char version : {'c', 'd'}) {
        Sp3Options options;
        options.version = version;
        options.velocities = true;
        // Seven comment lines instead of four move the first epoch line from 23 to 26, so the
        // reader cannot count on a header of fixed length.
        options.comment_lines = version == 'd' ? 7 : 4;
        geonav_ancillary_error error;
        Sp3Ptr sp3 = parse(make_sp3(options), error);
        ASSERT_TRUE(sp3) << error.message;
        EXPECT_EQ(std::string(geonav_sp3_header(sp3.get(), "VERSION")), std::string(1, version));
        EXPECT_STREQ(geonav_sp3_header(sp3.get(), "TIME_SYSTEM"), "GPS");
        EXPECT_STREQ(geonav_sp3_header(sp3.get(), "COORDINATE_SYSTEM"), "IGS14");
        // Header values come back as the file's text without the column padding, not as numbers,
        // hence the eight decimals.
        EXPECT_STREQ(geonav_sp3_header(sp3.get(), "EPOCH_INTERVAL"), "300.00000000");
        EXPECT_STREQ(geonav_sp3_header(sp3.get(), "AGENCY"), "TST");
        ASSERT_EQ(geonav_sp3_satellite_count(sp3.get()), 2);
        EXPECT_STREQ(geonav_sp3_satellite(sp3.get(), 1), "L51");
        EXPECT_EQ(geonav_sp3_satellite_index(sp3.get(), "L51"), 1);
        EXPECT_EQ(geonav_sp3_satellite_index(sp3.get(), "E11"), -1);
        EXPECT_EQ(geonav_sp3_accuracy(sp3.get(), 1), 7);
        ASSERT_EQ(geonav_sp3_epoch_count(sp3.get()), kEpochs);
        // An epoch is held as a day and the seconds within it: epoch 10 is 10 * 300 = 3000 s into
        // the day.
        EXPECT_EQ(geonav_sp3_epoch_days(sp3.get())[10], kDay);
        EXPECT_EQ(geonav_sp3_epoch_seconds(sp3.get())[10], 3000.0);

        const double *pos = geonav_sp3_positions(sp3.get(), 0);
        double p[3], v[3];
        kGnssOrbit.state(kStep * 7, p, v);
        // Positions lie three to an epoch, so x of epoch 7 is element 21. The tolerance is half a
        // unit of the sixth decimal written, 0.5 mm.
        EXPECT_NEAR(pos[3 * 7], p[0], 5e-7);
        const double *clock = geonav_sp3_clocks(sp3.get(), 0);
        EXPECT_EQ(clock[2], 12.502);
        EXPECT_TRUE(std::isnan(clock[3]));
        const double *vel = geonav_sp3_velocities(sp3.get(), 0);
        ASSERT_NE(vel, nullptr);
        // Six decimals of dm/s round by up to 5e-7 dm/s, which is 5e-11 km/s and so within the
        // tolerance.
        EXPECT_NEAR(vel[3 * 7 + 1], v[1], 1e-10);  // dm/s kept as km/s
        EXPECT_EQ(geonav_sp3_clock_rates(sp3.get(), 0)[0], 0.25e-4);

        const double *low = geonav_sp3_positions(sp3.get(), 1);
        EXPECT_TRUE(std::isnan(geonav_sp3_clocks(sp3.get(), 1)[0]));
        EXPECT_TRUE(std::isnan(low[3 * 40]));      // absent from the epoch
        EXPECT_TRUE(std::isnan(low[3 * 45 + 2]));  // written as 0, 0, 0
        // Epoch 44 lies next to the zeroed epoch 45 and must keep its value: a missing position
        // marks its own epoch only.
        EXPECT_FALSE(std::isnan(low[3 * 44]));
    }
}

TEST(Sp3Interpolate, DegreeNineWithinOneCentimetreOfASmoothOrbit)
{
    for (const bool velocities : {false, true}) {
        Sp3Options options;
        options.velocities = velocities;
        geonav_ancillary_error error;
        Sp3Ptr sp3 = parse(make_sp3(options), error);
        ASSERT_TRUE(sp3) << error.message;
        std::vector<double> days, seconds;
        // Steps of 37.1 s meet a 300 s epoch only at t = 0, so the other times test real
        // interpolation. The last one, 388 * 37.1 = 14394.8 s, is still inside the table.
        for (double t = 0.0; t <= kStep * (kEpochs - 1); t += 37.1) {
            days.push_back(kDay);
            seconds.push_back(t);
        }
        const long m = static_cast<long>(days.size());
        std::vector<double> pos(3 * m), vel(3 * m);
        // Degree 9 uses ten epochs for each time. The flat vectors are passed as rows of three,
        // which is why they hold 3 * m values.
        ASSERT_EQ(geonav_sp3_interpolate(sp3.get(), 0, 9, days.data(), seconds.data(), m,
                                         reinterpret_cast<double(*)[3]>(pos.data()),
                                         reinterpret_cast<double(*)[3]>(vel.data())),
                  NAV_TABLE_OK);
        double worst_pos = 0.0, worst_vel = 0.0;
        for (long k = 0; k < m; ++k) {
            double p[3], v[3];
            kGnssOrbit.state(seconds[k], p, v);
            for (int c = 0; c < 3; ++c) {
                // The worst error is taken per component, not as the length of the error vector.
                worst_pos = std::max(worst_pos, std::fabs(pos[3 * k + c] - p[c]));
                worst_vel = std::max(worst_vel, std::fabs(vel[3 * k + c] - v[c]));
            }
        }
        std::printf("degree 9, 5-min GNSS orbit: worst %.3g m, %.3g mm/s (velocities in the "
                    "file: %d)\n",
                    worst_pos * 1e3, worst_vel * 1e6, velocities);
        // Working units are km and km/s, so 1e-5 is 1 cm, and the velocity limits below are 0.005
        // mm/s with velocities in the file and 0.5 mm/s without.
        EXPECT_LT(worst_pos, 1e-5) << "km, velocities in the file: " << velocities;
        // The derivative of positions rounded to 1 mm is good to about
        // 0.1 mm/s; the file's own velocities, interpolated, far better.
        EXPECT_LT(worst_vel, velocities ? 5e-9 : 5e-7)
            << "km/s, velocities in the file: " << velocities;
    }
}

TEST(Sp3Interpolate, NeverOutsideAndNaNNearAbsentValues)
{
    geonav_ancillary_error error;
    Sp3Ptr sp3 = parse(make_sp3(Sp3Options{}), error);
    ASSERT_TRUE(sp3) << error.message;
    const double days[2] = {kDay, kDay};
    const double outside[2] = {0.0, kStep * (kEpochs - 1) + 0.5};
    double pos[2][3];
    // The first time is valid and the second is half a second past the last epoch: one time
    // outside is enough for the whole call to report it.
    EXPECT_EQ(geonav_sp3_interpolate(sp3.get(), 0, 9, days, outside, 2, pos, nullptr),
              NAV_TABLE_OUTSIDE);
    // Only the first time, 0.0, is passed here and below, so the degree of 0, and then satellite
    // index 2 of a list of two, is the sole reason for refusal.
    EXPECT_EQ(geonav_sp3_interpolate(sp3.get(), 0, 0, days, outside, 1, pos, nullptr),
              GEONAV_ANCILLARY_NO_METHOD);
    EXPECT_EQ(geonav_sp3_interpolate(sp3.get(), 2, 9, days, outside, 1, pos, nullptr),
              GEONAV_ANCILLARY_NO_SUCH_TABLE);
    // L51 is absent at epoch 40: times whose ten epochs hold it are NaN,
    // times far from it are not.
    const double times[2] = {kStep * 40.5, kStep * 20.5};
    // The call still returns NAV_TABLE_OK: missing data shows as NaN for each time, not in the
    // status. The first time lies between epochs 40 and 41, the second some twenty epochs earlier.
    ASSERT_EQ(geonav_sp3_interpolate(sp3.get(), 1, 9, days, times, 2, pos, nullptr), NAV_TABLE_OK);
    EXPECT_TRUE(std::isnan(pos[0][0]));
    EXPECT_FALSE(std::isnan(pos[1][0]));
}

// The line number (from 1) of the first line of text that starts with start.
long line_starting(const std::string &text, const std::string &start)
{
    long n = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        // The comparison is made only at the start of a line, so the same text further along a
        // line does not count.
        if (text.compare(at, start.size(), start) == 0) {
            return n;
        }
        at = text.find('\n', at);
        // A last line without a newline ends the search, and the result is then -1.
        if (at == std::string::npos) {
            break;
        }
        ++at;
        ++n;
    }
    return -1;
}

TEST(Sp3Read, RefusesBadInputNamingLineAndField)
{
    const std::string good = make_sp3(Sp3Options{});
    // The EOF line is the last one, so its number is also the line count; without it, the error is
    // expected one line earlier.
    const long lines = line_starting(good, "EOF");
    const std::string epoch5 = "*  2027  1  2  0 25";
    const std::string epoch6 = "*  2027  1  2  0 30";
    const long at5 = line_starting(good, epoch5);
    // The cut falls just before epoch 6, leaving epochs 0 to 5 complete, hence the 6 of 49 in the
    // expected message.
    const std::string cut = good.substr(0, good.find(epoch6));
    const long cut_lines = line_starting(good, epoch6) - 1;
    struct Case {
        const char *what;
        std::string text;
        long line;
        const char *field;
        const char *says;
    };
    const Case cases[] = {
        {"no EOF line", edited(good, "EOF\n", ""), lines - 1, "EOF", "truncated"},
        {"cut after an epoch", cut, cut_lines, "EOF", "truncated (6 of 49 epochs)"},
        {"fewer epochs than said", cut + "EOF\n", cut_lines + 1, "EPOCH_COUNT", "says 49"},
        {"epoch not increasing", edited(good, epoch5, "*  2027  1  2  0 15"), at5, "EPOCH",
         "not after"},
        {"satellite not in the list", edited(good, "PL51", "PE11"), line_starting(good, "PL51"),
         "SATELLITE_ID", "not in the header's satellite list"},
        {"satellite twice in an epoch", edited(good, "PL51", "PG01"), line_starting(good, "PL51"),
         "SATELLITE_ID", "second P record"},
        {"unparsable coordinate", edited(good, "PG01 ", "PG01x"), line_starting(good, "PG01"), "X",
         "not a number"},
        {"time system", edited(good, "%c M  cc GPS", "%c M  cc XYZ"), 13, "TIME_SYSTEM",
         "not a time system"},
        {"V record in a P file", edited(good, "EP  55", "VG01      1.0"),
         line_starting(good, "EP  55"), "POS_VEL_FLAG", "says P"},
        {"not SP3-c or SP3-d", edited(good, "#cP", "#aP"), 1, "VERSION", "#c or #d"},
        {"short header", good.substr(0, good.find("%i")), 16, "*", "inside its header"},
        {"record before an epoch",
         edited(good, epoch5.substr(0, 1) + "  2027  1  2  0  0",
                "PG01      1.000000      2.000000      3.000000"),
         line_starting(good, "*"), "*", "before the first epoch line"},
        {"bad epoch line", edited(good, epoch5, "*  2027 13  2  0 25"), at5, "EPOCH", "not a time"},
    };
    for (const Case &c : cases) {
        geonav_ancillary_error error;
        Sp3Ptr sp3 = parse(c.text, error);
        EXPECT_FALSE(sp3) << c.what;
        EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message;
        EXPECT_STREQ(error.field, c.field) << c.what << ": " << error.message;
        const std::string message = error.message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the file name and line number.
        EXPECT_EQ(message.rfind("test.sp3:" + std::to_string(c.line) + ":", 0), 0u) << message;
    }
}

}  // namespace
