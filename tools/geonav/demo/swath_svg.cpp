// The picture of the demo swath.  See swath_svg.h.
#include "swath_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace geonav_cli {

namespace {

// Page layout, in SVG user units (pixels).
constexpr double kWidth = 1280.0;
constexpr double kHeight = 700.0;
constexpr double kMapLeft = 70.0;
constexpr double kMapTop = 80.0;
constexpr double kPixelsPerDegree = 3.0;
constexpr double kMapWidth = 360.0 * kPixelsPerDegree;
constexpr double kMapHeight = 180.0 * kPixelsPerDegree;
constexpr double kBarLeft = 1182.0;
constexpr double kBarWidth = 20.0;
constexpr double kBarTop = 110.0;
constexpr double kBarHeight = 480.0;
constexpr int kGraticuleStep = 30;  // degrees

// Anchor colours of the ramp, evenly spaced from t = 0 to t = 1 (a perceptually even
// purple-blue-green-yellow ramp).
constexpr unsigned char kRamp[][3] = {
    {68, 1, 84},    {71, 45, 123},  {59, 82, 139},   {44, 114, 142}, {33, 145, 140},
    {40, 174, 128}, {94, 201, 98},  {173, 220, 48},  {253, 231, 37},
};
constexpr int kRampStops = sizeof kRamp / sizeof kRamp[0];

double map_x(double lon) { return kMapLeft + (lon + 180.0) * kPixelsPerDegree; }
double map_y(double lat) { return kMapTop + (90.0 - lat) * kPixelsPerDegree; }

void append(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string &out, const char *format, ...) {
    char buffer[256];
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(n));
    } else if (n > 0) {
        std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(&long_text[0], long_text.size(), format, again);
        out.append(long_text, 0, static_cast<std::size_t>(n));
    }
    va_end(again);
    va_end(args);
}

// Text with the five XML special characters escaped.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string longitude_label(int lon) {
    if (lon == 0 || lon == 180 || lon == -180) return std::to_string(std::abs(lon)) + "\u00b0";
    return std::to_string(std::abs(lon)) + (lon < 0 ? "\u00b0W" : "\u00b0E");
}

std::string latitude_label(int lat) {
    if (lat == 0) return "0\u00b0";
    return std::to_string(std::abs(lat)) + (lat < 0 ? "\u00b0S" : "\u00b0N");
}

void append_graticule(std::string &out) {
    out += "<g stroke=\"#b8c2cc\" stroke-width=\"0.8\" fill=\"none\">\n";
    for (int lon = -180; lon <= 180; lon += kGraticuleStep) {
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", map_x(lon),
               map_y(90), map_x(lon), map_y(-90));
    }
    for (int lat = -90; lat <= 90; lat += kGraticuleStep) {
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", map_x(-180),
               map_y(lat), map_x(180), map_y(lat));
    }
    out += "</g>\n";
    append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#8a96a3\" "
                "stroke-width=\"1.2\"/>\n",
           map_x(-180), map_y(0), map_x(180), map_y(0));
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
    for (int lon = -180; lon <= 180; lon += kGraticuleStep) {
        append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", map_x(lon),
               map_y(-90) + 18.0, longitude_label(lon).c_str());
    }
    for (int lat = -90; lat <= 90; lat += kGraticuleStep) {
        append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", map_x(-180) - 8.0,
               map_y(lat) + 4.0, latitude_label(lat).c_str());
    }
    out += "</g>\n";
}

struct ZenithScale {
    double low;
    double high;
    double tick;
};

// The colour scale: the data's range widened to whole tens, ticks every 10, 20 or 30 degrees,
// and the top widened further to a whole tick.
ZenithScale zenith_scale(const std::vector<float> &zenith) {
    double low = INFINITY, high = -INFINITY;
    for (float z : zenith) {
        if (std::isnan(z)) continue;
        low = std::min(low, static_cast<double>(z));
        high = std::max(high, static_cast<double>(z));
    }
    if (!(low <= high)) return ZenithScale{0.0, 180.0, 30.0};
    low = std::floor(low / 10.0) * 10.0;
    high = std::ceil(high / 10.0) * 10.0;
    if (high <= low) high = low + 10.0;
    const double span = high - low;
    const double tick = span <= 60.0 ? 10.0 : (span <= 120.0 ? 20.0 : 30.0);
    return ZenithScale{low, low + std::ceil(span / tick) * tick, tick};  // labels at both ends
}

// Position on the ramp of a zenith angle: the high Sun (small zenith) is bright.
double ramp_position(const ZenithScale &scale, double zenith) {
    return (scale.high - zenith) / (scale.high - scale.low);
}

void append_swath(std::string &out, const SwathPicture &picture, const ZenithScale &scale) {
    append(out, "<clipPath id=\"map\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                "height=\"%.1f\"/></clipPath>\n",
           kMapLeft, kMapTop, kMapWidth, kMapHeight);
    out += "<g clip-path=\"url(#map)\" stroke-width=\"0.6\" stroke-linejoin=\"round\">\n";
    const std::size_t columns = picture.columns;
    for (std::size_t r = 0; r + 1 < picture.rows; ++r) {
        for (std::size_t c = 0; c + 1 < columns; ++c) {
            const std::size_t corner[4] = {r * columns + c, r * columns + c + 1,
                                           (r + 1) * columns + c + 1, (r + 1) * columns + c};
            double lon_min = INFINITY, lon_max = -INFINITY, zenith_sum = 0.0;
            bool usable = true;
            for (std::size_t k : corner) {
                const double lon = picture.lon[k], lat = picture.lat[k], z = picture.solar_zenith[k];
                if (std::isnan(lon) || std::isnan(lat) || std::isnan(z)) usable = false;
                lon_min = std::min(lon_min, lon);
                lon_max = std::max(lon_max, lon);
                zenith_sum += z;
            }
            if (!usable || lon_max - lon_min > 180.0) continue;
            const std::string colour = ramp_colour(ramp_position(scale, zenith_sum / 4.0));
            out += "<polygon points=\"";
            for (int k = 0; k < 4; ++k) {
                append(out, k == 0 ? "%.1f,%.1f" : " %.1f,%.1f", map_x(picture.lon[corner[k]]),
                       map_y(picture.lat[corner[k]]));
            }
            append(out, "\" fill=\"%s\" stroke=\"%s\"/>\n", colour.c_str(), colour.c_str());
        }
    }
    out += "</g>\n";
}

