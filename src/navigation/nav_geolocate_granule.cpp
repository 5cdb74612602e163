// Geolocation of many scan lines in one call.
#include <cstddef>

#include "geonav.h"

// Line i is nav_geolocate_line of sun[i], pos[i], vel[i], angles[i] and the
// views from view[i * samples] on, written to the outputs from index
// i * samples on.  Each line reads only its own inputs and writes only its
// own stretch of the outputs, so a caller that wants several threads gives
// each thread its own block of lines (pointers advanced by the block's first
// line) and gets the same bits as one call over the whole granule.  The
// library itself starts no threads.
void nav_geolocate_granule(const float sun[][3], const float pos[][3], const float vel[][3],
                           const float angles[][3], const float view[][3], int lines, int samples,
                           float lon[], float lat[], float solar_zenith[], float solar_azimuth[],
                           float sensor_zenith[], float sensor_azimuth[])
{
    if (lines <= 0 || samples <= 0) {
        return;
    }
    const std::size_t line_length = static_cast<std::size_t>(samples);
    for (int line = 0; line < lines; ++line) {
        const std::size_t at = static_cast<std::size_t>(line) * line_length;
        nav_geolocate_line(sun[line], pos[line], vel[line], angles[line], view + at, samples,
                           lon + at, lat + at, solar_zenith + at, solar_azimuth + at,
                           sensor_zenith + at, sensor_azimuth + at);
    }
}
