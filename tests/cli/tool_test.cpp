// The geonav command-line tool, run as a program: one line in, one line out, errors in place.
//
// Every test starts the built tool in a fresh process (so the solar routines start from an empty
// nutation cache), feeds it records on standard input or through --input-string, and matches its
// output lines, its standard error and its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frames_records.h"
#include "geonav.h"

extern char **environ;

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines;  // standard output split at newlines
};

std::string read_file(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

std::string temp_path(const char *stem)
{
    std::string path = std::string("/tmp/geonav_cli_") + stem + "_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
    return path;
}

// Where the tool's standard streams go, beyond the defaults of run_tool (input from a file
// holding the given text, output and errors to files that are read back).
struct ToolSetup {
    std::string stdin_path;    // read standard input from this file instead
    bool close_stdin = false;  // start with standard input closed
    std::string stdout_path;   // write standard output here instead (e.g. /dev/full)
    int stdout_fd = -1;        // or to this descriptor (e.g. a pipe with no reader)
    bool ignore_sigpipe = false;
    long memory_limit_bytes = 0;  // address-space limit of the tool, 0 for none
    const char *program = GEONAV_TOOL_PATH;  // or another build of the tool
};

// Runs the tool with the arguments, the text on standard input and the extra environment
// entries ("NAME=value").
ToolRun run_tool(const std::vector<std::string> &args, const std::string &input = "",
                 const std::vector<std::string> &extra_env = {},
                 const ToolSetup &setup = ToolSetup())
{
    const std::string in_path = temp_path("in"), out_path = temp_path("out"),
                      err_path = temp_path("err");
    std::ofstream(in_path, std::ios::binary) << input;

    std::vector<std::string> argv_text = {setup.program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text(extra_env);
    for (char **e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char *> envp;
    for (std::string &e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    ToolRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child: only async-signal-safe calls until execve.
        const char *stdin_file =
            setup.stdin_path.empty() ? in_path.c_str() : setup.stdin_path.c_str();
        const char *stdout_file =
            setup.stdout_path.empty() ? out_path.c_str() : setup.stdout_path.c_str();
        int out_fd = setup.stdout_fd >= 0 ? setup.stdout_fd : open(stdout_file, O_WRONLY | O_TRUNC);
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
        if (setup.close_stdin) {
            close(0);
        } else {
            const int in_fd = open(stdin_file, O_RDONLY);
            if (in_fd < 0 || dup2(in_fd, 0) < 0) _exit(126);
        }
        if (setup.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
        if (setup.memory_limit_bytes > 0) {
            const rlimit limit{static_cast<rlim_t>(setup.memory_limit_bytes),
                               static_cast<rlim_t>(setup.memory_limit_bytes)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) {
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    }
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    run.lines = split_lines(run.out);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

std::vector<double> numbers(const std::string &line)
{
    std::vector<double> values;
    std::istringstream stream(line);
    std::string token;
    while (stream >> token)
        values.push_back(token == "nan" ? NAN : std::strtod(token.c_str(), nullptr));
    return values;
}

// Expects the numbers of `line` to match `expected` within `tolerance` (NaN matches NaN).
void expect_numbers(const std::string &line, const std::vector<double> &expected, double tolerance)
{
    const std::vector<double> got = numbers(line);
    ASSERT_EQ(got.size(), expected.size()) << line;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << "value " << i << " of: " << line;
        } else {
            EXPECT_NEAR(got[i], expected[i], tolerance) << "value " << i << " of: " << line;
        }
    }
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Each command against known values of the library
// ---------------------------------------------------------------------------------------------

struct AngleCase {
    const char *record;
    double zenith, azimuth;
};

TEST(CliSun, KnownSolarAnglesInAFreshProcess)
{
    // clang-format off
    const AngleCase cases[] = {
        {"2000 1 43200 0 0", 23.0465, 178.0717},
        {"2000-01-01T12:00:00Z 0 0", 23.0465, 178.0717},
        {"2023 172 43200 0.0 23.44", 0.4048, 90.1651},
        {"2024-12-20T20:30:00Z -122.3 37.8", 61.4719, 185.9609},
        {"2024 355 73800 -122.3 37.8", 61.4719, 185.9609},
        {"2000,80,21600,-75,40", 138.2699, 19.9642},
        {"2000-03-20T06:00:00.000Z, 285, 40", 138.2699, 19.9642},  // longitude counted 0..360
    };
    // clang-format on
    for (const AngleCase &c : cases) {
        const ToolRun run = run_tool({"sun", "-p", "6", "--input-string", c.record});
        EXPECT_EQ(run.status, 0) << c.record << "\n" << run.out;
        ASSERT_EQ(run.lines.size(), 1u) << c.record;
        expect_numbers(run.lines[0], {c.zenith, c.azimuth}, 1e-4);
    }
}

// Each solar record is answered from its own fields alone: not from the record before it
// (which could leave the library's day-keyed nutation cache filled at another instant of the
// same day).  At the widest precision every digit of the single- and double-precision results
// shows, and a shuffled file must give, record by record, the answers of the ordered one.
TEST(CliSolar, AnAnswerDependsOnItsRecordAlone)
{
    const ToolRun alone = run_tool({"sun", "--input-string", "2024 59 43200 104.8 0"});
    const ToolRun after =
        run_tool({"sun", "--input-string", "2024 59 86399 0 0;2024 59 43200 104.8 0"});
    ASSERT_EQ(alone.lines.size(), 1u);
    ASSERT_EQ(after.lines.size(), 2u);
    EXPECT_EQ(after.lines[1], alone.lines[0]);

    std::vector<std::string> sun_records, sunvec_records;
    for (int day = 58; day <= 61; ++day) {
        for (int k = 0; k < 60; ++k) {
            const std::string time =
                "2024 " + std::to_string(day) + " " + std::to_string(k * 1440 + 7);
            sunvec_records.push_back(time);
            sun_records.push_back(time + " " + std::to_string(-170 + 6 * k) + " " +
                                  std::to_string(-60 + 2 * k));
        }
    }
    for (const auto &[command, records] :
         {std::pair{"sun", sun_records}, std::pair{"sunvec", sunvec_records}}) {
        std::vector<std::size_t> order(records.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::mt19937 random(12);
        std::shuffle(order.begin(), order.end(), random);
        std::string ordered_input, shuffled_input;
        for (const std::string &r : records) ordered_input += r + "\n";
        for (std::size_t i : order) shuffled_input += records[i] + "\n";
        const ToolRun ordered = run_tool({command, "-p", "12"}, ordered_input);
        const ToolRun shuffled = run_tool({command, "-p", "12"}, shuffled_input);
        ASSERT_EQ(ordered.lines.size(), records.size()) << command;
        ASSERT_EQ(shuffled.lines.size(), records.size()) << command;
        int differing = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (shuffled.lines[k] != ordered.lines[order[k]]) ++differing;
        }
        EXPECT_EQ(differing, 0) << command << ": answers that changed with the order of the file";
    }
}

TEST(CliSunvec, EarthFixedSunVectorAndDistance)
{
    const ToolRun run = run_tool({"sunvec", "--input-string", "2000 1 43200;2023-06-21T12:00:00Z"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    expect_numbers(run.lines[0], {0.9201871, 0.0131728, -0.3912571, 0.9833061}, 2e-7);
    expect_numbers(run.lines[1], {0.9174623, 0.0070646, 0.3977599, 1.0162364}, 2e-7);
    EXPECT_EQ(run.lines[0].size(), std::string("0.9201871 0.0131728 -0.3912571 0.9833061").size())
        << "unit vectors get 3 decimals more than degrees";
}

TEST(CliPos, GeodeticToEarthFixed)
{
    // clang-format off
    const struct {
        const char *record, *expected;
    } cases[] = {
        // LON LAT HEIGHT, longitude first as in every command
        {"0 0 0", "6378.1372 0.0000 0.0000"},
        {"0 90 0", "0.0000 0.0000 6356.7524"},
        {"0 -90 0", "0.0000 0.0000 -6356.7524"},
        {"180 0 700", "-7078.1372 0.0000 0.0000"},
        {"-180 0 0", "-6378.1372 0.0000 0.0000"},  // y is -8e-13: no "-0.0000"
        {"90 45 10", "0.0000 4524.6621 4494.4194"},
        {"90 -45 10", "0.0000 4524.6621 -4494.4194"},
        // N = a / sqrt(1 - e2 sin^2(45)): (N/2, N/2, N (1 - e2) / sqrt 2), rounded to float
        {"450e-1, 45, 0", "3194.4192 3194.4192 4487.3486"},
    };
    // clang-format on
    std::string input;
    for (const auto &c : cases) input += std::string(c.record) + "\n";
    const ToolRun run = run_tool({"pos"}, input);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.lines[i], cases[i].expected) << cases[i].record;
    }
}

TEST(CliLook, ViewingAnglesAtAGroundPoint)
{
    // clang-format off
    const AngleCase cases[] = {
        {"7083.137 0 0 0 0", 0.0, 0.0},       {"7000 500 0 0 0", 38.80052, 90.0},
        {"7000 0 500 0 0", 38.80052, 0.0},    {"7000 -500 0 0 0", 38.80052, 270.0},
        {"7000 0 -500 0 0", 38.80052, 180.0}, {"7083.137 0.5 0 0 0", 0.0406, 0.0},
        {"7083.137 1.0 0 0 0", 0.0813, 90.0},
    };
    // clang-format on
    std::string input;
    for (const AngleCase &c : cases) input += std::string(c.record) + "\n";
    const ToolRun run = run_tool({"look", "-p", "5"}, input);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        expect_numbers(run.lines[i], {cases[i].zenith, cases[i].azimuth}, 1e-4);
    }
}

// The state of a spacecraft 7000 km out over longitude 0, flying east, attitude 0: its sensor
// axes are x east, y south, z down.
const std::vector<std::string> kLocateState = {"--pos",   "7000,0,0", "--vel",
                                               "0,7.5,0", "--time",   "2000-01-01T12:00:00Z"};

TEST(CliLocate, GeolocatesViewVectors)
{
    std::vector<std::string> args = {"locate", "-p", "6"};
    args.insert(args.end(), kLocateState.begin(), kLocateState.end());
    const ToolRun run = run_tool(args, "0 0 1\n0.5 0 0.8660254\n0 0.5 0.8660254\n0 0 2\n0 1 0\n"
                                       "0 0 -1\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(run.lines.size(), 6u);
    // Straight down: the sub-satellite point, where the Sun stands as `geonav sun` gives it for
    // longitude 0, latitude 0 (the two routines differ only in single-precision rounding).
    expect_numbers(run.lines[0], {0, 0, 23.0465, 178.0717, 0, 0}, 1e-3);
    const std::vector<double> east = numbers(run.lines[1]);
    ASSERT_EQ(east.size(), 6u);
    EXPECT_NEAR(east[0], 3.281271, 1e-6);
    EXPECT_NEAR(east[1], 0.0, 1e-6);
    EXPECT_NEAR(east[4], 33.281273, 1e-5);
    EXPECT_NEAR(east[5], 270.0, 1e-5) << "azimuths of locate run 0..360, as those of sun and look";
    const std::vector<double> south = numbers(run.lines[2]);
    ASSERT_EQ(south.size(), 6u);
    EXPECT_NEAR(south[1], -3.303755, 1e-6);
    EXPECT_NEAR(south[4], 33.303757, 1e-5);
    EXPECT_EQ(run.lines[3], run.lines[0]) << "the length of the view vector does not matter";
    // A line of sight that misses the Earth, and one that meets the ellipsoid only behind the
    // spacecraft: no ground point, so all six values are nan.
    const std::vector<double> nothing(6, NAN);
    expect_numbers(run.lines[4], nothing, 0);
    expect_numbers(run.lines[5], nothing, 0);
}

TEST(CliLocate, BadStateOptionsStopBeforeAnyRecord)
{
    // clang-format off
    const struct {
        std::vector<std::string> args;
        const char *fragment;
    } cases[] = {
        {{"--pos", "7000,0,0", "--time", "2000,1,0"}, "option --vel is required"},
        {{"--vel", "0,7.5,0", "--time", "2000,1,0"}, "option --pos is required"},
        {{"--pos", "7000,0,0", "--vel", "0,7.5,0"}, "option --time is required"},
        {{"--pos", "7000,0", "--vel", "0,7.5,0", "--time", "2000,1,0"},
         "option --pos: expected three numbers X,Y,Z, got 2"},
        {{"--pos", "7000,x,0", "--vel", "0,7.5,0", "--time", "2000,1,0"},
         "option --pos: y: 'x' is not a number"},
        {{"--pos", "0,0,0", "--vel", "0,7.5,0", "--time", "2000,1,0"},
         "option --pos: the position lies inside the Earth's ellipsoid"},
        {{"--pos", "0,0,7000", "--vel", "0,0,0", "--time", "2000,1,0"}, "no orbit frame"},
        {{"--pos", "6000,0,0", "--vel", "0,7.5,0", "--time", "2000,1,0"},
         "lies inside the Earth's ellipsoid"},
        {{"--pos", "0,0,6356", "--vel", "0,7.5,0", "--time", "2000,1,0"},
         "lies inside the Earth's ellipsoid"},
        {{"--pos", "7000,0,0", "--vel", "0,7.5,0", "--time", "1850-01-01T00:00:00Z"},
         "option --time: year 1850 is outside 1901..2100"},
        {{"--pos", "7000,0,0", "--vel", "0,7.5,0", "--time", "2023,366,0"},
         "option --time: day of year: 366 is outside 1..365 for 2023"},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::vector<std::string> args = {"locate", "--input-string", "0 0 1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 2) << c.fragment;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(contains(run.err, c.fragment)) << run.err;
    }
}

// TEME states to Earth-fixed ones, against skyfield's TEME_to_ITRF at the same UT1 and polar
// motion (its velocity taken from km/day).  The rows with UT1 - UTC and polar motion tell a
// sign or a unit of either from the right one (0.15 s of UT1 is 70 m here, 0.4 arc seconds of
// polar motion 12 m); every row has the Earth's rotation taken out of the velocity.
struct EcefCase {
    const char *record;
    double pos[3], vel[3];
};

TEST(CliEcef, TemeStatesMatchSkyfield)
{
    // clang-format off
    const EcefCase cases[] = {
        {"2000-01-01T12:00:00Z 7000 0 0 0 7.5 0",
         {1270.917571, 6883.659530, 0.0}, {-6.873385069, 1.269020616, 0.0}},
        {"2024-03-19T10:18:32Z -2153.1452 5922.8735 3371.2209 -0.9917645 -3.9981153 6.3876459 "
         "-0.153 0.0127 0.3811",
         {-4675.161948, 4226.023063, 3371.228996}, {1.303271432, -3.656378969, 6.387639064}},
        {"1990 60 15153 6892.4012 -1234.5678 -230.0031 0.2534 1.0711 7.4123 0.3285 -0.1296 0.1776",
         {-4310.565963, 5518.004528, -230.001057}, {-0.500985076, -0.314489702, 7.412299414}},
        {"2030-12-31T23:59:59.5Z 1000,-2000,6500,7,1.5,-0.6,-0.8,0.9,-0.9",
         {-2148.149400, -620.723041, 6500.012082}, {0.160518609, -6.999307190, -0.599970160}},
    };
    // clang-format on
    std::string input;
    for (const EcefCase &c : cases) input += std::string(c.record) + "\n";
    const ToolRun run = run_tool({"ecef", "-p", "7"}, input);
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<double> got = numbers(run.lines[i]);
        ASSERT_EQ(got.size(), 6u) << run.lines[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k], cases[i].pos[k], 1e-6) << "position " << k << ": " << run.lines[i];
            EXPECT_NEAR(got[3 + k], cases[i].vel[k], 1e-7)
                << "velocity " << k << ": " << run.lines[i];
        }
    }
}

// The options give every record the Earth orientation that its own last three fields give one
// record; fields beat options; both time forms are one instant; velocities get 3 decimals more.
TEST(CliEcef, OptionsAndFieldsGiveTheSameOrientation)
{
    const std::string state = " -2153.1452 5922.8735 3371.2209 -0.9917645 -3.9981153 6.3876459";
    const std::string iso = "2024-03-19T10:18:32Z" + state, numeric = "2024 79 37112" + state;
    const std::string orientation = " -0.153 0.0127 0.3811";
    const ToolRun fields = run_tool({"ecef", "-p", "9", "--input-string", iso + orientation});
    const ToolRun options =
        run_tool({"ecef", "-p", "9", "--dut1", "-0.153", "--xp", "0.0127", "--yp=0.3811"},
                 iso + "\n" + numeric + "\n" + numeric + " 0 0 0\n");
    const ToolRun plain = run_tool({"ecef", "-p", "9", "--input-string", iso});
    ASSERT_EQ(fields.lines.size(), 1u);
    ASSERT_EQ(options.lines.size(), 3u) << options.out << options.err;
    ASSERT_EQ(plain.lines.size(), 1u);
    EXPECT_EQ(options.lines[0], fields.lines[0]);
    EXPECT_EQ(options.lines[1], fields.lines[0]);
    EXPECT_EQ(options.lines[2], plain.lines[0]) << "a record's fields replace the options";
    EXPECT_NE(plain.lines[0], fields.lines[0]);

    const ToolRun standard = run_tool({"ecef", "--input-string", iso});
    ASSERT_EQ(standard.lines.size(), 1u);
    const std::vector<std::string> columns = split_lines([&] {
        std::string text = standard.lines[0];
        std::replace(text.begin(), text.end(), ' ', '\n');
        return text;
    }());
    ASSERT_EQ(columns.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t decimals = columns[k].size() - columns[k].find('.') - 1;
        EXPECT_EQ(decimals, k < 3 ? 4u : 7u) << standard.lines[0];
    }
}

// ---------------------------------------------------------------------------------------------
// The tle command
// ---------------------------------------------------------------------------------------------

// A sun-synchronous orbit about 830 km up, epoch 2024-06-01 12:00 UTC.
const std::string kTleLine1 =
    "1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998";
const std::string kTleLine2 =
    "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280";
const std::string kTleLines = kTleLine1 + ";" + kTleLine2;

// TEME states against python3-sgp4's (its printed digits, sgp4 at the same Julian dates), in
// both time forms; the Earth-fixed ones are those of the ecef command of the same TEME state.
TEST(CliTle, TemeStatesAreSgp4sAndEarthFixedOnesThoseOfEcef)
{
    struct TleCase {
        const char *time;
        double pos[3];
        double vel[3];
    };
    // clang-format off
    const TleCase cases[] = {
        {"2024-06-01T13:00:00Z", {5574.7181019, 2341.7967701, -3917.3149470},
         {-3.1422684440, -2.7766097240, -6.1397649696}},
        {"2024 153 21600", {5852.9094309, 3531.6230602, 2254.2397049},
         {2.5923466174, 0.1768223910, -6.9756329572}},
        {"2024-06-06T12:00:00.25Z", {-5967.3095192, -3603.3479230, 1795.7540968},
         {0.9760130529, 1.9501549203, 7.1170704787}},
    };
    // clang-format on
    std::string input;
    for (const TleCase &c : cases) input += std::string(c.time) + "\n";
    const ToolRun teme = run_tool({"tle", "--teme", "-p", "9", "--lines", kTleLines}, input);
    ASSERT_EQ(teme.status, 0) << teme.err;
    ASSERT_EQ(teme.lines.size(), std::size(cases));
    const ToolRun fixed =
        run_tool({"tle", "-p", "9", "--dut1", "-0.153", "--lines", kTleLines}, input);
    ASSERT_EQ(fixed.lines.size(), std::size(cases)) << fixed.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::vector<double> got = numbers(teme.lines[i]);
        ASSERT_EQ(got.size(), 6u) << teme.lines[i];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k], cases[i].pos[k], 1e-6) << teme.lines[i];
            EXPECT_NEAR(got[3 + k], cases[i].vel[k], 1e-9) << teme.lines[i];
        }
        const ToolRun turned = run_tool(
            {"ecef", "-p", "9", "--dut1", "-0.153", "--input-string",
             std::string(cases[i].time) + " " + teme.lines[i]});
        ASSERT_EQ(turned.lines.size(), 1u) << turned.err;
        const std::vector<double> want = numbers(turned.lines[0]), have = numbers(fixed.lines[i]);
        ASSERT_EQ(have.size(), 6u);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(have[k], want[k], 2e-9) << fixed.lines[i];
    }
}

