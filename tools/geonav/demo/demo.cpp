// The demo command.  See demo.h.
//
// One scan line: the spacecraft state from the demo scene's circular orbit, the Earth-fixed Sun
// from the library's ephemeris (l_sun_r, with an empty nutation cache per line), one
// nav_gd_orient for the line and one nav_get_geonav per sample.  The scene is centred on the descending node, which is placed where the local
// apparent solar time is 10:30 at the crossing, using the library's Sun at that instant.
#include "demo.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "format.h"
#include "geonav.h"
#include "geonav_frontend/demo_scene.h"
#include "geonav_frontend/locate.h"
#include "geonav_frontend/sun.h"
#include "progress.h"
#include "swath_svg.h"

namespace geonav_cli {

namespace {

using geonav_frontend::kDemoAltitudeKm;
using geonav_frontend::kDemoHalfScanDeg;
using geonav_frontend::kDemoInclinationDeg;
using geonav_frontend::kDemoSamples;
using geonav_frontend::kLatitude;
using geonav_frontend::kLongitude;
using geonav_frontend::kOutputCount;
using geonav_frontend::kSolarZenith;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Indices kept for the picture: every `step`-th of 0..count-1, and the last.
std::vector<int> grid_indices(int count, int step)
{
    std::vector<int> indices;
    for (int i = 0; i < count; i += step) indices.push_back(i);
    if (indices.back() != count - 1) indices.push_back(count - 1);
    return indices;
}

// The geolocated samples of one scan line: output v of sample j at [v][j].
struct LineResult {
    std::array<std::vector<float>, kOutputCount> values;
    geonav_frontend::LocationOut out;
    explicit LineResult(int samples)
    {
        for (int v = 0; v < kOutputCount; ++v) {
            values[v].resize(samples);
            out[v] = values[v].data();
        }
    }
};

// Seconds from the descending-node crossing to scan line `line`.
double line_offset(const DemoSettings &settings, int line)
{
    const double middle = 0.5 * (settings.lines - 1);
    return (line - middle) * settings.line_interval;
}

void geolocate_line(const geonav_frontend::CircularOrbit &orbit, const Instant &node,
                    double offset, const std::vector<std::array<float, 3>> &views,
                    LineResult &result)
{
    const Instant when = add_seconds(node, offset);
    float sun[3], distance;
    geonav_frontend::sun_at(when.year, when.day_of_year, when.seconds, sun, distance);

    const geonav_frontend::OrbitState state = orbit.at(offset);
    const float pos[3] = {static_cast<float>(state.pos[0]), static_cast<float>(state.pos[1]),
                          static_cast<float>(state.pos[2])};
    const float vel[3] = {static_cast<float>(state.vel[0]), static_cast<float>(state.vel[1]),
                          static_cast<float>(state.vel[2])};
    const float angles[3] = {0.0f, 0.0f, 0.0f};  // nadir pointing
    const auto *rows = reinterpret_cast<const float(*)[3]>(views.data());
    geonav_frontend::locate_line(sun, pos, vel, angles, rows, static_cast<int>(views.size()),
                                 result.out);
}

void append_csv_rows(std::string &out, int line, const LineResult &result, int precision)
{
    std::array<float, kOutputCount> sample;
    for (std::size_t j = 0; j < result.values[0].size(); ++j) {
        out += std::to_string(line);
        out += ',';
        out += std::to_string(j);
        out += ',';
        for (int v = 0; v < kOutputCount; ++v) sample[v] = result.values[v][j];
        out += join_location(sample, precision, ',');
        out += '\n';
    }
}

// Opens a file for writing; on failure prints "geonav: cannot write PATH: REASON".
std::FILE *open_for_writing(const std::filesystem::path &path)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "geonav: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    }
    return file;
}

// Closes a written file; false after the message when the close fails.
bool close_written(std::FILE *file, const std::filesystem::path &path)
{
    if (std::fclose(file) == 0) return true;
    std::fprintf(stderr, "geonav: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// Writes a whole file; false after the message "geonav: cannot write PATH: REASON".
bool write_file(const std::filesystem::path &path, const std::string &text)
{
    std::FILE *file = open_for_writing(path);
    if (file == nullptr) return false;
    Output out(file, path.string());
    out.write(text);
    const bool written = out.finish();
    return close_written(file, path) && written;
}

}  // namespace

Instant demo_line_time(const DemoSettings &settings, int line)
{
    return add_seconds(to_instant(settings.node_time), line_offset(settings, line));
}

int run_demo(const DemoSettings &settings, Output &summary)
{
    const Clock::time_point run_start = Clock::now();
    const std::filesystem::path dir(settings.out_dir);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::filesystem::path csv_path = dir / "swath.csv";
    const std::filesystem::path svg_path = dir / "swath.svg";
    std::FILE *csv = open_for_writing(csv_path);
    if (csv == nullptr) return 1;
    Output csv_out(csv, csv_path.string());
    csv_out.write("line,sample," + location_columns(',') + "\n");

    const Instant node = to_instant(settings.node_time);
    const double node_lon =
        geonav_frontend::demo_node_longitude(node.year, node.day_of_year, node.seconds);
    const geonav_frontend::CircularOrbit orbit = geonav_frontend::demo_orbit(node_lon);

    std::vector<std::array<float, 3>> views(kDemoSamples);
    for (int j = 0; j < kDemoSamples; ++j) {
        geonav_frontend::demo_view_vector(j, kDemoSamples, views[j].data());
    }

    // The picture keeps a grid of every 8th sample and line (more lines apart on long runs).
    const int line_step = std::max(kDemoGridStep, (settings.lines - 1 + kDemoMaxPictureRows - 1) /
                                                      kDemoMaxPictureRows);
    const std::vector<int> grid_lines = grid_indices(settings.lines, line_step);
    const std::vector<int> grid_samples = grid_indices(kDemoSamples, kDemoGridStep);
    SwathPicture picture;
    picture.rows = grid_lines.size();
    picture.columns = grid_samples.size();
    picture.node_lon = node_lon;
    // The lines are centred on the node crossing, so the scene's mean time is the node time.
    const geonav_frontend::Subsolar subsolar =
        geonav_frontend::subsolar_point(node.year, node.day_of_year, node.seconds);
    picture.subsolar_lon = subsolar.lon;
    picture.subsolar_lat = subsolar.lat;
    picture.mean_time = format_iso_time(settings.node_time);
    picture.lines = settings.lines;
    picture.line_step = line_step;
    picture.samples = kDemoSamples;
    picture.sample_step = kDemoGridStep;
    std::size_t next_grid_line = 0;

    LineResult result(kDemoSamples);
    std::string rows_text;
    double geolocation_seconds = 0.0;
    Progress progress;
    for (int line = 0; line < settings.lines && !csv_out.failed(); ++line) {
        const double offset = line_offset(settings, line);
        const Clock::time_point line_start = Clock::now();
        geolocate_line(orbit, node, offset, views, result);
        geolocation_seconds += seconds_since(line_start);

        rows_text.clear();
        append_csv_rows(rows_text, line, result, settings.precision);
        csv_out.write(rows_text);

        picture.track_lon.push_back(result.values[kLongitude][kDemoSamples / 2]);
        picture.track_lat.push_back(result.values[kLatitude][kDemoSamples / 2]);
        if (next_grid_line < grid_lines.size() && grid_lines[next_grid_line] == line) {
            for (int j : grid_samples) {
                picture.lon.push_back(result.values[kLongitude][j]);
                picture.lat.push_back(result.values[kLatitude][j]);
                picture.solar_zenith.push_back(result.values[kSolarZenith][j]);
            }
            ++next_grid_line;
        }
        progress.update(line + 1, settings.lines);
    }
    progress.finish();
    const bool csv_written = csv_out.finish();
    if (!close_written(csv, csv_path) || !csv_written) return 1;

    const std::string when = format_iso_time(settings.node_time);
    char text[256];
    std::snprintf(text, sizeof text,
                  "geonav demo: %d-sample scanner (\u00b1%.0f\u00b0) on a %.0f km sun-synchronous "
                  "orbit",
                  kDemoSamples, kDemoHalfScanDeg, kDemoAltitudeKm);
    picture.title = text;
    std::snprintf(
        text, sizeof text,
        "descending node %s at %.2f\u00b0E (10:30 local solar time), inclination %.1f\u00b0, "
        "%d lines %.3g s apart",
        when.c_str(), node_lon, kDemoInclinationDeg, settings.lines, settings.line_interval);
    picture.subtitle = text;
    const std::string svg = swath_svg(picture);
    if (!write_file(svg_path, svg)) return 1;

    const long samples = static_cast<long>(settings.lines) * kDemoSamples;
    char line[512];
    std::snprintf(line, sizeof line,
                  "geonav demo: %d lines x %d samples = %ld samples, descending node %s "
                  "at %.2f deg east\n",
                  settings.lines, kDemoSamples, samples, when.c_str(), node_lon);
    summary.write(line);
    std::snprintf(line, sizeof line,
                  "geolocation: %.3f s wall, %.0f samples/s (Sun, orientation and "
                  "geolocation); %.3f s with the files\n",
                  geolocation_seconds,
                  geolocation_seconds > 0.0 ? samples / geolocation_seconds : 0.0,
                  seconds_since(run_start));
    summary.write(line);
    std::snprintf(line, sizeof line, "wrote %s (%ld rows) and %s (%.0f kB)\n", csv_path.c_str(),
                  samples, svg_path.c_str(), svg.size() / 1024.0);
    summary.write(line);
    return 0;
}

}  // namespace geonav_cli
