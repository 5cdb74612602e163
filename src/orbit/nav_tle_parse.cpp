// The two-line element set (TLE) reader: fixed columns, each field checked
// for its form and range, the checksums and the satellite numbers of the
// two lines; a fault is reported with its line, columns and field, and
// nothing is written.
//
// The numbers are converted as the model's reference converts them, so that
// a state from these elements is the reference's state: a decimal field by
// strtod (correctly rounded, as a C or Python reader gives it), an
// implied-decimal field ("-11606-4") as the decimal mantissa (-.11606) times
// pow(10, exponent).  strtod reads in the "C" locale's form here: the
// fields are copied to a buffer holding only digits, a sign and a point, and
// the point is written as the locale's own.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geonav.h"

namespace {

// A TLE line is 69 columns; the checksum is column 69.
constexpr int kLineLength = 69;
constexpr int kChecksumColumn = 69;
// Two-digit epoch years from this one on are in the 1900s.
constexpr int kFirstYearOf1900s = 57;
// Julian date of 1 January of a year at 0 h is
// 367 Y - floor(7 Y / 4) + kJanuaryFirstOffset (1901 to 2099).
constexpr double kJanuaryFirstOffset = 30.0 + 1.0 + 1721013.5;

struct Fault {
    int status, line, first, last, field;
};

// One line, by 1-based column.
class Line {
public:
    Line(const char *text, int number) : text_(text), number_(number) {}

    char at(int column) const { return text_[column - 1]; }
    int number() const { return number_; }

