// The demo scene: the orbit is a circle that crosses its descending node
// where it is told to, and the scanner spans -55 to +55 degrees.
#include <cmath>

#include <gtest/gtest.h>

#include "geonav_constants.h"
#include "geonav_frontend/demo_scene.h"

namespace {

using namespace geonav_frontend;

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(DemoOrbit, StaysOnItsCircleAndCrossesTheNodeSouthboundAtTimeZero)
{
    const double node_lon = -37.5;
    const CircularOrbit orbit = demo_orbit(node_lon);
    const double radius = geonav::kEquatorialRadius + kDemoAltitudeKm;

    const OrbitState node = orbit.at(0.0);
    EXPECT_NEAR(node.pos[2], 0.0, 1e-9);
    EXPECT_LT(node.vel[2], 0.0);
    EXPECT_NEAR(std::atan2(node.pos[1], node.pos[0]) * geonav::kDegreesPerRadian, node_lon, 1e-9);

    for (double t : {-1500.0, -300.0, 0.0, 300.0, 0.25 * orbit.period_seconds()}) {
        const OrbitState s = orbit.at(t);
        EXPECT_NEAR(norm(s.pos), radius, 1e-6) << t;
    }
    // A quarter period after the descending node: the southern turning point, at the latitude
    // of 180 - inclination degrees south.
    const OrbitState south = orbit.at(0.25 * orbit.period_seconds());
    EXPECT_NEAR(std::asin(south.pos[2] / radius) * geonav::kDegreesPerRadian,
                -(180.0 - kDemoInclinationDeg), 1e-9);
}

TEST(DemoOrbit, VelocityIsTheTimeDerivativeOfThePosition)
{
    // Within the node's sun-synchronous drift, which the model leaves out of the velocity:
    // 2 pi per tropical year at the orbit's radius, 1.4 m/s.  A wrong sign of the Earth's
    // rotation term would be off by about 1 km/s.
    const double tolerance = 2e-3;
    const CircularOrbit orbit = demo_orbit(10.0);
    const double h = 0.01;
    for (double t : {-600.0, 0.0, 1234.5}) {
        const OrbitState before = orbit.at(t - h), after = orbit.at(t + h), s = orbit.at(t);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((after.pos[k] - before.pos[k]) / (2 * h), s.vel[k], tolerance) << t << " " << k;
        }
    }
}

TEST(DemoScanner, SpansTheScanAngleSymmetricallyWithUnitVectors)
{
    struct Case {
        int index, samples;
        double scan_deg;
    };
    const Case cases[] = {
        {0, kDemoSamples, -kDemoHalfScanDeg},
        {kDemoSamples - 1, kDemoSamples, kDemoHalfScanDeg},
        {0, 2, -kDemoHalfScanDeg},
        {1, 2, kDemoHalfScanDeg},
        {2, 5, 0.0},
        {1, 5, -27.5},
    };
    for (const Case &c : cases) {
        float view[3];
        demo_view_vector(c.index, c.samples, view);
        EXPECT_EQ(view[0], 0.0f);
        EXPECT_NEAR(std::atan2(view[1], view[2]) * geonav::kDegreesPerRadian, c.scan_deg, 1e-5)
            << c.index << " of " << c.samples;
        EXPECT_NEAR(std::hypot(view[1], view[2]), 1.0, 1e-7);
    }
}

TEST(DemoNode, LiesAnHourAndAHalfWestOfTheSubsolarMeridian)
{
    // 2024-06-21, 10:30 UT: 10:30 local solar time at the node.
    const Subsolar sun = subsolar_point(2024, 173, 37800.0);
    double difference = demo_node_longitude(2024, 173, 37800.0) - sun.lon;
    difference = std::remainder(difference, 360.0);
    EXPECT_NEAR(difference, -22.5, 1e-9);
    EXPECT_NEAR(sun.lat, 23.44, 0.01);  // the solstice
}

}  // namespace
