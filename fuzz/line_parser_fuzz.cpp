// libFuzzer target: the line parser of the geonav command-line tool.
//
// The input is taken as the text of --input-string.  It is split into
// records, each record into fields, and every field is offered to every
// reader of the parser.  A reader either returns a value that keeps its
// promise (a finite number within the range asked for, a date of the
// calendar, a time of day that writes back and reads again to the same
// instant) or throws LineError with a message that names the field; nothing
// else may happen, and no reader may touch memory outside its views.
//
// The same input is then run, as standard input and as --input-string,
// through every line command, and the output must hold exactly one line per
// input line (per record); and it is read with a small line limit, whose
// pieces must be the lines' beginnings, cut exactly when a line is longer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "line_parser.h"
#include "line_reader.h"
#include "output.h"
#include "records.h"

namespace {

using namespace geonav_cli;

[[noreturn]] void fail(const char *what, std::string_view text)
{
    std::fprintf(stderr, "line parser fuzz: %s: '%s'\n", what, shown(text).c_str());
    std::abort();
}

void check(bool ok, const char *what, std::string_view text)
{
    if (!ok) fail(what, text);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The Gregorian calendar, written out independently of the parser.
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int month_length(int year, int month)
{
    static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLength[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

// Days from 1 January of year 1 to day `doy` of `year` (proleptic Gregorian).
long day_number(int year, int doy)
{
    const long y = year - 1;
    return 365 * y + y / 4 - y / 100 + y / 400 + doy;
}

// A LineError message names the field that failed, "field N (name): why",
// or is a message about the record as a whole, "line: why"; the message is
// made of the parts the error carries.
void check_message(const LineError &e, int number, std::string_view text)
{
    const std::string message = e.what();
    const std::string prefix = "field " + std::to_string(number) + " (";
    check((e.field() == number && message.rfind(prefix, 0) == 0) ||
              (e.field() == 0 && message.rfind("line: ", 0) == 0),
          "an error that names no field", text);
    check(message.size() >= e.reason().size() &&
              message.compare(message.size() - e.reason().size(), std::string::npos, e.reason()) ==
                  0,
          "an error message that does not end with its reason", text);
    for (char c : message) {
        check(c != '\n', "an error message of more than one line", text);
    }
}

void check_records(std::string_view text, const std::vector<std::string> &records)
{
    // Both ';' and '\n' end a record; a final separator opens no new one.
    std::size_t expected_count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';' || text[i] == '\n') {
            if (i == text.size() && start == text.size()) break;
            std::string_view piece = text.substr(start, i - start);
            if (i < text.size() && text[i] == '\n' && !piece.empty() && piece.back() == '\r') {
                piece.remove_suffix(1);
            }
            check(expected_count < records.size() && records[expected_count] == piece,
                  "a record that is not the text between its separators", text);
            ++expected_count;
            start = i + 1;
        }
    }
    check(records.size() == expected_count, "a wrong number of records", text);
}

void check_fields(std::string_view record, const std::vector<std::string_view> &fields)
{
    for (std::string_view f : fields) {
        check(!f.empty(), "an empty field", record);
        check(f.data() >= record.data() && f.data() + f.size() <= record.data() + record.size(),
              "a field outside its record", record);
        for (char c : f) check(!is_blank(c) && c != ',', "a separator inside a field", record);
    }
}

void check_shown(std::string_view text)
{
    const std::string s = shown(text);
    check(s.size() <= 43, "a quoted field longer than 40 bytes and '...'", text);
    for (unsigned char c : s) check(c >= 0x20 && c < 0x7f, "an unprintable quoted byte", text);
}

void check_numbers(const Field &field)
{
    try {
        const double value = parse_real(field);
        check(std::isfinite(value), "parse_real gave a value that is not finite", field.text);
    } catch (const LineError &e) {
        check_message(e, field.number, field.text);
    }
    try {
        const double value = parse_real_in(field, -90.0, 90.0);
        check(value >= -90.0 && value <= 90.0, "parse_real_in out of its range", field.text);
    } catch (const LineError &e) {
        check_message(e, field.number, field.text);
    }
    try {
        const int value = parse_integer_in(field, -1000, 1000);
        check(value >= -1000 && value <= 1000, "parse_integer_in out of its range", field.text);
        check(std::strtol(std::string(field.text).c_str(), nullptr, 10) == value,
              "parse_integer_in differs from strtol", field.text);
    } catch (const LineError &e) {
        check_message(e, field.number, field.text);
    }
    try {
        const int value = parse_integer_in(field, INT32_MIN, INT32_MAX);
        check(std::strtoll(std::string(field.text).c_str(), nullptr, 10) == value,
              "parse_integer_in over the whole int range differs from strtoll", field.text);
    } catch (const LineError &e) {
        check_message(e, field.number, field.text);
    }
    for (int year : {2023, 2024}) {  // a common and a leap year
        try {
            const int doy = parse_day_of_year(field, year);
            check(doy >= 1 && doy <= (leap(year) ? 366 : 365), "a day of year outside its year",
                  field.text);
        } catch (const LineError &e) {
            check_message(e, field.number, field.text);
        }
    }
}

void check_date(const CivilDate &d, std::string_view text)
{
    check(d.month >= 1 && d.month <= 12, "a month outside 1..12", text);
    check(d.day >= 1 && d.day <= month_length(d.year, d.month), "a day outside its month", text);
}

void check_dates_and_times(const Field &field)
{
    try {
        check_date(parse_iso_date(field), field.text);
    } catch (const LineError &e) {
        check_message(e, field.number, field.text);
    }
    CivilTime time{};
    try {
        time = parse_iso_time(field);
    } catch (const LineError &e) {
        check_message(e, field.number, field.text);
        return;
    }
    check_date(time.date, field.text);
    check(time.hour >= 0 && time.hour <= 23, "an hour outside 0..23", field.text);
    check(time.minute >= 0 && time.minute <= 59, "a minute outside 0..59", field.text);
    check(time.second >= 0.0 && time.second < 60.0, "a second outside [0, 60)", field.text);
    check(looks_like_iso(field.text), "a time that does not look like one", field.text);

    // Written back to the millisecond and read again: the same minute, the
    // second within half a millisecond (or clamped below 60).
    const std::string written = format_iso_time(time);
    CivilTime again{};
    try {
        again = parse_iso_time(Field{written, 1, "time"});
    } catch (const LineError &) {
        fail("a written time that does not read back", written);
    }
    check(again.date.year == time.date.year && again.date.month == time.date.month &&
              again.date.day == time.date.day && again.hour == time.hour &&
              again.minute == time.minute,
          "a written time that reads back to another minute", field.text);
    check(std::fabs(again.second - time.second) <= 0.0005 + 1e-9 ||
              (time.second > 59.999 && again.second == 59.999),
          "a written time that reads back to another second", field.text);

    const Instant instant = to_instant(time);
    check(instant.day_of_year >= 1 && instant.day_of_year <= (leap(time.date.year) ? 366 : 365),
          "an instant outside its year", field.text);
    check(instant.seconds >= 0.0 && instant.seconds < 86400.0, "an instant outside its day",
          field.text);
}

void check_instant(const Instant &at, std::string_view record)
{
    check(at.year >= kFirstYear && at.year <= kLastYear, "an instant outside the years", record);
    check(at.day_of_year >= 1 && at.day_of_year <= (leap(at.year) ? 366 : 365),
          "an instant outside its year", record);
    check(at.seconds >= 0.0 && at.seconds < 86400.0, "an instant outside its day", record);
}

// Moving an instant keeps the total number of seconds, within the rounding
// of the shift; shifts are kept to a few years so that the day-by-day carry
// stays short.
void check_shift(const Instant &at, double shift, std::string_view record)
{
    const Instant moved = add_seconds(at, shift);
    check(moved.day_of_year >= 1 && moved.day_of_year <= (leap(moved.year) ? 366 : 365),
          "a moved instant outside its year", record);
    check(moved.seconds >= 0.0 && moved.seconds < 86400.0, "a moved instant outside its day",
          record);
    const double days = static_cast<double>(day_number(moved.year, moved.day_of_year) -
                                            day_number(at.year, at.day_of_year));
    const double moved_by = days * 86400.0 + (moved.seconds - at.seconds);
    check(std::fabs(moved_by - shift) <= 1e-6 * (1.0 + std::fabs(shift)),
          "add_seconds moved the instant by another amount", record);
}

void check_record(std::string_view record)
{
    const RecordKind kind = classify_record(record);
    const std::string_view trimmed = trim_blanks(record);
    check(trimmed.empty() == (kind == RecordKind::blank), "a blank record misclassified", record);
    check(trimmed.empty() || (!is_blank(trimmed.front()) && !is_blank(trimmed.back())),
          "blanks left by trim_blanks", record);
    check(kind != RecordKind::comment || trimmed.front() == '#', "a comment without '#'", record);

    const std::vector<std::string_view> fields = split_fields(record);
    check_fields(record, fields);
    for (std::size_t count : {std::size_t{1}, std::size_t{3}}) {
        try {
            expect_field_count(fields, count, "LAYOUT");
            check(fields.size() == count, "expect_field_count accepted another count", record);
        } catch (const LineError &e) {
            check(fields.size() != count, "expect_field_count refused the right count", record);
            check_message(e, 0, record);
        }
    }

    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field field{fields[i], static_cast<int>(i) + 1, "value"};
        check_shown(field.text);
        check_numbers(field);
        check_dates_and_times(field);

        if (fields.size() - i < time_field_count(fields, i)) continue;
        std::size_t used = 0;
        try {
            const Instant at = parse_instant(fields, i, used);
            check(used == time_field_count(fields, i), "parse_instant used another count", record);
            check_instant(at, record);
            if (i + used < fields.size()) {
                try {
                    const double shift =
                        parse_real_in(Field{fields[i + used], 1, "shift"}, -1e8, 1e8);
                    check_shift(at, shift, record);
                } catch (const LineError &) {}
            }
        } catch (const LineError &e) {
            (void)e;
        }
    }
}

// The lines of a text as the tool reads them: ended by '\n', a last line
// without one counting too.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::size_t newlines(const std::string &text)
{
    std::size_t n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

// The bounded reader with a limit of 16 bytes gives each line's first 16
// bytes at most, cut exactly when the line is longer.
void check_reader(std::string_view text)
{
    constexpr std::size_t kLongest = 16;
    std::FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (in == nullptr) return;  // an empty text cannot be opened this way
    LineReader reader(in, kLongest);
    for (std::string_view line : lines_of(text)) {
        check(reader.next() == LineReader::Result::line, "a line the reader did not give", text);
        const std::string_view head = line.substr(0, kLongest);
        check(reader.line() == head, "a line the reader changed", text);
        check(reader.cut() == (line.size() > kLongest), "a line cut at the wrong length", text);
    }
    check(reader.next() == LineReader::Result::end, "a line after the end", text);
    std::fclose(in);
}

// Every command answers one line per line of standard input and one per
// record of --input-string, whatever the text.
void check_commands(std::string_view text)
{
    static const float kPos[3] = {7000, 0, 0}, kVel[3] = {0, 7.5, 0}, kAngles[3] = {0, 0, 0};
    static const LocateScene scene = make_locate_scene(kPos, kVel, kAngles, Instant{2000, 1, 0.0});
    // clang-format off
    static const std::vector<RecordFunction> commands = {
        [](std::string_view r) { return sun_record(r, 4); },
        [](std::string_view r) { return sunvec_record(r, 4); },
        [](std::string_view r) { return pos_record(r, 4); },
        [](std::string_view r) { return look_record(r, 4); },
        [](std::string_view r) { return locate_record(scene, r, 4); },
        [](std::string_view r) { return ecef_record(r, EarthOrientation{}, 4); },
        [](std::string_view r) { return date_record(r); },
        [](std::string_view r) { return path_record(r); },
    };
    // clang-format on
    const std::size_t input_lines = lines_of(text).size();
    const std::size_t records = split_records(text).size();
    for (const RecordFunction &command : commands) {
        char *written = nullptr;
        std::size_t written_size = 0;
        std::FILE *out = open_memstream(&written, &written_size);
        if (out == nullptr) return;
        std::FILE *in =
            text.empty() ? nullptr : fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        {
            Output output(out);
            if (in != nullptr) {
                run_record_stream(in, command, output);
                std::fclose(in);
            }
            std::fflush(out);
            check(newlines(std::string(written, written_size)) == input_lines,
                  "a line of standard input not answered by exactly one line", text);
            const std::size_t before = written_size;
            run_record_text(text, command, output);
            std::fflush(out);
            check(newlines(std::string(written + before, written_size - before)) == records,
                  "a record of --input-string not answered by exactly one line", text);
            check(output.finish(), "a write to memory that failed", text);
        }
        std::fclose(out);
        std::free(written);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::vector<std::string> records = split_records(text);
    check_records(text, records);
    for (const std::string &record : records) {
        check_record(record);
    }
    check_reader(text);
    check_commands(text);
    return 0;
}