// A file of one set, with a name line, blank lines and CRLF ends, gives the states of --lines;
// a fault in it is named by the file's line.
TEST(CliTle, AFileGivesTheStatesOfItsLinesAndNamesTheLineAtFault)
{
    const std::string path = temp_path("tle");
    const std::string record = "2024-06-01T13:00:00Z\n2024 153 46800 0.1 0.2 0.3\n";
    const ToolRun by_lines = run_tool({"tle", "--lines", kTleLines}, record);
    ASSERT_EQ(by_lines.status, 0) << by_lines.err;
    ASSERT_EQ(by_lines.lines.size(), 2u);
    EXPECT_NE(by_lines.lines[0], by_lines.lines[1]);
    {
        std::ofstream file(path, std::ios::binary);
        file << "\r\n  NOAA TEST  \r\n" << kTleLine1 << "\r\n\r\n" << kTleLine2 << "  \r\n";
    }
    const ToolRun by_file = run_tool({"tle", "--tle", path}, record);
    EXPECT_EQ(by_file.status, 0) << by_file.err;
    EXPECT_EQ(by_file.out, by_lines.out);
    {
        std::ofstream file(path, std::ios::binary);
        file << "NOAA TEST\n" << kTleLine1 << "\n\n" << kTleLine2.substr(0, 68) << "7\n";
    }
    const ToolRun bad = run_tool({"tle", "--tle", path}, record);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_TRUE(contains(bad.err, "option --tle: " + path +
                                      ":4: line2 fails its checksum (last digit '7', the "
                                      "line's digits give 0)"))
        << bad.err;
    {
        std::ofstream file(path, std::ios::binary);
        file << kTleLine1 << "\n" << kTleLine2 << "\n" << kTleLine1 << "\n" << kTleLine2 << "\n";
    }
    const ToolRun two = run_tool({"tle", "--tle", path}, record);
    EXPECT_EQ(two.status, 2);
    EXPECT_TRUE(contains(two.err, "holds 4 lines that are not blank")) << two.err;
    std::remove(path.c_str());
}

