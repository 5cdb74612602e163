// The command-line tool's number formatting, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format.h"

namespace {

TEST(CliFormat, AzimuthsPrintFromZeroToBelowAFullTurn)
{
    // clang-format off
    const struct {
        double azimuth;
        int decimals;
        const char *printed;
    } cases[] = {
        {360.0,               4, "0.0000"},   // a full turn is north
        {359.99999999,        4, "0.0000"},   // a tiny negative azimuth turned by adding 360
        {359.99994,           4, "359.9999"}, // below the rounding: kept
        {359.99996,           4, "0.0000"},   // rounds to 360 at 4 decimals
        {359.99996,           6, "359.999960"},
        {0.0,                 4, "0.0000"},
        {-0.00001,            4, "0.0000"},   // no "-0.0000"
        {180.25,              2, "180.25"},
    };
    // clang-format on
    for (const auto &c : cases) {
        std::string out;
        geonav_cli::append_azimuth(out, c.azimuth, c.decimals);
        EXPECT_EQ(out, c.printed) << c.azimuth << " at " << c.decimals;
    }
    std::string nan;
    geonav_cli::append_azimuth(nan, std::nan(""), 4);
    EXPECT_EQ(nan, "nan");
    EXPECT_EQ(geonav_cli::join_zenith_azimuth(23.5, 360.0, 2), "23.50 0.00");
}

}  // namespace
