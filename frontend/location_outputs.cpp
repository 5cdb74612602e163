// The table of the outputs of a geolocation.  See outputs.h.
//
// The valid ranges are those of the values as the front ends give them:
// longitudes -180..180, azimuths 0..360 clockwise from north (nav_get_geonav's
// -180..180 with 360 added to a negative value, compass_azimuth), zeniths
// 0..180.
#include "geonav_frontend/outputs.h"

namespace geonav_frontend {

namespace {

constexpr double kFill = -999.0;

}  // namespace

// clang-format off
const std::array<OutputVariable, kOutputCount> kLocationOutputs = {{
    {"longitude", "lon", "longitude", "geodetic longitude of the sample", "degrees_east",
     -180.0, 180.0, kFill, "float32", false},
    {"latitude", "lat", "latitude", "geodetic latitude of the sample", "degrees_north",
     -90.0, 90.0, kFill, "float32", false},
    {"solar_zenith", "solar_zenith", "solar_zenith_angle", "solar zenith angle at the sample",
     "degrees", 0.0, 180.0, kFill, "float32", false},
    {"solar_azimuth", "solar_azimuth", "solar_azimuth_angle",
     "solar azimuth angle at the sample, clockwise from north", "degrees",
     0.0, 360.0, kFill, "float32", true},
    {"sensor_zenith", "sensor_zenith", "sensor_zenith_angle", "sensor zenith angle at the sample",
     "degrees", 0.0, 180.0, kFill, "float32", false},
    {"sensor_azimuth", "sensor_azimuth", "sensor_azimuth_angle",
     "sensor azimuth angle at the sample, clockwise from north", "degrees",
     0.0, 360.0, kFill, "float32", true},
}};
// clang-format on

}  // namespace geonav_frontend
