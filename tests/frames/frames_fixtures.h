// Small fixtures of the frame and attitude tests: double 3x3 algebra, the
// quaternion of a rotation matrix, and a scan line's ground points.
#ifndef GEONAV_TESTS_FRAMES_FRAMES_FIXTURES_H
#define GEONAV_TESTS_FRAMES_FRAMES_FIXTURES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geonav.h"
#include "geonav_constants.h"

namespace frames_test {

using Mat = std::array<std::array<double, 3>, 3>;
using Quat = std::array<double, 4>;  // (w, x, y, z)

constexpr double kDeg = 0.017453292519943295;

inline Mat mul(const Mat &a, const Mat &b)
{
    Mat c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return c;
}

inline Mat transposed(const Mat &a)
{
    Mat c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = a[j][i];
    return c;
}

// Rotations of the coordinate axes by angle a (radians) about x, y, z.
inline Mat axes_x(double a)
{
    return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}};
}
inline Mat axes_y(double a)
{
    return {{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}};
}
inline Mat axes_z(double a)
{
    return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}

// The angle of the rotation a^T b, radians.
inline double angle_between(const Mat &a, const Mat &b)
{
    const Mat d = mul(transposed(a), b);
    const double c = (d[0][0] + d[1][1] + d[2][2] - 1.0) / 2.0;
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// The unit quaternion (w, x, y, z) whose rotation matrix R(q) (turning
// vectors right-handed about the axis) is r.
inline Quat quaternion_of(const Mat &r)
{
    Quat q{};
    const double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        q = {0.25 * s, (r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        q = {(r[2][1] - r[1][2]) / s, 0.25 * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s};
    } else if (r[1][1] > r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        q = {(r[0][2] - r[2][0]) / s, (r[0][1] + r[1][0]) / s, 0.25 * s, (r[1][2] + r[2][1]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        q = {(r[1][0] - r[0][1]) / s, (r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25 * s};
    }
    return q;
}

// The quaternion of the rotation by angle a about the unit axis e.
inline Quat about_axis(double a, double ex, double ey, double ez)
{
    const double n = std::sqrt(ex * ex + ey * ey + ez * ez);
    const double s = std::sin(a / 2.0) / n;
    return {std::cos(a / 2.0), s * ex, s * ey, s * ez};
}

// M of a row-pointer float matrix, in double.
struct FloatOrientation {
    float rows[3][3];
    float *pointers[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    Mat as_double() const
    {
        Mat m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = static_cast<double>(rows[i][j]);
        return m;
    }
};

// The ground points (lon, lat, degrees) of views through an orientation.
struct Ground {
    std::vector<float> lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth;
};

inline Ground locate(const float pos[3], const FloatOrientation &o,
                     const std::vector<std::array<float, 3>> &views)
{
    const float sun[3] = {0.3f, 0.8f, 0.52f};
    Ground g;
    const std::size_t n = views.size();
    for (auto *v :
         {&g.lon, &g.lat, &g.solar_zenith, &g.solar_azimuth, &g.sensor_zenith, &g.sensor_azimuth})
        v->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        nav_get_geonav(sun, pos, views[k].data(), o.coef, o.pointers, &g.lon[k], &g.lat[k],
                       &g.solar_zenith[k], &g.solar_azimuth[k], &g.sensor_zenith[k],
                       &g.sensor_azimuth[k]);
    }
    return g;
}

inline std::vector<std::array<float, 3>> scan_views(float edge_degrees, int samples)
{
    std::vector<float> angles(samples);
    for (int k = 0; k < samples; ++k)
        angles[k] = -edge_degrees + 2.0f * edge_degrees * k / (samples - 1);
    std::vector<std::array<float, 3>> views(samples);
    nav_cross_track_views(angles.data(), samples, 0.0f,
                          reinterpret_cast<float(*)[3]>(views.data()));
    return views;
}

// Earth-fixed position of a point on the library's ellipsoid, in double.
inline std::array<double, 3> surface(double lon_deg, double lat_deg)
{
    const double lat = lat_deg * kDeg;
    const double lon = lon_deg * kDeg;
    const double e2 = geonav::kEccentricitySq;
    const double n =
        geonav::kEquatorialRadius / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon),
            n * (1.0 - e2) * std::sin(lat)};
}

// Azimuth, radians clockwise from north, of the chord from ground point a
// to ground point b, in the horizontal plane of the ground point o.
inline double chord_azimuth(double lon_o, double lat_o, double lon_a, double lat_a, double lon_b,
                            double lat_b)
{
    const auto a = surface(lon_a, lat_a);
    const auto b = surface(lon_b, lat_b);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double lat = lat_o * kDeg;
    const double lon = lon_o * kDeg;
    const double east = -std::sin(lon) * d[0] + std::cos(lon) * d[1];
    const double north = -std::sin(lat) * std::cos(lon) * d[0] -
                         std::sin(lat) * std::sin(lon) * d[1] + std::cos(lat) * d[2];
    return std::atan2(east, north);
}

// An angle brought into -pi to pi.
inline double wrapped(double a) { return std::remainder(a, 2.0 * geonav::kPi); }

// Distance between two ground points, km (chord; exact enough at metres).
inline double ground_distance(double lon1, double lat1, double lon2, double lat2)
{
    const auto a = surface(lon1, lat1);
    const auto b = surface(lon2, lat2);
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace frames_test

#endif
