// Geolocation of a scan line with its misses masked, its azimuths as asked.  See locate.h.
#include <limits>

#include "geonav.h"
#include "geonav_frontend/locate.h"
#include "geonav_frontend/sun.h"

namespace geonav_frontend {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Writes NaN to sample k of all six outputs, so a miss never keeps what the caller's arrays held
// before.
void set_missing(const LocationOut &out, int k)
{
    for (float *values : out) values[k] = kNaN;
}

}  // namespace

// Works in place on the columns the table flags as azimuths: -90 becomes 270, while 45 and NaN
// stay. A second call changes nothing, since turned values are no longer negative.
void turn_azimuths(const LocationOut &out, int k)
{
    for (int v = 0; v < kOutputCount; ++v) {
        if (kLocationOutputs[v].azimuth) out[v][k] = stored_azimuth(out[v][k]);
    }
}

LineFrame orient_line(const float pos[3], const float vel[3], const float angles[3])
{
    LineFrame frame{};
    for (int i = 0; i < 3; ++i) frame.pos[i] = pos[i];
    // The row pointers lead into the frame itself, so nav_gd_orient fills its matrix directly.
    float *rows[3] = {frame.orient[0], frame.orient[1], frame.orient[2]};
    nav_gd_orient(pos, vel, angles, rows, frame.coef);
    return frame;
}

void locate_samples(const LineFrame &frame, const float sun[3], const float (*view)[3], int n,
                    const LocationOut &out, Azimuths azimuths)
{
    // nav_get_geonav takes the matrix by non-const row pointers; it reads it only.
    float orient[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) orient[i][j] = frame.orient[i][j];
    }
    float *rows[3] = {orient[0], orient[1], orient[2]};
    for (int k = 0; k < n; ++k) {
        // Tested before the geolocation: a miss skips both nav_get_geonav and the azimuth turn,
        // and the loop goes on with the next sample.
        if (nav_view_meets_earth(frame.coef, view[k]) == 0) {
            set_missing(out, k);
            continue;
        }
        nav_get_geonav(sun, frame.pos, view[k], frame.coef, rows, &out[kLongitude][k],
                       &out[kLatitude][k], &out[kSolarZenith][k], &out[kSolarAzimuth][k],
                       &out[kSensorZenith][k], &out[kSensorAzimuth][k]);
        if (azimuths == Azimuths::kCompass) turn_azimuths(out, k);
    }
}

void locate_line(const float sun[3], const float pos[3], const float vel[3], const float angles[3],
                 const float (*view)[3], int n, const LocationOut &out, Azimuths azimuths)
{
    // From inside the ellipsoid the whole line is missing, and no orientation is computed.
    if (nav_inside_earth(pos) != 0) {
        for (int k = 0; k < n; ++k) set_missing(out, k);
        return;
    }
    // The temporary frame lives until locate_samples returns, and serves all n samples.
    locate_samples(orient_line(pos, vel, angles), sun, view, n, out, azimuths);
}

}  // namespace geonav_frontend