// Each record stands alone: a time SGP4 fails at, too far from the epoch or with a bad
// orientation is an ERROR line in its place, the lines before and after are answered.
TEST(CliTle, ABadRecordIsAnsweredInPlace)
{
    // A drag term that brings the orbit down within the hour (checksums fixed).
    const std::string decaying =
        "1 59051U 24042A   24153.50000000  .00000045  00000-0  90000+0 0  9999;"
        "2 59051  98.7213 208.4521 0001384  92.1530 267.9812 15.90000000 15286";
    struct Case {
        std::vector<std::string> args;
        const char *bad;
        const char *message;
    };
    // clang-format off
    const Case cases[] = {
        {{"tle", "--lines", decaying}, "2024-06-01T14:00:00Z",
         "ERROR: line: SGP4 fails at this time: "},
        {{"tle", "--lines", kTleLines}, "2024-07-01T13:00:00Z",
         "ERROR: field 1 (time): 30.0417 days from the TLE's epoch 2024-06-01T12:00:00Z, beyond "
         "the 30 days"},
        {{"tle", "--lines", kTleLines}, "2024 100 0",
         "ERROR: fields 1..3 (time): 53.5 days from the TLE's epoch"},
        {{"tle", "--lines", kTleLines}, "2024-06-01T13:00:00Z 0 1.5 0",
         "ERROR: field 3 (x_p): 1.5 is outside -1..1"},
        {{"tle", "--teme", "--lines", kTleLines}, "2024-06-01T13:00:00Z 0 0 0",
         "ERROR: line: expected 1 field (TIME) with --teme, got 4"},
        {{"tle", "--lines", kTleLines}, "2024-06-01T13:00:00Z 0",
         "ERROR: line: expected 1 field (TIME) or 4 (with DUT1 XP YP), got 2"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::string good = "2024-06-01T12:00:30Z";
        const ToolRun alone = run_tool(c.args, good + "\n");
        ASSERT_EQ(alone.status, 0) << alone.err;
        const ToolRun run = run_tool(c.args, good + "\n" + c.bad + "\n" + good + "\n");
        EXPECT_EQ(run.status, 1) << c.bad;
        ASSERT_EQ(run.lines.size(), 3u) << run.out;
        EXPECT_EQ(run.lines[0], alone.lines[0]);
        EXPECT_TRUE(contains(run.lines[1], c.message)) << run.lines[1] << "\nwanted: " << c.message;
        EXPECT_EQ(run.lines[2], alone.lines[0]);
    }
}

// The element set is refused before any record is read, by the option that gave it.
TEST(CliTle, ABadElementSetIsAUsageError)
{
    std::string swapped = kTleLine2 + ";" + kTleLine1;
    std::string separator = kTleLines;
    separator[8] = 'X';
    struct Case {
        std::vector<std::string> args;
        const char *fragment;
    };
    // clang-format off
    const Case cases[] = {
        {{"tle"}, "give the element set by --tle FILE or by --lines"},
        {{"tle", "--tle", "a.tle", "--lines", kTleLines}, "one of them"},
        {{"tle", "--lines", kTleLine1}, "option --lines: expected the two lines of a TLE"},
        {{"tle", "--lines", swapped}, "option --lines: line1 is not line 1 of a TLE"},
        {{"tle", "--lines", separator},
         "option --lines: line1 has a separator (a column that must be blank) of 'X' in column 9"},
        {{"tle", "--tle", "/nonexistent/a.tle"}, "option --tle: /nonexistent/a.tle: cannot read"},
        {{"tle", "--teme", "--xp", "0.1", "--lines", kTleLines}, "option --xp is for Earth-fixed"},
        {{"tle", "--dut1", "2", "--lines", kTleLines}, "option --dut1: 2 is outside -0.9..0.9"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const ToolRun run = run_tool(c.args, "2024-06-01T13:00:00Z\n");
        EXPECT_EQ(run.status, 2) << c.fragment;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(contains(run.err, c.fragment)) << run.err << "\nwanted: " << c.fragment;
    }
}

// The orient command prints nav_quaternion_orient's matrix and coefficients: the identity in the
// orbit frame is nav_gd_orient at zero attitude, and a GCRS attitude is the library's own answer
// at the record's instant.
TEST(CliOrient, QuaternionsGiveTheLibrarysOrientation)
{
    const float pos[3] = {6800.0f, -1200.0f, 1500.0f};
    const float vel[3] = {-1.2f, -1.1f, 7.3f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float m[3][3], coef[10];
    float *rows[3] = {m[0], m[1], m[2]};
    nav_gd_orient(pos, vel, zero, rows, coef);
    const std::string state[] = {"--pos", "6800,-1200,1500", "--vel", "-1.2,-1.1,7.3"};
    const ToolRun orbit = run_tool({"orient", state[0], state[1], state[2], state[3], "--frame",
                                    "orbit", "--input-string", "1 0 0 0;-1 0 0 0"});
    ASSERT_EQ(orbit.status, 0) << orbit.err;
    ASSERT_EQ(orbit.lines.size(), 2u);
    EXPECT_EQ(orbit.lines[0], geonav_cli::orient_text(rows, coef, 4));
    EXPECT_EQ(orbit.lines[1], orbit.lines[0]);  // q and -q are one attitude

    // A GCRS quaternion, scalar last, body to frame, at 2024-03-20T12:00:00Z with DUT1.
    const double q[4] = {0.1, -0.2, 0.3, std::sqrt(1.0 - 0.14)};
    geonav_eop eop{0.1, 0.0, 0.0, 0.0, 0.0};
    geonav_frame_rotation rot;
    const double midnight = 2460389.5;
    ASSERT_EQ(nav_frame_rotation(NAV_FRAME_GCRS, midnight, 0.5, &eop, &rot), 0);
    ASSERT_EQ(nav_quaternion_orient(q, NAV_QUAT_SCALAR_LAST, NAV_QUAT_BODY_TO_FRAME,
                                    NAV_FRAME_GCRS, &rot, nullptr, pos, vel, rows, coef),
              NAV_ATTITUDE_OK);
    char record[200];
    std::snprintf(record, sizeof record, "%.17g %.17g %.17g %.17g 2024-03-20T12:00:00Z", q[0],
                  q[1], q[2], q[3]);
    const ToolRun gcrs = run_tool({"orient", state[0], state[1], "--scalar", "last",
                                   "--direction", "body_to_frame", "--dut1", "0.1", "-p", "6",
                                   "--input-string", record});
    ASSERT_EQ(gcrs.status, 0) << gcrs.err;
    ASSERT_EQ(gcrs.lines.size(), 1u);
    EXPECT_EQ(gcrs.lines[0], geonav_cli::orient_text(rows, coef, 6));
}

TEST(CliOrient, EveryRefusalNamesWhatIsWrong)
{
    const std::vector<std::string> inertial = {"orient", "--pos", "7000,0,0"};
    const std::vector<std::string> orbit = {"orient", "--pos", "7000,0,0", "--vel", "0,7.5,0",
                                            "--frame", "orbit"};
    // Records: answered in place, the good line between them kept.
    struct RecordCase {
        const std::vector<std::string> *command;
        const char *record;
        const char *message;
    };
    const RecordCase records[] = {
        {&orbit, "1.5 0 0 0", "ERROR: fields 1..4 (quaternion): its norm 1.500000000"},
        {&orbit, "1 0 0 0.01", "ERROR: fields 1..4 (quaternion): its norm"},
        {&orbit, "1 0 0 0 2024-03-20T12:00:00Z", "take no TIME"},
        {&orbit, "1 0 0", "expected 4 fields (Q0 Q1 Q2 Q3), got 3"},
        {&orbit, "1 x 0 0", "ERROR: field 2 (q1):"},
        {&inertial, "1 0 0 0", "an inertial frame needs the time"},
        {&inertial, "1 0 0 0 1950-01-01T00:00:00Z", "ERROR: field 5 (time): before 1960"},
        {&inertial, "1 0 0 0 2024 80", "ERROR:"},
    };
    for (const RecordCase &c : records) {
        std::vector<std::string> args = *c.command;
        const std::string good = c.command == &orbit ? "1 0 0 0" : "1 0 0 0 2024 80 0";
        args.insert(args.end(), {"--input-string", good + ";" + c.record + ";" + good});
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 1) << c.record;
        ASSERT_EQ(run.lines.size(), 3u) << run.out;
        EXPECT_TRUE(contains(run.lines[1], c.message)) << c.record << ": " << run.lines[1];
        EXPECT_EQ(run.lines[0], run.lines[2]);
        EXPECT_EQ(run.lines[0].find("ERROR"), std::string::npos);
    }
    // Options: status 2 before any record.
    struct OptionCase {
        std::vector<std::string> args;
        const char *message;
    };
    const OptionCase options[] = {
        {{"orient"}, "option --pos is required"},
        {{"orient", "--pos", "7000,0,0", "--frame", "orbit"}, "option --vel is required"},
        {{"orient", "--pos", "7000,0,0", "--frame", "ecliptic"}, "option --frame: 'ecliptic'"},
        {{"orient", "--pos", "7000,0,0", "--scalar", "middle"}, "option --scalar: 'middle'"},
        {{"orient", "--pos", "7000,0,0", "--direction", "up"}, "option --direction: 'up'"},
        {{"orient", "--pos", "100,0,0"}, "inside the Earth"},
        {{"orient", "--pos", "7000,0"}, "option --pos"},
        {{"orient", "--pos", "7000,0,0", "--frame", "itrs", "--dut1", "0.1"},
         "option --dut1 is for an inertial --frame"},
        {{"orient", "--pos", "7000,0,0", "--dut1", "5"}, "option --dut1"},
    };
    for (const OptionCase &c : options) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--input-string", "1 0 0 0 2024 80 0"});
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(CliDate, ConvertsBetweenAllForms)
{
    // clang-format off
    const struct {
        const char *record, *expected;
    } cases[] = {
        {"2000-01-01", "2000-01-01 2000 1 2451545"},
        {"2024 80", "2024-03-20 2024 80 2460390"},
        {"JD 2460390", "2024-03-20 2024 80 2460390"},
        {"jd 2451910", "2000-12-31 2000 366 2451910"},
        {"2024-02-29", "2024-02-29 2024 60 2460370"},
        {"2024,61", "2024-03-01 2024 61 2460371"},
        {"1901-01-01", "1901-01-01 1901 1 2415386"},
        {"2100 59", "2100-02-28 2100 59 2488128"},
        {"2100-02-28", "2100-02-28 2100 59 2488128"},
        {"2100 60", "2100-03-01 2100 60 2488129"},
        {"JD 2488129", "2100-03-01 2100 60 2488129"},
        {"2100 365", "2100-12-31 2100 365 2488434"},
    };
    // clang-format on
    std::string input;
    for (const auto &c : cases) input += std::string(c.record) + ";";
    const ToolRun run = run_tool({"date", "--input-string", input});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.lines[i], cases[i].expected) << cases[i].record;
    }
}

// Every day the command accepts, given in each of its forms, against the C library's own
// calendar: so the range the tool serves is one where the library's three formulas all hold.
// By day number and by year and day of year every day of 1901..2100; by calendar date up to
// 2100-02-28, after which jd(year, month, day) counts 2100 as a leap year.
TEST(CliDate, EveryDayOfTheServedRangeAgreesWithTheCalendar)
{
    constexpr int kFirst = 2415386, kLast = 2488434;  // 1901-01-01 and 2100-12-31
    constexpr int kLastByDate = 2488128;              // 2100-02-28
    constexpr int kUnixEpochDayNumber = 2440588;      // 1970-01-01
    std::string by_number, expected;
    std::vector<std::string> dates, year_days;
    for (int n = kFirst; n <= kLast; ++n) {
        const std::time_t t = static_cast<std::time_t>(n - kUnixEpochDayNumber) * 86400;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char date[16], line[64];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday);
        std::snprintf(line, sizeof line, "%s %d %d %d", date, tm.tm_year + 1900, tm.tm_yday + 1, n);
        by_number += "JD " + std::to_string(n) + "\n";
        dates.push_back(date);
        year_days.push_back(std::to_string(tm.tm_year + 1900) + " " +
                            std::to_string(tm.tm_yday + 1));
        expected += std::string(line) + "\n";
    }
    std::string by_date, by_year_day, expected_by_date;
    std::istringstream expected_lines(expected);
    std::string line;
    for (std::size_t k = 0; std::getline(expected_lines, line); ++k) {
        by_year_day += year_days[k] + "\n";
        if (kFirst + static_cast<int>(k) <= kLastByDate) {
            by_date += dates[k] + "\n";
            expected_by_date += line + "\n";
        }
    }
    for (const auto &[input, want] : {std::pair{&by_number, &expected},
                                      std::pair{&by_year_day, &expected},
                                      std::pair{&by_date, &expected_by_date}}) {
        const ToolRun run = run_tool({"date"}, *input);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out == *want) << "first input line: " << input->substr(0, 12);
    }
    const ToolRun outside = run_tool(
        {"date"}, "JD 2415385\nJD 2488435\n1900-12-31\n2100-02-29\n2100-03-01\n2100-12-31\n"
                  "1900 365\n2100 366\n2101 1\n");
    EXPECT_EQ(outside.status, 1);
    ASSERT_EQ(outside.lines.size(), 9u);
    for (const std::string &out : outside.lines) EXPECT_EQ(out.rfind("ERROR: ", 0), 0u) << out;
}

