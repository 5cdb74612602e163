// Yaw steering on a sun-synchronous orbit: with the steering angle each scan
// line's ground points lie perpendicular to the sub-satellite track; without
// it the swath edge is tens of kilometres off.  The angle also equals the
// closed-form law of a circular orbit.
#include <array>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "frames/frames_fixtures.h"
#include "geonav.h"

namespace {

using namespace frames_test;

// A circular orbit 705 km up at 98.2 degrees, the Earth turning under it.
struct Orbit {
    // Members are initialised in declaration order, so a has to stay ahead of n, which reads it.
    double a = geonav::kEquatorialRadius + 705.0;
    // Kepler's third law with the Earth's GM in km^3/s^2: about 0.00106 rad/s at 7083 km, a period
    // near 5930 s.
    double n = std::sqrt(398600.4418 / (a * a * a));  // mean motion, rad/s
    double inclination = 98.2 * kDeg;
    double node = 0.7;  // right ascension of the node at t = 0, radians

    // Earth-fixed position and Earth-relative velocity at t seconds.
    void state(double t, float pos[3], float vel[3], double *u_out = nullptr) const
    {
        // Angle along the orbit from the ascending node: at t = 0 z is zero and growing.
        const double u = n * t;
        const double ci = std::cos(inclination), si = std::sin(inclination);
        const double cn = std::cos(node), sn = std::sin(node);
        const double r[3] = {a * (cn * std::cos(u) - sn * std::sin(u) * ci),
                             a * (sn * std::cos(u) + cn * std::sin(u) * ci), a * std::sin(u) * si};
        const double v[3] = {a * n * (-cn * std::sin(u) - sn * std::cos(u) * ci),
                             a * n * (-sn * std::sin(u) + cn * std::cos(u) * ci),
                             a * n * std::cos(u) * si};
        const double w = geonav::kEarthRotationRate;
        const Mat turn = axes_z(w * t);
        double re[3], ve[3];
        for (int i = 0; i < 3; ++i) {
            re[i] = turn[i][0] * r[0] + turn[i][1] * r[1] + turn[i][2] * r[2];
            ve[i] = turn[i][0] * v[0] + turn[i][1] * v[1] + turn[i][2] * v[2];
        }
        // Subtracts the cross product of the Earth's spin and the position, (-w y, w x, 0), which
        // makes the velocity relative to the ground.
        ve[0] += w * re[1];
        ve[1] -= w * re[0];
        for (int i = 0; i < 3; ++i) {
            pos[i] = static_cast<float>(re[i]);
            vel[i] = static_cast<float>(ve[i]);
        }
        if (u_out != nullptr) *u_out = u;
    }
};

struct LineGeometry {
    double worst_perpendicular_deg = 0.0;  // over the scan's samples
    double edge_along_track_km = 0.0;      // of the +-55 degree samples
};

// How far from perpendicular to the sub-satellite track the line at t lies.
LineGeometry line_geometry(const Orbit &orbit, double t, bool steer)
{
    // Index 2 must stay the nadir sample: the code below takes it as the origin of the chords, and
    // indices 0 and 4 as the swath edges.
    const float scan[5] = {-55.0f, -20.0f, 0.0f, 20.0f, 55.0f};
    float views[5][3];
    nav_cross_track_views(scan, 5, 0.0f, views);
    const float sun[3] = {1, 0, 0};
    float pos[3], vel[3];
    orbit.state(t, pos, vel);
    const float angles[3] = {0.0f, 0.0f,
                             steer ? static_cast<float>(nav_yaw_steering(pos, vel)) : 0.0f};
    float lon[5], lat[5], sz[5], sa[5], vz[5], va[5];
    nav_geolocate_line(sun, pos, vel, angles, views, 5, lon, lat, sz, sa, vz, va);

    // The sub-satellite track through the nadir point, from 10 s either side.
    double track_lon[2], track_lat[2];
    // Points 20 s apart span about 135 km, so a metre of rounding in the float longitudes tilts
    // the track by less than a thousandth of a degree.
    for (int side = 0; side < 2; ++side) {
        float p[3], v[3];
        orbit.state(t + (side == 0 ? -10.0 : 10.0), p, v);
        const float zero[3] = {0, 0, 0};
        const float nadir[1][3] = {{0, 0, 1}};
        float lo, la, a, b, c, d;
        nav_geolocate_line(sun, p, v, zero, nadir, 1, &lo, &la, &a, &b, &c, &d);
        track_lon[side] = lo;
        track_lat[side] = la;
    }
    const double track =
        chord_azimuth(lon[2], lat[2], track_lon[0], track_lat[0], track_lon[1], track_lat[1]);
    LineGeometry g;
    // Sample 2 is skipped, since a chord from the nadir point to itself has no direction.
    for (int k : {0, 1, 3, 4}) {
        const double across = chord_azimuth(lon[2], lat[2], lon[2], lat[2], lon[k], lat[k]);
        const double right = k > 2 ? 1.0 : -1.0;
        // Samples right of the track should bear 90 degrees more than it, left ones 90 less. The
        // wrap is needed because azimuths jump at 180 degrees: a track at -170 and a left sample
        // at 100 give 360, which wraps to 0.
        const double off = wrapped(across - track - right * geonav::kPi / 2.0);
        g.worst_perpendicular_deg = std::max(g.worst_perpendicular_deg, std::fabs(off) / kDeg);
        if (k == 0 || k == 4) {
            const double distance = ground_distance(lon[2], lat[2], lon[k], lat[k]);
            // The part of the distance that lies along the track: 1000 km out and 3 degrees off
            // gives 52 km.
            g.edge_along_track_km =
                std::max(g.edge_along_track_km, std::fabs(distance * std::sin(off)));
        }
    }
    return g;
}

TEST(YawSteering, ScanPerpendicularToTheGroundTrackAtEveryLatitude)
{
    const Orbit orbit;
    const double period = 2.0 * geonav::kPi / orbit.n;
    double steered = 0.0, unsteered = 0.0, unsteered_edge = 0.0;
    // One step per degree of the orbit, since u grows evenly with t.
    for (double t = 0.0; t < period; t += period / 360.0) {
        steered = std::max(steered, line_geometry(orbit, t, true).worst_perpendicular_deg);
        const LineGeometry free = line_geometry(orbit, t, false);
        unsteered = std::max(unsteered, free.worst_perpendicular_deg);
        unsteered_edge = std::max(unsteered_edge, free.edge_along_track_km);
    }
    std::printf("yaw steering: scan within %.4f degrees of perpendicular to the ground track; "
                "without it %.3f degrees, the 55-degree swath edge %.1f km along the track\n",
                steered, unsteered, unsteered_edge);
    EXPECT_LT(steered, 0.01);
    // The lower bounds show that the steering matters: were the yaw ignored, both runs would agree
    // and one of the checks would fail.
    EXPECT_GT(unsteered, 3.0);
    EXPECT_GT(unsteered_edge, 30.0);
}

TEST(YawSteering, IsTheClosedFormLawOfACircularOrbit)
{
    const Orbit orbit;
    const double k = geonav::kEarthRotationRate / orbit.n;
    double worst = 0.0, largest = 0.0;
    // 6000 s covers a little more than one revolution, so both nodes, where the angle peaks, are
    // passed.
    for (double t = 0.0; t < 6000.0; t += 50.0) {
        float pos[3], vel[3];
        double u;
        orbit.state(t, pos, vel, &u);
        // Across and along parts of the Earth-relative velocity, divided by the orbital speed.
        // With k about 0.0689, u = 0 gives atan2(-0.0682, 1.0098), or -3.87 degrees; at u = 90
        // degrees the law gives zero.
        const double law = std::atan2(-k * std::sin(orbit.inclination) * std::cos(u),
                                      1.0 - k * std::cos(orbit.inclination)) /
                           kDeg;
        const double psi = nav_yaw_steering(pos, vel);
        worst = std::max(worst, std::fabs(psi - law));
        largest = std::max(largest, std::fabs(psi));
    }
    std::printf("yaw steering: largest angle %.3f degrees, within %.4f degrees of the law\n",
                largest, worst);
    EXPECT_LT(worst, 0.02);
    EXPECT_GT(largest, 3.5);
    EXPECT_LT(largest, 4.2);
}

TEST(YawSteering, NoOrbitFrameGivesNaN)
{
    // A position at the Earth's centre has no down direction to build a frame on; the answer must
    // be NaN, not a plausible angle.
    const float origin[3] = {0, 0, 0}, vel[3] = {0, 7, 0};
    EXPECT_TRUE(std::isnan(nav_yaw_steering(origin, vel)));
}

}  // namespace
