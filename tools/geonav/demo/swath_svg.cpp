// The picture of the demo swath.  See swath_svg.h.
//
// The map is equirectangular with one scale for longitude and latitude, cropped to the
// swath's extent plus a margin and fitted into a fixed plot area.  Longitudes are unwrapped
// around the descending node (taken within 180 degrees of it) before anything is measured or
// drawn; the graticule labels wrap them back into -180..180.
#include "swath_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "geonav_constants.h"

namespace geonav_cli {

namespace {

using geonav::kDegreesPerRadian;
using geonav::kRadiansPerDegree;

// Page layout, in SVG user units (pixels).  The map fills at most the plot area; the colour
// bar and the legend stand to its right.
constexpr double kMapLeft = 70.0;
constexpr double kMapTop = 80.0;
constexpr double kPlotWidth = 760.0;
constexpr double kPlotHeight = 640.0;
constexpr double kSideWidth = 300.0;  // colour bar and legend
constexpr double kBottomSpace = 70.0;
// The margin is added on all four sides. It also keeps both spans in frame_of above zero when
// every point coincides, so the scale never divides by zero.
constexpr double kMarginDegrees = 5.0;
constexpr double kBarWidth = 20.0;
constexpr double kBarHeight = 360.0;
// This takes effect when the map is narrower than 590 pixels, because the page otherwise needs 70
// + map width + 40 + 300.
constexpr double kMinimumWidth = 1000.0;  // room for the title
constexpr double kLegendHeight = 220.0;   // the legend and the note under the map

// Anchor colours of the ramp, evenly spaced from t = 0 to t = 1 (a perceptually even
// purple-blue-green-yellow ramp).
// clang-format off
constexpr unsigned char kRamp[][3] = {
    {68, 1, 84},    {71, 45, 123},  {59, 82, 139},   {44, 114, 142}, {33, 145, 140},
    {40, 174, 128}, {94, 201, 98},  {173, 220, 48},  {253, 231, 37},
};
// clang-format on
constexpr int kRampStops = sizeof kRamp / sizeof kRamp[0];

// The attribute lets GCC and Clang check the arguments against the format string; 2 and 3 are the
// positions of the format and of the first variadic argument. It sits on a separate declaration
// because GCC does not accept it in this place on a definition.
void append(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string &out, const char *format, ...)
{
    // Short pieces are formatted on the stack. vsnprintf returns the length the full text needs
    // even when it had to cut it, so n tells whether the buffer was enough.
    char buffer[256];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up `args`, so a second pass over the same arguments needs its own
    // copy, taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(n));
    } else if (n > 0) {
        // The text did not fit, as can happen with a long title, so it is formatted again at its
        // exact size. The extra byte is for the terminating null, which the append below leaves
        // out. A negative n, a formatting error, adds nothing.
        std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(&long_text[0], long_text.size(), format, again);
        out.append(long_text, 0, static_cast<std::size_t>(n));
    }
    va_end(again);
    va_end(args);
}

// Text with the five XML special characters escaped.
std::string escaped(const std::string &text)
{
    // Each input character is looked at once and the output is never rescanned, so the ampersands
    // of the entities are not escaped again: a<b&c becomes a&lt;b&amp;c. The bytes of multi-byte
    // UTF-8 characters match no case and pass unchanged.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A longitude within 180 degrees of `centre`.
double unwrapped(double lon, double centre)
{
    // fmod keeps the sign of its first argument and stays within 360 either way, so one shift is
    // enough. With centre 170 and lon -175, d is -345, then 15, and the result is 185. A NaN fails
    // both comparisons and comes out as NaN, which the callers test for after the call.
    double d = std::fmod(lon - centre, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return centre + d;
}

std::string longitude_label(int lon)
{
    // The remainder of a negative number is negative in C++, hence the second + 360 and % 360. An
    // unwrapped 185 becomes -175 and is labelled 175 W; -190 becomes 170 and is labelled 170 E.
    lon = ((lon + 180) % 360 + 360) % 360 - 180;  // into -180..179
    // 0 and 180 belong to neither hemisphere and get no letter. 180 arrives here as -180.
    if (lon == 0 || lon == -180) return std::to_string(std::abs(lon)) + "\u00b0";
    return std::to_string(std::abs(lon)) + (lon < 0 ? "\u00b0W" : "\u00b0E");
}

std::string latitude_label(int lat)
{
    // No wrapping is needed as for longitudes, because frame_of keeps the frame within -90..90.
    if (lat == 0) return "0\u00b0";
    return std::to_string(std::abs(lat)) + (lat < 0 ? "\u00b0S" : "\u00b0N");
}

// The map frame: the longitudes and latitudes it shows and where they land on the page.
struct Frame {
    // `scale` serves both axes, so a degree has the same length across and down. Longitudes must
    // go through `unwrapped` with the node as centre before they are given to x(), or they may
    // land a full turn away from the map.
    double west, east, south, north;  // degrees; west and east unwrapped around the node
    double scale;                     // pixels per degree
    double x(double lon) const { return kMapLeft + (lon - west) * scale; }
    // SVG y grows downwards, so the northern edge maps to kMapTop and latitudes are subtracted
    // from it.
    double y(double lat) const { return kMapTop + (north - lat) * scale; }
    double width() const { return (east - west) * scale; }
    double height() const { return (north - south) * scale; }
};

// The swath's extent plus the margin, or the whole globe when nothing is finite.
Frame frame_of(const SwathPicture &picture)
{
    // The limits start inside out, so the first usable point sets all four. If no point is taken,
    // west stays above east, and the test below picks the whole globe.
    double west = INFINITY, east = -INFINITY, south = INFINITY, north = -INFINITY;
    auto take = [&](double lon, double lat) {
        if (std::isnan(lon) || std::isnan(lat)) return;
        // Unwrapping has to come before the minimum and maximum. With the node at 180, longitudes
        // 179 and -179 become 179 and 181, which are 2 degrees apart instead of 358.
        lon = unwrapped(lon, picture.node_lon);
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, lat);
        north = std::max(north, lat);
    };
    for (std::size_t k = 0; k < picture.lon.size(); ++k) take(picture.lon[k], picture.lat[k]);
    // The track counts as well as the grid: run_demo stores a track point for each scan line but
    // grid points only for the lines it picks.
    for (std::size_t k = 0; k < picture.track_lon.size(); ++k) {
        take(picture.track_lon[k], picture.track_lat[k]);
    }
    Frame frame{};
    if (!(west <= east)) {
        frame.west = picture.node_lon - 180.0;
        frame.east = picture.node_lon + 180.0;
        frame.south = -90.0;
        frame.north = 90.0;
    } else {
        // Longitudes may run past the node's 180 degrees on either side, up to 370 degrees in all
        // with the margins, and the labels wrap them. Latitudes stop at the poles.
        frame.west = west - kMarginDegrees;
        frame.east = east + kMarginDegrees;
        frame.south = std::max(-90.0, south - kMarginDegrees);
        frame.north = std::min(90.0, north + kMarginDegrees);
    }
    // The tighter of the two fits wins, so the map fills one side of the plot area and may fall
    // short on the other. A span of 100 by 100 degrees gives min(7.6, 6.4) = 6.4 pixels per
    // degree, a map of 640 by 640.
    frame.scale =
        std::min(kPlotWidth / (frame.east - frame.west), kPlotHeight / (frame.north - frame.south));
    return frame;
}

// Graticule spacing: at most about eleven lines across the larger span.
int graticule_step(const Frame &frame)
{
    const double span = std::max(frame.east - frame.west, frame.north - frame.south);
    // The first spacing that passes is the finest one allowed. A span of 60 degrees gives 12
    // intervals at 5 degrees, too many, and 6 at 10 degrees, so 10 is chosen. Spans above 330
    // degrees fall through to 45.
    for (int step : {5, 10, 15, 30}) {
        if (span / step <= 11.0) return step;
    }
    return 45;
}

void append_graticule(std::string &out, const Frame &frame)
{
    const int step = graticule_step(frame);
    // Rounding up gives the first multiple of the step inside the frame: west -12.3 with step 10
    // starts at -10. Lines and labels both start here, so they match, and neither needs clipping.
    const int first_lon = static_cast<int>(std::ceil(frame.west / step)) * step;
    const int first_lat = static_cast<int>(std::ceil(frame.south / step)) * step;
    out += "<g stroke=\"#b8c2cc\" stroke-width=\"0.8\" fill=\"none\">\n";
    for (int lon = first_lon; lon <= frame.east; lon += step) {
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", frame.x(lon),
               frame.y(frame.north), frame.x(lon), frame.y(frame.south));
    }
    for (int lat = first_lat; lat <= frame.north; lat += step) {
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"%s/>\n",
               frame.x(frame.west), frame.y(lat), frame.x(frame.east), frame.y(lat),
               lat == 0 ? " stroke=\"#8a96a3\" stroke-width=\"1.2\"" : "");
    }
    out += "</g>\n";
    // The labels have a group of their own, since inside the group of lines they would inherit its
    // stroke and be drawn with outlines.
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
    for (int lon = first_lon; lon <= frame.east; lon += step) {
        append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", frame.x(lon),
               frame.y(frame.south) + 18.0, longitude_label(lon).c_str());
    }
    for (int lat = first_lat; lat <= frame.north; lat += step) {
        append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
               frame.x(frame.west) - 8.0, frame.y(lat) + 4.0, latitude_label(lat).c_str());
    }
    out += "</g>\n";
}