// The dates by month after 2100-02-28 are refused with the reason, and the way to give them.
TEST(CliDate, DatesAfterTheLastOneJdFollowsSayWhyTheyAreRefused)
{
    const ToolRun run = run_tool({"date", "--input-string", "2100-03-01;2100-02-29"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_NE(run.lines[0].find("2100-03-01 is after 2100-02-28, the last date jd follows the "
                                "Gregorian calendar on (its formula counts 2100 as a leap year"),
              std::string::npos)
        << run.lines[0];
    EXPECT_NE(run.lines[0].find("as YEAR DOY"), std::string::npos) << run.lines[0];
    EXPECT_NE(run.lines[1].find("day 29 is outside 1..28 for 2100-02"), std::string::npos)
        << run.lines[1];
}

TEST(CliPath, ExpandsEnvironmentReferences)
{
    // clang-format off
    const struct {
        const char *record, *expected;
    } cases[] = {
        {"$GEONAV_CLI_ROOT/common/file.dat", "/opt/data/common/file.dat"},
        {"$GEONAV_CLI_ROOT", "/opt/data"},
        {"/usr/share/file", "//usr/share/file"},
        {"data/file", "/data/file"},
        {"$GEONAV_CLI_ROOT/$GEONAV_CLI_SUB/x", "/opt/datasub/x"},
        {"  $GEONAV_CLI_ROOT/x\t", "/opt/data/x"},  // blanks around the path are dropped
        {"a;b/c", "/a;b/c"},                        // standard input does not split at ';'
        {"$GEONAV_CLI_NOT_SET/x", "$GEONAV_CLI_NOT_SET/x"},
    };
    // clang-format on
    std::string input;
    for (const auto &c : cases) input += std::string(c.record) + "\n";
    const ToolRun run =
        run_tool({"path"}, input, {"GEONAV_CLI_ROOT=/opt/data", "GEONAV_CLI_SUB=sub"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.lines[i], cases[i].expected) << cases[i].record;
    }
}

// One line out per line in holds for path too: a line break in the path or in a variable's
// value, or an answer that would read as an error line, is refused for that record alone, with
// a message that says where the break came from.
TEST(CliPath, AnExpansionThatWouldForgeALineIsRefused)
{
    // clang-format off
    const struct {
        const char *record, *message;
    } cases[] = {
        {"$GEONAV_CLI_LF/x", "ERROR: field 1 (path): the expansion holds a line break (from a variable's value)"},
        {"$GEONAV_CLI_CR/x", "ERROR: field 1 (path): the expansion holds a line break (from a variable's value)"},
        // No variable: the carriage return is the path's own, and the message says so.
        {"a\rb", "ERROR: field 1 (path): the path holds a line break (a carriage return inside the line)"},
        {"$GEONAV_CLI_NOT_SET/a\rb", "ERROR: field 1 (path): the path holds a line break"},
        {"$GEONAV_CLI_FAKE/x", "ERROR: field 1 (path): the expansion begins with 'ERROR:'"},
        {"ERROR:$GEONAV_CLI_NOT_SET/x", "ERROR: field 1 (path): the expansion begins with 'ERROR:'"},
    };
    // clang-format on
    std::string input = "a/b\n";
    for (const auto &c : cases) input += std::string(c.record) + "\na/b\n";
    const ToolRun run = run_tool(
        {"path"}, input,
        {"GEONAV_CLI_LF=a\nERROR: fake", "GEONAV_CLI_CR=a\rb", "GEONAV_CLI_FAKE=ERROR: fake"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1 + 2 * std::size(cases)) << run.out;
    EXPECT_EQ(run.lines[0], "/a/b");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(run.lines[1 + 2 * i].rfind(cases[i].message, 0), 0u)
            << cases[i].record << ": " << run.lines[1 + 2 * i];
        EXPECT_EQ(run.lines[2 + 2 * i], "/a/b") << cases[i].record;
    }
}

// ---------------------------------------------------------------------------------------------
// The record contract: one line out per line in, bad lines answered in place
// ---------------------------------------------------------------------------------------------

struct BadLineCase {
    std::vector<std::string> command;
    const char *good;
    const char *bad;
    const char *message;  // expected within the ERROR line
};

// clang-format off
const BadLineCase kBadLines[] = {
    {{"date"}, "2024 80", "2024-13-01", "field 1 (date): month 13 is outside 1..12"},
    {{"date"}, "2024 80", "2023-02-29", "field 1 (date): day 29 is outside 1..28 for 2023-02"},
    {{"date"}, "2024 80", "2023 0", "field 2 (day of year): 0 is outside 1..365 for 2023"},
    {{"date"}, "2024 80", "2024 367", "field 2 (day of year): 367 is outside 1..366 for 2024"},
    {{"date"}, "2024 80", "2024 80 1", "expected 1 field (YYYY-MM-DD) or 2"},
    {{"date"}, "2024 80", "JD 2460390.5", "field 2 (Julian day number): '2460390.5' is not an integer"},
    {{"pos"}, "0 0 0", "0 91 0", "field 2 (latitude): 91 is outside -90..90"},
    {{"pos"}, "0 0 0", "east 0 0", "field 1 (longitude): 'east' is not a number"},
    {{"pos"}, "0 0 0", "0 0", "expected 3 fields (LON LAT HEIGHT), got 2"},
    {{"pos"}, "0 0 0", "0 0 1e999", "field 3 (height): 1e999 is too large"},
    {{"pos"}, "0 0 0", "0 0 nan", "field 3 (height): 'nan' is not a number"},
    {{"sun"}, "2000 1 43200 0 0", "2000 1 86400 0 0", "field 3 (seconds of day): 86400 is outside [0, 86400)"},
    {{"sun"}, "2000 1 43200 0 0", "2000-01-01T24:00:00Z 0 0", "field 1 (time): hour 24 is outside 0..23"},
    {{"sun"}, "2000 1 43200 0 0", "2000-01-01T12:00:00+01:00 0 0", "field 1 (time): "},
    {{"sun"}, "2000 1 43200 0 0", "1900 1 0 0 0", "field 1 (year): 1900 is outside 1901..2100"},
    {{"sun"}, "2000 1 43200 0 0", "2000 1 43200 0 -90.5", "field 5 (latitude): -90.5 is outside"},
    {{"sun"}, "2000 1 43200 0 0", "2000 1 43200 0", "expected 5 fields (YEAR DOY SECONDS LON LAT) or 3"},
    {{"sunvec"}, "2000 1 43200", "2000-01-01T12:00:00Z 5", "expected 1 field (TIME), got 2"},
    {{"sunvec"}, "2000 1 43200", "2000 1.5 43200", "field 2 (day of year): '1.5' is not an integer"},
    // A day of year far beyond any int is still told against the days of its year.
    {{"sun"}, "2000 1 43200 0 0", "2024 99999999999999999999 0 0 0",
     "field 2 (day of year): 99999999999999999999 is outside 1..366 for 2024"},
    {{"date"}, "2024 80", "2023 -99999999999", "field 2 (day of year): -99999999999 is outside 1..365 for 2023"},
    {{"date"}, "2024 80", "2100 99999999999", "field 2 (day of year): 99999999999 is outside 1..365 for 2100"},
    {{"look"}, "7000 500 0 0 0", "7000 500 0 0 95", "field 5 (latitude): 95 is outside -90..90"},
    {{"look"}, "7000 500 0 0 0", "7000 500 0 -181 0", "field 4 (longitude): -181 is outside"},
    {{"locate", "--pos", "7000,0,0", "--vel", "0,7.5,0", "--time", "2000,1,43200"},
     "0 0 1", "0 0 0", "fields 1..3 (view vector): the vector has zero length"},
    {{"locate", "--pos", "7000,0,0", "--vel", "0,7.5,0", "--time", "2000,1,43200"},
     "0 0 1", "0 0 1 1", "expected 3 fields (U0 U1 U2), got 4"},
    {{"ecef"}, "2000 1 0 7000 0 0 0 7.5 0", "2000-01-01T00:00:00Z 7000 0 0 0 7.5",
     "line: expected 7 fields (TIME X Y Z VX VY VZ) or 10 (with DUT1 XP YP), got 6"},
    {{"ecef"}, "2000 1 0 7000 0 0 0 7.5 0", "2000 1 7000 0 0 0 7.5",
     "expected 9 fields (YEAR DOY SECONDS X Y Z VX VY VZ) or 12 (with DUT1 XP YP), got 7 "
     "(field 1 is no time of the form 2024-03-20T12:00:00Z)"},
    {{"ecef"}, "2000 1 0 7000 0 0 0 7.5 0", "2000 1 0 7000 0 zero 0 7.5 0",
     "field 6 (z): 'zero' is not a number"},
    {{"ecef"}, "2000 1 0 7000 0 0 0 7.5 0", "2000 1 0 7000 0 0 0 7.5e4 0",
     "field 8 (vy): 7.5e4 is outside -1000..1000"},
    {{"ecef"}, "2000 1 0 7000 0 0 0 7.5 0", "2000 1 0 7000 0 0 0 7.5 0 1.2 0 0",
     "field 10 (UT1-UTC): 1.2 is outside -0.9..0.9"},
    // Polar motion in milliarcseconds, as some tables give it.
    {{"ecef"}, "2000 1 0 7000 0 0 0 7.5 0", "2000 1 0 7000 0 0 0 7.5 0 0 150 0",
     "field 11 (x_p): 150 is outside -1..1"},
    {{"ecef", "--dut1", "0.3"}, "2000 1 0 7000 0 0 0 7.5 0", "2000 1 0 7000 0 0 0 7.5 0 0 0",
     "got 11"},
};
// clang-format on

TEST(CliRecords, BadLineIsAnsweredInPlaceAndTheOthersStayIntact)
{
    for (const BadLineCase &c : kBadLines) {
        const ToolRun alone = run_tool(c.command, std::string(c.good) + "\n");
        ASSERT_EQ(alone.status, 0) << c.good;
        ASSERT_EQ(alone.lines.size(), 1u);

        const ToolRun run =
            run_tool(c.command, std::string(c.good) + "\n" + c.bad + "\n" + c.good + "\n");
        EXPECT_EQ(run.status, 1) << c.bad;
        ASSERT_EQ(run.lines.size(), 3u) << c.bad << "\n" << run.out;
        EXPECT_EQ(run.lines[0], alone.lines[0]) << c.bad;
        EXPECT_EQ(run.lines[1].rfind("ERROR: ", 0), 0u) << run.lines[1];
        EXPECT_TRUE(contains(run.lines[1], c.message)) << run.lines[1] << "\nwanted: " << c.message;
        EXPECT_EQ(run.lines[2], alone.lines[0]) << c.bad;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
}

TEST(CliRecords, BlankLinesCommentsAndLineEndsKeepOneLineOutPerLineIn)
{
    const std::string good = "6378.1372 0.0000 0.0000";
    const ToolRun run = run_tool({"pos"}, "0 0 0\n\n# a note, 91 0 0\n \t\n0 0 0\r\n0,0,0");
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> expected = {good, "", "# a note, 91 0 0", "", good, good};
    EXPECT_EQ(run.lines, expected);

    const ToolRun text = run_tool({"pos", "--input-string", "0 0 0;;#c\n0 0 0;"});
    EXPECT_EQ(text.status, 0);
    const std::vector<std::string> expected_text = {good, "", "#c", good};
    EXPECT_EQ(text.lines, expected_text);

    const ToolRun empty = run_tool({"pos"}, "");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.out.empty());
}

TEST(CliRecords, OverlongLineIsRefusedAndTheNextOneAnswered)
{
    const std::string overlong = "0 0 " + std::string(5000, '0');
    const ToolRun run = run_tool({"pos"}, overlong + "\n0 0 0\n");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], "ERROR: line: longer than 4096 bytes");
    EXPECT_EQ(run.lines[1], "6378.1372 0.0000 0.0000");
}

