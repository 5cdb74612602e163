// The sun and sunvec commands: the library's solar ephemeris for one instant per line.
//
// Each record is evaluated with an empty nutation cache of its own, so that its answer depends
// on its own fields alone: the library's shared cache, keyed by day, would keep the nutation of
// whichever instant of that day came first, and a record's last digits would then depend on
// the records before it.
#include <string>

#include "format.h"
#include "geonav_constants.h"
#include "geonav.h"
#include "input_limits.h"
#include "records.h"

namespace geonav_cli {

namespace {

using geonav::kSecondsPerHour;

// Reads the time at the start of a record whose time is followed by `rest` more fields;
// `layout_iso` and `layout_numeric` name the two forms of the whole record for the count error.
Instant read_time(const std::vector<std::string_view> &fields, std::size_t rest,
                  const char *layout_iso, const char *layout_numeric, std::size_t &used)
{
    const std::size_t time_fields = time_field_count(fields, 0);
    if (fields.size() != time_fields + rest) {
        const std::string got = ", got " + std::to_string(fields.size());
        const auto expected = [](std::size_t count, const char *layout) {
            return "expected " + std::to_string(count) + (count == 1 ? " field (" : " fields (") +
                   layout + ")";
        };
        if (time_fields == 1) throw LineError(expected(1 + rest, layout_iso) + got);
        if (fields.size() == 1 + rest) {
            throw LineError(expected(3 + rest, layout_numeric) + got +
                            " (field 1 is no time of the form 2024-03-20T12:00:00Z)");
        }
        throw LineError(expected(3 + rest, layout_numeric) + " or " + std::to_string(1 + rest) +
                        " (" + layout_iso + ")" + got);
    }
    return parse_instant(fields, 0, used);
}

}  // namespace

std::string sun_record(std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    std::size_t used = 0;
    const Instant instant = read_time(fields, 2, "TIME LON LAT", "YEAR DOY SECONDS LON LAT", used);
    const int number = static_cast<int>(used);
    const float lon = static_cast<float>(parse_real_in(Field{fields[used], number + 1, "longitude"},
                                                       kLowestLongitude, kHighestLongitude));
    const float lat =
        static_cast<float>(parse_real_in(Field{fields[used + 1], number + 2, "latitude"}, -90, 90));

    const float hours = static_cast<float>(instant.seconds / kSecondsPerHour);
    float zenith = 0.0f;
    float azimuth = 0.0f;
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    sunangs_r(&cache, instant.year, instant.day_of_year, hours, lon, lat, &zenith, &azimuth);
    return join_zenith_azimuth(zenith, azimuth, precision);
}

std::string sunvec_record(std::string_view record, int precision)
{
    const std::vector<std::string_view> fields = split_fields(record);
    std::size_t used = 0;
    const Instant instant = read_time(fields, 0, "TIME", "YEAR DOY SECONDS", used);

    double sun[3] = {0.0, 0.0, 0.0};
    double distance = 0.0;
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    getUnitRotatingSunVector<double>(cache, instant.year, instant.day_of_year, instant.seconds, sun,
                                     distance);
    return join_fixed({sun[0], sun[1], sun[2], distance}, precision + kUnitVectorExtraDecimals);
}

}  // namespace geonav_cli
