// The table of the outputs that a terrain-corrected geolocation adds to the
// six of kLocationOutputs: the height of the terrain point and the status of
// the search.  See outputs.h.
//
// The height's valid range covers the deepest sea floor and the highest
// summit with room for a geoid undulation; its fill value lies outside it.
// The status takes the GEONAV_TERRAIN_* values of the library.
#include "geonav.h"
#include "geonav_frontend/outputs.h"

namespace geonav_frontend {

namespace {

constexpr double kHeightFill = -99999.0;
constexpr double kStatusFill = -1.0;  // never stored: a status is given everywhere

}  // namespace

// clang-format off
const std::array<OutputVariable, kTerrainOutputCount> kTerrainOutputs = {{
    {"height", "height", "height_above_reference_ellipsoid",
     "height of the terrain point above the ellipsoid", "m",
     -12000.0, 10000.0, kHeightFill, "float32", false},
    {"status", "status", "status_flag",
     "what the search for the terrain point found", "1",
     GEONAV_TERRAIN_GROUND, GEONAV_TERRAIN_MISS, kStatusFill, "int8", false},
}};

const std::array<StatusFlag, 5> kTerrainStatusFlags = {{
    {GEONAV_TERRAIN_GROUND, "ground"},
    {GEONAV_TERRAIN_NO_DATA, "no_data"},
    {GEONAV_TERRAIN_OCCLUDED, "occluded"},
    {GEONAV_TERRAIN_LIMITS, "limits_reached"},
    {GEONAV_TERRAIN_MISS, "miss"},
}};
// clang-format on

}  // namespace geonav_frontend