TEST(CliOptions, PrecisionSetsTheDecimals)
{
    EXPECT_EQ(run_tool({"pos", "-p", "2", "--input-string", "0 0 0"}).out, "6378.14 0.00 0.00\n");
    EXPECT_EQ(run_tool({"pos", "-p0", "--input-string", "0 0 0"}).out, "6378 0 0\n");
    EXPECT_EQ(run_tool({"pos", "--precision=6", "--input-string=0 0 0"}).out,
              "6378.137207 0.000000 0.000000\n");
    EXPECT_EQ(run_tool({"sunvec", "-p", "1", "--input-string", "2000 1 43200"}).out,
              "0.9202 0.0132 -0.3913 0.9833\n");
}

TEST(CliOptions, BadCommandLinesGiveStatusTwoAndAMessage)
{
    // clang-format off
    const struct {
        std::vector<std::string> args;
        const char *fragment;
    } cases[] = {
        {{}, "usage: geonav COMMAND"},
        {{"sunset"}, "unknown command 'sunset'"},
        {{"sun", "--frobnicate"}, "unknown option --frobnicate"},
        {{"sun", "-p"}, "option -p needs a number"},
        {{"sun", "-p", "--input-string", "2000 1 0 0 0"}, "option -p needs a number"},
        {{"sun", "--precision="}, "option --precision needs a number"},
        {{"sun", "--input-string"}, "option --input-string needs a text"},
        {{"locate", "--vel", "0,7.5,0", "--time", "2000,1,0", "--pos"},
         "option --pos needs three numbers X,Y,Z"},
        {{"demo", "--lines", "--out", "x"}, "option --lines needs a number"},
        {{"demo", "--out", ""}, "option --out needs a directory"},
        // -p only where the answers have decimals
        {{"date", "-p", "2"}, "unknown option -p"},
        {{"path", "--precision=2"}, "unknown option --precision"},
        {{"sun", "-p", "abc"}, "'abc' is not an integer within 0..12"},
        {{"pos", "-p", "13"}, "'13' is not an integer within 0..12"},
        {{"pos", "0", "0", "0"}, "unexpected argument '0'"},
        {{"demo", "--lines", "0"}, "option --lines: 0 is outside 1..10000"},
        {{"ecef", "--dut1", "2"}, "option --dut1: 2 is outside -0.9..0.9"},
        {{"ecef", "--xp", "x"}, "option --xp: 'x' is not a number"},
        {{"ecef", "--yp"}, "option --yp needs a number"},
        {{"demo", "--interval", "fast"}, "option --interval: 'fast' is not a number"},
        {{"demo", "--date", "2024-06-31T10:30:00Z"}, "day 31 is outside 1..30 for 2024-06"},
        {{"demo", "--input-string", "x"}, "unknown option --input-string"},
        // The first and the last line must fall in the years served, not only the centre.
        {{"demo", "--date", "2100-12-31T23:59:00Z", "--lines", "10000", "--interval", "600"},
         "the scene runs from 2100-11-27T06:44:00Z to 2101-02-04T17:14:00Z, outside the years "
         "1901..2100"},
        {{"demo", "--date", "1901-01-01T00:05:00Z", "--lines", "3", "--interval", "600"},
         "the scene runs from 1900-12-31T23:55:00Z to 1901-01-01T00:15:00Z, outside the years "
         "1901..2100"},
    };
    // clang-format on
    for (const auto &c : cases) {
        const ToolRun run = run_tool(c.args, "0 0 0\n");
        EXPECT_EQ(run.status, 2) << c.fragment;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(contains(run.err, c.fragment)) << run.err << "\nwanted: " << c.fragment;
    }
}

