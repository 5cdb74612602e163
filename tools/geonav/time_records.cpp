// The date and path commands: calendar conversions and environment-variable path expansion.
#include <cstdio>
#include <exception>
#include <string>

#include "geonav.h"
#include "records.h"

namespace geonav_cli {

namespace {

// The days served, from geonav_constants.h, as the Python package serves them: by Julian day
// number and by year and day of year every day of the served years, where jdate, jddate and
// jd(year, 1, day_of_year) follow the Gregorian calendar; by calendar date those up to the
// last date jd(year, month, day) follows it on (its formula counts 2100 as a leap year).
constexpr CivilDate kFirstDate = {kFirstYear, 1, 1};
constexpr CivilDate kLastMonthDate = {geonav::kLastMonthDateYear, geonav::kLastMonthDateMonth,
                                      geonav::kLastMonthDateDay};
constexpr int kFirstDayNumber = geonav::kFirstServedDayNumber;
constexpr int kLastDayNumber = geonav::kLastServedDayNumber;

std::string date_text(const CivilDate &date)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

// Strictly earlier: equal dates give false, which is what lets both end dates through the range
// check in day_number_of_date.
bool before(const CivilDate &a, const CivilDate &b)
{
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

bool is_julian_day_tag(std::string_view text)
{
    return text.size() == 2 && (text[0] == 'J' || text[0] == 'j') &&
           (text[1] == 'D' || text[1] == 'd');
}

int day_number_of_date(const Field &field)
{
    const CivilDate date = parse_iso_date(field);
    if (before(date, kFirstDate)) {
        fail_field(field, date_text(date) + " is outside the years " + std::to_string(kFirstYear) +
                              ".." + std::to_string(kLastYear));
    }
    if (before(kLastMonthDate, date)) {
        if (date.year > kLastYear) {
            fail_field(field, date_text(date) + " is outside the years " +
                                  std::to_string(kFirstYear) + ".." + std::to_string(kLastYear));
        }
        fail_field(field, date_text(date) + " is after " + date_text(kLastMonthDate) +
                              ", the last date jd follows the Gregorian calendar on (its formula "
                              "counts " +
                              std::to_string(kLastMonthDate.year) +
                              " as a leap year and gives the next day's number); give a later "
                              "day of " +
                              std::to_string(kLastMonthDate.year) + " as YEAR DOY");
    }
    return jd(date.year, date.month, date.day);
}

int day_number_of_year_and_day(const Field &year_field, const Field &doy_field)
{
    const int year = parse_integer_in(year_field, kFirstYear, kLastYear);
    return jd(year, 1, parse_day_of_year(doy_field, year));
}

}  // namespace

// Every input form is first reduced to a day number, and the whole answer is then derived from
// that number, so different spellings of one day give the same line. For example, "2100 59"
// becomes 2488128 and is answered "2100-02-28 2100 59 2488128".
std::string date_record(std::string_view record)
{
    const std::vector<std::string_view> fields = split_fields(record);
    int day_number = 0;
    if (fields.size() == 1) {
        day_number = day_number_of_date(Field{fields[0], 1, "date"});
    } else if (fields.size() == 2 && is_julian_day_tag(fields[0])) {
        // The tag is tested before the year form, which also has two fields; otherwise "JD" would
        // be parsed as a year.
        day_number = parse_integer_in(Field{fields[1], 2, "Julian day number"}, kFirstDayNumber,
                                      kLastDayNumber);
    } else if (fields.size() == 2) {
        day_number = day_number_of_year_and_day(Field{fields[0], 1, "year"},
                                                Field{fields[1], 2, "day of year"});
    } else {
        throw LineError("expected 1 field (YYYY-MM-DD) or 2 (YEAR DOY, or JD N), got " +
                        std::to_string(fields.size()));
    }

    int year = 0, doy = 0;
    jdate(day_number, &year, &doy);
    CivilDate date{};
    jddate(day_number, &date.year, &date.month, &date.day);
    return date_text(date) + ' ' + std::to_string(year) + ' ' + std::to_string(doy) + ' ' +
           std::to_string(day_number);
}

std::string path_record(std::string_view record)
{
    const std::string path(trim_blanks(record));
    // One line out per line in: a line break in the answer would split it, whether it comes
    // with the path itself (a carriage return inside the line) or from a variable's value.
    if (path.find_first_of("\n\r") != std::string::npos) {
        throw LineError(1, "path", "the path holds a line break (a carriage return inside the "
                                   "line), which would split the answer");
    }
    std::string expanded;
    try {
        expanded = filenv(path);
    } catch (const std::exception &error) {
        throw LineError(1, "path", error.what());
    }
    // Nor may a variable's value bring one in; and an answer that begins like an error line
    // would pass for one.
    if (expanded.find_first_of("\n\r") != std::string::npos) {
        throw LineError(1, "path", "the expansion holds a line break (from a variable's value)");
    }
    if (expanded.compare(0, 6, "ERROR:") == 0) {
        throw LineError(1, "path",
                        "the expansion begins with 'ERROR:' and would read as an "
                        "error line");
    }
    return expanded;
}

}  // namespace geonav_cli
