// The command-line entry of the geonav tool.  See commands.h.
#include "commands.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dem_file.h"
#include "ephemeris.h"
#include "demo/demo.h"
#include "format.h"
#include "frames_records.h"
#include "geonav.h"
#include "help.h"
#include "input_limits.h"
#include "inverse_records.h"
#include "options.h"
#include "output.h"
#include "records.h"

#ifndef GEONAV_TOOL_VERSION
// Turns a command line into one run of a command and an exit status. run_command_line finds the
// command in the table of commands(), parses the remaining arguments against that row's options
// and calls its runner. The record commands bind their option values into a function and hand it
// to run_records, while the demo checks its whole time span and then calls run_demo. Option values
// are checked before any record is read or output opened. The helpers turn a LineError into a
// UsageError that names the option, and the entry reports it on standard error.
#define GEONAV_TOOL_VERSION "unknown"
#endif

namespace geonav_cli {

namespace {

// Returned for a missing command, an unknown one and any UsageError, which keeps these apart from
// the 1 of a failed write.
constexpr int kStatusUsage = 2;

// At most this many demo lines: 10000 lines make a CSV of about 770 MB.
constexpr int kMaxDemoLines = 10000;

// Runs the records of --input-string, or of standard input, through `fn`.
int run_records(const ParsedOptions &options, const RecordFunction &fn)
{
    Output out(stdout);
    // The source is chosen by whether the option was given, not by what its value holds.
    const int status = options.has("--input-string")
                           ? run_record_text(options.value("--input-string"), fn, out)
                           : run_record_stream(stdin, fn, out);
    // finish comes after the last record, and its failure overrides the status: records that all
    // succeeded still give 1 when their output could not be written.
    return out.finish() ? status : 1;
}

// Prints a text such as a help to standard output, checked.
int print_text(const std::string &text)
{
    Output out(stdout);
    out.write(text);
    return out.finish() ? 0 : 1;
}

// "option NAME: why" for a bad option value: the reason of the error, after the name of the
// part that was wrong when the value has several ("option --pos: y: 'x' is not a number").
UsageError option_error(const char *name, const LineError &error, bool several_parts)
{
    std::string message = std::string("option ") + name + ": ";
    // vector_option numbers its parts from 1, so a field number of 0 adds no part name.
    if (several_parts && error.field() > 0) message += error.name() + ": ";
    return UsageError(message + error.reason());
}

// Three numbers given as one option value "a,b,c" (blanks separate too); `layout` names them
// all ("X,Y,Z") and `parts` each.
void vector_option(const ParsedOptions &options, const char *name, const char *layout,
                   const char *const parts[3], double low, double high, float out[3])
{
    const std::vector<std::string_view> fields = split_fields(options.value(name));
    // The count is settled before the loop, which indexes exactly three fields and three part
    // names. A value of two numbers is reported as "got 2".
    if (fields.size() != 3) {
        throw UsageError(std::string("option ") + name + ": expected three numbers " + layout +
                         ", got " + std::to_string(fields.size()));
    }
    try {
        for (int i = 0; i < 3; ++i) {
            // The limits are applied to the parsed value before it is narrowed to float. The
            // part's number and name travel in the Field so that an error can say which of the
            // three was wrong.
            out[i] =
                static_cast<float>(parse_real_in(Field{fields[i], i + 1, parts[i]}, low, high));
        }
    } catch (const LineError &error) {
        throw option_error(name, error, true);
    }
}

Instant time_option(const ParsedOptions &options, const char *name)
{
    const std::vector<std::string_view> fields = split_fields(options.value(name));
    // The fields themselves decide between the one-field ISO form and the three-field form. The
    // value must then have exactly that many, so extra fields after a complete time are refused.
    const std::size_t count = time_field_count(fields, 0);
    if (fields.size() != count) {
        throw UsageError(std::string("option ") + name + ": expected " +
                         (count == 1 ? "one time 2024-03-20T12:00:00Z" : "YEAR,DOY,SECONDS") +
                         ", got " + std::to_string(fields.size()) +
                         (fields.size() == 1 ? " field" : " fields"));
    }
    try {
        // parse_instant needs somewhere to report the fields it used. The result is not read,
        // because the count was matched above.
        std::size_t used = 0;
        return parse_instant(fields, 0, used);
    } catch (const LineError &error) {
        // A part is named only for the three-field form; with a single field the option name says
        // enough.
        throw option_error(name, error, fields.size() > 1);
    }
}

CivilTime civil_time_option(const ParsedOptions &options, const char *name)
{
    const Field field{options.value(name), 1, "time"};
    try {
        const CivilTime time = parse_iso_time(field);
        // Both end years are accepted. The failure is raised inside the try, so it gets the same
        // "option NAME:" prefix as a time that does not parse.
        if (time.date.year < kFirstYear || time.date.year > kLastYear) {
            fail_field(field, "year " + std::to_string(time.date.year) + " is outside " +
                                  std::to_string(kFirstYear) + ".." + std::to_string(kLastYear));
        }
        return time;
    } catch (const LineError &error) {
        throw option_error(name, error, false);
    }
}

// The return type follows the parser passed in, so one helper serves the integer --lines and the
// real --interval. Only a LineError is reworded; other exceptions pass through.
template <typename Parse>
auto number_option(const ParsedOptions &options, const char *name, Parse parse)
{
    try {
        return parse(Field{options.value(name), 1, "value"});
    } catch (const LineError &error) {
        throw option_error(name, error, false);
    }
}

// The Earth-orientation options, in the order the commands take them, each with the largest
// magnitude it may have: --dut1, --xp and --yp for every command that takes any, the pole
// offsets --dx and --dy for those of the IAU 2006/2000A frames too.
struct OrientationOption {
    const char *name;
    double largest;
};
constexpr OrientationOption kOrientationOptions[] = {{"--dut1", kLargestDut1},
                                                     {"--xp", kLargestPolarMotion},
                                                     {"--yp", kLargestPolarMotion},
                                                     {"--dx", kLargestPoleOffset},
                                                     {"--dy", kLargestPoleOffset}};

// The first fields.size() Earth-orientation options into those fields, each when it is given,
// within +-largest.  `refusal`, when the command takes none of them as it is set, is why: an
// option given is then a usage error, "option NAME" followed by it.
void orientation_options(const ParsedOptions &options, std::initializer_list<double *> fields,
                         const char *refusal = nullptr)
{
    const OrientationOption *option = kOrientationOptions;
    for (double *value : fields) {
        const char *name = option->name;
        const double largest = option->largest;
        ++option;
        if (!options.has(name)) continue;
        if (refusal != nullptr) throw UsageError(std::string("option ") + name + refusal);
        *value = number_option(options, name, [largest](const Field &f) {
            return parse_real_in(f, -largest, largest);
        });
    }
}

// A command's option table: its own options, the first `orientation` Earth-orientation
// options, then -p and the input string.
std::vector<OptionDef> with_orientation(std::vector<OptionDef> own, std::size_t orientation,
                                        const OptionDef &precision, const OptionDef &input)
{
    for (std::size_t k = 0; k < orientation; ++k) {
        own.push_back({kOrientationOptions[k].name, nullptr, "a number", true});
    }
    own.push_back(precision);
    own.push_back(input);
    return own;
}

using Runner = int (*)(const ParsedOptions &);

int run_sun(const ParsedOptions &options)
{
    // Read before run_records, so that a bad precision stops the command before any input is
    // consumed. The other record commands with a precision keep this order.
    const int precision = precision_option(options);
    return run_records(options,
                       [precision](std::string_view r) { return sun_record(r, precision); });
}

int run_sunvec(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    return run_records(options,
                       [precision](std::string_view r) { return sunvec_record(r, precision); });
}

int run_pos(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    return run_records(options,
                       [precision](std::string_view r) { return pos_record(r, precision); });
}

int run_look(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    return run_records(options,
                       [precision](std::string_view r) { return look_record(r, precision); });
}

int run_ecef(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    EarthOrientation orientation;
    orientation_options(options, {&orientation.dut1, &orientation.xp, &orientation.yp});
    return run_records(options, [&orientation, precision](std::string_view r) {
        return ecef_record(r, orientation, precision);
    });
}

int run_tle(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    if (options.has("--tle") == options.has("--lines")) {
        throw UsageError("give the element set by --tle FILE or by --lines \"LINE1;LINE2\", "
                         "one of them");
    }
    const bool teme = options.has("--teme");
    EarthOrientation orientation;
    const char *const teme_refusal =
        teme ? " is for Earth-fixed states; --teme gives TEME ones" : nullptr;
    orientation_options(options, {&orientation.dut1, &orientation.xp, &orientation.yp}, teme_refusal);
    const char *source = options.has("--tle") ? "--tle" : "--lines";
    TleOrbit orbit;
    try {
        orbit = options.has("--tle") ? tle_from_file(options.value("--tle"))
                                     : tle_from_lines(options.value("--lines"));
    } catch (const TleError &error) {
        throw UsageError(std::string("option ") + source + ": " + error.what());
    }
    return run_records(options, [&orbit, teme, &orientation, precision](std::string_view r) {
        return tle_record(orbit, r, teme, orientation, precision);
    });
}

// The frame command: the frame and direction of its options, and their Earth orientation.
int run_frame(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    FrameSettings settings;
    if (options.has("--frame")) {
        settings.frame = frame_code(options.value("--frame"));
        if (settings.frame < 0) {
            throw UsageError("option --frame: '" + shown(options.value("--frame")) +
                             "' is not one of gcrs, j2000, mod, tod, teme");
        }
    }
    settings.inverse = options.has("--inverse");
    orientation_options(options, {&settings.dut1, &settings.xp, &settings.yp, &settings.dx, &settings.dy});
    return run_records(options, [&settings, precision](std::string_view r) {
        return frame_record(r, settings, precision);
    });
}

// orient: the quaternion conventions and the state of the options, then one attitude per record.
int run_orient(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    OrientSettings settings;
    settings.reference = NAV_FRAME_GCRS;
    if (options.has("--frame")) {
        settings.reference = orient_reference_code(options.value("--frame"));
        if (settings.reference < 0) {
            throw UsageError("option --frame: '" + shown(options.value("--frame")) +
                             "' is not one of gcrs, j2000, mod, tod, teme, itrs, orbit");
        }
    }
    if (options.has("--scalar")) {
        const std::string value = options.value("--scalar");
        if (value == "first") {
            settings.layout = NAV_QUAT_SCALAR_FIRST;
        } else if (value == "last") {
            settings.layout = NAV_QUAT_SCALAR_LAST;
        } else {
            throw UsageError("option --scalar: '" + shown(value) + "' is not first or last");
        }
    }
    if (options.has("--direction")) {
        const std::string value = options.value("--direction");
        if (value == "frame_to_body") {
            settings.direction = NAV_QUAT_FRAME_TO_BODY;
        } else if (value == "body_to_frame") {
            settings.direction = NAV_QUAT_BODY_TO_FRAME;
        } else {
            throw UsageError("option --direction: '" + shown(value) +
                             "' is not frame_to_body or body_to_frame");
        }
    }
    if (!options.has("--pos")) throw UsageError("option --pos is required");
    if (settings.reference == NAV_ATTITUDE_ORBIT && !options.has("--vel")) {
        throw UsageError("option --vel is required for --frame orbit");
    }
    static const char *const kPosParts[3] = {"x", "y", "z"};
    static const char *const kVelParts[3] = {"vx", "vy", "vz"};
    vector_option(options, "--pos", "X,Y,Z", kPosParts, -kLargestDistanceKm, kLargestDistanceKm,
                  settings.pos);
    if (options.has("--vel")) {
        vector_option(options, "--vel", "VX,VY,VZ", kVelParts, -kLargestSpeed, kLargestSpeed,
                      settings.vel);
    }
    if (nav_inside_earth(settings.pos) != 0) {
        throw UsageError("option --pos: the position lies inside the Earth's ellipsoid; the "
                         "spacecraft must be outside it");
    }
    const bool inertial =
        settings.reference != NAV_ATTITUDE_ITRS && settings.reference != NAV_ATTITUDE_ORBIT;
    const char *const orient_refusal =
        inertial ? nullptr
                 : " is for an inertial --frame; itrs and orbit need no Earth orientation";
    orientation_options(options, {&settings.dut1, &settings.xp, &settings.yp, &settings.dx, &settings.dy}, orient_refusal);
    return run_records(options, [&settings, precision](std::string_view r) {
        return orient_record(r, settings, precision);
    });
}

int run_date(const ParsedOptions &options)
{
    return run_records(options, [](std::string_view r) { return date_record(r); });
}

int run_path(const ParsedOptions &options)
{
    return run_records(options, [](std::string_view r) { return path_record(r); });
}

int run_locate(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    for (const char *required : {"--pos", "--vel", "--time"}) {
        if (!options.has(required)) {
            throw UsageError(std::string("option ") + required + " is required");
        }
    }
    static const char *const kPosParts[3] = {"x", "y", "z"};
    static const char *const kVelParts[3] = {"vx", "vy", "vz"};
    static const char *const kAttParts[3] = {"roll", "pitch", "yaw"};
    float pos[3], vel[3], angles[3] = {0.0f, 0.0f, 0.0f};
    vector_option(options, "--pos", "X,Y,Z", kPosParts, -kLargestDistanceKm, kLargestDistanceKm,
                  pos);
    vector_option(options, "--vel", "VX,VY,VZ", kVelParts, -kLargestSpeed, kLargestSpeed, vel);
    if (options.has("--att")) {
        vector_option(options, "--att", "R,P,Y", kAttParts, -360.0, 360.0, angles);
    }
    const Instant instant = time_option(options, "--time");

    if (nav_inside_earth(pos) != 0) {
        throw UsageError("option --pos: the position lies inside the Earth's ellipsoid; the "
                         "spacecraft must be outside it");
    }
    LocateScene scene;
    try {
        scene = make_locate_scene(pos, vel, angles, instant);
    } catch (const LineError &error) {
        throw UsageError("options --pos and --vel: " + error.reason());
    }
    // The ground, read once for all the records.
    std::unique_ptr<DemFile> ground;
    if (options.has("--geoid") && !options.has("--dem")) {
        throw UsageError("option --geoid is for the heights of a DEM: give --dem too");
    }
    if (options.has("--dem")) {
        try {
            ground = std::make_unique<DemFile>(options.value("--dem"),
                                               options.has("--geoid") ? options.value("--geoid")
                                                                      : std::string());
        } catch (const std::runtime_error &error) {
            throw UsageError(std::string("option --dem: ") + error.what());
        }
        scene.dem = &ground->dem();
    }
    // Threads for the records: the same lines, a batch at a time.
    int workers = 1;
    if (options.has("--workers")) {
        workers = number_option(options, "--workers",
                                [](const Field &f) { return parse_integer_in(f, 1, 256); });
    }
    const RecordFunction fn = [&scene, precision](std::string_view r) {
        return locate_record(scene, r, precision);
    };
    return workers > 1 ? run_records_on_threads(options, fn, workers) : run_records(options, fn);
}

// inverse: the swath table read and prepared once, then one ground point per record.
int run_inverse(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    if (!options.has("--granule")) throw UsageError("option --granule is required");
    if (options.has("--exact") && options.has("-p")) {
        throw UsageError("options --exact and -p: give one (--exact prints every digit)");
    }
    std::unique_ptr<SwathTable> table;
    try {
        table = std::make_unique<SwathTable>(options.value("--granule"));
    } catch (const std::runtime_error &error) {
        throw UsageError(std::string("option --granule: ") + error.what());
    }
    const bool exact = options.has("--exact");
    return run_records(options, [&table, precision, exact](std::string_view r) {
        return inverse_record(*table, r, precision, exact);
    });
}

int run_demo_command(const ParsedOptions &options)
{
    DemoSettings settings;
    settings.precision = precision_option(options);
    if (options.has("--lines")) {
        settings.lines = number_option(options, "--lines", [](const Field &f) {
            // Both limits are accepted, so at least one line exists and the index lines - 1 used
            // below is never negative.
            return parse_integer_in(f, 1, kMaxDemoLines);
        });
    }
    if (options.has("--interval")) {
        settings.line_interval = number_option(
            options, "--interval", [](const Field &f) { return parse_real_in(f, 0.001, 600.0); });
    }
    // Options that are not given leave the defaults of DemoSettings untouched.
    if (options.has("--date")) settings.node_time = civil_time_option(options, "--date");
    if (options.has("--out")) settings.out_dir = options.value("--out");
    // Tested on the final setting, so an empty value given with --out is caught as well.
    if (settings.out_dir.empty()) throw UsageError("option --out needs a directory");
    // Every line's time, not only the centre's, must lie in the years the solar routines serve.
    const Instant first = demo_line_time(settings, 0);
    // Only the two ends are tested, which relies on line times running forward. All of --lines,
    // --interval and --date must be applied by now. A --date at the very start of 1901 passes its
    // own check, yet lines before the centre can fall in 1900.
    const Instant last = demo_line_time(settings, settings.lines - 1);
    if (first.year < kFirstYear || last.year > kLastYear) {
        throw UsageError("options --date, --lines and --interval: the scene runs from " +
                         format_instant(first) + " to " + format_instant(last) +
                         ", outside the years " + std::to_string(kFirstYear) + ".." +
                         std::to_string(kLastYear));
    }
    // Opened only after every check has passed; as in run_records, a failed finish overrides the
    // status.
    Output out(stdout);
    const int status = run_demo(settings, out);
    return out.finish() ? status : 1;
}

// geonav ephemeris FILE: the states of an OEM or SP3 file at the records' times.
int run_ephemeris(const ParsedOptions &options)
{
    const int precision = precision_option(options);
    if (!options.has("--file")) throw UsageError("give the OEM or SP3 FILE after ephemeris");
    EphemerisSettings settings;
    if (options.has("--satellite")) settings.satellite = options.value("--satellite");
    if (options.has("--degree")) {
        settings.degree = number_option(options, "--degree",
                                        [](const Field &f) { return parse_integer_in(f, 1, 32); });
    }
    orientation_options(options, {&settings.dut1, &settings.xp, &settings.yp});
    std::unique_ptr<EphemerisFile> file;
    try {
        file = std::make_unique<EphemerisFile>(options.value("--file"), settings);
    } catch (const EphemerisError &error) {
        throw UsageError(error.what());
    }
    return run_records(options, [&file, precision](std::string_view r) {
        return ephemeris_record(*file, r, precision);
    });
}

// The options of locate.  --dem and --geoid are known in every build; a tool built without GDAL
// refuses them with the reason (kNoDemReader) when the DEM is to be read.
std::vector<OptionDef> locate_options(const OptionDef &precision, const OptionDef &input)
{
    return {{"--pos", nullptr, "three numbers X,Y,Z", true},
            {"--vel", nullptr, "three numbers VX,VY,VZ", true},
            {"--time", nullptr, "a time", true},
            {"--att", nullptr, "three numbers R,P,Y", true},
            precision,
            input,
            {"--dem", nullptr, "a file", false},
            {"--geoid", nullptr, "a file", false},
            {"--workers", nullptr, "a whole number", true}};
}

// One row of the command table. The name is matched against the first argument and also passed to
// command_help and the error messages, so a new command needs its help text under the same name.
struct Command {
    const char *name;
    Runner run;
    std::vector<OptionDef> options;
};

const std::vector<Command> &commands()
{
    const OptionDef precision = precision_option_def();
    const OptionDef input = input_string_option_def();
    // clang-format off
    static const std::vector<Command> kCommands = {
        {"sun", run_sun, {precision, input}},
        {"sunvec", run_sunvec, {precision, input}},
        {"pos", run_pos, {precision, input}},
        {"look", run_look, {precision, input}},
        {"locate", run_locate, locate_options(precision, input)},
        {"ecef", run_ecef, with_orientation({}, 3, precision, input)},
        {"tle", run_tle,
         with_orientation({{"--tle", nullptr, "a file", false},
                           {"--lines", nullptr, "two lines \"LINE1;LINE2\"", false},
                           {"--teme", nullptr, nullptr, false}},
                          3, precision, input)},
        {"frame", run_frame,
         with_orientation({{"--frame", nullptr, "a frame name", false},
                           {"--inverse", nullptr, nullptr, false}},
                          5, precision, input)},
        {"orient", run_orient,
         with_orientation({{"--pos", nullptr, "three numbers X,Y,Z", true},
                           {"--vel", nullptr, "three numbers VX,VY,VZ", true},
                           {"--frame", nullptr, "a frame name", false},
                           {"--scalar", nullptr, "first or last", false},
                           {"--direction", nullptr, "frame_to_body or body_to_frame", false}},
                          5, precision, input)},
        {"inverse", run_inverse,
         {{"--granule", nullptr, "a file", false},
          {"--exact", nullptr, nullptr, false},
          precision,
          input}},
        {"ephemeris", run_ephemeris,
         with_orientation({{"--file", nullptr, "a file", false},
                           {"--satellite", nullptr, "a satellite", false},
                           {"--degree", nullptr, "a number", true}},
                          3, precision, input)},
        {"date", run_date, {input}},
        {"path", run_path, {input}},
        {"demo", run_demo_command,
         {{"--lines", nullptr, "a number", true},
          {"--interval", nullptr, "a number", true},
          {"--date", nullptr, "a time", true},
          {"--out", nullptr, "a directory", false},
          precision}},
    };
    // clang-format on
    return kCommands;
}

}  // namespace

int run_command_line(int argc, const char *const argv[])
{
    if (argc < 2) {
        std::fputs("usage: geonav COMMAND [options]; geonav --help lists the commands\n", stderr);
        return kStatusUsage;
    }
    const std::string first = argv[1];
    if (first == "-h" || first == "--help" || first == "help") {
        return print_text(overview_help());
    }
    if (first == "--version") {
        return print_text("geonav " GEONAV_TOOL_VERSION "\n");
    }
    // The operand of geonav ephemeris FILE is kept as its --file.
    std::vector<const char *> args(argv, argv + argc);
    if (first == "ephemeris" && argc > 2 && argv[2][0] != '-') {
        args.insert(args.begin() + 2, "--file");
    }
    for (const Command &command : commands()) {
        if (first != command.name) continue;
        try {
            const ParsedOptions options =
                parse_options(static_cast<int>(args.size()), args.data(), 2, command.options);
            if (options.help) {
                return print_text(command_help(command.name));
            }
            return command.run(options);
        } catch (const UsageError &error) {
            std::fprintf(stderr, "geonav %s: %s\n(see geonav %s --help)\n", command.name,
                         error.what(), command.name);
            return kStatusUsage;
        }
    }
    std::fprintf(stderr, "geonav: unknown command '%s'; geonav --help lists the commands\n",
                 shown(first).c_str());
    return kStatusUsage;
}

}  // namespace geonav_cli
