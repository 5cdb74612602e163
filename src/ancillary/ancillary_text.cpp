// The shared pieces of the ancillary-file readers and writers: the one-pass
// line source, refusals, the scanners of numbers and CCSDS times, and the
// round-trip printing (see ancillary_text.h).
//
// Numbers are read with std::from_chars and printed with std::to_chars in
// its shortest form: both are exact (the nearest double to the decimal, and
// the shortest decimal that reads back to the same double) and independent
// of the locale, which strtod and printf are not.
#include "ancillary/ancillary_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace geonav_ancillary {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

void copy_bounded(char *out, std::size_t capacity, std::string_view text)
{
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void refuse(long line, std::string_view field, std::string reason)
{
    throw Refusal{line, std::string(field), std::move(reason)};
}

std::string shown(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    std::string s(text.substr(0, kShown));
    if (text.size() > kShown) {
        s += "...";
    }
    return "'" + s + "'";
}

void clear(geonav_ancillary_error *error)
{
    if (error != nullptr) {
        error->line = 0;
        error->field[0] = '\0';
        error->message[0] = '\0';
    }
}

void report(geonav_ancillary_error *error, std::string_view name, const Refusal &refusal)
{
    if (error == nullptr) {
        return;
    }
    std::string message(name);
    if (refusal.line > 0) {
        message += ':';
        message += std::to_string(refusal.line);
    }
    message += ": ";
    if (!refusal.field.empty()) {
        message += refusal.field;
        message += ": ";
    }
    message += refusal.reason;
    error->line = refusal.line;
    copy_bounded(error->field, sizeof error->field, refusal.field);
    copy_bounded(error->message, sizeof error->message, message);
}

LineSource::LineSource(const char *path) : buffer_(kBufferSize)
{
    // The kind of file is asked before it is opened, so that a FIFO or a
    // device is never opened (an open of a FIFO would wait for a writer);
    // the open itself does not block, and the file opened is asked again.
    struct stat before;
    if (::stat(path, &before) != 0) {
        refuse(0, "", std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (!S_ISREG(before.st_mode)) {
        refuse(0, "", "not a regular file");
    }
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        refuse(0, "", std::string("cannot open the file: ") + std::strerror(errno));
    }
    struct stat opened;
    if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        refuse(0, "", "not a regular file");
    }
}

// A text in memory is its own buffer: its lines are handed out in place.
LineSource::LineSource(const char *text, std::size_t length) : text_(text), text_left_(length) {}

LineSource::~LineSource()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Moves what is left of the buffer to its start and reads more after it;
// false when nothing more came.
bool LineSource::refill()
{
    if (at_end_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t room = buffer_.size() - end_;
    ssize_t n = 0;
    do {
        n = ::read(fd_, buffer_.data() + end_, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        refuse(line_number_ + 1, "", std::string("read failed: ") + std::strerror(errno));
    }
    const std::size_t got = static_cast<std::size_t>(n);
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    end_ += got;
    return true;
}

// Counts the line of length characters at start and gives it without a
// carriage return at its end; refuses a line too long or holding a NUL.
std::string_view LineSource::take_line(const char *start, std::size_t length)
{
    ++line_number_;
    if (length > kMaxLine) {
        refuse(line_number_, "", "line longer than " + std::to_string(kMaxLine) + " characters");
    }
    std::size_t kept = length;
    if (kept > 0 && start[kept - 1] == '\r') {
        --kept;
    }
    if (std::memchr(start, '\0', kept) != nullptr) {
        refuse(line_number_, "", "NUL byte in the line (not a text file)");
    }
    return std::string_view(start, kept);
}

bool LineSource::next_in_text(std::string_view &line)
{
    if (text_left_ == 0) {
        return false;
    }
    const void *newline = std::memchr(text_, '\n', text_left_);
    const std::size_t length =
        newline != nullptr ? static_cast<std::size_t>(static_cast<const char *>(newline) - text_)
                           : text_left_;
    line = take_line(text_, length);
    const std::size_t used = length + (newline != nullptr ? 1 : 0);
    text_ += used;
    text_left_ -= used;
    return true;
}

bool LineSource::next(std::string_view &line)
{
    if (fd_ < 0) {
        return next_in_text(line);
    }
    for (;;) {
        const char *start = buffer_.data() + begin_;
        const void *newline = std::memchr(start, '\n', end_ - begin_);
        if (newline != nullptr || (at_end_ && end_ > begin_)) {
            const std::size_t length =
                newline != nullptr
                    ? static_cast<std::size_t>(static_cast<const char *>(newline) - start)
                    : end_ - begin_;
            line = take_line(start, length);
            begin_ += length + (newline != nullptr ? 1 : 0);
            return true;
        }
        if (end_ - begin_ > kMaxLine) {
            refuse(line_number_ + 1, "",
                   "line longer than " + std::to_string(kMaxLine) + " characters");
        }
        if (!refill() && end_ == begin_) {
            return false;
        }
    }
}

std::string_view trim(std::string_view text)
{
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && is_blank(text[a])) {
        ++a;
    }
    while (b > a && is_blank(text[b - 1])) {
        --b;
    }
    return text.substr(a, b - a);
}

std::string_view next_field(std::string_view text, std::size_t &at)
{
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && !is_blank(text[at])) {
        ++at;
    }
    return text.substr(start, at - start);
}

bool parse_number(std::string_view field, double &value)
{
    const char *p = field.data();
    const char *end = p + field.size();
    if (p != end && *p == '+') {
        ++p;
    }
    // from_chars also takes "inf", "nan" and, after a sign, nothing at all:
    // a number here starts with a digit or a point (after a minus sign).
    const char *first = p;
    if (first != end && *first == '-') {
        ++first;
    }
    if (first == end || !((*first >= '0' && *first <= '9') || *first == '.')) {
        return false;
    }
    double parsed = 0.0;
    const auto result = std::from_chars(p, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

bool parse_int(std::string_view field, int &value)
{
    const char *p = field.data();
    const char *end = p + field.size();
    if (p != end && *p == '+') {
        ++p;
    }
    if (p == end) {
        return false;
    }
    int parsed = 0;
    const auto result = std::from_chars(p, end, parsed);
    if (result.ec != std::errc() || result.ptr != end) {
        return false;
    }
    value = parsed;
    return true;
}

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int month_length(int year, int month)
{
    static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLength[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
}

// Exactly n digits at text[at...], as a number.
bool digits(std::string_view text, std::size_t at, std::size_t n, int &value)
{
    if (at + n > text.size()) {
        return false;
    }
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

}  // namespace

bool valid_date(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= month_length(year, month);
}

// The day number of the Gregorian calendar (Fliegel and Van Flandern 1968),
// less half a day: the Julian date of the day's 0h.
double julian_day_of(int year, int month, int day)
{
    const long y = year;
    const long m = month;
    const long d = day;
    const long a = (m - 14) / 12;
    const long jdn = (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
                     (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
    return static_cast<double>(jdn) - 0.5;
}

void calendar_of(double day, int &year, int &month, int &dom)
{
    long l = static_cast<long>(std::floor(day + 0.5)) + 68569;
    const long n = (4 * l) / 146097;
    l = l - (146097 * n + 3) / 4;
    const long i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    const long j = (80 * l) / 2447;
    dom = static_cast<int>(l - (2447 * j) / 80);
    l = j / 11;
    month = static_cast<int>(j + 2 - 12 * l);
    year = static_cast<int>(100 * (n - 49) + i + l);
}

bool parse_ccsds_epoch(std::string_view text, Epoch &epoch)
{
    if (!text.empty() && text.back() == 'Z') {
        text.remove_suffix(1);
    }
    int year = 0;
    if (!digits(text, 0, 4, year) || text.size() < 5 || text[4] != '-' || year < 1) {
        return false;
    }
    int month = 0;
    int day = 0;
    std::size_t at = 0;
    if (text.size() > 7 && text[7] == '-') {
        if (!digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
            !valid_date(year, month, day)) {
            return false;
        }
        at = 10;
    } else {
        int doy = 0;
        if (!digits(text, 5, 3, doy) || doy < 1 || doy > (is_leap(year) ? 366 : 365)) {
            return false;
        }
        month = 1;
        day = doy;
        at = 8;
    }
    int hour = 0;
    int minute = 0;
    int whole = 0;
    if (text.size() < at + 9 || text[at] != 'T' || !digits(text, at + 1, 2, hour) ||
        text[at + 3] != ':' || !digits(text, at + 4, 2, minute) || text[at + 6] != ':' ||
        !digits(text, at + 7, 2, whole)) {
        return false;
    }
    const std::string_view second_text = text.substr(at + 7);
    if (second_text.size() > 2 &&
        (second_text[2] != '.' || second_text.size() == 3 ||
         second_text.find_first_not_of("0123456789", 3) != std::string_view::npos)) {
        return false;
    }
    double second = 0.0;
    std::from_chars(second_text.data(), second_text.data() + second_text.size(), second);
    const bool leap_second = whole == 60 && hour == 23 && minute == 59;
    if (hour > 23 || minute > 59 || (whole > 59 && !leap_second)) {
        return false;
    }
    // Day of year n is day n of January for the day number.
    epoch.day = month == 1 && day > 31 ? julian_day_of(year, 1, 1) + (day - 1)
                                       : julian_day_of(year, month, day);
    epoch.seconds = static_cast<double>(hour * 3600 + minute * 60) + second;
    return true;
}

void append_number(std::string &out, double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    if (result.ec != std::errc()) {
        refuse(0, "", "a number that cannot be written");
    }
    out.append(text, result.ptr);
}

void append_epoch(std::string &out, const Epoch &epoch)
{
    int year = 0;
    int month = 0;
    int dom = 0;
    calendar_of(epoch.day, year, month, dom);
    // The hour and minute are whole, so taking them off the seconds is
    // exact; a second of 60 and more stays in the last minute of the day.
    const double s = epoch.seconds;
    const int hour = std::min(23, static_cast<int>(std::floor(s / 3600.0)));
    const double after_hour = s - 3600.0 * hour;
    const int minute = std::min(59, static_cast<int>(std::floor(after_hour / 60.0)));
    const double second = after_hour - 60.0 * minute;
    // The fixed form of a second below 61 has at most two digits before the
    // point and, for the smallest subnormal, some 330 after it.
    char text[512];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:", year, month, dom, hour,
                          minute);
    if (second < 10.0) {
        text[n++] = '0';
    }
    const auto result =
        std::to_chars(text + n, text + sizeof text, second, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        refuse(0, "EPOCH", "a time that cannot be written");
    }
    out.append(text, result.ptr);
}

void write_file(const char *path, const std::string &text)
{
    const std::string temporary = std::string(path) + ".part";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        refuse(0, "", "cannot create " + temporary + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        refuse(0, "", "cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        const int saved = errno;
        std::remove(temporary.c_str());
        refuse(0, "",
               std::string("cannot rename the written file into place: ") + std::strerror(saved));
    }
}

}  // namespace geonav_ancillary
