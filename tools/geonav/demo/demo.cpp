// The demo command.  See demo.h.
//
// One scan line: the spacecraft state from the tool's circular orbit, the Earth-fixed Sun from
// the library's ephemeris (l_sun_r, with an empty nutation cache per line), one nav_gd_orient
// for the line and one nav_get_geonav per sample.  The scene is centred on the descending node, which is placed where the local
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

#include "constants.h"
#include "format.h"
#include "geonav.h"
#include "orbit.h"
#include "progress.h"
#include "swath_svg.h"

namespace geonav_cli {

namespace {

using geonav::kDegreesPerRadian;
using geonav::kRadiansPerDegree;
constexpr double kDegreesPerHour = 15.0;  // of Earth rotation relative to the Sun

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double wrapped_longitude(double lon)
{
    lon = std::fmod(lon + 180.0, 360.0);
    if (lon < 0.0) lon += 360.0;
    return lon - 180.0;
}

// The point where the library's Sun stands overhead at an instant, degrees east and north.
struct Subsolar {
    double lon;
    double lat;
};

Subsolar subsolar_point(const Instant &when)
{
    float sun[3], distance;
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    l_sun_r(&cache, when.year, when.day_of_year, when.seconds, sun, &distance);
    const double x = static_cast<double>(sun[0]), y = static_cast<double>(sun[1]);
    const double z = static_cast<double>(sun[2]);
    return Subsolar{std::atan2(y, x) * kDegreesPerRadian,
                    std::atan2(z, std::sqrt(x * x + y * y)) * kDegreesPerRadian};
}

// Longitude of the descending node: 10:30 local apparent solar time at the crossing, that is
// 1.5 hours (22.5 degrees) west of the subsolar meridian.
double node_longitude(const Instant &node)
{
    return wrapped_longitude(subsolar_point(node).lon +
                             (kDemoNodeLocalTimeHours - 12.0) * kDegreesPerHour);
}

// Indices kept for the picture: every `step`-th of 0..count-1, and the last.
std::vector<int> grid_indices(int count, int step)
{
    std::vector<int> indices;
    for (int i = 0; i < count; i += step) indices.push_back(i);
    if (indices.back() != count - 1) indices.push_back(count - 1);
    return indices;
}

// The geolocated samples of one scan line.
struct LineResult {
    std::vector<float> lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
    explicit LineResult(int samples)
        : lon(samples), lat(samples), solar_zenith(samples), solar_azimuth(samples),
          sensor_zenith(samples), sensor_azimuth(samples)
    {}
};

// Seconds from the descending-node crossing to scan line `line`.
double line_offset(const DemoSettings &settings, int line)
{
    const double middle = 0.5 * (settings.lines - 1);
    return (line - middle) * settings.line_interval;
}

void geolocate_line(const CircularOrbit &orbit, const Instant &node, double offset,
                    const std::vector<std::array<float, 3>> &views, LineResult &result)
{
    // An empty cache per line, so that each line's Sun depends on its own time alone.
    const Instant when = add_seconds(node, offset);
    float sun[3], distance;
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    l_sun_r(&cache, when.year, when.day_of_year, when.seconds, sun, &distance);

    const OrbitState state = orbit.at(offset);
    const float pos[3] = {static_cast<float>(state.pos[0]), static_cast<float>(state.pos[1]),
                          static_cast<float>(state.pos[2])};
    const float vel[3] = {static_cast<float>(state.vel[0]), static_cast<float>(state.vel[1]),
                          static_cast<float>(state.vel[2])};
    const float angles[3] = {0.0f, 0.0f, 0.0f};  // nadir pointing
    float orient[3][3], coef[10];
    float *rows[3] = {orient[0], orient[1], orient[2]};
    nav_gd_orient(pos, vel, angles, rows, coef);

    for (std::size_t j = 0; j < views.size(); ++j) {
        nav_get_geonav(sun, pos, views[j].data(), coef, rows, &result.lon[j], &result.lat[j],
                       &result.solar_zenith[j], &result.solar_azimuth[j], &result.sensor_zenith[j],
                       &result.sensor_azimuth[j]);
    }
}

void append_csv_rows(std::string &out, int line, const LineResult &result, int precision)
{
    for (std::size_t j = 0; j < result.lon.size(); ++j) {
        out += std::to_string(line);
        out += ',';
        out += std::to_string(j);
        // Azimuths 0..360, as every command of the tool prints them.
        const double values[6] = {
            result.lon[j],           result.lat[j],
            result.solar_zenith[j],  compass_azimuth(result.solar_azimuth[j]),
            result.sensor_zenith[j], compass_azimuth(result.sensor_azimuth[j])};
        for (double value : values) {
            out += ',';
            append_fixed(out, value, precision);
        }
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

void demo_view_vector(int index, float view[3])
{
    const double scan_deg = -kDemoHalfScanDeg + 2.0 * kDemoHalfScanDeg * index / (kDemoSamples - 1);
    const double scan = scan_deg * kRadiansPerDegree;
    view[0] = 0.0f;
    view[1] = static_cast<float>(std::sin(scan));
    view[2] = static_cast<float>(std::cos(scan));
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
    csv_out.write("line,sample,longitude,latitude,solar_zenith,solar_azimuth,sensor_zenith,"
                  "sensor_azimuth\n");

    const Instant node = to_instant(settings.node_time);
    const double node_lon = node_longitude(node);
    const CircularOrbit orbit(kDemoAltitudeKm, kDemoInclinationDeg, node_lon);

    std::vector<std::array<float, 3>> views(kDemoSamples);
    for (int j = 0; j < kDemoSamples; ++j) demo_view_vector(j, views[j].data());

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
    const Subsolar subsolar = subsolar_point(node);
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

        picture.track_lon.push_back(result.lon[kDemoSamples / 2]);
        picture.track_lat.push_back(result.lat[kDemoSamples / 2]);
        if (next_grid_line < grid_lines.size() && grid_lines[next_grid_line] == line) {
            for (int j : grid_samples) {
                picture.lon.push_back(result.lon[j]);
                picture.lat.push_back(result.lat[j]);
                picture.solar_zenith.push_back(result.solar_zenith[j]);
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
