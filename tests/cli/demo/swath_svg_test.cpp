// The picture of the demo swath, drawn from small grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "demo/swath_svg.h"

namespace {

// A 2 x 3 grid: the first cell lies east of the antimeridian, the second straddles it.
TEST(CliPicture, CellsAcrossTheAntimeridianOrWithNanAreLeftOut) {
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

TEST(CliPicture, RampClampsOutOfRangeAndNanPositions) {
    const std::string low = geonav_cli::ramp_colour(0.0), high = geonav_cli::ramp_colour(1.0);
    EXPECT_NE(low, high);
    EXPECT_EQ(geonav_cli::ramp_colour(-3.0), low);
    EXPECT_EQ(geonav_cli::ramp_colour(7.0), high);
    EXPECT_EQ(geonav_cli::ramp_colour(NAN), low);
    EXPECT_EQ(geonav_cli::ramp_colour(0.999999).size(), 7u);
}

}  // namespace
