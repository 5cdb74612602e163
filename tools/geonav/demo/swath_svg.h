// The picture of the demo swath: an SVG map on a longitude-latitude graticule.
#ifndef GEONAV_TOOLS_SWATH_SVG_H
#define GEONAV_TOOLS_SWATH_SVG_H

#include <cstddef>
#include <string>
#include <vector>

namespace geonav_cli {

// A subsampled grid of geolocated samples (rows along track, columns across) and the nadir
// track, with the texts of the picture.
struct SwathPicture {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<float> lon;           // degrees east, rows x columns, row by row
    std::vector<float> lat;           // degrees north, same layout
    std::vector<float> solar_zenith;  // degrees, same layout
    std::vector<float> track_lon;     // nadir track, degrees east
    std::vector<float> track_lat;     // nadir track, degrees north
    double node_lon = 0.0;            // descending node, marked on the equator
    std::string title;
    std::string subtitle;
};

// The SVG document: an equirectangular map with a graticule labelled every 30 degrees, the swath
// as quadrilaterals between neighbouring grid points coloured by solar zenith angle, the nadir
// track, and a colour bar.  A quadrilateral with a NaN corner or one that straddles the
// antimeridian is left out.
std::string swath_svg(const SwathPicture &picture);

// The colour ramp of the picture: t = 0 dark purple through blue-green to t = 1 yellow, as
// "#rrggbb"; t is clamped to [0, 1].
std::string ramp_colour(double t);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_SWATH_SVG_H
