// The pieces the ancillary-file readers and writers share: a line source
// that reads a file (or a text in memory) in one pass through a fixed
// buffer, the error that names the file, line and field, the number and
// epoch scanners, and the shortest round-trip printing of a double.
//
// Times are kept as the records give them: the Julian date of the 0h that
// starts the record's calendar day, and the seconds after it (86400 and
// above only inside a leap second, 23:59:60).  The two-part Julian date of
// a record is (day, seconds / 86400).  Keeping the seconds as read, rather
// than a day fraction, lets a writer print them back so that they read
// again to the same double.
#ifndef GEONAV_ANCILLARY_TEXT_H
#define GEONAV_ANCILLARY_TEXT_H

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "geonav.h"

namespace geonav_ancillary {

// A refusal of an ancillary file: what the reader reports through
// geonav_ancillary_error.  line is 0 for a fault that lies on no line (a
// file that cannot be opened, a file that ends too soon is reported on its
// last line).
struct Refusal {
    long line;
    std::string field;
    std::string reason;
};

[[noreturn]] void refuse(long line, std::string_view field, std::string reason);

// Fills a caller's error from a refusal of the file called name.
void report(geonav_ancillary_error *error, std::string_view name, const Refusal &refusal);
void clear(geonav_ancillary_error *error);

// Runs call, and turns what it throws into the caller's error for the file
// called name: a refusal as it is, a failed allocation as "out of memory",
// anything else as unexpected.  True when call returned.
template <typename Call>
bool guarded(geonav_ancillary_error *error, std::string_view name, const char *unexpected,
             Call call)
{
    try {
        call();
        return true;
    } catch (const Refusal &refusal) {
        report(error, name, refusal);
    } catch (const std::bad_alloc &) {
        report(error, name, Refusal{0, "", "out of memory"});
    } catch (...) {
        report(error, name, Refusal{0, "", unexpected});
    }
    return false;
}

// A builder's or writer's call: 0 and a cleared error when it succeeds, -1
// and the error otherwise.
template <typename Call> int guarded_status(geonav_ancillary_error *error, const char *name, Call call)
{
    return guarded(error, name, "unexpected failure", [&] {
        call();
        clear(error);
    })
               ? 0
               : -1;
}

// A reader's open of the file called name: what open returns, or null and
// the error.  open clears the error when it succeeds.
template <typename Open>
auto guarded_read(const char *name, geonav_ancillary_error *error, Open open) -> decltype(open())
{
    decltype(open()) result = nullptr;
    guarded(error, name, "unexpected failure of the reader", [&] { result = open(); });
    return result;
}

// A text quoted for a message, cut after 40 characters.
std::string shown(std::string_view text);

// The lines of a regular file, or of a text in memory, one at a time; a
// file is read in one pass through a buffer of fixed size (the memory of a
// read does not grow with the file).  A line ends at a line feed; a carriage return before
// it is dropped.  A NUL byte or a line longer than kMaxLine is refused.
class LineSource {
public:
    static constexpr std::size_t kMaxLine = 65536;

    // Refuses (line 0) a path that is not a regular file, before opening it.
    explicit LineSource(const char *path);
    LineSource(const char *text, std::size_t length);
    ~LineSource();
    LineSource(const LineSource &) = delete;
    LineSource &operator=(const LineSource &) = delete;

    // The next line without its end, and true; false at the end of the text.
    bool next(std::string_view &line);
    // The number of the line last returned, from 1.
    long line_number() const { return line_number_; }

private:
    bool refill();
    bool next_in_text(std::string_view &line);
    std::string_view take_line(const char *start, std::size_t length);

    int fd_ = -1;
    const char *text_ = nullptr;
    std::size_t text_left_ = 0;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    long line_number_ = 0;
};

// A reader's two ways in: the file at path (a null path is refused) and a
// text in memory, each read by read_all(source, error).
template <typename ReadAll>
auto read_path(const char *path, geonav_ancillary_error *error, ReadAll read_all)
{
    return guarded_read(path != nullptr ? path : "(null path)", error, [&] {
        if (path == nullptr) {
            refuse(0, "", "no path given");
        }
        LineSource source(path);
        return read_all(source, error);
    });
}

template <typename ReadAll>
auto read_text(const char *text, std::size_t length, const char *name,
               geonav_ancillary_error *error, ReadAll read_all)
{
    return guarded_read(name != nullptr ? name : "(text)", error, [&] {
        LineSource source(text != nullptr ? text : "", text != nullptr ? length : 0);
        return read_all(source, error);
    });
}

// The data of values, or null when there are none.
inline const double *data_or_null(const std::vector<double> &values)
{
    return values.empty() ? nullptr : values.data();
}

// Blanks: space and horizontal tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
std::string_view trim(std::string_view text);

// The next blank-separated field of text from position at (moved past it);
// empty at the end.
std::string_view next_field(std::string_view text, std::size_t &at);

// A decimal number as the formats write it: an optional sign, digits with
// an optional point, an optional exponent (E or e).  False for anything
// else (inf, nan, hexadecimal, an empty field) and for a value that does not
// fit a finite double.
bool parse_number(std::string_view field, double &value);
// A whole decimal number, optional sign; false when it is not one or does
// not fit an int.
bool parse_int(std::string_view field, int &value);

// A record time.  day is the Julian date of 0h of the calendar day,
// seconds the time after it.
struct Epoch {
    double day;
    double seconds;
};

inline bool operator<(const Epoch &a, const Epoch &b)
{
    return a.day < b.day || (a.day == b.day && a.seconds < b.seconds);
}
inline bool operator==(const Epoch &a, const Epoch &b)
{
    return a.day == b.day && a.seconds == b.seconds;
}

// A CCSDS time, "YYYY-MM-DDThh:mm:ss[.d...][Z]" or
// "YYYY-DDDThh:mm:ss[.d...][Z]", years 1 to 9999; the second 60 is accepted
// in the last minute of a day (a leap second).  False for anything else.
bool parse_ccsds_epoch(std::string_view text, Epoch &epoch);

// Julian date of 0h of a Gregorian calendar date (proleptic), and back.
double julian_day_of(int year, int month, int day);
void calendar_of(double day, int &year, int &month, int &dom);
bool valid_date(int year, int month, int day);

// Seconds from 0h of the day day0 to the time (day, seconds): the whole
// days are exact, and the sum is rounded once.
inline double seconds_from(double day0, double day, double seconds)
{
    return (day - day0) * 86400.0 + seconds;
}

// Appends the shortest decimal form that reads back to the same double.
void append_number(std::string &out, double value);
// Appends "YYYY-MM-DDThh:mm:ss[.d...]" with the seconds in their shortest
// round-trip form; seconds of 86400 and above are written as 23:59:60 and
// after.
void append_epoch(std::string &out, const Epoch &epoch);

// Writes text to path through a temporary file beside it, renamed over path
// once whole: an existing file is never left half written.
void write_file(const char *path, const std::string &text);

}  // namespace geonav_ancillary

#endif
