// The Sun of an instant, and azimuths turned to 0..360, for the front ends.
#ifndef GEONAV_FRONTEND_SUN_H
#define GEONAV_FRONTEND_SUN_H

#include "geonav_constants.h"

namespace geonav_frontend {

// Earth-fixed unit vector toward the Sun (sun) and the Earth-Sun distance
// (AU) at UT `seconds` of day `day` of `year`: l_sun_r from an empty
// nutation cache, so that the answer depends on the instant alone (the
// library's shared cache keeps the nutation of whichever instant of the day
// came first).
void sun_at(int year, int day, double seconds, float sun[3], float &distance);

// The azimuth turn of every front end: an azimuth of the library's routines
// (-180..180, clockwise from north) turned to 0 <= azimuth < 360.  360 is
// added to a negative value, exactly; 0, positive values and NaN are kept.
// A sum that comes to 360 (a negative azimuth too small to show beside a
// full turn) is 0, the same direction inside the range.
//
// compass_azimuth gives the sum in double (the tool prints it so); the
// stored_azimuth pair gives it rounded once to the output's own type, as the
// Python package's float32 and float64 outputs hold it (for a float the
// double sum rounded to float is the float sum of the exact values), and
// turns an azimuth of 360 itself, whatever routine gave it, to 0.
//
// The stored pair is inline and free of branches, so that the loops over a
// line's samples that call it run on vectors.  NaN and -0 pass as they are.
double compass_azimuth(float azimuth);

inline float stored_azimuth(float azimuth)
{
    constexpr float kTurn = static_cast<float>(geonav::kFullTurnDegrees);
    const float sum = azimuth + kTurn;
    const float turned = azimuth < 0.0f ? sum : azimuth;
    return turned == kTurn ? 0.0f : turned;
}

inline double stored_azimuth(double azimuth)
{
    constexpr double kTurn = geonav::kFullTurnDegrees;
    const double sum = azimuth + kTurn;
    const double turned = azimuth < 0.0 ? sum : azimuth;
    return turned == kTurn ? 0.0 : turned;
}

}  // namespace geonav_frontend

#endif