// One order for a ground point, longitude before latitude, in every command that takes one and
// in its help: the same point given to pos and look (and the Sun over it to sun) answers alike
// whichever command it goes to, as the Python package's (lon, lat) arguments do.
TEST(CliOrder, EveryCommandTakesLongitudeBeforeLatitude)
{
    const struct {
        const char *command, *input_line, *record, *expected;
    } cases[] = {
        {"pos", "Input line:   LON LAT HEIGHT", "90 45 10", "0.0000 4524.6621 4494.4194"},
        {"look", "Input line:   X Y Z LON LAT", "7000 0 0 90 0", ""},
        {"sun", "Input line:   TIME LON LAT", "2000 80 43200 0 89.9", ""},
    };
    for (const auto &c : cases) {
        const ToolRun help = run_tool({c.command, "--help"});
        EXPECT_TRUE(contains(help.out, c.input_line)) << help.out;
        const ToolRun run = run_tool({c.command, "--input-string", c.record});
        EXPECT_EQ(run.status, 0) << run.out;
        if (*c.expected) EXPECT_EQ(run.out, std::string(c.expected) + "\n");
    }
    // The same point, longitude 90 east on the equator, seen from a spacecraft above it.
    const ToolRun above = run_tool({"look", "--input-string", "0 7000 0 90 0;0 7000 0 0 90"});
    ASSERT_EQ(above.lines.size(), 2u);
    expect_numbers(above.lines[0], {0.0, 0.0}, 1e-4);
    EXPECT_GT(std::stod(above.lines[1]), 80.0) << above.lines[1];
    const ToolRun swapped = run_tool({"pos", "--input-string", "0 91 0;91 0 0"});
    ASSERT_EQ(swapped.lines.size(), 2u);
    EXPECT_TRUE(contains(swapped.lines[0], "field 2 (latitude): 91 is outside -90..90"))
        << swapped.lines[0];
    EXPECT_EQ(swapped.lines[1].rfind("ERROR: ", 0), std::string::npos) << swapped.lines[1];
}