// The terminator sampled every half degree of longitude across the frame.
void terminator_points(const SwathPicture &picture, const Frame &frame, std::vector<double> &lons,
                       std::vector<double> &lats)
{
    const double step = 0.5;
    // The count is rounded up and the last point is pulled back to the eastern edge, so the curve
    // spans the whole frame. A width of 10.3 degrees gives count 21 and 22 points, the last at
    // 10.3 rather than 10.5.
    const int count = static_cast<int>(std::ceil((frame.east - frame.west) / step));
    for (int k = 0; k <= count; ++k) {
        const double lon = std::min(frame.west + k * step, frame.east);
        lons.push_back(lon);
        lats.push_back(terminator_latitude(lon, picture.subsolar_lon, picture.subsolar_lat));
    }
}

// The night side, shaded; drawn under the swath.
void append_night(std::string &out, const SwathPicture &picture, const Frame &frame)
{
    // The shape follows the terminator from west to east, then closes along the pole on the night
    // side. With the Sun exactly on the equator the curve sits at -90 on the day side and +90 on
    // the night side, so filling southwards still shades just the night half.
    std::vector<double> lons, lats;
    terminator_points(picture, frame, lons, lats);
    // The night lies south of the curve while the Sun is north of the equator or on it.
    const double night_edge = picture.subsolar_lat >= 0.0 ? -90.0 : 90.0;
    // A path, not a polygon: the swath's cells are the picture's only polygons.
    out += "<g clip-path=\"url(#map)\">\n<path id=\"night\" fill=\"#1f2a44\" "
           "fill-opacity=\"0.16\" stroke=\"none\" d=\"";
    for (std::size_t k = 0; k < lons.size(); ++k) {
        append(out, k == 0 ? "M%.1f,%.1f" : " L%.1f,%.1f", frame.x(lons[k]), frame.y(lats[k]));
    }
    // The night edge is a pole and may lie outside the frame; the clip path cuts the shape off at
    // the map's border.
    append(out, " L%.1f,%.1f L%.1f,%.1f Z\"/>\n", frame.x(lons.back()), frame.y(night_edge),
           frame.x(lons.front()), frame.y(night_edge));
    out += "</g>\n";
}

