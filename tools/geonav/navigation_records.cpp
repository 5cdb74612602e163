// The pos, look and locate commands: Earth-fixed positions, viewing angles and geolocation.
#include <cmath>
#include <string>

#include "format.h"
#include "geonav.h"
#include "input_limits.h"
#include "records.h"

namespace geonav_cli {

namespace {

float read_float(const std::vector<std::string_view> &fields, std::size_t index, const char *name,
                 double low, double high)
{
    return static_cast<float>(
        parse_real_in(Field{fields[index], static_cast<int>(index) + 1, name}, low, high));
}

}  // namespace

std::string pos_record(std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    expect_field_count(fields, 3, "LAT LON HEIGHT");
    const float lat = read_float(fields, 0, "latitude", -90, 90);
    const float lon = read_float(fields, 1, "longitude", kLowestLongitude, kHighestLongitude);
    const float height = read_float(fields, 2, "height", -kLargestDistanceKm, kLargestDistanceKm);

    float pos[3];
    nav_get_pos(pos, lat, lon, height);
    return join_fixed({pos[0], pos[1], pos[2]}, precision);
}

std::string look_record(std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    expect_field_count(fields, 5, "X Y Z LON LAT");
    // clang-format off
    const float pos[3] = {
        read_float(fields, 0, "x", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 1, "y", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 2, "z", -kLargestDistanceKm, kLargestDistanceKm),
    };
    // clang-format on
    const float lon = read_float(fields, 3, "longitude", kLowestLongitude, kHighestLongitude);
    const float lat = read_float(fields, 4, "latitude", -90, 90);

    float zenith = 0.0f;
    float azimuth = 0.0f;
    get_zenaz(pos, lon, lat, &zenith, &azimuth);
    return join_fixed({zenith, azimuth}, precision);
}

LocateScene make_locate_scene(const float pos[3], const float vel[3], const float angles[3],
                              const Instant &instant)
{
    LocateScene scene{};
    for (int i = 0; i < 3; ++i) {
        scene.pos[i] = pos[i];
        scene.vel[i] = vel[i];
        scene.angles[i] = angles[i];
    }
    if (nav_inside_earth(pos) != 0) {
        throw LineError("the spacecraft position lies inside the Earth's ellipsoid");
    }
    geonav_nutation cache = GEONAV_NUTATION_INIT;  // empty: the Sun depends on the instant alone
    l_sun_r(&cache, instant.year, instant.day_of_year, instant.seconds, scene.sun, &scene.distance);

    float *rows[3] = {scene.orient[0], scene.orient[1], scene.orient[2]};
    nav_gd_orient(scene.pos, scene.vel, scene.angles, rows, scene.coef);
    for (const auto &row : scene.orient) {
        for (float element : row) {
            if (!std::isfinite(element)) {
                throw LineError("position and velocity give no orbit frame "
                                "(the velocity, corrected for the Earth's rotation, is along "
                                "the nadir)");
            }
        }
    }
    return scene;
}

std::string locate_record(const LocateScene &scene, std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    expect_field_count(fields, 3, "U0 U1 U2");
    // clang-format off
    const float view[3] = {
        read_float(fields, 0, "u0", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 1, "u1", -kLargestDistanceKm, kLargestDistanceKm),
        read_float(fields, 2, "u2", -kLargestDistanceKm, kLargestDistanceKm),
    };
    // clang-format on
    if (view[0] == 0.0f && view[1] == 0.0f && view[2] == 0.0f) {
        throw LineError(1, 3, "view vector", "the vector has zero length");
    }

    // No ground point when the line of sight misses the Earth or meets it only behind the
    // spacecraft: nav_get_geonav would still give numbers there (a point behind, or NaN with a
    // sensor azimuth of 0), so the tool answers nan for all six values itself.
    if (nav_view_meets_earth(scene.coef, view) == 0) {
        return join_fixed({NAN, NAN, NAN, NAN, NAN, NAN}, precision);
    }

    // nav_get_geonav takes the matrix by non-const row pointers; it reads it only.
    float orient[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) orient[i][j] = scene.orient[i][j];
    }
    float *rows[3] = {orient[0], orient[1], orient[2]};
    float lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
    nav_get_geonav(scene.sun, scene.pos, view, scene.coef, rows, &lon, &lat, &solar_zenith,
                   &solar_azimuth, &sensor_zenith, &sensor_azimuth);
    return join_fixed({lon, lat, solar_zenith, compass_azimuth(solar_azimuth), sensor_zenith,
                       compass_azimuth(sensor_azimuth)},
                      precision);
}

}  // namespace geonav_cli