    // The line's length up to its NUL or line feed, less a carriage return
    // and blanks at its end.
    static int used_length(const char *text)
    {
        int end = 0;
        while (text[end] != '\0' && text[end] != '\n') {
            ++end;
        }
        while (end > 0 &&
               (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
            --end;
        }
        return end;
    }

private:
    const char *text_;
    int number_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies a field's characters into buf with the point as the locale writes
// it, for strtod.
double to_double(const char *chars, int count)
{
    char buf[32];
    const char point = std::localeconv()->decimal_point[0];
    int k = 0;
    for (int i = 0; i < count && k < 30; ++i) {
        buf[k++] = chars[i] == '.' ? point : chars[i];
    }
    buf[k] = '\0';
    return std::strtod(buf, nullptr);
}

// A decimal field, right-aligned: blanks, an optional sign, digits with at
// most one point (at least one digit), and nothing after it but blanks.
bool read_decimal(const Line &line, int first, int last, double &value)
{
    char chars[32];
    int count = 0;
    int column = first;
    while (column <= last && line.at(column) == ' ') {
        ++column;
    }
    if (column <= last && (line.at(column) == '+' || line.at(column) == '-')) {
        chars[count++] = line.at(column++);
    }
    int digits = 0;
    int points = 0;
    while (column <= last && (is_digit(line.at(column)) || line.at(column) == '.')) {
        if (line.at(column) == '.') {
            ++points;
        } else {
            ++digits;
        }
        chars[count++] = line.at(column++);
    }
    while (column <= last && line.at(column) == ' ') {
        ++column;
    }
    if (column <= last || digits == 0 || points > 1) {
        return false;
    }
    value = to_double(chars, count);
    return true;
}

// A whole number: blanks then digits, or all blanks (then 0) when blank is
// allowed.
bool read_count(const Line &line, int first, int last, bool blank_allowed, long &value)
{
    int column = first;
    while (column <= last && line.at(column) == ' ') {
        ++column;
    }
    if (column > last) {
        value = 0;
        return blank_allowed;
    }
    long v = 0;
    for (; column <= last; ++column) {
        if (!is_digit(line.at(column))) {
            return false;
        }
        v = 10 * v + (line.at(column) - '0');
    }
    value = v;
    return true;
}

// The implied-decimal form of 8 columns: a sign or blank, a mantissa of
// five digits (leading blanks allowed) read after an implied point, and an
// exponent of a sign (or blank) and one digit.
bool read_implied(const Line &line, int first, double &value)
{
    const char sign = line.at(first);
    if (sign != ' ' && sign != '+' && sign != '-') {
        return false;
    }
    char chars[8];
    int count = 0;
    if (sign == '-') {
        chars[count++] = '-';
    }
    chars[count++] = '.';
    int column = first + 1;
    const int mantissa_last = first + 5;
    while (column <= mantissa_last && line.at(column) == ' ') {
        chars[count++] = '0';
        ++column;
    }
    if (column > mantissa_last) {
        return false;
    }
    for (; column <= mantissa_last; ++column) {
        if (!is_digit(line.at(column))) {
            return false;
        }
        chars[count++] = line.at(column);
    }
    const char exponent_sign = line.at(first + 6);
    const char exponent_digit = line.at(first + 7);
    if ((exponent_sign != '+' && exponent_sign != '-' && exponent_sign != ' ') ||
        !is_digit(exponent_digit)) {
        return false;
    }
    const int exponent = (exponent_sign == '-' ? -1 : 1) * (exponent_digit - '0');
    value = to_double(chars, count) * std::pow(10.0, exponent);
    return true;
}

// Columns 3-7: five digits (leading blanks allowed), or alpha-5: a capital
// letter other than I and O, then four digits.
bool read_satellite(const Line &line, long &value)
{
    const char first = line.at(3);
    if (first >= 'A' && first <= 'Z') {
        if (first == 'I' || first == 'O') {
            return false;
        }
        int letter = 10 + (first - 'A');
        if (first > 'I') {
            --letter;
        }
        if (first > 'O') {
            --letter;
        }
        long digits = 0;
        for (int column = 4; column <= 7; ++column) {
            if (!is_digit(line.at(column))) {
                return false;
            }
            digits = 10 * digits + (line.at(column) - '0');
        }
        value = letter * 10000L + digits;
        return true;
    }
    return read_count(line, 3, 7, false, value);
}

// The fraction of the epoch day from its own digits (after the point, or
// none), correctly rounded: epoch_day - floor(epoch_day) would carry the
// rounding of the whole day count into it (0.49999999 of day 305 would
// come out as 0.49999998999999207).
double epoch_fraction(const Line &line)
{
    constexpr int kFirst = 21;
    constexpr int kLast = 32;
    char chars[16];
    int count = 0;
    int column = kFirst;
    while (column <= kLast && line.at(column) != '.') {
        ++column;
    }
    for (; column <= kLast && line.at(column) != ' '; ++column) {
        chars[count++] = line.at(column);
    }
    return count > 1 ? to_double(chars, count) : 0.0;
}

int checksum(const Line &line)
{
    int sum = 0;
    for (int column = 1; column < kChecksumColumn; ++column) {
        const char c = line.at(column);
        if (is_digit(c)) {
            sum += c - '0';
        } else if (c == '-') {
            sum += 1;
        }
    }
    return sum % 10;
}

class Reader {
public:
    bool failed() const { return fault_.status != NAV_TLE_OK; }
    const Fault &fault() const { return fault_; }

    void fail(int status, int line, int first, int last, int field)
    {
        if (!failed()) {
            fault_ = Fault{status, line, first, last, field};
        }
    }
    void field(const Line &line, int first, int last, int field)
    {
        fail(NAV_TLE_FIELD, line.number(), first, last, field);
    }

    void blanks(const Line &line, const int *columns, int count)
    {
        for (int i = 0; i < count && !failed(); ++i) {
            if (line.at(columns[i]) != ' ') {
                field(line, columns[i], columns[i], NAV_TLE_FIELD_SEPARATOR);
            }
        }
    }

    void decimal(const Line &line, int first, int last, int which, double low, double high,
                 double &value)
    {
        if (failed()) {
            return;
        }
        if (!read_decimal(line, first, last, value) || !(value >= low && value <= high)) {
            field(line, first, last, which);
        }
    }

private:
    Fault fault_ = {NAV_TLE_OK, 0, 0, 0, NAV_TLE_FIELD_NONE};
};

void read_line1(Reader &in, const Line &line, geonav_tle &tle, long &satellite)
{
    static const int blank_columns[] = {2, 9, 18, 33, 44, 53, 62, 64};
    in.blanks(line, blank_columns, sizeof blank_columns / sizeof blank_columns[0]);
    if (!in.failed() && !read_satellite(line, satellite)) {
        in.field(line, 3, 7, NAV_TLE_FIELD_SATELLITE);
    }
    const char classification = line.at(8);
    if (!in.failed() && classification != 'U' && classification != 'C' && classification != 'S' &&
        classification != ' ') {
        in.field(line, 8, 8, NAV_TLE_FIELD_CLASSIFICATION);
    }
    for (int column = 10; column <= 17 && !in.failed(); ++column) {
        const char c = line.at(column);
        if (!(is_digit(c) || (c >= 'A' && c <= 'Z') || c == ' ')) {
            in.field(line, 10, 17, NAV_TLE_FIELD_DESIGNATOR);
        }
    }
    if (!in.failed() && !(is_digit(line.at(19)) && is_digit(line.at(20)))) {
        in.field(line, 19, 20, NAV_TLE_FIELD_EPOCH_YEAR);
    }
    in.decimal(line, 21, 32, NAV_TLE_FIELD_EPOCH_DAY, 1.0, 367.0, tle.epoch_day);
    if (!in.failed() && tle.epoch_day >= 367.0) {
        in.field(line, 21, 32, NAV_TLE_FIELD_EPOCH_DAY);
    }
    in.decimal(line, 34, 43, NAV_TLE_FIELD_MEAN_MOTION_DOT, -HUGE_VAL, HUGE_VAL,
               tle.mean_motion_dot);
    if (!in.failed() && !read_implied(line, 45, tle.mean_motion_ddot)) {
        in.field(line, 45, 52, NAV_TLE_FIELD_MEAN_MOTION_DDOT);
    }
    if (!in.failed() && !read_implied(line, 54, tle.bstar)) {
        in.field(line, 54, 61, NAV_TLE_FIELD_BSTAR);
    }
    long count = 0;
    if (!in.failed()) {
        if (!read_count(line, 63, 63, true, count)) {
            in.field(line, 63, 63, NAV_TLE_FIELD_EPHEMERIS_TYPE);
        }
        tle.ephemeris_type = static_cast<int>(count);
    }
    if (!in.failed()) {
        if (!read_count(line, 65, 68, true, count)) {
            in.field(line, 65, 68, NAV_TLE_FIELD_ELEMENT_NUMBER);
        }
        tle.element_number = static_cast<int>(count);
    }
}

void read_line2(Reader &in, const Line &line, geonav_tle &tle, long &satellite)
{
    static const int blank_columns[] = {2, 8, 17, 26, 34, 43, 52};
    in.blanks(line, blank_columns, sizeof blank_columns / sizeof blank_columns[0]);
    if (!in.failed() && !read_satellite(line, satellite)) {
        in.field(line, 3, 7, NAV_TLE_FIELD_SATELLITE);
    }
    in.decimal(line, 9, 16, NAV_TLE_FIELD_INCLINATION, 0.0, 180.0, tle.inclination);
    in.decimal(line, 18, 25, NAV_TLE_FIELD_RAAN, 0.0, 360.0, tle.raan);
    if (!in.failed()) {
        // Seven digits after an implied "0."; blanks read as zeros.
        char chars[9] = {'.'};
        for (int column = 27; column <= 33; ++column) {
            const char c = line.at(column) == ' ' ? '0' : line.at(column);
            if (!is_digit(c)) {
                in.field(line, 27, 33, NAV_TLE_FIELD_ECCENTRICITY);
                break;
            }
            chars[column - 26] = c;
        }
        tle.eccentricity = to_double(chars, 8);
    }
    in.decimal(line, 35, 42, NAV_TLE_FIELD_ARGUMENT_OF_PERIGEE, 0.0, 360.0,
               tle.argument_of_perigee);
    in.decimal(line, 44, 51, NAV_TLE_FIELD_MEAN_ANOMALY, 0.0, 360.0, tle.mean_anomaly);
    in.decimal(line, 53, 63, NAV_TLE_FIELD_MEAN_MOTION, 0.0, HUGE_VAL, tle.mean_motion);
    if (!in.failed() && !(tle.mean_motion > 0.0)) {
        in.field(line, 53, 63, NAV_TLE_FIELD_MEAN_MOTION);
    }
    if (!in.failed() && !read_count(line, 64, 68, true, tle.revolution_number)) {
        in.field(line, 64, 68, NAV_TLE_FIELD_REVOLUTION);
    }
}

}  // namespace

int nav_tle_parse(const char *line1, const char *line2, int options, geonav_tle *out,
                  geonav_tle_fault *fault_out)
{
    Reader in;
    const char *texts[2] = {line1, line2};
    for (int i = 0; i < 2 && !in.failed(); ++i) {
        if (texts[i] == nullptr || Line::used_length(texts[i]) != kLineLength) {
            in.fail(NAV_TLE_LENGTH, i + 1, 1, kLineLength, NAV_TLE_FIELD_LINE);
        } else if (texts[i][0] != '1' + i) {
            in.fail(NAV_TLE_LINE_NUMBER, i + 1, 1, 1, NAV_TLE_FIELD_LINE_NUMBER);
        }
    }

    geonav_tle tle = {};
    long satellite1 = 0;
    long satellite2 = 0;
    if (!in.failed()) {
        const Line first(line1, 1);
        const Line second(line2, 2);
        read_line1(in, first, tle, satellite1);
        read_line2(in, second, tle, satellite2);
        if ((options & NAV_TLE_IGNORE_CHECKSUM) == 0) {
            const Line *lines[2] = {&first, &second};
            for (const Line *line : lines) {
                const char written = line->at(kChecksumColumn);
                if (!in.failed() && (!is_digit(written) || written - '0' != checksum(*line))) {
                    in.fail(NAV_TLE_CHECKSUM, line->number(), kChecksumColumn, kChecksumColumn,
                            NAV_TLE_FIELD_CHECKSUM);
                }
            }
        }
        if (!in.failed() && satellite1 != satellite2) {
            in.fail(NAV_TLE_SATELLITE_MISMATCH, 0, 3, 7, NAV_TLE_FIELD_SATELLITE);
        }
        if (!in.failed()) {
            std::memcpy(tle.satellite, line1 + 2, 5);
            tle.satellite[5] = '\0';
            tle.classification = first.at(8);
            std::memcpy(tle.designator, line1 + 9, 8);
            int end = 8;
            while (end > 0 && tle.designator[end - 1] == ' ') {
                --end;
            }
            tle.designator[end] = '\0';
            tle.satellite_number = satellite1;
            const int two_digits = 10 * (first.at(19) - '0') + (first.at(20) - '0');
            tle.epoch_year =
                two_digits >= kFirstYearOf1900s ? 1900 + two_digits : 2000 + two_digits;
            const double year = tle.epoch_year;
            const double whole_day = std::floor(tle.epoch_day);
            tle.epoch_jd = 367.0 * year - std::floor(7.0 * year * 0.25) + kJanuaryFirstOffset +
                           (whole_day - 1.0);
            tle.epoch_jd_frac = epoch_fraction(first);
        }
    }

    if (fault_out != nullptr) {
        const Fault &f = in.fault();
        fault_out->line = f.line;
        fault_out->first_column = f.first;
        fault_out->last_column = f.last;
        fault_out->field = f.field;
    }
    if (in.failed()) {
        return in.fault().status;
    }
    *out = tle;
    return NAV_TLE_OK;
}

const char *nav_tle_field_name(int field)
{
    static const char *const names[] = {
        "no field",
        "line",
        "line number",
        "satellite number",
        "classification",
        "international designator",
        "epoch year",
        "epoch day",
        "first derivative of the mean motion",
        "second derivative of the mean motion",
        "B* drag term",
        "ephemeris type",
        "element set number",
        "inclination",
        "right ascension of the ascending node",
        "eccentricity",
        "argument of perigee",
        "mean anomaly",
        "mean motion",
        "revolution number",
        "checksum",
        "separator (a column that must be blank)",
    };
    if (field < 0 || field >= static_cast<int>(sizeof names / sizeof names[0])) {
        return "unknown field";
    }
    return names[field];
}

const char *nav_tle_status_text(int status)
{
    switch (status) {
    case NAV_TLE_OK:
        return "the lines are read";
    case NAV_TLE_LENGTH:
        return "a line is missing, shorter than 69 columns, or longer with more than blanks";
    case NAV_TLE_LINE_NUMBER:
        return "the line does not begin with its line number (1 or 2)";
    case NAV_TLE_FIELD:
        return "a field does not hold what it must";
    case NAV_TLE_CHECKSUM:
        return "the checksum in column 69 does not match the line";
    case NAV_TLE_SATELLITE_MISMATCH:
        return "the two lines carry different satellite numbers";
    default:
        return "unknown status";
    }
}