// zenith_scale keeps high above low by a whole number of ticks. ramp_position and the colour bar
// divide by that difference and rely on it.
struct ZenithScale {
    double low;
    double high;
    double tick;
};

// The colour scale: the data's range widened to whole tens, ticks every 10, 20 or 30 degrees,
// and the top widened further to a whole tick.
ZenithScale zenith_scale(const std::vector<float> &zenith)
{
    double low = INFINITY, high = -INFINITY;
    for (float z : zenith) {
        if (std::isnan(z)) continue;
        low = std::min(low, static_cast<double>(z));
        high = std::max(high, static_cast<double>(z));
    }
    if (!(low <= high)) return ZenithScale{0.0, 180.0, 30.0};
    low = std::floor(low / 10.0) * 10.0;
    high = std::ceil(high / 10.0) * 10.0;
    // This happens when all values equal the same multiple of ten: 40 alone gives 40..50 instead
    // of an empty range.
    if (high <= low) high = low + 10.0;
    const double span = high - low;
    // For example, zeniths 18 to 95 widen to 10..100, a span of 90 with ticks of 20. That is 4.5
    // ticks, so the top moves up to 110.
    const double tick = span <= 60.0 ? 10.0 : (span <= 120.0 ? 20.0 : 30.0);
    return ZenithScale{low, low + std::ceil(span / tick) * tick, tick};  // labels at both ends
}

