// Terrain-corrected geolocation of a scan line with its misses masked.  See
// terrain.h.
#include <algorithm>
#include <limits>

#include "geonav_frontend/terrain.h"

namespace geonav_frontend {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

void locate_terrain_samples(const geonav_dem &dem, const LineFrame &frame, const float sun[3],
                            const float (*view)[3], int n, const TerrainOut &out,
                            Azimuths azimuths)
{
    // nav_terrain_geonav takes the matrix by non-const row pointers; it reads it only.
    float orient[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) orient[i][j] = frame.orient[i][j];
    }
    float *const rows[3] = {orient[0], orient[1], orient[2]};
    const LocationOut &o = out.location;
    for (int k = 0; k < n; ++k) {
        const int status = nav_terrain_geonav(
            &dem, sun, frame.pos, view[k], frame.coef, rows, &o[kLongitude][k], &o[kLatitude][k],
            &out.height[k], &o[kSolarZenith][k], &o[kSolarAzimuth][k], &o[kSensorZenith][k],
            &o[kSensorAzimuth][k]);
        out.status[k] = static_cast<std::int8_t>(status);
        if (status == GEONAV_TERRAIN_MISS) {
            for (float *values : o) values[k] = kNaN;
            out.height[k] = kNaN;
        } else if (azimuths == Azimuths::kCompass) {
            turn_azimuths(o, k);
        }
    }
}

void locate_terrain_line(const geonav_dem &dem, const float sun[3], const float pos[3],
                         const float vel[3], const float angles[3], const float (*view)[3], int n,
                         const TerrainOut &out, Azimuths azimuths)
{
    // nav_terrain_line on pieces of the line (a sample's bits do not depend
    // on how the line is split), for the source's reader it sets up once per
    // call; the statuses pass through a buffer of the piece's size.
    constexpr int kPiece = 512;
    int status[kPiece];
    const LocationOut &o = out.location;
    for (int first = 0; first < n; first += kPiece) {
        const int count = std::min(kPiece, n - first);
        if (nav_terrain_line(&dem, sun, pos, vel, angles, view + first, count,
                             &o[kLongitude][first], &o[kLatitude][first], &out.height[first],
                             &o[kSolarZenith][first], &o[kSolarAzimuth][first],
                             &o[kSensorZenith][first], &o[kSensorAzimuth][first], status) != 0) {
            // A source that is not prepared: the per-sample call says so for each.
            locate_terrain_samples(dem, orient_line(pos, vel, angles), sun, view + first, count,
                                   terrain_out_from(out, static_cast<std::size_t>(first)),
                                   azimuths);
            continue;
        }
        for (int j = 0; j < count; ++j) {
            const int k = first + j;
            out.status[k] = static_cast<std::int8_t>(status[j]);
            if (status[j] == GEONAV_TERRAIN_MISS) {
                for (float *values : o) values[k] = kNaN;
                out.height[k] = kNaN;
            } else if (azimuths == Azimuths::kCompass) {
                turn_azimuths(o, k);
            }
        }
    }
}

TerrainOut terrain_out_from(const TerrainOut &out, std::size_t first)
{
    TerrainOut part{};
    for (std::size_t v = 0; v < part.location.size(); ++v) {
        part.location[v] = out.location[v] + first;
    }
    part.height = out.height + first;
    part.status = out.status + first;
    return part;
}

}  // namespace geonav_frontend
