// The Sun of an instant, and azimuths turned to 0..360, for the front ends.
#ifndef GEONAV_FRONTEND_SUN_H
#define GEONAV_FRONTEND_SUN_H

namespace geonav_frontend {

// Earth-fixed unit vector toward the Sun (sun) and the Earth-Sun distance
// (AU) at UT `seconds` of day `day` of `year`: l_sun_r from an empty
// nutation cache, so that the answer depends on the instant alone (the
// library's shared cache keeps the nutation of whichever instant of the day
// came first).
void sun_at(int year, int day, double seconds, float sun[3], float &distance);

// An azimuth in -180..180 (clockwise from north) turned to 0..360: 360 is
// added to a negative value, exactly, in double; 0, positive values and NaN
// are kept.
double compass_azimuth(float azimuth);

}  // namespace geonav_frontend

#endif
