// Geolocation of scan lines for the front ends, with the views that miss
// the Earth masked.
//
// nav_get_geonav takes the nearer root of the line of sight's quadratic
// unchecked, so a sample that looks past the Earth, or whose crossings both
// lie behind the spacecraft, comes back as a point on the ground that the
// sensor cannot see.  Here such a sample is NaN in every output, tested with
// nav_view_meets_earth on the coefficients of the line's one nav_gd_orient.
// Every other value has the bits of nav_get_geonav (and so of
// nav_geolocate_line).
#ifndef GEONAV_FRONTEND_LOCATE_H
#define GEONAV_FRONTEND_LOCATE_H

#include "geonav_frontend/outputs.h"

namespace geonav_frontend {

// How a geolocation writes its azimuths: as the library gives them
// (-180..180, for a front end that turns them itself when it prints them),
// or turned to 0 <= azimuth < 360 (stored_azimuth) as they are stored.
enum class Azimuths { kSigned, kCompass };

// Turns the azimuths (the outputs the table marks) of sample k of `out` to
// 0 <= azimuth < 360, rounded to float once (stored_azimuth).
void turn_azimuths(const LocationOut &out, int k);

// The orientation of one scan line: the spacecraft position (km,
// Earth-fixed), the matrix of nav_gd_orient (row i is sensor axis i in
// Earth-fixed components) and its ten ellipsoid coefficients.
struct LineFrame {
    float pos[3];
    float orient[3][3];
    float coef[10];
};

// The frame of a state: position (km) and velocity (km/s), Earth-fixed, and
// attitude angles (degrees about x, y, z); one nav_gd_orient.
LineFrame orient_line(const float pos[3], const float vel[3], const float angles[3]);

// Geolocates n samples of a line: view[k] (sensor frame, any non-zero
// length) against the Earth-fixed Sun direction `sun`.  Writes output v of
// sample k to out[v][k] (degrees, as nav_get_geonav gives them); a sample
// whose line of sight does not meet the Earth in front of the spacecraft is
// NaN in all of them.  The azimuths as `azimuths` says.
void locate_samples(const LineFrame &frame, const float sun[3], const float (*view)[3], int n,
                    const LocationOut &out, Azimuths azimuths = Azimuths::kSigned);

// A whole line: orient_line, then locate_samples; a position inside the
// ellipsoid (nav_inside_earth) gives NaN for every sample.
void locate_line(const float sun[3], const float pos[3], const float vel[3], const float angles[3],
                 const float (*view)[3], int n, const LocationOut &out,
                 Azimuths azimuths = Azimuths::kSigned);

}  // namespace geonav_frontend

#endif