// Position on the ramp of a zenith angle: the high Sun (small zenith) is bright.
double ramp_position(const ZenithScale &scale, double zenith)
{
    // The lowest zenith gives 1 and the highest 0. On a scale of 20..80 an angle of 35 gives 45 /
    // 60 = 0.75.
    return (scale.high - zenith) / (scale.high - scale.low);
}

void append_swath(std::string &out, const SwathPicture &picture, const Frame &frame,
                  const ZenithScale &scale)
{
    out += "<g clip-path=\"url(#map)\" stroke-width=\"0.6\" stroke-linejoin=\"round\">\n";
    const std::size_t columns = picture.columns;
    // Cells lie between neighbouring rows and columns, so there is one fewer each way. Writing r +
    // 1 < rows rather than r < rows - 1 matters because the counts are unsigned: rows - 1 would
    // wrap round to a huge number for an empty picture.
    for (std::size_t r = 0; r + 1 < picture.rows; ++r) {
        for (std::size_t c = 0; c + 1 < columns; ++c) {
            // The corners go round the cell, so the polygon does not cross itself. With 5 columns,
            // cell r = 1, c = 2 uses the points 7, 8, 13, 12.
            const std::size_t corner[4] = {r * columns + c, r * columns + c + 1,
                                           (r + 1) * columns + c + 1, (r + 1) * columns + c};
            double lon[4], lon_min = INFINITY, lon_max = -INFINITY, zenith_sum = 0.0;
            bool usable = true;
            for (int k = 0; k < 4; ++k) {
                const double lat = picture.lat[corner[k]], z = picture.solar_zenith[corner[k]];
                lon[k] = unwrapped(picture.lon[corner[k]], picture.node_lon);
                if (std::isnan(lon[k]) || std::isnan(lat) || std::isnan(z)) usable = false;
                lon_min = std::min(lon_min, lon[k]);
                lon_max = std::max(lon_max, lon[k]);
                zenith_sum += z;
            }
            // A cell with a NaN corner is left out. So is one that straddles the cut opposite the
            // node: with the node at 0, corners at 179 and -179 would stretch it across the whole
            // map.
            if (!usable || lon_max - lon_min > 180.0) continue;
            const std::string colour = ramp_colour(ramp_position(scale, zenith_sum / 4.0));
            out += "<polygon points=\"";
            for (int k = 0; k < 4; ++k) {
                append(out, k == 0 ? "%.1f,%.1f" : " %.1f,%.1f", frame.x(lon[k]),
                       frame.y(picture.lat[corner[k]]));
            }
            // The outline has the colour of the fill and covers the hairline gaps that renderers
            // tend to leave between adjoining polygons.
            append(out, "\" fill=\"%s\" stroke=\"%s\"/>\n", colour.c_str(), colour.c_str());
        }
    }
    out += "</g>\n";
}

// The terminator, dashed; drawn over the swath, where it follows the solar zenith of 90.
void append_terminator(std::string &out, const SwathPicture &picture, const Frame &frame)
{
    // These are the same points that append_night uses, so the dashed line falls on the edge of
    // the shading.
    std::vector<double> lons, lats;
    terminator_points(picture, frame, lons, lats);
    out += "<g clip-path=\"url(#map)\">\n";
    out += "<polyline id=\"terminator\" fill=\"none\" stroke=\"#1f2a44\" stroke-width=\"1.4\" "
           "stroke-dasharray=\"8,4\" points=\"";
    for (std::size_t k = 0; k < lons.size(); ++k) {
        append(out, k == 0 ? "%.1f,%.1f" : " %.1f,%.1f", frame.x(lons[k]), frame.y(lats[k]));
    }
    out += "\"/>\n</g>\n";
}

