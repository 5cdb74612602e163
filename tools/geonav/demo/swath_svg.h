// The picture of the demo swath: an SVG map of the swath on a longitude-latitude graticule.
#ifndef GEONAV_TOOLS_DEMO_SWATH_SVG_H
#define GEONAV_TOOLS_DEMO_SWATH_SVG_H

#include <cstddef>
#include <string>
#include <vector>

namespace geonav_cli {

// A subsampled grid of geolocated samples (rows along track in flight order, columns across,
// column 0 being sample 0) and the nadir track, with what the picture states about them.
struct SwathPicture {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<float> lon;           // degrees east, rows x columns, row by row
    std::vector<float> lat;           // degrees north, same layout
    std::vector<float> solar_zenith;  // degrees, same layout
    std::vector<float> track_lon;     // nadir track, degrees east, in flight order
    std::vector<float> track_lat;     // nadir track, degrees north
    double node_lon = 0.0;            // descending node, marked on the equator
    // The Sun at the scene's mean time, for the day-night terminator.
    double subsolar_lon = 0.0;  // degrees east
    double subsolar_lat = 0.0;  // degrees north
    std::string mean_time;      // e.g. "2024-06-21T10:30:00Z"
    // The subsampling: every line_step-th line of `lines` and every sample_step-th sample of
    // `samples` (and the last of each) are drawn.
    int lines = 0;
    int line_step = 1;
    int samples = 0;
    int sample_step = 1;
    std::string title;
    std::string subtitle;
};

// The SVG document: an equirectangular map cropped to the swath with a margin of 5 degrees,
// a graticule labelled every 5, 10, 15 or 30 degrees, the night side shaded and the
// terminator at the mean time drawn, the swath as quadrilaterals between neighbouring grid
// points coloured by solar zenith angle, the edge of sample 0 marked, the nadir track with an
// arrow in the flight direction, a colour bar and a legend stating the subsampling.
// Longitudes are drawn unwrapped around the descending node, so a swath across the
// antimeridian stays whole; a quadrilateral with a NaN corner, or one still spanning more than
// 180 degrees of longitude, is left out.
std::string swath_svg(const SwathPicture &picture);

// The colour ramp of the picture: t = 0 dark purple through blue-green to t = 1 yellow, as
// "#rrggbb"; t is clamped to [0, 1].
std::string ramp_colour(double t);

// Latitude of the day-night terminator (solar zenith 90 degrees) at a longitude, for the Sun
// overhead at (subsolar_lon, subsolar_lat), all in degrees; within -90..90.  The night lies
// south of it when the Sun is north of the equator or on it, north of it otherwise.  With the
// Sun on the equator the value is -90 or 90, flipping on the two meridians 90 degrees from the
// Sun's, so that a curve sampled in longitude follows those meridians.
double terminator_latitude(double lon, double subsolar_lon, double subsolar_lat);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_DEMO_SWATH_SVG_H
