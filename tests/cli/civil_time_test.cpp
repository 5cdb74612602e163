// The command-line tool's civil-time arithmetic, called directly.
#include <gtest/gtest.h>

#include <string>

#include "civil_time.h"

namespace {

using geonav_cli::Instant;

TEST(CliCivilTime, MovingAnInstantCarriesIntoDaysAndYears)
{
    // clang-format off
    const struct {
        Instant from;
        // Signed, and free to exceed a day: 87200 s after 86000 s on day 59 makes 173200 = 2 *
        // 86400 + 400, hence day 61 at 400 s.
        double seconds;
        // A full 86400 s must not stay in the seconds: day 366 at 0 s plus one day is day 1 of
        // 2025 at 0 s, not day 366 at 86400 s.
        Instant to;
    } cases[] = {
        {{2023, 365, 86000.0}, 800.0, {2024, 1, 400.0}},
        {{2024, 1, 100.0}, -200.0, {2023, 365, 86300.0}},
        {{2024, 59, 86000.0}, 86400.0 + 800.0, {2024, 61, 400.0}},
        {{2024, 366, 0.0}, 86400.0, {2025, 1, 0.0}},
        {{2024, 80, 43200.0}, -43200.0, {2024, 80, 0.0}},
    };
    // clang-format on
    for (const auto &c : cases) {
        const Instant got = geonav_cli::add_seconds(c.from, c.seconds);
        EXPECT_EQ(got.year, c.to.year);
        EXPECT_EQ(got.day_of_year, c.to.day_of_year) << c.from.day_of_year << " + " << c.seconds;
        EXPECT_DOUBLE_EQ(got.seconds, c.to.seconds);
    }
}

TEST(CliCivilTime, InstantsAreWrittenAsCalendarTimes)
{
    // clang-format off
    const struct {
        Instant instant;
        // Whole seconds are written without a fraction. The last case shows milliseconds cut, not
        // rounded: 86399.9996 rounded to three places would be 86400.000, which belongs to the
        // next year.
        const char *text;
    } cases[] = {
        {{2024, 60, 0.0}, "2024-02-29T00:00:00Z"},        // leap day
        {{2023, 60, 0.0}, "2023-03-01T00:00:00Z"},
        {{2024, 366, 43200.0}, "2024-12-31T12:00:00Z"},
        {{2024, 1, 3661.5}, "2024-01-01T01:01:01.500Z"},
        {{2023, 365, 86399.9996}, "2023-12-31T23:59:59.999Z"},  // never a 60th second
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(geonav_cli::format_instant(c.instant), c.text) << c.instant.day_of_year;
    }
}

}  // namespace