// A polyline through the points, broken where a point is NaN or the line would jump more
// than 180 degrees of longitude.
void append_polyline(std::string &out, const SwathPicture &picture, const Frame &frame,
                     const std::vector<double> &lons, const std::vector<double> &lats,
                     const char *attributes)
{
    bool open = false;
    double previous = NAN;
    for (std::size_t i = 0; i < lons.size(); ++i) {
        const double lon = unwrapped(lons[i], picture.node_lon), lat = lats[i];
        const bool missing = std::isnan(lon) || std::isnan(lat);
        // Both cases end the current polyline. A missing point is then skipped, while a point
        // after a jump starts the next polyline, so it is not lost. `previous` is compared only
        // while a polyline is open, so its NaN start value is never used.
        if (missing || (open && std::fabs(lon - previous) > 180.0)) {
            if (open) out += "\"/>\n";
            open = false;
            if (missing) continue;
        }
        if (!open) {
            append(out, "<polyline %s points=\"", attributes);
            open = true;
        } else {
            out += ' ';
        }
        append(out, "%.1f,%.1f", frame.x(lon), frame.y(lat));
        previous = lon;
    }
    if (open) out += "\"/>\n";
}

// The edge of sample 0 (grid column 0), drawn along the whole swath.
void append_sample_zero_edge(std::string &out, const SwathPicture &picture, const Frame &frame)
{
    std::vector<double> lons, lats;
    // Grid rows are stored one after another, so r * columns is the first column of row r.
    // grid_indices starts at 0, which makes that column sample 0.
    for (std::size_t r = 0; r < picture.rows; ++r) {
        lons.push_back(picture.lon[r * picture.columns]);
        lats.push_back(picture.lat[r * picture.columns]);
    }
    out += "<g id=\"sample-0-edge\" clip-path=\"url(#map)\">\n";
    append_polyline(out, picture, frame, lons, lats,
                    "fill=\"none\" stroke=\"#d4380d\" stroke-width=\"3\"");
    // Its label beside the middle of the edge, outside the swath.
    const std::size_t middle = picture.rows / 2 * picture.columns;
    // The last column of the same row shows on which side the swath lies, so that the label can go
    // on the other side. The row count is tested first below, so an empty picture reads no
    // element.
    const std::size_t across = middle + picture.columns - 1;
    if (picture.rows > 0 && !std::isnan(picture.lon[middle]) && !std::isnan(picture.lon[across])) {
        const double lon = unwrapped(picture.lon[middle], picture.node_lon);
        const double other = unwrapped(picture.lon[across], picture.node_lon);
        const bool west_side = lon < other;
        append(out,
               "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"13\" "
               "font-weight=\"bold\" fill=\"#d4380d\" text-anchor=\"%s\">sample 0</text>\n",
               frame.x(lon) + (west_side ? -8.0 : 8.0), frame.y(picture.lat[middle]) + 4.0,
               west_side ? "end" : "start");
    }
    out += "</g>\n";
}

