// The picture of the demo swath, drawn from small grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/swath_svg.h"

namespace {

// A 2 x 3 grid: the first cell lies east of the antimeridian, the second straddles it.
TEST(CliPicture, CellsAcrossTheAntimeridianOrWithNanAreLeftOut)
{
    geonav_cli::SwathPicture picture;
    picture.rows = 2;
    picture.columns = 3;
    picture.lon = {170, 175, -178, 170, 175, -178};
    picture.lat = {10, 10, 10, 5, 5, 5};
    picture.solar_zenith = {30, 30, 30, 40, 40, 40};
    auto polygons = [](const std::string &svg) {
        std::size_t n = 0;
        for (std::size_t at = svg.find("<polygon "); at != std::string::npos;
             at = svg.find("<polygon ", at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(polygons(geonav_cli::swath_svg(picture)), 1u);
    picture.lon[2] = 179;
    picture.lon[5] = 179;
    EXPECT_EQ(polygons(geonav_cli::swath_svg(picture)), 2u);
    picture.solar_zenith[4] = NAN;
    EXPECT_EQ(polygons(geonav_cli::swath_svg(picture)), 0u) << "both cells share the NaN corner";
}

TEST(CliPicture, RampClampsOutOfRangeAndNanPositions)
{
    const std::string low = geonav_cli::ramp_colour(0.0), high = geonav_cli::ramp_colour(1.0);
    EXPECT_NE(low, high);
    EXPECT_EQ(geonav_cli::ramp_colour(-3.0), low);
    EXPECT_EQ(geonav_cli::ramp_colour(7.0), high);
    EXPECT_EQ(geonav_cli::ramp_colour(NAN), low);
    EXPECT_EQ(geonav_cli::ramp_colour(0.999999).size(), 7u);
}

std::size_t count_of(const std::string &text, const std::string &part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A swath of 3 x 3 grid points around (lon, lat), flown southward, with its nadir track.
geonav_cli::SwathPicture small_swath(float lon, float lat)
{
    geonav_cli::SwathPicture picture;
    picture.rows = 3;
    picture.columns = 3;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            picture.lon.push_back(lon + 2.0f * (1 - c));  // sample 0 on the east side
            picture.lat.push_back(lat + 2.0f * (1 - r));  // rows run southward
            picture.solar_zenith.push_back(40.0f + r);
        }
        picture.track_lon.push_back(lon);
        picture.track_lat.push_back(lat + 2.0f * (1 - r));
    }
    picture.node_lon = lon;
    picture.subsolar_lat = 20.0;
    picture.mean_time = "2024-06-21T10:30:00Z";
    picture.lines = 17;
    picture.line_step = 8;
    picture.samples = 1354;
    picture.sample_step = 8;
    return picture;
}

// The map is cropped to the swath and a margin, across the antimeridian too: the labels are
// those of the swath's surroundings, and every cell is drawn.
TEST(CliPicture, TheMapIsCroppedToTheSwath)
{
    // clang-format off
    const struct {
        float lon, lat;
        std::vector<const char *> labels, absent;
    } cases[] = {
        {105.0f, 45.0f, {"100\u00b0E", "110\u00b0E", "45\u00b0N"}, {"0\u00b0<", "90\u00b0W", "30\u00b0S"}},
        {-60.0f, -30.0f, {"60\u00b0W", "30\u00b0S"}, {"0\u00b0<", "60\u00b0E", "30\u00b0N"}},
        {179.0f, 0.0f, {"175\u00b0E", "180\u00b0", "175\u00b0W"}, {"90\u00b0E", "30\u00b0N"}},
    };
    // clang-format on
    for (const auto &c : cases) {
        const std::string svg = geonav_cli::swath_svg(small_swath(c.lon, c.lat));
        for (const char *label : c.labels) {
            EXPECT_NE(svg.find(std::string(">") + label), std::string::npos)
                << c.lon << " " << label;
        }
        for (const char *label : c.absent) {
            EXPECT_EQ(svg.find(std::string(">") + label), std::string::npos)
                << c.lon << " " << label;
        }
        EXPECT_EQ(count_of(svg, "<polygon points="), 4u) << "all four cells at " << c.lon;
    }
}

// The marks a reader needs: the edge of sample 0, the flight direction, the night side with
// its terminator at the mean time, and the subsampling.
TEST(CliPicture, MarksFlightSampleZeroTerminatorAndSubsampling)
{
    const std::string svg = geonav_cli::swath_svg(small_swath(105.0f, 45.0f));
    for (const char *part : {"id=\"sample-0-edge\"", ">sample 0</text>", "id=\"flight-direction\"",
                             "id=\"night\"", "id=\"terminator\"", "night at 2024-06-21T10:30:00Z",
                             "every 8th sample of 1354", "every 8th line of 17"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    // The arrow's shaft runs southward (down the page) as the swath is flown.
    const std::size_t arrow = svg.find("id=\"flight-direction\"");
    ASSERT_NE(arrow, std::string::npos);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(svg.c_str() + svg.find("<line ", arrow),
                          "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"", &x1, &y1, &x2, &y2),
              4);
    EXPECT_GT(y2, y1);
    EXPECT_NEAR(x2, x1, 1e-6);
    // Sample 0 lies east of the track here, so its label stands east of the swath's middle.
    const std::size_t label = svg.find(">sample 0</text>");
    EXPECT_NE(svg.rfind("text-anchor=\"start\"", label), std::string::npos);
}

// Along the terminator the Sun stands on the horizon; the side the night polygon covers is
// the side where it is below.
TEST(CliPicture, TerminatorLiesWhereTheSunIsOnTheHorizon)
{
    constexpr double kRad = 0.017453292519943295;
    auto zenith = [&](double lon, double lat, double sun_lon, double sun_lat) {
        const double c =
            std::sin(lat * kRad) * std::sin(sun_lat * kRad) +
            std::cos(lat * kRad) * std::cos(sun_lat * kRad) * std::cos((lon - sun_lon) * kRad);
        return std::acos(c) / kRad;
    };
    const double suns[][2] = {{22.5, 23.44}, {-100.0, -23.44}, {170.0, 5.0}, {0.0, -0.5}};
    for (const auto &sun : suns) {
        for (double lon = -180.0; lon <= 180.0; lon += 7.5) {
            const double lat = geonav_cli::terminator_latitude(lon, sun[0], sun[1]);
            ASSERT_TRUE(lat >= -90.0 && lat <= 90.0) << lon;
            EXPECT_NEAR(zenith(lon, lat, sun[0], sun[1]), 90.0, 1e-9) << lon << " " << sun[1];
            const double toward_night = sun[1] >= 0.0 ? -1.0 : 1.0;  // south when the Sun is north
            if (std::fabs(lat) < 88.0) {
                EXPECT_GT(zenith(lon, lat + toward_night, sun[0], sun[1]), 90.0) << lon;
            }
        }
    }
}

}  // namespace