void append_track(std::string &out, const SwathPicture &picture) {
    out += "<g clip-path=\"url(#map)\" fill=\"none\" stroke=\"#1b1b1b\" stroke-width=\"1.2\" "
           "stroke-dasharray=\"5,4\">\n";
    bool open = false;
    for (std::size_t i = 0; i < picture.track_lon.size(); ++i) {
        const double lon = picture.track_lon[i], lat = picture.track_lat[i];
        const bool wraps = i > 0 && std::fabs(lon - picture.track_lon[i - 1]) > 180.0;
        if (std::isnan(lon) || std::isnan(lat) || wraps) {
            if (open) out += "\"/>\n";
            open = false;
            if (std::isnan(lon) || std::isnan(lat)) continue;
        }
        if (!open) {
            out += "<polyline points=\"";
            open = true;
        } else {
            out += ' ';
        }
        append(out, "%.1f,%.1f", map_x(lon), map_y(lat));
    }
    if (open) out += "\"/>\n";
    out += "</g>\n";
    append(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#fff\" stroke=\"#1b1b1b\" "
                "stroke-width=\"1.5\"/>\n",
           map_x(picture.node_lon), map_y(0.0));
}

void append_colour_bar(std::string &out, const ZenithScale &scale) {
    out += "<defs><linearGradient id=\"ramp\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
    for (int k = 0; k < kRampStops; ++k) {
        const double offset = static_cast<double>(k) / (kRampStops - 1);
        append(out, "<stop offset=\"%.3f\" stop-color=\"%s\"/>\n", offset,
               ramp_colour(1.0 - offset).c_str());
    }
    out += "</linearGradient></defs>\n";
    append(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"url(#ramp)\" "
                "stroke=\"#333\" stroke-width=\"0.8\"/>\n",
           kBarLeft, kBarTop, kBarWidth, kBarHeight);
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#333\">\n";
    append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">solar zenith</text>\n",
           kBarLeft + kBarWidth / 2.0, kBarTop - 22.0);
    append(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">(degrees)</text>\n",
           kBarLeft + kBarWidth / 2.0, kBarTop - 8.0);
    const double per_degree = kBarHeight / (scale.high - scale.low);
    for (double z = scale.low; z <= scale.high + 1e-9; z += scale.tick) {
        const double y = kBarTop + (z - scale.low) * per_degree;
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\"/>\n",
               kBarLeft + kBarWidth, y, kBarLeft + kBarWidth + 5.0, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\">%.0f</text>\n", kBarLeft + kBarWidth + 8.0,
               y + 4.0, z);
    }
    if (scale.low < 90.0 && scale.high > 90.0) {
        const double y = kBarTop + (90.0 - scale.low) * per_degree;
        append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#fff\" "
                    "stroke-width=\"2\" stroke-dasharray=\"3,2\"/>\n",
               kBarLeft, y, kBarLeft + kBarWidth, y);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">horizon</text>\n",
               kBarLeft + kBarWidth + 30.0, y + 4.0);
    }
    out += "</g>\n";
}

}  // namespace

std::string ramp_colour(double t) {
    if (!(t > 0.0)) t = 0.0;  // also NaN
    if (t > 1.0) t = 1.0;
    const double position = t * (kRampStops - 1);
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

std::string swath_svg(const SwathPicture &picture) {
    const ZenithScale scale = zenith_scale(picture.solar_zenith);
    std::string out;
    out.reserve(picture.rows * picture.columns * 96 + 16384);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    append(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.0f %.0f\">\n",
           kWidth, kHeight, kWidth, kHeight);
    append(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kWidth, kHeight);
    append(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#eef2f6\"/>\n",
           kMapLeft, kMapTop, kMapWidth, kMapHeight);
    append_graticule(out);
    append_swath(out, picture, scale);
    append_track(out, picture);
    append(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                "stroke=\"#333\" stroke-width=\"1\"/>\n",
           kMapLeft, kMapTop, kMapWidth, kMapHeight);
    append_colour_bar(out, scale);
    out += "<g font-family=\"sans-serif\" fill=\"#222\">\n";
    append(out, "<text x=\"%.1f\" y=\"34\" font-size=\"20\" font-weight=\"bold\">%s</text>\n",
           kMapLeft, escaped(picture.title).c_str());
    append(out, "<text x=\"%.1f\" y=\"58\" font-size=\"13\">%s</text>\n", kMapLeft,
           escaped(picture.subtitle).c_str());
    append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#555\">Equirectangular "
                "map; dashed: nadir track, circle: descending node; colour: solar zenith angle "
                "of each cell of the subsampled swath.</text>\n",
           kMapLeft, kHeight - 30.0);
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace geonav_cli