// A tool built without GDAL knows --dem and --geoid, and refuses them with the reason and the
// package that adds the reader, not as unknown options; its help says the same.
TEST(CliLocate, WithoutADemReaderDemSaysWhatTheBuildLacks)
{
    ToolSetup without_dem;
    without_dem.program = GEONAV_TOOL_WITHOUT_DEM_PATH;
    const std::vector<std::string> state = {"locate", "--pos", "7000,0,0", "--vel", "0,7.5,0",
                                            "--time", "2000,1,43200", "--input-string", "0 0 1"};
    for (const std::vector<std::string> &extra :
         {std::vector<std::string>{"--dem", "/nonexistent/dem.tif"},
          std::vector<std::string>{"--dem=dem.tif", "--geoid", "geoid.tif"}}) {
        std::vector<std::string> args = state;
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun run = run_tool(args, "", {}, without_dem);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(contains(run.err, "built without a DEM reader")) << run.err;
        EXPECT_TRUE(contains(run.err, "libgdal-dev")) << run.err;
        EXPECT_FALSE(contains(run.err, "unknown option")) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    const ToolRun plain = run_tool(state, "", {}, without_dem);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "0.0000 0.0000 23.0465 178.0717 0.0000 0.0000\n");
    const ToolRun help = run_tool({"locate", "--help"}, "", {}, without_dem);
    EXPECT_TRUE(contains(help.out, "libgdal-dev")) << help.out;
}

TEST(CliHelp, EveryHelpFitsOneScreen)
{
    const char *const commands[] = {"sun",    "sunvec",  "pos",  "look", "locate",
                                    "ecef",   "ephemeris", "tle", "frame", "orient",
                                    "inverse", "date",   "path", "demo"};
    const ToolRun overview = run_tool({"--help"});
    EXPECT_EQ(overview.status, 0);
    for (const char *command : commands) {
        EXPECT_TRUE(contains(overview.out, std::string("  ") + command + " ")) << command;
    }
    std::vector<ToolRun> runs = {overview};
    for (const char *command : commands) {
        const ToolRun run = run_tool({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("usage: geonav ") + command, 0), 0u) << run.out;
        EXPECT_TRUE(run.err.empty());
        runs.push_back(run);
    }
    for (const ToolRun &run : runs) {
        EXPECT_LE(run.lines.size(), 23u) << run.out;
        for (const std::string &line : run.lines) EXPECT_LE(line.size(), 80u) << line;
    }
}

// ---------------------------------------------------------------------------------------------
// Failed reads and writes: reported with their reason, never taken as success
// ---------------------------------------------------------------------------------------------

// The lines of standard error.
std::vector<std::string> error_lines(const ToolRun &run) { return split_lines(run.err); }

TEST(CliStreams, EveryFailedWriteGivesOneMessageAndStatusOne)
{
    // Lines of 4096 bytes and more bypass the output buffer, so only checking the final flush
    // missed them; the help texts and the demo's summary were not checked at all.
    const std::string long_comment = "#" + std::string(4094, '0') + "\n";
    const std::string long_value = "GEONAV_CLI_LONG=" + std::string(5000, 'v');
    char dir_template[] = "/tmp/geonav_cli_full_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    // clang-format off
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> env;
    } cases[] = {
        {{"pos"}, long_comment + long_comment + long_comment, {}},
        {{"pos"}, "0 0 0\n", {}},
        {{"path"}, "$GEONAV_CLI_LONG/x\n", {long_value}},
        {{"--help"}, "", {}},
        {{"--version"}, "", {}},
        {{"pos", "--help"}, "", {}},
        {{"demo", "--lines", "1", "--out", dir_template}, "", {}},
    };
    // clang-format on
    for (const auto &c : cases) {
        ToolSetup full;
        full.stdout_path = "/dev/full";
        const ToolRun run = run_tool(c.args, c.input, c.env, full);
        EXPECT_EQ(run.status, 1) << c.args[0] << " " << run.err;
        EXPECT_EQ(
            error_lines(run),
            std::vector<std::string>{"geonav: cannot write the output: No space left on device"})
            << c.args[0];
    }
    for (const char *name : {"swath.csv", "swath.svg"}) {
        std::remove((std::string(dir_template) + "/" + name).c_str());
    }
    rmdir(dir_template);

    // A reader that went away, with SIGPIPE ignored so that the write itself fails.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    ToolSetup broken;
    broken.stdout_fd = ends[1];
    broken.ignore_sigpipe = true;
    const ToolRun run = run_tool({"pos"}, long_comment + "0 0 0\n", {}, broken);
    close(ends[1]);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(error_lines(run),
              std::vector<std::string>{"geonav: cannot write the output: Broken pipe"});
}

