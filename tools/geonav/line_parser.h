// Line parser of the geonav command-line tool: records, fields, numbers, times and dates.
//
// Every function here works on untrusted text and either returns a value or throws LineError
// whose message says which field was wrong and why ("field 2 (month): 13 is outside 1..12").
// None reads past the views it is given, none keeps state, and none calls the library, so the
// parser can be driven directly by unit tests and fuzzers.
#ifndef GEONAV_TOOLS_LINE_PARSER_H
#define GEONAV_TOOLS_LINE_PARSER_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "civil_time.h"

namespace geonav_cli {

// A record that cannot be processed: where the fault lies (one field, a run of fields taken
// together, or the record as a whole) and why.  The message is formatted once, here, as the
// text printed after "ERROR: ":
//     field 2 (month): 13 is outside 1..12
//     fields 1..3 (view vector): the vector has zero length
//     line: expected 3 fields (LAT LON HEIGHT), got 2
// Callers that put the reason in another frame (an option's message) take reason() and name().
class LineError : public std::runtime_error {
public:
    // A fault of the record as a whole (field() is 0).
    explicit LineError(const std::string &reason);
    // A fault of field `field` (1-based), called `name` in messages.
    LineError(int field, const std::string &name, const std::string &reason);
    // A fault of fields first..last taken together.
    LineError(int first, int last, const std::string &name, const std::string &reason);

    int field() const { return first_; }  // 0 for the whole record
    int last_field() const { return last_; }
    const std::string &name() const { return name_; }
    const std::string &reason() const { return reason_; }

private:
    int first_;
    int last_;
    std::string name_;
    std::string reason_;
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

// Throws LineError (of the whole record) "expected <count> fields (<layout>), got <n>" unless
// there are `count`.
void expect_field_count(const std::vector<std::string_view> &fields, std::size_t count,
                        const char *layout);

// One field of a record, as error messages name it: "field <number> (<name>)".
struct Field {
    std::string_view text;
    int number;        // 1-based position in the record
    const char *name;  // e.g. "latitude"
};

// Throws LineError(field.number, field.name, reason).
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

// A decimal integer, of any number of digits: its value, saturated at -10^12 and 10^12 (far
// beyond every range the tool checks, so that a huge value is told against the range it was
// meant for).  "80.5" is refused as not an integer, "1e3" too.
std::int64_t parse_integer(const Field &field);

// A decimal integer within [low, high].
int parse_integer_in(const Field &field, int low, int high);

// ---------------------------------------------------------------------------------------------
// Dates and times (the calendar itself is in civil_time.h)
// ---------------------------------------------------------------------------------------------

// A day of year of the given year: an integer within 1..days_in_year(year).
int parse_day_of_year(const Field &field, int year);

// "YYYY-MM-DD": four-digit year, two-digit month and day, checked against the calendar.
CivilDate parse_iso_date(const Field &field);

// "YYYY-MM-DDThh:mm[:ss[.fff...]][Z]" (UTC; 't' and 'z' are accepted too).  Hours 0..23,
// minutes 0..59, seconds [0, 60).
CivilTime parse_iso_time(const Field &field);

// True when the text begins like an ISO date or time (four digits and a '-'): decides which of
// the two time forms a record uses.
bool looks_like_iso(std::string_view text);

// Reads a time at fields[first]: either one ISO time field or the three fields year, day of year
// and seconds of day.  Field numbers in messages are first + 1 onward.  Returns the number of
// fields used (1 or 3) through `used`.  The caller has checked that enough fields exist for the
// form that fields[first] announces (see time_field_count).
Instant parse_instant(const std::vector<std::string_view> &fields, std::size_t first,
                      std::size_t &used);

// 1 when fields[first] is an ISO time, else 3.
std::size_t time_field_count(const std::vector<std::string_view> &fields, std::size_t first);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_LINE_PARSER_H