// The nadir track, dashed, with an arrow at its last quarter pointing in the flight
// direction, and the descending node.
void append_track(std::string &out, const SwathPicture &picture, const Frame &frame)
{
    const std::vector<double> lons(picture.track_lon.begin(), picture.track_lon.end());
    const std::vector<double> lats(picture.track_lat.begin(), picture.track_lat.end());
    out += "<g clip-path=\"url(#map)\">\n";
    append_polyline(
        out, picture, frame, lons, lats,
        "fill=\"none\" stroke=\"#1b1b1b\" stroke-width=\"1.2\" stroke-dasharray=\"5,4\"");
    out += "</g>\n";
    // The arrow ends at the track point seven eighths along and starts at the nearest point
    // before it that lies 60 pixels away, so that it follows the track even on a scene of
    // several orbits (and never spans a break of the track).
    const std::size_t n = lons.size();
    if (n >= 2) {
        constexpr double kArrowPixels = 60.0;
        // The tip always has a point before it and lies inside the track: 400 points give index
        // 350, and 2 points give index 1.
        const std::size_t tip = std::max<std::size_t>(1, n * 7 / 8);
        const double x1 = frame.x(unwrapped(lons[tip], picture.node_lon));
        const double y1 = frame.y(lats[tip]);
        double x0 = x1, y0 = y1;
        // The test comes before the decrement, so the unsigned k runs from tip - 1 down to 0
        // without wrapping. On a track too short for 60 pixels the arrow starts at the first
        // point.
        for (std::size_t k = tip; k-- > 0;) {
            const double x = frame.x(unwrapped(lons[k], picture.node_lon));
            const double y = frame.y(lats[k]);
            // The loop stops before x0 and y0 are changed, so the shaft starts at the last point
            // on this side of the gap.
            if (!std::isfinite(x) || !std::isfinite(y) ||
                std::fabs(unwrapped(lons[k], picture.node_lon) -
                          unwrapped(lons[k + 1], picture.node_lon)) > 180.0) {
                break;
            }
            x0 = x;
            y0 = y;
            if (std::hypot(x1 - x0, y1 - y0) >= kArrowPixels) break;
        }
        const double length = std::hypot(x1 - x0, y1 - y0);
        // The length is 0 when no earlier point could be used and NaN when the tip itself is NaN;
        // either way no arrow is drawn.
        if (length > 0.0 && std::isfinite(length)) {
            // (ux, uy) is the unit vector along the flight and (-uy, ux) is square to it. The
            // shaft ends 14 pixels short of the tip, where the head's base reaches 7 pixels to
            // each side. For flight straight down the page the base corners are (x1 - 7, y1 - 14)
            // and (x1 + 7, y1 - 14).
            const double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
            const double head = 14.0, half = 7.0;
            append(out,
                   "<g id=\"flight-direction\" stroke=\"#1b1b1b\" fill=\"#1b1b1b\">\n"
                   "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                   "stroke-width=\"2.5\"/>\n",
                   x0, y0, x1 - ux * head, y1 - uy * head);
            append(out, "<path d=\"M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f Z\"/>\n", x1, y1,
                   x1 - ux * head - uy * half, y1 - uy * head + ux * half,
                   x1 - ux * head + uy * half, y1 - uy * head - ux * half);
            // The closing tag here ends the flight-direction group opened before the shaft, so the
            // three pieces must be written together.
            append(out,
                   "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"12\" "
                   "stroke=\"none\" fill=\"#1b1b1b\">flight</text>\n</g>\n",
                   x0 + 10.0, y0);
        }
    }
    append(out,
           "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#fff\" stroke=\"#1b1b1b\" "
           "stroke-width=\"1.5\"/>\n",
           frame.x(picture.node_lon), frame.y(0.0));
}

void append_colour_bar(std::string &out, const ZenithScale &scale, double left, double top)
{
    out += "<defs><linearGradient id=\"ramp\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
    // The gradient runs from top to bottom while t runs from 1 to 0, so the bright end, the
    // smallest zenith, is at the top. This has to agree with ramp_position and with the labels
    // below, which start at scale.low. One stop per anchor colour lets the viewer interpolate
    // between the same colours as ramp_colour.
    for (int k = 0; k < kRampStops; ++k) {
        const double offset = static_cast<double>(k) / (kRampStops - 1);
        append(out, "<stop offset=\"%.3f\" stop-color=\"%s\"/>\n", offset,
               ramp_colour(1.0 - offset).c_str());
    }
    out += "</linearGradient></defs>\n";
    append(out,
           "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"url(#ramp)\" "
           "stroke=\"#333\" stroke-width=\"0.8\"/>\n",
           left, top, kBarWidth, kBarHeight);
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
    append(out, "<text x=\"%.1f\" y=\"%.1f\">solar zenith (degrees)</text>\n", left, top - 10.0);
    const double per_degree = kBarHeight / (scale.high - scale.low);
    // The range is a whole number of ticks, so both ends get a label. A scale of 20..80 with ticks
    // of 10 has 6 pixels per degree and seven labels 60 pixels apart.
    for (double z = scale.low; z <= scale.high + 1e-9; z += scale.tick) {
        const double y = top + (z - scale.low) * per_degree;
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\"/>\n",
               left + kBarWidth, y, left + kBarWidth + 5.0, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\">%.0f</text>\n", left + kBarWidth + 8.0, y + 4.0,
               z);
    }
    // The mark at 90 is drawn only strictly inside the bar. On a scale of 10..110 it lies 80 * 3.6
    // = 288 pixels below the top. Its word is set further right than the numbers, to clear a tick
    // label at the same height.
    if (scale.low < 90.0 && scale.high > 90.0) {
        const double y = top + (90.0 - scale.low) * per_degree;
        append(out,
               "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#fff\" "
               "stroke-width=\"2\" stroke-dasharray=\"3,2\"/>\n",
               left, y, left + kBarWidth, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">horizon</text>\n",
               left + kBarWidth + 34.0, y + 4.0);
    }
    out += "</g>\n";
}