TEST(CliStreams, AReadErrorIsReportedWithItsReason)
{
    // clang-format off
    const struct {
        ToolSetup setup;
        const char *message;
    } cases[] = {
        {[] { ToolSetup s; s.stdin_path = "/"; return s; }(),
         "geonav: cannot read the input: Is a directory"},
        {[] { ToolSetup s; s.close_stdin = true; return s; }(),
         "geonav: cannot read the input: Bad file descriptor"},
    };
    // clang-format on
    for (const auto &c : cases) {
        for (const char *command : {"pos", "path", "sun"}) {
            const ToolRun run = run_tool({command}, "", {}, c.setup);
            EXPECT_EQ(run.status, 1) << command << " " << c.message;
            EXPECT_TRUE(run.out.empty()) << run.out;
            EXPECT_EQ(error_lines(run), std::vector<std::string>{c.message}) << command;
        }
    }
}

// A line of 64 MB under an address-space limit of 48 MB: the reader keeps a bounded piece of
// the line, so the line is refused in place and the records after it are still answered.
// True in a build with a sanitizer, whose tool reserves far more address space than any
// memory limit a test can set (the tool is built with the same flags as the tests).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

TEST(CliStreams, AnOverlongLineCostsNoMemoryAndLaterRecordsAreAnswered)
{
    if (kSanitizedBuild) GTEST_SKIP() << "a sanitized tool cannot start under a memory limit";
    constexpr long kLimit = 48L << 20;
    ToolSetup limited;
    limited.memory_limit_bytes = kLimit;
    if (run_tool({"pos"}, "0 0 0\n", {}, limited).status != 0) {
        GTEST_SKIP() << "the tool does not start under a " << (kLimit >> 20)
                     << " MB limit here (a sanitizer build reserves more)";
    }
    limited.stdin_path = temp_path("huge");
    {
        std::ofstream file(limited.stdin_path, std::ios::binary);
        file << "0 0 0\n";
        const std::string piece(1 << 20, '7');
        for (int k = 0; k < 64; ++k) file << piece;
        file << "\n0 0 0\n";
    }
    const ToolRun run = run_tool({"pos"}, "", {}, limited);
    std::remove(limited.stdin_path.c_str());
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> expected = {"6378.1372 0.0000 0.0000",
                                               "ERROR: line: longer than 4096 bytes",
                                               "6378.1372 0.0000 0.0000"};
    EXPECT_EQ(run.lines, expected);
    EXPECT_TRUE(run.err.empty()) << run.err;
}

// ---------------------------------------------------------------------------------------------
// The demo scene
// ---------------------------------------------------------------------------------------------

std::vector<std::string> split_csv(const std::string &row)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream stream(row);
    while (std::getline(stream, cell, ',')) cells.push_back(cell);
    return cells;
}

TEST(CliDemo, WritesTheSwathAsCsvAndSvg)
{
    char dir_template[] = "/tmp/geonav_cli_demo_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = std::string(dir_template) + "/out";  // made by the tool
    const ToolRun run = run_tool({"demo", "--lines", "5", "--out", dir});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "5 lines x 1354 samples = 6770 samples")) << run.out;
    EXPECT_TRUE(contains(run.out, "samples/s")) << run.out;

    const std::vector<std::string> rows = split_lines(read_file(dir + "/swath.csv"));
    ASSERT_EQ(rows.size(), 1u + 5u * 1354u);
    EXPECT_EQ(rows[0], "line,sample,longitude,latitude,solar_zenith,solar_azimuth,sensor_zenith,"
                       "sensor_azimuth");
    // Scene geometry: lines 6 s apart centred on the descending node, so line 2 crosses the
    // equator; the swath edges (scan +-55 degrees from 705 km) see the spacecraft about 65.5
    // degrees from the zenith; the pass runs south.
    double previous_nadir_lat = 91.0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> cells = split_csv(rows[i]);
        ASSERT_EQ(cells.size(), 8u) << rows[i];
        const int line = std::stoi(cells[0]), sample = std::stoi(cells[1]);
        ASSERT_EQ(line, static_cast<int>((i - 1) / 1354)) << rows[i];
        ASSERT_EQ(sample, static_cast<int>((i - 1) % 1354)) << rows[i];
        const double lat = std::stod(cells[3]), sensor_zenith = std::stod(cells[6]);
        for (int azimuth_cell : {5, 7}) {  // one azimuth convention in every output: 0..360
            const double azimuth = std::stod(cells[azimuth_cell]);
            ASSERT_TRUE(azimuth >= 0.0 && azimuth <= 360.0) << rows[i];
        }
        ASSERT_TRUE(std::isfinite(lat) && std::isfinite(std::stod(cells[2]))) << rows[i];
        if (sample == 0 || sample == 1353) EXPECT_NEAR(sensor_zenith, 65.5, 0.5) << rows[i];
        if (sample == 677) {
            EXPECT_LT(sensor_zenith, 0.1) << rows[i];
            EXPECT_LT(lat, previous_nadir_lat) << rows[i];
            previous_nadir_lat = lat;
            if (line == 2) EXPECT_NEAR(lat, 0.0, 0.05) << rows[i];
        }
    }

    const std::string svg = read_file(dir + "/swath.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(contains(svg, "<svg ") && contains(svg, "</svg>"));
    EXPECT_TRUE(contains(svg, "<polygon ")) << "the swath is drawn";
    EXPECT_TRUE(contains(svg, "2024-06-21T10:30:00Z")) << "the date is in the caption";
    // Cropped to the swath of 24 seconds at the node: a few degrees around (0, 0).
    EXPECT_TRUE(contains(svg, ">5\u00b0N") && contains(svg, ">0\u00b0<")) << "graticule labels";
    EXPECT_FALSE(contains(svg, ">150\u00b0W")) << "the map is not the whole globe";
    EXPECT_TRUE(contains(svg, "every 8th sample of 1354")) << "the subsampling is stated";
    std::remove((dir + "/swath.csv").c_str());
    std::remove((dir + "/swath.svg").c_str());
    rmdir(dir.c_str());
    rmdir(dir_template);
}

TEST(CliDemo, UnwritableDirectoryGivesStatusOne)
{
    const ToolRun run = run_tool({"demo", "--lines", "1", "--out", "/dev/null/geonav"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "cannot write")) << run.err;
}

TEST(CliDemo, AFileThatCannotBeWrittenGivesItsReasonAndStatusOne)
{
    char dir_template[] = "/tmp/geonav_cli_demo_full_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    // clang-format off
    const struct {
        const char *full_file;  // made a link to /dev/full, or nullptr
        std::string out, message;
    } cases[] = {
        {nullptr, "/dev/null/geonav",
         "geonav: cannot write /dev/null/geonav/swath.csv: Not a directory"},
        {"swath.csv", dir, "geonav: cannot write " + dir + "/swath.csv: No space left on device"},
        {"swath.svg", dir, "geonav: cannot write " + dir + "/swath.svg: No space left on device"},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::remove((dir + "/swath.csv").c_str());
        std::remove((dir + "/swath.svg").c_str());
        if (c.full_file != nullptr) {
            ASSERT_EQ(symlink("/dev/full", (dir + "/" + c.full_file).c_str()), 0);
        }
        const ToolRun run = run_tool({"demo", "--lines", "3", "--out", c.out});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(error_lines(run), std::vector<std::string>{c.message});
    }
    std::remove((dir + "/swath.csv").c_str());
    std::remove((dir + "/swath.svg").c_str());
    rmdir(dir_template);
}

}  // namespace
