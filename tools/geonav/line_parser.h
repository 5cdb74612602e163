// Line parser of the geonav command-line tool: records, fields, numbers, times and dates.
//
// Every function here works on untrusted text and either returns a value or throws LineError
// whose message says which field was wrong and why ("field 2 (month): 13 is outside 1..12").
// None reads past the views it is given, none keeps state, and none calls the library, so the
// parser can be driven directly by unit tests and fuzzers.
#ifndef GEONAV_TOOLS_LINE_PARSER_H
#define GEONAV_TOOLS_LINE_PARSER_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace geonav_cli {

// A record that cannot be processed.  what() is the text printed after "ERROR: ".
class LineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Longest record accepted, in bytes (the longest path the system takes, and far more than any
// numeric record needs).
constexpr std::size_t kMaxRecordLength = 4096;

// ---------------------------------------------------------------------------------------------
// Records and fields
// ---------------------------------------------------------------------------------------------

// Splits the value of --input-string into records.  Both ';' and '\n' end a record; a separator
// at the very end ends the last record and opens no new one, so "a;b;" and "a;b" are two records
// and "" is none.  A '\r' before a '\n' is dropped.
std::vector<std::string> split_records(std::string_view text);

enum class RecordKind {
    blank,    // nothing but blanks: answered by an empty line
    comment,  // first non-blank character '#': copied to the output as it stands
    data      // everything else
};
RecordKind classify_record(std::string_view record);

// The fields of a data record: runs of characters separated by blanks (space, tab, CR, VT, FF)
// and/or commas.  Any run of separators counts as one.
std::vector<std::string_view> split_fields(std::string_view record);

// The record with leading and trailing blanks removed.
std::string_view trim_blanks(std::string_view record);

// Throws LineError("expected <count> fields (<layout>), got <n>") unless there are `count`.
void expect_field_count(const std::vector<std::string_view> &fields, std::size_t count,
                        const char *layout);

// One field of a record, as error messages name it: "field <number> (<name>)".
struct Field {
    std::string_view text;
    int number;        // 1-based position in the record
    const char *name;  // e.g. "latitude"
};

// Throws LineError("field <number> (<name>): <reason>").
[[noreturn]] void fail_field(const Field &field, const std::string &reason);

// The field's text as it may be quoted in a message: at most 40 bytes, control and non-ASCII
// bytes replaced by '?', so that an error line stays one printable line.
std::string shown(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------

// A decimal number: [+-] digits [. digits] [e [+-] digits] (digits may stand on either side of
// the point alone).  Hexadecimal forms, "inf" and "nan" are refused; a value beyond the range of
// double is refused as too large.
double parse_real(const Field &field);

// A real within [low, high], both included.
double parse_real_in(const Field &field, double low, double high);

// A decimal integer within [low, high].  "80.5" is refused as not an integer, "1e3" too.
int parse_integer_in(const Field &field, int low, int high);

// ---------------------------------------------------------------------------------------------
// Calendar (proleptic Gregorian, the tool's own validation)
// ---------------------------------------------------------------------------------------------

bool is_leap_year(int year);
int days_in_year(int year);
int days_in_month(int year, int month);       // month 1..12
int day_of_year(int year, int month, int day);  // 1 for 1 January

// Month and day of month of a day of year (1..days_in_year(year)).
void month_and_day(int year, int doy, int &month, int &day);

// A day of year of the given year: an integer within 1..days_in_year(year).
int parse_day_of_year(const Field &field, int year);

struct CivilDate {
    int year;
    int month;
    int day;
};

// A UT instant with the time of day split into its parts.
struct CivilTime {
    CivilDate date;
    int hour;
    int minute;
    double second;  // 0 <= second < 60, fraction included
};

// A UT instant as the library's solar routines take it.
struct Instant {
    int year;
    int day_of_year;
    double seconds;  // of the day, 0 <= seconds < 86400
};

// "YYYY-MM-DD": four-digit year, two-digit month and day, checked against the calendar.
CivilDate parse_iso_date(const Field &field);

// "YYYY-MM-DDThh:mm[:ss[.fff...]][Z]" (UTC; 't' and 'z' are accepted too).  Hours 0..23,
// minutes 0..59, seconds [0, 60).
CivilTime parse_iso_time(const Field &field);

// True when the text begins like an ISO date or time (four digits and a '-'): decides which of
// the two time forms a record uses.
bool looks_like_iso(std::string_view text);

Instant to_instant(const CivilTime &time);

// Years for which the library's day-number formula follows the calendar on every day of the year.
constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2100;

// Reads a time at fields[first]: either one ISO time field or the three fields year, day of year
// and seconds of day.  Field numbers in messages are first + 1 onward.  Returns the number of
// fields used (1 or 3) through `used`.  The caller has checked that enough fields exist for the
// form that fields[first] announces (see time_field_count).
Instant parse_instant(const std::vector<std::string_view> &fields, std::size_t first,
                      std::size_t &used);

// 1 when fields[first] is an ISO time, else 3.
std::size_t time_field_count(const std::vector<std::string_view> &fields, std::size_t first);

// An ISO time written back as "YYYY-MM-DDThh:mm:ss[.fff]Z" (the fraction only when not zero,
// to millisecond resolution).
std::string format_iso_time(const CivilTime &time);

// Moves an instant by a number of seconds, carrying into days and years.
Instant add_seconds(const Instant &instant, double seconds);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_LINE_PARSER_H