// The legend: what each mark means and how the swath was subsampled.
void append_legend(std::string &out, const SwathPicture &picture, double left, double top)
{
    char text[256];
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
    // The samples in this legend repeat the colours, widths and dashes written out in
    // append_sample_zero_edge, append_track and append_night. A change of style there must be made
    // here too.
    append(out,
           "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#d4380d\" "
           "stroke-width=\"3\"/>\n",
           left, top, left + 24.0, top);
    append(out, "<text x=\"%.1f\" y=\"%.1f\">edge of sample 0</text>\n", left + 32.0, top + 4.0);
    append(out,
           "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#1b1b1b\" "
           "stroke-width=\"1.2\" stroke-dasharray=\"5,4\"/>\n",
           left, top + 20.0, left + 24.0, top + 20.0);
    append(out, "<text x=\"%.1f\" y=\"%.1f\">nadir track, arrow: flight</text>\n", left + 32.0,
           top + 24.0);
    append(out,
           "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#fff\" stroke=\"#1b1b1b\" "
           "stroke-width=\"1.5\"/>\n",
           left + 12.0, top + 40.0);
    append(out, "<text x=\"%.1f\" y=\"%.1f\">descending node</text>\n", left + 32.0, top + 44.0);
    append(out,
           "<rect x=\"%.1f\" y=\"%.1f\" width=\"24\" height=\"12\" fill=\"#1f2a44\" "
           "fill-opacity=\"0.16\" stroke=\"#1f2a44\" stroke-dasharray=\"8,4\"/>\n",
           left, top + 54.0);
    std::snprintf(text, sizeof text, "night at %s", picture.mean_time.c_str());
    append(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", left + 32.0, top + 64.0,
           escaped(text).c_str());
    append(out, "<text x=\"%.1f\" y=\"%.1f\">(the scene's mean time),</text>\n", left + 32.0,
           top + 80.0);
    append(out, "<text x=\"%.1f\" y=\"%.1f\">dashed: the terminator</text>\n", left + 32.0,
           top + 96.0);
    std::snprintf(text, sizeof text, "Drawn: every %d%s sample of %d", picture.sample_step,
                  picture.sample_step == 1 ? "" : "th", picture.samples);
    append(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", left, top + 126.0,
           escaped(text).c_str());
    std::snprintf(text, sizeof text, "and every %d%s line of %d (and the last", picture.line_step,
                  picture.line_step == 1 ? "" : "th", picture.lines);
    append(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", left, top + 142.0,
           escaped(text).c_str());
    append(out, "<text x=\"%.1f\" y=\"%.1f\">of each); the CSV holds them all.</text>\n", left,
           top + 158.0);
    out += "</g>\n";
}

}  // namespace

std::string ramp_colour(double t)
{
    // The negated test catches NaN, for which t <= 0 would be false.
    if (!(t > 0.0)) t = 0.0;  // also NaN
    if (t > 1.0) t = 1.0;
    const double position = t * (kRampStops - 1);
    // Nine anchors make eight intervals. The cap at 7 keeps t = 1 in the last interval with f = 1,
    // so kRamp[k + 1] stays inside the table. For t = 0.3 the position is 2.4, so k = 2 and f =
    // 0.4, which gives (53, 95, 140) or #355f8c.
    const int k = std::min(static_cast<int>(position), kRampStops - 2);
    const double f = position - k;
    char buffer[8];
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        rgb[i] = static_cast<int>(std::lround(kRamp[k][i] + f * (kRamp[k + 1][i] - kRamp[k][i])));
    }
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return buffer;
}

