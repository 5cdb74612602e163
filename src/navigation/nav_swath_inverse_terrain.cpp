// Inverse geolocation over terrain: the point's height from a DEM, and the
// line of sight of the answer searched against the ground for what hides it.
//
// The points go in chunks of kChunk through nav_swath_inverse, their heights
// read first from the DEM (geoid included) into a buffer on the stack.  For
// each point found, the line of sight of its answer is rebuilt as the
// terrain routines take it (the state and attitude at the fractional line
// and the view at the fractional sample, rounded to float once for
// nav_gd_orient) and searched with nav_terrain_geonav, through the public
// terrain API: when the first ground it meets lies nearer the spacecraft
// than the point by more than kOcclusionMargin, something stands in front of
// the point and it is hidden.  The margin covers the float geometry of that
// search (a metre or so) and the refinement of its crossing, and is far
// below the size of any real occluder seen from orbit.
#include <algorithm>
#include <cmath>

#include "constants.h"
#include "geonav.h"
#include "navigation/swath_model.h"

namespace {

using geonav::kKilometresPerMetre;
using geonav::kRadiansPerDegree;

// Points per call of nav_swath_inverse (the heights' buffer).
constexpr int kChunk = 256;
// How much nearer the spacecraft than the point the first ground on the line
// of sight must lie for the point to count as hidden, km.
constexpr double kOcclusionMargin = 0.05;

double distance(const double a[3], const double b[3])
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Whether the ground of `dem` hides the point at lon, lat, height (degrees,
// metres) from the line of sight at line, sample.
bool hidden_by_terrain(const geonav_dem *dem, const geonav_swath &swath, double line, double sample,
                       double lon, double lat, double height, geonav::SwathCache *cache)
{
    const geonav::Fraction l = geonav::fraction_of(line, swath.lines);
    const geonav::Fraction s = geonav::fraction_of(sample, swath.samples);
    geonav::SwathFrame frame;
    geonav::swath_frame(swath, l.index, l.f, cache, &frame);
    float pos[3], vel[3], angles[3] = {0.0f, 0.0f, 0.0f}, view[3];
    for (int c = 0; c < 3; ++c) {
        pos[c] = static_cast<float>(frame.pos[c]);
        vel[c] = static_cast<float>(frame.vel[c]);
        if (swath.angles != nullptr) {
            const double first = static_cast<double>(swath.angles[l.index][c]);
            angles[c] = static_cast<float>(
                first + l.f * (static_cast<double>(swath.angles[l.index + 1][c]) - first));
        }
    }
    double u[3];
    geonav::swath_view(swath, s.index, s.f, u);
    for (int c = 0; c < 3; ++c) view[c] = static_cast<float>(u[c]);

    float rows[3][3];
    float *const orient[3] = {rows[0], rows[1], rows[2]};
    float coef[10];
    nav_gd_orient(pos, vel, angles, orient, coef);
    const float sun[3] = {1.0f, 0.0f, 0.0f};
    float t_lon, t_lat, t_height, angles_out[4];
    const int status =
        nav_terrain_geonav(dem, sun, pos, view, coef, orient, &t_lon, &t_lat, &t_height,
                           &angles_out[0], &angles_out[1], &angles_out[2], &angles_out[3]);
    if (status != GEONAV_TERRAIN_GROUND && status != GEONAV_TERRAIN_OCCLUDED) {
        return false;
    }
    double ground[3], point[3], up[3];
    geonav::earth_fixed_point(static_cast<double>(t_lon) * kRadiansPerDegree,
                              static_cast<double>(t_lat) * kRadiansPerDegree,
                              static_cast<double>(t_height) * kKilometresPerMetre, ground, up);
    geonav::earth_fixed_point(lon * kRadiansPerDegree, lat * kRadiansPerDegree,
                              height * kKilometresPerMetre, point, up);
    return distance(frame.pos, ground) < distance(frame.pos, point) - kOcclusionMargin;
}

}  // namespace

// Inverse geolocation over a DEM (the contract is in geonav.h).
int nav_swath_inverse_terrain(const geonav_dem *dem, const geonav_swath *swath, const double lon[],
                              const double lat[], int n, double line[], double sample[],
                              double height[], int status[])
{
    if (dem == nullptr || dem->prepared == 0) {
        return GEONAV_TERRAIN_EDEM;
    }
    if (swath == nullptr || swath->prepared == nullptr) {
        return GEONAV_SWATH_EPREPARED;
    }
    geonav::SwathCache cache;
    for (int first = 0; first < n; first += kChunk) {
        const int count = std::min(kChunk, n - first);
        double chunk_height[kChunk];
        for (int k = 0; k < count; ++k) {
            double h;
            chunk_height[k] = nav_dem_height(dem, lon[first + k], lat[first + k], &h) ? h : 0.0;
            height[first + k] = chunk_height[k];
        }
        nav_swath_inverse(swath, lon + first, lat + first, chunk_height, count, line + first,
                          sample + first, status + first);
        for (int k = first; k < first + count; ++k) {
            if (status[k] == GEONAV_INVERSE_FOUND &&
                hidden_by_terrain(dem, *swath, line[k], sample[k], lon[k], lat[k], height[k],
                                  &cache)) {
                status[k] = GEONAV_INVERSE_HIDDEN;
            }
        }
    }
    return 0;
}
