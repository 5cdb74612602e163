// Line parser of the geonav command-line tool.  See line_parser.h.
#include "line_parser.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace geonav_cli {

namespace {

// Turns command-line text into checked values in layers: text is cut into records, a record is
// classified and cut into fields, and the field parsers check a field's spelling before converting
// it, then its range. The small scanners at the top carry the layout checks, and the number and
// date parsers build on them. Faults leave as exceptions: those of one field go through
// fail_field, which throws LineError with the field's number and name, so code after a check can
// rely on it. Fields are views into the record, whose storage must outlive them.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool is_separator(char c) { return is_blank(c) || c == ','; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at text[pos].
std::size_t digit_run(std::string_view text, std::size_t pos)
{
    // A pos at or past the end gives 0, so callers may pass the index after a sign, a point or a
    // colon without testing it first.
    std::size_t n = 0;
    while (pos + n < text.size() && is_digit(text[pos + n])) ++n;
    return n;
}

// True when the whole text is a decimal number of the accepted form.
bool is_decimal_number(std::string_view text)
{
    // pos moves over each optional part in turn, and the text is accepted when it lands exactly on
    // the end. For "1.5e-3" it goes 1 after the integer digits, 3 after the fraction, 5 after the
    // exponent's sign and 6, the size, after its digit.
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t integer_digits = digit_run(text, pos);
    pos += integer_digits;
    std::size_t fraction_digits = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fraction_digits = digit_run(text, pos);
        pos += fraction_digits;
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, while "", "+" and "."
    // stop here.
    if (integer_digits + fraction_digits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        const std::size_t exponent_digits = digit_run(text, pos);
        if (exponent_digits == 0) return false;
        pos += exponent_digits;
    }
    return pos == text.size();
}

// True when the whole text is [+-] digits.
bool is_decimal_integer(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t n = digit_run(text, pos);
    return n > 0 && pos + n == text.size();
}

// Value of a text that is_decimal_integer accepted, saturated at +-10^12 (enough to tell any
// out-of-range value from every range an int can hold).
std::int64_t integer_value(std::string_view text)
{
    // Clamping at each digit keeps the sum from overflowing: value is at most 10^12 before a step,
    // so the next one is at most 10^13 + 9, well within 64 bits.
    constexpr std::int64_t kSaturation = 1000000000000;
    std::size_t pos = 0;
    bool negative = false;
    // Reads text[0] without a size test, which holds because an accepted integer has at least one
    // digit.
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > kSaturation) {
            value = kSaturation;
            break;
        }
    }
    return negative ? -value : value;
}