double terminator_latitude(double lon, double subsolar_lon, double subsolar_lat)
{
    // Solar zenith 90: sin(lat) sin(d) + cos(lat) cos(d) cos(lon - lon_s) = 0, so
    // tan(lat) = -cos(d) cos(lon - lon_s) / sin(d), taken within -90..90.
    const double d = subsolar_lat * kRadiansPerDegree;
    // The longitude may be unwrapped or not, since only its cosine is used.
    const double h = (lon - subsolar_lon) * kRadiansPerDegree;
    const double y = -std::cos(d) * std::cos(h);
    const double x = std::sin(d);
    // Changing the sign of both terms leaves the tangent as it was and makes the second argument
    // non-negative, which holds atan2 to -90..90. With the Sun at latitude 23.4 the curve is at
    // -66.6 on the Sun's meridian and at +66.6 opposite. At latitude 0 the second argument is 0
    // and atan2 still gives a pole where a division would fail.
    return std::atan2(x < 0.0 ? -y : y, std::fabs(x)) * kDegreesPerRadian;
}

std::string swath_svg(const SwathPicture &picture)
{
    const Frame frame = frame_of(picture);
    const ZenithScale scale = zenith_scale(picture.solar_zenith);
    // The side column follows the real width of the map, which is less than kPlotWidth when the
    // height limits the scale.
    const double side_left = kMapLeft + frame.width() + 40.0;
    const double width = std::max(side_left + kSideWidth, kMinimumWidth);
    // The legend starts at 80 + 360 + 60 = 500, so the page is at least 720 high even under a flat
    // map. That leaves room for the legend's last line at 658 and the note at 696.
    const double legend_top = kMapTop + kBarHeight + 60.0;
    const double height =
        std::max(kMapTop + frame.height() + kBottomSpace, legend_top + kLegendHeight);
    std::string out;
    // This is only an estimate to save reallocations; the string still grows if the text is
    // longer.
    out.reserve(picture.rows * picture.columns * 96 + 32768);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\">\n",
           width, height, width, height);
    append(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", width, height);
    // The map layers refer to this clip path by its id, so the id must stay the same here and in
    // their groups.
    append(out,
           "<clipPath id=\"map\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
           "height=\"%.1f\"/></clipPath>\n",
           kMapLeft, kMapTop, frame.width(), frame.height());
    append(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#eef2f6\"/>\n",
           kMapLeft, kMapTop, frame.width(), frame.height());
    // SVG paints in document order, so the order of these calls decides what covers what: the
    // swath hides the shading and the graticule beneath it, and the lines and marks come on top.
    append_night(out, picture, frame);
    append_graticule(out, frame);
    append_swath(out, picture, frame, scale);
    append_terminator(out, picture, frame);
    append_sample_zero_edge(out, picture, frame);
    append_track(out, picture, frame);
    append(out,
           "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
           "stroke=\"#333\" stroke-width=\"1\"/>\n",
           kMapLeft, kMapTop, frame.width(), frame.height());
    append_colour_bar(out, scale, side_left, kMapTop + 20.0);
    append_legend(out, picture, side_left, legend_top);
    out += "<g font-family=\"sans-serif\" fill=\"#222\">\n";
    append(out, "<text x=\"%.1f\" y=\"34\" font-size=\"20\" font-weight=\"bold\">%s</text>\n",
           kMapLeft, escaped(picture.title).c_str());
    append(out, "<text x=\"%.1f\" y=\"58\" font-size=\"13\">%s</text>\n", kMapLeft,
           escaped(picture.subtitle).c_str());
    append(out,
           "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#555\">Equirectangular "
           "map cropped to the swath; colour: mean solar zenith angle of each cell of the "
           "subsampled swath.</text>\n",
           kMapLeft, height - 24.0);
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace geonav_cli
