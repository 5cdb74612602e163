// Internal: the steps of get_zenaz before and after its frame product,
// shared with get_zenaz_points.
#ifndef GEONAV_NAVIGATION_VIEWING_ANGLES_H
#define GEONAV_NAVIGATION_VIEWING_ANGLES_H

namespace geonav {

// The local frame of get_zenaz at a ground point (east, north and up in
// float) and the spacecraft position minus the ground point (km, double).
void viewing_frame(const float pos[3], float lon, float lat, float east[3], float north[3],
                   float up[3], double diff[3]);

// The zenith and azimuth of get_zenaz from the east, north and up
// components of that difference; zenith is stored first.
void viewing_angles(const double local[3], float *zenith, float *azimuth);

}  // namespace geonav

#endif