// Value of a run of exactly `count` digits at text[pos], or -1 when they are not all digits.
int fixed_digits(std::string_view text, std::size_t pos, std::size_t count)
{
    // Too short a text counts as a mismatch, so a result of 0 or more also proves that the text
    // reaches pos + count. Callers index the text on the strength of that. A sign is not a digit,
    // so -1 cannot be mistaken for a value.
    if (pos + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (!is_digit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string range_text(int low, int high)
{
    return std::to_string(low) + ".." + std::to_string(high);
}

std::string real_text(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

constexpr const char *kIsoTimeForm = "YYYY-MM-DDThh:mm:ss[.fff]Z";
constexpr const char *kIsoDateForm = "YYYY-MM-DD";

// Reads and checks "YYYY-MM-DD" at the start of the text; throws with `form` named on a bad
// layout.
CivilDate read_date_part(const Field &field, const char *form)
{
    const std::string_view text = field.text;
    const int year = fixed_digits(text, 0, 4);
    const int month = fixed_digits(text, 5, 2);
    const int day = fixed_digits(text, 8, 2);
    // The digit tests must come first: once they pass, the text has at least 10 characters and
    // text[4] and text[7] exist.
    if (year < 0 || month < 0 || day < 0 || text[4] != '-' || text[7] != '-') {
        fail_field(field, "'" + shown(text) + "' is not of the form " + form);
    }
    if (month < 1 || month > 12) {
        fail_field(field, "month " + std::to_string(month) + " is outside 1..12");
    }
    // The month must be known to be in 1..12 before its length is asked for. For 2023-02-29 the
    // last day is 28, and the message reads "day 29 is outside 1..28 for 2023-02".
    const int last_day = days_in_month(year, month);
    if (day < 1 || day > last_day) {
        char which[16];
        std::snprintf(which, sizeof which, "%04d-%02d", year, month);
        fail_field(field, "day " + std::to_string(day) + " is outside " + range_text(1, last_day) +
                              " for " + which);
    }
    return CivilDate{year, month, day};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors, records and fields
// ---------------------------------------------------------------------------------------------

LineError::LineError(const std::string &reason)
    : std::runtime_error("line: " + reason), first_(0), last_(0), reason_(reason)
{}

// The base class gets the finished message, while the parts are kept as well so that a caller can
// build its own sentence from them.
LineError::LineError(int field, const std::string &name, const std::string &reason)
    : std::runtime_error("field " + std::to_string(field) + " (" + name + "): " + reason),
      first_(field), last_(field), name_(name), reason_(reason)
{}

LineError::LineError(int first, int last, const std::string &name, const std::string &reason)
    : std::runtime_error("fields " + std::to_string(first) + ".." + std::to_string(last) + " (" +
                         name + "): " + reason),
      first_(first), last_(last), name_(name), reason_(reason)
{}

std::vector<std::string> split_records(std::string_view text)
{
    std::vector<std::string> records;
    std::size_t start = 0;
    // An empty piece between two separators is still a record: "a;;b" gives "a", "" and "b".
    // Keeping it lets the records stay in step with the input.
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != ';' && text[end] != '\n') ++end;
        std::string_view record = text.substr(start, end - start);
        // The '\r' goes only when a '\n' ended the record; before a ';' or at the end of the text
        // it stays, and counts as a blank later.
        if (end < text.size() && text[end] == '\n' && !record.empty() && record.back() == '\r') {
            record.remove_suffix(1);
        }
        records.emplace_back(record);
        // Steps over the separator. After a final separator start equals the size, so the loop
        // ends without adding an empty record; with no separator it lands one past the size, with
        // the same effect.
        start = end + 1;
    }
    return records;
}

RecordKind classify_record(std::string_view record)
{
    for (char c : record) {
        // Commas are not skipped here, unlike in split_fields, so a record of "," is data with no
        // fields rather than a blank one.
        if (is_blank(c)) continue;
        return c == '#' ? RecordKind::comment : RecordKind::data;
    }
    return RecordKind::blank;
}

std::vector<std::string_view> split_fields(std::string_view record)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < record.size()) {
        while (pos < record.size() && is_separator(record[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < record.size() && !is_separator(record[pos])) ++pos;
        // Trailing separators leave pos equal to start, and without this test they would add an
        // empty field. "1,,2" gives two fields, so a missing value shows up as a wrong field
        // count.
        if (pos > start) fields.push_back(record.substr(start, pos - start));
    }
    return fields;
}

std::string_view trim_blanks(std::string_view record)
{
    while (!record.empty() && is_blank(record.front())) record.remove_prefix(1);
    while (!record.empty() && is_blank(record.back())) record.remove_suffix(1);
    return record;
}

void expect_field_count(const std::vector<std::string_view> &fields, std::size_t count,
                        const char *layout)
{
    if (fields.size() != count) {
        throw LineError("expected " + std::to_string(count) +
                        (count == 1 ? " field (" : " fields (") + layout + "), got " +
                        std::to_string(fields.size()));
    }
}

void fail_field(const Field &field, const std::string &reason)
{
    throw LineError(field.number, field.name, reason);
}

std::string shown(std::string_view text)
{
    constexpr std::size_t kLongest = 40;
    std::string out;
    // The limit applies to the bytes quoted; a longer text gets "..." on top, so the result has at
    // most 43 characters.
    const std::size_t n = text.size() < kLongest ? text.size() : kLongest;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (text.size() > kLongest) out += "...";
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------

double parse_real(const Field &field)
{
    // The spelling is settled before strtod runs, because strtod would also take hexadecimal,
    // "inf" and "nan", and would stop quietly at trailing characters.
    if (!is_decimal_number(field.text)) {
        fail_field(field, "'" + shown(field.text) + "' is not a number");
    }
    const std::string copy(field.text);  // strtod needs a terminated string
    const double value = std::strtod(copy.c_str(), nullptr);
    // Only overflow is refused: "1e999" becomes infinite and fails, while "1e-999" is accepted as
    // a value too small to tell from zero.
    if (std::isinf(value)) fail_field(field, shown(field.text) + " is too large");
    return value;
}

double parse_real_in(const Field &field, double low, double high)
{
    const double value = parse_real(field);
    // Written as a negated "inside" test so that a value that compares false with everything would
    // be refused too.
    if (!(value >= low && value <= high)) {
        fail_field(field,
                   shown(field.text) + " is outside " + real_text(low) + ".." + real_text(high));
    }
    return value;
}

std::int64_t parse_integer(const Field &field)
{
    if (!is_decimal_integer(field.text)) {
        // Chooses between two messages: "80.5" is a number but not an integer, "abc" is neither.
        if (is_decimal_number(field.text)) {
            fail_field(field, "'" + shown(field.text) + "' is not an integer");
        }
        fail_field(field, "'" + shown(field.text) + "' is not a number");
    }
    return integer_value(field.text);
}

int parse_integer_in(const Field &field, int low, int high)
{
    const std::int64_t value = parse_integer(field);
    // Compared in 64 bits before narrowing; 4294967297 would otherwise risk being cut down to a
    // small int that passes.
    if (value < low || value > high) {
        fail_field(field, shown(field.text) + " is outside " + range_text(low, high));
    }
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------------------------

int parse_day_of_year(const Field &field, int year)
{
    const std::int64_t doy = parse_integer(field);
    const int last_day = days_in_year(year);
    if (doy < 1 || doy > last_day) {
        fail_field(field, shown(field.text) + " is outside " + range_text(1, last_day) + " for " +
                              std::to_string(year));
    }
    return static_cast<int>(doy);
}

CivilDate parse_iso_date(const Field &field)
{
    // Demands the exact length because read_date_part looks only at the start and would ignore
    // anything after the day.
    if (field.text.size() != 10) {
        fail_field(field, "'" + shown(field.text) + "' is not of the form " + kIsoDateForm);
    }
    return read_date_part(field, kIsoDateForm);
}

CivilTime parse_iso_time(const Field &field)
{
    const std::string_view text = field.text;
    // The fixed part "YYYY-MM-DDThh:mm" is 16 characters.
    const bool layout_ok = text.size() >= 16 && (text[10] == 'T' || text[10] == 't') &&
                           text[13] == ':' && fixed_digits(text, 11, 2) >= 0 &&
                           fixed_digits(text, 14, 2) >= 0;
    // The size test comes first in layout_ok, so the later indexing stays inside the text. The two
    // '-' of the date are left to read_date_part.
    if (!layout_ok) fail_field(field, "'" + shown(text) + "' is not of the form " + kIsoTimeForm);
    // The seconds start at 0.0 and keep that value when the text stops at the minutes.
    CivilTime time{read_date_part(field, kIsoTimeForm), fixed_digits(text, 11, 2),
                   fixed_digits(text, 14, 2), 0.0};

    std::size_t pos = 16;
    if (pos < text.size() && text[pos] == ':') {
        // For "2024-05-06T07:08:30.5Z", pos is 16, whole is 2 and end becomes 19, the point; one
        // fraction digit moves end to 21, and the four characters from 17 are "30.5".
        const std::size_t whole = digit_run(text, pos + 1);
        std::size_t end = pos + 1 + whole;
        if (whole == 2 && end < text.size() && text[end] == '.') {
            const std::size_t fraction = digit_run(text, end + 1);
            // An end of 0 marks a point with no digits after it, as in "30.", which the next test
            // refuses. No real end can be 0 here.
            end = fraction > 0 ? end + 1 + fraction : 0;
        }
        if (whole != 2 || end == 0) {
            fail_field(field, "'" + shown(text) + "' is not of the form " + kIsoTimeForm);
        }
        time.second =
            std::strtod(std::string(text.substr(pos + 1, end - pos - 1)).c_str(), nullptr);
        pos = end;
    }
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) ++pos;
    // Anything left over is an error, which is how an offset such as "+02:00" is refused instead
    // of being ignored.
    if (pos != text.size()) {
        fail_field(field,
                   "'" + shown(text) + "' is not of the form " + kIsoTimeForm + " (UTC only)");
    }
    if (time.hour > 23)
        fail_field(field, "hour " + std::to_string(time.hour) + " is outside 0..23");
    if (time.minute > 59) {
        fail_field(field, "minute " + std::to_string(time.minute) + " is outside 0..59");
    }
    // Tested after conversion, so a text such as 59.99999999999999999, which rounds to 60.0, is
    // refused as well.
    if (!(time.second < 60.0)) {
        fail_field(field, "second " + real_text(time.second) + " is outside [0, 60)");
    }
    return time;
}

bool looks_like_iso(std::string_view text)
{
    // The '-' decides: "2024" alone is the year of the three-field form, while "2024-5" is taken
    // as ISO and then reported as a badly formed time.
    return fixed_digits(text, 0, 4) >= 0 && text.size() > 4 && text[4] == '-';
}

std::size_t time_field_count(const std::vector<std::string_view> &fields, std::size_t first)
{
    // A first beyond the last field gives 3, so a caller comparing counts finds the record too
    // short without indexing it.
    return first < fields.size() && looks_like_iso(fields[first]) ? 1 : 3;
}

Instant parse_instant(const std::vector<std::string_view> &fields, std::size_t first,
                      std::size_t &used)
{
    const int number = static_cast<int>(first) + 1;
    if (time_field_count(fields, first) == 1) {
        const Field field{fields[first], number, "time"};
        const CivilTime time = parse_iso_time(field);
        // parse_iso_time accepts any four-digit year the calendar check lets through, so the
        // supported range is applied here, before the conversion.
        if (time.date.year < kFirstYear || time.date.year > kLastYear) {
            fail_field(field, "year " + std::to_string(time.date.year) + " is outside " +
                                  range_text(kFirstYear, kLastYear));
        }
        used = 1;
        return to_instant(time);
    }
    // The year is read first because it sets the upper limit for the day of year.
    const int year = parse_integer_in(Field{fields[first], number, "year"}, kFirstYear, kLastYear);
    const int doy = parse_day_of_year(Field{fields[first + 1], number + 1, "day of year"}, year);
    const Field seconds_field{fields[first + 2], number + 2, "seconds of day"};
    const double seconds = parse_real(seconds_field);
    if (!(seconds >= 0.0 && seconds < 86400.0)) {
        fail_field(seconds_field, shown(seconds_field.text) + " is outside [0, 86400)");
    }
    // Set only on success; when a field is refused, used keeps the caller's value.
    used = 3;
    return Instant{year, doy, seconds};
}

}  // namespace geonav_cli
