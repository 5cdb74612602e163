// The front ends' line geolocation: the bits of nav_geolocate_line where the
// line of sight meets the Earth in front of the spacecraft, NaN in every
// output where it does not, and NaN for a whole line inside the ellipsoid.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "geonav_frontend/locate.h"
#include "support/test_support.h"

namespace {

using geonav_frontend::kOutputCount;
using test_support::same_bits;

struct Outputs {
    explicit Outputs(int n)
    {
        for (int v = 0; v < kOutputCount; ++v) {
            values[v].assign(static_cast<std::size_t>(n), -7.0f);
            out[v] = values[v].data();
        }
    }
    std::vector<float> values[kOutputCount];
    geonav_frontend::LocationOut out;
};

// A spacecraft 705 km above 30N 20E heading north, nadir pointing.
struct Scene {
    float pos[3], vel[3], angles[3] = {0.0f, 0.0f, 0.0f};
    float sun[3] = {0.6f, 0.8f, 0.0f};
    Scene()
    {
        nav_get_pos(pos, 30.0f, 20.0f, 705.0f);
        nav_get_vel(vel, 30.0f, 1.0f, 20.0f, 0.0f);
        for (float &v : vel) v *= 7.5f;
    }
};

struct ViewCase {
    const char *what;
    float view[3];
    bool meets;  // the line of sight meets the Earth in front of the spacecraft
};

// Across the track from the nadir past the limb (about 64 degrees at 705 km), and straight
// away from the Earth (both crossings behind the spacecraft).
const ViewCase kViews[] = {
    {"nadir", {0.0f, 0.0f, 1.0f}, true},
    {"40 degrees across", {0.0f, 0.6427876f, 0.7660444f}, true},
    {"60 degrees across", {0.0f, 0.8660254f, 0.5f}, true},
    {"70 degrees across, past the limb", {0.0f, 0.9396926f, 0.3420201f}, false},
    {"along the horizon", {0.0f, 1.0f, 0.0f}, false},
    {"zenith, away from the Earth", {0.0f, 0.0f, -1.0f}, false},
    {"long vector, 30 degrees along", {500.0f, 0.0f, 866.0254f}, true},
};

TEST(LocateLine, HitsHaveTheLineCallsBitsAndMissesAreNaNInEveryOutput)
{
    const Scene s;
    const int n = static_cast<int>(std::size(kViews));
    std::vector<float> views;
    for (const ViewCase &c : kViews) views.insert(views.end(), c.view, c.view + 3);
    const auto *rows = reinterpret_cast<const float(*)[3]>(views.data());

    Outputs ours(n), line(n);
    geonav_frontend::locate_line(s.sun, s.pos, s.vel, s.angles, rows, n, ours.out);
    const auto &l = line.out;
    nav_geolocate_line(s.sun, s.pos, s.vel, s.angles, rows, n, l[0], l[1], l[2], l[3], l[4], l[5]);

    for (int k = 0; k < n; ++k) {
        for (int v = 0; v < kOutputCount; ++v) {
            const float got = ours.values[v][k];
            if (kViews[k].meets) {
                EXPECT_TRUE(same_bits(got, line.values[v][k]))
                    << kViews[k].what << ", output " << v << ": " << got << " against "
                    << line.values[v][k];
            } else {
                EXPECT_TRUE(std::isnan(got)) << kViews[k].what << ", output " << v << ": " << got;
            }
        }
    }
}

TEST(LocateLine, OneSampleAtATimeGivesTheBitsOfTheWholeLine)
{
    // The tool geolocates one record at a time on a frame made once.
    const Scene s;
    const int n = static_cast<int>(std::size(kViews));
    Outputs whole(n);
    std::vector<float> views;
    for (const ViewCase &c : kViews) views.insert(views.end(), c.view, c.view + 3);
    const auto *rows = reinterpret_cast<const float(*)[3]>(views.data());
    geonav_frontend::locate_line(s.sun, s.pos, s.vel, s.angles, rows, n, whole.out);

    const geonav_frontend::LineFrame frame = geonav_frontend::orient_line(s.pos, s.vel, s.angles);
    for (int k = 0; k < n; ++k) {
        Outputs one(1);
        geonav_frontend::locate_samples(frame, s.sun, rows + k, 1, one.out);
        for (int v = 0; v < kOutputCount; ++v) {
            EXPECT_TRUE(same_bits(one.values[v][0], whole.values[v][k]))
                << kViews[k].what << ", output " << v;
        }
    }
}

TEST(LocateLine, ASpacecraftInsideTheEllipsoidIsNaNThroughout)
{
    Scene s;
    nav_get_pos(s.pos, 30.0f, 20.0f, -10.0f);  // 10 km below the surface
    const float views[2][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};
    Outputs ours(2);
    geonav_frontend::locate_line(s.sun, s.pos, s.vel, s.angles, views, 2, ours.out);
    for (int v = 0; v < kOutputCount; ++v) {
        EXPECT_TRUE(std::isnan(ours.values[v][0]) && std::isnan(ours.values[v][1])) << v;
    }
}

}  // namespace
